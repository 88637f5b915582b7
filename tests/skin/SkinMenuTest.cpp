// The skinned main window's own menu bar on the headless desktop: the text
// buttons' looks, opening menus and switching them by the menu tick, the
// focused edit keeping its shortcuts and the child buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GCanvas.h"
#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "GTimer.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "SkinForm.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"

namespace {

// Builds the skin picture as an in-memory JPEG. Each colour channel mixes x and y differently, so
// pictures cut from different places of it hardly ever look the same, which the pixel comparison
// of the child buttons depends on.
std::vector<uint8_t> skinJpeg()
{
    constexpr int w = 160, h = 128;
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows lie one after the other with four bytes a pixel in the order blue, green, red,
            // alpha. The sums wrap at 256: x = 60, y = 0 gives blue 300 - 256 = 44.
            uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 5 + y);
            p[1] = uint8_t(y * 3 + x);
            p[2] = uint8_t(x * 7 ^ y);
            p[3] = 255;
        }
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> bytes(block, block + length);
    // The encoder hands over a malloc block, so it goes back with free, and only after the vector
    // has copied it.
    std::free(block);
    return bytes;
}

// Each button phase entry gives a size and then the top left corners of its pictures. All of them
// must lie inside the 160 by 128 picture: the rightmost, MaxChildClose at (128,90) and 13 by 11,
// ends at (141,101). The values of BorderSize, TitleBar and MenuBar come back as numbers in the
// tests' expectations.
const char* const kSkin =
    "<ButtonPhases><MaxChildMinimize>(13,11):(0,90)(14,90)(28,90)</MaxChildMinimize>"
    "<MaxChildRestore>(13,11):(50,90)(64,90)(78,90)</MaxChildRestore>"
    "<MaxChildClose>(13,11):(100,90)(114,90)(128,90)</MaxChildClose></ButtonPhases>"
    "<Snippets><MenuBarGradient>(150,0,151,20)</MenuBarGradient></Snippets>"
    "<BorderSize Left=\"3\" Top=\"4\" Right=\"5\" Bottom=\"2\"/><TitleBar Height=\"18\"/><MenuBar Height=\"20\"/>";

// Left border, top border and title height as written in kSkin; the expected positions are built
// from them, so both places must change together.
constexpr int kBl = 3, kBt = 4, kTitle = 18;

// Holds the skin together with what it was built from. Members are destroyed in reverse order, so
// the skin goes before the picture bytes and the loader it was given.
struct Skins {
    LoaderSrv loader;
    std::vector<uint8_t> image = skinJpeg();
    std::unique_ptr<GFormSkin> form;
    Skins()
    {
        GSkinDescriptor descriptor(kSkin);
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        form = std::make_unique<GFormSkin>(descriptor, stream, loader);
    }
};

// Set only between SetUpTestSuite and TearDownTestSuite. It is a global because the environment's
// skin hook is a plain function and cannot carry a fixture pointer.
Skins* g_skins = nullptr;

// Answers every kind with the same skin. The caller gets a borrowed pointer; g_skins stays the
// owner.
GFormSkin* skinOf(int)
{
    return g_skins->form.get();
}

// Records captions as they were set, ampersand included, so the tests compare with "&Datei". The
// cast is unchecked: attach onClick to menu items only.
struct ClickLog : TObject {
    std::vector<std::string> clicked;
    void onClick(TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->GetCaption().c_str()); }
};

// The parent serves both as the owner and as the menu the item is added to, so nobody deletes the
// item by hand. The log is kept by address and has to outlive the item.
TMenuItem* addItem(TMenuItem* parent, const char* caption, ClickLog& log, TShortCut shortcut = scNone)
{
    auto* item = new TMenuItem(parent);
    item->SetCaption(caption);
    item->SetShortCut(shortcut);
    item->OnClick = TNotifyEvent(&log, &ClickLog::onClick);
    parent->Add(item);
    return item;
}

// Every test gets a fresh, active 400 by 200 window at (100, 80) with two menus, "&Datei" with two
// entries and "&Bearbeiten" with one. The skin is shared by the whole suite, as decoding it once
// is enough.
class SkinMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_skins = new Skins(); }
    static void TearDownTestSuite()
    {
        delete g_skins;
        g_skins = nullptr;
    }
    void SetUp() override
    {
        Application->Initialize();
        // Installed before the form is made and removed only after it is gone, so a form can ask
        // for its skin during its whole life.
        skinFormEnv().formSkin = skinOf;
        form = std::make_unique<MainSkinForm>(nullptr);
        form->applyFormSkin(skinOf(1));
        // Owned by the form, which frees it; the fixture keeps no pointer.
        auto* menu = new TMainMenu(form.get());
        TMenuItem* file = addItem(menu->GetItems(), "&Datei", log);
        addItem(file, "&Neu", log);
        // The only entry with a shortcut; the Ctrl+C test counts on it.
        addItem(file, "Kopieren", log, TShortCut(scCtrl | 'C'));
        TMenuItem* edit = addItem(menu->GetItems(), "&Bearbeiten", log);
        addItem(edit, "Rückgängig", log);
        form->setMainMenu(menu);
        form->show();
        form->setBounds(100, 80, 400, 200);
        form->setActive(true);
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes first, while the skin hook and the click log still exist. The messages
        // left over are handled last, so that none reach the next test.
        form.reset();
        skinFormEnv() = SkinFormEnv();
        Application->ProcessMessages();
    }

    // Only queues the event; nothing happens until the caller runs ProcessMessages. The time moves
    // on by 10 ms for each event, so the first one carries 90010 and later ones never go
    // backwards.
    void post(plat::InputEvent::Type type, int x, int y, uint32_t vk = 0)
    {
        m_time += 10;
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.vk = vk;
        e.time = m_time;
        plat::postInput(e);
    }
    // Control goes down before the key and up after it, so the key arrives with Control held. All
    // events are queued first and then handled in one go.
    void pressKey(UINT vk, bool ctrl)
    {
        if (ctrl)
            post(plat::InputEvent::Type::KeyDown, 0, 0, VK_CONTROL);
        post(plat::InputEvent::Type::KeyDown, 0, 0, vk);
        post(plat::InputEvent::Type::KeyUp, 0, 0, vk);
        if (ctrl)
            post(plat::InputEvent::Type::KeyUp, 0, 0, VK_CONTROL);
        Application->ProcessMessages();
    }
    // Button coordinates count from the window's outer corner, not from its client area, so adding
    // the window's position is enough to reach the button's middle.
    GPoint screenOf(const NcButton* b) const
    {
        return GPoint(form->getLeft() + b->x + b->width / 2, form->getTop() + b->y + b->height / 2);
    }

    // Declared before the form and so destroyed after it, since the menu items point to it.
    ClickLog log;
    std::unique_ptr<MainSkinForm> form;
    uint32_t m_time = 90000;
};

TEST_F(SkinMenuTest, TextButtonLooksNormalHotAndPressed)
{
    NcTextButton b;
    b.setText("Bild");
    ASSERT_GT(b.width, 2 * NcTextButton::HorzMargin);
    ASSERT_GT(b.height, 4);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    // Two spare pixels on each side; the button is drawn at (2, 2), so bitmap column 2 is its left
    // edge.
    target.SetSize(b.width + 4, b.height + 4);
    GCanvas canvas(target.GetCanvas()->GetHandle());
    const int mid = b.height / 2;
    struct Case {
        uint8_t state;
        COLORREF edge, inside;
    };
    // The normal look has an edge in the fill's own colour, so no frame shows. Hot adds only the
    // frame; pressed keeps that frame and changes the fill.
    const Case cases[] = {{NcButton::Normal, RGB(240, 240, 240), RGB(240, 240, 240)},
                          {NcButton::Hot, RGB(160, 160, 160), RGB(240, 240, 240)},
                          {NcButton::Pressed, RGB(160, 160, 160), RGB(161, 210, 250)}};
    for (const Case& c : cases) {
        b.state = c.state;
        b.visible = false;  // drawn all the same
        b.draw(canvas, true, GPoint(2, 2));
        EXPECT_EQ(ColorToRGB(target.GetCanvas()->GetPixel(2, 2 + mid)), c.edge) << int(c.state);
        EXPECT_EQ(ColorToRGB(target.GetCanvas()->GetPixel(2 + 3, 2 + mid)), c.inside) << int(c.state);
    }
    // Dark text from the margin on.
    int dark = 0;
    for (int x = NcTextButton::HorzMargin; x < b.width - NcTextButton::HorzMargin; ++x)
        for (int y = 0; y < b.height; ++y) {
            const COLORREF c = ColorToRGB(target.GetCanvas()->GetPixel(2 + x, 2 + y));
            // The comparison binds weaker than the sums, so each pixel adds 0 or 1. Even the
            // pressed fill sums to 161 + 210 + 250 = 621, far above 200, so only text pixels
            // count.
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
        }
    EXPECT_GT(dark, 10);
}

TEST_F(SkinMenuTest, MenuOpensBelowItsButtonAndTheTickSwitchesItAlongTheBar)
{
    ASSERT_EQ(form->getMenuBarButtons().size(), 2u);
    const NcButton* first = form->getMenuBarButtons()[0];
    const NcButton* second = form->getMenuBarButtons()[1];
    EXPECT_EQ(form->getMenuBarItem(0)->GetCount(), 2);
    EXPECT_EQ(form->getMenuBarItem(1)->GetItem(0)->GetCaption(), AnsiString("Rückgängig"));
    EXPECT_EQ(form->getMenuBarItem(0)->GetParentMenu(), first->popupMenu);

    std::vector<GPoint> opened;
    int loops = 0;
    plat::TimerId fallback = 0;
    // Handling the click runs the menu's modal loop, which calls this hook each time a loop
    // starts. Loops of other kinds get their default answer, so that they cannot stall the test.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        if (loop.kind != plat::ModalKind::Menu) {
            plat::takeModalDefault(loop);
            return;
        }
        // Has to be read while the menu is open, as no button counts as open once the loop has
        // ended.
        const TPoint at = form->getOpenMenuButton()->popupMenu->GetPopupPoint();
        opened.push_back(GPoint(at.x, at.y));
        if (++loops == 1) {
            // The pointer goes over the second button; the tick does the rest.
            const GPoint p = screenOf(second);
            SetCursorPos(p.x, p.y);
            // Ends the popup after five seconds if no tick switches the menu, so a failure shows
            // as a wrong loop count instead of a hanging test.
            fallback = plat::EventLoop::current().startTimer(5000, [](plat::TimerId) { vcl::cancelPopup(); });
        } else {
            if (loop.takeDefault)
                loop.takeDefault();
        }
    });
    const GPoint p = screenOf(first);
    post(plat::InputEvent::Type::Move, p.x, p.y);
    post(plat::InputEvent::Type::ButtonDown, p.x, p.y);
    post(plat::InputEvent::Type::ButtonUp, p.x, p.y);
    Application->ProcessMessages();
    // The hook refers to locals of this test, so the earlier one must be back before they go. The
    // timer is stopped too, or it could cancel a popup of a later test.
    plat::setModalHook(std::move(previous));
    plat::EventLoop::current().killTimer(fallback);

    EXPECT_EQ(loops, 2);
    // The item's click before the loop, again before each popup.
    EXPECT_EQ(log.clicked, (std::vector<std::string>{"&Datei", "&Datei", "&Bearbeiten"}));
    // The window's top is 80, so this is 80 + 4 + 18 + 5 = 107 plus the button's height.
    const int y = form->getTop() + kBt + kTitle + first->height + 5;
    EXPECT_EQ(opened, (std::vector<GPoint>{GPoint(form->getLeft() + kBl + first->x, y),
                                            GPoint(form->getLeft() + kBl + second->x, y)}));
    EXPECT_FALSE(form->getMenuTimer()->isRunning());
    EXPECT_EQ(form->getOpenMenuButton(), nullptr);
}

TEST_F(SkinMenuTest, FocusedEditKeepsCtrlCAndOtherControlsLeaveItToTheMenu)
{
    struct KeySeen : TObject {
        std::vector<WORD> keys;
        void down(TObject*, WORD& key, TShiftState) { keys.push_back(key); }
    } seen;
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 22);
    edit->OnKeyDown = TKeyEvent(&seen, &KeySeen::down);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 40, 100, 22);
    form->setActiveControl(edit);
    Application->ProcessMessages();
    pressKey('C', true);
    EXPECT_TRUE(log.clicked.empty());
    // Searched for rather than compared as a whole list, since the edit may also see the Control
    // key itself.
    EXPECT_NE(std::find(seen.keys.begin(), seen.keys.end(), WORD('C')), seen.keys.end());

    form->setActiveControl(button);
    Application->ProcessMessages();
    pressKey('C', true);
    // The entry is clicked although its menu was never opened; the shortcut alone finds it.
    EXPECT_EQ(log.clicked, (std::vector<std::string>{"Kopieren"}));
    // Switched off, the own dispatch leaves the key alone.
    form->setOwnShortcuts(false);
    pressKey('C', true);
    EXPECT_EQ(log.clicked.size(), 1u);
}

TEST_F(SkinMenuTest, ChildRestoreAndCloseShowOnlyWhileBothFlagsAreSetAndRepaintAtOnce)
{
    NcGcButton* close = form->getChildCloseButton();
    ASSERT_TRUE(close);
    // The buttons stand 17 apart, 13 for the width and 4 between them. Vertically 11 rows are
    // centred in the bar's 20: (20 - 11) / 2 = 4, so y is 4 + 4 + 18 = 26.
    EXPECT_EQ(close->x, 400 - 27);
    EXPECT_EQ(form->getChildRestoreButton()->x, 400 - 44);
    EXPECT_EQ(form->getChildMinimizeButton()->x, 400 - 61);
    EXPECT_EQ(close->y, (20 - 11) / 2 + kBt + kTitle);
    const auto pixel = [&] {
        const HDC dc = GetWindowDC(form->GetHandle());
        // Column 6, row 5 is the middle of the 13 by 11 picture. The window DC is needed because
        // the button lies in the frame, outside the client area.
        const COLORREF c = GetPixel(dc, close->x + 6, close->y + 5) & 0xFFFFFF;
        ReleaseDC(form->GetHandle(), dc);
        return c;
    };
    // The bare bar's colour, taken before a flag is set; every later step is compared with it.
    const COLORREF bar = pixel();
    const struct {
        // Both flags on, then each one switched off alone with both on again in between, so
        // neither flag can be enough by itself.
        bool allowed, maximized, shown;
    } steps[] = {{true, true, true}, {false, true, false}, {true, true, true}, {true, false, false}};
    for (const auto& s : steps) {
        form->setChildButtonsAllowed(s.allowed);
        form->setChildMaximized(s.maximized);
        EXPECT_EQ(close->visible, s.shown);
        EXPECT_EQ(form->getChildRestoreButton()->visible, s.shown);
        EXPECT_FALSE(form->getChildMinimizeButton()->visible);
        // Drawn before any message is handled.
        EXPECT_EQ(pixel() != bar, s.shown) << s.allowed << s.maximized;
    }
}

}  // namespace
