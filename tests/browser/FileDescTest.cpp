// The image browser's list entries: size, media and date texts, the sort
// order, the id-list helpers and what an entry shows when its file went.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "../support/ScratchDir.h"
#include "DescriptION.h"
#include "ExifTags.h"
#include "FileDesc.h"
#include "GImageLoaderPool.h"
#include "GcEnv.h"
#include "LoaderSrv.h"
#include "PlatGlobalMemory.h"
#include "PlatLocale.h"
#include "PlatShellFolder.h"

namespace {

// Lives outside the fixture so that the loader hook can be a lambda without captures.
LoaderSrv* g_service = nullptr;

// Gives each test its own loader service and reaches it through the global environment, where the
// entries look for it. SetUp installs the hook and TearDown removes it before the members are
// destroyed, so it does not outlast the service.
class FileDescTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = std::make_unique<LoaderSrv>(new GImageLoaderPool(), &host);
        g_service = service.get();
        gcEnv().loader = [] { return g_service; };
    }
    void TearDown() override
    {
        gcEnv().loader = nullptr;
        g_service = nullptr;
    }
    // A refreshed entry of path, made as the list makes it.
    std::unique_ptr<FileDesc> entry(const std::string& path)
    {
        const std::string folder = path.substr(0, path.rfind('/'));
        LPITEMIDLIST parent = plat::pidlFromPath(folder);
        LPITEMIDLIST whole = plat::pidlFromPath(path);
        LPCITEMIDLIST last = whole;
        // For a path of several items, last moves on while the next item has a size. At the
        // terminator the loop ends with last on the file itself, which is then cloned because it
        // still belongs to whole.
        for (LPCITEMIDLIST next = ILNext(last); ILItemBytes(next); next = ILNext(next))
            last = next;
        auto e = std::make_unique<FileDesc>(0, parent, cloneItemIdList(last));
        ILFree(parent);
        ILFree(whole);
        e->name = path.substr(path.rfind('/') + 1).c_str();
        e->refresh();
        return e;
    }

    ghtest::ScratchDir dir;
    // Declared before service, which was given its address, and therefore destroyed after it.
    LoaderHost host;
    std::unique_ptr<LoaderSrv> service;
};

TEST_F(FileDescTest, SizeTexts)
{
    // Sizes are divided by 1024 and rounded down, so 2047 gives 1 KB, but a file that is not empty
    // shows at least 1 KB.
    const struct {
        int bytes;
        const char* text;
    } cases[] = {{0, "0 KB"}, {1, "1 KB"}, {1023, "1 KB"}, {1024, "1 KB"}, {2047, "1 KB"}, {2048, "2 KB"}};
    for (const auto& c : cases) {
        const std::string path = dir.write("f" + std::to_string(c.bytes), std::string(std::size_t(c.bytes), 'x'));
        EXPECT_STREQ(entry(path)->sizeText().c_str(), c.text) << c.bytes;
    }
    mkdir((dir / "folder").c_str(), 0755);
    const auto folder = entry(dir / "folder");
    EXPECT_TRUE(folder->isFolder);
    EXPECT_STREQ(folder->sizeText().c_str(), "");
    // The count in 64 bits: a file of 3 TiB, where the file system allows
    // a sparse one that large.
    const std::string sparse = dir.write("sparse", "");
    // 3 << 40 bytes divided by 1024 is 3221225472. The low 32 bits of this size are all zero, so a
    // count that ignored the high half would show 0 KB. The cast is needed because the shift would
    // overflow an int.
    if (truncate(sparse.c_str(), int64_t(3) << 40) == 0) {
        EXPECT_STREQ(entry(sparse)->sizeText().c_str(), "3221225472 KB");
    }
}

TEST_F(FileDescTest, DepthsAndMediaTexts)
{
    // Up to 8 bits the name is the number of colours itself; 15 and 16 bits are given in
    // thousands. 24 and 32 bits share one name, and other depths give a question mark.
    const struct {
        int bits;
        const char* name;
    } depths[] = {{1, "2"}, {2, "4"}, {4, "16"}, {8, "256"}, {15, "32k"}, {16, "64k"}, {24, "16M"}, {32, "16M"},
                  {12, "?"}, {0, "?"}};
    for (const auto& d : depths)
        EXPECT_STREQ(depthName(d.bits).c_str(), d.name) << d.bits;
    FileDesc e(0, nullptr, nullptr);
    // With no thumbnail size and no format name the text is empty, not "0x0".
    EXPECT_STREQ(e.mediaText().c_str(), "");
    e.thumbnail.width = 640;
    e.thumbnail.height = 480;
    e.thumbnail.bitsPerPixel = 24;
    e.formatName = "JPEG Image";
    EXPECT_STREQ(e.mediaText().c_str(), "640x480x16M JPEG Image");
    EXPECT_STREQ(resolutionText(300, 72.126).c_str(), "300.00; 72.13 dpi");
}

// ".." first whatever the rest, folders before files (turned by reverse),
// keys 6 to 9 only between entries of one class.
TEST_F(FileDescTest, Compare)
{
    FileDesc parent(0, nullptr, nullptr), folder(0, nullptr, nullptr), a(0, nullptr, nullptr),
        b(0, nullptr, nullptr);
    EditorFileDesc open(0);
    parent.name = "..";
    parent.isFolder = true;
    folder.name = "Zeta";
    folder.isFolder = true;
    a.name = "alpha";
    a.sizeLow = 10;
    a.thumbnail.width = 5;
    b.name = "Beta";
    b.sizeLow = 20;
    b.thumbnail.width = 9;
    open.name = "alpha";
    open.thumbnail.width = 1;
    // The keys run through the whole range from 0 to 11, past the named ones used below, to show
    // that neither key nor direction moves "..".
    for (int key = 0; key <= 11; ++key)
        for (bool reverse : {false, true}) {
            EXPECT_EQ(parent.compare(&a, GFileSortCriterion(key), reverse), -1);
            EXPECT_EQ(parent.compare(&folder, GFileSortCriterion(key), reverse), -1);
        }
    EXPECT_EQ(folder.compare(&a, scrName, false), -1);
    EXPECT_EQ(folder.compare(&a, scrName, true), 1);
    EXPECT_EQ(a.compare(&folder, scrName, false), 1);
    EXPECT_EQ(a.compare(&folder, scrName, true), -1);
    // alpha < beta whatever the case: the smaller one answers 1.
    EXPECT_EQ(a.compare(&b, scrName, false), 1);
    EXPECT_EQ(b.compare(&a, scrName, false), -1);
    // 10 is less than 20, which would answer 1 as above; reverse turns it into -1.
    EXPECT_EQ(a.compare(&b, scrFileSize, true), -1);
    EXPECT_EQ(a.compare(&b, scrImgWidth, false), 1);
    // The widths 5 and 1 differ, but open is an EditorFileDesc and a is not, so the image key
    // answers 0. Names are compared across the classes, and here they are equal.
    EXPECT_EQ(a.compare(&open, scrImgWidth, false), 0);
    EXPECT_EQ(a.compare(&open, scrName, false), 0);
    EXPECT_EQ(a.compare(&b, GFileSortCriterion(11), false), 0);
}

// An empty Artist is left out, an empty Flash still shows its line.
TEST_F(FileDescTest, ExifSummary)
{
    // ImageWidth is in the map but not in the summary: tags are picked, not listed wholesale. Each
    // line starts with its line break, so the result can be appended to other text.
    ExifTag make(271, "Make", "Maker"), artist(315, "Artist", ""), flash(37385, "Flash", ""),
        copyright(33432, "Copyright", "Wir"), width(256, "ImageWidth", "64");
    ExifTagMap map;
    // The map holds pointers to these local tags, which therefore have to live until the summary
    // is made.
    for (ExifTag* tag : {&make, &artist, &flash, &copyright, &width})
        map[tag->id] = tag;
    EXPECT_STREQ(exifSummaryOf(map).c_str(), "\nMake: Maker\nCopyright: Wir\nFlash: ");
}

TEST_F(FileDescTest, ItemIdLists)
{
    EXPECT_EQ(itemIdListSize(nullptr), 0u);
    LPITEMIDLIST folder = plat::pidlFromPath(dir.path());
    LPITEMIDLIST file = plat::pidlFromPath(dir / "x.png");
    ASSERT_TRUE(folder && file);
    LPCITEMIDLIST last = file;
    for (LPCITEMIDLIST next = ILNext(last); ILItemBytes(next); next = ILNext(next))
        last = next;
    // The size includes the terminator, as ILGetSize counts it.
    EXPECT_EQ(itemIdListSize(file), ILGetSize(file));
    LPITEMIDLIST joined = concatItemIdLists(folder, last);
    EXPECT_TRUE(ILIsEqual(joined, file));
    // Joining drops the first list's two-byte terminator and keeps the second's, hence the 2 taken
    // off.
    EXPECT_EQ(itemIdListSize(joined), itemIdListSize(folder) - 2 + itemIdListSize(last));
    LPITEMIDLIST copy = cloneItemIdList(joined);
    EXPECT_TRUE(ILIsEqual(copy, file));
    // A null first list gives a copy of the second. last still points into file here, so file may
    // be freed only after this call.
    LPITEMIDLIST alone = concatItemIdLists(nullptr, last);
    EXPECT_EQ(itemIdListSize(alone), itemIdListSize(last));
    freeItemIdList(alone);
    freeItemIdList(copy);
    freeItemIdList(joined);
    ILFree(file);
    ILFree(folder);
}

// The date text in the zone of TZ: the same instant in two zones.
TEST_F(FileDescTest, DateTextsFollowTheZone)
{
    const std::string path = dir.write("dated", "x");
    const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
    // Access and modification time get the same instant, so the test does not depend on which of
    // them is shown.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const char* old = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer hold the old value once setenv has run.
    const std::string saved = old ? old : "";
    const struct {
        const char* zone;
        const char* text;
    } zones[] = {{"UTC", "14.11.2023 22:13"}, {"Asia/Tokyo", "15.11.2023 07:13"}};
    for (const auto& z : zones) {
        setenv("TZ", z.zone, 1);
        // Makes the C library take up the changed TZ. The entry is built anew in each round, so
        // its text is made under that zone; Tokyo is nine hours ahead, which turns 22:13 into
        // 07:13 of the next day.
        tzset();
        EXPECT_STREQ(entry(path)->dateText().c_str(), z.text) << z.zone;
    }
    // A variable that was not set is removed again and not left as an empty one, which would be a
    // different state for later tests.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A file that went between the listing and the refresh: no file data, no
// image information, and no size line in the information text.
TEST_F(FileDescTest, MissingFileShowsNothing)
{
    const auto gone = entry(dir / "gone.png");
    // The failed refresh still counts as a read, so the entry is not left marked as waiting for
    // one.
    EXPECT_FALSE(gone->notRead);
    EXPECT_EQ(gone->attributes, 0u);
    EXPECT_STREQ(gone->dateText().c_str(), "");
    EXPECT_STREQ(gone->sizeText().c_str(), "");
    EXPECT_FALSE(gone->hasImageInfo);
    EXPECT_FALSE(gone->loadThumbnail(80, 60));
    EXPECT_STREQ(gone->infoText().c_str(), "gone.png");
}

TEST_F(FileDescTest, DescriptionAndEditorEntry)
{
    const std::string path = dir.write("pic.bin", "data");
    DescriptION descriptions;
    ASSERT_TRUE(descriptions.setDescription(path.c_str(), "Ein Text"));
    // Needed just while the entry is refreshed; the text is kept in the entry and can be read
    // after the store is taken away.
    setImageBrowserDescription(&descriptions);
    const auto e = entry(path);
    setImageBrowserDescription(nullptr);
    EXPECT_STREQ(e->descriptionText().c_str(), "Ein Text");
    // Name, size and description take a line each, and there is no media line because this file is
    // not a picture. Its four bytes round up to 1 KB.
    EXPECT_STREQ(e->infoText().c_str(), "pic.bin\n1 KB\nEin Text");

    EditorFileDesc open(0);
    open.name = "open.png";
    EXPECT_STREQ(open.infoText().c_str(), "open.png");
    // The mark for an open picture and the image information come with refresh; before it the
    // entry shows its bare name.
    open.refresh();
    EXPECT_STREQ(open.infoText().c_str(), "open.png\n [ Geöffnet ]");
    EXPECT_TRUE(open.hasImageInfo);
    {
        // No header block, no section, and nothing left behind.
        const std::size_t blocks = plat::globalMemoryBlockCount();
        // The blocks are counted before the failure is switched on, so an equal count afterwards
        // means the failed call released what it took. The failure ends with this scope.
        plat::ScopedGlobalAllocFailure noMemory;
        EXPECT_FALSE(open.loadThumbnail(20, 10));
        EXPECT_EQ(open.thumbBitmap, 0u);
        EXPECT_EQ(plat::globalMemoryBlockCount(), blocks);
    }
    // The failed attempt is not remembered, so this call succeeds. The repeat answers false
    // because the thumbnail is already there: false can mean that nothing was newly loaded, and
    // the bits stay valid.
    EXPECT_TRUE(open.loadThumbnail(20, 10));
    EXPECT_FALSE(open.loadThumbnail(20, 10));
    EXPECT_NE(open.thumbBits, nullptr);
}

}  // namespace
