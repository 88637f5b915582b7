/*
 * Checks directory scans by pattern, with and without the dot entries, against files made in a
 * scratch folder. Constructing a scan or calling findFirst already stands on the first match, so a
 * caller looks at hasEntry before findNext.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/ScratchDir.h"
#include "GDirScan.h"

namespace {

// Uses the scan up: it reads entries until none is left, marking directories with a trailing
// slash.
std::vector<std::string> names(GDirScan& scan)
{
    std::vector<std::string> out;
    for (; scan.hasEntry(); scan.findNext()) {
        EXPECT_EQ(scan.isDotEntry(), scan.fileName() == "." || scan.fileName() == "..");
        out.push_back(std::string(scan.fileName().c_str()) + (scan.isDirectory() ? "/" : ""));
    }
    EXPECT_FALSE(scan.findNext()) << "the end stays the end";
    // The order in which a directory lists its entries is not fixed, so the names are sorted. By
    // byte value "../" comes before "./", and capitals before small letters.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(GDirScan, ScansWithAndWithoutDotEntries)
{
    ghtest::ScratchDir dir;
    dir.write("a.jpg", "");
    dir.write("B.JPG", "");
    dir.write("c.png", "");
    std::filesystem::create_directory(dir / "sub");
    const GString all = (dir / "*.*").c_str();
    using V = std::vector<std::string>;

    GDirScan withDots(all, false);
    EXPECT_EQ(names(withDots), (V{"../", "./", "B.JPG", "a.jpg", "c.png", "sub/"}));
    GDirScan skipping(all, true);
    EXPECT_EQ(names(skipping), (V{"B.JPG", "a.jpg", "c.png", "sub/"}));

    GDirScan jpgs((dir / "*.jpg").c_str(), true);
    // Patterns ignore case, so B.JPG matches *.jpg.
    EXPECT_EQ(names(jpgs), (V{"B.JPG", "a.jpg"}));
    EXPECT_TRUE(jpgs.findFirst((dir / "c.*").c_str())) << "a scan starts anew";
    EXPECT_EQ(names(jpgs), V{"c.png"});
}

TEST(GDirScan, NoMatchMeansNoEntry)
{
    ghtest::ScratchDir dir;
    GDirScan none((dir / "*.none").c_str(), true);
    EXPECT_FALSE(none.hasEntry());
    // Reading a scan without an entry is allowed and gives an empty name that is no directory.
    EXPECT_EQ(none.fileName(), GString(""));
    EXPECT_FALSE(none.isDirectory());
    GDirScan missing((dir / "missing/*.*").c_str(), false);
    EXPECT_FALSE(missing.hasEntry());
    // Only dot entries match: skipping them ends the scan.
    GDirScan dots((dir / ".*").c_str(), true);
    EXPECT_FALSE(dots.hasEntry());
    dots.close();
    EXPECT_FALSE(dots.hasEntry());
}
