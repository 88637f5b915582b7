// The hosted form, the image with its ownership of pictures, the pipette,
// the status bar's bars, the flow panels, the snap panel and the web link.

#include "GcSimple.h"
#include "GcToolBar.h"
#include "GcWebLink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "../../support/ScratchDir.h"
#include "GBitmap.h"
#include "GcEnv.h"
#include "LoaderSrv.h"
#include "PlatInput.h"
#include "PlatWindow.h"
#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclForm.h"

namespace {

// The loader callback below captures nothing, so it reaches the running fixture's loader through
// this pointer. It is null outside a test.
LoaderSrv* g_loader = nullptr;

class SimpleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 400, 300);
        form.Show();
        Application->ProcessMessages();
        // Must be copied before the two callbacks are replaced, or TearDown would put the test's
        // own callbacks back.
        saved = gcEnv();
        g_loader = &loader;
        gcEnv().loader = [] { return g_loader; };
        // A value unlikely to come from anywhere else; the status bar test looks for it as the
        // bar's colour.
        gcEnv().formColor = [] { return 0x123456; };
    }
    void TearDown() override
    {
        // The environment goes back first, so the test's loader callback is no longer installed
        // when its pointer turns null.
        gcEnv() = saved;
        g_loader = nullptr;
    }
    // A w x h binary PPM of one colour.
    std::string writePpm(const char* name, int w, int h)
    {
        std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        data.append(std::size_t(w) * std::size_t(h), '\0');
        for (std::size_t i = data.size() - std::size_t(w) * std::size_t(h); i < data.size(); ++i)
            data[i] = char(0x80);
        // A binary PPM with maximum 255 takes three bytes per pixel, and this fills the body to
        // that length: for 5 x 3, the 15 bytes above and 30 here make 45.
        data.append(std::size_t(w) * std::size_t(h) * 2, char(0x40));
        return dir.write(name, data);
    }
    void click(TControl& control, int x, int y)
    {
        // Callers give client coordinates, while the posted events carry screen coordinates.
        const TPoint at = control.ClientToScreen(TPoint(x, y));
        plat::InputEvent e;
        e.x = at.x;
        e.y = at.y;
        for (auto type : {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown,
                          plat::InputEvent::Type::ButtonUp}) {
            e.type = type;
            // The clock moves on 600 ms per event, more than the usual double-click time of 500,
            // so two clicks in a row stay single ones. The first click is stamped 1600, 2200 and
            // 2800.
            e.time = (m_time += 600);
            plat::postInput(e);
        }
        Application->ProcessMessages();
    }
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    TForm form{nullptr};
    GcEnv saved;
    uint32_t m_time = 1000;
};

TEST_F(SimpleFixture, ImageKeepsCallersPicturesAndFreesItsOwn)
{
    // The sanitizer build tells a double free or a leak; the checks here
    // tell which picture is shown and who owns it.
    GBitmap skinPiece(12, 7);
    {
        // The inner block destroys the image before the picture, so the size check after it reads
        // a picture that the image has let go of.
        GcImage image(nullptr, &skinPiece);
        EXPECT_EQ(image.getSize(), GSize(12, 7));
        EXPECT_FALSE(image.ownsPicture());
    }
    EXPECT_EQ(skinPiece.getSize(), GSize(12, 7));

    GcImage image(nullptr, nullptr);
    image.setSize(40, 30);
    image.setPicture(nullptr);
    EXPECT_EQ(image.getPicture(), nullptr);
    EXPECT_EQ(image.getSize(), GSize(40, 30)) << "null keeps the size";

    image.loadFile(GFileName((dir / "missing.ppm").c_str()));
    EXPECT_EQ(image.getPicture(), nullptr) << "a file that does not load changes nothing";
    // The name is kept even though the load failed; only picture and size stay as they were.
    EXPECT_EQ(std::string(image.getFileName().c_str()), dir / "missing.ppm");

    image.loadFile(GFileName(writePpm("a.ppm", 5, 3).c_str()));
    ASSERT_NE(image.getPicture(), nullptr);
    EXPECT_TRUE(image.ownsPicture());
    EXPECT_EQ(image.getPicture()->getSize(), GSize(5, 3));
    // Both bounds of the range equal the picture's size, so a loaded image asks for exactly 5 x 3.
    EXPECT_EQ(image.getSizeRange(), GcSizeRange(5, 3, 5, 3));
    const uint8_t* p = image.getPicture()->pixels();
    EXPECT_EQ(p[2], 0x80);  // red of the first pixel, BGRA

    // A second load replaces (and frees) the first; a broken file keeps it.
    image.loadFile(GFileName(writePpm("b.ppm", 2, 2).c_str()));
    // The pointer is kept to show that a broken file leaves this very picture in place, not merely
    // one of equal size.
    GBitmap* loaded = image.getPicture();
    EXPECT_EQ(loaded->getSize(), GSize(2, 2));
    dir.write("broken.ppm", "kein Bild");
    image.loadFile(GFileName((dir / "broken.ppm").c_str()));
    EXPECT_EQ(image.getPicture(), loaded);

    // A caller's picture after a loaded one stays the caller's.
    image.setPicture(&skinPiece);
    EXPECT_FALSE(image.ownsPicture());
    EXPECT_EQ(image.getPreferredSize(), GSize(12, 7));
    image.setPicture(&skinPiece);  // the same one again: kept
    EXPECT_EQ(image.getPicture(), &skinPiece);

    // From a template's "file".
    TiXmlDocument doc;
    // The slash binds tighter than the plus, so the path is joined first and then set into the
    // XML. The file is the one written above for the first load.
    doc.Parse(("<Component name='i' file='" + dir / "a.ppm" + "'/>").c_str());
    GDlgCompPtrMap names;
    GcImage fromTemplate(nullptr, nullptr);
    EXPECT_TRUE(fromTemplate.loadFromXml(doc.RootElement(), names));
    ASSERT_NE(fromTemplate.getPicture(), nullptr);
    EXPECT_TRUE(fromTemplate.ownsPicture());
}

// Counts the resizes of its form's client area.
struct Resizes {
    int n = 0;
    void onResize(TObject*) { ++n; }
};

TEST_F(SimpleFixture, FormFillsTheContainerAndForceResizeRealigns)
{
    // Made on the heap because it becomes a child of the container's window, and the VCL destroys
    // child controls together with their parent.
    auto* hosted = new TForm(nullptr);
    hosted->SetBorderStyle(bsNone);
    hosted->SetBounds(0, 0, 150, 90);
    Resizes resizes;
    // Hooked up before the form is handed over, so resizes caused by the container are counted
    // from the start.
    hosted->OnResize = TNotifyEvent(&resizes, &Resizes::onResize);
    GcForm gcForm(nullptr, hosted);
    EXPECT_EQ(gcForm.getPreferredSize(), GSize(150, 90));
    EXPECT_EQ(hosted->GetAlign(), alClient);
    EXPECT_EQ(hosted->GetParent(), gcForm.getNativeWindow());
    gcForm.setNativeParent(&form);
    gcForm.setBounds(0, 0, 200, 120);
    gcForm.doLayout();
    EXPECT_TRUE(hosted->GetVisible());
    EXPECT_EQ(hosted->GetWidth(), 200);
    EXPECT_EQ(hosted->GetHeight(), 120);
    const int before = resizes.n;
    gcForm.forceResize();
    // The form already fills the 200 x 120, so aligning it again would change nothing. The size
    // has to move away and come back, which gives at least two resizes and ends at the same size.
    EXPECT_GE(resizes.n, before + 2) << "already at full size, yet laid out again";
    EXPECT_EQ(hosted->GetWidth(), 200);
    EXPECT_EQ(hosted->GetHeight(), 120);
    // The fixture's form outlives this component, so the component is detached before it goes out
    // of scope. The other tests here do the same.
    gcForm.setNativeParent(nullptr);
}

TEST_F(SimpleFixture, StatusBarLaysOutItsBarsAndWaitsForThem)
{
    GcStatusBar bar(nullptr);
    // Only the height is asked for; a width of 0 leaves the width to the layout.
    EXPECT_EQ(bar.getPreferredSize(), GSize(0, 19));
    // Before the bars exist nothing happens.
    bar.setProgress(5, 10);
    bar.setText("x");
    bar.setProgress(1, 0);
    bar.setNativeParent(&form);
    bar.setBounds(0, 0, 300, 19);
    // Parent and bounds come first, so the bars are created in a window that exists and are laid
    // out to its size.
    bar.createBars();
    TStatusBar* status = bar.getStatusBar();
    TProgressBar* progress = bar.getProgressBar();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->GetSimplePanel());
    EXPECT_EQ(status->GetColor(), TColor(0x123456));
    EXPECT_EQ(progress->GetParent(), status);
    EXPECT_FALSE(progress->GetVisible());
    EXPECT_TRUE(progress->GetSmooth());
    EXPECT_EQ(GetWindowLongA(progress->GetHandle(), GWL_EXSTYLE) & 0x20000, 0);
    EXPECT_EQ(progress->GetLeft(), 2);
    EXPECT_EQ(progress->GetTop(), 1);
    EXPECT_EQ(progress->GetHeight(), status->GetClientHeight() - 2);
    // With the left edge at 2, a width 8 smaller than the client area leaves 6 pixels on the
    // right. The height works alike: top 1 and 2 less leave one pixel above and below.
    EXPECT_EQ(progress->GetWidth(), status->GetClientWidth() - 8);
    bar.setBounds(0, 0, 250, 19);
    EXPECT_EQ(status->GetWidth(), 250);
    // Measured against the status bar's new client width, so this holds only if the resize lays
    // out the inner bar as well as the outer one.
    EXPECT_EQ(progress->GetWidth(), status->GetClientWidth() - 8);
    bar.setNativeParent(nullptr);
}

TEST_F(SimpleFixture, PipetteFillsItselfWithItsColour)
{
    GcPipette pipette(nullptr);
    EXPECT_EQ(pipette.getColor().packed(), 0u);
    pipette.setBounds(10, 10, 8, 6);
    pipette.setNativeParent(&form);
    pipette.setColor(GColor(10, 20, 30, 255));
    // The fill happens while messages are handled, so this must come before the pixels are read.
    Application->ProcessMessages();
    const HWND h = pipette.getNativeWindow()->GetHandle();
    const HDC dc = GetDC(h);
    // GetPixel gives blue in the high byte and red in the low one: 10, 20, 30 are 0x0A, 0x14,
    // 0x1E, hence 0x1E140A. The second probe, at 7, 5, is the last pixel of the 8 x 6 area.
    EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, 0x1E140Au);
    EXPECT_EQ(GetPixel(dc, 7, 5) & 0xFFFFFF, 0x1E140Au);
    ReleaseDC(h, dc);
    pipette.setNativeParent(nullptr);
}

TEST_F(SimpleFixture, FlowPanelsRowAndColumnWithoutGaps)
{
    GcComponent a(nullptr), b(nullptr);
    a.setPreferredSize(GSize(20, 10));
    b.setPreferredSize(GSize(30, 14));
    for (bool vertical : {false, true}) {
        std::unique_ptr<GcPanel> panel;
        if (vertical)
            panel = std::make_unique<GcToolWinPanel>(nullptr);
        else
            panel = std::make_unique<GcToolBarPanel>(nullptr);
        panel->add(&a);
        panel->add(&b);
        // Taken off the panel before, hidden since.
        a.show();
        b.show();
        // Sizes add up along the flow and the larger one counts across it: the row is 20 + 30 wide
        // and 14 high, the column 30 wide and 10 + 14 high.
        EXPECT_EQ(panel->getPreferredSize(), vertical ? GSize(30, 24) : GSize(50, 14)) << vertical;
        panel->setBounds(0, 0, 100, 100);
        panel->doLayout();
        EXPECT_EQ(a.getPosition(), GPoint(0, 0)) << vertical;
        // The second component starts where the first ends, although the 100 x 100 panel has room
        // to spare.
        EXPECT_EQ(b.getPosition(), vertical ? GPoint(0, 10) : GPoint(20, 0)) << vertical;
        // Both are locals that outlive this panel and go onto the other kind in the next round, so
        // they are taken off before the panel is destroyed.
        panel->remove(&a);
        panel->remove(&b);
    }
}

TEST_F(SimpleFixture, SnapPanelTogglesOnCompletedClicksOnly)
{
    GcComponent content(nullptr);
    content.setText("Ebenen");
    content.setPreferredSize(GSize(283, 40));
    GcSnapPanel panel(nullptr, &content);
    GcSnapPanelHeader* header = panel.getHeader();
    panel.setNativeParent(&form);  // a press captures the pointer
    panel.setBounds(0, 0, 283, 27);
    panel.doLayout();
    header->repaint();
    Application->ProcessMessages();
    {
        // Painted through its buffer: the fill shows, not the window's erase.
        const HWND h = header->getNativeWindow()->GetHandle();
        const HDC dc = GetDC(h);
        EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, 0xF9F2EDu);
        // The last pixel of the 283 x 27 header, so the fill is known to reach the far corner too.
        EXPECT_EQ(GetPixel(dc, 282, 26) & 0xFFFFFF, 0xF9F2EDu);
        ReleaseDC(h, dc);
    }
    EXPECT_TRUE(panel.isClosed());
    EXPECT_FALSE(content.isVisible());
    EXPECT_STREQ(panel.getText().c_str(), "Ebenen");
    EXPECT_EQ(header->getSize(), GSize(283, 27));
    EXPECT_TRUE(header->isDoubleBuffered());
    EXPECT_EQ(panel.getPreferredSize(), GSize(283, 27));
    EXPECT_STREQ(header->pieceName(), "SnapClosed");

    // Pressed, moved off and released outside: still closed.
    header->mouseDown(TShiftState(), GPoint(10, 10));
    // The header is 27 high, so a release at y 40 lies below it and the press does not count as a
    // click.
    header->mouseUp(TShiftState(), GPoint(10, 40));
    EXPECT_TRUE(panel.isClosed());
    header->mouseDown(TShiftState(), GPoint(10, 10));
    // The release may be elsewhere than the press as long as it is inside; 282, 26 is the
    // outermost point that still is.
    header->mouseUp(TShiftState(), GPoint(282, 26));
    EXPECT_FALSE(panel.isClosed());
    EXPECT_TRUE(content.isVisible());
    // Open, the panel asks for the header's 27 plus the content's 40; closed, for the header
    // alone.
    EXPECT_EQ(panel.getPreferredSize(), GSize(283, 67));
    EXPECT_STREQ(header->pieceName(), "SnapOpen");
    panel.open();  // already open: nothing
    EXPECT_FALSE(panel.isClosed());
    header->mouseDown(TShiftState(), GPoint(0, 0));
    header->mouseUp(TShiftState(), GPoint(0, 0));
    EXPECT_TRUE(panel.isClosed());
    panel.close();
    EXPECT_TRUE(panel.isClosed());
    panel.setNativeParent(nullptr);

    // The content's owner may delete it first; the panel goes on without it.
    {
        auto gone = std::make_unique<GcComponent>(nullptr);
        auto outliving = std::make_unique<GcSnapPanel>(nullptr, gone.get());
        gone.reset();
        EXPECT_EQ(outliving->getContent(), nullptr);
        // Opening and closing both show or hide the content, so each has to cope with the pointer
        // that has become null.
        outliving->open();
        outliving->close();
    }

    // Without content the header still works.
    GcSnapPanel empty(nullptr, nullptr);
    empty.open();
    EXPECT_FALSE(empty.isClosed());
}

// Waits up to five seconds for a file the opener writes.
std::string waitForFile(const std::string& path)
{
    for (int i = 0; i < 250; ++i) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        // Only text that ends in a line feed counts, so a missing, empty or half-written file
        // leads to another try.
        if (!text.str().empty() && text.str().back() == '\n')
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A timeout gives an empty string, which fails the caller's comparison instead of hanging the
    // test.
    return "";
}

TEST_F(SimpleFixture, WebLinkOpensItsTextWithTheShell)
{
    const std::string opener =
        dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.out\"\n");
    ::chmod(opener.c_str(), 0700);
    // Has to be in place before the click, which is when the link starts the opener; the object
    // lives to the end of the test, past the wait for the file.
    ghtest::ScopedEnv env("GLIMMERHAUS_SHELL_OPEN", opener);
    GcWebLink link(nullptr);
    TWebLink* label = link.getWebLabel();
    EXPECT_EQ(label->getLink(), &link);
    EXPECT_EQ(label->GetParent(), link.getNativeWindow());
    EXPECT_EQ(label->GetFont()->GetName().std(), "MS Sans Serif");
    // A negative height means character height in pixels rather than cell height; 11 pixels is 8
    // point at 96 dpi.
    EXPECT_EQ(label->GetFont()->GetHeight(), -11);
    // A TColor holds blue in its high byte, so this is pure blue, not red.
    EXPECT_EQ(label->GetFont()->GetColor(), TColor(0xFF0000));
    EXPECT_EQ(label->GetCursor(), crHandPoint);
    // Otherwise the label would take over its parent's font and lose the three settings checked
    // above.
    EXPECT_FALSE(label->GetParentFont());
    link.setText("https://example.org/hilfe");
    EXPECT_STREQ(link.getLinkText().c_str(), "https://example.org/hilfe");
    EXPECT_EQ(label->GetCaption().std(), "https://example.org/hilfe");
    EXPECT_EQ(link.getPicture(), nullptr) << "only the VCL label shows";
    link.setBounds(10, 10, 160, 16);
    EXPECT_EQ(label->GetWidth(), 160);
    EXPECT_EQ(label->GetHeight(), 16);
    link.setNativeParent(&form);
    Application->ProcessMessages();
    // The event is posted by screen position, and 5, 5 lies within the 160 x 16 label that covers
    // the component, so the click takes the same way as a user's.
    click(*link.getNativeWindow(), 5, 5);
    // Exactly one line also shows that the address reached the opener as a single argument.
    EXPECT_EQ(waitForFile(opener + ".out"), "https://example.org/hilfe\n");
    link.setNativeParent(nullptr);
}

}  // namespace
