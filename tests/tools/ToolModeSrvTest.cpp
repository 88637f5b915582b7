/*
 * Checks the service that makes the tools, keeps the current, previous and override tool, and
 * deletes the tools at its end. FakeHost supplies the active window and a brush library, while
 * LoggingTool writes what it is told into one shared log that the tests compare with the expected
 * calls. The standard brush tools copy their brushes from the host's library during construction,
 * so the host must be installed before the service is made. The tests on switching and deleting
 * use four logging tools instead, which need no brushes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrushModel.h"
#include "BrushSrv.h"
#include "GStream.h"
#include "ToolHost.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"

namespace {

// One log for the whole program, made at the first call. Entries stay until a test clears them,
// and deleting a logging tool adds to it as well.
std::vector<std::string>& events()
{
    static std::vector<std::string> log;
    return log;
}

// The windows are opaque to the tools: any distinct addresses do.
int windowA, windowB;
TPicFrame* const kWindowA = reinterpret_cast<TPicFrame*>(&windowA);
TPicFrame* const kWindowB = reinterpret_cast<TPicFrame*>(&windowB);

// Any other pointer, null included, gives "?", so a wrong window shows in the log as text instead
// of crashing.
std::string windowName(TPicFrame* w) { return w == kWindowA ? "A" : w == kWindowB ? "B" : "?"; }

// A library of `count` one-pixel templates named T0, T1, ...
std::unique_ptr<BrushSrv> library(int count)
{
    // The bytes are records in a row, with no header or count before them.
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        // Starts as zeros, so the name put at its front is ended by a zero byte and the fields not
        // set below stay 0.
        std::string r(204, '\0');
        const std::string name = "T" + std::to_string(i);
        r.replace(0, name.size(), name);
        r[64 + 48] = char(i + 1);  // size
        r[64 + 136] = 1;           // storedTipSize
        // A tip of side 1 is a single byte, appended right after the 204 of the record. 24
        // templates make 24 × 205 = 4920 bytes.
        bytes += r + char(i);
    }
    auto srv = std::make_unique<BrushSrv>();
    GMemStream stream(bytes.data(), int(bytes.size()), GStream::AccessRead);
    // Read here, while the local byte string the stream was given still exists.
    srv->read(stream);
    return srv;
}

class FakeHost : public ToolHost {
public:
    // The members are initialized before this body runs, so the library is complete when the host
    // is installed.
    FakeHost() { m_previous = setToolHost(this); }
    ~FakeHost() override { setToolHost(m_previous); }
    TPicFrame* activePictureFrame() override { return window; }
    void brushChanged() override { events().push_back("core brushChanged"); }
    // Null once a test resets the library, which is how the case without templates is made.
    BrushSrv* brushSrv() override { return brushes.get(); }
    void invalidateWindow(TPicFrame* w) override { events().push_back("invalidate " + windowName(w)); }

    TPicFrame* window = nullptr;
    // 24 templates have the indexes 0 to 23, just enough for the pen, which starts with number 23.
    std::unique_ptr<BrushSrv> brushes = library(24);

private:
    ToolHost* m_previous;
};

// A tool that logs what the service tells it.
template <ToolModeID ID, uint8_t CATEGORY>
class LoggingTool : public ToolMode {
public:
    // Lets a test see the order of deletion, which no call after the service's end could tell.
    ~LoggingTool() override { events().push_back("delete " + std::to_string(ID)); }
    ToolModeID id() const override { return ID; }
    uint8_t category() const override { return CATEGORY; }
    GString name() const override { return "Log"; }
    void activate(TPicFrame* w) override { events().push_back("activate " + std::to_string(ID) + " " + windowName(w)); }
    void deactivate(TPicFrame* w) override
    {
        events().push_back("deactivate " + std::to_string(ID) + " " + windowName(w));
    }
    void brushChanged() override { events().push_back("tool brushChanged"); }
};

// Each instantiation is a plain function, so its address can stand in the factory table below.
template <class T>
ToolMode* make()
{
    return new T;
}

// Made in this order, deleted by ascending id.
const std::vector<ToolModeSrv::Factory> kLoggingTools = {
    {ToolZoom, make<LoggingTool<ToolZoom, 0>>},
    {ToolSelLasso, make<LoggingTool<ToolSelLasso, 4>>},
    {ToolHand, make<LoggingTool<ToolHand, 0>>},
    {ToolPaintBrush, make<LoggingTool<ToolPaintBrush, 2>>},
};


// ----------------------------------------------------------------------------

TEST(ToolModeSrv, MakesTheTwentyToolsInItsOrderWithTheirIdsCategoriesAndNames)
{
    const struct {
        int id;
        int category;
        const char* name;
    } table[] = {
        // In the order the service makes them.
        {3, 0, "Zoom"},      {11, 2, "Paint"},         {12, 2, "Pen"},     {7, 4, "MagicWand"},
        {13, 0, "Pipette"},  {4, 4, "SelRect"},        {5, 4, "SelLasso"}, {9, 0, "Text"},
        {10, 2, "Gradient"}, {8, 1, "Crop"},           {6, 4, "SelPaint"}, {1, 1, "Mover"},
        {100, 2, "FloodFill"}, {101, 3, "RedEyes"},    {102, 3, "Smooth"}, {103, 3, "Sharpen"},
        {104, 3, "Clone"},   {14, 1, "Horizon"},       {200, 0, "WhiteBalance"}, {2, 0, ""},
    };
    // Must come before the service, whose constructor asks the host for brushes.
    FakeHost host;
    ToolModeSrv srv;
    const auto& order = ToolModeSrv::standardTools();
    ASSERT_EQ(order.size(), 20u);
    ASSERT_EQ(srv.tools().size(), 20u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& row = table[i];
        // Compares by position, so the order of the table matters as much as its content.
        EXPECT_EQ(int(order[i].id), row.id) << i;
        ToolMode* tool = srv.toolMode(ToolModeID(row.id));
        ASSERT_NE(tool, nullptr) << row.id;
        EXPECT_EQ(int(tool->id()), row.id);
        EXPECT_EQ(int(tool->category()), row.category) << row.id;
        EXPECT_EQ(std::string(tool->name().c_str()), row.name) << row.id;
        // The category alone decides: 4 marks a selection tool.
        EXPECT_EQ(srv.isSelectionTool(ToolModeID(row.id)), row.category == 4) << row.id;
        EXPECT_EQ(tool->optionPanel(), nullptr);
    }
    // The ids in use are 1 to 14, 100 to 104 and 200. These lie just outside those ranges, with
    // 255 far beyond, and must be answered with null instead of a failed lookup.
    for (int unknown : {0, 15, 99, 105, 199, 201, 255}) {
        EXPECT_EQ(srv.toolMode(ToolModeID(unknown)), nullptr) << unknown;
        EXPECT_FALSE(srv.isSelectionTool(ToolModeID(unknown))) << unknown;
    }
    // Making the tools selects none of them; that takes a call of setCurrent.
    EXPECT_EQ(srv.current(false), nullptr);
    EXPECT_EQ(srv.current(true), nullptr);
    EXPECT_EQ(srv.previous(), nullptr);
    EXPECT_EQ(srv.overrideTool(), nullptr);
}

TEST(ToolModeSrv, BrushToolsStartWithCopiesOfTemplateZeroAndThePenOf23)
{
    FakeHost host;
    ToolModeSrv srv;
    // The selection brush has a template but no paint effect, so owning a brush and being a paint
    // tool are checked apart.
    const struct {
        ToolModeID id;
        int templateIndex;  // -1: no brush
        int paintEffect;    // -1: no paint tool
    } table[] = {
        {ToolSelPaint, 0, -1}, {ToolPaintBrush, 0, 36}, {ToolPaintPen, 23, 36}, {ToolRedEyes, 0, 38},
        {ToolSmooth, 0, 15},   {ToolSharpen, 0, 13},    {ToolClone, 0, 34},     {ToolZoom, -1, -1},
        {ToolSelForm, -1, -1}, {ToolDeformation, -1, -1}, {ToolPipette, -1, -1}, {ToolHand, -1, -1},
    };
    for (const auto& row : table) {
        ToolMode* tool = srv.toolMode(row.id);
        EXPECT_EQ(tool->usesBrush(), row.templateIndex >= 0) << int(row.id);
        if (row.templateIndex < 0) {
            EXPECT_EQ(tool->brush(), nullptr) << int(row.id);
            // A tool without a brush has nothing further to compare.
            continue;
        }
        const GH::Brush* templ = host.brushes->brushAt(row.templateIndex);
        ASSERT_NE(tool->brush(), nullptr) << int(row.id);
        EXPECT_NE(tool->brush(), templ) << "a copy, never the template";
        EXPECT_EQ(tool->brush()->name(), templ->name()) << int(row.id);
        auto* paint = dynamic_cast<PaintToolMode*>(tool);
        // Both directions count: a paint tool where none is expected fails as well.
        ASSERT_EQ(paint != nullptr, row.paintEffect >= 0) << int(row.id);
        if (paint) {
            EXPECT_EQ(int(paint->paintEffectId()), row.paintEffect) << int(row.id);
        }
    }
    // Every brush tool has a brush of its own.
    EXPECT_NE(srv.toolMode(ToolPaintBrush)->brush(), srv.toolMode(ToolSelPaint)->brush());
    // Made while no tool is current: the core hears of no brush change.
    EXPECT_TRUE(events().empty());
}

TEST(ToolModeSrv, ALibraryTooShortForThePenFailsTheConstruction)
{
    FakeHost host;
    // Indexes 0 to 22: the tools using template 0 are served, the pen's 23 is out of range.
    host.brushes = library(23);
    try {
        ToolModeSrv srv;
        ADD_FAILURE() << "made with 23 templates";
    } catch (const std::out_of_range& e) {
        // Pins the exact text of the exception, not just its type.
        EXPECT_STREQ(e.what(), "vector");
    }
    // Without a host or a library the brush tools start without a brush.
    host.brushes.reset();
    ToolModeSrv srv;
    EXPECT_EQ(srv.toolMode(ToolPaintBrush)->brush(), nullptr);
}

TEST(ToolModeSrv, SetCurrentTellsTheToolsOnlyWhileAWindowIsActive)
{
    events().clear();
    FakeHost host;
    ToolModeSrv srv(kLoggingTools);
    // The steps run on one service and build on each other. Without a window the current and
    // previous tools still change, but no tool is told. Choosing the same tool again makes it its
    // own predecessor.
    const struct {
        TPicFrame* window;
        int id;
        int current;   // the current tool's id afterwards
        int previous;  // 0: none
        std::vector<std::string> told;
    } steps[] = {
        {nullptr, ToolZoom, ToolZoom, 0, {}},
        {nullptr, ToolSelLasso, ToolSelLasso, ToolZoom, {}},
        // A window opens: the same tool again is deactivated and activated.
        {kWindowA, ToolSelLasso, ToolSelLasso, ToolSelLasso, {"deactivate 5 A", "activate 5 A"}},
        {kWindowB, ToolPaintBrush, ToolPaintBrush, ToolSelLasso, {"deactivate 5 B", "activate 11 B"}},
        // An id of no tool (one from an edited settings file) changes nothing.
        {kWindowB, 42, ToolPaintBrush, ToolSelLasso, {}},
        {kWindowB, ToolSelForm, ToolPaintBrush, ToolSelLasso, {}},
    };
    for (const auto& s : steps) {
        events().clear();
        // Set before the switch, as both calls name the window active at that moment: tool 5 was
        // activated in A, yet is deactivated with B.
        host.window = s.window;
        srv.setCurrent(ToolModeID(s.id));
        EXPECT_EQ(events(), s.told) << s.id;
        // Ends the test here if there is no current tool, since the next line reads its id.
        ASSERT_NE(srv.current(false), nullptr);
        EXPECT_EQ(int(srv.current(false)->id()), s.current) << s.id;
        EXPECT_EQ(srv.previous() ? int(srv.previous()->id()) : 0, s.previous) << s.id;
    }
}

TEST(ToolModeSrv, AToolRedrawsTheWholeWindowWhenItsPictureChanges)
{
    events().clear();
    // Made while no host is installed, for the first half of the test.
    ToolModeSrv srv(kLoggingTools);
    ToolMode* tool = srv.toolMode(ToolZoom);
    ASSERT_NE(tool, nullptr);
    tool->pictureChanged(kWindowA);  // no host: nothing to tell
    EXPECT_TRUE(events().empty());
    // The tool looks for its host at each call, so one installed after the tool was made is
    // reached too.
    FakeHost host;
    tool->pictureChanged(kWindowB);
    EXPECT_EQ(events(), std::vector<std::string>{"invalidate B"});
}

TEST(ToolModeSrv, TheOverrideAnswersOnlyWhenAskedForAndTellsNoTool)
{
    FakeHost host;
    host.window = kWindowA;
    ToolModeSrv srv(kLoggingTools);
    srv.setCurrent(ToolPaintBrush);
    // Drops what setCurrent logged, so that the empty log at the end speaks for the override
    // alone.
    events().clear();
    srv.setOverride(ToolHand);
    EXPECT_EQ(srv.current(true), srv.toolMode(ToolHand));
    // What the settings key gets when the program closes with the space bar
    // held: the tool the user chose.
    EXPECT_EQ(srv.current(false), srv.toolMode(ToolPaintBrush));
    // An id without a tool leaves the former override in force; it does not clear it.
    srv.setOverride(ToolModeID(77));
    EXPECT_EQ(srv.overrideTool(), srv.toolMode(ToolHand));
    srv.clearOverride();
    EXPECT_EQ(srv.overrideTool(), nullptr);
    EXPECT_EQ(srv.current(true), srv.toolMode(ToolPaintBrush));
    EXPECT_TRUE(events().empty());
}

TEST(ToolModeSrv, DeletesItsToolsInAscendingIdOrder)
{
    {
        ToolModeSrv srv(kLoggingTools);
        // Clears inside the scope, so what follows is the work of the destructor.
        events().clear();
    }
    // Made as 3, 5, 2, 11 and deleted by rising id.
    EXPECT_EQ(events(), (std::vector<std::string>{"delete 2", "delete 3", "delete 5", "delete 11"}));
}

TEST(ToolModeSrv, SetBrushTakesTheBrushAndTellsTheToolAndTheCore)
{
    FakeHost host;
    ToolModeSrv srv(kLoggingTools);
    ToolMode* tool = srv.toolMode(ToolPaintBrush);
    events().clear();
    // The clone belongs to the tool from setBrush on; the template stays with the library.
    GH::Brush* first = host.brushes->brushAt(3)->clone();
    tool->setBrush(first);
    EXPECT_EQ(tool->brush(), first);
    // The tool hears of the change first, then the core.
    EXPECT_EQ(events(), (std::vector<std::string>{"tool brushChanged", "core brushChanged"}));
    // The brush it holds: nothing happens (and nothing is deleted).
    events().clear();
    tool->setBrush(first);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(tool->brush()->name(), "T3");
    // Another replaces and deletes it (the sanitizer build sees a leak or a
    // double delete); none takes the brush away.
    tool->setBrush(host.brushes->brushAt(5)->clone());
    EXPECT_EQ(tool->brush()->name(), "T5");
    tool->setBrush(nullptr);
    EXPECT_EQ(tool->brush(), nullptr);
    // Two changes, to T5 and to no brush, with two entries each; taking the brush away is reported
    // like a replacement.
    EXPECT_EQ(events().size(), 4u);
}

TEST(ToolModeSrv, TheMoverKeepsItsModeAndTheLassoItsKind)
{
    // Built directly, as neither the mode nor the lasso's kind needs a service or a host.
    DeformationToolMode mover;
    EXPECT_EQ(mover.mode(), 0);
    mover.setMode(2);
    EXPECT_EQ(mover.mode(), 2);
    SelLassoToolMode lasso;
    EXPECT_EQ(lasso.name(), "SelLasso");
    lasso.setMagnetic(true);
    EXPECT_TRUE(lasso.magnetic());
    // One object answers with two names, so a name read earlier can be out of date after
    // setMagnetic.
    EXPECT_EQ(lasso.name(), "SelMagnLasso");
    lasso.setMagnetic(false);
    EXPECT_EQ(lasso.name(), "SelLasso");
}

}  // namespace
