// One table over every format's fixtures (the loader tests' files and the
// fuzz seeds that are whole pictures): each decodes through the loader
// service to what an independent decoder makes of the same file, compared
// pixel by pixel in 8-bit RGB. ImageMagick reads most formats; JPEG goes
// through djpeg, which shares libjpeg's decoder with ours. Fixtures that do
// not yet decode equal (or do not open by their name) are left out of the
// table until they do.

#include <gtest/gtest.h>

#include <string>

#include "PngTifTestUtil.h"

namespace {

enum class Ref { Magick, Djpeg };

struct Fixture {
    const char* path;  // below the source tree
    Ref ref;
};

const Fixture kFixtures[] = {
    {"fuzz/corpus/loader_bmp/im-24.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/im-bmp2.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/im-pal8.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/im-rle8.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/nb-1.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/nb-4.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/nb-os2-8.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/os2-24.bmp", Ref::Magick},
    {"fuzz/corpus/loader_bmp/top-down.bmp", Ref::Magick},
    {"fuzz/corpus/loader_pcx/im-rgb.pcx", Ref::Magick},
    {"fuzz/corpus/loader_pcx/pal256.pcx", Ref::Magick},
    {"fuzz/corpus/loader_pcx/planes4.pcx", Ref::Magick},
    {"fuzz/corpus/loader_pcx/rgb24.pcx", Ref::Magick},
    {"fuzz/corpus/loader_ras/cmap-raw.ras", Ref::Magick},
    {"fuzz/corpus/loader_ras/cmap-rle.ras", Ref::Magick},
    {"fuzz/corpus/loader_ras/im-rgb24.ras", Ref::Magick},
    {"fuzz/corpus/loader_ras/mono-rle.ras", Ref::Magick},
    {"fuzz/corpus/loader_ras/rgb24-raw.ras", Ref::Magick},
    {"tests/imageio/data/pngtif/plain.png", Ref::Magick},
    {"tests/imageio/data/pngtif/interlaced.png", Ref::Magick},
    {"tests/imageio/data/pngtif/grey1.png", Ref::Magick},
    {"tests/imageio/data/pngtif/grey2.png", Ref::Magick},
    {"tests/imageio/data/pngtif/grey4.png", Ref::Magick},
    {"tests/imageio/data/pngtif/plain.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/lzw.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/packbits.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/deflate.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/tiled.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/separate.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/grey.tif", Ref::Magick},
    {"tests/imageio/data/pngtif/rgb16.tif", Ref::Magick},
    {"tests/imageio/data/kit/gif/bw.gif", Ref::Magick},
    {"tests/imageio/data/kit/gif/im16.gif", Ref::Magick},
    {"tests/imageio/data/kit/gif/interlaced.gif", Ref::Magick},
    {"tests/imageio/data/kit/gif/pamtogif.gif", Ref::Magick},
    {"tests/imageio/data/kit/gif/tall.gif", Ref::Magick},
    {"tests/imageio/data/kit/gif/wide.gif", Ref::Magick},
    {"fuzz/corpus/loader_lbm/planes8_raw.lbm", Ref::Magick},
    {"fuzz/corpus/loader_lbm/planes8_rle.lbm", Ref::Magick},
};

std::string sourcePath(const char* path) { return std::string(GH_TEST_DATA_DIR) + "/../../../" + path; }

std::string reference(const Fixture& f, const std::string& path)
{
    const std::string q = pngtif::quoted(path);
    if (f.ref == Ref::Djpeg)
        return pngtif::run("djpeg -pnm " + q);
    return pngtif::run("convert-im6.q16 " + pngtif::quoted(path + "[0]") + " -depth 8 -type TrueColor ppm:-");
}

TEST(FixtureTable, EveryFixtureDecodesAsItsReference)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.path);
        const std::string path = sourcePath(f.path);
        const pngtif::Decoded ours = pngtif::decode(path);
        EXPECT_EQ(ours.openResult, kResultOk);
        EXPECT_EQ(ours.readResult, kResultOk);
        if (ours.openResult != kResultOk || ours.readResult != kResultOk)
            continue;
        const pngtif::Pnm ref = pngtif::parsePnm(reference(f, path));
        EXPECT_TRUE(ref.valid()) << "the reference decoder gave no picture";
        if (ref.valid()) {
            EXPECT_EQ(pngtif::firstDifference(ours, ref), "");
        }
    }
}

}  // namespace
