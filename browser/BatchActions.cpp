/*
 * Carries out one stored batch action on a picture: scaling, resizing the canvas, rotating,
 * flipping, or running an effect over its layers. An action is a flat block of little-endian bytes
 * read by offset, and batchApplyRecord picks the handler by its kind. Scaling and canvas resizing
 * share batchTargetSize for the new size. An effect's record is copied over the parameter table of
 * a newly made effect, but only when both have the same layout, which checkBatchRecord can test
 * beforehand.
 */
#include "BatchActions.h"

// The layer's effect is the picture model's: its header goes before the
// effect framework's, whose GH::Effect would otherwise take the name.
#include "Layer.h"
#include "Picture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Effect.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "GByteOrder.h"
#include "GColor.h"
#include "GResString.h"

namespace {

using gbytes::getLE32;
using gbytes::putLE32;

// round(x) as the target size takes it: the floor of x + 1/2.
int64_t roundHalfUp(double x)
{
    const double r = std::floor(x + 0.5);
    // The negated comparison also catches NaN, which compares false with everything and becomes 0.
    // Both bounds keep the cast below within int64_t; an infinite quotient ends as INT64_MAX / 2.
    if (!(r > -9.0e18))
        return r != r ? 0 : INT64_MIN / 2;
    if (r > 9.0e18)
        return INT64_MAX / 2;
    return int64_t(r);
}

int clampToInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
}

// Whether a checked batch copy lines up with the effect's table: the same
// size, count and parameter types in order.
bool fitsTable(const BatchActionRecord& record, const EffectParamTable& table)
{
    // The size and count are compared first, then check validates the record, and only then does
    // the loop walk it, as the walk itself has no bounds test.
    const std::size_t n = record.bytes().size();
    std::string error;
    if (n != table.size() || record.count() != uint32_t(table.count()) ||
        !EffectParamTable::check(record.data(), n, true, error))
        return false;
    std::size_t at = BatchActionRecord::kHeaderSize;
    for (int32_t i = 0; i < table.count(); ++i) {
        const uint32_t type = getLE32(record.data() + at);
        if (type != getLE32(table.data() + at))
            return false;
        // The step depends on the parameter's type, so one offset serves both blocks only while
        // all earlier types matched. With types 0 and 1 first, the third entry starts 80 + 72 =
        // 152 bytes after the header.
        at += type == 0 ? 80 : type == 1 ? 72 : 324;
    }
    return true;
}

constexpr int kStringScale = 50015;
constexpr int kStringPageSize = 50007;
constexpr int kStringRotate = 49392;
constexpr int kStringFlipVertical = 50147;
constexpr int kStringFlipHorizontal = 49585;

}  // namespace

// A field outside the block reads as 0, so an empty or short record acts as if the missing fields
// were zero.
uint32_t BatchActionRecord::field(int offset) const
{
    if (offset < 0 || std::size_t(offset) + 4 > m_bytes.size())
        return 0;
    return getLE32(m_bytes.data() + offset);
}

void BatchActionRecord::setField(int offset, uint32_t value)
{
    if (offset < 0 || std::size_t(offset) + 4 > m_bytes.size())
        return;
    putLE32(m_bytes.data() + offset, value);
}

BatchActionRecord BatchActionRecord::makeDefault(BatchActionKind kind)
{
    int size = 0;
    switch (kind) {
    case batchKindScale: size = kScaleSize; break;
    case batchKindPageSize: size = kPageSizeSize; break;
    case batchKindRotate: size = kRotateSize; break;
    case batchKindFlipVertical:
    case batchKindFlipHorizontal: size = kFlipSize; break;
    // An effect has no fixed size and gets an empty record here; its record comes from
    // fromParamTable.
    default: return BatchActionRecord();
    }
    BatchActionRecord r(std::vector<uint8_t>(std::size_t(size), 0));
    r.setField(BatchField::size, uint32_t(size));
    r.setField(BatchField::kind, kind);
    r.setField(BatchField::count, size > kFlipSize ? 1 : 0);
    if (kind == batchKindScale || kind == batchKindPageSize)
        r.setField(BatchField::keepAspect, 1);
    if (kind == batchKindScale)
        r.setField(BatchField::interpolation, 1);
    // White as a Windows colour value; batchResizeCanvas adds the alpha.
    if (kind == batchKindPageSize)
        r.setField(BatchField::paper, 0x00FFFFFFu);
    return r;
}

BatchActionRecord BatchActionRecord::fromParamTable(const uint8_t* table, std::size_t size)
{
    if (!table || size < std::size_t(kHeaderSize))
        return BatchActionRecord();
    BatchActionRecord r(std::vector<uint8_t>(table, table + size));
    // Only the low 16 bits of the id word are kept: 0x12340007 becomes 0x00000007.
    r.setField(BatchField::idWord, r.idWord() & 0x0000FFFFu);
    return r;
}

GString batchActionCaption(uint32_t kind)
{
    switch (kind) {
    case batchKindScale: return LoadRStr(kStringScale);
    case batchKindPageSize: return LoadRStr(kStringPageSize);
    case batchKindRotate: return LoadRStr(kStringRotate);
    case batchKindFlipVertical: return LoadRStr(kStringFlipVertical);
    case batchKindFlipHorizontal: return LoadRStr(kStringFlipHorizontal);
    default: return GString();
    }
}

GSize batchTargetSize(const BatchActionRecord& record, int width, int height)
{
    // The products below are formed in 64 bits, so a large percentage cannot overflow int. The
    // division truncates: 50 % of 333 is 166.
    const int64_t W = width, H = height;
    const bool percent = record.field(BatchField::percentMode) != 0;
    const int64_t wField = record.intField(percent ? BatchField::widthPct : BatchField::widthPx);
    const int64_t hField = record.intField(percent ? BatchField::heightPct : BatchField::heightPx);
    const int64_t wLimit = percent ? W * wField / 100 : wField;
    const int64_t hLimit = percent ? H * hField / 100 : hField;
    const double wh = H != 0 ? double(W) / double(H) : 0.0;
    const double hw = W != 0 ? double(H) / double(W) : 0.0;

    // A zero field means that side was not given, and it keeps the picture's own length.
    int64_t w = W, h = H;
    if (wField != 0)
        w = wLimit;
    if (hField != 0)
        h = hLimit;
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    // A given width leads and the height follows from it; otherwise the height leads. If the
    // result exceeds the height limit, the height is cut and the width recomputed. For 4000 x 3000
    // into 1000 x 500, the width gives 1000 x 750, and the cut then gives 667 x 500.
    if (record.field(BatchField::keepAspect) != 0) {
        if (wField != 0)
            h = roundHalfUp(double(w) / wh);
        else
            w = roundHalfUp(double(h) / hw);
        if (hField != 0 && h > hLimit) {
            h = hLimit;
            w = roundHalfUp(double(h) / hw);
        } else if (wField != 0 && w > wLimit) {
            w = wLimit;
            h = roundHalfUp(double(w) / wh);
        }
    }
    // Needed a second time, as keeping the aspect can round a side to 0: 1000 x 1 scaled to width
    // 100 gives a height of 0.1, rounded to 0 and raised to 1.
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    if (record.kind() == batchKindScale) {
        // Each side is limited on its own, after the aspect step: 800 x 600 asked to become 1000 x
        // 300 ends as 800 x 300. With both flags set the picture's own size comes out.
        if (record.field(BatchField::noEnlarge) != 0) {
            h = std::min(h, H);
            w = std::min(w, W);
        }
        if (record.field(BatchField::noShrink) != 0) {
            h = std::max(h, H);
            w = std::max(w, W);
        }
    }
    return GSize(clampToInt(w), clampToInt(h));
}

bool checkBatchRecord(const BatchActionRecord& record, ::EffectSrv* service)
{
    const std::size_t n = record.bytes().size();
    if (n < std::size_t(BatchActionRecord::kHeaderSize) || n > BatchActionRecord::kMaxSize || record.size() != n)
        return false;
    switch (record.kind()) {
    case batchKindScale:
        return n == std::size_t(BatchActionRecord::kScaleSize) && record.field(BatchField::interpolation) <= 2;
    case batchKindPageSize:
        return n == std::size_t(BatchActionRecord::kPageSizeSize) && record.field(BatchField::placement) <= 8;
    case batchKindRotate: return n == std::size_t(BatchActionRecord::kRotateSize);
    case batchKindFlipVertical:
    case batchKindFlipHorizontal: return n == std::size_t(BatchActionRecord::kFlipSize);
    case batchKindEffect: break;
    // Unknown kinds pass with just the size tests above, in line with batchApplyRecord, which
    // skips them and reports success.
    default: return true;
    }
    if (record.mixMode() > 18 || record.transparency() > 99 || !service)
        return false;
    // This effect is made just to compare its table with the record and is destroyed on return. A
    // failed creation is covered too, since dynamic_cast of null gives null.
    std::unique_ptr<::Effect> made(service->createEffect(record.effectId(), -1));
    GH::Effect* effect = dynamic_cast<GH::Effect*>(made.get());
    EffectParamTable* table = effect ? effect->paramTable() : nullptr;
    return table && fitsTable(record, *table);
}

bool batchApplyEffect(GH::Picture& picture, const BatchActionRecord& record, const BatchLabel& label,
                      ::EffectSrv* service)
{
    // A missing service, effect or table, or a record that does not fit, leaves the picture as it
    // is and still returns true. False comes only from a layer that refuses the effect.
    if (!service)
        return true;
    std::unique_ptr<::Effect> made(service->createEffect(record.effectId(), -1));
    GH::Effect* effect = dynamic_cast<GH::Effect*>(made.get());
    if (!effect)
        return true;
    // The label is called before the table is looked at, so it also appears for a record that is
    // then skipped.
    if (label)
        label(effect->name() + "...");
    EffectParamTable* table = effect->paramTable();
    if (!table)
        return true;
    // Only a record laid out as the table goes over it.
    if (!fitsTable(record, *table))
        return true;
    // The copy stays within both blocks because fitsTable required equal sizes. applyParamTable
    // has to follow it, before the effect is attached to a layer.
    std::memcpy(table->data(), record.data(), table->size());
    effect->applyParamTable();
    // One effect object serves all layers in turn, so each pass detaches it before the next
    // attaches it. It must survive the detaching, as made still owns it. When a layer refuses it,
    // the layers already done stay changed.
    for (int i = 0; i < picture.layerCount(); ++i) {
        GH::Layer* layer = picture.layer(i);
        if (!layer->attachEffect(effect, 0)) {
            // The layer disposed of the effect.
            made.release();
            return false;
        }
        layer->setEffectTransparency(record.transparency());
        layer->setEffectMixOp(MixOp(record.mixMode()));
        layer->applyEffectToWholeLayer();
        layer->detachEffect(true, false, false);
    }
    return true;
}

bool batchScalePicture(GH::Picture& picture, const BatchActionRecord& record)
{
    const GSize size = batchTargetSize(record, picture.width(), picture.height());
    return picture.scale(size, int(record.field(BatchField::interpolation)));
}

bool batchResizeCanvas(GH::Picture& picture, const BatchActionRecord& record)
{
    const GSize size = batchTargetSize(record, picture.width(), picture.height());
    // The paper is opaque: a Windows colour value carries no alpha, and its
    // zero high byte would make the new border transparent.
    const uint32_t paper = record.field(BatchField::paper) | 0xFF000000u;
    return picture.resizeCanvasNoUndo(size, int(record.field(BatchField::placement)), GColor(int(paper)));
}

bool batchRotatePicture(GH::Picture& picture, const BatchActionRecord& record)
{
    const int32_t degrees = record.intField(BatchField::angle);
    // Zero degrees counts as done without touching the picture. Other angles are whole degrees
    // turned into radians: 90 becomes about 1.5708.
    if (degrees == 0)
        return true;
    return picture.rotateNoUndo(false, 0, double(degrees) * M_PI * (1.0 / 180.0));
}

bool batchFlipVertical(GH::Picture& picture, const BatchActionRecord&)
{
    return picture.flipVerticallyNoUndo();
}

bool batchFlipHorizontal(GH::Picture& picture, const BatchActionRecord&)
{
    return picture.flipHorizontallyNoUndo();
}

bool batchApplyRecord(GH::Picture& picture, const BatchActionRecord& record, const BatchLabel& label,
                      ::EffectSrv* service)
{
    switch (record.kind()) {
    case batchKindEffect: return batchApplyEffect(picture, record, label, service);
    case batchKindScale: return batchScalePicture(picture, record);
    case batchKindPageSize: return batchResizeCanvas(picture, record);
    case batchKindRotate: return batchRotatePicture(picture, record);
    case batchKindFlipVertical: return batchFlipVertical(picture, record);
    case batchKindFlipHorizontal: return batchFlipHorizontal(picture, record);
    default: return true;
    }
}
