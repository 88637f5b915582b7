// The promotion panel: its children at the centred background's corner plus
// their places (also when the panel is smaller than the background), the
// addresses it opens and refuses, and the hide setting its close writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core.h"
#include "CoreTestKit.h"
#include "GBitmap.h"
#include "GCanvas.h"
#include "GIniFile.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcSimple.h"
#include "Promotion.h"
#include "SkinSrv.h"
#include "VclApplication.h"
#include "VclGraphics.h"

namespace {

using coretest::ProgramFolder;

// Runs each test on a real Core started from a scratch program folder. Opening an address is
// redirected to a shell script that logs its arguments, so a test can see what would have been
// opened.
class PromotionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        // One link for each kind of answer: a web address that opens, a file address that is
        // refused, and an empty one.
        m_folder.dir().write("Install.cfg", "[EmbeddedPromotionDlg]\nService1Link=https://one.example/\n"
                                            "Service2Link=file:///etc/passwd\nService3Link=\n"
                                            "ManualLink=http://manual.example/m.pdf\n");
        // The log does not exist until the opener runs for the first time; opened() then simply
        // reads no lines.
        m_opened = m_folder.path() + "opened";
        const std::string opener = m_folder.path() + "opener";
        // The script appends, so each run adds a line of its own. The temporary stream is closed
        // at the end of this statement, which means the script is complete before anything can
        // start it.
        std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> " << m_opened << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        // The last argument makes this replace a value already set in the environment.
        setenv("GLIMMERHAUS_SHELL_OPEN", opener.c_str(), 1);
        m_core = std::make_unique<Core>();
        ASSERT_TRUE(m_core->init());
        theCore = m_core.get();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the Core is destroyed, so it does not point to a
        // dead object in between.
        theCore = nullptr;
        m_core.reset();
        unsetenv("GLIMMERHAUS_SHELL_OPEN");
    }

    // What the opener was handed, after waiting a bounded while for n lines.
    std::string opened(std::size_t lines)
    {
        // Reads the log anew up to 500 times with 10 ms between, about five seconds at most, and
        // joins its lines with spaces. When time runs out it returns what is there, so the
        // caller's comparison fails instead of the test hanging.
        std::string all;
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(m_opened);
            std::string line;
            all.clear();
            std::size_t n = 0;
            while (std::getline(in, line))
                all += (n++ ? " " : "") + line;
            if (n >= lines)
                break;
            ::usleep(10000);
        }
        return all;
    }

    ProgramFolder m_folder;
    std::unique_ptr<Core> m_core;
    std::string m_opened;
};

TEST_F(PromotionDlgTest, ChildrenFollowTheCentredBackground)
{
    GBitmap* background = m_core->skinSrv->promoDlgBackgroundSkin->getSnippet("Background");
    ASSERT_NE(background, nullptr);
    const int bw = background->GetWidth(), bh = background->GetHeight();
    // Larger than the background, equal to it, and smaller. The third size leaves 1 and 3 pixels
    // over, which halve to a corner of 0, 1; the last one is far too small and gives a negative
    // corner.
    const struct {
        int w, h;
    } sizes[] = {{1200, 700}, {bw, bh}, {bw + 1, bh + 3}, {800, 400}, {101, 51}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        GcPromotionDlg dlg(nullptr);
        dlg.setBounds(0, 0, size.w, size.h);
        dlg.doLayout();
        const GPoint corner = dlg.backgroundCorner();
        // Cut toward zero, also below zero.
        EXPECT_EQ(corner.x, (size.w - bw) / 2);
        EXPECT_EQ(corner.y, (size.h - bh) / 2);
        // Places are relative to the background's corner, not the panel's, so the children move
        // along with the picture, also when the corner is negative.
        const struct {
            GcComponent* child;
            int x, y;
        } places[] = {{dlg.serviceButton(0), 43, 170}, {dlg.serviceButton(1), 43, 211}, {dlg.serviceButton(2), 43, 252},
                      {dlg.serviceImage(), 626, 28},    {dlg.upgradeButton(), 20, 398},  {dlg.manualButton(), 556, 398},
                      {dlg.closeButton(), 924, 5},      {dlg.checkButton(), 723, 512}};
        for (const auto& p : places) {
            EXPECT_EQ(p.child->getBounds().left, corner.x + p.x);
            EXPECT_EQ(p.child->getBounds().top, corner.y + p.y);
        }
    }
}

TEST_F(PromotionDlgTest, PaintsTheGreyThenTheBackgroundAtItsCorner)
{
    GBitmap* background = m_core->skinSrv->promoDlgBackgroundSkin->getSnippet("Background");
    ASSERT_NE(background, nullptr);
    const int bw = background->GetWidth(), bh = background->GetHeight();
    GcPromotionDlg dlg(nullptr);
    // The 40 and 30 extra pixels put the corner at 20, 15, which gives a grey border on all four
    // sides.
    dlg.setBounds(0, 0, bw + 40, bh + 30);
    TBitmap panel;
    panel.SetPixelFormat(pf32bit);
    panel.SetSize(bw + 40, bh + 30);
    GCanvas panelCanvas(panel.GetCanvas()->GetHandle());
    dlg.paint(panelCanvas);
    // The background drawn alone, to compare with.
    TBitmap alone;
    // The same format as the panel, so the background's colours go through the same conversion in
    // both bitmaps and can be compared exactly.
    alone.SetPixelFormat(pf32bit);
    alone.SetSize(bw, bh);
    GCanvas aloneCanvas(alone.GetCanvas()->GetHandle());
    aloneCanvas.drawBitmap(GPoint(0, 0), *background);
    const GPoint corner = dlg.backgroundCorner();
    ASSERT_EQ(corner.x, 20);
    ASSERT_EQ(corner.y, 15);
    // 19, 100 lies in the last grey column before the background and 300, 14 in the last grey row
    // above it, so a corner that is off by one shows.
    for (const GPoint& p : {GPoint(0, 0), GPoint(19, 100), GPoint(bw + 39, bh + 29), GPoint(300, 14)})
        EXPECT_EQ(ColorToRGB(panel.GetCanvas()->GetPixel(p.x, p.y)), RGB(189, 194, 200)) << p.x << "," << p.y;
    for (const GPoint& p : {GPoint(0, 0), GPoint(bw / 2, bh / 2), GPoint(bw - 1, bh - 1), GPoint(100, 400)})
        EXPECT_EQ(ColorToRGB(panel.GetCanvas()->GetPixel(corner.x + p.x, corner.y + p.y)),
                  ColorToRGB(alone.GetCanvas()->GetPixel(p.x, p.y)))
            << p.x << "," << p.y;
}

TEST_F(PromotionDlgTest, EveryButtonWearsItsFacesFromThePromotionSkin)
{
    GcPromotionDlg dlg(nullptr);
    GSkin* icons = m_core->skinSrv->promoDlgIconsSkin;
    ASSERT_NE(icons, nullptr);
    const struct {
        const char* key;
        GcButton* button;
    } buttons[] = {{"Service1", dlg.serviceButton(0)}, {"Service2", dlg.serviceButton(1)},
                   {"Service3", dlg.serviceButton(2)}, {"Dulk", dlg.upgradeButton()},
                   {"Manual", dlg.manualButton()},     {"Close", dlg.closeButton()},
                   {"Check", dlg.checkButton()}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.key);
        GButtonPhases* faces = icons->getButtonPhases(b.key);
        ASSERT_NE(faces, nullptr);
        ASSERT_NE(faces->normal, nullptr);
        // Compares pointers: the button has to use the skin's own set of faces. Its size then
        // follows the normal face.
        EXPECT_EQ(b.button->getPhases(), faces);
        EXPECT_EQ(b.button->getWidth(), faces->normal->GetWidth());
        EXPECT_EQ(b.button->getHeight(), faces->normal->GetHeight());
    }
}

TEST_F(PromotionDlgTest, OpensOnlyConfiguredWebAddresses)
{
    GcPromotionDlg dlg(nullptr);
    dlg.setBounds(0, 0, 1000, 600);
    dlg.doLayout();
    // Neither of these two presses may reach the opener, so three lines are expected from the
    // three calls that follow them.
    dlg.serviceButton(1)->press();  // no web address
    dlg.serviceButton(2)->press();  // empty
    dlg.serviceButton(0)->press();
    dlg.manualButton()->press();
    dlg.openManual();
    // The openers run side by side: their order is not the presses' order.
    std::string all = opened(3) + " ";
    // The space added above ends the last address, so the loop needs no special step for it.
    // Sorting then removes the influence of the order in which the openers ran.
    std::vector<std::string> got;
    for (std::size_t at = 0, end; (end = all.find(' ', at)) != std::string::npos; at = end + 1)
        if (end > at)
            got.push_back(all.substr(at, end - at));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"http://manual.example/m.pdf", "http://manual.example/m.pdf",
                                             "https://one.example/"}));
}

TEST_F(PromotionDlgTest, EnteringAServiceShowsItsPicture)
{
    GcPromotionDlg dlg(nullptr);
    const GSkin* icons = m_core->skinSrv->promoDlgIconsSkin;
    ASSERT_NE(icons, nullptr);
    // Button index 1 belongs to the skin entry Service2Image, as the names count from 1. The image
    // component also takes the size of its new picture.
    dlg.serviceButton(1)->mouseEntered();
    GBitmap* picture = icons->getSnippet("Service2Image");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(dlg.serviceImage()->getPicture(), picture);
    EXPECT_EQ(dlg.serviceImage()->getWidth(), picture->GetWidth());
    EXPECT_EQ(dlg.serviceImage()->getHeight(), picture->GetHeight());
}

TEST_F(PromotionDlgTest, CloseWritesTheCheckButtonsState)
{
    // The first round leaves 1 in the file. The second does not press the check button and must
    // write 0 over it, so a new dialog does not start from the stored value.
    for (bool latched : {true, false}) {
        SCOPED_TRACE(latched);
        GcPromotionDlg dlg(nullptr);
        dlg.show();
        if (latched)
            dlg.checkButton()->press();
        dlg.closeButton()->press();
        EXPECT_FALSE(dlg.isVisible());
        std::unique_ptr<GIniFile> ini(m_core->openProgramIni());
        // The default "-" tells a key that was not written from a stored 0.
        EXPECT_EQ(ini->readString("Statistics", "HidePromoDlg", "-"), GString(latched ? "1" : "0"));
    }
}

}  // namespace
