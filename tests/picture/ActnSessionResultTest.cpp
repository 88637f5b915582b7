// The session result actions: the whole-picture result gives back the
// record of the session's start and redoes the end; the paint result gives
// back a rectangle from the layer's unaltered copy and nothing else; the
// effect result's names, rectangles and backup stream, laid out byte by
// byte in a table of sessions.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActnFamily.h"
#include "ActnSessionResult.h"
#include "ActnTestSupport.h"
#include "EffectDoubles.h"
#include "GFileStream.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "Session.h"

namespace {

using namespace GH;
using namespace actntest;

// The base installs the text layer factory and text list doubles before a test and checks after it
// that no text list node is still alive, so pictures made in a test body must be gone by its end.
// They are, as unique_ptr locals.
class ActnSessionResultTest : public ActnTestBase {};

// A session that only keeps the actions done inside it.
class ListSession : public ModalSession {
public:
    explicit ListSession(Picture* p) : ModalSession(p) {}
    SessionType typeId() const override { return kSessionEffect; }
    bool begin() override { return true; }
    GString name() const override { return "list"; }
    // No result action comes from the session itself; the tests construct the result they examine
    // and pass the session in.
    PictureAction* makeResultAction(bool, bool) override { return nullptr; }
    // Prepares and does the action, then keeps it.
    bool doAction(PictureAction* action)
    {
        // Ownership is taken before anything can fail, so an action whose prepare() or toggle()
        // returns false is deleted here and never reaches the list.
        std::unique_ptr<PictureAction> owned(action);
        if (!action->prepare() || !action->toggle())
            return false;
        // release() hands the action over to the undo list, where the effect result finds the
        // rectangles it joins.
        undoList().append(owned.release());
        return true;
    }
};

// An action that reports fixed target rectangles and does nothing.
class TargetsAction : public PictureAction {
public:
    TargetsAction(Picture* p, OperationTarget target, const ClipRect& rect) : PictureAction(p)
    {
        // A single entry is stored, under the given target; the other targets stay absent from the
        // map.
        m_rects[target] = rect;
    }
    GString name() const override { return "targets"; }
    bool prepare() override { return true; }
    bool toggle() override
    {
        m_state = m_state ? 0 : 1;
        return true;
    }
    bool run(bool) override { return true; }
    OperationTargetRects operationTargetRects() const override { return m_rects; }
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

private:
    OperationTargetRects m_rects;
};

// Rewinds, then reads 4096-byte chunks until read() gives 0 or a negative count. The stream is
// left at its end, not at the position it had before.
std::vector<uint8_t> bytesOf(GStream& stream)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(stream.seek(0, GStream::OriginBegin));
    uint8_t chunk[4096];
    for (int n; (n = stream.read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

// Adds 16 bytes: left, top, right, bottom, high byte first, so 16 becomes 00 00 00 10. The cast to
// unsigned before the shift gives a negative coordinate its two's complement bytes.
void appendBE(std::vector<uint8_t>& out, const ClipRect& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint32_t(v) >> shift));
}

// Rows of the rectangle (picture coordinates) of a map placed at the
// position, each pixel its bytes B, G, R, A.
void appendPixels(std::vector<uint8_t>& out, const PixMapARGB32& map, const GPoint& position, const ClipRect& r)
{
    // Right and bottom are exclusive, so an empty rectangle adds nothing. There is no bounds
    // check: the rectangle must lie within the map.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Picture coordinates become map coordinates here. For a 10 wide layer at (5, 6),
            // picture pixel (6, 7) is column 1 of row 1, index 11.
            const uint32_t v = map.argb()[size_t(y - position.y) * map.width() + size_t(x - position.x)];
            // Low byte first, the reverse of appendBE; shifting instead of copying memory keeps
            // the order independent of the host.
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(uint8_t(v >> shift));
        }
}

// One byte per pixel. The mask covers the whole picture from (0, 0), so unlike appendPixels no
// position is subtracted.
void appendMask(std::vector<uint8_t>& out, const Selection& s, const ClipRect& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(s.pixels()[size_t(y) * s.width() + size_t(x)]);
}

// A copy, so that it still holds the old pixels after the layer's image has been changed.
std::vector<uint32_t> pixelsOf(const PixMapARGB32& map)
{
    return std::vector<uint32_t>(map.argb(), map.argb() + size_t(map.width()) * map.height());
}

TEST_F(ActnSessionResultTest, WholePictureResultSwapsWithTheStartRecord)
{
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> start = record(*p);
    auto* stream = newActionBackupStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(p->write(*stream));
    // Writing leaves the position behind the record; the stream is handed over standing at the
    // record's start.
    ASSERT_TRUE(stream->seek(0, GStream::OriginBegin));
    // The session's work: a canvas change, a removed object, a new selection.
    ASSERT_TRUE(p->resizeCanvasNoUndo(GSize(47, 33), 4, GColor(9, 8, 7, 255)));
    ASSERT_TRUE(p->removeLayer(2, true));
    ASSERT_TRUE(p->selectRectangleNoUndo(0, ClipRect(1, 1, 5, 5), 0));
    // Taken before the result exists, so the later comparison covers its constructor as well as
    // prepare().
    const std::vector<uint8_t> end = record(*p);

    ActnModalSessionResult result(p.get(), stream, "Seite 3");
    EXPECT_EQ(result.name(), "Seite 3");
    EXPECT_TRUE(result.changesPictureSize());
    EXPECT_TRUE(result.layersChanges().empty());
    EXPECT_EQ(result.operationTargetRects().at(kTargetPicture), ClipRect());
    ASSERT_TRUE(result.prepare());
    EXPECT_EQ(result.state(), 1);
    EXPECT_EQ(result.backup(), stream) << "the session's stream is the backup";
    EXPECT_EQ(record(*p), end) << "preparation changed the picture";
    // The first toggle undoes, the second redoes, the third undoes again. The third succeeds only
    // if the stream was refilled along the way, so a toggle has to save the current picture as
    // well as load the stored one.
    ASSERT_TRUE(result.toggle());
    EXPECT_EQ(record(*p), start);
    ASSERT_TRUE(result.toggle());
    EXPECT_EQ(record(*p), end);
    ASSERT_TRUE(result.toggle());
    EXPECT_EQ(record(*p), start);
}

TEST_F(ActnSessionResultTest, WholePictureResultWithoutAStreamIsNotPrepared)
{
    std::unique_ptr<Picture> p = fixture();
    ActnModalSessionResult result(p.get(), nullptr, "Seite");
    EXPECT_FALSE(result.prepare());
    // Toggling after a failed preparation must also report failure rather than use the null
    // stream.
    EXPECT_FALSE(result.toggle());
}

TEST_F(ActnSessionResultTest, PaintResultGivesBackTheRectangleFromTheUnalteredCopy)
{
    std::unique_ptr<Picture> p = fixture();
    Layer* layer = p->layer(1);  // 10 x 8 at (5, 6)
    const std::vector<uint32_t> before = pixelsOf(*layer->image());
    ASSERT_TRUE(layer->attachEffect(new doubles::EffectDouble(1, 0), 0));
    // The effect alters the whole layer, not just the rectangle tested below, so a result that
    // restores too much is noticed.
    layer->applyEffectToWholeLayer();
    const std::vector<uint32_t> painted = pixelsOf(*layer->image());
    // In picture coordinates: 5 x 3 pixels, which are columns 2 to 6 and rows 2 to 4 of the layer.
    const ClipRect rect(7, 8, 12, 11);
    ActnPaintModalSessionResult result(p.get(), 1, rect, "Malen");
    EXPECT_EQ(result.operationTargetRects().at(kTargetLayer), rect);
    EXPECT_EQ(result.layersChanges().at(1).rect, rect);
    EXPECT_TRUE(result.layersChanges().at(1).pixelsChanged);
    // Must precede detachEffect(): preparation needs the unaltered copy, which exists while the
    // effect is attached. From then on the result has to work from its own backup.
    ASSERT_TRUE(result.prepare());
    layer->detachEffect(true, false, true);
    ASSERT_EQ(pixelsOf(*layer->image()), painted);

    ASSERT_TRUE(result.toggle());
    const std::vector<uint32_t> undone = pixelsOf(*layer->image());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // Adding the layer's position gives picture coordinates: layer pixel (2, 2) is (7, 8)
            // and inside, (1, 2) is (6, 8) and outside.
            const bool inside = rect.contains(GPoint(x + 5, y + 6));
            EXPECT_EQ(undone[size_t(y * 10 + x)], (inside ? before : painted)[size_t(y * 10 + x)]) << x << "," << y;
        }
    ASSERT_TRUE(result.toggle());
    EXPECT_EQ(pixelsOf(*layer->image()), painted);
}

TEST_F(ActnSessionResultTest, PaintResultWithoutAnUnalteredCopyIsNotPrepared)
{
    std::unique_ptr<Picture> p = fixture();
    // No effect was attached to layer 1, so there is no unaltered copy to back up from.
    ActnPaintModalSessionResult result(p.get(), 1, ClipRect(7, 8, 12, 11), "Malen");
    EXPECT_FALSE(result.prepare());
}

// One row of the table: how the session is set up and which two areas its result must cover. An
// empty work function means that nothing is done inside the session.
struct EffectSession {
    const char* label;
    int layerIndex;
    uint8_t paintMode;
    // Drops the fixture's selection before the start selection is saved, so the background's
    // rectangle is then the whole picture.
    bool clearSelectionFirst;
    // The actions done inside the session.
    std::function<void(Picture&, ListSession&)> work;
    ClipRect layerRect;      // expected
    // Empty when the session leaves the selection alone; the stream then ends after the layer's
    // pixels.
    ClipRect selectionRect;  // expected
};

TEST_F(ActnSessionResultTest, EffectResultRectanglesAndStream)
{
    // With paint mode 0 the selection's bounds limit the background but not an object: layer 1
    // keeps its full (5, 6, 15, 14) although the selection starts at x = 8. With paint mode 1 the
    // area is the union of the layer rectangles reported by the listed actions, and empty without
    // any.
    const std::vector<EffectSession> sessions = {
        {"background without selection", 0, 0, true, nullptr, ClipRect(0, 0, W, H), ClipRect()},
        {"background within the selection", 0, 0, false, nullptr, ClipRect(8, 4, 30, 20), ClipRect()},
        {"object with a changed selection", 1, 0, false,
         [](Picture& p, ListSession& s) {
             ASSERT_TRUE(s.doAction(new ActnSelectionRectangle(&p, 1, ClipRect(2, 18, 14, 27), 0)));
         },
         // The added rectangle's operation reports it grown by 2 (feather 0).
         ClipRect(5, 6, 15, 14), ClipRect(0, 16, 16, 29)},
        {"painted, a paint-mode change on the list", 1, 1, false,
         [](Picture& p, ListSession& s) {
             ASSERT_TRUE(s.doAction(new TargetsAction(&p, kTargetLayer, ClipRect(6, 7, 9, 10))));
             // Stands between two painted areas to show that it neither cuts the union short nor
             // widens it: (6, 7, 9, 10) and (8, 9, 12, 12) still give (6, 7, 12, 12).
             ASSERT_TRUE(s.doAction(new ActnChangeFxPaintMode(&p, 1, 1)));
             ASSERT_TRUE(s.doAction(new TargetsAction(&p, kTargetLayer, ClipRect(8, 9, 12, 12))));
         },
         ClipRect(6, 7, 12, 12), ClipRect()},
        {"painted with nothing painted", 1, 1, false, nullptr, ClipRect(), ClipRect()},
    };
    for (const EffectSession& c : sessions) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<Picture> p = fixture();
        if (c.clearSelectionFirst) {
            ASSERT_TRUE(p->selection()->clear());
        }
        // Stays owned by the test, which passes a plain pointer; declared before the result, it
        // outlives it. It is also not rewound after the write.
        auto selectionAtStart = std::unique_ptr<GTmpFileStream>(newActionBackupStream());
        ASSERT_TRUE(p->selection()->write(*selectionAtStart));
        const Selection startSelection(*p->selection());
        Layer* layer = p->layer(c.layerIndex);
        ASSERT_TRUE(layer->attachEffect(new doubles::EffectDouble(1, 0), c.paintMode));
        layer->applyEffectToWholeLayer();
        ListSession session(p.get());
        if (c.work)
            c.work(*p, session);
        const std::vector<uint8_t> end = record(*p);

        ActnEffectModalSessionResult result(p.get(), c.layerIndex, session, selectionAtStart.get());
        EXPECT_EQ(result.name(), "Invertieren(Effekt)");
        EXPECT_EQ(result.layerRect(), c.layerRect);
        EXPECT_EQ(result.selectionRect(), c.selectionRect);
        // For the object with a changed selection this is (0, 6, 16, 29), the smallest rectangle
        // around both areas.
        EXPECT_EQ(result.operationTargetRects().at(kTargetPicture), c.layerRect.united(c.selectionRect));
        EXPECT_EQ(result.layersChanges().at(c.layerIndex).rect, c.layerRect);
        EXPECT_TRUE(result.layersChanges().at(c.layerIndex).pixelsChanged);
        EXPECT_FALSE(result.changesPictureSize());

        // The expected layout is both rectangles, the unaltered layer pixels and, for a changed
        // selection, its bounds at the start and its mask. For the object with a changed selection
        // that is 16 + 16 + 320 + 16 + 208 = 576 bytes; with nothing painted just the two
        // rectangles, 32 bytes.
        std::vector<uint8_t> want;
        appendBE(want, c.layerRect);
        appendBE(want, c.selectionRect);
        appendPixels(want, *layer->image(true), layer->position(), c.layerRect);
        if (!c.selectionRect.isEmpty()) {
            // The bounds describe the whole selection and can't be told from the part of the mask
            // saved here, so they are stored separately.
            appendBE(want, startSelection.bounds());
            appendMask(want, startSelection, c.selectionRect);
        }
        ASSERT_TRUE(result.prepare());
        ASSERT_EQ(record(*p), end) << "preparation changed the picture";
        EXPECT_EQ(bytesOf(*result.backup()), want);

        // The session ends keeping the effect's result; undo swaps both
        // areas back, redo the end.
        const std::vector<uint32_t> unaltered = pixelsOf(*layer->image(true));
        // The unaltered pixels had to be copied first, since the layer gives up its effect here
        // and keeps the altered pixels.
        layer->detachEffect(true, false, true);
        const std::vector<uint8_t> kept = record(*p);
        const std::vector<uint32_t> done = pixelsOf(*layer->image());
        const Selection keptSelection(*p->selection());
        ASSERT_TRUE(result.toggle());
        const std::vector<uint32_t> undone = pixelsOf(*layer->image());
        for (int y = 0; y < layer->height(); ++y)
            for (int x = 0; x < layer->width(); ++x) {
                const size_t i = size_t(y) * layer->width() + size_t(x);
                // An empty layer rectangle contains no pixel, so in that row the undo must leave
                // the whole layer as it was.
                const bool inside = c.layerRect.contains(GPoint(x, y) + layer->position());
                ASSERT_EQ(undone[i], (inside ? unaltered : done)[i]) << "layer " << x << "," << y;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = c.selectionRect.contains(GPoint(x, y));
                const uint8_t want = (inside ? startSelection : keptSelection).pixels()[y * W + x];
                ASSERT_EQ(p->selection()->pixels()[y * W + x], want) << "selection " << x << "," << y;
            }
        // Undo must bring back the bounds together with the mask, but leave them untouched when
        // the selection didn't change.
        EXPECT_EQ(p->selection()->bounds(), (c.selectionRect.isEmpty() ? keptSelection : startSelection).bounds());
        ASSERT_TRUE(result.toggle());
        EXPECT_EQ(record(*p), kept);
    }
    // Checked after the loop, when the pictures and results of all rows are gone: the effects
    // attached in them must have been deleted by detaching.
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
}

}  // namespace
