/*
 * Runs drags through DoDragDrop with fake data, source and target objects that record what the
 * drag loop asks of them. The first group registers plain numbers as window handles and gives them
 * rectangles, or a lookup function in one test; the second uses real windows and feeds input
 * events. Input is queued before the drag starts, because DoDragDrop does not return until the
 * drag ends and takes its moves, keys and release from that queue. The expected call strings then
 * show the order of enter, over, leave and drop, with the keys and allowed effects passed each
 * time. Each target has to be revoked before it goes out of scope, since a registration holds a
 * pointer to it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PlatDragDrop.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatWinTestKit.h"

namespace {

// Reference counting for the fakes; they live on the stack, so the test
// checks the count instead of letting Release delete them.
template <typename Interface>
class Counted : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    // Starts at one for the test's own hold, so 2 means that exactly one other party holds the
    // object.
    ULONG references = 1;
};

// The tests only compare its address. Each data call answers E_NOTIMPL, so a drag must work
// without reading the data.
class FakeData : public Counted<IDataObject> {
public:
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// Goes on while the left button is down, like the library's source.
class FakeSource : public Counted<IDropSource> {
public:
    // Escape is tested before the buttons, so it cancels even if the left button is up in the same
    // query. Keys of 5 (left button and Shift) go on, and 4 (Shift alone) drops.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        queries.push_back(keys);
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    // Called with the effect the target last answered, or with none while no target is under the
    // pointer.
    HRESULT GiveFeedback(DWORD effect) override
    {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::vector<DWORD> queries;
    std::vector<DWORD> feedback;
};

// Records its calls as "enter x,y keys allowed", "over ...", "leave", "drop ...".
class FakeTarget : public Counted<IDropTarget> {
public:
    explicit FakeTarget(DWORD answer = DROPEFFECT_COPY) : answer(answer) {}
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override
    {
        return record("enter", data, keys, p, effect);
    }
    HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect) override { return record("over", nullptr, keys, p, effect); }
    HRESULT DragLeave() override
    {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override
    {
        return record("drop", data, keys, p, effect);
    }

    // The line is written before *effect is overwritten, so "a" shows the allowed effects passed
    // in and not the answer. The answer is then cut to what is allowed: a target answering 2
    // (move) with 3 allowed returns 2, and one answering 1 with only 2 allowed returns 0.
    HRESULT record(const char* what, IDataObject* data, DWORD keys, POINTL p, DWORD* effect)
    {
        calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " k" +
                        std::to_string(keys) + " a" + std::to_string(*effect));
        // DragOver has no data argument and passes null, so the pointer from the enter call is
        // kept.
        if (data)
            seenData = data;
        *effect = answer & *effect;
        return S_OK;
    }
    DWORD answer;
    IDataObject* seenData = nullptr;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

}  // namespace

// The stand-in rectangles and handles; a window made by an earlier test of
// the same process has installed the window layer, which these go without.
class PlatDragDrop : public ::testing::Test {
protected:
    void SetUp() override { plat::setDragWindowLayer({}); }
};

// Refused calls must leave the count alone: the second registration fails and the count stays at
// 2. A null handle and a null target give different errors.
TEST_F(PlatDragDrop, RegistrationHoldsOneReference)
{
    FakeTarget target;
    EXPECT_EQ(RegisterDragDrop(0, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(7, nullptr), E_INVALIDARG);
    EXPECT_EQ(RevokeDragDrop(7), DRAGDROP_E_NOTREGISTERED);

    EXPECT_EQ(RegisterDragDrop(7, &target), S_OK);
    EXPECT_EQ(target.references, 2u);
    EXPECT_EQ(RegisterDragDrop(7, &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target.references, 2u);
    EXPECT_EQ(RevokeDragDrop(7), S_OK);
    EXPECT_EQ(target.references, 1u);
    EXPECT_EQ(RevokeDragDrop(7), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(PlatDragDrop, DragEntersMovesOverAndDropsOnTheTargetUnderThePointer)
{
    // The pointer starts at 10,10, outside the target, then enters, moves with Shift and releases.
    // That makes four queries, one for the starting state and one for each posted event, but only
    // three feedback calls, because the last query ends the drag. The key values add up: left
    // button 1, Shift 4, so 5 while both are down.
    FakeData data;
    FakeSource source;
    FakeTarget target(DROPEFFECT_MOVE);
    ASSERT_EQ(RegisterDragDrop(3, &target), S_OK);
    plat::setDropTargetBounds(3, {100, 100, 200, 200});

    plat::setDragInputState({10, 10}, MK_LBUTTON);
    plat::postDragPointer({150, 150}, MK_LBUTTON);
    plat::postDragPointer({160, 150}, MK_LBUTTON | MK_SHIFT);
    plat::postDragPointer({160, 150}, MK_SHIFT);
    // A value no drag produces, so the checks below prove that the effect was written.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(target.calls, (Calls{"enter 150,150 k1 a3", "over 160,150 k5 a3", "drop 160,150 k4 a3"}));
    EXPECT_EQ(target.seenData, &data);
    EXPECT_EQ(source.queries, (std::vector<DWORD>{MK_LBUTTON, MK_LBUTTON, MK_LBUTTON | MK_SHIFT, MK_SHIFT}));
    EXPECT_EQ(source.feedback, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_MOVE, DROPEFFECT_MOVE}));
    EXPECT_EQ(target.references, 2u) << "only the registration's reference is left";
    EXPECT_FALSE(plat::dragInProgress());
    RevokeDragDrop(3);
}

TEST_F(PlatDragDrop, PointerMovingToAnotherTargetLeavesTheFirst)
{
    FakeData data;
    FakeSource source;
    FakeTarget lower, upper;
    RegisterDragDrop(1, &lower);
    RegisterDragDrop(2, &upper);
    plat::setDropTargetBounds(1, {0, 0, 100, 100});
    plat::setDropTargetBounds(2, {50, 50, 100, 100});  // set last: lies on top

    plat::setDragInputState({10, 10}, MK_LBUTTON);
    // This point lies in both rectangles, and the one set last wins. The start at 10,10 is inside
    // the lower one only, so the lower target is entered first and must be left when the pointer
    // moves here.
    plat::postDragPointer({60, 60}, MK_LBUTTON);
    plat::postDragPointer({60, 60}, 0);
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(lower.calls, (Calls{"enter 10,10 k1 a1", "leave"}));
    // The release comes at the point where the target was entered, so no "over" stands between
    // enter and drop.
    EXPECT_EQ(upper.calls, (Calls{"enter 60,60 k1 a1", "drop 60,60 k0 a1"}));
    EXPECT_EQ(lower.references, 2u);
    EXPECT_EQ(upper.references, 2u);
    RevokeDragDrop(1);
    RevokeDragDrop(2);
}

// Both cases report a completed drop with no effect. In the first the target is left when the
// pointer moves off it, before the release. In the second the pointer is still inside at the
// release, but the target's last answer was none, so it gets a leave in place of a drop.
TEST_F(PlatDragDrop, ReleaseWhereNothingAcceptsDropsWithoutEffect)
{
    struct Case {
        const char* name;
        POINTL releaseAt;
        DWORD targetAnswer;
        Calls calls;
    } cases[] = {
        {"outside every target", {500, 500}, DROPEFFECT_COPY, {"enter 10,10 k1 a3", "leave"}},
        {"over a target that refuses", {20, 20}, DROPEFFECT_NONE, {"enter 10,10 k1 a3", "over 20,20 k1 a3", "leave"}},
    };
    for (const Case& c : cases) {
        FakeData data;
        FakeSource source;
        FakeTarget target(c.targetAnswer);
        RegisterDragDrop(4, &target);
        plat::setDropTargetBounds(4, {0, 0, 100, 100});
        plat::setDragInputState({10, 10}, MK_LBUTTON);
        plat::postDragPointer(c.releaseAt, MK_LBUTTON);
        plat::postDragPointer(c.releaseAt, 0);
        DWORD effect = 99;
        // The 3 allows copy (1) and move (2), which the call strings show as "a3".
        EXPECT_EQ(DoDragDrop(&data, &source, 3, &effect), DRAGDROP_S_DROP) << c.name;
        EXPECT_EQ(effect, DROPEFFECT_NONE) << c.name;
        EXPECT_EQ(target.calls, c.calls) << c.name;
        RevokeDragDrop(4);
    }
}

TEST_F(PlatDragDrop, EscapeAndQuitCancelAndLeaveTheTarget)
{
    struct Case {
        const char* name;
        void (*cancel)();
    } cases[] = {
        {"escape", [] { plat::postDragEscape(); }},
        {"quit", [] { plat::EventLoop::current().postQuit(0); }},
    };
    for (const Case& c : cases) {
        FakeData data;
        FakeSource source;
        FakeTarget target;
        RegisterDragDrop(5, &target);
        plat::setDropTargetBounds(5, {0, 0, 100, 100});
        plat::setDragInputState({10, 10}, MK_LBUTTON);
        // Posted before the drag begins, so it waits in the queue: the target is entered at the
        // starting point first, and only then does the cancel reach the loop and produce the
        // leave.
        c.cancel();
        DWORD effect = 99;
        EXPECT_EQ(DoDragDrop(&data, &source, 3, &effect), DRAGDROP_S_CANCEL) << c.name;
        EXPECT_EQ(effect, DROPEFFECT_NONE) << c.name;
        EXPECT_EQ(target.calls, (Calls{"enter 10,10 k1 a3", "leave"})) << c.name;
        RevokeDragDrop(5);
    }
    // The quit request stays for the loop outside; this test takes it.
    int code = -1;
    EXPECT_TRUE(plat::EventLoop::current().takeQuit(&code));
}

TEST_F(PlatDragDrop, InputDeliveredWhileTheLoopRunsReachesTheDrag)
{
    FakeData data;
    FakeSource source;
    FakeTarget target;
    RegisterDragDrop(6, &target);
    // The window layer's answer replaces the rectangles.
    plat::DragWindowLayer layer;
    // Splits the plane at x 50, so the start at 70,0 is over no window and the target is first
    // entered when the pointer comes to 40,0.
    layer.windowAt = [](POINTL p) { return p.x < 50 ? HWND{6} : HWND{0}; };
    plat::setDragWindowLayer(layer);
    plat::setDragInputState({70, 0}, MK_LBUTTON);
    bool nestedRefused = false;
    // The task is only queued here and runs inside the loop of the DoDragDrop call below, which is
    // how it finds a drag in progress. It captures locals by reference, which holds because that
    // call returns before they go out of scope.
    plat::EventLoop::current().post([&] {
        EXPECT_TRUE(plat::dragInProgress());
        DWORD nestedEffect = 0;
        // A second drag inside a running one is refused at once, and the outer drag goes on to its
        // drop.
        nestedRefused = DoDragDrop(&data, &source, 3, &nestedEffect) == E_UNEXPECTED;
        plat::postDragPointer({40, 0}, MK_LBUTTON | MK_CONTROL);
        plat::postDragPointer({40, 0}, MK_CONTROL);
    });
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&data, &source, 3, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(nestedRefused);
    // Control counts 8, so the keys read 9 with the left button down and 8 after its release.
    EXPECT_EQ(target.calls, (Calls{"enter 40,0 k9 a3", "drop 40,0 k8 a3"}));
    plat::setDragWindowLayer({});
    RevokeDragDrop(6);
}

// With no drag running, a dispatched pointer event only updates the remembered position and
// buttons. The next drag starts from them, which is why it enters at 5,5 with the button down
// although no drag state was set. The release is posted but not dispatched, so it is left for the
// drag to take.
TEST_F(PlatDragDrop, PointerInputOutsideADragSetsTheStartingState)
{
    FakeData data;
    FakeSource source;
    FakeTarget target;
    RegisterDragDrop(9, &target);
    plat::setDropTargetBounds(9, {0, 0, 10, 10});
    plat::postDragPointer({5, 5}, MK_LBUTTON);
    ASSERT_TRUE(plat::EventLoop::current().dispatchOne());
    EXPECT_FALSE(plat::dragInProgress());
    plat::postDragPointer({5, 5}, 0);
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&data, &source, 1, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(target.calls, (Calls{"enter 5,5 k1 a1", "drop 5,5 k0 a1"}));
    RevokeDragDrop(9);
}

TEST_F(PlatDragDrop, NullArgumentsAreRefused)
{
    FakeData data;
    FakeSource source;
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(nullptr, &source, 3, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&data, nullptr, 3, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&data, &source, 3, nullptr), E_INVALIDARG);
    // The arguments are checked before the source is asked anything.
    EXPECT_TRUE(source.queries.empty());
}

// Drags between real windows: a press in the source window starts the drag,
// the input path carries it, and the release over the target drops on the
// nearest window with a registered target.
namespace {

using T = plat::InputEvent::Type;

void feed(T type, int x, int y, UINT vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.vk = vk;
    plat::postInput(e);
}

// The source window's handler calls DoDragDrop from inside its WM_LBUTTONDOWN, so the whole drag
// runs nested in the dispatch of that message. Its result and effect are kept in members for the
// test to read after the pump. The handlers also count the moves and releases that reach each
// window as ordinary messages.
class PlatDragWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        wintest::take();
        source = make("source", {0, 0, 100, 100});
        target = make("target", {150, 0, 250, 100});
        // The rectangle is relative to the parent: with the target at 150,0 the child covers 160
        // to 200 across and 10 to 50 down, so 170,20 and 175,25 are both over it.
        child = wintest::make("child", {10, 10, 50, 50}, target, WS_VISIBLE);
        for (HWND h : {source, target, child})
            wintest::state().handlers[h] = [this, h](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
                if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP)
                    ++messages[h];
                if (h == source && m == WM_LBUTTONDOWN) {
                    result = DoDragDrop(&data, &dragSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
                    r = 0;
                    return true;
                }
                return false;
            };
    }
    void TearDown() override
    {
        // Revoked while the window and the target object both still exist. For a test that
        // registered nothing the call just returns an error.
        RevokeDragDrop(target);
        for (HWND h : {child, source, target})
            if (IsWindow(h))
                DestroyWindow(h);
        // The handlers capture this fixture, so they go before it does. The pump after them then
        // meets none of them.
        wintest::state().handlers.clear();
        wintest::pump();
    }
    HWND make(const std::string& name, RECT r)
    {
        return wintest::make(name, r, 0, WS_VISIBLE | WS_POPUP);
    }

    HWND source = 0, target = 0, child = 0;
    FakeData data;
    FakeSource dragSource;
    FakeTarget dropTarget{DROPEFFECT_COPY | DROPEFFECT_MOVE};
    // Neither this value nor the 99 below is an outcome the cases expect, so a drag that never
    // started shows up as a failure.
    HRESULT result = E_UNEXPECTED;
    DWORD effect = 99;
    std::map<HWND, int> messages;
};

}  // namespace

// Small made-up numbers were accepted as handles in the tests above, but with the window layer
// present a handle must name a real window. The refusal takes no reference.
TEST_F(PlatDragWindows, RegistrationRefusesAHandleThatIsNoWindow)
{
    FakeTarget other;
    EXPECT_EQ(RegisterDragDrop(HWND(0x7654321), &other), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(other.references, 1u);
    EXPECT_EQ(RegisterDragDrop(target, &dropTarget), S_OK);
}

// The pointer is over a child that has no target of its own, and the drag finds the one registered
// on its parent. The positions in the call strings are the same coordinates that were fed in, not
// ones relative to a window.
TEST_F(PlatDragWindows, ReleaseOverAChildDropsOnTheRegisteredParent)
{
    ASSERT_EQ(RegisterDragDrop(target, &dropTarget), S_OK);
    struct Case {
        const char* name;
        bool ctrl;
        bool escape;
        HRESULT result;
        DWORD effect;
        Calls calls;
    } cases[] = {
        {"plain release", false, false, DRAGDROP_S_DROP, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         {"enter 170,20 k1 a3", "over 175,25 k1 a3", "drop 175,25 k0 a3"}},
        {"Ctrl held", true, false, DRAGDROP_S_DROP, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         {"enter 170,20 k9 a3", "over 175,25 k9 a3", "drop 175,25 k8 a3"}},
        {"Escape", false, true, DRAGDROP_S_CANCEL, DROPEFFECT_NONE,
         {"enter 170,20 k1 a3", "over 175,25 k1 a3", "leave"}},
    };
    for (const Case& c : cases) {
        dropTarget.calls.clear();
        result = E_UNEXPECTED;
        // The move before the press is pumped and then cleared from the counts, so only messages
        // from the press onward are counted.
        feed(T::Move, 50, 50);
        wintest::pump();
        messages.clear();
        // Control goes down before the press and comes up after the release, so each call of that
        // case carries its bit: 9 during the drag and 8 at the drop.
        if (c.ctrl)
            feed(T::KeyDown, 50, 50, VK_CONTROL);
        feed(T::ButtonDown, 50, 50);
        feed(T::Move, 170, 20);  // over the child, inside the target
        feed(T::KeyUp, 0, 0, 'Z');  // keeps the next move from replacing this one
        feed(T::Move, 175, 25);
        if (c.escape) {
            feed(T::KeyDown, 0, 0, VK_ESCAPE);
            feed(T::KeyUp, 0, 0, VK_ESCAPE);
        }
        feed(T::ButtonUp, 175, 25);
        if (c.ctrl)
            feed(T::KeyUp, 175, 25, VK_CONTROL);
        wintest::pump();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(effect, c.effect) << c.name;
        EXPECT_EQ(dropTarget.calls, c.calls) << c.name;
        EXPECT_EQ(dropTarget.seenData, &data) << c.name;
        // The drag took every move and the release from the press on.
        EXPECT_EQ(messages[source], 0) << c.name;
        // Escape ends the drag while the button is still down, so the release that follows goes to
        // the window under the pointer as a normal message. In the other cases the drag consumes
        // the release itself.
        EXPECT_EQ(messages[target] + messages[child], c.escape ? 1 : 0) << c.name;
        // The drag must not keep the mouse after it ends, or later input would go to the wrong
        // window.
        EXPECT_EQ(GetCapture(), HWND(0)) << c.name;
        EXPECT_FALSE(plat::dragInProgress()) << c.name;
    }
}
