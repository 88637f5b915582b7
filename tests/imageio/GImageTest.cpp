/*
 * Checks how GImage chooses a loader, what it leaves in the image after failures, and how it saves
 * without harming an existing file. The GImageWalk tests use a pool of eighteen recording loaders
 * that log each open and act as the current Script says: win, decline, throw or fail part way. The
 * recorders reach that Script through g_script, which the fixture sets before each test and clears
 * afterwards, so they can open or save only while a fixture test runs. The tests at the end use
 * the pool's own loaders instead.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "GCxImageLoader.h"
#include "GFileStream.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "ProgressListener.h"

namespace {

// --- recording test-only loaders ----------------------------------------------

// What one open saw of the image when it began.
struct Attempt {
    // recordOpen fills the fields by position, so their order matters.
    int format;
    int layers;
    uint32_t xResolution;
    PixelFormat pixelFormat;
    bool raster;
};

// Succeed writes "new content". FailPartWay writes "half" and answers kResultIOError, leaving
// partial output behind. Throw raises an exception before any content is written.
enum class Save { Succeed, FailPartWay, Throw };

// Ids start at 1, so the zero defaults match no loader: nobody wins and nobody throws. The
// attempts pile up until a test clears them.
struct Script {
    std::vector<Attempt> attempts;
    int winner = 0;   // the format whose open answers 0
    int thrower = 0;  // the format whose open throws
    Save save = Save::Succeed;
};
// Borrowed from the running fixture and null between tests.
Script* g_script = nullptr;

// Ids 1..18 with extensions "x1" ... "x18"; odd ids are stream loaders, even
// ones file loaders, so the walk passes both kinds.
GLoaderTraits g_traits[19];
// GLoaderTraits is given a bare character pointer, so the texts must live in static storage behind
// it.
std::string g_extensions[19];

// Fills the static slot for an id from 1 to 18 and hands out a reference that stays good for the
// whole run. Building another pool fills the slots again with the same values.
const GLoaderTraits& traitsOf(int id)
{
    // Assigned before c_str() is taken, since an assignment may move the text.
    g_extensions[id] = "x" + std::to_string(id);
    g_traits[id] = GLoaderTraits{GImageFormat(id), "Test", g_extensions[id].c_str(), false, false, true, false, false};
    return g_traits[id];
}

// Shared by both kinds of recorder. It logs what the image held on entry, then dirties the image,
// so the next attempt's log shows whether GImage emptied it in between.
uint8_t recordOpen(int id, GImage& image, GPreviewRequest* preview)
{
    // Logged before the throw, so a throwing loader still counts as tried.
    g_script->attempts.push_back(
        {id, image.layers.count(), image.xResolution, image.pixelFormat, image.cxImage != nullptr});
    if (id == g_script->thrower)
        throw std::runtime_error("loader failure");
    // Every attempt leaves a header behind, as a loader that fails late does.
    GLayerDesc layer;
    // The width carries the id, which lets a test tell whose header was left in the image.
    layer.width = id;
    layer.height = 1;
    image.addLayer(layer);
    image.xResolution = 72;
    image.pixelFormat = 108;
    image.cxImage = std::make_unique<GCxRaster>();
    if (id == g_script->winner)
        return kResultOk;
    // The winner has returned by now, so these sizes come from losing attempts alone.
    if (preview)
        preview->previewWidth = preview->previewHeight = id;
    return kResultNotThisFormat;
}

uint8_t recordSave(std::FILE* out)
{
    if (g_script->save == Save::Throw)
        throw std::runtime_error("writer failure");
    const char* text = g_script->save == Save::Succeed ? "new content" : "half";
    std::fputs(text, out);
    return g_script->save == Save::Succeed ? kResultOk : kResultIOError;
}

// Odd ids. Pixel reading isn't overridden, so the base class answers it; the tests expect
// kResultCannotRead from there.
class StreamRecorder : public GStreamImageLoader {
public:
    explicit StreamRecorder(int id) : GStreamImageLoader(traitsOf(id)), m_id(id) {}
    uint8_t open(GStream&, GImage& image, GPreviewRequest* preview) override
    {
        return recordOpen(m_id, image, preview);
    }
    uint8_t save(GStream& stream, GImage&) override
    {
        if (g_script->save == Save::Throw)
            throw std::runtime_error("writer failure");
        // Writes the same texts as recordSave, so the tests can treat both kinds of loader alike.
        const std::string text = g_script->save == Save::Succeed ? "new content" : "half";
        stream.write(text.data(), int(text.size()));
        return g_script->save == Save::Succeed ? kResultOk : kResultIOError;
    }

private:
    int m_id;
};

// Even ids. This kind opens the path it is given by itself, so the tests can see which file GImage
// lets it touch.
class FileRecorder : public GFileImageLoader {
public:
    explicit FileRecorder(int id) : GFileImageLoader(traitsOf(id)), m_id(id) {}
    uint8_t open(const GString&, GImage& image, GPreviewRequest* preview) override
    {
        return recordOpen(m_id, image, preview);
    }
    uint8_t save(const GString& path, GImage&) override
    {
        // "wb" empties the file at once. Were the target's own path handed in, the old content
        // would be lost even when the save fails.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return kResultIOError;
        uint8_t result = kResultIOError;
        try {
            // recordSave may throw, so the handle is closed on both ways out and the exception
            // passed on for GImage to deal with.
            result = recordSave(out);
        } catch (...) {
            std::fclose(out);
            throw;
        }
        std::fclose(out);
        return result;
    }

private:
    int m_id;
};

std::vector<GImageLoaderPool::LoaderFactory> recorders()
{
    std::vector<GImageLoaderPool::LoaderFactory> factories;
    // Made in descending order: the walk must still run by ascending id.
    for (int id = 18; id >= 1; --id)
        factories.push_back([id]() -> GImageLoader* {
            if (id % 2)
                return new StreamRecorder(id);
            return new FileRecorder(id);
        });
    return factories;
}

// SetUp runs after the members are built, so the pool is created while g_script is still null.
// That works because the recorders use the script when they open or save, not when they are
// constructed.
class GImageWalk : public ::testing::Test {
protected:
    void SetUp() override { g_script = &script; }
    void TearDown() override { g_script = nullptr; }

    std::vector<int> tried() const
    {
        std::vector<int> ids;
        for (const Attempt& a : script.attempts)
            ids.push_back(a.format);
        return ids;
    }

    Script script;
    GImageLoaderPool pool{recorders()};
    ghtest::ScratchDir dir;
};

// The ids a walk should try, both ends included and kFormatWMF left out.
std::vector<int> range(int from, int to)
{
    std::vector<int> ids;
    for (int id = from; id <= to; ++id)
        if (id != kFormatWMF)
            ids.push_back(id);
    return ids;
}

TEST_F(GImageWalk, ContentWalkRunsByAscendingIdWithoutWmfOnAnEmptiedImage)
{
    // No recorder claims "dat", so the choice falls to the walk over all loaders.
    const std::string path = dir.write("picture.dat", "bytes");
    GImage image(&pool);
    EXPECT_EQ(image.open(path.c_str(), nullptr), kResultNoLoader);
    EXPECT_EQ(tried(), range(1, 18));
    // Each recorder leaves a layer, a resolution of 72, a pixelFormat of 108 and a raster behind.
    // Zeros in all later attempts show that the image is emptied between loaders.
    for (const Attempt& a : script.attempts) {
        EXPECT_EQ(a.layers, 0) << a.format;
        EXPECT_EQ(a.xResolution, 0u) << a.format;
        EXPECT_EQ(a.pixelFormat, 0) << a.format;
        EXPECT_FALSE(a.raster) << a.format;
    }
    // After a walk without a winner the image has no loader, which is why readPixels answers
    // kResultNoLoader too.
    EXPECT_EQ(image.loader(), nullptr);
    EXPECT_EQ(image.readPixels(path.c_str()), kResultNoLoader);
}

TEST_F(GImageWalk, FirstSuccessWinsWithAFreshLoaderAndOnlyItsHeader)
{
    const std::string path = dir.write("picture", "bytes");
    script.winner = 9;
    GImage image(&pool);
    // The winner writes no preview: none of the failed attempts' sizes stays.
    uint8_t box[4];
    GPreviewRequest request;
    request.boxWidth = request.boxHeight = 1;
    request.pixels = box;
    EXPECT_EQ(image.open(path.c_str(), &request), kResultOk);
    // The losing recorders each wrote their id here, so 0 means the request was reset before the
    // winner ran.
    EXPECT_EQ(request.previewWidth, 0);
    EXPECT_EQ(request.previewHeight, 0);
    // The walk stops at the winner; ids 10 to 18 are never asked.
    EXPECT_EQ(tried(), range(1, 9));
    EXPECT_EQ(image.format(), 9);
    // The image holds an instance of its own, not the prototype shared through the pool.
    EXPECT_NE(image.loader(), pool.prototype(GImageFormat(9)));
    // One layer of width 9 is the winner's; those of the failed attempts are gone.
    ASSERT_EQ(image.layers.count(), 1);
    EXPECT_EQ(image.layers[0].width, 9);
}

TEST_F(GImageWalk, AClaimedExtensionDecidesEvenWhenItsLoaderFails)
{
    // The extension "x6" belongs to recorder 6, and that claim replaces the walk.
    const std::string path = dir.write("picture.x6", "bytes");
    script.winner = 1;  // would recognise the content
    GImage image(&pool);
    EXPECT_EQ(image.open(path.c_str(), nullptr), kResultNotThisFormat);
    EXPECT_EQ(tried(), std::vector<int>{6});
    // The claimant stays as the image's loader although its open failed.
    EXPECT_EQ(image.format(), 6);
    EXPECT_EQ(image.readPixels(path.c_str()), kResultCannotRead);  // the claimant's own answer
}

TEST_F(GImageWalk, ExceptionsEndTheWalkWithOne)
{
    const std::string path = dir.write("picture", "bytes");
    for (int thrower : {4, 5}) {  // a file loader and a stream loader
        // Both rounds share the fixture's script, so the log of the first must go.
        script.attempts.clear();
        script.thrower = thrower;
        // Lies above both throwers: a walk that carried on after the exception would reach 7 and
        // answer kResultOk.
        script.winner = 7;
        GImage image(&pool);
        EXPECT_EQ(image.open(path.c_str(), nullptr), kResultIOError) << thrower;
        EXPECT_EQ(tried(), range(1, thrower)) << thrower;
    }
    // A file that cannot be opened as a stream.
    script.attempts.clear();
    script.thrower = 0;
    GImage image(&pool);
    // The file is missing, so the open fails before any recorder is asked.
    EXPECT_EQ(image.open((dir / "missing").c_str(), nullptr), kResultIOError);
    EXPECT_TRUE(script.attempts.empty());
}

TEST_F(GImageWalk, OpenStreamAnswersThirtyAndTwenty)
{
    uint8_t bytes[4] = {};
    GMemStream stream(bytes, 4, GStream::AccessRead);
    GImage image(&pool);
    // Neither kFormatNone nor 19, one past the last recorder, has a loader. Id 4 has one, but it
    // is even and so works on files, which gives a different answer.
    EXPECT_EQ(image.openStream(stream, kFormatNone, nullptr), kResultNoLoader);
    EXPECT_EQ(image.openStream(stream, GImageFormat(19), nullptr), kResultNoLoader);
    EXPECT_EQ(image.openStream(stream, GImageFormat(4), nullptr), kResultNotStreamLoader);
    EXPECT_TRUE(script.attempts.empty());
    script.winner = 3;
    // With a format named, that loader alone is asked and no walk takes place.
    EXPECT_EQ(image.openStream(stream, GImageFormat(3), nullptr), kResultOk);
    EXPECT_EQ(image.format(), 3);
    EXPECT_EQ(image.readPixelsFromStream(stream), kResultCannotRead);
}

// --- saving through a file beside the target ------------------------------------

std::string readAll(const std::string& path)
{
    // A file that can't be opened reads as an empty string, which differs from the contents
    // expected by the tests.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists files, links and folders alike, sorted because directory_iterator promises no order.
std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(GImageWalk, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string target = dir.write("picture.x1", "old content");
    // Two loaders by two ways of failing. The exception must come out as the same kResultIOError
    // as an ordinary failure.
    for (int format : {1, 2}) {  // stream loader, file loader
        for (Save how : {Save::FailPartWay, Save::Throw}) {
            script.save = how;
            GImage image(&pool);
            image.setFormat(GImageFormat(format));
            EXPECT_EQ(image.save(target.c_str()), kResultIOError) << format;
            EXPECT_EQ(readAll(target), "old content") << format;
            // The target being the sole name left shows that the file written beside it was
            // removed.
            EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"picture.x1"}) << format;
        }
    }
}

TEST_F(GImageWalk, ASuccessfulSaveReplacesTheFileKeepingModeAndLink)
{
    const std::string real = dir.write("real.x1", "old content");
    // Set by chmod, which the process's umask doesn't affect, so the mode to compare with is
    // exact.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const std::string link = dir / "link.x1";
    // The link's target is relative and resolves from the link's own folder.
    ASSERT_EQ(::symlink("real.x1", link.c_str()), 0);
    for (int format : {1, 2}) {
        GImage image(&pool);
        image.setFormat(GImageFormat(format));
        EXPECT_EQ(image.save(link.c_str()), kResultOk);
        // Replacing the link itself with a new file would fail here, and the old content would
        // still stand in real.x1.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(readAll(real), "new content");
        struct stat st;
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"link.x1", "real.x1"}));
        // Restores the old text, so the second format has to write the new content itself.
        dir.write("real.x1", "old content");
    }
    // A new file is made.
    GImage image(&pool);
    image.setFormat(GImageFormat(1));
    EXPECT_EQ(image.save((dir / "fresh.x1").c_str()), kResultOk);
    EXPECT_EQ(readAll(dir / "fresh.x1"), "new content");
}

TEST_F(GImageWalk, ATargetThatCannotBeOpenedForWritingIsRefused)
{
    const std::string target = dir.write("held.x1", "old content");
    GImage image(&pool);
    image.setFormat(GImageFormat(1));
    {
        // Another writer holds the file, as the truncating open would have found it.
        GFileStream holder(target.c_str(), GFileStream::OpenExisting, GStream::AccessReadWrite);
        // Refused while the holder has the file open. The inner block then closes the holder
        // before the content is read back.
        EXPECT_EQ(image.save(target.c_str()), kResultIOError);
    }
    EXPECT_EQ(readAll(target), "old content");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"held.x1"});
    // A folder in place of the file, and a missing folder.
    std::filesystem::create_directory(dir / "folder.x1");
    EXPECT_EQ(image.save((dir / "folder.x1").c_str()), kResultIOError);
    EXPECT_EQ(image.save((dir / "missing/new.x1").c_str()), kResultIOError);
    // No format was set and nothing was opened, so there is no loader to save with.
    GImage none(&pool);
    EXPECT_EQ(none.save(target.c_str()), kResultNoLoader);
}

// --- the real pool -----------------------------------------------------------

class CountingProgress : public GProgressListener {
public:
    // Steps are ignored; what counts here is how often end is called.
    void begin(uint32_t) override {}
    void step(uint32_t) override {}
    void end() override { ++ends; }
    int ends = 0;
};

TEST(GImage, UnrecognisedFilesAndClaimedExtensions)
{
    ghtest::ScratchDir dir;
    GImageLoaderPool pool;
    GImage image(&pool);
    // The name has no extension to claim it, and its content matches no loader, so the format
    // stays kFormatNone.
    EXPECT_EQ(image.open(dir.write("unknown", "not a picture").c_str(), nullptr), kResultNoLoader);
    EXPECT_EQ(image.format(), kFormatNone);
    // A bitmap's signature under a PNG name stays with the PNG loader.
    EXPECT_EQ(image.open(dir.write("picture.png", "BM\x36\0\0\0").c_str(), nullptr), kResultCannotOpen);
    // As with the recorders, the loader that claimed the extension remains after its failure.
    EXPECT_EQ(image.format(), kFormatPNG);
    uint8_t bytes[2] = {};
    GMemStream stream(bytes, 2, GStream::AccessRead);
    EXPECT_EQ(image.openStream(stream, kFormatPNG, nullptr), kResultNotStreamLoader);
    EXPECT_EQ(image.openStream(stream, kFormatNone, nullptr), kResultNoLoader);
}

TEST(GImage, ReadPixelsMakesFormatsWithoutAlphaOpaque)
{
    GImageLoaderPool pool;
    for (GImageFormat format : {kFormatGIF, kFormatBMP, kFormatJPG, kFormatPSD}) {
        // Every byte starts as 7, alpha included, so a change to either colour or alpha is
        // visible.
        std::vector<uint8_t> pixels(3 * 2 * 4, 7);
        GImage image(&pool);
        CountingProgress progress;
        image.progress = &progress;
        image.setFormat(format);
        GLayerDesc layer;
        layer.width = 3;
        layer.height = 2;
        layer.pixelFormat = 32;
        layer.pixels = pixels.data();
        image.addLayer(layer);
        uint8_t bytes[2] = {};
        GMemStream stream(bytes, 2, GStream::AccessRead);
        // Each loader is called in the way it supports: through the stream if it can, otherwise
        // through a path.
        const uint8_t result = image.loader()->isStreamLoader() ? image.readPixelsFromStream(stream)
                                                               : image.readPixels("unused.gif");
        // Two zero bytes are no picture of any of these formats.
        EXPECT_NE(result, kResultOk);
        const bool keeps = image.loader()->keepsAlpha();
        EXPECT_EQ(keeps, format == kFormatBMP || format == kFormatPSD);
        // The read fails, yet alpha is still set to 255 for formats that don't keep it. The colour
        // bytes, and all bytes of BMP and PSD, stay at 7.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], i % 4 == 3 && !keeps ? 255 : 7) << int(format) << " " << i;
        // The end is reported exactly once, on a failed read as well.
        EXPECT_EQ(progress.ends, 1);
    }
}

TEST(GImage, EncodingLimits)
{
    GImageLoaderPool pool;
    // Each pair is a limit's kind and its warnOnly value, in the expected order. JPG, GIF and ICO
    // gain {0, 0} with more than one layer, while QVI and PSD don't. ICO gains {3, 0} once either
    // side passes 255: 255 x 255 is free of it, 256 x 10 and 10 x 300 aren't. Without a format
    // there is no limit at all.
    const struct {
        GImageFormat format;
        int layers;
        int32_t width, height;
        std::vector<std::pair<int, int>> limits;
    } cases[] = {
        {kFormatJPG, 3, 10, 10, {{0, 0}}},
        {kFormatJPG, 1, 10, 10, {}},
        {kFormatQVI, 3, 10, 10, {}},
        {kFormatPSD, 3, 10, 10, {}},
        {kFormatGIF, 1, 10, 10, {{2, 1}}},
        {kFormatGIF, 2, 10, 10, {{2, 1}, {0, 0}}},
        {kFormatPGM, 1, 10, 10, {{1, 1}}},
        {kFormatICO, 1, 255, 255, {}},
        {kFormatICO, 1, 256, 10, {{3, 0}}},
        {kFormatICO, 2, 10, 300, {{3, 0}, {0, 0}}},
        {kFormatNone, 3, 10, 10, {}},
    };
    for (const auto& c : cases) {
        GImage image(&pool);
        image.setFormat(c.format);
        GLayerDesc layer;
        layer.width = c.width;
        layer.height = c.height;
        for (int i = 0; i < c.layers; ++i)
            image.addLayer(layer);
        GEncodingLimits limits;
        limits.append(GEncodingLimit{9, 9});  // appended to, never cleared
        image.encodingLimits(limits);
        // One more than the table lists, for the entry put in beforehand. Asserted, because the
        // loop below indexes the list by this count.
        ASSERT_EQ(limits.count(), int(c.limits.size()) + 1) << int(c.format);
        for (std::size_t i = 0; i < c.limits.size(); ++i) {
            // Shifted by one past that first entry.
            EXPECT_EQ(limits[i + 1].kind, c.limits[i].first) << int(c.format);
            EXPECT_EQ(limits[i + 1].warnOnly, c.limits[i].second) << int(c.format);
        }
    }
}

}  // namespace
