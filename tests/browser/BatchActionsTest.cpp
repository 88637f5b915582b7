/*
 * Checks the steps of a batch run one by one: the byte layout of their records, the target size
 * computed from them, their effect on a picture and the check that a record is well formed. A
 * record is a block of bytes with a 16-byte header, whose fields are set by offset, so the tests
 * build faulty ones by overwriting single fields. Pictures with differing pixels are made twice,
 * and the untouched twin shows what a step changed. Applying an effect keeps two outcomes apart: a
 * record that does not fit is skipped with success, while running out of memory answers false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Layer.h"
#include "Picture.h"

#include "BatchActions.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "BatchTestSupport.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GColor.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"

using batchtest::effectRecord;
using batchtest::makeService;

namespace {

uint32_t pixel(const PixMapARGB32* image, int x, int y)
{
    // memcpy reads the four bytes without asking for their alignment. The offset is computed in 64
    // bits, so that a large picture cannot overflow it.
    uint32_t v = 0;
    std::memcpy(&v, image->pixels() + (int64_t(y) * image->width() + x) * 4, 4);
    return v;
}

// A picture of width x height whose pixels differ.
std::unique_ptr<GH::Picture> testPicture(int width, int height)
{
    auto p = std::make_unique<GH::Picture>(GSize(width, height));
    PixMapARGB32* image = p->background()->image();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Green is 40x + 7y and blue 3x + 50y under a full alpha. Green has to stay below 256
            // or it would spill into red; the largest picture used here, 6 x 5, reaches 5 * 40 + 4
            // * 7 = 228.
            const uint32_t v = 0xFF000000u | uint32_t(x * 40 + y * 7) << 8 | uint32_t(x * 3 + y * 50);
            std::memcpy(image->pixels() + (int64_t(y) * width + x) * 4, &v, 4);
        }
    return p;
}

BatchActionRecord sizeRecord(BatchActionKind kind, int w, int h, int wp, int hp, bool percent, bool keep,
                             bool noEnlarge = false, bool noShrink = false)
{
    BatchActionRecord r = BatchActionRecord::makeDefault(kind);
    r.setField(BatchField::widthPx, uint32_t(w));
    r.setField(BatchField::heightPx, uint32_t(h));
    r.setField(BatchField::widthPct, uint32_t(wp));
    r.setField(BatchField::heightPct, uint32_t(hp));
    r.setField(BatchField::percentMode, percent);
    r.setField(BatchField::keepAspect, keep);
    // Only the scale record has these two switches. In a page size record the same place belongs
    // to the paper colour, which writing them would spoil.
    if (kind == batchKindScale) {
        r.setField(BatchField::noEnlarge, noEnlarge);
        r.setField(BatchField::noShrink, noShrink);
    }
    return r;
}

}  // namespace

TEST(BatchActions, DefaultRecordsHaveTheirLayouts)
{
    // The flips consist of the bare 16-byte header and have nothing to edit. The others add their
    // fields to it: 36 bytes for scale, 32 for page size and 4 for rotate.
    struct Case {
        BatchActionKind kind;
        uint32_t size, count;
        bool editable;
    } cases[] = {{batchKindScale, 52, 1, true},
                 {batchKindPageSize, 48, 1, true},
                 {batchKindRotate, 20, 1, true},
                 {batchKindFlipVertical, 16, 0, false},
                 {batchKindFlipHorizontal, 16, 0, false}};
    for (const Case& c : cases) {
        const BatchActionRecord r = BatchActionRecord::makeDefault(c.kind);
        EXPECT_EQ(r.bytes().size(), c.size);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_EQ(r.kind(), uint32_t(c.kind));
        EXPECT_EQ(r.idWord(), 0u);
        EXPECT_EQ(r.count(), c.count);
        EXPECT_EQ(r.isEditable(), c.editable);
    }
    const BatchActionRecord scale = BatchActionRecord::makeDefault(batchKindScale);
    EXPECT_EQ(scale.field(BatchField::keepAspect), 1u);
    EXPECT_EQ(scale.field(BatchField::interpolation), 1u);
    const BatchActionRecord page = BatchActionRecord::makeDefault(batchKindPageSize);
    EXPECT_EQ(page.field(BatchField::placement), 0u);
    EXPECT_EQ(page.field(BatchField::paper), 0x00FFFFFFu);
    EXPECT_EQ(batchActionCaption(batchKindPageSize), GString("Seitengröße ändern"));
    // An unknown kind gives an empty caption rather than a failure.
    EXPECT_EQ(batchActionCaption(77), GString());
}

TEST(BatchActions, TargetSizeCases)
{
    // With the aspect kept, a 0 is derived from the other side, and two sizes form a box: 1000 x
    // 500 in 300 x 300 takes the smaller factor 0.3 and gives 300 x 150. Percentages are cut, not
    // rounded: 50 % of 1001 is 500. Sizes or percentages that are all 0 keep the picture, and 1 %
    // of 50 is raised to 1, so no side becomes empty.
    struct Case {
        BatchActionRecord r;
        int W, H, w, h;
    } cases[] = {
        {sizeRecord(batchKindScale, 800, 0, 0, 0, false, true), 1600, 1200, 800, 600},
        {sizeRecord(batchKindScale, 300, 300, 0, 0, false, true), 1000, 500, 300, 150},
        {sizeRecord(batchKindScale, 300, 300, 0, 0, false, true), 500, 1000, 150, 300},
        {sizeRecord(batchKindScale, 0, 0, 50, 50, true, false), 1001, 999, 500, 499},
        {sizeRecord(batchKindScale, 0, 0, 0, 0, false, true), 640, 480, 640, 480},
        {sizeRecord(batchKindScale, 0, 0, 0, 0, true, false), 640, 480, 640, 480},
        {sizeRecord(batchKindScale, 800, 600, 0, 0, false, false, true), 400, 300, 400, 300},
        {sizeRecord(batchKindScale, 2000, 0, 0, 0, false, true, true), 1000, 500, 1000, 500},
        {sizeRecord(batchKindScale, 0, 0, 1, 1, true, false), 50, 50, 1, 1},
        {sizeRecord(batchKindPageSize, 0, 0, 1, 1, true, true), 50, 40, 1, 1},
        // Page size knows no "no enlarge": the bytes at 44 are its paper.
        {sizeRecord(batchKindPageSize, 800, 600, 0, 0, false, false), 400, 300, 800, 600},
    };
    for (const Case& c : cases) {
        const GSize s = batchTargetSize(c.r, c.W, c.H);
        EXPECT_EQ(s.width, c.w) << c.W << "x" << c.H;
        EXPECT_EQ(s.height, c.h) << c.W << "x" << c.H;
    }
}

TEST(BatchActions, PageSizeCentresOnPaperAndRotateZeroKeepsThePicture)
{
    auto p = testPicture(4, 2);
    BatchActionRecord r = sizeRecord(batchKindPageSize, 8, 6, 0, 0, false, false);
    // Placement 4 is the centre: the margins are (8 - 4) / 2 = 2 and (6 - 2) / 2 = 2, so pixel (0,
    // 0) moves to (2, 2) and (3, 1) to (5, 3).
    r.setField(BatchField::placement, 4);
    ASSERT_TRUE(batchResizeCanvas(*p, r));
    ASSERT_EQ(p->width(), 8);
    ASSERT_EQ(p->height(), 6);
    const PixMapARGB32* image = p->background()->image();
    // White paper, opaque.
    EXPECT_EQ(pixel(image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(image, 7, 5), 0xFFFFFFFFu);
    // The first picture has been changed in place, so a twin supplies the pixels to compare with.
    auto original = testPicture(4, 2);
    EXPECT_EQ(pixel(image, 2, 2), pixel(original->background()->image(), 0, 0));
    EXPECT_EQ(pixel(image, 5, 3), pixel(original->background()->image(), 3, 1));

    const BatchActionRecord rotate = BatchActionRecord::makeDefault(batchKindRotate);
    ASSERT_TRUE(batchRotatePicture(*original, rotate));
    auto again = testPicture(4, 2);
    // 4 x 2 pixels of 4 bytes are the 32 bytes compared.
    EXPECT_EQ(std::memcmp(original->background()->image()->pixels(), again->background()->image()->pixels(), 32), 0);
}

TEST(BatchActions, EffectAtMixAndTransparencyReachesEveryLayer)
{
    GH::EffectSrv srv = makeService();
    auto p = testPicture(6, 5);
    // The object is handed to the picture by insertLayer() and not deleted here.
    auto* object = new GH::Object(GPoint(1, 1), GSize(3, 2), p.get());
    object->image()->fill(GColor(0x20, 0x40, 0x60, 0xFF));
    p->insertLayer(object, -1);
    BatchActionRecord r = effectRecord(srv, 0);  // the negative
    r.setMixMode(3);
    r.setTransparency(50);
    GString label;
    ASSERT_TRUE(batchApplyEffect(*p, r, [&](const GString& t) { label = t; }, &srv));
    EXPECT_EQ(label, GString("Negativ..."));
    // Multiply at 50 %: half the product of the pixel and its inverse over the pixel.
    auto mixed = [](uint32_t c, int shift) {
        // For red 0x20 = 32 the product is 32 * 223 / 255 = 27, and the half-way mix with 32 gives
        // 29. Blue 0x60 = 96 gives 59 and then 77. The tolerance of 1 below allows for another
        // rounding.
        const int v = int(c >> shift & 0xFF);
        return (v * (255 - v) / 255 + v) / 2;
    };
    const uint32_t o = pixel(p->layer(1)->image(), 0, 0);
    EXPECT_NEAR(int(o >> 16 & 0xFF), mixed(0xFF204060u, 16), 1);
    EXPECT_NEAR(int(o & 0xFF), mixed(0xFF204060u, 0), 1);
    // The effect is worked into the pixels and must not stay attached to the layer, where it would
    // count a second time.
    EXPECT_EQ(p->layer(1)->effect(), nullptr);
    EXPECT_EQ(p->layer(0)->effect(), nullptr);
}

TEST(BatchActions, AnEffectRecordThatDoesNotFitItsTableIsASkippedStep)
{
    GH::EffectSrv srv = makeService();
    BatchActionRecord full = effectRecord(srv, 6);  // three integers
    ASSERT_EQ(full.bytes().size(), 256u);
    // 96 bytes are the header and one of the three 80-byte parameter entries. Size and count are
    // corrected to match, so the record agrees with itself and only disagrees with the effect's
    // own table.
    BatchActionRecord shorter(std::vector<uint8_t>(full.bytes().begin(), full.bytes().begin() + 96));
    shorter.setField(BatchField::size, 96);
    shorter.setField(BatchField::count, 1);
    BatchActionRecord otherTypes = full;
    // 16 + 80 is the start of the second parameter entry, which holds its type.
    otherTypes.setField(16 + 80, EffectParamTable::Boolean);
    BatchActionRecord noEffect = full;
    noEffect.setField(BatchField::idWord, 250);
    for (const BatchActionRecord& r : {shorter, otherTypes, noEffect}) {
        auto p = testPicture(5, 4);
        auto ref = testPicture(5, 4);
        // The answer is true although nothing happens, so one unfit record does not make the whole
        // picture fail. checkBatchRecord() below refuses the same records.
        EXPECT_TRUE(batchApplyEffect(*p, r, nullptr, &srv));
        EXPECT_EQ(std::memcmp(p->background()->image()->pixels(), ref->background()->image()->pixels(), 80), 0);
        EXPECT_FALSE(checkBatchRecord(r, &srv));
    }
    // The unchanged record passes, so the refusals above come from the changes alone.
    EXPECT_TRUE(checkBatchRecord(full, &srv));
}

namespace {

// Hands out one effect made before, so that the test's allocation budget
// starts at the attach.
class PremadeSrv : public ::EffectSrv {
public:
    // Takes over the effect and deletes it if nobody asks for it.
    explicit PremadeSrv(GH::Effect* effect) : m_effect(effect) {}
    ~PremadeSrv() override { delete m_effect; }
    ::Effect* createEffect(EffectId, int) override
    {
        ::Effect* e = m_effect;
        // After the handover the caller owns the effect. Clearing the pointer keeps the destructor
        // from deleting it again, and a second call would get null.
        m_effect = nullptr;
        return e;
    }

private:
    GH::Effect* m_effect;
};

}  // namespace

TEST(BatchActions, AFailedAttachAnswersFalseAndLeavesTheLayerAlone)
{
    GH::EffectSrv srv = makeService();
    const BatchActionRecord r = effectRecord(srv, 0);
    PremadeSrv premade(srv.createEffect(0, -1));
    auto p = testPicture(5, 4);
    auto ref = testPicture(5, 4);
    bool ok = true;
    {
        // The failure is confined to this block, so that the comparisons and their messages can
        // allocate again.
        plat::ScopedAllocationFailure noMemory(0);
        ok = batchApplyEffect(*p, r, nullptr, &premade);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(p->layer(0)->effect(), nullptr);
    EXPECT_EQ(std::memcmp(p->background()->image()->pixels(), ref->background()->image()->pixels(), 80), 0);
}

TEST(BatchActions, CheckedShapes)
{
    GH::EffectSrv srv = makeService();
    // Works on a copy, so one good record can serve as the base of many cases.
    auto with = [](BatchActionRecord r, int offset, uint32_t v) {
        r.setField(offset, v);
        return r;
    };
    const BatchActionRecord scale = BatchActionRecord::makeDefault(batchKindScale);
    const BatchActionRecord page = BatchActionRecord::makeDefault(batchKindPageSize);
    // Its size field matches its 20 bytes, but a flip has only 16.
    BatchActionRecord longFlip(std::vector<uint8_t>(20, 0));
    longFlip.setField(BatchField::size, 20);
    longFlip.setField(BatchField::kind, batchKindFlipVertical);
    BatchActionRecord effect = effectRecord(srv, 6);
    BatchActionRecord unnamed = effect;
    // Begins 16 bytes into the first parameter entry and fills it to its end, 16 + 64 = 80, so the
    // text there has no terminating zero.
    std::memset(unnamed.data() + 16 + 16, 'x', 64);
    // The id word packs three values: the effect in the low bits, one value from bit 16, where 18
    // passes and 19 does not, and one from bit 24, where 99 passes and 100 does not. The last case
    // shows that an unknown kind is let through even with a count of 1000.
    const struct {
        BatchActionRecord r;
        bool ok;
    } cases[] = {
        {scale, true},
        {with(scale, BatchField::interpolation, 3), false},
        {with(scale, BatchField::size, 48), false},
        {with(page, BatchField::placement, 9), false},
        {page, true},
        {longFlip, false},
        {with(effect, BatchField::count, 9), false},
        {with(effect, BatchField::idWord, 6 | 19u << 16), false},
        {with(effect, BatchField::idWord, 6 | 100u << 24), false},
        {with(effect, BatchField::idWord, 6 | 18u << 16 | 99u << 24), true},
        {unnamed, false},
        {with(with(longFlip, BatchField::kind, 77), BatchField::count, 1000), true},
    };
    // The index goes into the message because the record itself would not tell which case failed.
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(checkBatchRecord(cases[i].r, &srv), cases[i].ok) << "case " << i;
}
