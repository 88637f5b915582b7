/*
 * Checks drag and drop from both ends: the source that offers blocks through its handlers, the
 * target that picks a handler and receives the bytes, and whole drags between them. The first
 * tests call the COM wrappers directly, in the order a drag would; the later ones queue pointer
 * events and let doDragDrop run them. A target chooses its handler in DragEnter and uses that
 * choice in DragOver and Drop. Handlers are borrowed by source and target, so here they are
 * declared first and outlive both. Window registrations are shared by the whole process, so a test
 * must not leave one behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "GDataObject.h"
#include "GDragDrop.h"
#include "GString.h"
#include "PlatEventLoop.h"

namespace {

// A source handler that owns its block, as every handler of the program does.
class SourceHandler : public GDropSourceTypeHandler {
public:
    SourceHandler(GClipboardFormat format, const std::string& bytes) : m_format(format)
    {
        m_block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(m_block), bytes.data(), bytes.size());
        GlobalUnlock(m_block);
    }
    // The block goes with the handler, so a handler must outlive any data object that offers its
    // block.
    ~SourceHandler() override { GlobalFree(m_block); }
    GClipboardFormat format() const override { return m_format; }
    HGLOBAL data() const override { return m_block; }

private:
    GClipboardFormat m_format;
    HGLOBAL m_block;
};

// Records what was dropped and where, so that a test can tell both how often drop was called and
// with which bytes.
class TargetHandler : public GDropTargetTypeHandler {
public:
    explicit TargetHandler(GClipboardFormat format) : m_format(format) {}
    GClipboardFormat format() const override { return m_format; }
    void drop(const void* data, SIZE_T size, const POINTL& point) override
    {
        // Copies by size and not up to a terminator; the block behind data is freed after the
        // drop, so the pointer must not be kept.
        dropped.push_back(std::string(static_cast<const char*>(data), size));
        lastPoint = point;
    }
    std::vector<std::string> dropped;
    POINTL lastPoint{0, 0};

private:
    GClipboardFormat m_format;
};

// A data object offering the formats the source handlers describe.
GDataObjectWrapper* offering(const std::vector<const GDropSourceTypeHandler*>& handlers)
{
    std::vector<FORMATETC> formats;
    std::vector<STGMEDIUM> media;
    for (const GDropSourceTypeHandler* h : handlers) {
        formats.push_back(formatEtcFor(h->format()));
        media.push_back(STGMEDIUM{TYMED_HGLOBAL, h->data(), nullptr});
    }
    // Both vectors end with this function, so the object must work from its own copies of the
    // entries. The blocks still belong to the handlers, and the caller releases the object.
    return GDataObjectWrapper::create(formats.data(), media.data(), static_cast<int>(formats.size()));
}

class GDragDropTest : public testing::Test {
protected:
    // Without the registration the layer format would be described with number 0. Registering
    // again for each test is fine, as it just replaces the entry.
    void SetUp() override { ASSERT_TRUE(registerClipboardFormat(cfGHLayer1, "Glimmerhaus Layer 1.0")); }
};

}  // namespace

TEST(GDropSourceWrapper, EscapeCancelsAndTheLeftButtonKeepsTheDragGoing)
{
    GDropSourceWrapper* source = GDropSourceWrapper::create();
    struct Case {
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL}, {TRUE, 0, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON, S_OK},             {FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
        {FALSE, 0, DRAGDROP_S_DROP},           {FALSE, MK_SHIFT | MK_CONTROL, DRAGDROP_S_DROP},
    };
    // Escape is decided before the buttons, so it cancels even with the left button up. Otherwise
    // the left button alone counts: Shift and Ctrl without it still mean a drop.
    for (const Case& c : cases)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.escape << " " << c.keys;
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source->Release(), 0u);
}

TEST(GDropTargetWrapper, EffectForEveryKeyAndAllowedCombination)
{
    // Rows: no key, Ctrl, Shift, Ctrl+Shift. Columns: allowed none, copy,
    // move, both. Ctrl asks for copy, Shift for move; what is not allowed falls
    // back to move, then copy, then nothing. Ctrl wins over Shift.
    const DWORD keys[] = {0, MK_CONTROL, MK_SHIFT, MK_CONTROL | MK_SHIFT};
    const DWORD allowed[] = {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE};
    // The numbers are effect values, 1 for copy and 2 for move. Shift with only copy allowed is
    // row 2, column 1: move is not available, so the answer falls back to 1. Ctrl with only move
    // allowed gives 2 in the same way.
    const DWORD expected[4][4] = {
        {0, 1, 2, 2},
        {0, 1, 2, 1},
        {0, 1, 2, 2},
        {0, 1, 2, 1},
    };
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 4; ++a) {
            EXPECT_EQ(GDropTargetWrapper::chooseEffect(keys[k], allowed[a]), expected[k][a]) << k << " " << a;
            // The left button held during the drag changes nothing.
            EXPECT_EQ(GDropTargetWrapper::chooseEffect(keys[k] | MK_LBUTTON, allowed[a]), expected[k][a]);
        }
}

TEST_F(GDragDropTest, FirstHandlerInTheTargetsOrderIsChosenAndSurvivesDragLeave)
{
    SourceHandler layer(cfGHLayer1, "L"), dib(cfDib, "D");
    struct Case {
        const char* name;
        std::vector<GClipboardFormat> accepted;
        std::vector<const GDropSourceTypeHandler*> offered;
        int chosen;  // index into accepted, -1 none
    } cases[] = {
        {"layer first", {cfGHLayer1, cfDib}, {&layer, &dib}, 0},
        {"dib first", {cfDib, cfGHLayer1}, {&layer, &dib}, 0},
        {"source order does not matter", {cfGHLayer1, cfDib}, {&dib, &layer}, 0},
        {"only the second offered", {cfGHLayer1, cfDib}, {&dib}, 1},
        {"nothing in common", {cfText, cfBitmap}, {&layer, &dib}, -1},
    };
    for (const Case& c : cases) {
        // The range constructor builds all handlers at once, so their addresses stay fixed while
        // the target holds pointers to them.
        std::vector<TargetHandler> handlers(c.accepted.begin(), c.accepted.end());
        // Declared after the handlers and so destroyed before them; its destructor also frees
        // window 1 for the next case.
        GDropTarget target;
        for (TargetHandler& h : handlers)
            ASSERT_TRUE(target.addHandler(&h));
        ASSERT_TRUE(target.registerWindow(1));
        GDropTargetWrapper* wrapper = target.wrapper();
        GDataObjectWrapper* data = offering(c.offered);

        // effect goes both ways: it brings in what the source allows and takes back what the
        // target chose. It must be set again before each call, or the last answer would limit the
        // next one.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(wrapper->DragEnter(data, MK_LBUTTON, {1, 2}, &effect), S_OK);
        GDropTargetTypeHandler* want = c.chosen < 0 ? nullptr : &handlers[static_cast<size_t>(c.chosen)];
        EXPECT_EQ(wrapper->chosenHandler(), want) << c.name;
        EXPECT_EQ(effect, want ? DROPEFFECT_MOVE : DROPEFFECT_NONE) << c.name;

        EXPECT_EQ(wrapper->DragLeave(), S_OK);
        EXPECT_EQ(wrapper->chosenHandler(), want) << c.name << ": DragLeave keeps the choice";
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // DragOver gets no data object, so it can answer from the choice made in DragEnter alone.
        EXPECT_EQ(wrapper->DragOver(MK_CONTROL, {1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, want ? DROPEFFECT_COPY : DROPEFFECT_NONE) << c.name;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // No second DragEnter comes before this Drop; it relies on the handler kept through
        // DragLeave.
        EXPECT_EQ(wrapper->Drop(data, 0, {5, 6}, &effect), S_OK);
        EXPECT_EQ(effect, want ? DROPEFFECT_MOVE : DROPEFFECT_NONE) << c.name;
        for (size_t i = 0; i < handlers.size(); ++i) {
            std::vector<std::string> got = handlers[i].dropped;
            if (static_cast<int>(i) == c.chosen) {
                // Each source block holds a letter of its own, so the text proves that the chosen
                // handler received the data of its own format.
                EXPECT_EQ(got, (std::vector<std::string>{c.accepted[i] == cfDib ? "D" : "L"})) << c.name;
            } else {
                EXPECT_TRUE(got.empty()) << c.name;
            }
        }
        data->Release();
    }
}

TEST_F(GDragDropTest, DropHandsOverTheBytesWithTheirSize)
{
    // A record with a zero byte inside: the size, not a terminator, ends it.
    const std::string record("\x02\x00\x00\x00hi\x00z", 8);
    SourceHandler layer(cfGHLayer1, record);
    TargetHandler handler(cfGHLayer1);
    GDropTarget target;
    target.addHandler(&handler);
    ASSERT_TRUE(target.registerWindow(3));
    GDataObjectWrapper* data = offering({&layer});
    // Counted once the data object is ready, so just the copy made for the drop can change the
    // number.
    std::size_t blocks = plat::globalMemoryBlockCount();

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.wrapper()->DragEnter(data, MK_LBUTTON, {0, 0}, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.wrapper()->Drop(data, MK_SHIFT, {-7, 9}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    ASSERT_EQ(handler.dropped.size(), 1u);
    // Compares all 8 bytes, including the "z" after the embedded zero, which a C string comparison
    // would miss.
    EXPECT_EQ(handler.dropped[0], record);
    // Screen coordinates can be negative, for instance on a monitor left of the main one, and must
    // keep their sign.
    EXPECT_EQ(handler.lastPoint.x, -7);
    EXPECT_EQ(handler.lastPoint.y, 9);
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocks) << "the receiver's copy is freed after the drop";
    data->Release();
}

TEST_F(GDragDropTest, FailedGetDataSkipsTheHandlerAndAnswersNoEffect)
{
    SourceHandler layer(cfGHLayer1, "L");
    TargetHandler handler(cfGHLayer1);
    GDropTarget target;
    target.addHandler(&handler);
    ASSERT_TRUE(target.registerWindow(3));
    GDataObjectWrapper* data = offering({&layer});

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.wrapper()->DragEnter(data, MK_LBUTTON, {0, 0}, &effect);
    // DragEnter checks formats without fetching data, so it still promises a move; the failure
    // comes to light in Drop.
    ASSERT_EQ(effect, DROPEFFECT_MOVE);
    {
        plat::ScopedGlobalAllocFailure failing;  // the copy for the receiver cannot be made
        for (DWORD keys : {DWORD{0}, MK_CONTROL, MK_SHIFT}) {
            effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            // The call itself succeeds, and the source learns from the effect that nothing was
            // taken. Reporting a move here could make a source delete data that never arrived.
            EXPECT_EQ(target.wrapper()->Drop(data, keys, {0, 0}, &effect), S_OK);
            EXPECT_EQ(effect, DROPEFFECT_NONE) << "keys " << keys;
        }
    }
    EXPECT_TRUE(handler.dropped.empty());
    data->Release();
}

TEST(GDropSource, HandlersAreAddedAndRemovedByIdentity)
{
    SourceHandler a(cfDib, "a"), b(cfText, "b");
    GDropSource source;
    EXPECT_FALSE(source.addHandler(nullptr));
    EXPECT_TRUE(source.addHandler(&a));
    EXPECT_TRUE(source.addHandler(&b));
    // The same handler may be added twice. The list is then a, b, a, and removing a once leaves b,
    // a.
    EXPECT_TRUE(source.addHandler(&a));
    EXPECT_TRUE(source.removeHandler(&a));
    EXPECT_EQ(source.handlers(), (GVector<GDropSourceTypeHandler*>{&b, &a})) << "the first occurrence goes";
    EXPECT_FALSE(source.removeHandler(nullptr));
    EXPECT_TRUE(source.removeHandler(&a));
    EXPECT_FALSE(source.removeHandler(&a));
}

TEST(GDropSource, WithoutHandlersIsAnErrorAndStartsNoDrag)
{
    GDropSource source;
    bool loopRan = false;
    // This task would run as soon as any event loop turned, so the flag shows whether doDragDrop
    // started one.
    plat::EventLoop::current().post([&loopRan] { loopRan = true; });
    // 9 is no effect the source could answer, so reading EffectNone afterwards proves that the
    // call wrote to it.
    uint8_t effect = 9;
    EXPECT_EQ(source.doDragDrop(effect), GDropSource::Error);
    EXPECT_EQ(effect, GDropSource::EffectNone);
    EXPECT_FALSE(loopRan) << "no drag loop ran";
    // Runs the posted task now, because it holds a reference to loopRan and must not be left for a
    // later loop.
    plat::EventLoop::current().dispatchOne();
}

// A whole drag through the drag manager: the pointer starts on the source at
// (5, 5), moves onto the target window at (150, 150) and ends as told.
struct DragCase {
    const char* name;
    DWORD keys;  // held throughout
    // A set of effect bits: 1 copy, 2 move, 3 both.
    DWORD allowed;
    bool escape;
    bool releaseOutside;
    // 0 when the button was released, even if nothing was delivered, and 1 after Escape; effect
    // and delivered tell the drops apart.
    uint8_t result;
    uint8_t effect;
    bool delivered;
};

// GoogleTest finds this by argument lookup and prints the case name in failures where it would
// otherwise dump raw bytes.
void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

// Deriving from GDragDropTest brings in its SetUp, which registers the layer format that these
// drags offer.
class GDragDropEndToEnd : public GDragDropTest, public testing::WithParamInterface<DragCase> {};

TEST_P(GDragDropEndToEnd, Drag)
{
    const DragCase& c = GetParam();
    SourceHandler layer(cfGHLayer1, "layer"), dib(cfDib, "dib");
    GDropSource source;
    // The source lists the layer first and the target lists the DIB first, so a delivered "dib"
    // shows that the target's order decides.
    source.addHandler(&layer);
    source.addHandler(&dib);
    TargetHandler onDib(cfDib), onLayer(cfGHLayer1);
    {
        GDropTarget target;
        target.addHandler(&onDib);
        target.addHandler(&onLayer);
        ASSERT_TRUE(target.registerWindow(42));
        // The bounds are left, top, right, bottom: (150, 150) and (160, 170) lie inside, (300,
        // 300) outside.
        plat::setDropTargetBounds(42, {100, 100, 200, 200});

        // The start state and all events are set up beforehand, because doDragDrop returns only
        // when the drag is over.
        plat::setDragInputState({5, 5}, MK_LBUTTON | c.keys);
        plat::postDragPointer({150, 150}, MK_LBUTTON | c.keys);
        if (c.escape) {
            plat::postDragEscape();
        } else {
            POINTL end = c.releaseOutside ? POINTL{300, 300} : POINTL{160, 170};
            // Two events at the end point: the pointer first arrives there with the button held,
            // and the second event, without MK_LBUTTON, is the release.
            plat::postDragPointer(end, MK_LBUTTON | c.keys);
            plat::postDragPointer(end, c.keys);
        }
        uint8_t effect = 9;
        EXPECT_EQ(source.doDragDrop(effect, c.allowed), c.result);
        EXPECT_EQ(effect, c.effect);
        // Holds for every case, even with nothing allowed or after Escape: the pointer entered the
        // window each time, and leaving does not clear the choice.
        EXPECT_EQ(target.wrapper()->chosenHandler(), &onDib) << "the target's first handler";
        EXPECT_TRUE(target.revoke());
        EXPECT_FALSE(target.revoke());
    }
    EXPECT_TRUE(onLayer.dropped.empty());
    if (c.delivered) {
        EXPECT_EQ(onDib.dropped, (std::vector<std::string>{"dib"}));
        // The drop must report the point of release, not (150, 150) where the pointer entered.
        EXPECT_EQ(onDib.lastPoint.x, 160);
        EXPECT_EQ(onDib.lastPoint.y, 170);
    } else {
        EXPECT_TRUE(onDib.dropped.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GDragDropEndToEnd,
    testing::Values(DragCase{"plain", 0, 3, false, false, 0, 2, true},
                    DragCase{"ctrl", MK_CONTROL, 3, false, false, 0, 1, true},
                    DragCase{"shift copy only", MK_SHIFT, 1, false, false, 0, 1, true},
                    DragCase{"nothing allowed", 0, 0, false, false, 0, 0, false},
                    DragCase{"escape", 0, 3, true, false, 1, 0, false},
                    DragCase{"released outside", 0, 3, false, true, 0, 0, false}),
    [](const testing::TestParamInfo<DragCase>& info) {
        // GoogleTest accepts letters, digits and underscores in parameter names, so "shift copy
        // only" becomes "shift_copy_only".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(GDragDropTest, FailedGetDataDuringADragDropsWithNoEffect)
{
    SourceHandler layer(cfGHLayer1, "layer");
    GDropSource source;
    source.addHandler(&layer);
    TargetHandler handler(cfGHLayer1);
    GDropTarget target;
    target.addHandler(&handler);
    ASSERT_TRUE(target.registerWindow(8));
    plat::setDropTargetBounds(8, {0, 0, 10, 10});
    plat::setDragInputState({1, 1}, MK_LBUTTON);
    // The pointer already starts inside the target, so one event with no button pressed is enough
    // to drop there.
    plat::postDragPointer({1, 1}, 0);
    // Starts after the handler has allocated its block, so the allocation that fails is the copy
    // for the receiver.
    plat::ScopedGlobalAllocFailure failing;
    uint8_t effect = 9;
    // The drag still counts as dropped, so a caller has to look at the effect as well before
    // treating the data as taken.
    EXPECT_EQ(source.doDragDrop(effect), GDropSource::Dropped);
    EXPECT_EQ(effect, GDropSource::EffectNone);
    EXPECT_TRUE(handler.dropped.empty());
}

TEST(GDropTarget, RegistrationFollowsTheWindowAndIsUndoneByTheDestructor)
{
    // A wrapper without a GDropTarget stands in for a foreign registration; the test keeps the
    // reference from create and gives it back at the end.
    auto* other = GDropTargetWrapper::create(nullptr);
    ASSERT_EQ(RegisterDragDrop(5, other), S_OK);  // window 5 belongs to someone else

    {
        GDropTarget target;
        EXPECT_FALSE(target.revoke()) << "nothing registered";
        EXPECT_FALSE(target.registerWindow(0));
        EXPECT_EQ(target.wrapper(), nullptr);

        EXPECT_FALSE(target.registerWindow(5)) << "taken";
        // The refused registration has still created the wrapper, unlike window 0 above, so a
        // non-null wrapper does not mean that the target is registered.
        ASSERT_NE(target.wrapper(), nullptr);
        EXPECT_FALSE(target.revoke()) << "must not revoke the other target's registration";
        // Succeeds only if the foreign registration survived the revoke above; it is then put back
        // for the check after the scope.
        EXPECT_EQ(RevokeDragDrop(5), S_OK);
        ASSERT_EQ(RegisterDragDrop(5, other), S_OK);

        ASSERT_TRUE(target.registerWindow(1));
        ASSERT_TRUE(target.registerWindow(2)) << "moves to the new window";
        EXPECT_EQ(target.wrapper()->window(), 2u);
        EXPECT_EQ(RevokeDragDrop(1), DRAGDROP_E_NOTREGISTERED) << "the old window was given up";
        EXPECT_FALSE(target.registerWindow(2)) << "already registered there";
        // Refusing the same window again must not drop the registration that is already there.
        EXPECT_EQ(target.wrapper()->window(), 2u);
    }
    EXPECT_EQ(RevokeDragDrop(2), DRAGDROP_E_NOTREGISTERED) << "the destructor revoked it";
    EXPECT_EQ(RevokeDragDrop(5), S_OK) << "the other registration is untouched";
    other->Release();
}
