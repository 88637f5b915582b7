/*
 * Turns a parameter record and a grey tip into a brush that dabs along stroke segments. The
 * constructor, setTip and a change to a shape field all run rebuildTip, which keeps the mask in
 * step with the record. beginStroke must come first in a stroke: it takes the paint colour, lays
 * out the orbits and forgets the last dab. drawLine then offers a position per pixel step, and
 * passesSpacing lets through those far enough from the last dab, so spacing carries over from one
 * segment to the next.
 */
#include "BrushModel.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "Effect.h"
#include "GByteOrder.h"
#include "GException.h"
#include "PixUtil.h"
#include "PlatMemory.h"
#include "VclGraphics.h"
#include "VclSysUtils.h"

namespace GH {
namespace {

// The record's fields in file order.
int32_t BrushParams::*const kFieldOrder[BrushParams::kFields] = {
    &BrushParams::maskSize,      &BrushParams::pressure,     &BrushParams::reserved2,
    &BrushParams::spray,         &BrushParams::step,         &BrushParams::soft,
    &BrushParams::flat,          &BrushParams::rotate,       &BrushParams::reserved8,
    &BrushParams::hold,          &BrushParams::change,       &BrushParams::userTemplate,
    &BrushParams::size,          &BrushParams::dots,         &BrushParams::reserved14,
    &BrushParams::dotRadius,     &BrushParams::dotHue,       &BrushParams::dotSat,
    &BrushParams::dotBright,     &BrushParams::dotLinear,    &BrushParams::reserved20,
    &BrushParams::fader,         &BrushParams::smear,        &BrushParams::dotHueMax,
    &BrushParams::dotSatMax,     &BrushParams::dotBrightMax, &BrushParams::reserved26,
    &BrushParams::orbitsActive,  &BrushParams::orbitNum,     &BrushParams::orbitRadius,
    &BrushParams::orbitRotSpeed, &BrushParams::orbitsMiddle, &BrushParams::orbitSpeedGrow,
    &BrushParams::orbitGrowAm,   &BrushParams::storedTipSize,
};

// Must stay parallel to kFieldOrder: fieldIndex finds a position here, and field then uses it in
// the other table, so a swapped pair would silently reach the wrong field.
const char* const kFieldNames[BrushParams::kFields] = {
    "maskSize",      "pressure",     "reserved2",  "spray",       "step",         "soft",
    "flat",          "rotate",       "reserved8",  "hold",        "change",       "userTemplate",
    "size",          "dots",         "reserved14", "dotRadius",   "dotHue",       "dotSat",
    "dotBright",     "dotLinear",    "reserved20", "fader",       "smear",        "dotHueMax",
    "dotSatMax",     "dotBrightMax", "reserved26", "orbitsActive", "orbitNum",    "orbitRadius",
    "orbitRotSpeed", "orbitsMiddle", "orbitSpeedGrow", "orbitGrowAm", "storedTipSize",
};

PaintColourSource& paintColourSource()
{
    // Built on the first call, so a source can be installed even while other files' globals are
    // being constructed.
    static PaintColourSource source;
    return source;
}

}  // namespace

PaintColourSource setPaintColourSource(PaintColourSource source)
{
    std::swap(paintColourSource(), source);
    return source;
}

GColor currentPaintColour()
{
    const PaintColourSource& source = paintColourSource();
    return source ? source() : GColor();
}

const char* BrushParams::fieldName(int index)
{
    return index >= 0 && index < kFields ? kFieldNames[index] : nullptr;
}

int BrushParams::fieldIndex(const char* name)
{
    for (int i = 0; i < kFields; ++i)
        if (std::strcmp(kFieldNames[i], name) == 0)
            return i;
    return -1;
}

int32_t& BrushParams::field(int index)
{
    if (index < 0 || index >= kFields)
        throw std::out_of_range("vector");
    return this->*kFieldOrder[index];
}

int32_t BrushParams::field(int index) const
{
    return const_cast<BrushParams*>(this)->field(index);
}

BrushParams BrushParams::fromBytes(const uint8_t* bytes)
{
    BrushParams p;
    // Index 12, size, comes from bytes 48 to 51, whatever the machine's own byte order.
    for (int i = 0; i < kFields; ++i)
        p.*kFieldOrder[i] = int32_t(gbytes::getLE32(bytes + 4 * i));
    return p;
}

void BrushParams::toBytes(uint8_t* bytes) const
{
    for (int i = 0; i < kFields; ++i)
        gbytes::putLE32(bytes + 4 * i, uint32_t(this->*kFieldOrder[i]));
}

Brush::Brush(const BrushParams& params, const uint8_t* storedTip, const GString& name) : m_params(params)
{
    setName(name);
    // Settled before rebuildTip, which sets maskSize to the side of the mask it renders.
    if (m_params.size == 0)
        m_params.size = m_params.maskSize;
    // A negative side counts as 0, and 64 bits keep the square exact: 50000 × 50000 is already
    // past int32_t.
    const int64_t side = m_params.storedTipSize > 0 ? m_params.storedTipSize : 0;
    // The tip counts against a test's allocation budget like pixel memory.
    if (plat::allocationFails())
        throw GExNoMemory();
    m_storedTip.assign(storedTip, storedTip + side * side);
    rebuildTip();
    m_fadeLevel = 0xFF00;
    m_random.seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

Brush::~Brush() { delete m_listener; }

Brush* Brush::clone() const { return new Brush(m_params, m_storedTip.data(), name()); }

GString Brush::name() const { return GString(m_name); }

void Brush::setName(const GString& name)
{
    // Clearing all the bytes first removes the tail of a longer old name and leaves the closing
    // zero, since the loop stops at byte 62. "Round.05.png" is kept as "Round".
    std::memset(m_name, 0, sizeof m_name);
    const char* text = name.c_str();
    for (int i = 0; i < kNameBytes - 1 && i < name.length() && text[i] != '.' && text[i] != '\0'; ++i)
        m_name[i] = text[i];
}

void Brush::setTip(const uint8_t* tip, int side)
{
    const int64_t a = side > 0 ? side : 0;
    if (plat::allocationFails())
        throw GExNoMemory();
    // Filled aside and swapped in only once complete, so a throw leaves the brush as it was; tip
    // may even point into the present stored tip.
    std::vector<uint8_t> copy;
    try {
        copy.assign(tip, tip + a * a);
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
    m_storedTip.swap(copy);
    m_params.storedTipSize = side;
    rebuildTip();
}

// The field must be a member of m_params itself, not a copy: its address decides whether the mask
// is rendered again.
void Brush::setField(int32_t& field, int32_t value)
{
    if (field == value)
        return;
    field = value;
    if (&field == &m_params.size || &field == &m_params.pressure || &field == &m_params.soft ||
        &field == &m_params.flat || &field == &m_params.rotate)
        rebuildTip();
    notifyChanged();
}

void Brush::setListener(CbBrushChanged* listener)
{
    // Without this test the callback would be deleted and then kept.
    if (listener == m_listener)
        return;
    delete m_listener;
    m_listener = listener;
}

void Brush::notifyChanged()
{
    if (m_listener)
        m_listener->invoke(this);
}

void Brush::beginStroke()
{
    m_fadeLevel = 0xFF00;
    m_colour = currentPaintColour();
    // A zero byte gives exactly 0.0.
    const float r = float(m_colour.red >> 8) / 255.0f;
    const float g = float(m_colour.green >> 8) / 255.0f;
    const float b = float(m_colour.blue >> 8) / 255.0f;
    rgbToHsv(r, g, b, m_hue, m_saturation, m_brightness);
    m_hueRising = m_satRising = m_brightRising = false;
    // A record may hold more orbits than the brush has: it paints with the
    // dialog's most, 100.
    const int32_t count = std::min<int32_t>(m_params.orbitNum, kMaxOrbits);
    // Whole degrees: 7 orbits stand 51 apart, from 0 to 306, which leaves 54 before the first. The
    // test keeps a count of 0 from dividing.
    const int32_t spread = count < 1 ? 0 : 360 / count;
    for (int32_t i = 0; i < count; ++i) {
        m_orbits[i].angle = i * spread;
        m_orbits[i].radius = int32_t(int64_t(m_params.orbitRadius) * 32);
        m_orbits[i].growing = false;
    }
    resetLastPoint();
}

void Brush::resetLastPoint() { m_lastX = m_lastY = NoPoint; }

bool Brush::passesSpacing(int32_t x, int32_t y) const
{
    if (hasNoLastPoint())
        return true;
    // With step 25 and a mask side of 50 the distance is 1250 / 100 = 12: an offset of (12, 0)
    // passes, (11, 4) does not, as 137 is below 144. Comparing squares spares the root.
    const int64_t d = int64_t(std::max<int32_t>(m_params.step, 1)) * m_params.maskSize / 100;
    const int64_t ex = int64_t(m_lastX) - x;
    const int64_t ey = int64_t(m_lastY) - y;
    return ex * ex + ey * ey >= d * d;
}

bool Brush::drawLine(GH::Layer* layer, int x0, int y0, int x1, int y1, uint8_t mode, bool paintEffect)
{
    auto candidate = [&](int64_t x, int64_t y) {
        if (passesSpacing(int32_t(x), int32_t(y)))
            dab(layer, int32_t(x), int32_t(y), mode, paintEffect);
    };
    // A click without movement still dabs here; the loops below exclude their end point and would
    // place nothing.
    if (x0 == x1 && y0 == y1) {
        candidate(x0, y0);
        return true;
    }
    if (x0 == x1) {
        const int dir = y1 > y0 ? 1 : -1;
        for (int64_t y = y0; y != y1; y += dir)
            candidate(x0, y);
        return true;
    }
    // 16.16 fixed point in 64 bits: y0 * 65536 already leaves 32 bits for
    // rows from 32768 on.
    const int64_t dx = int64_t(x0) - x1;
    const int64_t dy = int64_t(y0) - y1;
    // The longer axis moves a pixel at a time, so the line has no gaps, and its difference, never
    // 0 here, is the divisor. From (0, 0) to (4, 2) the slope is 32768, half a row, and the rows
    // are 0, 0, 1, 1.
    if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
        const int64_t slope = dy * 65536 / dx;
        int64_t yf = int64_t(y0) * 65536;
        const int dir = x1 > x0 ? 1 : -1;
        for (int64_t x = x0; x != x1; x += dir) {
            candidate(x, yf >> 16);
            // The slope is rows per column to the right, so a walk to the left takes it away.
            yf += dir > 0 ? slope : -slope;
        }
    } else {
        const int64_t slope = dx * 65536 / dy;
        int64_t xf = int64_t(x0) * 65536;
        const int dir = y1 > y0 ? 1 : -1;
        for (int64_t y = y0; y != y1; y += dir) {
            candidate(xf >> 16, y);
            xf += dir > 0 ? slope : -slope;
        }
    }
    return true;
}

ClipRect Brush::segmentBounds(const GPoint& p0, const GPoint& p1, const Effect* effect)
{
    const int64_t hw = width() / 2;
    const int64_t hh = height() / 2;
    const int64_t ax = p0.x - hw, ay = p0.y - hh;
    const int64_t bx = p1.x - hw, by = p1.y - hh;
    // Mask side 20, both centres at x 100, dot radius 3, orbit radius 5, no effect: the corner is
    // at 90, e is 9, and the bounds run from 81 to 119.
    const int64_t e = int64_t(m_params.dotRadius) + m_params.orbitRadius + 1;
    const int64_t m = effect ? effect->margin() : 0;
    // Radii a record holds beyond any picture must not wrap around.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return ClipRect(clamp(std::min(ax, bx) - e - m), clamp(std::min(ay, by) - e - m),
                    clamp(std::max(ax, bx) + m_params.maskSize + e + m), clamp(std::max(ay, by) + m_params.maskSize + e + m));
}

void Brush::drawPreview(TBitmap* bitmap) const
{
    TBitmap preview;
    preview.SetPixelFormat(pf24bit);
    preview.SetSize(64, 64);
    preview.SetTransparent(false);
    preview.SetTransparentColor(TColor(0xFF00FF));
    TCanvas* canvas = preview.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(TRect(0, 0, 64, 64));
    const int n = m_params.maskSize;
    // Rounded up: side 64 gives 1, 65 gives 2, 200 gives 4. For 200, o is 28, so columns 0 to 199
    // land on pixels 7 to 56, centred.
    const int k = (n - 1) / 64 + 1;
    const int o = (k * 64 - n) / 2;
    const uint8_t* mask = m_mask.data();
    if (int64_t(m_mask.size()) >= int64_t(n) * n) {
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r) {
                // With k above 1, several mask cells share a pixel and the last one written stays;
                // nothing is averaged.
                const int px = (c + o) / k, py = (r + o) / k;
                if (px < 0 || py < 0 || px >= 64 || py >= 64)
                    continue;
                auto* row = static_cast<uint8_t*>(preview.GetScanLine(py));
                // Full coverage, 255, becomes black.
                const uint8_t grey = uint8_t(255 - mask[size_t(r) * size_t(n) + size_t(c)]);
                row[3 * px] = row[3 * px + 1] = row[3 * px + 2] = grey;
            }
    }
    if (k > 1) {
        canvas->GetBrush()->SetStyle(bsClear);
        TFont* font = canvas->GetFont();
        font->SetName("Arial");
        font->SetSize(12);
        TFontStyles bold;
        bold << fsBold;
        font->SetStyle(bold);
        font->SetColor(clRed);
        canvas->TextOut(46, 45, AnsiString("x") + IntToStr(k));
    }
    bitmap->Assign(&preview);
}

}  // namespace GH
