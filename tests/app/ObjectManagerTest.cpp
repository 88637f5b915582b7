// The object manager: the thumbnail box, the mix-operation list, the eye
// column that cannot be selected, the controls of the background and of an
// object, the eye clicks (refused for the only visible layer, the selection
// moved off the active layer first, another layer hidden directly), a long
// name cut with "...", the slider's drag as one undo step, the list from the
// string table, and the controls following an undone change.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GModule.h"
#include "GResString.h"
#include "GcTrackBar.h"
#include "Layer.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFramePanel.h"
#include "PlatModal.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "ViewTestSupport.h"

namespace {

// The least a frame panel needs from its host: changes of the maximized state are ignored and
// every picture may close, so no question interrupts a test.
class NoFrameHost : public PictureFrameHost {
public:
    void setFramesMaximized(bool) override {}
    bool canClosePicture(TPicFrame*) override { return true; }
};

// The main window as the object manager sees it; it writes down the calls
// and shows or hides the layer as the main window does.
class Host : public ObjectManagerHost {
public:
    // Follows the frame, so the picture and its window cannot disagree; without a frame there is
    // no picture either.
    GH::Picture* activePicture() const override { return frame ? frame->getPicture() : nullptr; }
    TPicFrame* activePictureFrame() const override { return frame; }
    // Writes the call down as layer index and 1 or 0, for example "visible 3 0" for hiding layer
    // 3, and then changes the layer, because the tests also look at the visibility that results.
    void setLayerVisible(GH::Layer* layer, bool visible) override
    {
        calls.push_back("visible " + std::to_string(layer->index()) + " " + (visible ? "1" : "0"));
        layer->setVisible(visible);
    }
    void showContextMenu(const GPoint& p) override
    {
        calls.push_back("menu " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // Not owned here: the fixture sets it in SetUp and deletes the window in TearDown.
    TPicFrame* frame = nullptr;
    std::vector<std::string> calls;
};

// Keeps the texts of the message boxes and takes their default answer.
class BoxTexts {
public:
    // Installs the hook and keeps the one it replaces. The text is copied before it is cleared in
    // the loop. Modal loops of other kinds get their default answer as well but leave no text.
    BoxTexts()
    {
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            if (loop.kind == plat::ModalKind::MessageBox) {
                texts.push_back(loop.logText);
                loop.logText.clear();
            }
            plat::takeModalDefault(loop);
        });
    }
    // Gives the earlier hook back. The hook captures this object, so it must not stay installed
    // after the object is gone.
    ~BoxTexts() { plat::setModalHook(std::move(m_previous)); }
    std::vector<std::string> texts;

private:
    plat::ModalHook m_previous;
};

// A picture of 60 x 40 with three objects (layers 1 to 3, layer 3 active)
// in a picture window, and the object manager shown on it.
class ObjectManagerFixture : public ::testing::Test {
protected:
    // Builds from the outside in: module and application, the form, the panel inside it, the
    // picture with its window, and last the object manager, which needs the host's frame to be set
    // already.
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        views = std::make_unique<viewtest::ScopedPictureViews>();
        main = std::make_unique<TForm>(nullptr);
        main->SetBorderStyle(bsNone);
        main->SetBounds(0, 0, 1000, 700);
        main->Show();
        panel = std::make_unique<GcPictureFramePanel>(nullptr, &frameHost);
        panel->setBounds(0, 0, 700, 600);
        panel->setNativeParent(main.get());
        auto* picture = new GH::Picture(GSize(60, 40));
        for (int i = 1; i <= 3; ++i) {
            // Layer i lies at (5i, 3i) and gets the base colour times i, wrapped to 32 bits: layer
            // 2 has 0xFE204060 and layer 3 has 0xFD306090, so the layers differ in colour as well
            // as in place.
            GH::Layer* o = viewtest::addObject(*picture, GPoint(i * 5, i * 3), 20, 10, 0xFF102030u * uint32_t(i));
            o->setName(GString(("Objekt " + std::to_string(i)).c_str()));
        }
        // The 20 is what the transparency controls must show once layer 2 is selected, and what
        // undoing a slider drag must bring back.
        picture->layer(2)->setTransparency(20);
        picture->setActiveLayer(3);
        picture->beginDefaultSession();
        host.frame = new TPicFrame(nullptr, picture, panel.get());
        panel->addFrame(host.frame);
        host.frame->show();
        om = new TObjectManager(nullptr);
        om->setHost(&host);
        om->SetParent(main.get());
        om->SetBounds(710, 0, TObjectManager::kDesignClientWidth, TObjectManager::kDesignClientHeight);
        om->Show();
        om->setPicture(picture);
        Application->ProcessMessages();
    }
    // The object manager goes first because it works on the host and the picture. The window
    // leaves the panel before it is deleted, and the panel lets go of its native parent before the
    // form is destroyed.
    void TearDown() override
    {
        delete om;
        panel->removeFrame(host.frame);
        delete host.frame;
        panel->setNativeParent(nullptr);
        panel.reset();
        main.reset();
        Application->ProcessMessages();
    }
    GH::Picture* picture() const { return host.frame->getPicture(); }
    // The eye or the name of a layer's row, as the grid's press gives it.
    void press(int layerIndex, int col, TMouseButton button = mbLeft)
    {
        // Aims at the middle of the cell and calls the grid's handler directly, without a mouse
        // message. The layer index is turned into a row first, since the rows run the other way
        // round.
        const TRect r = om->ObjectGrid->CellRect(col, om->rowOfLayer(layerIndex));
        om->ObjectGridMouseDown(om->ObjectGrid, button, TShiftState(), (r.Left + r.Right) / 2,
                                (r.Top + r.Bottom) / 2);
    }
    // One entry for each layer, by layer index and not by row, so it compares directly with the
    // visible lists of the eye cases.
    std::vector<bool> visibility() const
    {
        std::vector<bool> v;
        for (int i = 0; i < picture()->layerCount(); ++i)
            v.push_back(picture()->layer(i)->isVisible());
        return v;
    }
    // True when all five controls are in the asked state. A mixture is false for either argument,
    // so a control that was forgotten shows up both ways.
    bool controlsEnabled(bool enabled) const
    {
        return om->ModeBox->GetEnabled() == enabled && om->transEdit()->GetEnabled() == enabled &&
               om->transSlider()->isEnabled() == enabled && om->Label1->GetEnabled() == enabled &&
               om->Label2->GetEnabled() == enabled;
    }

    NoFrameHost frameHost;
    Host host;
    std::unique_ptr<viewtest::ScopedPictureViews> views;
    std::unique_ptr<TForm> main;
    std::unique_ptr<GcPictureFramePanel> panel;
    TObjectManager* om = nullptr;
};

TEST(ObjectManagerBox, ThumbnailBoxesFollowTheRatio)
{
    struct Case {
        GSize picture, box;
    };
    // The largest picture that fits into 32 x 20 at the same ratio, fractions dropped, and no side
    // below 1. 640 x 480 fills the height and gets 20 * 640 / 480 = 26.6, so 26; 1000 x 100 fills
    // the width and gets 32 * 100 / 1000 = 3.2, so 3; 10 x 1000 would be 0.2 wide and gets 1.
    const Case cases[] = {
        {GSize(640, 480), GSize(26, 20)},  {GSize(1000, 100), GSize(32, 3)}, {GSize(10, 1000), GSize(1, 20)},
        {GSize(640, 400), GSize(32, 20)},  {GSize(8, 5), GSize(32, 20)},     {GSize(159, 100), GSize(31, 20)},
        {GSize(100000, 1), GSize(32, 1)},  {GSize(1, 100000), GSize(1, 20)}, {GSize(1, 1), GSize(20, 20)},
        {GSize(65535, 65535), GSize(20, 20)},
    };
    for (const Case& c : cases) {
        const GSize box = TObjectManager::thumbnailBox(c.picture);
        EXPECT_EQ(box.width, c.box.width) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(box.height, c.box.height) << c.picture.width << "x" << c.picture.height;
    }
}

TEST_F(ObjectManagerFixture, ListsTheMixOperationsOfTheStringTableTopmostLayerFirst)
{
    ASSERT_EQ(om->ModeBox->GetItems()->GetCount(), 19);
    EXPECT_EQ(om->ModeBox->GetItems()->Get(0), AnsiString("Normal"));
    EXPECT_EQ(om->ModeBox->GetItems()->Get(3), AnsiString("Multiplikation"));
    EXPECT_EQ(om->ModeBox->GetItems()->Get(10), AnsiString("Sättigung"));
    EXPECT_EQ(om->ModeBox->GetItems()->Get(18), AnsiString("Blau"));
    EXPECT_EQ(om->Label1->GetCaption(), AnsiString("Verbinden:"));
    EXPECT_EQ(om->Label2->GetCaption(), AnsiString("Transparenz:"));
    // Three objects and the background make four rows. The row is 3 minus the layer index: layer 3
    // is in row 0 and the background in row 3.
    EXPECT_EQ(om->ObjectGrid->GetRowCount(), 4);
    EXPECT_EQ(om->layerOfRow(0), 3);
    EXPECT_EQ(om->layerOfRow(3), 0);
    EXPECT_EQ(om->selectedIndex(), 3);
    EXPECT_EQ(om->ObjectGrid->GetRow(), 0);
    // Mix operation 3 chosen for the active object: one undoable change.
    om->ModeBox->SetItemIndex(3);
    om->ModeBoxChange(om->ModeBox);
    // The position in the box is used directly as the number of the mix operation, so the order of
    // the entries must match those numbers.
    EXPECT_EQ(int(picture()->layer(3)->mixOp()), 3);
    EXPECT_TRUE(picture()->undo());
    EXPECT_EQ(int(picture()->layer(3)->mixOp()), 0);
}

TEST_F(ObjectManagerFixture, TheEyeColumnCannotBeSelected)
{
    bool can = true;
    // The flag starts as true and is false for the second call, so both results must come from the
    // handler and not from the value passed in.
    om->ObjectGridSelectCell(om->ObjectGrid, 0, 1, can);
    EXPECT_FALSE(can);
    om->ObjectGridSelectCell(om->ObjectGrid, 1, 1, can);
    EXPECT_TRUE(can);
    om->ObjectGrid->SetCol(0);
    // Setting the column in code is held to the same rule: the grid stays on the name column.
    EXPECT_EQ(om->ObjectGrid->GetCol(), 1);
}

TEST_F(ObjectManagerFixture, TheBackgroundRowDisablesTheControlsAnObjectRowEnablesThem)
{
    EXPECT_TRUE(controlsEnabled(true));
    // Layer 0 is the background, the one row for which the mix operation and the transparency are
    // switched off.
    press(0, 1);
    EXPECT_EQ(picture()->activeLayerIndex(), 0);
    EXPECT_EQ(om->selectedIndex(), 0);
    EXPECT_TRUE(controlsEnabled(false));
    press(2, 1);
    EXPECT_EQ(picture()->activeLayerIndex(), 2);
    EXPECT_TRUE(controlsEnabled(true));
    EXPECT_EQ(om->transEdit()->GetPosition(), 20);
    EXPECT_EQ(om->transSlider()->getPosition(), 20);
    // Choosing rows by their names goes straight to the picture and asks nothing of the host.
    EXPECT_TRUE(host.calls.empty());
    // The right button asks for the picture window's menu at the pointer.
    press(1, 1, mbRight);
    // The same cell centre that press() uses, turned into screen coordinates, is what the host
    // must have received. The press was on layer 1, yet layer 2 stays active: the right button
    // does not select.
    const TRect r = om->ObjectGrid->CellRect(1, om->rowOfLayer(1));
    const TPoint at = om->ObjectGrid->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"menu " + std::to_string(at.x) + "," + std::to_string(at.y)}));
    EXPECT_EQ(picture()->activeLayerIndex(), 2);
}

TEST_F(ObjectManagerFixture, EyeClicksKeepOneLayerVisibleAndMoveTheSelectionOffTheActiveLayer)
{
    const std::string refusal = LoadRStr(49748).c_str();
    struct Case {
        const char* what;
        std::vector<bool> visible;  // layers 0 to 3
        int active;
        int clicked;
        std::vector<std::string> calls;
        int activeAfter;
        bool refused;
    };
    // When the active layer is hidden, the selection goes to the lowest layer that is still
    // visible: with layers 1 to 3 visible, hiding 3 selects 1; with 0, 2 and 3 visible, hiding 2
    // selects 0.
    const Case cases[] = {
        {"the only visible layer", {false, false, false, true}, 3, 3, {}, 3, true},
        {"the only visible background", {true, false, false, false}, 0, 0, {}, 0, true},
        {"the active layer", {false, true, true, true}, 3, 3, {"visible 3 0"}, 1, false},
        {"the active layer over the background", {true, false, true, true}, 2, 2, {"visible 2 0"}, 0, false},
        {"a layer that is not current", {false, false, true, false}, 3, 2, {"visible 2 0"}, 3, false},
        {"a hidden active layer", {true, false, false, false}, 3, 3, {"visible 3 1"}, 3, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            picture()->layer(i)->setVisible(c.visible[std::size_t(i)]);
        picture()->setActiveLayer(c.active);
        om->refresh();
        // The visibility was set on the layers directly and the list refreshed by hand; clearing
        // the calls here makes sure that what is compared below comes from the click.
        host.calls.clear();
        // Made anew for each case, so the count of texts belongs to this click alone.
        BoxTexts boxes;
        press(c.clicked, 0);
        EXPECT_EQ(host.calls, c.calls) << c.what;
        EXPECT_EQ(picture()->activeLayerIndex(), c.activeAfter) << c.what;
        EXPECT_EQ(om->selectedIndex(), c.activeAfter) << c.what;
        if (c.refused) {
            // A refusal must leave the visibility of every layer as it was and show one box that
            // contains the text from the string table.
            EXPECT_EQ(visibility(), c.visible) << c.what;
            ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
            EXPECT_NE(boxes.texts[0].find(refusal), std::string::npos) << c.what;
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << c.what;
        }
    }
}

TEST_F(ObjectManagerFixture, ALongNameEndsInDotsInsideItsCell)
{
    TCanvas* canvas = om->ObjectGrid->GetCanvas();
    // Widths depend on the font, so the canvas gets the grid's font before anything is measured on
    // it.
    canvas->SetFont(om->ObjectGrid->GetFont());
    const TObjectManager::RowLayout l = om->rowLayout(0);
    EXPECT_EQ(l.nameAvailable, TObjectManager::kLayerColumnWidth - TObjectManager::kThumbStripWidth - 2);
    const GString name("Ein Objekt mit einem Namen, der viel zu lang für die Zelle ist");
    const GString shown = TObjectManager::shortenedName(canvas, name, l.nameAvailable);
    const std::string s = shown.c_str();
    // Guards the subtraction below, which would wrap for a shorter string, and makes sure that
    // something of the name is left before the dots.
    ASSERT_GT(s.size(), 3u);
    EXPECT_EQ(s.substr(s.size() - 3), "...");
    EXPECT_EQ(std::string(name.c_str()).compare(0, s.size() - 3, s, 0, s.size() - 3), 0);
    EXPECT_LE(canvas->TextWidth(shown.c_str()), l.nameAvailable);
    // One more character would not fit.
    const std::string longer = std::string(name.c_str()).substr(0, s.size() - 2) + "...";
    // The longer text keeps s.size() - 2 bytes of the name where the shown one keeps s.size() - 3.
    // That it is too wide proves that no more was cut than necessary.
    EXPECT_GT(canvas->TextWidth(longer.c_str()), l.nameAvailable);
    EXPECT_EQ(TObjectManager::shortenedName(canvas, GString("Kurz"), l.nameAvailable), GString("Kurz"));
    // With no room at all the name comes back whole instead of as bare dots.
    EXPECT_EQ(TObjectManager::shortenedName(canvas, name, 0), name);
    // The name ends in the cell: at the strip's right plus 2, within the cell.
    EXPECT_EQ(l.namePosition.x, l.layerCell.Left + TObjectManager::kThumbStripWidth + 2);
    EXPECT_LE(l.namePosition.x + canvas->TextWidth(shown.c_str()), l.layerCell.Right);
}

TEST_F(ObjectManagerFixture, DraggingTheSliderIsOneUndoStepBackToWhereItStarted)
{
    press(2, 1);
    GcTrackBar* slider = om->transSlider();
    ASSERT_EQ(slider->getPosition(), 20);
    const int steps = picture()->undoSteps();
    const int thumb = slider->getThumbBitmap()->GetWidth();
    // The distance the thumb's left edge can move. The pointer holds the thumb by its middle, so
    // the position for 70 percent is 70 percent of this distance plus half a thumb.
    const int travel = slider->getWidth() - thumb;
    // The pointer where the thumb is, then 70 percent of the travel on.
    const int x0 = slider->getThumbX() + thumb / 2;
    slider->mouseDown(TShiftState() << ssLeft, GPoint(x0, 5));
    slider->mouseMove(TShiftState() << ssLeft, GPoint(x0 + travel / 4, 5));
    slider->mouseMove(TShiftState() << ssLeft, GPoint(travel * 70 / 100 + thumb / 2, 5));
    // While the button is down the layer already follows the slider, but no undo step is added;
    // the step comes with the release.
    EXPECT_EQ(picture()->undoSteps(), steps);
    const int end = slider->getPosition();
    // The slider moves in whole pixels, so the value may miss 70 slightly; from here on the value
    // really reached is compared.
    EXPECT_NEAR(end, 70, 2);
    EXPECT_EQ(picture()->layer(2)->transparency(), end);
    slider->mouseUp(TShiftState(), GPoint(travel * 70 / 100 + thumb / 2, 5));
    EXPECT_EQ(picture()->undoSteps(), steps + 1);
    EXPECT_EQ(picture()->layer(2)->transparency(), end);
    EXPECT_EQ(om->transEdit()->GetPosition(), end);
    ASSERT_TRUE(picture()->undo());
    // Undo goes back to the value before the press and not to one passed during the drag.
    EXPECT_EQ(picture()->layer(2)->transparency(), 20);
    // The picture's change reaches the list as the main window passes it on.
    om->layerChanged(2, false);
    EXPECT_EQ(om->transSlider()->getPosition(), 20);
    EXPECT_EQ(om->transEdit()->GetPosition(), 20);
    // A press on the thumb may move it by the slider's quantum: still one
    // step, and undone it gives back what the layer had.
    const int before = picture()->undoSteps();
    slider->mouseDown(TShiftState() << ssLeft, GPoint(slider->getThumbX() + thumb / 2, 5));
    slider->mouseUp(TShiftState(), GPoint(slider->getThumbX() + thumb / 2, 5));
    EXPECT_LE(picture()->undoSteps(), before + 1);
    if (picture()->undoSteps() == before + 1) {
        ASSERT_TRUE(picture()->undo());
        EXPECT_EQ(picture()->layer(2)->transparency(), 20);
    }
}

TEST_F(ObjectManagerFixture, WithoutAPictureTheListIsEmptyAndTheControlsOff)
{
    // With no picture there is no layer behind any row. A press, a change notice and a selection
    // must all be harmless, as must whatever they leave in the message queue.
    om->setPicture(nullptr);
    EXPECT_TRUE(controlsEnabled(false));
    press(0, 1);
    EXPECT_TRUE(host.calls.empty());
    om->layerChanged(1, true);
    om->select(2);
    Application->ProcessMessages();
}

}  // namespace
