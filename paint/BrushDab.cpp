// What one dab of a brush does at one position of a layer: in the paint
// modes it raises or lowers the layer's paint mask and, through the paint
// effect, blends the dab colour into the layer's effect image (with smear,
// fade, colour pick-up and hold, and colour variation); in the selection
// modes it adds the mask to the picture's selection or takes it off. Every
// position can be repeated as scattered dots and as dots on orbits.

#include <algorithm>
#include <cmath>

#include "BrushModel.h"
#include "Layer.h"
#include "PixMapARGB32.h"
#include "PixUtil.h"
#include "Picture.h"
#include "Selection.h"

namespace GH {
namespace {

constexpr double kDegree = 0.017453292519943295;

int clampByte(int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); }

// What the dots of a paint dab write into.
struct DabTarget {
    uint8_t* mask;             // the paint mask, W × H
    uint8_t* effect;           // the effect image (B, G, R, A), or null without paint colour
    const uint8_t* unaltered;  // the unaltered image when erasing colour
    const uint8_t* sel;        // the selection when it limits the dab
    // The buffers above are all indexed with this one size, so paintDab() passes only those that
    // measure exactly W × H and null for the others.
    int64_t W, H;
};

// The rows and columns of an n × n mask at (q, ·) that land inside 0 .. limit.
void clipSpan(int64_t at, int n, int64_t limit, int& first, int& end)
{
    // With n 8 and limit 100, at -3 gives 3 .. 8 and at 96 gives 0 .. 4. A mask wholly outside
    // gives first == end, so the caller's loop does not run.
    first = int(std::clamp<int64_t>(-at, 0, n));
    end = int(std::clamp<int64_t>(limit - at, 0, n));
}

// One dot of a paint dab with the mask's corner at (qx, qy). A mask pixel of
// 0 changes nothing (w and b are 0, and the blend of w 0 keeps every byte),
// so it is passed over.
template <bool Colour, bool Erase, bool Limited, bool PickUp>
void paintDot(const DabTarget& d, const uint8_t* tip, int n, int32_t qx, int32_t qy, int strength, int f,
              const int bgr[3], int64_t sums[4])
{
    int r0, r1, k0, k1;
    clipSpan(qy, n, d.H, r0, r1);
    clipSpan(qx, n, d.W, k0, k1);
    for (int r = r0; r < r1; ++r) {
        // The index is 64-bit and may lie before the row's start when qx is negative; adding k,
        // which begins at k0, brings it back inside.
        const int64_t row = (int64_t(qy) + r) * d.W + qx;
        const uint8_t* tipRow = tip + r * n;
        for (int k = k0; k < k1; ++k) {
            const int t = tipRow[k];
            if (t == 0)
                continue;
            const int64_t at = row + k;
            // w is the weight of the colour, b the amount for the mask and the alpha; smear lowers
            // only w, through strength, while fade lowers both. With t 200, strength 128 and f
            // 255, w is 100 and b is 200.
            int w = Colour ? (t * strength / 255) * f / 255 : 0;
            int b = t * f / 255;
            if (Limited) {
                const int s = d.sel[at];
                w = w * s / 255;
                b = b * s / 255;
            }
            const int m = d.mask[at];
            const int v = Erase ? std::max(0, m - b) : std::min(255, m + b);
            if (Colour) {
                uint8_t* px = d.effect + at * 4;
                if (w != 0) {
                    const uint8_t* col = Erase ? d.unaltered + at * 4 : nullptr;
                    for (int ch = 0; ch < 3; ++ch) {
                        const int target = Erase ? col[ch] : bgr[ch];
                        const int old = px[ch];
                        // With w 255 this gives the target exactly, with w 128 it takes 0 towards
                        // 255 to 128.
                        int fresh = (w * target + (255 - w) * old + 255) >> 8;
                        // A light weight can round back to the old value: w 1, old 100 and target
                        // 200 give 25855 >> 8 = 100. Moving one step towards the target instead
                        // lets repeated light dabs arrive there.
                        if (fresh == old)
                            fresh = target > old ? old + 1 : target < old ? old - 1 : old;
                        px[ch] = uint8_t(fresh);
                    }
                }
                // The alpha grows by b even where w is 0, and in the erasing variant as well.
                px[3] = uint8_t(std::min(255, px[3] + b));
                if (PickUp) {
                    // Read after the blend, so the pick-up averages the mixed colour and not the
                    // one that lay there before. The order is weight, red, green, blue, while the
                    // pixel bytes run blue, green, red.
                    sums[0] += w;
                    sums[1] += int64_t(w) * px[2];
                    sums[2] += int64_t(w) * px[1];
                    sums[3] += int64_t(w) * px[0];
                }
            }
            d.mask[at] = uint8_t(v);
        }
    }
}

using PaintDotFn = void (*)(const DabTarget&, const uint8_t*, int, int32_t, int32_t, int, int, const int*, int64_t*);

template <bool Colour, bool Erase, bool Limited>
PaintDotFn paintDotFor(bool pickUp)
{
    return pickUp ? &paintDot<Colour, Erase, Limited, true> : &paintDot<Colour, Erase, Limited, false>;
}

PaintDotFn paintDotFor(bool colour, bool erase, bool limited, bool pickUp)
{
    // The flags become template arguments, so the pixel loop is compiled without the branches it
    // does not need. Pick-up has a meaning only with colour, hence the fixed false further down.
    if (colour)
        return erase ? (limited ? paintDotFor<true, true, true>(pickUp) : paintDotFor<true, true, false>(pickUp))
                     : (limited ? paintDotFor<true, false, true>(pickUp) : paintDotFor<true, false, false>(pickUp));
    return erase ? (limited ? paintDotFor<false, true, true>(false) : paintDotFor<false, true, false>(false))
                 : (limited ? paintDotFor<false, false, true>(false) : paintDotFor<false, false, false>(false));
}

}  // namespace

void Brush::unpackRgb(uint32_t rgb, float& r, float& g, float& b)
{
    r = float((rgb >> 16) & 0xFF) / 255.0f;
    g = float((rgb >> 8) & 0xFF) / 255.0f;
    b = float(rgb & 0xFF) / 255.0f;
}

uint32_t Brush::packRgb(float r, float g, float b)
{
    // Truncates and keeps the low byte, so 0.5 becomes 127. Values must lie in 0 .. 1: 1.01 would
    // give 257 and wrap to 1 rather than stop at 255.
    auto byte = [](float v) { return uint32_t(int64_t(v * 255)) & 0xFFu; };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A mode other than these four changes neither the layer nor the brush's own state, such as the
// last position or the fade level.
void Brush::dab(GH::Layer* layer, int32_t x, int32_t y, uint8_t mode, bool paintEffect)
{
    switch (mode) {
    case BrushDabPaint:
    case BrushDabErase:
        paintDab(layer, x, y, mode == BrushDabErase, paintEffect);
        break;
    case BrushDabSelectionAdd:
    case BrushDabSelectionSubtract:
        selectionDab(layer, x, y, mode == BrushDabSelectionSubtract);
        break;
    default:
        break;
    }
}

// Moves the point by a random distance of 0 to dotRadius, both included, in a random direction of
// whole degrees. Without a radius no random number is drawn, so the sequence stays where it was.
void Brush::scatter(GPoint& p)
{
    if (m_params.dotRadius == 0)
        return;
    const int64_t rho = int64_t(m_random()) % (int64_t(m_params.dotRadius) + 1);
    const double alpha = double(m_random() % 360) * kDegree;
    p.x += int32_t(std::sin(alpha) * double(rho));
    p.y += int32_t(std::cos(alpha) * double(rho));
}

// Gives the point of the current orbit, then turns and resizes that orbit for the next dab. The
// caller sets m_orbitIndex to 0 first and uses the point only on true: with orbitNum 3 and active
// orbits, three calls answer true and the fourth false. Even without active orbits, the one call
// made moves the first record on.
bool Brush::nextOrbit(GPoint& result, int32_t x, int32_t y)
{
    BrushOrbit& o = m_orbits[std::clamp<int32_t>(m_orbitIndex, 0, kMaxOrbits)];
    const double angle = double(o.angle) * kDegree;
    // The radius is kept in 1/32 of a pixel, so slow growth adds up over several dabs; the shift
    // by 5 returns to pixels.
    result.x = x + (int32_t(std::sin(angle) * o.radius) >> 5);
    result.y = y + (int32_t(std::cos(angle) * o.radius) >> 5);
    o.angle += m_params.orbitRotSpeed;
    const int32_t speed = o.growing ? m_params.orbitSpeedGrow : -m_params.orbitSpeedGrow;
    // The radius swings between home - amp and home. With orbitRadius 20 and orbitGrowAm 50, home
    // is 640 and amp 320, which is 10 to 20 pixels. The direction turns only after a bound is
    // passed, so the radius can overshoot by a step.
    const int64_t home = int64_t(m_params.orbitRadius) * 32;
    const int64_t amp = m_params.orbitRadius && m_params.orbitGrowAm
                            ? int64_t(m_params.orbitRadius) * m_params.orbitGrowAm * 32 / 100
                            : 0;
    const int64_t grown = int64_t(o.radius) + speed;
    if (speed > 0 && grown > home)
        o.growing = false;
    if (speed <= 0 && grown < home - amp)
        o.growing = true;
    o.radius = int32_t(grown);
    ++m_orbitIndex;
    // At most the dialog's 100 orbits, whatever a record says: there are 101
    // records, the last one advanced by the call that answers no.
    return m_orbitIndex <= std::min<int32_t>(m_params.orbitNum, kMaxOrbits) && orbitsActive();
}

// Without any variation range this is m_colour, which the pick-up in paintDab() may have changed.
// Otherwise hue, saturation and brightness move on from the last dab's values, with bounds set
// around the current paint colour. Such a call advances that state, so it belongs once in a dab.
uint32_t Brush::dabColour()
{
    if (m_params.dotHueMax == 0 && m_params.dotSatMax == 0 && m_params.dotBrightMax == 0)
        return m_colour.getRGB();
    float r, g, b, hb, sb, vb;
    unpackRgb(currentPaintColour().getRGB(), r, g, b);
    rgbToHsv(r, g, b, hb, sb, vb);
    // The range of 0 to 255 is spread over the hue circle: 51 allows 72 degrees to either side.
    // The bounds stop at 0 and 360 and do not wrap round.
    const float hr = m_params.dotHueMax ? float(m_params.dotHueMax) * 360.0f / 255.0f : 0.0f;
    const float hueMax = std::min(hb + hr, 360.0f), hueMin = std::max(hb - hr, 0.0f);
    const float sr = float(m_params.dotSatMax) / 255.0f;
    const float satMax = std::min(sb + sr, 1.0f), satMin = std::max(sb - sr, 0.0f);
    const float br = float(m_params.dotBrightMax) / 255.0f;
    const float brightMax = std::min(vb + br, 1.0f), brightMin = std::max(vb - br, 0.0f);
    float h = m_hue, s = m_saturation, v = m_brightness;
    if (dotLinear()) {
        // Steps towards one bound, stops on it and turns back at the next dab. A dotHue of 10
        // moves the hue by 1 degree per dab; a step of 0 leaves its channel as it is.
        auto swing = [](float& value, bool& rising, float step, float hi, float lo) {
            if (rising) {
                value += step;
                if (value > hi) {
                    value = hi;
                    rising = false;
                }
            } else {
                value -= step;
                if (value < lo) {
                    value = lo;
                    rising = true;
                }
            }
        };
        if (m_params.dotHue != 0)
            swing(h, m_hueRising, float(m_params.dotHue) * 0.1f, hueMax, hueMin);
        if (m_params.dotSat != 0)
            swing(s, m_satRising, float(m_params.dotSat) * 0.002f, satMax, satMin);
        if (m_params.dotBright != 0)
            swing(v, m_brightRising, float(m_params.dotBright) * 0.002f, brightMax, brightMin);
    } else {
        // A random walk from the last value, not a fresh pick around the base. Two numbers are
        // drawn for a channel even when its range is 0, so the count of draws per dab stays the
        // same.
        auto jump = [this](float& value, int32_t range, float unit, float hi, float lo) {
            const int64_t k = int64_t(m_random()) % (int64_t(range) + 1);
            const float d = k ? float(k) * unit / 255.0f : 0.0f;
            if (m_random() % 2)
                value = std::min(value + d, hi);
            else
                value = std::max(value - d, lo);
        };
        jump(h, m_params.dotHueMax, 360.0f, hueMax, hueMin);
        jump(s, m_params.dotSatMax, 1.0f, satMax, satMin);
        jump(v, m_params.dotBrightMax, 1.0f, brightMax, brightMin);
    }
    m_hue = h;
    m_saturation = s;
    m_brightness = v;
    hsvToRgb(h, s, v, r, g, b);
    return packRgb(r, g, b);
}

// Runs in a fixed order: smear from the last position, lay the dots, fade, then pick up colour for
// the next dab. When the mask is missing or of another size no dot is written, but position,
// orbits, random sequence and fade still advance.
void Brush::paintDab(GH::Layer* layer, int32_t x, int32_t y, bool erase, bool paintColour)
{
    const int32_t W = layer ? layer->width() : 0;
    const int32_t H = layer ? layer->height() : 0;
    Selection* paintMask = layer ? layer->paintMask() : nullptr;
    uint8_t* maskBytes = paintMask && paintMask->width() == W && paintMask->height() == H ? paintMask->pixels() : nullptr;
    PixMapARGB32* effectImage = paintColour && layer ? layer->effectImage() : nullptr;
    uint8_t* effect = effectImage && effectImage->width() == W && effectImage->height() == H ? effectImage->pixels()
                                                                                              : nullptr;
    const PixMapARGB32* unalteredImage = erase && effect ? layer->image(true) : nullptr;
    const uint8_t* unaltered = unalteredImage && unalteredImage->width() == W && unalteredImage->height() == H
                                   ? unalteredImage->pixels()
                                   : nullptr;
    // Erasing colour blends back to the unaltered image; without that image only the mask is
    // lowered.
    if (erase && !unaltered)
        effect = nullptr;
    const bool colour = effect != nullptr;
    // The selection limits a paint dab on the background only, and only
    // while it holds something.
    const Picture* picture = layer ? layer->picture() : nullptr;
    const Selection* selection = picture && layer->index() == 0 ? picture->selection() : nullptr;
    const uint8_t* sel = selection && !selection->isEmpty() && selection->width() == W && selection->height() == H
                             ? selection->pixels()
                             : nullptr;

    // Taken once, so all dots of this dab share one colour, and taken even when no colour is
    // painted, so the variation keeps its pace.
    const uint32_t c = dabColour();
    const int cr = int(c >> 16 & 0xFF), cg = int(c >> 8 & 0xFF), cb = int(c & 0xFF);
    const int n = m_params.maskSize;
    const uint8_t* mask = m_mask.data();
    const int32_t lx = m_lastX, ly = m_lastY;

    // Smear 30 gives s 76 for the dragged colour and strength 178 for the dab colour. At 100 the
    // strength is 0 and the dab only drags what is there.
    const int s = clampByte(m_params.smear ? int64_t(m_params.smear) * 255 / 100 : 0);
    int strength = clampByte(m_params.smear != 100 ? (100 - int64_t(m_params.smear)) * 255 / 100 : 0);
    if (colour) {
        // Scattered and orbiting dots do not smear; they paint at full strength whatever the smear
        // setting.
        if (m_params.dotRadius > 0 || orbitsActive()) {
            strength = 255;
        } else if (m_params.smear != 0 && !hasNoLastPoint() && W > 0 && H > 0) {
            // Visited away from the last position, so that every source pixel
            // is read before the dab overwrites it.
            const int c0 = x < lx ? 0 : n - 1, cStep = x < lx ? 1 : -1;
            // Rows follow the same rule as columns. Moving from ly 10 to y 12, row 20 reads row
            // 18; r runs downwards from n - 1, so row 18 is itself overwritten only two passes
            // later.
            const int r0 = y < ly ? 0 : n - 1, rStep = y < ly ? 1 : -1;
            for (int ri = 0, r = r0; ri < n; ++ri, r += rStep) {
                const int64_t ty = int64_t(y) + r;
                if (ty < 0 || ty >= H)
                    continue;
                // The last dab may have hung over the edge; the source is then the nearest pixel
                // inside the layer.
                const int64_t sy = std::clamp<int64_t>(int64_t(ly) + r, 0, H - 1);
                for (int ki = 0, k = c0; ki < n; ++ki, k += cStep) {
                    const int64_t tx = int64_t(x) + k;
                    if (tx < 0 || tx >= W)
                        continue;
                    const int64_t sx = std::clamp<int64_t>(int64_t(lx) + k, 0, W - 1);
                    // The fade level has no part in the smear, and the alpha is not dragged along.
                    int d = mask[r * n + k] * s / 255;
                    if (sel)
                        d = d * sel[ty * W + tx] / 255;
                    uint8_t* target = effect + (ty * W + tx) * 4;
                    const uint8_t* source = effect + (sy * W + sx) * 4;
                    for (int ch = 0; ch < 3; ++ch)
                        target[ch] = uint8_t((d * source[ch] + (255 - d) * target[ch] + 255) >> 8);
                }
            }
        }
    }

    // The smear above works from the old position, so the new one is stored only now.
    m_lastX = x;
    m_lastY = y;
    m_orbitIndex = 0;
    bool first = true;
    const bool pickUp = colour && !erase && m_params.change > 0;
    // The fade level carries 8 fraction bits: 0x8000 gives f 128, and a fader of 512 takes 2 off f
    // per dab.
    const int f = m_fadeLevel >> 8;
    const int dabBgr[3] = {cb, cg, cr};

    const DabTarget target{maskBytes, effect, unaltered, sel, W, H};
    const PaintDotFn paintOne = paintDotFor(colour, erase, sel != nullptr, pickUp);
    int64_t sums[4] = {0, 0, 0, 0};
    auto dots = [&](const GPoint& p) {
        // The scatter comes before the test for a mask, so the random sequence does not depend on
        // whether anything can be painted.
        for (int32_t dot = 0; dot < m_params.dots; ++dot) {
            GPoint q = p;
            scatter(q);
            // Only the first dot of the position feeds the pick-up.
            if (maskBytes)
                (first ? paintOne : paintDotFor(colour, erase, sel != nullptr, false))(
                    target, mask, n, q.x, q.y, strength, f, dabBgr, sums);
            first = false;
        }
    };
    // With orbitsMiddle() and active orbits, the position itself stays free and the orbits alone
    // paint; the pick-up then comes from the first orbit's first dot.
    if (!(orbitsMiddle() && orbitsActive()))
        dots(GPoint(x, y));
    for (GPoint p; nextOrbit(p, x, y);)
        dots(p);

    // Counts from the next dab on, as f was read earlier. Below 256 f is already 0, so the level
    // is simply set to 0.
    m_fadeLevel = m_fadeLevel >= 256 ? m_fadeLevel - m_params.fader : 0;

    if (colour && !erase && m_params.change >= 1) {
        const uint32_t base = currentPaintColour().getRGB();
        const int change = m_params.change, hold = m_params.hold;
        auto channel = [&](int dabValue, int64_t sum, int baseValue) {
            // The weighted average under the first dot; if nothing was blended, the dab's own
            // value stands in, which also avoids a division by zero.
            const int64_t a = sums[0] != 0 ? sum / sums[0] : dabValue;
            // change is the percentage taken from the layer, hold the percentage pulled back to
            // the paint colour. Dab 200, average 100 and change 50 give 150; hold 20 with base 200
            // then gives 160.
            const int64_t m = std::min<int64_t>((int64_t(dabValue) * (100 - change) + change * a) / 100, 255);
            return clampByte(std::min<int64_t>((m * (100 - hold) + int64_t(hold) * baseValue) / 100, 255));
        };
        const int hr = channel(cr, sums[1], int(base >> 16 & 0xFF));
        const int hg = channel(cg, sums[2], int(base >> 8 & 0xFF));
        const int hbl = channel(cb, sums[3], int(base & 0xFF));
        m_colour.setARGB(uint32_t(hr) << 16 | uint32_t(hg) << 8 | uint32_t(hbl));
    }
}

// Adds the plain mask values to the selection or takes them off, without fade, strength or colour,
// and leaves the fade level alone. Overlapping dots add up until 255 or 0 is reached.
void Brush::selectionDab(GH::Layer* layer, int32_t x, int32_t y, bool subtract)
{
    m_lastX = x;
    m_lastY = y;
    m_orbitIndex = 0;
    const int32_t W = layer ? layer->width() : 0;
    const int32_t H = layer ? layer->height() : 0;
    Picture* picture = layer ? layer->picture() : nullptr;
    Selection* selection = picture ? picture->selection() : nullptr;
    uint8_t* sel = selection ? selection->pixels() : nullptr;
    // The selection has the picture's size: each mask pixel is addressed in
    // picture coordinates, so that a layer of another size or place selects
    // under itself and never past the selection's end.
    const int64_t SW = selection ? selection->width() : 0, SH = selection ? selection->height() : 0;
    // Dots are placed in layer coordinates; adding the layer's position turns them into picture
    // coordinates.
    const GPoint origin = layer ? layer->position() : GPoint(0, 0);
    const int n = m_params.maskSize;
    const uint8_t* mask = m_mask.data();
    auto dots = [&](const GPoint& p) {
        for (int32_t dot = 0; dot < m_params.dots; ++dot) {
            GPoint q = p;
            scatter(q);
            if (!sel)
                continue;
            // The mask's rows and columns inside both the layer and the
            // picture.
            int r0, r1, k0, k1, pr0, pr1, pk0, pk1;
            clipSpan(q.y, n, H, r0, r1);
            clipSpan(q.x, n, W, k0, k1);
            clipSpan(int64_t(q.y) + origin.y, n, SH, pr0, pr1);
            clipSpan(int64_t(q.x) + origin.x, n, SW, pk0, pk1);
            // The overlap of both ranges can be empty, with the start at or past the end; the
            // loops then do nothing.
            r0 = std::max(r0, pr0);
            r1 = std::min(r1, pr1);
            k0 = std::max(k0, pk0);
            k1 = std::min(k1, pk1);
            for (int r = r0; r < r1; ++r) {
                // Points at the mask's column 0, which may lie outside the row, so only k from k0
                // to k1 is valid. With q.x -3 and origin.x 10 the layer sets k0 to 3, and the
                // first column written is 10.
                uint8_t* row = sel + (int64_t(q.y) + r + origin.y) * SW + (int64_t(q.x) + origin.x);
                const uint8_t* tipRow = mask + r * n;
                if (subtract)
                    for (int k = k0; k < k1; ++k)
                        row[k] = uint8_t(std::max(0, row[k] - tipRow[k]));
                else
                    for (int k = k0; k < k1; ++k)
                        row[k] = uint8_t(std::min(255, row[k] + tipRow[k]));
            }
        }
    };
    if (!(orbitsMiddle() && orbitsActive()))
        dots(GPoint(x, y));
    // The orbits advance here just as in a paint dab, even when there is no selection to write to.
    for (GPoint p; nextOrbit(p, x, y);)
        dots(p);
}

}  // namespace GH
