#pragma once
// GH::Brush: one painting brush. It holds the 140-byte parameter record, the
// stored tip (a square grey image, 0 no coverage, 255 full), a name, the tip
// mask rendered from the stored tip and five of the parameters, and the state
// of the stroke being painted. The brush library keeps templates of these;
// every user paints with its own copy made by clone(). It is the picture
// model's ::Brush (picture/Brush.h), as GH::Effect is its ::Effect: the
// layer's line painting hands it each stroke segment.
//
// BrushParams is 35 signed 32-bit integers, stored little-endian with no
// padding, in the order of the fields below (byte offset = 4 * index). Flags
// hold 0 or 1 and count as set when not 0. The brush checks no ranges.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "Brush.h"
#include "GColor.h"
#include "GFunctor.h"
#include "GString.h"

class TBitmap;

namespace GH {

struct BrushParams {
    static constexpr int kFields = 35;
    static constexpr int kBytes = 4 * kFields;

    int32_t maskSize = 0;  // side of the rendered mask; only the side at saving time in a file
    int32_t pressure = 0;
    int32_t reserved2 = 0;
    int32_t spray = 0;
    int32_t step = 0;
    int32_t soft = 0;
    int32_t flat = 0;
    int32_t rotate = 0;
    int32_t reserved8 = 0;
    int32_t hold = 0;
    int32_t change = 0;
    int32_t userTemplate = 0;
    int32_t size = 0;
    int32_t dots = 0;
    int32_t reserved14 = 0;
    int32_t dotRadius = 0;
    int32_t dotHue = 0;
    int32_t dotSat = 0;
    int32_t dotBright = 0;
    int32_t dotLinear = 0;
    int32_t reserved20 = 0;
    int32_t fader = 0;
    int32_t smear = 0;
    int32_t dotHueMax = 0;
    int32_t dotSatMax = 0;
    int32_t dotBrightMax = 0;
    int32_t reserved26 = 0;
    int32_t orbitsActive = 0;
    int32_t orbitNum = 0;
    int32_t orbitRadius = 0;
    int32_t orbitRotSpeed = 0;
    int32_t orbitsMiddle = 0;
    int32_t orbitSpeedGrow = 0;
    int32_t orbitGrowAm = 0;
    int32_t storedTipSize = 0;  // side of the stored tip, at least 1

    // The field at an index of the record (0..34); out of range throws
    // std::out_of_range.
    int32_t& field(int index);
    int32_t field(int index) const;

    // The field's name at an index (0..34), as the record's table names it;
    // null out of range. fieldIndex: the index of a name, -1 for none.
    static const char* fieldName(int index);
    static int fieldIndex(const char* name);

    // The record from / into kBytes little-endian bytes.
    static BrushParams fromBytes(const uint8_t* bytes);
    void toBytes(uint8_t* bytes) const;
};

// The paint colour every stroke starts with: the core installs a source that
// reads the configured paint colour; without one a stroke starts black
// (transparent black, as GColor()). Returns the previous source.
using PaintColourSource = std::function<GColor()>;
PaintColourSource setPaintColourSource(PaintColourSource source);
GColor currentPaintColour();

class Brush;
using CbBrushChanged = GFunctorBase1_void<Brush*>;

// One orbit: where dabs repeat around each position while orbits are active.
struct BrushOrbit {
    int32_t angle = 0;   // degrees
    int32_t radius = 0;  // 1/32 pixel
    bool growing = false;
};

// What a dab does: raise or lower the layer's paint mask (colouring the
// effect image with the paint-colour flag), or add to or take from the
// picture's selection. Other values place no dab.
enum BrushDabMode : uint8_t {
    BrushDabPaint = 0,
    BrushDabErase = 1,
    BrushDabSelectionAdd = 2,
    BrushDabSelectionSubtract = 3,
};

class Brush : public ::Brush {
public:
    // lastX and lastY both hold it while the stroke has no dab yet.
    static constexpr int32_t NoPoint = 2147483547;
    // The name field: at most kNameBytes - 1 characters and a zero.
    static constexpr int kNameBytes = 64;
    static constexpr int kOrbits = 101;
    // The most orbits a stroke uses, whatever the record says.
    static constexpr int kMaxOrbits = 100;
    // Rendering clamps the size it renders at into the size field's range
    // (the record keeps its value): a library record may hold any side, and
    // the soft edge's work grows with the cube of the side.
    static constexpr int kMinRenderSize = 1;
    static constexpr int kMaxRenderSize = 200;

    // Copies the record and params.storedTipSize² bytes of tip (the caller
    // holds that many, side at least 1); a record whose size is 0 takes
    // maskSize as its size. Renders the mask. Throws GExNoMemory when the
    // tip cannot be had.
    Brush(const BrushParams& params, const uint8_t* storedTip, const GString& name);
    ~Brush() override;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    // A brush made by the constructor from this one's record, tip and name:
    // it shares nothing, starts a fresh stroke state and has no listener.
    Brush* clone() const;

    GString name() const;
    // Keeps the characters before the first '.', at most 63 of them: a file
    // name given as a name loses its extension.
    void setName(const GString& name);

    const BrushParams& params() const { return m_params; }
    // storedTipSize() × storedTipSize() bytes, row by row from the top.
    const uint8_t* storedTip() const { return m_storedTip.data(); }
    int storedTipSize() const { return m_params.storedTipSize; }
    // Replaces the stored tip by a copy of side × side bytes and renders the
    // mask again at the brush's size; the size stays, the listener is not
    // told. Throws GExNoMemory (the brush unchanged) when the copy cannot be
    // had.
    void setTip(const uint8_t* tip, int side);

    // The rendered mask, tipSize() × tipSize() bytes.
    const uint8_t* getTip() const { return m_mask.data(); }
    int tipSize() const { return m_params.maskSize; }
    int width() const override { return m_params.maskSize; }
    int height() const override { return m_params.maskSize; }

    // The fields the settings dialog shows. A setter does nothing for the
    // value held; otherwise it stores it, renders the mask again for size,
    // pressure, soft, flat and rotate, and tells the listener.
#define GH_BRUSH_FIELD(getter, setter, field)              \
    int32_t getter() const { return m_params.field; }      \
    void setter(int32_t value) { setField(m_params.field, value); }
    GH_BRUSH_FIELD(pressure, setPressure, pressure)
    GH_BRUSH_FIELD(spray, setSpray, spray)
    GH_BRUSH_FIELD(step, setStep, step)
    GH_BRUSH_FIELD(soft, setSoft, soft)
    GH_BRUSH_FIELD(flat, setFlat, flat)
    GH_BRUSH_FIELD(rotate, setRotate, rotate)
    GH_BRUSH_FIELD(hold, setHold, hold)
    GH_BRUSH_FIELD(change, setChange, change)
    GH_BRUSH_FIELD(size, setSize, size)
    GH_BRUSH_FIELD(dots, setDots, dots)
    GH_BRUSH_FIELD(dotRadius, setDotRadius, dotRadius)
    GH_BRUSH_FIELD(dotHue, setDotHue, dotHue)
    GH_BRUSH_FIELD(dotSat, setDotSat, dotSat)
    GH_BRUSH_FIELD(dotBright, setDotBright, dotBright)
    GH_BRUSH_FIELD(fader, setFader, fader)
    GH_BRUSH_FIELD(smear, setSmear, smear)
    GH_BRUSH_FIELD(dotHueMax, setDotHueMax, dotHueMax)
    GH_BRUSH_FIELD(dotSatMax, setDotSatMax, dotSatMax)
    GH_BRUSH_FIELD(dotBrightMax, setDotBrightMax, dotBrightMax)
    GH_BRUSH_FIELD(orbitNum, setOrbitNum, orbitNum)
    GH_BRUSH_FIELD(orbitRadius, setOrbitRadius, orbitRadius)
    GH_BRUSH_FIELD(orbitRotSpeed, setOrbitRotSpeed, orbitRotSpeed)
    GH_BRUSH_FIELD(orbitSpeedGrow, setOrbitSpeedGrow, orbitSpeedGrow)
    GH_BRUSH_FIELD(orbitGrowAm, setOrbitGrowAm, orbitGrowAm)
#undef GH_BRUSH_FIELD
    bool dotLinear() const { return m_params.dotLinear != 0; }
    void setDotLinear(bool on) { setField(m_params.dotLinear, on ? 1 : 0); }
    bool orbitsActive() const { return m_params.orbitsActive != 0; }
    void setOrbitsActive(bool on) { setField(m_params.orbitsActive, on ? 1 : 0); }
    bool orbitsMiddle() const { return m_params.orbitsMiddle != 0; }
    void setOrbitsMiddle(bool on) { setField(m_params.orbitsMiddle, on ? 1 : 0); }
    bool isUserTemplate() const { return m_params.userTemplate != 0; }
    // Only stores the flag: nobody is told.
    void setUserTemplate(bool on) { m_params.userTemplate = on ? 1 : 0; }

    // Deletes the previous callback and keeps this one (null for none).
    void setListener(CbBrushChanged* listener);
    void notifyChanged();

    // The stroke. beginStroke: full fade, the paint colour and its HSV, the
    // colour variation rising nowhere, the orbits spread evenly at the orbit
    // radius, no last point.
    void beginStroke() override;
    void resetLastPoint() override;
    bool hasNoLastPoint() const override { return m_lastX == NoPoint && m_lastY == NoPoint; }
    // The picture pixels a segment between two brush centres can touch: the
    // masks' extent grown by dot radius + orbit radius + 1 and the effect's
    // margin.
    ClipRect segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect) override;
    // Dabs from the mask's top-left (x0, y0) towards (x1, y1), layer pixels,
    // one pixel a step in 16.16 fixed point (kept in 64 bits, so any segment
    // inside a picture steps exactly); the end point is the next segment's
    // start. A candidate dabs when it lies at least step percent of the mask
    // side from the last dab. True.
    bool drawLine(GH::Layer* layer, int x0, int y0, int x1, int y1, uint8_t mode, bool paintEffect) override;

    // The mask drawn into a 64 × 64 24-bit white bitmap, reduced by a whole
    // factor k so that it fits, with "xK" in red when k > 1.
    void drawPreview(TBitmap* bitmap) const;

    // Dabs, one position at a time (BrushDab.cpp). paintDab raises (or, with
    // erase, lowers) the layer's paint mask, with paintColour blending the
    // dab colour (or the unaltered image) into its effect image, smearing,
    // fading and picking up colour; selectionDab adds the mask to (or takes
    // it from) the picture's selection.
    void paintDab(GH::Layer* layer, int32_t x, int32_t y, bool erase, bool paintColour);
    void selectionDab(GH::Layer* layer, int32_t x, int32_t y, bool subtract);
    // Moves p by a random offset within dotRadius.
    void scatter(GPoint& p);
    // The next orbit's position around (x, y), turning and breathing the
    // orbit; whether it is to be painted.
    bool nextOrbit(GPoint& result, int32_t x, int32_t y);
    // The colour of the coming dab position, 0x00RRGGBB, moved by the colour
    // variation.
    uint32_t dabColour();
    static void unpackRgb(uint32_t rgb, float& r, float& g, float& b);
    static uint32_t packRgb(float r, float g, float b);
    // The scatter and the random colour variation draw from one generator,
    // seeded from the clock when the brush is made.
    void seedRandom(uint32_t seed) { m_random.seed(seed); }

    // The stroke state.
    int32_t lastX() const { return m_lastX; }
    int32_t lastY() const { return m_lastY; }
    int32_t fadeLevel() const { return m_fadeLevel; }
    const GColor& colour() const { return m_colour; }
    float hue() const { return m_hue; }
    float saturation() const { return m_saturation; }
    float brightness() const { return m_brightness; }
    int32_t orbitIndex() const { return m_orbitIndex; }
    const BrushOrbit& orbit(int index) const { return m_orbits[index]; }

    // The tip rendering, in order: scale (with pressure), flatten, soften,
    // rotate. Each step replaces the mask by a new one; a step that cannot
    // get memory ends the rendering, the mask held and maskSize its side.
    void rebuildTip();
    void scaleTip();
    void flattenTip();
    void softenTip();
    void rotateTip();
    // The mask at a real position, bilinear, 0 outside.
    uint8_t sampleBilinear(double x, double y) const;

protected:
    // One dab with the mask's top-left at (x, y) of the layer; it becomes
    // the last position.
    virtual void dab(GH::Layer* layer, int32_t x, int32_t y, uint8_t mode, bool paintEffect);

private:
    // Stores value into field unless it holds it, renders again for the five
    // shape fields, tells the listener.
    void setField(int32_t& field, int32_t value);
    // The candidate at (x, y) is far enough from the last dab.
    bool passesSpacing(int32_t x, int32_t y) const;
    // The side the rendering runs at.
    int renderSize() const;
    // The mask becomes bytes, side × side.
    void takeMask(std::vector<uint8_t>& bytes, int side);

    BrushParams m_params;
    char m_name[kNameBytes] = {};
    std::vector<uint8_t> m_storedTip;
    std::vector<uint8_t> m_mask;
    int32_t m_lastX = NoPoint;
    int32_t m_lastY = NoPoint;
    int32_t m_fadeLevel = 0xFF00;
    GColor m_colour;
    float m_hue = 0;
    float m_saturation = 0;
    float m_brightness = 0;
    int32_t m_orbitIndex = 0;
    bool m_hueRising = false;
    bool m_satRising = false;
    bool m_brightRising = false;
    BrushOrbit m_orbits[kOrbits];
    CbBrushChanged* m_listener = nullptr;
    // A rendering step could not get its memory: the steps after it skip.
    bool m_renderFailed = false;
    std::minstd_rand m_random;
};

}  // namespace GH
