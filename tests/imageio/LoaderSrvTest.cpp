/*
 * Tests loading and saving pictures, masks and file dialog filters through LoaderSrv, with a small
 * made-up file format instead of real codecs. TestLoader reads and writes that format,
 * ScriptedHost plays the shell with its dialogs and counters, and the LoaderSrvTest fixture joins
 * both to a service, a scratch folder and a message recorder. A typical test builds a picture,
 * saves it, loads it back or inspects the file's bytes, then checks the result code, the messages
 * and the files left in the folder. The global g_format steers the loaders from outside, so it is
 * reset before each fixture test.
 */
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "ExifTags.h"
#include "FileDlgFilter.h"
#include "GFileName.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GResString.h"
#include "GStream.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PixMapARGB32.h"
#include "PlatFile.h"
#include "PlatMemory.h"
#include "PlatMessage.h"
#include "Selection.h"

namespace {

// A test-only layered format. Header: layer count, x resolution (bytes);
// per layer width, height, x, y (16-bit little-endian), transparency, mix
// operation, visible (bytes), name length and name; then the pixels of
// every layer, B G R A.
struct TestFormat {
    // Handed out unchanged by addEncodingLimits, whatever the image or the format.
    std::vector<GEncodingLimit> limits;
    bool failSave = false;  // writes a few bytes, then reports an I/O error
    bool layers = true;
};
// Global because the pool creates the loaders itself: a test has no loader in hand to configure,
// so the loaders read their orders from here.
TestFormat g_format;

// The last two flags go with hasDecodeParams and hasEncodeParams: the Kodak entry gets a decode
// dialog and the flat one an encode dialog. The first extension in the list is the default one, so
// "tl;tlf" yields "tl".
const GLoaderTraits kLayeredTraits{kFormatQVI, "Schichten", "tl;tlf", true, true, true, false, false};
const GLoaderTraits kFlatTraits{kFormatJPG, "Flach", "tf", true, false, true, false, true};
const GLoaderTraits kPcdTraits{kFormatPCD, "Kodak", "tp", true, false, false, true, false};

// Low byte first: 0x2C 0x01 gives 0x2C | 0x01 << 8 = 300. The buffer starts at zero so that a
// short read gives zeros and not stray memory; the caller has to notice the end of the data by
// other means.
uint16_t get16(GStream& s)
{
    uint8_t b[2] = {0, 0};
    s.read(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

// Keeps the low 16 bits, low byte first. A negative offset survives the round trip: -1 is written
// as FF FF, and open turns it back into -1 with its int16_t cast.
void put16(GStream& s, int v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    s.write(b, 2);
}

// EXIF tags that count how many of them are alive, so a test sees who
// deleted them (and that somebody did).
struct CountedExif : ExifTags {
    CountedExif() { ++live; }
    // An override, so the count also falls when the tags are deleted through an ExifTags pointer,
    // which is the type GImage holds.
    ~CountedExif() override { --live; }
    static int live;
};
int CountedExif::live = 0;

// One loader class serves all three traits. save and open must agree field by field on the header,
// and readPixels depends on open to find where the pixels begin.
class TestLoader : public GStreamImageLoader {
public:
    explicit TestLoader(const GLoaderTraits& traits) : GStreamImageLoader(traits)
    {
        // Known starting values, so that a test can tell a value set by a dialog (90, say) from
        // the default (75).
        if (traits.hasDecodeParams)
            decodeParams.setInt("Resolution", 3);
        if (traits.hasEncodeParams)
            encodeParams.setInt("Quality", 75);
    }
    void addEncodingLimits(const GImage&, GEncodingLimits& limits) const override
    {
        for (const GEncodingLimit& l : g_format.limits)
            limits.append(l);
    }
    // Reads the header only and adds one layer description per entry; the pixels stay in the
    // stream for readPixels. The tags are created before the layers are read, so a header that
    // breaks off later leaves tags behind in the image for the caller to deal with.
    uint8_t open(GStream& s, GImage& image, GPreviewRequest*) override
    {
        const int n = s.getChar();
        const int res = s.getChar();
        // Refuses a picture without layers as well as an empty file, where getChar has no byte to
        // give.
        if (n <= 0 || res < 0)
            return kResultBadHeader;
        image.xResolution = image.yResolution = uint32_t(res);
        image.pixelFormat = 32;
        // As the JPEG loader does: tags only when asked for.
        if (image.readExif && !image.exifTags)
            image.exifTags = new CountedExif();
        for (int i = 0; i < n; ++i) {
            GLayerDesc d;
            d.width = get16(s);
            d.height = get16(s);
            // The cast restores the sign: an object may start left of or above the picture, as the
            // one at (1, -1) does.
            d.x = int16_t(get16(s));
            d.y = int16_t(get16(s));
            d.transparency = s.getChar();
            d.mixOp = uint8_t(s.getChar());
            d.visible = s.getChar() != 0;
            const int len = s.getChar();
            // The one check per layer for a header cut short. The fields before it are taken
            // unchecked, since once the data has run out this read fails too.
            if (len < 0)
                return kResultBadHeader;
            std::string name(size_t(len), '\0');
            // A length of 0 is fine: nothing is read and 0 equals 0.
            if (s.read(&name[0], len) != len)
                return kResultBadHeader;
            d.name = name.c_str();
            image.addLayer(d);
        }
        return kResultOk;
    }
    // Parses the header a second time into a throwaway image, just to move the stream to the first
    // pixel byte. The layers filled are those of the image passed in, in the order in which open
    // added them.
    uint8_t readPixels(GStream& s, GImage& image) override
    {
        // The stream stands at the start of the image again.
        GImage header(image.pool());
        if (open(s, header, nullptr) != kResultOk)
            return kResultBadHeader;
        for (GLayerDesc& d : image.layers) {
            // Bytes, at four per pixel: a 4 x 4 layer wants 64, so a file with only two bytes
            // after its header ends in an I/O error.
            const int n = d.width * d.height * 4;
            if (d.pixelFormat != 32 || s.read(d.pixels, n) != n)
                return kResultIOError;
        }
        return kResultOk;
    }
    // Writes all the layer headers first and the pixels in a second pass, because open reads every
    // header before readPixels touches a pixel.
    uint8_t save(GStream& s, GImage& image) override
    {
        // Some bytes go out before the failure, so that a service writing straight into the target
        // file would be caught with a damaged file.
        if (g_format.failSave) {
            s.write("half", 4);
            return kResultIOError;
        }
        s.putChar(image.layers.count());
        s.putChar(int(image.xResolution));
        for (const GLayerDesc& d : image.layers) {
            put16(s, d.width);
            put16(s, d.height);
            put16(s, d.x);
            put16(s, d.y);
            s.putChar(d.transparency);
            s.putChar(d.mixOp);
            s.putChar(d.visible ? 1 : 0);
            // The length takes one byte, so a name in a test must stay within 255 bytes to be read
            // back whole.
            s.putChar(d.name.length());
            s.write(d.name.c_str(), d.name.length());
        }
        for (const GLayerDesc& d : image.layers)
            s.write(d.pixels, d.width * d.height * 4);
        return kResultOk;
    }
};

// The shell side as a test scripts it.
class ScriptedHost : public LoaderHost {
public:
    // Records the call first, so cancelled dialogs are listed too; a non-zero flag shows as "/1"
    // after the class name. The parameter is changed only for result 1 and when a name is
    // scripted, so any other result leaves the set as it came.
    int showOptionsDialog(const char* dialogClass, GParamSet& params, int flag) override
    {
        dialogs.push_back(dialogClass + std::string(flag ? "/1" : ""));
        if (dialogResult == 1 && !dialogInt.empty())
            params.setInt(dialogInt.c_str(), dialogValue);
        return dialogResult;
    }
    bool jpxSetting() const override { return jpx; }
    void incrementUsage(const GString& counter) override { counters.push_back(counter.c_str()); }
    GString programFolder() const override { return folder; }

    std::vector<std::string> dialogs;
    std::vector<std::string> counters;
    int dialogResult = 1;
    std::string dialogInt;
    int dialogValue = 0;
    bool jpx = true;
    GString folder = "/prog/";
};

// Hands the pool one factory per format. TIF and PNG have none, and some tests rely on that to get
// a format without a loader.
GImageLoaderPool* testPool()
{
    return new GImageLoaderPool({[] { return new TestLoader(kLayeredTraits); },
                                 [] { return new TestLoader(kFlatTraits); },
                                 [] { return new TestLoader(kPcdTraits); }});
}

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so a
// test that needs the file must check its size or content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills with a rising byte pattern, wrapping at 256. With seed 10 the 48 background bytes run from
// 10 to 57, with seed 100 the 16 object bytes from 100 to 115, so swapped layers or shifted rows
// show up in a memcmp.
void fill(GH::Layer& layer, uint8_t seed)
{
    uint8_t* p = layer.image()->pixels();
    const int n = layer.width() * layer.height() * 4;
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(seed + i);
}

// A picture of 4 x 3 with one named, moved, half-transparent object.
std::unique_ptr<GH::Picture> layeredPicture()
{
    auto picture = std::make_unique<GH::Picture>(GSize(4, 3));
    fill(*picture->background(), 10);
    auto* object = new GH::Object(GPoint(1, -1), GSize(2, 2), picture.get());
    object->setName("Stern");
    object->setTransparency(40);
    object->setMixOp(3);
    fill(*object, 100);
    // Inserted at the end, so the object is layer 1 above the background, layer 0.
    picture->insertLayer(object, picture->layerCount());
    // Fractions on purpose: the test format stores a single whole byte, so the loss on saving
    // becomes visible.
    picture->setResolution(150.7, 150.2);
    return picture;
}

// The text a question box is expected to show: the warning, a space, then the request to go on.
std::string question(int id)
{
    return std::string(LoadRStr(id).c_str()) + " " + LoadRStr(loadersrv::kTextContinue).c_str();
}

// In these tests the service's numeric results read 0 for success, 2 for a failure and 3 when the
// user said no or cancelled. host is declared before service, which gets its address, so it is
// built earlier and destroyed later.
class LoaderSrvTest : public ::testing::Test {
protected:
    void SetUp() override { g_format = TestFormat(); }
    ScriptedHost host;
    LoaderSrv service{testPool(), &host};
    ghtest::ScratchDir dir;
    plat::ScopedMessageRecorder messages;
};

TEST_F(LoaderSrvTest, ACopyWrittenForAnotherPurposeLeavesThePictureAsItWas)
{
    auto picture = layeredPicture();
    picture->setFileName("/bilder/urlaub.tl");
    picture->setFormat(kFormatQVI);
    picture->setModified(true);
    const std::string path = dir / "kopie.tl";
    // saveCopy must write the file without adopting it: the modified flag, name and format checked
    // below still describe the user's own document. savePicture, by contrast, clears the flag.
    ASSERT_EQ(service.saveCopy(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    EXPECT_TRUE(picture->isModified());
    EXPECT_EQ(picture->fileName(), GString("/bilder/urlaub.tl"));
    EXPECT_EQ(picture->format(), kFormatQVI);
    GH::Picture* loaded = nullptr;
    ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, 0, false, false, nullptr), 0);
    std::unique_ptr<GH::Picture> owner(loaded);
    EXPECT_EQ(loaded->layerCount(), 2);
}

TEST_F(LoaderSrvTest, LayeredSaveAndLoadKeepObjectsAndSettings)
{
    auto picture = layeredPicture();
    // Set by hand so that the cleared flag after the save proves something.
    picture->setModified(true);
    const std::string path = dir / "bild.tl";
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_FALSE(picture->isModified());
    ASSERT_EQ(host.counters, std::vector<std::string>{"SaveFileFormatTL"});

    GH::Picture* loaded = nullptr;
    // The third argument becomes the picture's kind, the fourth asks for EXIF tags; with the
    // latter set, TestLoader attaches a CountedExif.
    ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, 0, true, true, nullptr), 0);
    std::unique_ptr<GH::Picture> owner(loaded);
    ASSERT_EQ(loaded->layerCount(), 2);
    EXPECT_EQ(loaded->size(), GSize(4, 3));
    GH::Layer* object = loaded->layer(1);
    EXPECT_EQ(object->name(), GString("Stern"));
    EXPECT_EQ(object->position(), GPoint(1, -1));
    EXPECT_EQ(object->transparency(), 40);
    EXPECT_EQ(object->mixOp(), 3);
    // 16 bytes are the 2 x 2 object, and the 48 in the next check the 4 x 3 background, at four
    // bytes per pixel.
    EXPECT_EQ(std::memcmp(object->image()->pixels(), picture->layer(1)->image()->pixels(), 16), 0);
    EXPECT_EQ(std::memcmp(loaded->background()->image()->pixels(), picture->background()->image()->pixels(), 48), 0);
    // Saved truncated.
    EXPECT_EQ(loaded->resolutionX(), 150.0);
    EXPECT_EQ(loaded->resolutionY(), 150.0);
    EXPECT_EQ(loaded->activeLayerIndex(), 0);
    EXPECT_FALSE(loaded->isModified());
    EXPECT_EQ(loaded->format(), kFormatQVI);
    EXPECT_EQ(loaded->fileName(), GString(path.c_str()));
    EXPECT_EQ(host.counters.back(), "LoadFileFormatTL");
    EXPECT_NE(loaded->exifTags(), nullptr);  // owned by the picture from now on

    Thumbnail info;
    ASSERT_TRUE(service.readImageInfo(path.c_str(), info, false, nullptr, nullptr));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.xResolution, 150.0);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(info.format, kFormatQVI);
}

TEST_F(LoaderSrvTest, StreamLoadsAreFlattenedFromTheStreamPosition)
{
    auto picture = layeredPicture();
    const std::string path = dir / "strom.tl";
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    // Four foreign bytes in front: a loader that went back to offset 0 instead of the position at
    // the call would take 'v' for the layer count.
    std::string bytes = "vorn" + readFile(path);
    GMemStream stream(&bytes[0], int(bytes.size()), GStream::AccessRead);
    stream.seek(4, GStream::OriginBegin);
    // The save above has counted itself; without this the check for no counters after the stream
    // load would fail.
    host.counters.clear();
    GH::Picture* loaded = nullptr;
    ASSERT_EQ(service.loadPictureFromStream(stream, kFormatQVI, &loaded), 0);
    std::unique_ptr<GH::Picture> owner(loaded);
    EXPECT_EQ(loaded->layerCount(), 1);
    EXPECT_EQ(loaded->size(), GSize(4, 3));
    EXPECT_TRUE(host.counters.empty());
    EXPECT_TRUE(loaded->fileName().isEmpty());
    // The object's top row lies above the picture; its second row covers
    // pixels 1 and 2 of the background's first row.
    picture->flatten();
    // The original is flattened only now, after saving, so it serves as the expected result: the
    // service's flattening of the two-layer file must match it byte for byte.
    EXPECT_EQ(std::memcmp(loaded->background()->image()->pixels(), picture->background()->image()->pixels(), 48), 0);
    // Just "vo": the bytes pass as layer count and resolution, then the header breaks off. The
    // failed load must also overwrite the old pointer with null; owner still holds the first
    // picture, so nothing is lost.
    GMemStream empty(&bytes[0], 2, GStream::AccessRead);
    EXPECT_EQ(service.loadPictureFromStream(empty, kFormatQVI, &loaded), 2);
    EXPECT_EQ(loaded, nullptr);
}

TEST_F(LoaderSrvTest, ProgramDataFoldersAreNotCounted)
{
    auto picture = layeredPicture();
    // Makes the scratch folder the program folder, so that skins/gm below it counts as program
    // data.
    host.folder = (dir.path() + "/").c_str();
    const std::string skins = dir / "skins/gm";
    std::filesystem::create_directories(skins);
    const std::string path = skins + "/a.tl";
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    // Drops what the save may have counted; the check is about the load.
    host.counters.clear();
    GH::Picture* loaded = nullptr;
    ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, 0, false, false, nullptr), 0);
    delete loaded;
    EXPECT_TRUE(host.counters.empty());
}

TEST_F(LoaderSrvTest, SingleLayerFormatAsksAndSavesAFlattenedCopyOnYesOnly)
{
    auto picture = layeredPicture();
    const std::string path = dir / "flach.tf";
    // The answer No must end in result 3 with an empty folder, so neither the target nor a
    // temporary file may remain.
    messages.scriptAnswers({plat::MessageAnswer::No});
    EXPECT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatJPG, nullptr), 3);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, question(loadersrv::kTextOneLayer));
    EXPECT_EQ(messages.messages()[0].icon, plat::MessageIcon::Warning);
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");

    // From here no answer is scripted, and the recorder's own answer lets the save go ahead.
    messages.clear();
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatJPG, nullptr), 0);
    EXPECT_EQ(picture->layerCount(), 2);  // the caller's picture keeps its object
    const std::string bytes = readFile(path);
    ASSERT_GE(bytes.size(), 2u);
    // The first byte of the test format is the layer count. It is 1 although the picture still has
    // two layers, so the flattening was done on a copy.
    EXPECT_EQ(bytes[0], 1);  // one layer written
}

TEST_F(LoaderSrvTest, LimitKinds)
{
    // One row per limit: the limit put into g_format, the text the user must see, and the sizes
    // before and after. A written size of {0, 0} marks a row whose save has to fail.
    struct Case {
        GEncodingLimit limit;
        int textId;
        GSize size;       // of the picture
        GSize written;    // background size in the file
    };
    // The icon rows scale the longer side to 255: 1000 x 400 becomes 255 x 102, since 400 * 255 /
    // 1000 = 102. The rows with a second value of 1 only warn and keep the size.
    const Case cases[] = {
        {{GEncodingLimit::kGreyLevels, 1}, loadersrv::kTextGreyLevels, {4, 3}, {4, 3}},
        {{GEncodingLimit::kColours, 1}, loadersrv::kTextColours, {4, 3}, {4, 3}},
        {{GEncodingLimit::kIconSize, 0}, loadersrv::kTextIconSize, {1000, 400}, {255, 102}},
        // 255 / 1000 of one pixel would be no pixel at all.
        {{GEncodingLimit::kIconSize, 0}, loadersrv::kTextIconSize, {1000, 1}, {255, 1}},
        // Kind 1 without warn-only has no adaptation: the save fails.
        {{GEncodingLimit::kGreyLevels, 0}, loadersrv::kTextGreyLevels, {4, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textId);
        g_format.limits = {c.limit};
        messages.clear();
        GH::Picture picture(c.size);
        const std::string path = dir / "limit.tl";
        // All rows share one file name. Without this, the file of the row before would still be
        // there and spoil the check that a failed save leaves none.
        std::remove(path.c_str());
        const int result = service.savePicture(path.c_str(), &picture, kFormatQVI, nullptr);
        ASSERT_EQ(messages.messages().size(), 1u);
        GString text;
        text.format(LoadRStr(c.textId).c_str(), "tl");
        EXPECT_EQ(messages.messages()[0].text, std::string(text.c_str()) + " " + LoadRStr(50318).c_str());
        // Holds for the scaled rows too: the smaller size goes into the file, not into the
        // caller's picture.
        EXPECT_EQ(picture.size(), c.size);
        if (c.written.width == 0) {
            EXPECT_EQ(result, 2);
            EXPECT_FALSE(fileExists(path.c_str()));
            continue;
        }
        ASSERT_EQ(result, 0);
        GH::Picture* loaded = nullptr;
        ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, 0, false, false, nullptr), 0);
        EXPECT_EQ(loaded->size(), c.written);
        delete loaded;
    }
}

TEST_F(LoaderSrvTest, FailedSaveLeavesTheOldFileAndNothingBeside)
{
    const std::string path = dir.write("alt.tl", "old bytes");
    auto picture = layeredPicture();
    picture->setModified(true);
    g_format.failSave = true;
    // The writer has put out "half" by the time it fails. The old content and a listing with
    // alt.tl alone show that neither the target was touched nor a temporary file left.
    EXPECT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 2);
    EXPECT_EQ(readFile(path), "old bytes");
    EXPECT_EQ(ghtest::folderListing(dir.path()), "alt.tl");
    EXPECT_TRUE(picture->isModified());
    EXPECT_TRUE(host.counters.empty());
    // A format that cannot save.
    EXPECT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatPCD, nullptr), 2);
    // No factory in testPool makes this format, so there is no loader at all; the result is the
    // same as for a loader that cannot save.
    EXPECT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatTIF, nullptr), 2);
    EXPECT_EQ(readFile(path), "old bytes");
    EXPECT_EQ(ghtest::folderListing(dir.path()), "alt.tl");
}

// A save the file system refuses says which file and why; the writer's own
// failure says that the writer failed.
TEST_F(LoaderSrvTest, FailedSavesSayWhichFileAndWhy)
{
    auto picture = layeredPicture();
    EXPECT_EQ(service.savePicture((dir / "fehlt/bild.tl").c_str(), picture.get(), kFormatQVI, nullptr), 2);
    // The message names the file without its folder, followed by the system's reason.
    EXPECT_EQ(std::string(service.lastError().c_str()), "cannot write bild.tl: No such file or directory");
    {
        // Lives in a block of its own so that the simulated full disk ends before the next save.
        plat::ScopedWriteFailure full(3);
        EXPECT_EQ(service.savePicture((dir / "voll.tl").c_str(), picture.get(), kFormatQVI, nullptr), 2);
    }
    EXPECT_EQ(std::string(service.lastError().c_str()), "cannot write voll.tl: No space left on device");
    g_format.failSave = true;
    EXPECT_EQ(service.savePicture((dir / "kaputt.tl").c_str(), picture.get(), kFormatQVI, nullptr), 2);
    // No system error lies behind this failure, so the text blames the writer instead of quoting a
    // reason left over from the save before.
    EXPECT_EQ(std::string(service.lastError().c_str()), "cannot write kaputt.tl: the format's writer failed");
    g_format.failSave = false;
    ASSERT_EQ(service.savePicture((dir / "gut.tl").c_str(), picture.get(), kFormatQVI, nullptr), 0);
    // A successful save clears the text; otherwise a caller would show the reason of an earlier
    // failure.
    EXPECT_TRUE(service.lastError().isEmpty());
    EXPECT_EQ(ghtest::folderListing(dir.path()), "gut.tl");

    // A mask save on a full disk keeps the old mask byte for byte.
    const std::string old = dir.write("maske.pam", std::string(10000, 'm'));
    picture->selection()->pixels()[0] = 255;
    // Needed after writing to the mask directly, because the bounds are worked out from the pixels
    // and an empty selection is not saved.
    picture->selection()->recomputeBounds();
    {
        plat::ScopedWriteFailure full(5);
        EXPECT_FALSE(service.saveSelection(GFileName(old.c_str()), picture.get()));
    }
    EXPECT_EQ(std::string(service.lastError().c_str()), "cannot write maske.pam: No space left on device");
    EXPECT_EQ(readFile(old), std::string(10000, 'm'));
    EXPECT_EQ(ghtest::folderListing(dir.path()), "gut.tl maske.pam");
}

// One limit for every picture a load makes: above it the load is refused
// before the picture is allocated, with the reason.
TEST_F(LoaderSrvTest, PicturesAboveTheMemoryLimitAreRefused)
{
    auto picture = layeredPicture();
    const std::string path = (dir / "bild.tl").c_str();
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    GH::Picture* loaded = nullptr;
    // 4 x 3 and 2 x 2 pixels: 64 bytes.
    setPictureMemoryLimit(63);
    // One byte too few: the background takes 48 bytes and the object 16. Both layers count towards
    // the limit, not just the visible picture size.
    EXPECT_EQ(service.loadPicture(path.c_str(), &loaded, pickind::Plain, false, false, nullptr), 2);
    EXPECT_EQ(loaded, nullptr);
    // The need is rounded up and the limit down, so 64 bytes read as 1 MiB and 63 as 0 MiB.
    EXPECT_EQ(std::string(service.lastError().c_str()),
              "the picture needs 1 MiB, more than the picture memory limit of 0 MiB");
    // Exactly the needed size is allowed; the limit itself still belongs to the permitted range.
    setPictureMemoryLimit(64);
    ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, pickind::Plain, false, false, nullptr), 0);
    delete loaded;
    // Zero brings back the default. The setting is not part of the fixture, so it would otherwise
    // carry over into later tests.
    setPictureMemoryLimit(0);
    EXPECT_EQ(pictureMemoryLimit(), defaultPictureMemoryLimit());
    EXPECT_GT(defaultPictureMemoryLimit(), 0);
    // The cast comes before the shift because 4 << 30 does not fit into a 32-bit int.
    EXPECT_LE(defaultPictureMemoryLimit(), int64_t(4) << 30);
}

TEST_F(LoaderSrvTest, SuccessfulSaveRemovesTheSidecarOnlyWhenTheSettingIsOn)
{
    auto picture = layeredPicture();
    const std::string sidecar = dir.write("s.jpx", "sidecar");
    // Tested with the setting off first, since the save with it on deletes the file both halves
    // need. The sidecar shares the base name: s.tl goes with s.jpx.
    host.jpx = false;
    ASSERT_EQ(service.savePicture((dir / "s.tl").c_str(), picture.get(), kFormatQVI, nullptr), 0);
    EXPECT_TRUE(fileExists(sidecar.c_str()));
    host.jpx = true;
    ASSERT_EQ(service.savePicture((dir / "s.tl").c_str(), picture.get(), kFormatQVI, nullptr), 0);
    EXPECT_FALSE(fileExists(sidecar.c_str()));
}

TEST_F(LoaderSrvTest, PhotoCdDialogSizesTheBackgroundOrCancels)
{
    // A portrait scan: 2 x 3 in the header.
    std::string file("\x01\x00\x02\x00\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00", 14);
    // Enough pixel bytes for the size chosen below, 192 * 128 * 4 = 98304, though the header
    // speaks of 2 x 3. The explicit length 14 above keeps the zero bytes in the header string.
    const std::string path = dir.write("scan.tp", file + std::string(size_t(192 * 128 * 4), '\x7f'));
    host.dialogResult = 2;
    GH::Picture* loaded = nullptr;
    // Dialog result 2 is a cancel and must come back as 3, not as the 2 of a failed load.
    EXPECT_EQ(service.loadPicture(path.c_str(), &loaded, 0, false, false, nullptr), 3);
    EXPECT_EQ(loaded, nullptr);
    ASSERT_EQ(host.dialogs, std::vector<std::string>{"TLoaderPCDDecOptsDlg"});

    host.dialogResult = 1;
    host.dialogInt = "Resolution";
    host.dialogValue = 1;
    ASSERT_EQ(service.loadPicture(path.c_str(), &loaded, 3, false, false, nullptr), 0);
    // Resolution 1 stands for 192 x 128 here; the header is higher than wide, so the sides are
    // swapped.
    EXPECT_EQ(loaded->size(), GSize(128, 192));  // turned like the scan
    EXPECT_EQ(loaded->kind(), 3);
    // The header's resolution 0 becomes 72 in the picture, not in the information.
    EXPECT_EQ(loaded->resolutionX(), 72.0);
    delete loaded;
    Thumbnail info;
    ASSERT_TRUE(service.readImageInfo(path.c_str(), info, false, nullptr, nullptr));
    EXPECT_EQ(info.xResolution, 0.0);
    // The information keeps the header's width, not the 128 that the dialog choice gave the
    // picture.
    EXPECT_EQ(info.width, 2);
}

// The leak checker of the sanitizer build sees EXIF tags that a failure drops.
TEST_F(LoaderSrvTest, BadFilesFail)
{
    GH::Picture* loaded = nullptr;
    // The first getChar already finds nothing, so open reports a bad header.
    EXPECT_EQ(service.loadPicture(dir.write("leer.tl", "").c_str(), &loaded, 0, true, false, nullptr), 2);
    // A header whose pixels are missing.
    const std::string header("\x01\x00\x04\x00\x04\x00\x00\x00\x00\x00\x00\x00\x01\x00", 14);
    // 4 x 4 pixels need 64 bytes and only two follow. The header is good, so the tags exist by the
    // time readPixels fails and must be deleted on the way out.
    EXPECT_EQ(service.loadPicture(dir.write("kurz.tl", header + "xx").c_str(), &loaded, 0, true, false, nullptr), 2);
    EXPECT_EQ(loaded, nullptr);
    Thumbnail info;
    EXPECT_FALSE(service.readImageInfo((dir / "missing.tl").c_str(), info, false, nullptr, nullptr));
    EXPECT_EQ(info.width, 0);
}

// Memory running out at every step of building the picture (background,
// each object, their pixels): each failure answers 2 with no picture, and the
// tags are deleted whether the picture had taken them yet or not.
TEST_F(LoaderSrvTest, FailuresWhileBuildingThePictureDropTheTags)
{
    auto picture = layeredPicture();
    // A second object, so that running out of memory between two objects is covered as well.
    picture->insertLayer(new GH::Object(GPoint(0, 0), GSize(3, 3), picture.get()), picture->layerCount());
    const std::string path = dir / "drei.tl";
    ASSERT_EQ(service.savePicture(path.c_str(), picture.get(), kFormatQVI, nullptr), 0);
    int failures = 0;
    // Each round lets the load get a little further before memory runs out, until one succeeds and
    // ends the loop. No list of the allocations is needed, so the test keeps working when their
    // number changes.
    for (int64_t allowed = 0; allowed < 1000; ++allowed) {
        SCOPED_TRACE(allowed);
        // A pointer that is not null and not a picture, so the null check below shows that the
        // service itself cleared it. It is not to be dereferenced.
        GH::Picture* loaded = reinterpret_cast<GH::Picture*>(&failures);
        int result;
        {
            // Covers the load alone; the checks that follow allocate too and must not fail for
            // lack of memory.
            plat::ScopedAllocationFailure failure(allowed);
            result = service.loadPicture(path.c_str(), &loaded, 0, true, false, nullptr);
        }
        if (result == 0) {
            ASSERT_EQ(loaded->layerCount(), 3);
            // Exactly one set of tags, now held by the picture. Deleting the picture must bring
            // the count to 0, which is checked after the loop.
            EXPECT_EQ(CountedExif::live, 1);
            delete loaded;
            break;
        }
        ++failures;
        EXPECT_EQ(result, 2);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(CountedExif::live, 0);
    }
    EXPECT_EQ(CountedExif::live, 0);
    // The background and both objects each need memory of their own.
    EXPECT_GE(failures, 3);
}

TEST_F(LoaderSrvTest, EncodeOptionsDialogs)
{
    host.dialogInt = "Quality";
    host.dialogValue = 90;
    // True means that the format has an options dialog, not that the user confirmed it: the
    // cancelled call below answers true too.
    EXPECT_TRUE(service.editEncodeParams(kFormatJPG));
    int quality = 0;
    service.encodeParams(kFormatJPG)->getInt("Quality", quality);
    EXPECT_EQ(quality, 90);
    host.dialogResult = 2;
    host.dialogValue = 10;
    EXPECT_TRUE(service.editEncodeParams(kFormatJPG));
    service.encodeParams(kFormatJPG)->getInt("Quality", quality);
    // The cancelled dialog had 10 to offer, but the 90 accepted before stays in force.
    EXPECT_EQ(quality, 90);
    EXPECT_FALSE(service.editEncodeParams(kFormatQVI));  // no dialog for it
    EXPECT_FALSE(service.editEncodeParams(kFormatPNG));  // no loader
    // Just two entries: the formats refused above must not open a dialog.
    EXPECT_EQ(host.dialogs, (std::vector<std::string>{"TLoaderJPGEncOptsDlg", "TLoaderJPGEncOptsDlg"}));
    EXPECT_EQ(service.defaultExtension(kFormatQVI), GString("tl"));
    EXPECT_EQ(service.formatName(kFormatPNG), GString("Unknown"));
}

TEST(FileDlgFilterTest, TheEighteenFormats)
{
    // Built without the test pool and host, so the lists below come from the service's own
    // formats.
    LoaderSrv service;
    OpenFileDlgFilter open(service, false);
    ASSERT_EQ(open.formats.count(), 18);
    // List position i holds format number i + 1, so the order of the dialog entries is the order
    // of the enumeration.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(open.formatAt(i), GImageFormat(i + 1));
    // Each format gives two fields, a description and its patterns: 18 * 2 = 36. A closing '|'
    // would add an empty field.
    EXPECT_EQ(open.filter.split("|").count(), 36);
    EXPECT_EQ(open.filter.find(GString("Windows Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|")), 0);
    EXPECT_EQ(open.listText.split("\n").count(), 18);
    EXPECT_NE(open.listText.c_str()[open.listText.length() - 1], '\n');
    EXPECT_NE(open.filter.c_str()[open.filter.length() - 1], '|');

    OpenFileDlgFilter all(service, true);
    const GStringVector fields = all.filter.split("|");
    // Two general entries come first, hence 36 + 4 fields. They stand for no single format, so
    // formats still counts 18.
    ASSERT_EQ(fields.count(), 40);
    EXPECT_EQ(fields[0], GString("Alle Dateien (*.*)"));
    EXPECT_EQ(fields[1], GString("*.*"));
    EXPECT_EQ(fields[2], GString("Alle unterstützten Grafik-Formate"));
    EXPECT_EQ(fields[3].find(GString("*.bmp;*.dib;*.rle;*.wmf;*.emf;")), 0);
    EXPECT_EQ(fields[4], open.filter.split("|")[0]);
    EXPECT_EQ(all.formats.count(), 18);

    SaveFileDlgFilter save(service);
    // The 18 formats less the four named in the loop, which can be opened but not saved.
    EXPECT_EQ(save.formats.count(), 14);
    for (GImageFormat f : {kFormatWMF, kFormatPCD, kFormatPBM, kFormatLBM})
        EXPECT_EQ(save.indexOf(f), -1);
    EXPECT_EQ(save.indexOf(kFormatBMP), 0);
    EXPECT_EQ(save.listText.split("\n").count(), 14);
    EXPECT_EQ(FileDlgFilter::patterns(service, kFormatJPG), GString("*.jpg;*.jpe;*.jpeg;*.jfif"));
}

// Mask files.
std::string maskFile(int w, int h, const std::string& rows)
{
    // Builds the 9-byte header and appends the rows: "PAMF", width and height with the high byte
    // first, then a zero byte. For 100 x 50 the sizes are 00 64 00 32. Unlike in the test picture
    // format, the high byte leads. The rows are not checked against the size, so a test can make
    // them too short.
    std::string s = "PAMF";
    s += char(w >> 8);
    s += char(w & 255);
    s += char(h >> 8);
    s += char(h & 255);
    s += '\0';
    return s + rows;
}

TEST_F(LoaderSrvTest, MaskSavedAndLoadedBack)
{
    GH::Picture picture(GSize(3, 2));
    uint8_t* bytes = picture.selection()->pixels();
    // Values between 0 and 255 are included because the file must keep partly selected pixels and
    // not just on and off.
    const uint8_t mask[6] = {0, 255, 7, 128, 0, 1};
    std::memcpy(bytes, mask, 6);
    picture.selection()->recomputeBounds();
    ASSERT_TRUE(service.saveSelection(GFileName((dir / "maske.sel").c_str()), &picture));
    // The name given ended in .sel; the service replaces the extension with .pam.
    EXPECT_EQ(readFile(dir / "maske.pam"), maskFile(3, 2, std::string(reinterpret_cast<const char*>(mask), 6)));

    GH::Picture other(GSize(3, 2));
    ASSERT_TRUE(service.loadSelection((dir / "maske.pam").c_str(), &other));
    EXPECT_EQ(std::memcmp(other.selection()->pixels(), mask, 6), 0);
    EXPECT_TRUE(messages.messages().empty());

    GH::Picture empty(GSize(3, 2));
    // Nothing is selected in a new picture, so the save is refused and no file appears.
    EXPECT_FALSE(service.saveSelection(GFileName((dir / "leer.pam").c_str()), &empty));
    EXPECT_FALSE(fileExists((dir / "leer.pam").c_str()));
}

TEST_F(LoaderSrvTest, LargerMaskCoversOnlyTheCommonRectangle)
{
    const std::string path = dir.write("gross.pam", maskFile(100, 50, std::string(5000, '\xff')));
    GH::Picture picture(GSize(40, 40));
    ASSERT_TRUE(service.loadSelection(path.c_str(), &picture));
    const uint8_t* bytes = picture.selection()->pixels();
    int set = 0;
    for (int i = 0; i < 40 * 40; ++i)
        set += bytes[i] == 255;
    // The mask is larger than the picture in both directions, so all 40 * 40 pixels are set.
    EXPECT_EQ(set, 1600);

    GH::Picture wide(GSize(120, 60));
    ASSERT_TRUE(service.loadSelection(path.c_str(), &wide));
    // Columns 0 to 99 of the first row come from the mask and column 100 lies outside it. Index 50
    // * 120 is the start of row 50, the first row below the mask.
    EXPECT_EQ(wide.selection()->pixels()[99], 255);
    EXPECT_EQ(wide.selection()->pixels()[100], 0);
    EXPECT_EQ(wide.selection()->pixels()[50 * 120], 0);
}

TEST_F(LoaderSrvTest, BadMaskFilesShowTheirTexts)
{
    const std::string loadFailed = LoadRStr(loadersrv::kTextLoadFailed).c_str();
    const std::string unknown = LoadRStr(loadersrv::kTextMaskUnknown).c_str();
    struct Case {
        std::string bytes;
        std::vector<std::string> texts;
    };
    // A header that is wrong in itself (zero width, other magic) gives two messages; one that
    // merely breaks off or promises too many bytes gives one. The third entry is only the four
    // letters, since the conversion from a literal stops at the zero byte. The last needs 2 * 2 =
    // 4 bytes and has 3.
    const Case cases[] = {
        {maskFile(0, 5, ""), {unknown, loadFailed}},
        {"PAMX" + maskFile(1, 1, "a").substr(4), {unknown, loadFailed}},
        {"PAMF\x00", {loadFailed}},
        // A header claiming 65535 x 65535 bytes over a file of three.
        {maskFile(65535, 65535, "abc"), {loadFailed}},
        {maskFile(2, 2, "abc"), {loadFailed}},
    };
    for (const Case& c : cases) {
        messages.clear();
        GH::Picture picture(GSize(2, 2));
        EXPECT_FALSE(service.loadSelection(dir.write("bad.pam", c.bytes).c_str(), &picture));
        std::vector<std::string> shown;
        for (const plat::Message& m : messages.messages()) {
            shown.push_back(m.text);
            EXPECT_EQ(m.icon, plat::MessageIcon::Stop);
        }
        // Compares the order as well: the specific reason comes before the general failure.
        EXPECT_EQ(shown, c.texts);
    }
    messages.clear();
    GH::Picture picture(GSize(2, 2));
    EXPECT_FALSE(service.loadSelection((dir / "fehlt.pam").c_str(), &picture));
    EXPECT_EQ(messages.messages().size(), 1u);
    // Without a picture to receive the mask, the call answers false.
    EXPECT_FALSE(service.loadSelection((dir / "fehlt.pam").c_str(), nullptr));
}

}  // namespace
