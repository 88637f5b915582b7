/*
 * Exercises GH::Layer, mainly through Object instances that belong to no picture: defaults, the
 * byte record, geometry, image operations, copying and listeners. Where whole layers are compared,
 * recordOf writes them to bytes, so equal records stand for equal saved state. rectQuad gives the
 * quad expected of an undeformed layer, and fillPattern gives pixels that differ by index, so that
 * a misplaced one shows. LogCb collects callback calls in a string, which lets a test check their
 * order as well as their absence.
 */
#include "Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GStream.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "TestStreams.h"

using GH::Layer;
using GH::Object;
using GH::Picture;

namespace {

// Appends a letter and the layer's name to a shared log when invoked.
class LogCb : public GH::CbLayer {
public:
    LogCb(std::string& log, char tag, bool* deleted = nullptr) : m_log(log), m_tag(tag), m_deleted(deleted) {}
    ~LogCb() override
    {
        // The flag is the caller's means of seeing the deletion, since the callback itself can't
        // be asked once it is gone.
        if (m_deleted)
            *m_deleted = true;
    }
    // Tag 'g' on a layer named "o" adds "go;". The name is read from the layer during the call, so
    // a destroy listener has to run while the layer still has its name.
    void invoke(Layer* l) override { m_log += std::string(1, m_tag) + l->name().c_str() + ";"; }
    // Compares by identity, so two callbacks with the same tag and log still count as different
    // listeners.
    bool equals(const GFunctorBase1_void<Layer*>* o) const override { return o == this; }

private:
    // Held by reference, so the string must outlive the callback; the tests declare it before the
    // layer.
    std::string& m_log;
    char m_tag;
    bool* m_deleted;
};

void fillPattern(PixMapARGB32& m, uint32_t seed)
{
    // The index is widened to 64 bits before the multiplication, and the conversion keeps the low
    // 32 bits. Alpha is then forced to 255, so the pattern varies in colour alone.
    for (int64_t i = 0; i < int64_t(m.width()) * m.height(); ++i)
        m.argb()[i] = uint32_t(i * 2654435761u + seed) | 0xFF000000u;
}

std::vector<uint8_t> recordOf(const Layer& l)
{
    ByteSink sink;
    // A failed write is reported but doesn't stop the test; the bytes written so far are still
    // returned.
    EXPECT_TRUE(l.write(sink));
    return sink.bytes;
}

Deformation rectQuad(const ClipRect& r)
{
    Deformation d;
    d.setRect(r);
    return d;
}

}  // namespace

TEST(Layer, NewObjectDefaults)
{
    Object o(GPoint(30, 40), GSize(5, 4), nullptr);
    EXPECT_EQ(o.name(), "Objekt 1");
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.mixOp(), 0);
    EXPECT_EQ(o.transparency(), 0);
    EXPECT_EQ(o.index(), -1);
    EXPECT_EQ(o.typeId(), 1);
    EXPECT_EQ(o.deformationBase(), nullptr);
    // The quad starts as position plus size, with right and bottom exclusive: 30 + 5 = 35 and 40 +
    // 4 = 44.
    EXPECT_TRUE(o.deformation() == rectQuad(ClipRect(30, 40, 35, 44)));
    // A point outside the image answers opaque black instead of reading memory.
    EXPECT_EQ(o.pixelColor(GPoint(-1, 0)).getARGB(), 0xFF000000u);
}

TEST(Layer, RecordWithoutBaseEndsInZeroAndRoundTrips)
{
    Object o(GPoint(-3, 7), GSize(3, 2), nullptr);
    fillPattern(*o.image(), 1);
    o.setName("Kopf");
    o.setMixOp(mixop::Multiply);
    o.setTransparency(35);
    const std::vector<uint8_t> rec = recordOf(o);
    // Length of "Kopf". The record grows with the name: 247 + 4 + 14 + 24 pixel bytes + 1 closing
    // byte = 290.
    const size_t n = 4;
    ASSERT_EQ(rec.size(), 247 + n + 14 + 3 * 2 * 4 + 1);
    EXPECT_EQ(std::vector<uint8_t>(rec.begin(), rec.begin() + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(rec.back(), 0);

    Object back;
    GMemStream in(const_cast<uint8_t*>(rec.data()), int(rec.size()), GStream::AccessRead);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.name(), "Kopf");
    EXPECT_EQ(back.position(), GPoint(-3, 7));
    EXPECT_EQ(back.mixOp(), mixop::Multiply);
    EXPECT_EQ(back.transparency(), 35);
    EXPECT_EQ(back.deformationBase(), nullptr);
    EXPECT_TRUE(back.deformation() == o.deformation());
    // Writing the copy again also covers the recorded fields that aren't checked one by one above.
    EXPECT_EQ(recordOf(back), rec);
}

TEST(Layer, RecordWhoseRectangleOverflowsIsRefused)
{
    Object o(GPoint(0, 0), GSize(3, 2), nullptr);
    o.setName("ab");
    std::vector<uint8_t> rec = recordOf(o);
    // Position x at 9 + n: INT32_MAX - 2 leaves no room for the width 3.
    const size_t x = 9 + 2;
    // 0x7FFFFFFC + 3 = 0x7FFFFFFF is the last right edge that fits a signed 32-bit integer; one
    // more passes it.
    for (const auto& [value, ok] : {std::pair<uint32_t, bool>{0x7FFFFFFCu, true}, {0x7FFFFFFDu, false}}) {
        // Patches the position in place, low byte first.
        for (int i = 0; i < 4; ++i)
            rec[x + i] = uint8_t(value >> (8 * i));
        Object back;
        GMemStream in(rec.data(), int(rec.size()), GStream::AccessRead);
        EXPECT_EQ(back.read(in), ok) << value;
    }
}

TEST(Layer, RecordWithBaseAndEveryTruncationRefused)
{
    Object o(GPoint(0, 0), GSize(4, 3), nullptr);
    fillPattern(*o.image(), 2);
    Deformation d = o.deformation();
    // Corner 2 is the bottom right one, moved from (4, 3) to (6, 5). The deformation makes the
    // layer keep its undeformed image as base, which the record then carries too.
    d.setCorner(2, P2D(6, 5));
    ASSERT_TRUE(o.applyDeformation(d, false));
    ASSERT_NE(o.deformationBase(), nullptr);
    const std::vector<uint8_t> rec = recordOf(o);

    Object keep(GPoint(9, 9), GSize(1, 1), nullptr);
    keep.image()->fill(GColor(1, 2, 3, 4));
    const std::vector<uint8_t> before = recordOf(keep);
    // Tries each proper prefix, the empty one included. The same target is used throughout, so
    // read must not change the layer before it has accepted the whole record.
    for (size_t len = 0; len < rec.size(); ++len) {
        std::vector<uint8_t> part(rec.begin(), rec.begin() + long(len));
        UnsizedMemStream in(part.data(), int(part.size()), GStream::AccessRead);
        ASSERT_FALSE(keep.read(in)) << len;
        ASSERT_EQ(recordOf(keep), before) << len;
    }
    GMemStream in(const_cast<uint8_t*>(rec.data()), int(rec.size()), GStream::AccessRead);
    ASSERT_TRUE(keep.read(in));
    ASSERT_NE(keep.deformationBase(), nullptr);
    // The base has the size from before the deformation: 4 x 3 pixels of 4 bytes.
    EXPECT_EQ(std::memcmp(keep.deformationBase()->pixels(), o.deformationBase()->pixels(), 4 * 3 * 4), 0);
    EXPECT_EQ(recordOf(keep), rec);
}

TEST(Layer, VisibilityMarksThePictureOnlyOnChange)
{
    Picture p(GSize(4, 4));
    Layer* bg = p.background();
    // The background is visible already, so this call changes nothing and must not mark the
    // picture.
    bg->setVisible(true);
    EXPECT_FALSE(p.isModified());
    bg->setVisible(false);
    EXPECT_TRUE(p.isModified());
}

TEST(Layer, SizeChangesResetTheQuadToTheRectangle)
{
    Object o(GPoint(30, 40), GSize(10, 8), nullptr);
    Deformation d = o.deformation();
    // Pulls the top right corner from (40, 40) to (50, 30), so a quad that an operation fails to
    // reset can't pass for a rectangle.
    d.setCorner(1, P2D(50, 30));
    o.setDeformation(d);
    struct Op {
        const char* what;
        bool (*run)(Object&);
    } ops[] = {
        {"setSize", [](Object& l) { return l.setSize(GSize(7, 9)); }},
        {"crop", [](Object& l) { return l.crop(ClipRect(1, 1, 4, 5)); }},
        {"resizeCanvas", [](Object& l) { return l.resizeCanvas(GSize(12, 3), 4, GColor()); }},
        {"resample", [](Object& l) { return l.resample(GSize(20, 16), 1, nullptr); }},
    };
    for (const Op& op : ops) {
        // A fresh copy for each operation keeps the sizes independent and brings the distorted
        // quad back.
        Object l(o);
        ASSERT_TRUE(op.run(l)) << op.what;
        EXPECT_TRUE(l.deformation() == rectQuad(l.rect())) << op.what;
        // The position stays even for the crop that starts at (1, 1); cropToContent, in contrast,
        // moves it.
        EXPECT_EQ(l.position(), GPoint(30, 40)) << op.what;
    }
}

TEST(Layer, PositionMovesTheQuadOnlyWithTheFlag)
{
    std::string log;
    Object o(GPoint(0, 0), GSize(4, 4), nullptr);
    o.setName("o");
    o.setGeometryListener(new LogCb(log, 'g'));
    o.setPosition(GPoint(5, 6), false);
    EXPECT_TRUE(o.deformation() == rectQuad(ClipRect(0, 0, 4, 4)));
    EXPECT_EQ(log, "");
    o.setPosition(GPoint(7, 6), true);
    // The quad moves by the step between positions, not to the new position: from (5, 6) to (7, 6)
    // is (2, 0), so the offset left by the unflagged move remains.
    EXPECT_TRUE(o.deformation() == rectQuad(ClipRect(2, 0, 6, 4)));
    EXPECT_EQ(log, "go;");
    // Neither the same position nor the same quad counts as a change, so the listener stays
    // silent.
    o.setPosition(GPoint(7, 6), true);
    o.setDeformation(o.deformation());
    EXPECT_EQ(log, "go;");
}

TEST(Layer, ApplyDeformation)
{
    Object o(GPoint(0, 0), GSize(6, 4), nullptr);
    o.image()->fill(GColor(10, 20, 30, 255));
    // A quad twice as wide: the bounds give the image size, nearest copies.
    Deformation wide = o.deformation();
    // Sets corners 1 and 2, the right side, from x = 6 to x = 12.
    wide.setCorners(1, P2D(12, 0), P2D(12, 4));
    ASSERT_TRUE(o.applyDeformation(wide, true));
    EXPECT_EQ(o.size(), GSize(12, 4));
    EXPECT_EQ(o.deformationBase()->size(), GSize(6, 4));
    // Column 10 samples x = 5, column 11 x = 5.5, which rounds to 6: outside.
    EXPECT_EQ(o.image()->argb()[10], GColor(10, 20, 30, 255).getARGB());
    EXPECT_EQ(o.image()->argb()[11], 0u);
    EXPECT_TRUE(o.deformation() == wide);
    // An invalid quad: transparent image of the bounding size, base kept.
    Deformation bad = wide;
    // Corner 2 falls onto corner 1, which collapses the right side.
    bad.setCorner(2, bad.corner(1));
    ASSERT_FALSE(bad.isValid());
    ASSERT_TRUE(o.applyDeformation(bad, false));
    EXPECT_EQ(o.size(), bad.boundingRect().size());
    for (int i = 0; i < o.width() * o.height(); ++i)
        EXPECT_EQ(o.image()->argb()[i], 0u);
    // Still the first 6 x 4 image, although the layer was 12 x 4 before this call: a later
    // deformation doesn't replace the base.
    EXPECT_EQ(o.deformationBase()->size(), GSize(6, 4));
}

TEST(Layer, CropToContent)
{
    Object o(GPoint(10, 20), GSize(8, 6), nullptr);
    o.image()->fill(GColor(0, 0, 0, 0));
    // With no content there is nothing to crop to; the call answers false and leaves size and
    // position alone.
    EXPECT_FALSE(o.cropToContent());
    EXPECT_EQ(o.size(), GSize(8, 6));
    EXPECT_EQ(o.position(), GPoint(10, 20));
    // Alpha 9 is enough to count as content. The position follows the cropped corner: (10 + 2, 20
    // + 1) = (12, 21).
    o.image()->fillRect(ClipRect(2, 1, 5, 3), GColor(1, 1, 1, 9));
    ASSERT_TRUE(o.cropToContent());
    EXPECT_EQ(o.size(), GSize(3, 2));
    EXPECT_EQ(o.position(), GPoint(12, 21));
    EXPECT_TRUE(o.deformation() == rectQuad(ClipRect(12, 21, 15, 23)));
}

TEST(Layer, TurnsAnswerTheImageOperation)
{
    Object o(GPoint(0, 0), GSize(5, 3), nullptr);
    fillPattern(*o.image(), 3);
    EXPECT_TRUE(o.rotate(false, 0, 0.0, GColor(), nullptr));
    // An angle that is not a number is refused, and the size stays as it was.
    EXPECT_FALSE(o.rotate(false, 0, std::nan(""), GColor(), nullptr));
    EXPECT_EQ(o.size(), GSize(5, 3));
    const uint32_t topRight = o.image()->argb()[4];
    ASSERT_TRUE(o.rotateLeft());
    EXPECT_EQ(o.size(), GSize(3, 5));
    // A left turn brings the top right pixel to the top left, and the right turn below puts it
    // back at index 4.
    EXPECT_EQ(o.image()->argb()[0], topRight);
    ASSERT_TRUE(o.rotateRight());
    EXPECT_EQ(o.image()->argb()[4], topRight);
    ASSERT_TRUE(o.rotate180());
    // The half turn takes (4, 0) to (0, 2), the start of the last row: index 15 - 5 = 10.
    EXPECT_EQ(o.image()->argb()[5 * 3 - 5], topRight);
}

TEST(Layer, ExtendEdges)
{
    Object o(GPoint(3, 3), GSize(10, 10), nullptr);
    // Each pixel stores its own x in red and y in green, so a colour found later names the pixel
    // it came from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            o.image()->argb()[y * 10 + x] = 0xFF000000u | uint32_t(x << 16 | y << 8 | 0x40);
    ASSERT_TRUE(o.extendEdges(0));
    EXPECT_EQ(o.size(), GSize(10, 10));
    ASSERT_TRUE(o.extendEdges(8));
    // The width 8 adds 6 pixels on each side here, 10 + 2 * 6 = 22, so old pixel (x, y) now lies
    // at (x + 6, y + 6).
    ASSERT_EQ(o.size(), GSize(22, 22));
    EXPECT_EQ(o.position(), GPoint(3, 3));
    const uint32_t* px = o.image()->argb();
    auto rgb = [&](int x, int y) { return px[y * 22 + x] & 0xFFFFFFu; };
    // The blur touches alpha only: the border keeps the nearest edge colour.
    EXPECT_EQ(rgb(0, 10), uint32_t(0 << 16 | 4 << 8 | 0x40));
    EXPECT_EQ(rgb(21, 10), uint32_t(9 << 16 | 4 << 8 | 0x40));
    EXPECT_EQ(rgb(10, 0), uint32_t(4 << 16 | 0 << 8 | 0x40));
    EXPECT_EQ(rgb(10, 21), uint32_t(4 << 16 | 9 << 8 | 0x40));
    EXPECT_EQ(rgb(0, 0), 0x40u);
    EXPECT_EQ(rgb(21, 21), uint32_t(9 << 16 | 9 << 8 | 0x40));
    // Inside the old image: (8 - 6, 9 - 6) = (2, 3).
    EXPECT_EQ(rgb(8, 9), uint32_t(2 << 16 | 3 << 8 | 0x40));
    // The alpha fades from the old image out to the border.
    EXPECT_LT(px[0] >> 24, 40u);
    EXPECT_GT(px[11 * 22 + 11] >> 24, 200u);
    EXPECT_LT(px[11 * 22 + 1] >> 24, px[11 * 22 + 5] >> 24);
}

TEST(Layer, CopyAndDestroyListeners)
{
    std::string log;
    bool removedDeleted = false;
    auto* o = new Object(GPoint(1, 2), GSize(3, 3), nullptr);
    o->setName("a");
    o->setTransparency(20);
    Deformation d = o->deformation();
    d.setCorner(0, P2D(0, 0));
    ASSERT_TRUE(o->applyDeformation(d, true));
    o->addDestroyListener(new LogCb(log, '1'));
    auto* removed = new LogCb(log, 'x', &removedDeleted);
    o->addDestroyListener(removed);
    o->addDestroyListener(new LogCb(log, '2'));
    // Removing a listener also deletes it, so the pointer must not be used after this call.
    EXPECT_TRUE(o->removeDestroyListener(removed));
    EXPECT_TRUE(removedDeleted);

    Layer* copy = o->clone();
    EXPECT_EQ(copy->name(), "a");
    EXPECT_EQ(copy->transparency(), 20);
    ASSERT_NE(copy->deformationBase(), nullptr);
    EXPECT_TRUE(copy->deformation() == o->deformation());
    EXPECT_EQ(copy->picture(), nullptr);
    delete copy;
    // The clone takes over name, transparency, base and quad but not the listeners, so deleting it
    // logs nothing.
    EXPECT_EQ(log, "");
    delete o;
    // The remaining listeners run in the order they were added.
    EXPECT_EQ(log, "1a;2a;");
}
