#pragma once
// The steps of a batch conversion and the operations that apply them.
//
// A step is a flat block of little-endian 32-bit fields that carries its own
// length and kind (16-byte header: size, kind, id word, count):
//
//   kind 1 effect      a copy of the effect's parameter table (its version
//                      field 1 read as the kind); id word: bits 0..7 the
//                      effect id, 8..15 zero, 16..23 the mix mode, 24..31 the
//                      transparency in percent
//   kind 2 scale       52 bytes: width px, height px, width %, height %,
//                      percent mode, keep aspect, interpolation, no enlarge,
//                      no shrink
//   kind 3 page size   48 bytes: the first six fields of scale, placement
//                      0..8, paper colour 0x00BBGGRR
//   kind 4 rotate      20 bytes: angle in degrees
//   kind 5, 6 flips    the header alone
//
// The apply operations change the picture in place without undo.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "GGeometry.h"
#include "GString.h"

class EffectSrv;
namespace GH {
class Picture;
}

enum BatchActionKind : uint32_t {
    batchKindEffect = 1,
    batchKindScale = 2,
    batchKindPageSize = 3,
    batchKindRotate = 4,
    batchKindFlipVertical = 5,
    batchKindFlipHorizontal = 6,
};

// Field offsets of the layouts.
namespace BatchField {
constexpr int size = 0, kind = 4, idWord = 8, count = 12;
constexpr int widthPx = 16, heightPx = 20, widthPct = 24, heightPct = 28, percentMode = 32, keepAspect = 36;
constexpr int interpolation = 40, noEnlarge = 44, noShrink = 48;  // scale
constexpr int placement = 40, paper = 44;                         // page size
constexpr int angle = 16;                                         // rotate
}  // namespace BatchField

class BatchActionRecord {
public:
    static constexpr int kHeaderSize = 16;
    static constexpr int kScaleSize = 52;
    static constexpr int kPageSizeSize = 48;
    static constexpr int kRotateSize = 20;
    static constexpr int kFlipSize = 16;
    // The largest record a script may hold.
    static constexpr uint32_t kMaxSize = 1u << 20;

    BatchActionRecord() = default;
    explicit BatchActionRecord(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    // The default record of kinds 2 to 6 (an empty record for another kind).
    static BatchActionRecord makeDefault(BatchActionKind kind);
    // A copy of the effect's table with mix mode 0 and transparency 0; an
    // empty record when the table is missing or shorter than its header.
    static BatchActionRecord fromParamTable(const uint8_t* table, std::size_t size);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const uint8_t* data() const { return m_bytes.data(); }
    uint8_t* data() { return m_bytes.data(); }
    bool empty() const { return m_bytes.size() < std::size_t(kHeaderSize); }

    // A field of the block; 0 beyond its end (a write there does nothing).
    uint32_t field(int offset) const;
    int32_t intField(int offset) const { return int32_t(field(offset)); }
    void setField(int offset, uint32_t value);

    uint32_t size() const { return field(BatchField::size); }
    uint32_t kind() const { return field(BatchField::kind); }
    uint32_t idWord() const { return field(BatchField::idWord); }
    uint32_t count() const { return field(BatchField::count); }
    // Effect records: the parts of the id word.
    uint8_t effectId() const { return uint8_t(idWord()); }
    uint8_t mixMode() const { return uint8_t(idWord() >> 16); }
    uint8_t transparency() const { return uint8_t(idWord() >> 24); }
    void setMixMode(uint8_t mix) { setField(BatchField::idWord, (idWord() & 0xFF00FFFFu) | (uint32_t(mix) << 16)); }
    void setTransparency(uint8_t percent)
    {
        setField(BatchField::idWord, (idWord() & 0x00FFFFFFu) | (uint32_t(percent) << 24));
    }

    // Whether the parameters dialog can edit the record.
    bool isEditable() const { return count() > 0 || kind() == batchKindEffect; }

private:
    std::vector<uint8_t> m_bytes;
};

// The caption of kinds 2 to 6 from the string table; empty for another kind.
GString batchActionCaption(uint32_t kind);

// The size a scale (kind 2) or page-size (kind 3) record gives a picture of
// width x height; scale also applies no enlarge and no shrink.
GSize batchTargetSize(const BatchActionRecord& record, int width, int height);

// Whether a record read from a script is one the program can hold: size
// 16 .. 1 MiB and equal to the bytes; kinds 2 to 6 of exactly their layout's
// size with a placement 0..8 and an interpolation 0..2; a kind-1 record of an
// effect the service creates with a table whose size, count and parameter
// types it has in that order, each name and text zero-terminated, a mix mode
// 0..18 and a transparency 0..99. Other kinds pass on their size alone.
bool checkBatchRecord(const BatchActionRecord& record, ::EffectSrv* service);

// Where an effect step shows the effect's name.
using BatchLabel = std::function<void(const GString& text)>;

// The six operations. Each answers true when the step was done (or
// skipped: an effect the service does not make, a record that does not fit
// the effect's table) and false when the picture operation failed; a false
// effect step leaves the layers from the failing one on untouched.
bool batchApplyEffect(GH::Picture& picture, const BatchActionRecord& record, const BatchLabel& label,
                      ::EffectSrv* service);
bool batchScalePicture(GH::Picture& picture, const BatchActionRecord& record);
bool batchResizeCanvas(GH::Picture& picture, const BatchActionRecord& record);
bool batchRotatePicture(GH::Picture& picture, const BatchActionRecord& record);
bool batchFlipVertical(GH::Picture& picture, const BatchActionRecord& record);
bool batchFlipHorizontal(GH::Picture& picture, const BatchActionRecord& record);

// The operation of the record's kind; true for a kind without one.
bool batchApplyRecord(GH::Picture& picture, const BatchActionRecord& record, const BatchLabel& label,
                      ::EffectSrv* service);
