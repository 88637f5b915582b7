// One table over every format's fixtures (the loader tests' files and the
// fuzz seeds that are whole pictures): each decodes through the loader
// service to what an independent decoder makes of the same file, compared
// pixel by pixel in 8-bit RGB, every layer of a layered file against its
// frame. ImageMagick reads most formats; JPEG goes through djpeg, which
// shares libjpeg's decoder with ours; where ImageMagick reads a file
// otherwise than netpbm and PIL agree (TGA, mono PCX, run-length Sun
// raster) the netpbm tool or PIL is the reference, as for what ImageMagick
// does not read. Left out until they decode equal:
//   cmyk.jpg, cmyk.tif  CMYK to RGB truncates: 1 below the others in half the pixels
//   b16.bmp, rgb16-top-right.tga  5-bit channels widened by shifting, up to 7 below
//   rle4-delta.bmp  the pixels a delta skips are black, each decoder differs
//   chunky.lbm      no independent decoder reads chunky ILBM
//   cut.jpg         cut before its scan: refused, as djpeg refuses it

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GImage.h"
#include "GImageLoaderPool.h"
#include "PngTifTestUtil.h"

namespace {

struct Fixture {
    const char* path;       // below the source tree
    const char* reference;  // "magick" (frame 0), "magick[N]", "pil" or a netpbm or libjpeg tool
    int skip = 0;           // leading bytes that are not the file's (a fuzz target's format choice)
};

const Fixture kFixtures[] = {
    {"fuzz/corpus/loader_bmp/im-24.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/im-bmp2.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/im-pal8.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/im-rle8.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/nb-1.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/nb-4.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/nb-os2-8.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/os2-24.bmp", "magick"},
    {"fuzz/corpus/loader_bmp/top-down.bmp", "magick"},
    {"fuzz/corpus/loader_pcx/im-rgb.pcx", "magick"},
    {"fuzz/corpus/loader_pcx/pal256.pcx", "magick"},
    {"fuzz/corpus/loader_pcx/planes4.pcx", "magick"},
    {"fuzz/corpus/loader_pcx/rgb24.pcx", "magick"},
    {"fuzz/corpus/loader_ras/cmap-raw.ras", "magick"},
    {"fuzz/corpus/loader_ras/cmap-rle.ras", "magick"},
    {"fuzz/corpus/loader_ras/im-rgb24.ras", "magick"},
    {"fuzz/corpus/loader_ras/mono-rle.ras", "magick"},
    {"fuzz/corpus/loader_ras/rgb24-raw.ras", "magick"},
    {"tests/imageio/data/pngtif/plain.png", "magick"},
    {"tests/imageio/data/pngtif/interlaced.png", "magick"},
    {"tests/imageio/data/pngtif/grey1.png", "magick"},
    {"tests/imageio/data/pngtif/grey2.png", "magick"},
    {"tests/imageio/data/pngtif/grey4.png", "magick"},
    {"tests/imageio/data/pngtif/plain.tif", "magick"},
    {"tests/imageio/data/pngtif/lzw.tif", "magick"},
    {"tests/imageio/data/pngtif/packbits.tif", "magick"},
    {"tests/imageio/data/pngtif/deflate.tif", "magick"},
    {"tests/imageio/data/pngtif/tiled.tif", "magick"},
    {"tests/imageio/data/pngtif/separate.tif", "magick"},
    {"tests/imageio/data/pngtif/grey.tif", "magick"},
    {"tests/imageio/data/pngtif/rgb16.tif", "magick"},
    {"tests/imageio/data/kit/gif/bw.gif", "magick"},
    {"tests/imageio/data/kit/gif/im16.gif", "magick"},
    {"tests/imageio/data/kit/gif/interlaced.gif", "magick"},
    {"tests/imageio/data/kit/gif/pamtogif.gif", "magick"},
    {"tests/imageio/data/kit/gif/tall.gif", "magick"},
    {"tests/imageio/data/kit/gif/wide.gif", "magick"},
    {"fuzz/corpus/loader_lbm/planes8_raw.lbm", "magick"},
    {"fuzz/corpus/loader_lbm/planes8_rle.lbm", "magick"},
    {"fuzz/corpus/loader_tga/bgra-raw.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/cmap-first2.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/cmap-raw.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/cmap-rle.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/grey-alpha.tga", "pil"},
    {"fuzz/corpus/loader_tga/mono-rle.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/rgb-raw.tga", "tgatoppm"},
    {"fuzz/corpus/loader_tga/rgb-rle.tga", "tgatoppm"},
    {"fuzz/corpus/loader_psd/bitmap-rle.psd", "magick"},
    {"fuzz/corpus/loader_psd/im-grey.psd", "magick"},
    {"fuzz/corpus/loader_psd/im-raw.psd", "magick"},
    {"fuzz/corpus/loader_psd/im-rle.psd", "magick"},
    {"fuzz/corpus/loader_psd/indexed.psd", "pil"},
    {"fuzz/corpus/loader_pnm/plain.pbm", "pamtopnm", 1},
    {"fuzz/corpus/loader_pnm/plain.pgm", "pamtopnm", 1},
    {"fuzz/corpus/loader_pnm/plain.ppm", "pamtopnm", 1},
    {"fuzz/corpus/loader_pnm/raw.pbm", "pamtopnm", 1},
    {"fuzz/corpus/loader_pnm/raw.pgm", "pamtopnm", 1},
    {"fuzz/corpus/loader_pnm/raw.ppm", "pamtopnm", 1},
    {"fuzz/corpus/loader_jpg/baseline.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_jpg/exif.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_jpg/grey.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_jpg/progressive.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_jpg/restart.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_jpg/sub420.jpg.seed", "djpeg -pnm", 1},
    {"fuzz/corpus/loader_bmp/b32-alpha.bmp", "magick"},
    {"fuzz/corpus/loader_pcx/mono.pcx", "pcxtoppm"},
    {"fuzz/corpus/loader_ras/im-short-map.ras", "magick"},
    {"fuzz/corpus/loader_ras/rgb24-rle.ras", "rasttopnm"},
    {"tests/imageio/data/pngtif/grey-alpha.png", "magick"},
    {"tests/imageio/data/pngtif/grey-alpha16.png", "pil"},
    {"tests/imageio/data/pngtif/pal-trns.png", "magick"},
    {"tests/imageio/data/pngtif/rgb16.png", "pngtopam"},
    {"tests/imageio/data/pngtif/rgba.png", "magick"},
    {"tests/imageio/data/pngtif/jpeg.tif", "magick"},
    {"tests/imageio/data/pngtif/res-cm.tif", "magick"},
    {"tests/imageio/data/pngtif/res-inch.tif", "magick"},
    {"tests/imageio/data/pngtif/res-nounit.tif", "magick"},
    {"tests/imageio/data/kit/gif/animated.gif", "magick"},
    {"tests/imageio/data/kit/gif/frame.gif", "magick"},
    {"tests/imageio/data/kit/gif/local.gif", "magick"},
    {"tests/imageio/data/kit/gif/transparent.gif", "magick"},
    {"fuzz/corpus/loader_lbm/mask.lbm", "magick"},
    {"fuzz/corpus/loader_lbm/planes24.lbm", "magick"},
    {"tests/imageio/data/kit/ico/bmp1.ico", "magick"},
    {"tests/imageio/data/kit/ico/bmp24.ico", "magick"},
    {"tests/imageio/data/kit/ico/bmp4.ico", "magick"},
    {"tests/imageio/data/kit/ico/bmp8.ico", "magick"},
    {"tests/imageio/data/kit/ico/masked.ico", "magick"},
    {"tests/imageio/data/kit/ico/masked32.ico", "magick"},
    {"tests/imageio/data/kit/ico/png.ico", "magick"},
    {"tests/imageio/data/kit/ico/small.ico", "magick"},
    {"tests/imageio/data/kit/ico/two-depths.ico", "pil"},
    {"tests/imageio/data/kit/ico/two-sizes.ico", "magick[1]"},
};

std::string sourcePath(const char* path) { return std::string(GH_TEST_DATA_DIR) + "/../../../" + path; }

// A fuzz seed's file: its leading choice bytes dropped and any ".seed"
// suffix (which keeps tools from taking a seed for a picture) taken off, in
// the test's scratch folder, so that the loader is found by the extension.
std::string openablePath(const Fixture& f)
{
    const std::string source = sourcePath(f.path);
    const std::string suffix = ".seed";
    const bool seed =
        source.size() > suffix.size() && source.compare(source.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!seed && f.skip == 0)
        return source;
    std::string name = source.substr(source.find_last_of('/') + 1);
    if (seed)
        name.resize(name.size() - suffix.size());
    const std::string copy = ::testing::TempDir() + "gh_fixture_" + name;
    std::ifstream in(source, std::ios::binary);
    in.ignore(f.skip);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return copy;
}

// The reference decoder's picture of the file, or of frame N for
// "magick[N]"; layer N of a layered file (layer >= 0) is ImageMagick's
// frame N + 1, frame 0 being the composite.
std::string reference(const Fixture& f, const std::string& path, int layer)
{
    const std::string tool = f.reference;
    if (tool.compare(0, 6, "magick") == 0) {
        const std::string frame = layer >= 0     ? std::to_string(layer + 1)
                                  : tool.size() > 6 ? tool.substr(7, tool.size() - 8)
                                                    : std::string("0");
        return pngtif::run("convert-im6.q16 " + pngtif::quoted(path + "[" + frame + "]") +
                           " -depth 8 -type TrueColor ppm:-");
    }
    if (tool == "pil")
        return pngtif::run("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                           "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.stdout.buffer, \"PPM\")' " +
                           pngtif::quoted(path));
    return pngtif::run(tool + " " + pngtif::quoted(path));
}

// Every layer of the file, decoded as the loader service does; empty when
// open or readPixels fails (the results in openResult and readResult).
std::vector<pngtif::Decoded> decodeLayers(const std::string& path, uint8_t& openResult, uint8_t& readResult)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    openResult = image->open(path.c_str(), nullptr);
    readResult = 255;
    std::vector<pngtif::Decoded> layers;
    if (openResult != kResultOk)
        return layers;
    layers.resize(std::size_t(image->layers.count()));
    for (int i = 0; i < image->layers.count(); ++i) {
        GLayerDesc& desc = image->layers[std::size_t(i)];
        pngtif::Decoded& d = layers[std::size_t(i)];
        d.width = desc.width;
        d.height = desc.height;
        d.pixels.assign(std::size_t(desc.width) * std::size_t(desc.height) * 4, 0x5A);
        desc.pixels = d.pixels.data();
        desc.pixelFormat = 32;
    }
    readResult = image->readPixels(path.c_str());
    if (readResult != kResultOk)
        layers.clear();
    return layers;
}

TEST(FixtureTable, EveryFixtureDecodesAsItsReference)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.path);
        const std::string path = openablePath(f);
        uint8_t openResult = 255;
        uint8_t readResult = 255;
        std::vector<pngtif::Decoded> layers = decodeLayers(path, openResult, readResult);
        EXPECT_EQ(openResult, kResultOk);
        EXPECT_EQ(readResult, kResultOk);
        for (std::size_t i = 0; i < layers.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            // The objects of a layered file keep their alpha; only their
            // colours are compared.
            if (i > 0)
                for (std::size_t p = 3; p < layers[i].pixels.size(); p += 4)
                    layers[i].pixels[p] = 255;
            const pngtif::Pnm ref = pngtif::parsePnm(reference(f, path, layers.size() > 1 ? int(i) : -1));
            EXPECT_TRUE(ref.valid()) << "the reference decoder gave no picture";
            if (ref.valid()) {
                EXPECT_EQ(pngtif::firstDifference(layers[i], ref), "");
            }
        }
    }
}

}  // namespace
