/*
 * Checks a loader pool against a table of 18 formats typed out by hand, then probes unknown ids,
 * lookup by file name, and who shares which parameter set. A test builds its own pool, so a change
 * made to a prototype's options in one test does not reach the next. The pool answers queries from
 * a prototype loader per format, while createLoader hands out a separate loader whose parameter
 * sets start as copies of the prototype's. The helpers turn a loader's options and kind into
 * strings so that they can be compared with the table's text columns.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GCxImageLoader.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"

namespace {

// The format table, typed out apart from the loaders.
struct Row {
    int id;
    const char* name;
    const char* extensions;
    const char* base;  // "stream", "file" or the kit code "kit1".."kit3"
    // alpha is compared with keepsAlpha, decode and encode with hasDecodeParams and
    // hasEncodeParams. A set may hold options while its flag is false: row 6 lists three encode
    // options but has encode false.
    bool save, layers, alpha, decode, encode;
    // Written exactly as setText prints a set: name=value pairs in the order of names(), parted by
    // one space, and "" for an empty set.
    const char* decodeSet;
    const char* encodeSet;
};

// Entry i holds id i + 1. The test takes the id from the row itself, but a new format also changes
// the count of 18 and the unknown id 19 used below.
const Row kRows[] = {
    {1, "Windows Bitmap", "bmp;dib;rle", "stream", true, false, true, true, true, "DecodeAlpha=0", "EncodeAlpha=0"},
    {2, "Windows Metafile", "wmf;emf", "kit3", false, false, false, false, false, "", ""},
    {3, "Windows Icon", "ico", "kit2", true, false, false, false, false, "", ""},
    {4, "CompuServe GIF", "gif", "kit1", true, false, false, false, true, "", "Compression=1"},
    {5, "JPEG Image", "jpg;jpe;jpeg;jfif", "stream", true, false, false, false, true, "",
     "HoldExif=1 Progressive=0 Quality=75"},
    {6, "Kavro Bitmap", "kvb", "stream", true, false, false, false, false, "", "HoldExif=1 Progressive=0 Quality=95"},
    {7, "Kavro Glimmerhaus Image", "qvi", "stream", true, true, true, false, false, "", ""},
    {8, "Kodak Photo CD", "pcd", "file", false, false, false, true, false, "LimitResolution=0 Resolution=3", ""},
    {9, "ZSoft Paintbrush", "pcx", "stream", true, false, false, false, false, "", ""},
    {10, "Portable Network Graphics", "png", "file", true, false, false, false, false, "", ""},
    {11, "Portable Pixmap", "ppm", "stream", true, false, false, false, true, "", "BinaryEncoding=1"},
    {12, "Portable Greymap", "pgm", "stream", true, false, false, false, true, "", "BinaryEncoding=1"},
    {13, "Portable Bitmap", "pbm", "stream", false, false, false, false, true, "", ""},
    {14, "Adobe Photoshop", "psd", "stream", true, true, true, false, true, "", "Compression=0"},
    {15, "Sun Rasterfile", "ras;rast;sun", "stream", true, false, false, false, false, "", ""},
    {16, "Amiga Interchange Format", "lbm;iff", "stream", false, false, false, false, false, "", ""},
    {17, "Truevision (Targa)", "tga", "stream", true, false, false, false, true, "", "Compression=0"},
    {18, "Tagged Image File Format", "tif;tiff", "file", true, false, false, false, true, "", "Compression=0"},
};

// Booleans come out as 0 or 1, so the text cannot tell a boolean that is true from an integer 1.
std::string setText(const GParamSet& set)
{
    std::string text;
    for (const GString& name : set.names()) {
        int i = 0;
        bool b = false;
        // The comma operator runs getInt first and then prints i. Both variables are declared
        // inside the loop, so no value carries over from the name before.
        std::string value = set.getBool(name, b) ? std::to_string(b) : (set.getInt(name, i), std::to_string(i));
        text += (text.empty() ? "" : " ") + std::string(name.c_str()) + "=" + value;
    }
    return text;
}

std::string baseOf(const GImageLoader& loader)
{
    // The cast has to come first: the pool reports the kit formats as not being stream loaders, so
    // the test below it would call them "file".
    if (auto* kit = dynamic_cast<const GCxImageLoader*>(&loader))
        return "kit" + std::to_string(kit->cxImageType());
    return loader.isStreamLoader() ? "stream" : "file";
}

TEST(GImageLoaderPool, EveryRowOfTheFormatTable)
{
    GImageLoaderPool pool;
    ImageFormatVector ids = pool.formats();
    ASSERT_EQ(ids.count(), 18);
    // Position i must hold id i + 1, so the ids come in rising order without gaps.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(ids[std::size_t(i)], i + 1);
    for (const Row& row : kRows) {
        const auto id = GImageFormat(row.id);
        SCOPED_TRACE(row.name);
        GString text;
        // These queries return whether the id is known and put the answer in the second argument,
        // so both are checked.
        EXPECT_TRUE(pool.formatName(id, text));
        EXPECT_EQ(std::string(text.c_str()), row.name);
        EXPECT_TRUE(pool.formatExtensions(id, text));
        EXPECT_EQ(std::string(text.c_str()), row.extensions);
        bool out = false;
        EXPECT_TRUE(pool.canSave(id, out));
        EXPECT_EQ(out, row.save);
        EXPECT_TRUE(pool.supportsLayers(id, out));
        EXPECT_EQ(out, row.layers);
        EXPECT_TRUE(pool.hasEncodeParams(id, out));
        EXPECT_EQ(out, row.encode);
        EXPECT_TRUE(pool.canLoad(id, out));
        EXPECT_TRUE(out);
        EXPECT_TRUE(pool.isStreamLoader(id, out));
        EXPECT_EQ(out, std::string(row.base) == "stream");

        // The caller owns the new loader, hence the unique_ptr. The prototype stays with the pool
        // and is never deleted here.
        std::unique_ptr<GImageLoader> fresh(pool.createLoader(id));
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh.get(), pool.prototype(id));
        EXPECT_EQ(fresh->format(), row.id);
        EXPECT_EQ(baseOf(*fresh), row.base);
        EXPECT_EQ(fresh->keepsAlpha(), row.alpha);
        EXPECT_EQ(fresh->hasDecodeParams(), row.decode);
        EXPECT_EQ(fresh->isBmp(), row.id == 1);
        EXPECT_TRUE(fresh->isUsable());
        EXPECT_EQ(setText(fresh->decodeParams), row.decodeSet);
        EXPECT_EQ(setText(fresh->encodeParams), row.encodeSet);
        // The addresses are compared, not the contents: the pool hands out the prototype's own
        // sets, so writing through them changes the prototype.
        EXPECT_EQ(pool.decodeParams(id), &pool.prototype(id)->decodeParams);
        EXPECT_EQ(pool.encodeParams(id), &pool.prototype(id)->encodeParams);
    }
}

TEST(GImageLoaderPool, UnknownIds)
{
    GImageLoaderPool pool;
    // 0 and 19 lie just outside the known range 1 to 18.
    for (int id : {0, 19, 255}) {
        const auto format = GImageFormat(id);
        EXPECT_EQ(pool.createLoader(format), nullptr);
        EXPECT_EQ(pool.prototype(format), nullptr);
        EXPECT_FALSE(pool.hasFormat(format));
        EXPECT_EQ(pool.decodeParams(format), nullptr);
        EXPECT_EQ(pool.encodeParams(format), nullptr);
        GString text = "x";
        EXPECT_FALSE(pool.formatName(format, text));
        EXPECT_EQ(text, "Unknown");
        text = "x";
        EXPECT_FALSE(pool.formatExtensions(format, text));
        EXPECT_EQ(text, "Unknown");
        // canSave clears the result for an unknown id, while isStreamLoader leaves it as it was.
        // Starting from true makes the two behaviours distinguishable.
        bool out = true;
        EXPECT_FALSE(pool.canSave(format, out));
        EXPECT_FALSE(out);
        out = true;
        EXPECT_FALSE(pool.isStreamLoader(format, out));
        EXPECT_TRUE(out);  // untouched
    }
}

TEST(GImageLoaderPool, LoaderForFileByLowerCasedLastExtension)
{
    GImageLoaderPool pool;
    // Besides upper case, the list covers a last extension that is unknown after a known one, a
    // dot with nothing behind it, and a dot that belongs to a directory.
    const struct {
        const char* path;
        int id;  // 0: none
    } cases[] = {
        {"photo.JPEG", 5},  {"photo.jpeg.bak", 0}, {"a.rle", 1},     {"a.dib", 1},
        {"a.sun", 15},      {"a.rast", 15},        {"a.iff", 16},    {"a.emf", 2},
        {"a.TIFF", 18},     {"noextension", 0},    {"a.", 0},        {"dir.png/name", 0},
        {"/pics/a.Pcx", 9}, {"a.jfif", 5},         {"a.jpe", 5},     {"a.kvb", 6},
    };
    for (const auto& c : cases) {
        std::unique_ptr<GImageLoader> loader(pool.loaderForFile(c.path));
        // A null loader counts as 0, the value that marks "none" in the table.
        EXPECT_EQ(loader ? int(loader->format()) : 0, c.id) << c.path;
    }
}

TEST(GImageLoaderPool, FreshLoadersCopyThePrototypeSets)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImageLoader> first(pool.createLoader(kFormatJPG));
    int quality = 0;
    ASSERT_TRUE(first->encodeParams.getInt("Quality", quality));
    EXPECT_EQ(quality, 75);

    // This writes to the prototype's set, so it affects loaders created from now on: second starts
    // with 40.
    pool.encodeParams(kFormatJPG)->setInt("Quality", 40);
    std::unique_ptr<GImageLoader> second(pool.createLoader(kFormatJPG));
    ASSERT_TRUE(second->encodeParams.getInt("Quality", quality));
    EXPECT_EQ(quality, 40);
    ASSERT_TRUE(first->encodeParams.getInt("Quality", quality));
    EXPECT_EQ(quality, 75);  // a loader made before keeps its copy

    // The other direction: changes to a loader's own sets, be it a new value or a new name, must
    // not travel back to the prototype.
    second->encodeParams.setInt("Quality", 10);
    second->decodeParams.setBool("Extra", true);
    ASSERT_TRUE(pool.encodeParams(kFormatJPG)->getInt("Quality", quality));
    EXPECT_EQ(quality, 40);
    EXPECT_FALSE(pool.decodeParams(kFormatJPG)->hasBool("Extra"));
}

TEST(GImageLoaderPool, ImageParamsOnlyWhereTheLoaderHasThem)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    EXPECT_EQ(image->pool(), &pool);
    EXPECT_EQ(image->decodeParams(), nullptr);
    image->setFormat(kFormatBMP);
    // Stops the test on null, as the next line dereferences the pointer.
    ASSERT_NE(image->decodeParams(), nullptr);
    EXPECT_TRUE(image->decodeParams()->hasBool("DecodeAlpha"));
    EXPECT_NE(image->encodeParams(), nullptr);
    image->setFormat(kFormatKVB);  // has a set, but no options
    EXPECT_EQ(image->encodeParams(), nullptr);
    EXPECT_EQ(image->decodeParams(), nullptr);
    // Going back to no format also takes the loader away.
    image->setFormat(kFormatNone);
    EXPECT_EQ(image->loader(), nullptr);
    EXPECT_EQ(image->format(), kFormatNone);
}

}  // namespace
