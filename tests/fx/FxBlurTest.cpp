// The blurs and the unsharp mask: the edge cases that show their rules on the
// small test picture (the arithmetic itself is held against numpy in
// check_fx_blur.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "FxBlur.h"
#include "FxGaussBlur.h"
#include "FxGaussBlurSel.h"
#include "FxMotionBlur.h"
#include "FxPictures.h"
#include "FxRotationBlur.h"
#include "FxUnsharpMask.h"
#include "FxZoomBlur.h"

namespace {

using namespace fxtest;

// Applies fx from a fresh picture() into a fresh otherPicture(), so a pixel the effect leaves
// alone still shows the other picture and a caller can tell it from a written one. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; after a
// failure the target is still handed back.
std::unique_ptr<PixMapARGB32> run(GH::Effect& fx, const ClipRect& rect, const PixChannel* m = nullptr)
{
    auto src = picture();
    auto target = otherPicture();
    EXPECT_TRUE(fx.apply(rect, *target, *src, m));
    return target;
}

// Whether every pixel in rect has the source colour and the other
// picture's alpha.
bool keepsColour(const PixMapARGB32& out, const ClipRect& rect)
{
    auto src = picture();
    auto other = otherPicture();
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            // Top byte from the target's picture, low three bytes from the source: effects replace
            // the colour and leave the target's alpha.
            const uint32_t want = (other->argb()[y * kW + x] & 0xFF000000u) | (src->argb()[y * kW + x] & 0xFFFFFFu);
            if (out.argb()[y * kW + x] != want)
                return false;
        }
    return true;
}

// A named way to build a configured effect. make returns a raw pointer that the caller must own;
// the tests put it straight into a unique_ptr.
struct Made {
    const char* name;
    std::function<GH::Effect*()> make;
};

// Allocates the effect with the given sigma; the caller takes ownership.
FxGaussBlur* gauss(float sigma)
{
    auto* fx = new FxGaussBlur;
    fx->sigma = sigma;
    return fx;
}

// Settings at which each blur must give back the source colours. The motion entry also sets degree
// to 77, to show that the direction has no influence once the distance is 1.
const Made kUnchanged[] = {
    {"selective Sigma 1", [] { auto* fx = new FxGaussBlurSel; fx->sigma = 1.0f; return fx; }},
    {"selective Sigma below 1", [] { auto* fx = new FxGaussBlurSel; fx->sigma = -7.0f; return fx; }},
    {"unsharp Threshold 255", [] { auto* fx = new FxUnsharpMask; fx->threshold = 255; return fx; }},
    {"box 0/0", [] { auto* fx = new FxBlur; fx->radiusX = fx->radiusY = 0; return fx; }},
    {"motion distance 1", [] { auto* fx = new FxMotionBlur; fx->distance = 1; fx->degree = 77; return fx; }},
};

TEST(FxBlurs, NeutralSettingsKeepThePicture)
{
    for (const Made& m : kUnchanged) {
        std::unique_ptr<GH::Effect> fx(m.make());
        const ClipRect all(0, 0, kW, kH);
        EXPECT_TRUE(keepsColour(*run(*fx, all), all)) << m.name;
    }
}

TEST(FxBlurs, SelectedRunsMatchAWholeRectangle)
{
    // Two runs in one row separated by unselected pixels: each selected pixel
    // gets what the whole-rectangle run gives it, alpha stays.
    PixChannel m(GSize(kW, kH));
    // Selects x 2 to 6 and 13 to 19 of row 5, leaving a gap from 7 to 12. The other rows of the
    // mask are not filled: the masked run covers row 5 alone, and the expected value below reads
    // the mask only there.
    for (int x = 0; x < kW; ++x)
        m.pixels()[5 * kW + x] = (x >= 2 && x < 7) || (x >= 13 && x < 20) ? 255 : 0;
    const Made made[] = {
        {"gauss", [] { return gauss(3.0f); }},
        {"unsharp", [] { auto* fx = new FxUnsharpMask; fx->sigma = 4.0f; return fx; }},
        {"selective", [] { return new FxGaussBlurSel; }},
        {"box", [] { return new FxBlur; }},
        {"motion", [] { auto* fx = new FxMotionBlur; fx->degree = 30; fx->distance = 9; return fx; }},
        {"zoom", [] { return new FxZoomBlur; }},
        {"rotation", [] { auto* fx = new FxRotationBlur; fx->distance = 100; return fx; }},
    };
    for (const Made& e : made) {
        std::unique_ptr<GH::Effect> fx(e.make());
        // The unmasked run over the whole picture is the reference. The same effect object then
        // runs again on one row, so state left over from the first run would show up as a
        // difference.
        auto whole = run(*fx, ClipRect(0, 0, kW, kH));
        auto masked = run(*fx, ClipRect(0, 5, kW, 6), &m);
        auto other = otherPicture();
        auto src = picture();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                uint32_t want = other->argb()[i];
                // Inside the rectangle an unselected pixel takes the source's colour, not what the
                // target held before, while a selected one takes the reference's. Outside row 5
                // the target must be untouched, alpha and colour alike.
                if (y == 5)
                    want = (want & 0xFF000000u) |
                           ((m.pixels()[i] ? whole->argb()[i] : src->argb()[i]) & 0xFFFFFFu);
                EXPECT_EQ(masked->argb()[i], want) << e.name << " at " << x << "," << y;
            }
    }
}

// A sigma of 0.5 is not treated as "no blur": the colour becomes 0 and the alpha of the target
// survives. This differs from the selective blur, which keeps the picture at sigma 1 and below.
TEST(FxGaussBlur, SigmaBelowOneTurnsSelectedPixelsBlack)
{
    std::unique_ptr<FxGaussBlur> fx(gauss(0.5f));
    auto out = run(*fx, ClipRect(2, 2, 9, 8));
    auto other = otherPicture();
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 9; ++x)
            EXPECT_EQ(out->argb()[y * kW + x], other->argb()[y * kW + x] & 0xFF000000u);
}

TEST(FxGaussBlur, FlatPictureStaysNearlyFlat)
{
    // The taps are not symmetric but sum to S: a flat picture keeps its
    // value, give or take the truncation of a double quotient.
    PixMapARGB32 flat(GSize(9, 7)), out(GSize(9, 7));
    for (int i = 0; i < 63; ++i) {
        // The source has alpha 0x40 and the target alpha 0, so the alpha check below fails if the
        // source's alpha is copied.
        flat.argb()[i] = 0x40A08060u;
        out.argb()[i] = 0;
    }
    std::unique_ptr<FxGaussBlur> fx(gauss(2.0f));
    ASSERT_TRUE(fx->apply(ClipRect(0, 0, 9, 7), out, flat, nullptr));
    for (int i = 0; i < 63; ++i) {
        const uint32_t v = out.argb()[i];
        EXPECT_EQ(v >> 24, 0u);
        // Truncation can only lower a value, so 0xA0 may come out as 0x9F but not as 0x9E.
        EXPECT_LE(0xA0 - int((v >> 16) & 0xFF), 1);
        EXPECT_LE(0x80 - int((v >> 8) & 0xFF), 1);
        EXPECT_LE(0x60 - int(v & 0xFF), 1);
    }
}

// No field is set here, so the expected window rests on the effect's default distance and degree.
TEST(FxMotionBlur, DegreeZeroAveragesAlongTheRow)
{
    // Distance 4 at degree 0: the samples x - 2 .. x + 1 of the row, cut to
    // the picture.
    FxMotionBlur fx;
    auto out = run(fx, ClipRect(0, 0, kW, kH));
    auto src = picture();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            // The window shrinks at the borders and n counts what is left: two samples at x = 0
            // (columns 0 and 1), three in the last column, four inside.
            for (int sx = std::max(x - 2, 0); sx <= std::min(x + 1, kW - 1); ++sx, ++n)
                for (int k = 0; k < 3; ++k)
                    sum[k] += int((src->argb()[y * kW + sx] >> (8 * k)) & 0xFF);
            // Dividing by n and not by a fixed 4 keeps the border from darkening. The quotient is
            // truncated, as the effect's must be.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(int((out->argb()[y * kW + x] >> (8 * k)) & 0xFF), sum[k] / n) << x << "," << y;
        }
}

TEST(FxZoomBlur, CentreKeepsItsColourAndOnePixelPicture)
{
    FxZoomBlur fx;
    fx.distance = 100;
    // A rectangle of one pixel, the one at (kW / 2, kH / 2) that the zoom starts from; with no
    // distance to the centre there is nothing to smear, even at distance 100.
    const ClipRect centre(kW / 2, kH / 2, kW / 2 + 1, kH / 2 + 1);
    EXPECT_TRUE(keepsColour(*run(fx, centre), centre));
    // In a picture of one pixel every sample can only be that pixel. The colour 345678 passes
    // through and the target's alpha AB stays in place of the source's 12.
    PixMapARGB32 one(GSize(1, 1)), out(GSize(1, 1));
    one.argb()[0] = 0x12345678u;
    out.argb()[0] = 0xAB000000u;
    EXPECT_TRUE(fx.apply(ClipRect(0, 0, 1, 1), out, one, nullptr));
    EXPECT_EQ(out.argb()[0], 0xAB345678u);
}

TEST(FxRotationBlur, PixelsNearTheCentreKeepTheirColour)
{
    // w0 = pi / 16 at Distance 100: n = trunc(r * w0) is 0 for r <= 5.
    FxRotationBlur fx;
    fx.distance = 100;
    // The rectangle reaches 3 pixels from the centre each way, so the farthest corner has r = 4.24
    // and r * w0 = 0.83, which truncates to 0. At r = 6 the product would be 1.18 and the pixel
    // would be blurred.
    const ClipRect near(kW / 2 - 3, kH / 2 - 3, kW / 2 + 4, kH / 2 + 4);
    EXPECT_TRUE(keepsColour(*run(fx, near), near));
}

TEST(FxBlurs, NeutralTestsAndPresets)
{
    FxBlur box;
    EXPECT_FALSE(box.isNeutral());
    // The box blur counts as neutral with both radii at 0; loading preset 0 afterwards has to
    // overwrite those zeros with 3.
    box.radiusX = box.radiusY = 0;
    EXPECT_TRUE(box.isNeutral());
    box.loadPreset(0);
    EXPECT_EQ(box.radiusX, 3);
    EXPECT_EQ(box.radiusY, 3);
    FxMotionBlur motion;
    motion.loadPreset(0);
    EXPECT_EQ(motion.degree, 270);
    EXPECT_EQ(motion.distance, 27);
    FxRotationBlur rotation;
    rotation.loadPreset(0);
    EXPECT_EQ(rotation.distance, 58);
    FxZoomBlur zoom;
    EXPECT_FALSE(zoom.isNeutral());
    zoom.distance = 1;
    EXPECT_TRUE(zoom.isNeutral());
    // With their default settings these three must not report neutral.
    FxGaussBlur g;
    FxUnsharpMask u;
    FxGaussBlurSel s;
    EXPECT_FALSE(g.isNeutral());
    EXPECT_FALSE(u.isNeutral());
    EXPECT_FALSE(s.isNeutral());
    EXPECT_EQ(s.threshold, 40);
    EXPECT_FLOAT_EQ(s.sigma, 4.0f);
}

}  // namespace
