/*
 * Checks the life of temporary files: how a name is drawn, how the file is created and removed,
 * and how a sweep clears leftovers. The fixture redirects TMPDIR into a scratch folder and, after
 * each test, reports whatever is still in the user's subfolder there. Tests that plant files must
 * therefore remove them before they end. Seeding the name generator makes the next name
 * predictable, which lets a test occupy it in advance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../../support/ScratchDir.h"
#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"

namespace {

std::string str(const GString& s)
{
    return std::string(s.data(), static_cast<size_t>(s.length()));
}

// Every test points the temporary folder into a scratch folder of its own, so
// no test touches (or leaves anything in) the user's temporary folder.
class GTmpFileStreamTest : public ::testing::Test {
protected:
    GTmpFileStreamTest() : m_env("TMPDIR", m_scratch.path()) {}
    // Runs while the members still exist, so the scratch folder can still be listed. If the
    // subfolder was never created, the error code overload gives an end iterator and the loop does
    // nothing.
    ~GTmpFileStreamTest() override
    {
        std::error_code noFolder;
        for (const auto& entry : std::filesystem::directory_iterator(temp(), noFolder))
            ADD_FAILURE() << "left behind: " << entry.path();
    }

    std::string temp() const { return m_scratch.path() + "/glimmerhaus-" + std::to_string(::geteuid()) + "/"; }

    // Must be declared before m_env: members are initialised in this order, and m_env takes its
    // value from this folder's path.
    ghtest::ScratchDir m_scratch;
    ghtest::ScopedEnv m_env;
};

// folder, "~glimmerhaus", ten digits, ".tmp"
bool isTempName(const std::string& folder, const std::string& path)
{
    // 26 is 12 for the prefix, 10 digits and 4 for the extension. Checking the length first keeps
    // the fixed offsets below within the name.
    if (path.size() != folder.size() + 26 || path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    const std::string digits = name.substr(12, 10);
    return name.compare(0, 12, "~glimmerhaus") == 0 && name.compare(22, 4, ".tmp") == 0 &&
           digits.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

TEST_F(GTmpFileStreamTest, LivesExactlyAsLongAsTheObject)
{
    std::string path;
    {
        GTmpFileStream a;
        GTmpFileStream b;
        path = str(a.fileName());
        EXPECT_TRUE(isTempName(temp(), path)) << path;
        EXPECT_NE(a.fileName(), b.fileName());
        EXPECT_TRUE(fileExists(a.fileName()));
        EXPECT_EQ(std::filesystem::status(path).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(a.write("backup", 6), 6);
        // The write left the position at 6, so without this seek the read would start at the end
        // of the data.
        ASSERT_TRUE(a.seek(0, GStream::OriginBegin));
        char buf[6];
        EXPECT_EQ(a.read(buf, 6), 6);
        EXPECT_EQ(std::string(buf, 6), "backup");
    }
    EXPECT_FALSE(fileExists(path.c_str()));
}

TEST_F(GTmpFileStreamTest, ATakenNameMakesItDrawAgain)
{
    const std::string outside = m_scratch.write("outside", "precious");
    enum Plant { File, LinkToFile, DanglingLink };
    for (Plant plant : {File, LinkToFile, DanglingLink}) {
        // The same seed is set three times: to learn the first name, to confirm that it repeats,
        // and to make the stream below draw that very name once it is occupied.
        GTmpFileStream::seedNames(1234);
        const std::string first = str(GTmpFileStream::uniqueFileName());
        ASSERT_TRUE(isTempName(temp(), first));
        GTmpFileStream::seedNames(1234);
        EXPECT_EQ(str(GTmpFileStream::uniqueFileName()), first) << "a seed gives its names again";

        if (plant == File)
            m_scratch.write(first.substr(m_scratch.path().size() + 1), "planted");
        else
            std::filesystem::create_symlink(plant == LinkToFile ? outside : m_scratch / "nowhere", first);
        GTmpFileStream::seedNames(1234);
        {
            GTmpFileStream s;
            EXPECT_NE(str(s.fileName()), first) << plant;
            EXPECT_TRUE(isTempName(temp(), str(s.fileName()))) << plant;
            EXPECT_EQ(s.write("mine", 4), 4);
        }
        // What was there stays as it was, and no write went through a link.
        EXPECT_EQ(ghtest::readWhole(outside), "precious") << plant;
        // A file here would mean that creation had followed the dangling link and made its target.
        EXPECT_FALSE(std::filesystem::exists(m_scratch / "nowhere")) << plant;
        if (plant == File) {
            EXPECT_EQ(ghtest::readWhole(first), "planted");
        }
        // Removes the planted file or the link itself, not the link's target. The next round draws
        // the same name and needs it free.
        std::filesystem::remove(first);
    }
}

TEST_F(GTmpFileStreamTest, SweepDeletesOnlyWhatNobodyHolds)
{
    GTmpFileStream live;
    const std::string stale = temp() + "~glimmerhaus0000000001.tmp";
    const std::string upper = temp() + "~GLIMMERHAUS.old";
    const std::string other = temp() + "keep.tmp";
    const std::string folder = temp() + "~glimmerhausdir";
    for (const std::string& f : {stale, upper, other})
        m_scratch.write(f.substr(m_scratch.path().size() + 1), "x");
    // A folder whose name has the matching prefix must survive too, since the sweep is for files.
    std::filesystem::create_directory(folder);

    GTmpFileStream::deleteStaleFiles();

    EXPECT_TRUE(fileExists(live.fileName())) << "a live stream's file survives the sweep";
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(upper)) << "names match in either case";
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(live.write("still mine", 10), 10);
    std::filesystem::remove(other);
    std::filesystem::remove(folder);
}

TEST_F(GTmpFileStreamTest, RemovalSparesAFileThatTookTheName)
{
    std::string path;
    {
        GTmpFileStream s;
        path = str(s.fileName());
        // A sweeper that ignored the lock removed the name, and another file took it.
        std::filesystem::remove(path);
        // The path now leads to a different file than the one the stream has open, so the
        // destructor can't go by the name alone when it removes its file.
        m_scratch.write(path.substr(m_scratch.path().size() + 1), "someone else's");
    }
    EXPECT_EQ(ghtest::readWhole(path), "someone else's");
    std::filesystem::remove(path);
}

TEST_F(GTmpFileStreamTest, NoTemporaryFolderMeansNoStreamAndNoSweep)
{
    // A planted leftover in the current folder must not be touched.
    ghtest::ScratchDir cwd;
    const std::string leftover = cwd.write("~glimmerhaus0123456789.tmp", "x");
    GTmpCurDir there(GFileName(cwd.path().c_str()));
    ghtest::ScopedEnv env("TMPDIR", m_scratch / "missing");

    EXPECT_EQ(str(getTempDir()), "");
    // An empty name, not a bare file name, is the answer without a temporary folder; a bare name
    // would land in the current folder.
    EXPECT_EQ(str(GTmpFileStream::uniqueFileName()), "");
    EXPECT_THROW(GTmpFileStream(), GExFileStreamError);
    GTmpFileStream::deleteStaleFiles();
    EXPECT_TRUE(std::filesystem::exists(leftover));
    const std::filesystem::directory_iterator entries(cwd.path());
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1)
        << "nothing was created in the current folder";
}
