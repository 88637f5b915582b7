// The progress window: no close button, the close commands refused, placed
// on its owner or on the main window, the bar's range and position.

#include "../support/PatternJpeg.h"
#include "ProgressDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "LoaderSrv.h"
#include "SkinFormEnv.h"
#include "VclApplication.h"
#include "VclComCtrls.h"

namespace {

// Describes a dialog frame and a close button. Its largest coordinates, 64 across and 40 down, lie
// inside the 96 x 64 picture the fixture makes; that picture has to grow if parts are moved
// further out.
const char* const kSkin =
    "<ButtonPhases><Close>(9,8):(0,40)(10,40)(20,40)</Close></ButtonPhases>"
    "<BorderPhases><TopLeft>(6,22):(0,0)(0,24)</TopLeft><TopRight>(7,22):(8,0)(8,24)</TopRight>"
    "<BottomLeft>(5,4):(16,0)(16,24)</BottomLeft><BottomRight>(5,5):(24,0)(24,24)</BottomRight>"
    "<Left>(3,1):(32,0)(32,24)</Left><Right>(5,1):(40,0)(40,24)</Right><Top>(1,4):(48,0)(48,24)</Top>"
    "<Bottom>(1,2):(56,0)(56,24)</Bottom><GradientTitleBar>(1,18):(64,0)(64,24)</GradientTitleBar></BorderPhases>"
    "<BorderSize Left=\"3\" Top=\"4\" Right=\"5\" Bottom=\"2\"/>"
    "<TitleBar Height=\"18\" ButtonGap=\"3\" ButtonOffsetTop=\"5\" ButtonOffsetRight=\"4\"><Logo Show=\"FALSE\"/>"
    "</TitleBar>";

// The hooks set in SetUp read these two globals at each call, so a test can name a main window
// after SetUp has run. Neither pointer owns its object.
GFormSkin* g_skin = nullptr;
SkinForm* g_main = nullptr;

// A dialog with nothing of its own: it shows what DialogSkinForm gives by default and serves as
// owner and main window.
class Plain : public DialogSkinForm {
    VCL_CLASS(Plain, DialogSkinForm)

public:
    Plain() : DialogSkinForm(nullptr) {}
};

// Installs hooks for the skin and the main window in the shared form environment and later
// restores the copy taken before. loader and image are declared before skin and so are destroyed
// after it; the descriptor and the stream end with SetUp.
class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        saved = skinFormEnv();
        GSkinDescriptor descriptor(kSkin);
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        skin = std::make_unique<GFormSkin>(descriptor, stream, loader);
        g_skin = skin.get();
        skinFormEnv().formSkin = [](int) { return g_skin; };
        skinFormEnv().mainWindow = []() { return g_main; };
    }
    void TearDown() override
    {
        // The windows of the test body are gone by now, so a pointer to one must not reach the
        // next test.
        g_main = nullptr;
        skinFormEnv() = saved;
        g_skin = nullptr;
    }

    SkinFormEnv saved;
    LoaderSrv loader;
    std::vector<uint8_t> image = ghtest::patternJpeg(96, 64);
    std::unique_ptr<GFormSkin> skin;
};

TEST_F(ProgressDialogTest, HasNoCloseButtonWhereOtherDialogsHaveOne)
{
    Plain plain;
    EXPECT_NE(plain.getTitleCloseButton(), nullptr);
    TProgressDialog dialog(nullptr);
    EXPECT_EQ(dialog.getTitleCloseButton(), nullptr);
    EXPECT_EQ(dialog.getClientWidth(), 322);
    EXPECT_EQ(dialog.getClientHeight(), 64);
    EXPECT_STREQ(dialog.GetFont()->GetName().c_str(), "MS Sans Serif");
}

TEST_F(ProgressDialogTest, RefusesTheCloseCommandsWhileItExists)
{
    TProgressDialog dialog(nullptr);
    dialog.show();
    Application->ProcessMessages();
    // SendMessageA returns only after the window has handled the command; ProcessMessages then
    // runs whatever was posted meanwhile, so a delayed close would be noticed too.
    SendMessageA(dialog.GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Application->ProcessMessages();
    EXPECT_TRUE(dialog.isVisible());
    SendMessageA(dialog.GetHandle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(IsWindow(dialog.GetHandle()));
}

TEST_F(ProgressDialogTest, CentresOnItsOwnerOrOnTheMainWindow)
{
    Plain main;
    main.setBounds(100, 50, 800, 600);
    g_main = &main;
    Plain owner;
    owner.setBounds(700, 500, 400, 300);
    struct Case {
        TComponent* owner;
        int cx, cy;
    } cases[] = {{nullptr, 500, 350}, {&owner, 900, 650}, {&main, 500, 350}};
    // The centres are left + width / 2 and top + height / 2: 100 + 400 = 500 and 50 + 300 = 350
    // for the main window, 700 + 200 = 900 and 500 + 150 = 650 for the owner. The position is read
    // without showing the dialog, so it has to be set during construction.
    for (const Case& c : cases) {
        TProgressDialog dialog(c.owner);
        EXPECT_NEAR(dialog.getLeft() + dialog.getWidth() / 2, c.cx, 1);
        EXPECT_NEAR(dialog.getTop() + dialog.getHeight() / 2, c.cy, 1);
    }
    // An owner at the screen's edge: the dialog stays inside the work area.
    owner.setBounds(1200, 980, 400, 300);
    TProgressDialog edge(&owner);
    const TRect work = Screen->GetWorkAreaRect();
    EXPECT_LE(edge.getLeft() + edge.getWidth(), int(work.Right));
    EXPECT_LE(edge.getTop() + edge.getHeight(), int(work.Bottom));
}

TEST_F(ProgressDialogTest, BarRunsFromZeroToItsMaximumByOnes)
{
    TProgressDialog dialog(nullptr);
    TProgressBar* bar = dialog.ProgressBar;
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 100);
    EXPECT_EQ(bar->GetStep(), 1);
    EXPECT_TRUE(bar->GetSmooth());
    EXPECT_EQ(bar->GetLeft(), 16);
    EXPECT_EQ(bar->GetTop(), 19);
    EXPECT_EQ(bar->GetWidth(), 281);
    EXPECT_EQ(bar->GetHeight(), 22);
    bar->SetMax(40);
    // Five steps more than the maximum: from 0 the bar reaches 40 and holds there for the rest.
    for (int i = 0; i < 45; ++i)
        bar->SetPosition(bar->GetPosition() + 1);
    EXPECT_EQ(bar->GetPosition(), 40);
}

}  // namespace
