/*
 * Checks the option panels of the tools and the bar that shows them. A PanelHost stands for the
 * active window and counts the requests to lay the bar out again; a PanelTool wraps a panel, as
 * the bar reaches a panel through its tool. The panel tests set values as a user would and read
 * them back, while the bar tests compare positions and visibility after setPanel. The last test
 * presses OK and Cancel with real picture sessions and checks which of them end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GcButton.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcSimple.h"
#include "GcTextLink.h"
#include "Picture.h"
#include "Session.h"
#include "SessionDoubles.h"
#include "SessionFamily.h"
#include "ToolHost.h"
#include "ToolMode.h"
#include "ToolParamsDlg.h"
#include "ToolParamsTb.h"

namespace {

int windowToken;
// An address to compare and pass on; no frame object lies behind it.
TPicFrame* const kWindow = reinterpret_cast<TPicFrame*>(&windowToken);

// An active window showing one picture (or none); relayout requests counted.
class PanelHost : public ToolHost {
public:
    // Installed for the lifetime of the object, after which the former host is back.
    PanelHost() { m_previous = setToolHost(this); }
    ~PanelHost() override { setToolHost(m_previous); }
    // The window exists just as long as a picture is shown, so setting shown to null takes away
    // both.
    TPicFrame* activePictureFrame() override { return shown ? kWindow : nullptr; }
    void brushChanged() override {}
    BrushSrv* brushSrv() override { return nullptr; }
    GH::Picture* picture(TPicFrame* window) override { return window ? shown : nullptr; }
    // Counts instead of laying out, so a test can tell one request from two.
    void updateToolParamsBar() override { ++relayouts; }

    GH::Picture* shown = nullptr;
    int relayouts = 0;

private:
    ToolHost* m_previous;
};

// Every partial panel in one, as the tool-bar command's test tool has it.
class AllPartsDlg : public ToolParamsDlg, public SelToolModeDlg, public PaintFxModeDlg, public MagicWandToolModeDlg {
public:
    // Called once all four bases are built; the tolerance test relies on the values being there
    // from the start.
    AllPartsDlg() { initTolerances(); }
};

// A panel of plain components of the given sizes.
class SizedDlg : public ToolParamsDlg {
public:
    explicit SizedDlg(const std::vector<GSize>& sizes)
    {
        for (const GSize& size : sizes) {
            // Owned by the panel through the constructor argument; barButtons merely lists it for
            // the layout.
            auto* component = new GcLabel(this);
            component->setSize(size);
            barButtons().push_back(component);
        }
    }
};

// Owns the panel it is given and lends it out as a plain pointer, so the panel and its components
// go with the tool.
class PanelTool : public ToolMode {
public:
    explicit PanelTool(ToolParamsDlg* panel) : m_panel(panel) {}
    ToolModeID id() const override { return ToolPaintBrush; }
    uint8_t category() const override { return 2; }
    GString name() const override { return "Paint"; }
    ToolParamsDlg* optionPanel() override { return m_panel.get(); }

private:
    std::unique_ptr<ToolParamsDlg> m_panel;
};

struct Layout {
    int x, y;
    bool visible;
};

// Reads the place back from the component itself, after the bar has moved it.
Layout layoutOf(const GcComponent* c)
{
    return {c->getBounds().left, c->getBounds().top, c->isVisible()};
}

}  // namespace

// ----------------------------------------------------------------------------

TEST(ToolParamsDlg, SelectionOperation)
{
    PanelHost host;
    AllPartsDlg panel;
    EXPECT_EQ(panel.selectionOperation(), 0);
    EXPECT_TRUE(panel.newButton()->isDown());
    EXPECT_EQ(panel.newButton()->getHint(), "Neue Auswahl");
    EXPECT_EQ(panel.addButton()->getHint(), "Der Auswahl hinzufügen");
    EXPECT_EQ(panel.subtractButton()->getHint(), "Von Auswahl abziehen");
    // Goes the way of a click, so the change of the button state is covered as well as the value.
    panel.addButton()->press();
    EXPECT_EQ(panel.selectionOperation(), 1);
    EXPECT_FALSE(panel.newButton()->isDown());
    const struct {
        int set, expected;
    } table[] = {{2, 2}, {3, 2}, {-1, 2}, {0, 0}, {1, 1}, {7, 1}};
    // The rows build on each other: 3 and -1 come after 2 and must leave it, and 7 comes after 1.
    // A value outside 0 to 2 is ignored, not clamped.
    for (const auto& row : table) {
        panel.setSelectionOperation(row.set);
        EXPECT_EQ(panel.selectionOperation(), row.expected) << row.set;
        // Counts the pressed buttons: exactly one is down at a time, also after a refused value.
        const int down = int(panel.newButton()->isDown()) + int(panel.addButton()->isDown()) +
                         int(panel.subtractButton()->isDown());
        EXPECT_EQ(down, 1) << row.set;
    }
}

TEST(ToolParamsDlg, BlendModeAndTransparency)
{
    PanelHost host;
    AllPartsDlg panel;
    EXPECT_EQ(panel.mixOp(), 0);
    EXPECT_EQ(panel.transparency(), 100);
    GcComboBox* box = panel.mixOpBox();
    EXPECT_EQ(box->getItemCount(), 19);
    EXPECT_EQ(box->getText(), "Normal");
    EXPECT_EQ(box->getWidth(), 110);
    EXPECT_EQ(box->getHeight(), 21);
    EXPECT_EQ(box->getHint(), "Gibt an wie Malebene und Untergrund verbunden werden");
    GcNumEdit* edit = panel.transparencyEdit();
    EXPECT_EQ(edit->getWidth(), 37);
    EXPECT_EQ(edit->getHeight(), 23);
    EXPECT_EQ(edit->getHint(), "Transparenz der Malebene");
    // What is typed is limited to 0 to 100 and its fraction cut off, so 55.7 gives 55 and not 56.
    const struct {
        double typed;
        int kept;
    } table[] = {{0, 0}, {55.7, 55}, {140, 100}, {-3, 0}, {100, 100}};
    for (const auto& row : table) {
        edit->setValue(row.typed);
        EXPECT_EQ(panel.transparency(), row.kept) << row.typed;
    }
    // The last of the 19 entries; the index in the box is the blend mode itself.
    box->setItemIndex(18, false);
    EXPECT_EQ(panel.mixOp(), 18);
    EXPECT_EQ(box->getText(), "Blau");
}

TEST(ToolParamsDlg, TolerancesKeptApartForEachMode)
{
    PanelHost host;
    AllPartsDlg panel;
    // A new panel starts in the HSB mode with 33 for all three.
    const auto params = panel.toleranceParams();
    EXPECT_EQ(params.colour, 0u);
    EXPECT_EQ(params.tolerance1, 33);
    EXPECT_EQ(params.tolerance2, 33);
    EXPECT_EQ(params.tolerance3, 33);
    EXPECT_TRUE(params.hsb);
    EXPECT_EQ(panel.captionLabel()->getLabelText(), "Toleranz");
    EXPECT_EQ(panel.modeBox()->getWidth(), 59);
    EXPECT_EQ(panel.edit(0)->getWidth(), 30);
    EXPECT_EQ(panel.edit(0)->getHeight(), 23);

    // Joins the three labels, so that one comparison covers them and their order.
    auto labels = [&] {
        return std::string(panel.label(0)->getLabelText().c_str()) + "|" + panel.label(1)->getLabelText().c_str() + "|" +
               panel.label(2)->getLabelText().c_str();
    };
    // The fourth number is the mode, 1 for HSB and 0 for RGB.
    auto values = [&] {
        const auto p = panel.toleranceParams();
        return std::vector<int>{p.tolerance1, p.tolerance2, p.tolerance3, int(p.hsb)};
    };
    EXPECT_EQ(labels(), "Farbton|Sättigung|Helligkeit");
    // Each row: the mode chosen as a user does (the callback relays the bar
    // out), then what the panel shows; 50 typed into the first RGB edit.
    const struct {
        int mode;
        int typeFirst;
        std::vector<int> shown;
        const char* labels;
    } table[] = {
        {0, 50, {10, 10, 10, 0}, "Rot|Grün|Blau"},
        {1, -1, {33, 33, 33, 1}, "Farbton|Sättigung|Helligkeit"},
        {0, -1, {50, 10, 10, 0}, "Rot|Grün|Blau"},
        {1, 7, {33, 33, 33, 1}, "Farbton|Sättigung|Helligkeit"},
        {0, -1, {50, 10, 10, 0}, "Rot|Grün|Blau"},
        {1, -1, {7, 33, 33, 1}, "Farbton|Sättigung|Helligkeit"},
    };
    int relayouts = 0;
    for (const auto& row : table) {
        // Choosing the entry in code does not ask for a layout; the callback on the next line
        // does, which is why the count rises by one per row.
        panel.modeBox()->setItemIndex(row.mode, false);
        panel.onModeChanged(panel.modeBox());
        ++relayouts;
        EXPECT_EQ(host.relayouts, relayouts);
        EXPECT_EQ(labels(), row.labels);
        EXPECT_EQ(values(), row.shown) << row.mode;
        // Typed after the row was checked, so it shows when its mode returns: the 50 of row 0 in
        // row 2, the 7 of row 3 in row 5. The other mode's values stay as they were in between.
        if (row.typeFirst >= 0)
            panel.edit(0)->setValue(row.typeFirst);
    }
}

TEST(ToolParamsDlg, EnablingRelayoutAndDividers)
{
    PanelHost host;
    AllPartsDlg panel;
    // The list takes parts of three different bases, so enabling must work for any kind of
    // component.
    panel.barButtons() = {panel.newButton(), panel.mixOpBox(), panel.edit(0)};
    panel.setButtonsEnabled(false);
    for (GcComponent* c : panel.barButtons())
        EXPECT_FALSE(c->isEnabled());
    panel.setButtonsEnabled(true);
    for (GcComponent* c : panel.barButtons())
        EXPECT_TRUE(c->isEnabled());
    panel.relayoutBar();
    EXPECT_EQ(host.relayouts, 1);
    // Without a skin the divider is an empty image owned by the panel.
    GcComponent* divider = panel.createDivider();
    EXPECT_TRUE(panel.getOwnedComponents().contains(divider));
    // Deleting a panel through either base deletes all of it.
    std::unique_ptr<SelToolModeDlg> asSel(new AllPartsDlg);
    // SelToolModeDlg is not the first base, so deleting through it needs a virtual destructor to
    // reach the whole object.
    asSel.reset();
    std::unique_ptr<ToolParamsDlg> asBase(new AllPartsDlg);
    asBase.reset();
}

TEST(ToolParamsTb, LayoutByTheFormula)
{
    PanelHost host;
    ToolParamsTb bar(nullptr);
    bar.setSize(GSize(800, 33));
    // Both sizes enter the expected positions and so are fixed before setPanel lays out the bar.
    bar.okButton()->setSize(GSize(24, 24));
    bar.cancelButton()->setSize(GSize(24, 24));
    // Two components 20 and 30 wide; a combo 21 high and an edit 23 high.
    PanelTool tool(new SizedDlg({GSize(20, 10), GSize(30, 21), GSize(37, 23)}));
    bar.setPanel(&tool);
    const auto& items = tool.optionPanel()->barButtons();
    const struct {
        int x, y;
    } expected[] = {{52, 11}, {76, 6}, {110, 5}};
    for (size_t i = 0; i < items.size(); ++i) {
        const Layout l = layoutOf(items[i]);
        EXPECT_EQ(l.x, expected[i].x) << i;
        EXPECT_EQ(l.y, expected[i].y) << i;
        EXPECT_TRUE(l.visible);
        // The panel still owns the component; the bar becomes its parent for display.
        EXPECT_EQ(items[i]->getParent(), &bar);
    }
    // Counted from the right edge with gaps of 5: 800 - 5 - 24 = 771 for Cancel, then 771 - 5 - 24
    // = 742 for OK.
    EXPECT_EQ(layoutOf(bar.okButton()).x, 742);
    EXPECT_EQ(layoutOf(bar.cancelButton()).x, 771);
    EXPECT_EQ(layoutOf(bar.okButton()).y, 4);
    // Placed but hidden: they appear with showOkCancel, not with a panel.
    EXPECT_FALSE(bar.okButton()->isVisible());
    EXPECT_FALSE(bar.cancelButton()->isVisible());
}

TEST(ToolParamsTb, SwitchingPanelsHidesTheOldControls)
{
    PanelHost host;
    ToolParamsTb bar(nullptr);
    bar.setSize(GSize(300, 33));
    PanelTool paint(new AllPartsDlg);
    auto* all = static_cast<AllPartsDlg*>(paint.optionPanel());
    // Set before setPanel, which reads the list to place the components.
    all->barButtons() = {all->newButton(), all->mixOpBox(), all->transparencyEdit()};
    PanelTool zoom(new SizedDlg({GSize(24, 24), GSize(24, 24)}));
    // The extras follow the panel's components and go with their panel.
    auto* extra = new GcLabel(paint.optionPanel());
    extra->setSize(GSize(40, 13));
    paint.optionPanel()->extraComponents().push_back(extra);

    bar.setPanel(&paint);
    // The button has no width here, hence the 0; the box is 110 wide and the edit 37, which puts
    // the extra at 211.
    EXPECT_EQ(layoutOf(extra).x, 52 + 0 + 4 + 110 + 4 + 37 + 4);
    EXPECT_TRUE(extra->isVisible());
    bar.setPanel(&zoom);
    // The old panel's components still exist, as the tool owns them; a switch hides them and does
    // not delete them.
    for (GcComponent* c : paint.optionPanel()->barButtons())
        EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(extra->isVisible());
    const auto& zoomItems = zoom.optionPanel()->barButtons();
    EXPECT_EQ(layoutOf(zoomItems[0]).x, 52);
    // 52 + 24 + 4, with nothing left over from the wider panel before.
    EXPECT_EQ(layoutOf(zoomItems[1]).x, 80);
    EXPECT_TRUE(zoomItems[0]->isVisible());
    // No tool: nothing moves; a tool without panel shows no components.
    bar.setPanel(nullptr);
    EXPECT_EQ(bar.getTool(), nullptr);
    EXPECT_FALSE(zoomItems[0]->isVisible());
}

TEST(ToolParamsTb, OkAndCancelEndOnlyToolSessions)
{
    PanelHost host;
    // Must stay installed for the whole test, since the sessions started below are run with these
    // doubles.
    doubles::InstalledSessionDoubles sessions;
    ToolParamsTb bar(nullptr);
    bar.setSize(GSize(800, 33));
    GH::Picture picture(GSize(200, 150));
    ASSERT_TRUE(picture.beginDefaultSession());
    host.shown = &picture;

    // The mend: shown, but the top session is the default one.
    for (GcButton* button : {bar.okButton(), bar.cancelButton()}) {
        // Repeated for each button, as the click before has hidden both.
        bar.showOkCancel("a", "b");
        EXPECT_TRUE(bar.okButton()->isVisible());
        EXPECT_EQ(bar.okButton()->getHint(), "a");
        EXPECT_EQ(bar.cancelButton()->getHint(), "b");
        button->press();
        // Were the default session ended by the click, this would stop the test before the pointer
        // is used.
        ASSERT_NE(picture.currentModalSession(), nullptr);
        EXPECT_EQ(picture.currentModalSession()->typeId(), GH::kSessionDefaultModal);
        EXPECT_FALSE(bar.okButton()->isVisible());
        EXPECT_FALSE(bar.cancelButton()->isVisible());
    }
    // Without an active picture the click only hides them.
    host.shown = nullptr;
    bar.showOkCancel("a", "b");
    bar.okButton()->press();
    EXPECT_FALSE(bar.okButton()->isVisible());
    host.shown = &picture;

    // A crop session: Cancel leaves the picture, OK crops it with one entry.
    doubles::CropToolDouble crop;
    // Left, top, right and bottom: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    crop.rect = ClipRect(10, 20, 110, 70);
    // The session is handed to the picture, while crop remains a local of the test and has to
    // outlive the session that was given its address.
    ASSERT_TRUE(picture.beginModalSession(new GH::CropModalSession(&picture, &crop)));
    bar.showOkCancel("Freistellungsvorgang bestätigen", "Freistellungsvorgang abbrechen");
    bar.cancelButton()->press();
    EXPECT_EQ(picture.size(), GSize(200, 150));
    // The crop session is gone and the default one beneath it is on top again.
    EXPECT_EQ(picture.currentModalSession()->typeId(), GH::kSessionDefaultModal);
    EXPECT_FALSE(bar.cancelButton()->isVisible());
    // Cancel has ended the first crop session, so OK needs a new one.
    ASSERT_TRUE(picture.beginModalSession(new GH::CropModalSession(&picture, &crop)));
    bar.showOkCancel("Freistellungsvorgang bestätigen", "Freistellungsvorgang abbrechen");
    bar.okButton()->press();
    EXPECT_EQ(picture.size(), GSize(100, 50));
    // Session 0 is the default one, whose undo list receives the crop. A single entry also shows
    // that the cancelled attempt left none.
    EXPECT_EQ(picture.sessions()[0]->undoList().size(), 1u);
    EXPECT_FALSE(bar.okButton()->isVisible());
}
