#pragma once
// GH::Brush: one painting brush. It holds the 140-byte parameter record, the
// stored tip (a square grey image, 0 no coverage, 255 full) and a name, and
// the start of a stroke's state. The brush library keeps templates of these;
// every user paints with its own copy made by clone(). Once it renders it
// becomes the picture model's ::Brush (picture/Brush.h), as GH::Effect is
// the picture model's ::Effect.
//
// BrushParams is 35 signed 32-bit integers, stored little-endian with no
// padding, in the order of the fields below (byte offset = 4 * index). Flags
// hold 0 or 1 and count as set when not 0. The brush checks no ranges.

#include <cstdint>
#include <vector>

#include "GColor.h"
#include "GFunctor.h"
#include "GString.h"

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

    // The record from / into kBytes little-endian bytes.
    static BrushParams fromBytes(const uint8_t* bytes);
    void toBytes(uint8_t* bytes) const;
};

class Brush;
using CbBrushChanged = GFunctorBase1_void<Brush*>;

class Brush {
public:
    // lastX and lastY both hold it while the stroke has no dab yet.
    static constexpr int32_t NoPoint = 2147483547;
    // The name field: at most kNameBytes - 1 characters and a zero.
    static constexpr int kNameBytes = 64;

    // Copies the record and params.storedTipSize² bytes of tip (the caller
    // holds that many, side at least 1); a record whose size is 0 takes
    // maskSize as its size. Throws GExNoMemory when the tip cannot be had.
    Brush(const BrushParams& params, const uint8_t* storedTip, const GString& name);
    virtual ~Brush();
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
    int size() const { return m_params.size; }
    int tipSize() const { return m_params.maskSize; }
    // 0 off; else the picture window repeats the dab while a button is held
    // and the pointer rests, at most every 10000 / (spray * spray) ms.
    int32_t spray() const { return m_params.spray; }

    // Deletes the previous callback and keeps this one (null for none).
    void setListener(CbBrushChanged* listener);
    void notifyChanged();

    void resetLastPoint();
    bool hasNoLastPoint() const { return m_lastX == NoPoint && m_lastY == NoPoint; }
    int32_t fadeLevel() const { return m_fadeLevel; }

private:
    BrushParams m_params;
    char m_name[kNameBytes] = {};
    std::vector<uint8_t> m_storedTip;
    int32_t m_lastX = NoPoint;
    int32_t m_lastY = NoPoint;
    int32_t m_fadeLevel = 0xFF00;
    GColor m_colour;
    CbBrushChanged* m_listener = nullptr;
};

}  // namespace GH
