// The main window's edit, picture and object commands, its start-up offers,
// the tutorial commands and the online update.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BrushModel.h"
#include "BrushSrv.h"
#include "Clipboard.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "GIniFile.h"
#include "GSharedMemory.h"
#include "GStream.h"
#include "GTimer.h"
#include "GcButton.h"
#include "GcMessageDlg.h"
#include "GcTextBlock.h"
#include "GcToolBar.h"
#include "GeometryDialogs.h"
#include "SizeDlg.h"
#include "Layer.h"
#include "LayoutPrint.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "PixMapARGB32.h"
#include "Picture.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "PlatNamedObjects.h"
#include "PlatPrinter.h"
#include "ScratchDir.h"
#include "Selection.h"
#include "Session.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "StandInDialog.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "Tutor.h"
#include "UpdateClient.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclPrinters.h"

namespace {

using coretest::coreFormSkin;
using coretest::ProgramFolder;

// Runs one step in each modal loop entered while it lives, with the window
// the loop serves; loops beyond the steps take their default.
class DialogAnswers {
public:
    using Step = std::function<void(plat::ModalLoop&)>;
    // The hook captures this object, so it must stay at its address and outlive the loops it is
    // meant to answer. The tests declare it as a local just before the call that opens the dialog.
    explicit DialogAnswers(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        // setModalHook hands back the hook it replaces, which is kept for the destructor. The
        // index is raised before a step runs, so a second dialog opened from inside a step would
        // get the following step and not the same one again.
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            ++loops;
            if (m_next < m_steps.size())
                m_steps[m_next++](loop);
            else
                plat::takeModalDefault(loop);
        });
    }
    // Putting the earlier hook back lets objects nest, provided they end in reverse order of
    // creation.
    ~DialogAnswers() { plat::setModalHook(std::move(m_previous)); }
    // Counts each loop the hook sees, including those beyond the list, so a test can prove that no
    // dialog came up by expecting 0.
    int loops = 0;

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    plat::ModalHook m_previous;
};

// Yields null when the loop's window belongs to another dialog class, since dynamic_cast gives
// null for a wrong type as well as for a null control. Callers check the result before using it.
template <class Dialog>
Dialog* dialogOf(plat::ModalLoop& loop)
{
    return dynamic_cast<Dialog*>(TWinControl::FindControl(loop.window));
}

// Fills the stand-in's fields, then presses OK.
template <class Dialog>
DialogAnswers::Step fillAndOk(std::function<void(Dialog&)> fill)
{
    // The function is captured by value because the step runs long after fillAndOk has returned. A
    // failed ASSERT leaves only this lambda: the test goes on, but no OK is scheduled for that
    // loop.
    return [fill](plat::ModalLoop& loop) {
        Dialog* d = dialogOf<Dialog>(loop);
        ASSERT_NE(d, nullptr);
        fill(*d);
        // The fields are filled before the press is scheduled, so the dialog reads the new values
        // when it handles OK.
        plat::scheduleModalAnswer(loop, {plat::ModalAction::clickCaption("OK")});
    };
}

// Posts a move, a press and a release at one screen point. The events are only queued here; the
// modal loop handles them once the step has returned.
void clickAt(const GPoint& screen)
{
    // The clock is static and runs on across calls, so stamps keep rising. The first click gets
    // 1600, 2200 and 2800, the next one starts at 3400, and two clicks never share a time.
    static uint32_t time = 1000;
    for (auto type :
         {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown, plat::InputEvent::Type::ButtonUp}) {
        plat::InputEvent e;
        e.type = type;
        e.x = screen.x;
        e.y = screen.y;
        e.time = (time += 600);
        plat::postInput(e);
    }
}

// A message dialog's text, then the button of the kind pressed.
DialogAnswers::Step answerMessage(int kind, std::string* text)
{
    // The text is written through the pointer while the dialog is up, so the string must outlive
    // the loop. Null is accepted when the wording doesn't matter.
    return [kind, text](plat::ModalLoop& loop) {
        auto* d = dialogOf<GcMessageDlg>(loop);
        ASSERT_NE(d, nullptr);
        if (text)
            *text = d->getTextBlock()->getText().c_str();
        // Only the low byte of a tag holds the button's kind, so a tag of 0x104 would match kind
        // 4. Bits above it are masked off before comparing.
        for (GcComponent* b : d->getButtons())
            if ((b->tag & 0xFF) == kind) {
                const GRect r = b->getBounds();
                // Button bounds are relative to the dialog, while input events carry screen
                // coordinates. Hence the middle of the button, for example 20 for edges at 10 and
                // 30, is converted before the click is posted.
                clickAt(d->clientToScreen(GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
                return;
            }
        ADD_FAILURE() << "no button of kind " << kind;
    };
}

// Turns a picture into the bytes its own write method produces, so two pictures can be compared in
// one go by what write stores. The buffer is 1 MiB; the 400 x 300 picture used below needs 480000
// bytes at four bytes a pixel. The string is built with an explicit length because the record can
// contain zero bytes.
std::string recordOf(const GH::Picture& picture)
{
    std::vector<uint8_t> block(1 << 20);
    GMemStream stream(block.data(), int(block.size()), 0);
    EXPECT_TRUE(picture.write(stream));
    return std::string(reinterpret_cast<const char*>(block.data()), std::size_t(stream.tell()));
}

// The core over a scratch program folder and the main window over it.
class ShellCommands : public ::testing::Test {
protected:
    // The configuration is a global, so it is reset here to keep one test's settings out of the
    // next.
    void SetUp() override { theConfig = Config(); }
    // Takes down what open() built, in reverse: the window goes while its core still exists, then
    // the skin environment is put back, then the core is released. Several tests call this at the
    // end of each table row and the framework calls it once more. The pointers are null by then,
    // so that repeat has nothing left to delete.
    void TearDown() override
    {
        delete m_form;
        m_form = nullptr;
        skinFormEnv() = m_env;
        theCore = nullptr;
        m_core.reset();
    }

    // Removing the old entry first means the text goes into a fresh file. filesystem::remove just
    // returns false when there is nothing to remove, so the file need not exist beforehand.
    void setInstallCfg(const std::string& text)
    {
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        m_folder.dir().write("Install.cfg", text);
    }
    // Tests call this before open(), because the core takes values from the file as it starts: a
    // stored StartCount of 13 reads as 14 once the core is up.
    void setIni(const std::string& text) { m_folder.dir().write("glimmerhaus.ini", text); }
    std::string iniValue(const char* section, const char* key)
    {
        std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
        return ini->readString(section, key, "<none>").c_str();
    }

    // The order matters: the core starts first, the skin environment is saved before its formSkin
    // is replaced, and the window is built last so that it finds both. Each call needs a
    // TearDown() before the next, as m_form holds just one window.
    TMainForm& open()
    {
        m_core = coretest::startCore();
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        m_form = new TMainForm(Application);
        theMainForm = m_form;
        return *m_form;
    }

    // A w x h picture in a window; with an object of 10 x 8 at (5, 4),
    // which is active.
    GH::Picture* openPicture(int w, int h, bool withObject)
    {
        // The picture is created here and handed to the window through openPictureWindow. Tests
        // keep the returned pointer for looking at it and don't delete it.
        auto* picture = new GH::Picture(GSize(w, h));
        picture->background()->fill(GColor(10, 20, 30, 255));
        if (withObject) {
            auto* object = new GH::Object(GPoint(5, 4), GSize(10, 8), picture);
            object->fill(GColor(200, 100, 50, 255));
            // One red pixel in the corner of an otherwise uniform object makes its pixels uneven,
            // so a mirrored or turned object can be told from an untouched one.
            object->image()->argb()[0] = 0xFFFF0000u;
            picture->insertLayer(object, -1);
            // The background is layer 0, so the inserted object is layer 1, the index the object
            // tests use throughout.
            picture->setActiveLayer(1);
        }
        EXPECT_TRUE(m_form->openPictureWindow(picture));
        return picture;
    }

    // Reads a usage counter by name. Counters belong to the core's log service and carry on
    // through a test, so loops over a table compare with a value taken beforehand.
    int counted(const char* name) const { return theCore->userLogSrv->count(name); }
    int toolId() const { return int(theCore->toolModeSrv->current(false)->id()); }

    ProgramFolder m_folder;
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    TMainForm* m_form = nullptr;
    SkinFormEnv m_env;
};

using EditCommands = ShellCommands;
using StartupOffers = ShellCommands;
using TutorCommands = ShellCommands;

TEST_F(EditCommands, ZoomStepsFollowTheirLists)
{
    // A zoom between two entries goes to the nearest entry on the wanted side: 0.3 goes in to 0.5
    // and out to 0.25. A zoom on an entry moves to its neighbour, as 0.25 goes out to 0.1. At 0.1
    // zooming out stays put, and 0.05, already below the floor, is returned unchanged rather than
    // raised.
    const struct {
        double from, in, out;
    } cases[] = {
        {0.05, 0.1, 0.05}, {0.1, 0.25, 0.1}, {0.2, 0.25, 0.1}, {0.25, 0.5, 0.1}, {0.3, 0.5, 0.25},
        {0.33, 0.5, 0.25}, {0.5, 1.0, 0.25}, {1.0, 2.0, 0.5},  {1.5, 2.0, 1.0},  {2.0, 3.0, 1.0},
        {2.5, 3.0, 1.0},   {3.0, 4.0, 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TMainForm::zoomInStep(c.from), c.in) << c.from;
        EXPECT_DOUBLE_EQ(TMainForm::zoomOutStep(c.from), c.out) << c.from;
    }
    // Walked from 100 % down to the floor and up again through the window.
    TMainForm& f = open();
    openPicture(40, 30, false);
    TPicFrame* frame = f.getActivePictureFrame();
    std::vector<double> seen;
    // Three steps reach 0.1 and the fourth stays there, which is why 0.1 appears twice in the
    // expected list.
    for (int i = 0; i < 4; ++i) {
        f.ZoomOutItemClick(&f);
        seen.push_back(frame->getZoom());
    }
    for (int i = 0; i < 5; ++i) {
        f.ZoomInItemClick(&f);
        seen.push_back(frame->getZoom());
    }
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.25, 0.1, 0.1, 0.25, 0.5, 1.0, 2.0, 3.0}));
    // Four steps out and five in make nine: the step that stayed at the floor is counted too.
    EXPECT_EQ(counted("ViewZoom"), 9);
}

TEST_F(EditCommands, ObjectAndPictureCommandsDoWhatTheirPictureOperationDoes)
{
    using Op = std::function<bool(GH::Picture&)>;
    using Handler = void (TMainForm::*)(TObject*);
    // Each row pairs a menu handler with the picture operation it should amount to. A null counter
    // marks a command for which no count is checked, and moveTool tells whether the command should
    // leave tool 1 selected.
    const struct {
        const char* name;
        Handler handler;
        Op op;
        const char* counter;
        bool moveTool;
    } cases[] = {
        {"ObjFlipHorz", &TMainForm::ObjFlipHorzItemClick, [](GH::Picture& p) { return p.flipLayerHorizontally(1); },
         "ObjMirror", true},
        {"ObjFlipVert", &TMainForm::ObjFlipVertItemClick, [](GH::Picture& p) { return p.flipLayerVertically(1); },
         "ObjMirror", true},
        {"Obj90Left", &TMainForm::Obj90LeftItemClick, [](GH::Picture& p) { return p.rotateLayerLeft(1); },
         "ObjRotateFix", true},
        {"Obj90Right", &TMainForm::Obj90RightItemClick, [](GH::Picture& p) { return p.rotateLayerRight(1); },
         "ObjRotateFix", true},
        {"Obj180", &TMainForm::Obj180RotItemClick, [](GH::Picture& p) { return p.rotateLayer180(1); },
         "ObjRotateFix", true},
        {"DuplObj", &TMainForm::DuplObjItemClick, [](GH::Picture& p) { return p.duplicateLayer(1); }, "ObjClone",
         true},
        {"MergeObj", &TMainForm::MergeObjItemClick, [](GH::Picture& p) { return p.mergeLayer(p.layer(1)); },
         "ObjMerge", false},
        {"DelObj", &TMainForm::DelObjItemClick, [](GH::Picture& p) { return p.removeLayerWithUndo(p.layer(1)); },
         "ObjDelete", false},
        {"MergeAll", &TMainForm::MergeAllObjItemClick, [](GH::Picture& p) { return p.mergeAllLayers(); },
         "ObjMergeAll", false},
        {"PicToObj", &TMainForm::PicToObjItemClick, [](GH::Picture& p) { return p.createObjectFromBackground(); },
         "ObjCreateFromPic", true},
        {"ObjUp", &TMainForm::ObjUpItemClick, [](GH::Picture& p) { return p.changeLayerOrder(1, 0); }, nullptr,
         false},
        {"ObjOneDown", &TMainForm::ObjOneDownItemClick, [](GH::Picture& p) { return p.changeLayerOrder(1, 3); },
         nullptr, false},
        {"PicFlipHorz", &TMainForm::PicFlipHorzItemClick, [](GH::Picture& p) { return p.flipHorizontally(); },
         "PicMirror", false},
        {"PicFlipVert", &TMainForm::PicFlipVertItemClick, [](GH::Picture& p) { return p.flipVertically(); },
         "PicMirror", false},
        {"Pic90Left", &TMainForm::Pic90LeftItemClick, [](GH::Picture& p) { return p.rotateLeft(); },
         "PicRotateFix", false},
        {"Pic90Right", &TMainForm::Pic90RightItemClick, [](GH::Picture& p) { return p.rotateRight(); },
         "PicRotateFix", false},
        {"Pic180", &TMainForm::Pic180ItemClick, [](GH::Picture& p) { return p.rotate180(); }, "PicRotateFix",
         false},
    };
    TMainForm& f = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same operation on a copy of the picture is the expectation.
        GH::Picture* picture = openPicture(40, 30, true);
        // The copy is taken before the handler runs, so both start from identical content. It is
        // not given to a window, so the test begins its session itself and sets the active layer
        // again before applying the operation.
        std::unique_ptr<GH::Picture> expected(picture->clone());
        ASSERT_TRUE(expected->beginDefaultSession());
        expected->setActiveLayer(1);
        ASSERT_TRUE(c.op(*expected));
        // Starting from the zoom tool makes either outcome visible: the command switches to tool
        // 1, or the zoom tool is still current afterwards.
        theCore->selectToolMode(ToolZoom, false);
        // Rows share counters, such as ObjMirror for both flips, and the core lives through the
        // whole loop. Only the rise by one can therefore be checked, not an absolute count.
        const int before = c.counter ? counted(c.counter) : 0;
        (f.*c.handler)(&f);
        EXPECT_EQ(recordOf(*picture), recordOf(*expected));
        if (c.counter) {
            EXPECT_EQ(counted(c.counter), before + 1);
        }
        EXPECT_EQ(toolId(), c.moveTool ? 1 : int(ToolZoom));
        // Closing the window ends the row, so windows don't pile up and the next row's picture is
        // the active one.
        f.getActivePictureFrame()->Close();
    }
}

TEST_F(EditCommands, ObjectCommandsWithoutObjectOrWindowDoNothing)
{
    // The first four calls come before any window exists, so the handlers must cope with having no
    // active picture.
    TMainForm& f = open();
    // No window at all.
    f.ObjFlipHorzItemClick(&f);
    f.PicFlipHorzItemClick(&f);
    f.ZoomInItemClick(&f);
    f.CropToMaskItemClick(&f);
    // A window with the background active.
    GH::Picture* picture = openPicture(40, 30, false);
    // The object commands need an active object, and MaskToObj a selection; this picture has
    // neither. An unchanged record shows that they left no trace in it.
    const std::string before = recordOf(*picture);
    f.ObjFlipHorzItemClick(&f);
    f.DuplObjItemClick(&f);
    f.ObjSkewItemClick(&f);
    f.MaskToObjItemClick(&f);
    EXPECT_EQ(recordOf(*picture), before);
    // A command that finds nothing to work on must not be counted either. The list covers the
    // calls made without a window as well as those made with only the background.
    for (const char* c : {"ObjMirror", "PicMirror", "ViewZoom", "PicCropToSelection", "ObjClone", "ObjSkew",
                          "ObjCreateFromSelection"})
        EXPECT_EQ(counted(c), 0) << c;
    // "Nach vorne" with the background active hands index 0 on: nothing moves.
    f.ObjUpItemClick(&f);
    EXPECT_EQ(recordOf(*picture), before);
}

TEST_F(EditCommands, SkewSetsTheMoversKindAndSelectsIt)
{
    TMainForm& f = open();
    openPicture(40, 30, true);
    theCore->selectToolMode(ToolZoom, false);
    f.ObjSkewItemClick(&f);
    EXPECT_EQ(counted("ObjSkew"), 1);
    EXPECT_EQ(toolId(), 1);
    // The tool is fetched by its constant and not as the current one, so the cast checks the class
    // behind ToolDeformation while toolId() above checks the selection.
    auto* mover = dynamic_cast<DeformationToolMode*>(theCore->toolModeSrv->toolMode(ToolDeformation));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->mode(), 2);
}

TEST_F(EditCommands, ResizeRaisesLowResolutionsAndScalesCubic)
{
    TMainForm& f = open();
    // The size dialog has static remembered state; resetting it keeps choices made in an earlier
    // use from changing what this test starts with.
    TSizeDialog::resetRemembered();
    GH::Picture* picture = openPicture(40, 30, false);
    // Fractions tell cutting off from rounding: 96.7 must show as 96 in the dialog, where rounding
    // would give 97.
    picture->setResolution(96.7, 72.2);
    std::unique_ptr<GH::Picture> expected(picture->clone());
    ASSERT_TRUE(expected->beginDefaultSession());
    ASSERT_TRUE(expected->scaleWithUndo(GSize(20, 16), 2));
    int shownX = 0, shownY = 0;
    DialogAnswers answers({[&](plat::ModalLoop& loop) {
        TSizeDialog* d = dialogOf<TSizeDialog>(loop);
        ASSERT_NE(d, nullptr);
        shownX = d->resolutionX;
        shownY = d->resolutionY;
        plat::ModalAnswer steps;
        // The ratio box is cleared before the sizes are typed, because 20 x 16 doesn't keep the 40
        // x 30 proportions; those would ask for 20 x 15. The typed 5 lies below the lowest
        // resolution accepted, while 300 is taken as it is.
        for (const char* step : {"check RatioBox 0", "type PixelX 20", "type PixelY 16", "choose InterpolationGroup 2",
                                 "type DpiXEdit 5", "type DpiYEdit 300", "press OK"})
            steps.push_back(plat::ModalAction::step(step));
        plat::scheduleModalAnswer(loop, steps);
    }});
    f.PicResizeItemClick(&f);
    EXPECT_EQ(shownX, 96);
    EXPECT_EQ(shownY, 72);
    EXPECT_EQ(picture->size(), GSize(20, 16));
    // The typed 5 has been raised to 10. The expected copy gets 10 and 300 after its scaling, so
    // the record comparison covers the resolution as well as the pixels.
    EXPECT_DOUBLE_EQ(picture->resolutionX(), 10);
    EXPECT_DOUBLE_EQ(picture->resolutionY(), 300);
    expected->setResolution(10, 300);
    EXPECT_EQ(recordOf(*picture), recordOf(*expected));
    EXPECT_EQ(counted("PicScale"), 1);
}

TEST_F(EditCommands, ResizeThatCannotBeMadeSaysSoAndChangesNothing)
{
    TMainForm& f = open();
    TSizeDialog::resetRemembered();
    GH::Picture* picture = openPicture(400, 300, false);
    picture->setResolution(96, 72);
    const auto before = recordOf(*picture);
    std::vector<plat::ModalKind> kinds;
    // Two loops are expected in turn: the size dialog, which gets an impossible enlargement, and
    // the message that reports the failure. The second step only notes the kind of loop and lets
    // it take its default.
    DialogAnswers answers({[&](plat::ModalLoop& loop) {
                               kinds.push_back(loop.kind);
                               plat::scheduleModalAnswer(loop, {plat::ModalAction::step("type ProzX 32000"),
                                                                plat::ModalAction::step("type DpiXEdit 300"),
                                                                plat::ModalAction::step("press OK")});
                           },
                           [&](plat::ModalLoop& loop) {
                               kinds.push_back(loop.kind);
                               plat::takeModalDefault(loop);
                           }});
    f.PicResizeItemClick(&f);
    EXPECT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), plat::ModalKind::MessageBox);
    EXPECT_EQ(picture->size(), GSize(400, 300));
    // The dialog also asked for 300, so the old 96 shows that the new resolution is not applied
    // when the scaling fails.
    EXPECT_DOUBLE_EQ(picture->resolutionX(), 96);
    EXPECT_EQ(recordOf(*picture), before);
    EXPECT_EQ(counted("PicScale"), 0);
}

TEST_F(EditCommands, CanvasTakesTheOpaqueColourAndTheAnchor)
{
    TMainForm& f = open();
    GH::Picture* picture = openPicture(40, 30, false);
    std::unique_ptr<GH::Picture> expected(picture->clone());
    ASSERT_TRUE(expected->beginDefaultSession());
    // The colour field takes six hex digits without alpha, so "123456" becomes 0x12, 0x34, 0x56
    // with full opacity. The index chosen for the anchor is passed on as the same number, 6.
    ASSERT_TRUE(expected->resizeCanvas(GSize(50, 40), 6, GColor(0x12, 0x34, 0x56, 0xFF)));
    DialogAnswers answers({fillAndOk<TPageSizeDialog>([](TPageSizeDialog& d) {
        d.setSize(50, 40);
        d.edit("color")->SetText("123456");
        d.choice("anchor")->SetItemIndex(6);
    })});
    f.PageSizeItemClick(&f);
    EXPECT_EQ(recordOf(*picture), recordOf(*expected));
    EXPECT_EQ(counted("PicPageSize"), 1);
}

TEST_F(EditCommands, FreeRotationCropsOnlyWithAnEnabledCheckedBoxAndNotAtZero)
{
    // Cropping needs the box to be both checked and enabled, so a tick left in a disabled box
    // counts for nothing. An angle of 0 leaves the picture as it was and isn't counted, whatever
    // the box says.
    const struct {
        const char* name;
        const char* angle;
        bool checked, enabled;
        bool rotates, crop;
    } cases[] = {
        {"by 0", "0", true, true, false, false},
        {"checked and enabled", "30", true, true, true, true},
        {"checked but disabled", "30", true, false, true, false},
        {"unchecked", "30", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm& f = open();
        GH::Picture* picture = openPicture(40, 30, false);
        std::unique_ptr<GH::Picture> expected(picture->clone());
        ASSERT_TRUE(expected->beginDefaultSession());
        if (c.rotates) {
            // The dialog takes degrees but rotate takes radians, so 30 becomes about 0.5236.
            ASSERT_TRUE(expected->rotate(c.crop, 0, 30 * M_PI / 180));
        }
        const int before = counted("PicRotateFree");
        DialogAnswers answers({fillAndOk<TRotateDialog>([&](TRotateDialog& d) {
            d.edit("angle")->SetText(c.angle);
            d.checkBox("crop")->SetChecked(c.checked);
            d.checkBox("crop")->SetEnabled(c.enabled);
        })});
        f.PicRotateItemClick(&f);
        EXPECT_EQ(recordOf(*picture), recordOf(*expected));
        EXPECT_EQ(counted("PicRotateFree"), before + (c.rotates ? 1 : 0));
        expected.reset();  // its pixels live in the core's memory service
        // Ends the row's window and core so that the next open() starts afresh.
        TearDown();
    }
}

TEST_F(EditCommands, FreeObjectRotationTurnsTheQuadAboutItsCentre)
{
    TMainForm& f = open();
    GH::Picture* picture = openPicture(40, 30, true);
    const Deformation before = picture->layer(1)->deformation();
    theCore->selectToolMode(ToolZoom, false);
    DialogAnswers answers({fillAndOk<TRotateDialog>([](TRotateDialog& d) { d.edit("angle")->SetText("90"); })});
    f.ObjRotFreeItemClick(&f);
    // A quarter turn is what the fixed right turn does.
    GH::Picture turned(*picture);
    // The copy made above keeps the freely rotated state, so the original can be undone and turned
    // again by the fixed command. The two results are then compared corner by corner.
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(picture->layer(1)->deformation().corner(0).x, before.corner(0).x);
    ASSERT_TRUE(picture->rotateLayerRight(1));
    for (int i = 0; i < 4; ++i) {
        // The tolerance is there because an angle calculated in floating point doesn't land
        // exactly on a quarter turn.
        EXPECT_NEAR(turned.layer(1)->deformation().corner(i).x, picture->layer(1)->deformation().corner(i).x, 1e-9);
        EXPECT_NEAR(turned.layer(1)->deformation().corner(i).y, picture->layer(1)->deformation().corner(i).y, 1e-9);
    }
    EXPECT_EQ(counted("ObjRotateFree"), 1);
    EXPECT_EQ(toolId(), 1);
}

TEST_F(EditCommands, CropToSelectionCountsAlsoWhenNothingIsCropped)
{
    TMainForm& f = open();
    GH::Picture* picture = openPicture(40, 30, false);
    // Without a selection the size stays at 40 x 30, yet the use is counted. This differs from the
    // call without a window, which is not counted.
    f.CropToMaskItemClick(&f);
    EXPECT_EQ(picture->size(), GSize(40, 30));
    EXPECT_EQ(counted("PicCropToSelection"), 1);
    // The rectangle runs from (5, 6) to (25, 16) with its right and bottom edges outside, so the
    // cropped picture is 20 x 10.
    ASSERT_TRUE(picture->selectRectangle(0, ClipRect(5, 6, 25, 16), 0));
    f.CropToMaskItemClick(&f);
    EXPECT_EQ(picture->size(), GSize(20, 10));
    EXPECT_EQ(counted("PicCropToSelection"), 2);
}

TEST_F(EditCommands, PasteAsObjectGoesToTheSelectionsCornerOrIntoANewPicture)
{
    TMainForm& f = open();
    {
        // The source picture ends with this block, before anything is pasted, so the pastes below
        // also show that the clipboard doesn't depend on it.
        GH::Picture source(GSize(30, 20));
        auto* object = new GH::Object(GPoint(5, 4), GSize(10, 8), &source);
        object->fill(GColor(200, 100, 50, 255));
        object->image()->argb()[0] = 0xFFFF0000u;
        source.insertLayer(object, -1);
        source.setActiveLayer(1);
        ASSERT_TRUE(f.clipboard->copyLayer(&source));
    }
    // Only the object was copied, so the clipboard reports its 10 x 8 and not the 30 x 20 of the
    // picture around it.
    ASSERT_EQ(f.clipboard->getPictureSize(), GSize(10, 8));

    // Without any window: a new white picture of the clipboard's size.
    ASSERT_EQ(f.framePanel->frameCount(), 0);
    f.EditPaste1Execute(&f);
    ASSERT_EQ(f.framePanel->frameCount(), 1);
    GH::Picture* made = f.getActivePicture();
    EXPECT_EQ(std::string(made->title().c_str()), "Unbenannt1");
    EXPECT_EQ(made->size(), GSize(10, 8));
    EXPECT_EQ(made->layerCount(), 2);
    EXPECT_EQ(made->colorAt(GPoint(0, 0), true).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(counted("EditPasteAsObject"), 1);

    // With a selection whose bounds start at (40, 30).
    GH::Picture* target = openPicture(100, 80, false);
    ASSERT_TRUE(target->selectRectangle(0, ClipRect(40, 30, 70, 60), 0));
    // Set back to the zoom tool so that the switch to tool 1 after pasting into an open picture
    // can be seen.
    theCore->selectToolMode(ToolZoom, false);
    f.EditPaste1Execute(&f);
    ASSERT_EQ(target->layerCount(), 2);
    EXPECT_EQ(target->layer(1)->position(), GPoint(40, 30));
    EXPECT_EQ(counted("EditPasteAsObject"), 2);
    EXPECT_EQ(toolId(), 1);

    // As a picture: one layer with the pixels, named after the two windows.
    f.PastePicItemClick(&f);
    GH::Picture* asPicture = f.getActivePicture();
    EXPECT_EQ(std::string(asPicture->title().c_str()), "Unbenannt3");
    EXPECT_EQ(asPicture->layerCount(), 1);
    // A picture made by pasting starts without an undo step, so the paste itself can't be undone.
    EXPECT_FALSE(asPicture->canUndo());
    EXPECT_EQ(asPicture->colorAt(GPoint(0, 0), true).getARGB(), 0xFFFF0000u);
    // The object's fill of 200, 100, 50 is C8, 64, 32 in hex, which gives 0xFFC86432 with full
    // alpha. The pixel at (0, 0) is the red corner instead.
    EXPECT_EQ(asPicture->colorAt(GPoint(3, 3), true).getARGB(), 0xFFC86432u);
    EXPECT_EQ(counted("EditPasteAsPic"), 1);

    // As an object in a new picture: at the fresh window's origin, the tool kept.
    theCore->selectToolMode(ToolZoom, false);
    f.PastePicObjItemClick(&f);
    GH::Picture* withObject = f.getActivePicture();
    ASSERT_EQ(withObject->layerCount(), 2);
    EXPECT_EQ(withObject->layer(1)->position(), GPoint(0, 0));
    EXPECT_EQ(counted("EditPasteAsObjectInNewPicture"), 1);
    EXPECT_EQ(toolId(), int(ToolZoom));
}

TEST_F(EditCommands, PrintingWithoutPrinterWarnsAndOpensNothing)
{
    // A printer list without sections lists no printer.
    ghtest::ScopedEnv xdg("XDG_DATA_HOME", m_folder.path() + "xdg");
    // The folders must exist before the list is written, and the list must be in place before the
    // printers are first asked for.
    std::filesystem::create_directories(m_folder.dir() / "xdg/glimmerhaus/windows");
    m_folder.dir().write("xdg/glimmerhaus/windows/printers.ini", "; no printer\n");
    TMainForm& f = open();
    openPicture(40, 30, false);
    // Checks the premise: with a printer found, the rest of the test would prove nothing.
    ASSERT_EQ(Printer()->GetPrinters()->GetCount(), 0);
    bool printDialog = false;
    // This step should not see the print dialog. Were it to open, the flag would record it and the
    // default answer would close it, so the test would fail instead of hanging.
    DialogAnswers answers({[&](plat::ModalLoop& loop) {
        printDialog = dialogOf<TLayoutPrint>(loop) != nullptr;
        plat::takeModalDefault(loop);
    }});
    f.PrintItemClick(&f);
    EXPECT_FALSE(printDialog);
    bool warned = false;
    // Other messages may have been recorded too, so the loop looks for one with both the exact
    // text and the warning icon.
    for (const auto& m : m_messages.messages())
        warned |= m.text == "Kein Standarddrucker installiert!" && m.icon == plat::MessageIcon::Warning;
    EXPECT_TRUE(warned);
    EXPECT_EQ(f.framePanel->frameCount(), 1);
}

// --- the start-up offers ---

TEST_F(StartupOffers, PromotionPanelOnlyOnAFirstStartWithoutPicture)
{
    // The panel appears only when no picture is open and HidePromoDlg isn't set. Other tests set
    // that key to keep the panel out of their way.
    const struct {
        const char* name;
        const char* ini;
        bool withPicture;
        bool shown;
    } cases[] = {
        {"first start", "", false, true},
        {"with a picture", "", true, false},
        {"HidePromoDlg", "[Statistics]\nHidePromoDlg=1\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row and before open(), so a HidePromoDlg from one row can't carry
        // over to another.
        setIni(c.ini);
        TMainForm& f = open();
        if (c.withPicture)
            openPicture(20, 10, false);
        f.showStartupOffers();
        EXPECT_EQ(f.promotionDlg != nullptr, c.shown);
        TearDown();
    }
}

TEST_F(StartupOffers, UpdateReminderAfterThirtyDaysWithTheDateWrittenFirst)
{
    const long long now = 2000000000;
    // 30 days are 30 x 86400 = 2592000 seconds, and the limit is strict: exactly 30 days doesn't
    // ask, one second more does. With no date stored there is no question and no date is written.
    // A remembered No suppresses the dialog, but the date still moves to now.
    const struct {
        const char* name;
        std::string stored;  // "" for none
        const char* remembered;
        bool asks;
        std::string after;
    } cases[] = {
        {"empty", "", "", false, "<none>"},
        {"30 days", std::to_string(now - 2592000), "", false, std::to_string(now - 2592000)},
        {"30 days and a second", std::to_string(now - 2592001), "", true, std::to_string(now)},
        {"a remembered No", std::to_string(now - 5000000), "[MessageDlgResult]\n2=4\n", false, std::to_string(now)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The remembered answer brings its own section, so it has to stand before [Statistics].
        // Placed after it, the appended LastUpdateDate would end up in the wrong section.
        setIni(std::string(c.remembered) + "[Statistics]\nHidePromoDlg=1\n" +
               (c.stored.empty() ? "" : "LastUpdateDate=" + c.stored + "\n"));
        TMainForm& f = open();
        // The fixed clock makes the limit exact to the second. The lambda needs no capture because
        // now is a constant initialised with a constant.
        f.currentTime = [] { return now; };
        std::string text, dateWhenAsked;
        DialogAnswers answers({[&](plat::ModalLoop& loop) {
            // Read while the question is still open, which proves that the date is saved before
            // the user answers and not afterwards.
            dateWhenAsked = iniValue("Statistics", "LastUpdateDate");
            answerMessage(4, &text)(loop);
        }});
        f.showStartupOffers();
        EXPECT_EQ(answers.loops, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(text, "Sie haben das Programm seit 30 Tagen nicht aktualisiert. Soll nach einer aktuelleren "
                            "Version gesucht werden?");
            EXPECT_EQ(dateWhenAsked, c.after);
        }
        EXPECT_EQ(iniValue("Statistics", "LastUpdateDate"), c.after);
        // Neither a No nor a skipped question may start an update, so no updater record may exist.
        EXPECT_EQ(theCore->updaterData, nullptr);
        TearDown();
    }
}

class StartupOffersMail : public ShellCommands {
protected:
    // Sets up a mail that can be examined without sending anything: the outbox variable names a
    // file, and the opener is a small script that appends its arguments to another file. The
    // message text and mail body contain a backslash and an n as two characters, which the program
    // has to turn into line breaks.
    void SetUp() override
    {
        ShellCommands::SetUp();
        m_folder.dir().write("body.txt", "Hallo,\\nsieh dir das an.");
        setInstallCfg("[RecommendationDlg]\nWebRecommendationLink=https://recommend.example/\n"
                      "DialogText=Line one\\nLine two\nMailSubject=Ein Tipp\nMailBodyPath=" +
                      m_folder.path() + "body.txt\n");
        const std::string opener = m_folder.path() + "opener";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before it is made executable and run.
        std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> " << m_folder.path() << "opened\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        // The variables are held as members so that they last for the whole test, including any
        // TearDown() and open() in its middle. They are put back when the fixture is destroyed.
        m_vars.push_back(std::make_unique<ghtest::ScopedEnv>("GLIMMERHAUS_SHELL_OPEN", opener));
        m_vars.push_back(std::make_unique<ghtest::ScopedEnv>("GLIMMERHAUS_MAIL_OUTBOX", m_folder.path() + "outbox"));
        std::filesystem::create_symlink(GH_MAPI32, m_folder.dir() / "mapi32.dll");
    }
    // A missing file reads as an empty string, so callers can't tell "not there" from "nothing in
    // it" and needn't create the file first.
    std::string file(const char* name)
    {
        std::ifstream in(m_folder.path() + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The opener runs apart: a bounded wait for its line.
    std::string opened()
    {
        // At most 500 rounds of 10 ms, about five seconds, ending as soon as the file has content.
        // On a timeout the caller gets an empty string and its comparison fails.
        for (int i = 0; i < 500 && file("opened").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return file("opened");
    }
    std::vector<std::unique_ptr<ghtest::ScopedEnv>> m_vars;
};

TEST_F(StartupOffersMail, EverySeventhStartAsksWithTheTextsLinesAndYesSendsTheMail)
{
    // Starting the core raises 13 to 14, twice seven, so this start asks. No LastUpdateDate is
    // stored, so the update reminder adds no dialog of its own.
    setIni("[Statistics]\nStartCount=13\nHidePromoDlg=1\n");
    TMainForm& f = open();
    ASSERT_EQ(theCore->getStartCount(), 14);
    std::string text;
    DialogAnswers answers({answerMessage(3, &text)});
    f.showStartupOffers();
    EXPECT_EQ(text, "Line one\nLine two");
    EXPECT_TRUE(Published<TMenuItem>(&f, "RecommendationMI")->GetVisible());
    // Checks subject, blank line and body together, and that the two characters in body.txt
    // arrived as a real line break.
    EXPECT_NE(file("outbox").find("Subject: Ein Tipp\n\nHallo,\nsieh dir das an.\n.\n"), std::string::npos)
        << file("outbox");
}

TEST_F(StartupOffersMail, RemainderStartsDoNotAskAndARememberedYesSendsAndBecomesNo)
{
    // 14 becomes 15, which leaves a remainder of 1 when divided by seven, so there is no question.
    setIni("[Statistics]\nStartCount=14\nHidePromoDlg=1\n");
    TMainForm& f = open();  // start 15
    DialogAnswers quiet({});
    f.showStartupOffers();
    EXPECT_EQ(quiet.loops, 0);
    TearDown();

    // 20 becomes 21, three times seven, so the offer is due. The stored 3=3 answers message 3 with
    // button 3, Yes, in advance. The mail goes out, and the entry must then read 4, No, so that
    // the next due start doesn't send it again.
    setIni("[Statistics]\nStartCount=20\nHidePromoDlg=1\n[MessageDlgResult]\n3=3\n");
    TMainForm& g = open();  // start 21
    g.showStartupOffers();
    EXPECT_NE(file("outbox").find("Subject: Ein Tipp"), std::string::npos);
    EXPECT_EQ(iniValue("MessageDlgResult", "3"), "4");
}

TEST_F(StartupOffersMail, AFailingMailOpensTheWebPageButOnlyAWebAddress)
{
    const struct {
        const char* link;
        bool opens;
    } cases[] = {{"https://recommend.example/", true}, {"/usr/bin/xterm", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Removes what an earlier row's opener wrote, which would otherwise pass for this row's
        // result.
        std::filesystem::remove(m_folder.path() + "opened");
        setInstallCfg(std::string("[RecommendationDlg]\nWebRecommendationLink=") + c.link +
                      "\nMailSubject=S\nMailBodyPath=" + m_folder.path() + "body.txt\n");
        ghtest::ScopedEnv failing("GLIMMERHAUS_MAIL", "fail");
        TMainForm& f = open();
        f.RecommendationMIClick(&f);
        if (c.opens) {
            EXPECT_EQ(opened(), std::string(c.link) + "\n");
        } else {
            // Nothing signals that the opener was not started, so the test waits 100 ms, giving a
            // wrongly started one time to write, before it expects no output.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(file("opened"), "");
        }
        TearDown();
    }
}

// --- the tutorial commands ---

TEST_F(TutorCommands, NumbersOpenTheirPagesAndTheMenuSessionOnce)
{
    // Tutorial numbers are not page numbers: 9 leads to page 1 and 2 to page 7. Page 0 means that
    // no page session is started; of the two such numbers, 1 opens the overview and 21 does not.
    const struct {
        int number;
        int page;
        bool overviewOpened;
    } cases[] = {{9, 1, false}, {1, 0, true}, {21, 0, false}, {2, 7, false}, {20, 19, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TMainForm::tutorPageOfNumber(c.number), c.page);
        TMainForm& f = open();
        GH::Picture* picture = openPicture(40, 30, false);
        // Closed beforehand, so an open overview afterwards can only come from the number being
        // started.
        f.tutor->overview()->close();
        EXPECT_TRUE(f.startTutorByNumber(c.number));
        EXPECT_TRUE(GH::SessionSrv::current().hasSession(GH::kSessionTutorMenu));
        EXPECT_EQ(!f.tutor->overview()->isClosed(), c.overviewOpened);
        GH::ModalSession* page = picture->findModalSession(GH::kSessionTutorPage);
        EXPECT_EQ(page != nullptr, c.page != 0);
        if (page) {
            // The static_cast relies on the session having been found by the tutor page's type id.
            EXPECT_EQ(static_cast<GH::TutorPageModalSession*>(page)->page(), c.page);
            f.endTutorPage(false);
            EXPECT_EQ(picture->findModalSession(GH::kSessionTutorPage), nullptr);
        }
        // The first call has a menu session to end and reports true; the second finds none and
        // reports false.
        EXPECT_TRUE(f.closeTutor());
        EXPECT_FALSE(GH::SessionSrv::current().hasSession(GH::kSessionTutorMenu));
        EXPECT_FALSE(f.closeTutor());
        TearDown();
    }
}

TEST_F(TutorCommands, OpenTutorTwicePushesOneMenuSession)
{
    TMainForm& f = open();
    // The second call also reports success but must reuse the session already there, so the stack
    // is searched for the number of menu sessions.
    EXPECT_TRUE(f.openTutor(0));
    EXPECT_TRUE(f.openTutor(0));
    int menus = 0;
    for (GH::Session* s : GH::SessionSrv::current().stack())
        menus += s->typeId() == GH::kSessionTutorMenu;
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(f.closeTutor());
}

TEST_F(TutorCommands, PageCommandsGiveBrushCopiesLassoKindsAndReportUnknownOnes)
{
    TMainForm& f = open();
    openPicture(40, 30, false);
    theCore->selectToolMode(ToolPaintBrush, false);
    ToolMode* tool = theCore->toolModeSrv->current(false);
    ASSERT_NE(tool, nullptr);
    f.tutorPageCommand(0);
    ASSERT_NE(tool->brush(), nullptr);
    // The tool must hold a copy: same name as the brush in the list, but another object. Otherwise
    // changing the tool's brush would change the one offered in the list.
    GH::Brush* templ = theCore->brushSrv->brushAt(3);
    EXPECT_NE(tool->brush(), templ);
    EXPECT_EQ(std::string(tool->brush()->name().c_str()), std::string(templ->name().c_str()));

    theCore->selectToolMode(ToolSelLasso, false);
    auto* lasso = dynamic_cast<SelLassoToolMode*>(theCore->toolModeSrv->current(false));
    ASSERT_NE(lasso, nullptr);
    // Magnetic is switched on first so that the following command has something to switch off,
    // whatever the tool started with.
    f.tutorPageCommand(10);
    EXPECT_TRUE(lasso->magnetic());
    f.tutorPageCommand(9);
    EXPECT_FALSE(lasso->magnetic());

    // Command 12 turns the picture as the menu's right turn does.
    f.tutorPageCommand(12);
    EXPECT_EQ(f.getActivePicture()->size(), GSize(30, 40));
    EXPECT_EQ(counted("PicRotateFix"), 1);

    // Cleared so that the counts below cover only what the two unknown commands report.
    m_messages.clear();
    f.tutorPageCommand(17);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    const std::string text = m_messages.messages()[0].text;
    EXPECT_NE(text.find("Main"), std::string::npos) << text;
    const std::string expected = "[Tutor] Unkown tutor page control command: 17";
    // The message carries a prefix, so only its tail is compared. This length check must come
    // first, since the unsigned subtraction would wrap around for a shorter text.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    // Unknown track-bar commands are ignored.
    f.tutorTrackBarCommand(25, 3);
    EXPECT_EQ(m_messages.messages().size(), 1u);
}

// --- the online update ---

class AutoUpdateRecord : public ShellCommands {
protected:
    // The record has one name for every run of a session: a session of this
    // process's own keeps the tests that ctest runs side by side apart.
    ghtest::ScopedEnv m_session{"GLIMMERHAUS_SESSION", "autoupdate" + std::to_string(::getpid())};
    // A record left by a test goes with it, as the updater's answer takes it.
    void TearDown() override
    {
        // Has to run before the base class, which releases the core whose updaterData holds the
        // record.
        endAutoUpdate();
        ShellCommands::TearDown();
    }
    // Writes an executable shell script under the name the program starts as its updater. Calling
    // it again replaces the script, which lets one test go through two different updaters.
    void putUpdater(const std::string& script)
    {
        const std::string path = m_folder.path() + "Updater";
        // Off the test's output, which the test runner reads until every
        // writer has closed it: a waiting updater would hold the test up.
        std::ofstream(path) << "#!/bin/sh\nexec >/dev/null 2>&1\n" << script << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Reads a text field up to its terminating zero, so whatever follows in the field's remaining
    // bytes isn't compared.
    std::string field(const uint8_t* payload, int offset) { return reinterpret_cast<const char*>(payload + offset); }
    // Puts the number together byte by byte, lowest first, so 78 56 34 12 gives 0x12345678. This
    // works at any offset and doesn't depend on the machine's byte order.
    uint32_t u32(const uint8_t* p, int offset)
    {
        return uint32_t(p[offset]) | uint32_t(p[offset + 1]) << 8 | uint32_t(p[offset + 2]) << 16 |
               uint32_t(p[offset + 3]) << 24;
    }
    // Runs the event loop until the condition holds, a bounded while.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return plat::EventLoop::current().pumpUntil(done, 20000);
    }
};

TEST_F(AutoUpdateRecord, WritesTheFieldsStartsTheUpdaterAndDisablesTheWindow)
{
    // The fixed part has 23 characters, so the address is 2000 long, more than its field can hold.
    const std::string longUrl = "https://update.example/" + std::string(2000 - 23, 'u');
    setInstallCfg("[Web]\nUpdateUrl=" + longUrl + "\nProgName=GH-Test\n");
    // The updater has to be still running during the checks below, because its end would release
    // the record and enable the window again.
    putUpdater("sleep 30");
    TMainForm& f = open();
    m_folder.dir().write("crm.ini", "[Counters]\nA=1\n");
    f.OnAutoUpdateClick(&f);
    ASSERT_NE(theCore->updaterData, nullptr);
    EXPECT_FALSE(f.GetEnabled());
    // Opens the block a second time by name, so the fields are read the way another process would
    // find them and not through the program's own pointer.
    GSharedMemory reader(AutoUpdate::kRecordName, AutoUpdate::kPayloadSize);
    auto* p = static_cast<const uint8_t*>(reader.lock());
    ASSERT_NE(p, nullptr);
    // The text fields lie 1024 bytes apart. One byte is needed for the terminating zero, so 1023
    // of the 2000 characters remain. After the fifth text come two 32-bit numbers: the window
    // handle at 5120 and the process id at 5124.
    EXPECT_EQ(field(p, 0), longUrl.substr(0, 1023));
    EXPECT_EQ(field(p, 1024), "GH-Test");
    EXPECT_EQ(field(p, 2048), std::string(theCore->getProgramTitle(true, true).c_str()));
    EXPECT_EQ(field(p, 3072), m_folder.path() + "glimmerhaus");
    EXPECT_EQ(field(p, 4096), m_folder.path());
    EXPECT_EQ(u32(p, 5120), uint32_t(f.GetHandle()));
    EXPECT_EQ(u32(p, 5124), uint32_t(getpid()));
    reader.unlock();
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() + "crm.dat"));
    // The updater's 101.
    endAutoUpdate();
    EXPECT_EQ(theCore->updaterData, nullptr);
    EXPECT_TRUE(f.GetEnabled());
}

TEST_F(AutoUpdateRecord, AnEndingRunReleasesTheRecordTheUpdaterStillHolds)
{
    putUpdater("sleep 30");
    TMainForm& f = open();
    f.OnAutoUpdateClick(&f);
    ASSERT_NE(theCore->updaterData, nullptr);
    // The record is backed by a file, whose presence shows whether the block still exists.
    const std::string record = plat::namedObjectPath(plat::NamedObjectKind::Block, AutoUpdate::kRecordName);
    ASSERT_TRUE(std::filesystem::exists(record));
    // Does the work of TearDown() by hand, because the file has to be looked for after window and
    // core are gone. Setting the pointer to null keeps the later TearDown() from deleting the
    // window twice.
    delete m_form;
    m_form = nullptr;
    theCore = nullptr;
    m_core.reset();
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(AutoUpdateRecord, WithoutInstallCfgTheAddressAndProgramNameAreEmpty)
{
    // Without this file there is neither an address nor a program name. The record is made all the
    // same with those two fields empty, while the program folder is filled in as usual.
    std::filesystem::remove(m_folder.dir() / "Install.cfg");
    TMainForm& f = open();
    f.OnAutoUpdateClick(&f);
    ASSERT_NE(theCore->updaterData, nullptr);
    // No updater in the folder: nothing reported, the window stays enabled.
    EXPECT_TRUE(f.GetEnabled());
    GSharedMemory reader(AutoUpdate::kRecordName, AutoUpdate::kPayloadSize);
    auto* p = static_cast<const uint8_t*>(reader.lock());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(field(p, 0), "");
    EXPECT_EQ(field(p, 1024), "");
    EXPECT_EQ(field(p, 4096), m_folder.path());
    reader.unlock();
}

TEST_F(AutoUpdateRecord, AnUpdaterEndingWithoutAnswerEnablesTheWindowAndASecondUpdateMakesANewRecord)
{
    // This updater ends at once and gives no answer, so the program has to notice the end of the
    // process by itself.
    putUpdater("exit 3");
    TMainForm& f = open();
    f.OnAutoUpdateClick(&f);
    ASSERT_NE(theCore->updaterData, nullptr);
    // The end is noticed in the event loop, so the loop has to run until the record is dropped.
    EXPECT_TRUE(pumpUntil([&] { return theCore->updaterData == nullptr; }));
    EXPECT_TRUE(f.GetEnabled());

    // The longer-running script keeps the second update pending, so the disabled window can be
    // seen before endAutoUpdate() enables it again.
    putUpdater("sleep 30");
    f.OnAutoUpdateClick(&f);
    ASSERT_NE(theCore->updaterData, nullptr);
    EXPECT_FALSE(f.GetEnabled());
    endAutoUpdate();
    EXPECT_TRUE(f.GetEnabled());
}

}  // namespace
