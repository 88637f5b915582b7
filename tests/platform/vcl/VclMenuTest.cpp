/*
 * Exercises the menu classes from plain data up to painted pixels: shortcut texts, access marks,
 * edits of the item tree, ownership, key routing, and popups run by scripted keys, pointer input
 * and timers. Clicks land in a Recorder, which the form and popup fixtures hold beside the menus
 * they build, so a test compares a list of captions to learn what was chosen. Popup returns only
 * when the menu has closed, so whatever drives an open popup is set up before the call, as a
 * script, a modal hook or a timer. The choice itself is posted, and its click shows only after
 * ProcessMessages has run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclTimer.h"

namespace {

// Records the clicks it gets, by caption.
struct Recorder : TObject {
    // Captions are kept raw, in click order, so an item made as "&Zweites" is expected with its
    // mark still in place.
    std::vector<std::string> clicks;
    // The cast is unchecked, so this handler may be attached to menu items only.
    void onClick(TObject* sender) { clicks.push_back(static_cast<TMenuItem*>(sender)->GetCaption().c_str()); }
};

// The item gets no owner and is freed through its parent, so the parent must end up in a menu that
// is freed. A null recorder leaves OnClick empty, which suits top-level items and separators.
TMenuItem* addItem(TMenuItem* parent, const char* caption, Recorder* r, TShortCut shortCut = 0, bool enabled = true)
{
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->SetEnabled(enabled);
    if (r)
        item->OnClick = TNotifyEvent(r, &Recorder::onClick);
    parent->Add(item);
    return item;
}

// Carries the bare key code only; the message has no field set here that tells of Shift, Ctrl or
// Alt.
TWMKey keyMessage(WORD key) { return TWMKey{WM_KEYDOWN, key, 0, 0}; }

// Feeds one key with no popup loop open, then drains the queue, so that any click the key causes
// is recorded by the time this returns.
void pressKey(UINT vk, UINT modifiers)
{
    plat::performModalAction(plat::ModalLoop{}, plat::ModalAction::key(vk, modifiers));
    Application->ProcessMessages();
}

TEST(VclMenu, ShortCutValuesAndTheirGermanTextsGoBothWays)
{
    // Each value is written as key | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt.
    const struct {
        // The low byte is the key code and the high bits are the modifiers: 0x6053 is 0x2000 +
        // 0x4000 + 0x53, which is Shift, Ctrl and 'S'.
        TShortCut value;
        const char* text;
    } cases[] = {
        {0x4043, "Strg+C"},        {0x6053, "Umschalt+Strg+S"}, {0x8073, "Alt+F4"},
        {0x002E, "Entf"},          {0x006B, "Num +"},           {0x006D, "Num -"},
        {0x0008, "Rück"},          {0x0009, "Tab"},             {0x000D, "Eingabe"},
        {0x001B, "Esc"},           {0x0020, "Leer"},            {0x0021, "Bild auf"},
        {0x2022, "Umschalt+Bild ab"}, {0x0023, "Ende"},         {0x0024, "Pos1"},
        {0x0025, "Links"},         {0x0026, "Oben"},            {0x0027, "Rechts"},
        {0x0028, "Unten"},         {0x402D, "Strg+Einfg"},      {0x007B, "F12"},
        {0x0070, "F1"},            {0xE05A, "Umschalt+Strg+Alt+Z"}, {0x4030, "Strg+0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCutToText(c.value), c.text);
        // Both directions are compared with the table rather than with each other, so an error
        // made alike in both would still show.
        EXPECT_EQ(TextToShortCut(c.text), c.value);
        WORD key = 0;
        TShiftState shift;
        // Splits the value into key and shift state and joins them again, which must lose no bit:
        // 0xE05A gives 'Z' with all three modifiers and has to come back as 0xE05A.
        ShortCutToKey(c.value, key, shift);
        EXPECT_EQ(ShortCut(key, shift), c.value);
    }
    // Modifiers read in any order and case; unknown names give no shortcut.
    EXPECT_EQ(TextToShortCut("strg+umschalt+s"), 0x6053);
    // Alt 0x8000, Ctrl 0x4000 and the key 0x2E add up to 0xC02E, whichever modifier is named
    // first.
    EXPECT_EQ(TextToShortCut("Alt+Strg+Entf"), 0xC02E);
    // Covers the ways a text can fail: nothing at all, a modifier with no key after it, and key
    // names outside the known set. A recognised modifier alone must not leave its bit behind, so
    // "Umschalt" gives scNone and not 0x2000.
    for (const char* bad : {"", "Strg+", "Strg+Hallo", "Num *", "F13", "Umschalt"})
        EXPECT_EQ(TextToShortCut(bad), scNone) << bad;
    // A key without a German name has no text at all.
    EXPECT_EQ(ShortCutToText(0x4000 | 0x6A), "");
    // Zero means no shortcut and has to give an empty text, since items without a shortcut hold
    // this value.
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(VclMenu, CaptionsLoseTheirAccessMarks)
{
    const struct {
        const char* caption;
        const char* shown;
        // The access key is reported in upper case, and 0 stands for none. A doubled mark is a
        // literal '&' and never a key, so "&& &x" shows "& x" and yields 'X'; a mark at the very
        // end has no letter to name and is just dropped.
        char key;
    } cases[] = {
        {"&Datei", "Datei", 'D'},          {"Spei&chern", "Speichern", 'C'},
        {"Effekte && Filter", "Effekte & Filter", 0}, {"&& &x", "& x", 'X'},
        {"Kein Zeichen", "Kein Zeichen", 0}, {"Ende&", "Ende", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripHotkey(c.caption), c.shown) << c.caption;
        EXPECT_EQ(GetHotkey(c.caption), c.key) << c.caption;
    }
}

TEST(VclMenu, ItemsMovedBetweenMenusKeepOnClickAndTag)
{
    // Declared before the menus so that it is destroyed after them; their items hold handlers that
    // point to it.
    Recorder r;
    TPopupMenu popup(nullptr);
    TMainMenu main(nullptr);
    TMenuItem* top = addItem(main.GetItems(), "&Bearbeiten", nullptr);
    TMenuItem* copy = addItem(top, "Kopieren", &r, 0x4043);
    copy->SetTag(1800);
    TMenuItem* paste = addItem(top, "Einfügen", &r);

    // The way the skinned menu bar moves a menu's items into a popup.
    while (top->GetCount() > 0) {
        // Index 0 is taken each time because removing an item moves the others down. That also
        // keeps their order: "Kopieren" goes first and becomes index 0 of the popup.
        TMenuItem* item = top->GetItem(0);
        // The item has to leave its old parent first, since Add throws for an item that still has
        // one.
        top->Remove(item);
        popup.GetItems()->Add(item);
    }
    // Stops the test here if the move failed, because the lookups by index below need both items.
    ASSERT_EQ(popup.GetItems()->GetCount(), 2);
    EXPECT_EQ(top->GetCount(), 0);
    EXPECT_EQ(popup.GetItems()->GetItem(0), copy);
    EXPECT_EQ(copy->GetParent(), popup.GetItems());
    EXPECT_EQ(copy->GetParentMenu(), &popup);
    EXPECT_EQ(copy->GetTag(), 1800);
    EXPECT_EQ(paste->GetMenuIndex(), 1);
    copy->Click();
    paste->Click();
    EXPECT_EQ(r.clicks, (std::vector<std::string>{"Kopieren", "Einfügen"}));
    // The shortcut moved with it.
    EXPECT_EQ(main.FindItem(0x4043, fkShortCut), nullptr);
    EXPECT_EQ(popup.FindItem(0x4043, fkShortCut), copy);
    // The lookup by command number must follow the item to its new menu too, as a popup's choice
    // is made by that number.
    EXPECT_EQ(popup.FindItem(paste->GetCommand(), fkCommand), paste);
}

TEST(VclMenu, TreeEditsRefuseWhatWouldBreakTheTree)
{
    TMainMenu menu(nullptr);
    TMenuItem* a = addItem(menu.GetItems(), "A", nullptr);
    TMenuItem* b = addItem(a, "B", nullptr);
    // Has no owner and no parent, so the test must place or free it itself. The refused Insert
    // below must leave it unattached, or the valid one after it would throw.
    auto* loose = new TMenuItem(nullptr);
    EXPECT_THROW(menu.GetItems()->Add(b), EMenuError);  // still in a
    EXPECT_THROW(b->Add(a), EMenuError);                // its own parent
    EXPECT_THROW(a->Add(a), EMenuError);
    // With one item in the parent, position 5 lies past the end. Insert throws for this, unlike
    // SetMenuIndex, which limits the value.
    EXPECT_THROW(a->Insert(5, loose), EMenuError);
    EXPECT_THROW(a->Delete(1), EMenuError);
    EXPECT_THROW(a->GetItem(-1), EMenuError);
    EXPECT_THROW(menu.GetItems()->Remove(b), EMenuError);
    a->Insert(0, loose);
    EXPECT_EQ(a->IndexOf(loose), 0);
    EXPECT_EQ(a->IndexOf(b), 1);
    // An index past the end is cut down to the last place: with two items, 99 becomes 1 and the
    // other item moves to 0.
    loose->SetMenuIndex(99);
    EXPECT_EQ(a->IndexOf(loose), 1);
    // Freeing an item takes it out of its parent; freeing the menu frees the rest.
    delete loose;
    EXPECT_EQ(a->GetCount(), 1);
    // Delete takes the item out of the tree without freeing it, so the test still holds a live
    // object and has to free it below.
    a->Delete(0);
    EXPECT_EQ(b->GetParent(), nullptr);
    delete b;
}

TEST(VclMenu, OwnedItemsAreFreedOnceWhicheverGoesFirst)
{
    // The items belong to a form-like owner and sit in a menu of it too.
    auto* owner = new TComponent(nullptr);
    auto* menu = new TPopupMenu(owner);
    // Each item has two ties that could free it: the owner given here and the parent it is added
    // to. Whichever is torn down first must release the other.
    auto* sub = new TMenuItem(owner);
    auto* parent = new TMenuItem(owner);
    parent->Add(sub);
    menu->GetItems()->Add(parent);
    // Creating a popup menu enters it in the global PopupList, so the list holds at least this one
    // while the owner lives.
    EXPECT_EQ(PopupList->GetCount() > 0, true);
    delete owner;  // ASan sees a double free or a leak here
}

TEST(VclMenu, RadioItemsOfOneGroupCheckOneAtATime)
{
    TPopupMenu menu(nullptr);
    std::vector<TMenuItem*> items;
    for (int i = 0; i < 4; ++i) {
        TMenuItem* item = addItem(menu.GetItems(), "R", nullptr);
        // Items 0 and 1 are radio items of group 1, item 2 is a radio item of group 2, and item 3
        // shares group 2 but is a plain item.
        item->SetRadioItem(i < 3);
        item->SetGroupIndex(i < 2 ? 1 : 2);
        items.push_back(item);
    }
    // The plain item is checked before the radio item of its group, so that checking item 2 has
    // the chance to clear it wrongly. Likewise item 0 is checked before item 1, which then has to
    // clear it.
    items[3]->SetChecked(true);
    items[2]->SetChecked(true);
    items[0]->SetChecked(true);
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->GetChecked());
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_TRUE(items[2]->GetChecked());  // another group
    EXPECT_TRUE(items[3]->GetChecked());  // not a radio item
}

TEST(VclMenu, IsShortCutClicksTheFirstEnabledItemDepthFirst)
{
    // The function keys have consecutive codes, so F1 plus 4 is F5. Every item but "P" gets this
    // same shortcut, and only position and enabled state decide which one is clicked.
    const TShortCut f5 = VK_F1 + 4;
    const struct {
        const char* name;
        // The tree, parent before its sub-items; '>' marks a sub-item of
        // the item before it, '!' a disabled one.
        std::vector<std::string> items;
        const char* clicked;  // null: not a shortcut
    } cases[] = {
        {"one enabled", {"A"}, "A"},
        {"disabled alone", {"!A"}, nullptr},
        {"disabled skipped", {"!A", "B"}, "B"},
        {"sub-item before a later sibling", {"P", ">A", "B"}, "A"},
        {"parent before its sub-item", {"A", ">B"}, "A"},
        {"earlier sibling first", {"A", "B"}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        TMainMenu menu(nullptr);
        TMenuItem* last = nullptr;
        for (const std::string& entry : c.items) {
            // The '>' is read before the '!', so a disabled sub-item would be written ">!A".
            const bool sub = entry[0] == '>';
            std::string caption = sub ? entry.substr(1) : entry;
            const bool disabled = caption[0] == '!';
            if (disabled)
                caption = caption.substr(1);
            // The caption is set afterwards because the text has its marks stripped only here. "P"
            // gets no shortcut, so in the tree P, >A, B the search must go down to A before it
            // reaches B.
            TMenuItem* item = addItem(sub ? last : menu.GetItems(), "", &r, caption == "P" ? 0 : f5, !disabled);
            item->SetCaption(caption.c_str());
            // Only top-level items are remembered, so several '>' entries in a row would all go
            // under the same parent.
            if (!sub)
                last = item;
        }
        TWMKey k = keyMessage(f5);
        EXPECT_EQ(menu.IsShortCut(k), c.clicked != nullptr);
        // Comparing the whole list also proves that a single item was clicked, not each one with a
        // matching shortcut.
        EXPECT_EQ(r.clicks, c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{});
        // Another key is no shortcut.
        TWMKey other = keyMessage(VK_F1);
        EXPECT_FALSE(menu.IsShortCut(other));
    }
}

// A form whose main menu carries Ctrl+S; keys come through the input path.
struct MenuForm {
    Recorder r;
    TForm* form = new TForm(nullptr);
    // Built from the form, so it must stay declared after it; members are initialised in the order
    // of declaration.
    TMainMenu* menu = new TMainMenu(form);
    TMenuItem* save = nullptr;
    MenuForm()
    {
        form->SetBounds(50, 50, 200, 150);
        TMenuItem* file = addItem(menu->GetItems(), "&Datei", nullptr);
        save = addItem(file, "Speichern", &r, 0x4053);
        // Being owned by the form is not enough for the key route; the form has to name this menu
        // as its own.
        form->SetMenu(menu);
        form->Show();
        Application->ProcessMessages();
    }
    // The form frees the menu it owns. The recorder is a member and dies only after this body, so
    // handlers never outlive it.
    ~MenuForm() { delete form; }
};

TEST(VclMenu, FormKeyRouteReachesItsMenuAndThePopupMenuOfTheControl)
{
    MenuForm f;
    auto* pad = new TCustomControl(f.form);
    pad->SetParent(f.form);
    pad->SetBounds(10, 10, 50, 50);
    pad->SetTabStop(true);
    auto* popup = new TPopupMenu(f.form);
    // VK_ADD carries no modifier bits, so the plain key is the whole shortcut.
    addItem(popup->GetItems(), "Zoom", &f.r, VK_ADD);
    pad->SetPopupMenu(popup);
    // The popup menu belongs to the control and not to the form, so the control must have the
    // focus for its shortcut to be found.
    f.form->SetActiveControl(pad);
    Application->ProcessMessages();

    pressKey('S', MOD_CONTROL);
    pressKey('S', 0);  // without Ctrl: no shortcut
    pressKey(VK_ADD, 0);
    // The second Ctrl+S must add nothing, so of the four keys pressed just the first and the third
    // leave a click.
    f.save->SetEnabled(false);
    pressKey('S', MOD_CONTROL);
    EXPECT_EQ(f.r.clicks, (std::vector<std::string>{"Speichern", "Zoom"}));

    // Freeing the menus clears the references to them.
    delete popup;
    EXPECT_EQ(pad->GetPopupMenu(), nullptr);
    delete f.menu;
    EXPECT_EQ(f.form->GetMenu(), nullptr);
    pressKey('S', MOD_CONTROL);
    pressKey(VK_ADD, 0);
    EXPECT_EQ(f.r.clicks.size(), 2u);
}

TEST(VclMenu, ApplicationShortCutsReachTheMainFormFromAnotherForm)
{
    MenuForm f;
    TCustomForm* oldMain = Application->GetMainForm();
    // The shortcut is held by the main form's menu while another form is shown on top, so the key
    // can arrive only if it is passed on to the main form.
    Application->SetMainForm(f.form);
    TForm other(nullptr);
    other.SetBounds(300, 300, 100, 100);
    other.Show();
    Application->ProcessMessages();
    pressKey('S', MOD_CONTROL);
    // The old main form is put back before the test's own form is destroyed, as Application
    // outlives both.
    Application->SetMainForm(oldMain);
    EXPECT_EQ(f.r.clicks, std::vector<std::string>{"Speichern"});
}

// --- popups ------------------------------------------------------------------

// The popup of the demo's shape: two items, a separator, a disabled item
// and a submenu with one item.
struct DemoPopup {
    Recorder r;
    TForm* form = new TForm(nullptr);
    TPopupMenu* popup = new TPopupMenu(form);
    // Kept so that a sub-item can be added to it. It has a click handler as well, so a test would
    // notice if opening the submenu counted as a choice.
    TMenuItem* more = nullptr;
    DemoPopup()
    {
        form->SetBounds(60, 60, 300, 200);
        form->Show();
        Application->ProcessMessages();
        // Tests rely on these positions: 0 "Erstes", 1 "Zweites", 2 the separator, 3 the disabled
        // "Drittes", 4 "Mehr".
        addItem(popup->GetItems(), "&Erstes", &r);
        addItem(popup->GetItems(), "&Zweites", &r, 0x4043);
        addItem(popup->GetItems(), "-", nullptr);
        addItem(popup->GetItems(), "&Drittes", &r, 0, false);
        more = addItem(popup->GetItems(), "&Mehr", &r);
        addItem(more, "&Viertes", &r);
    }
    ~DemoPopup() { delete form; }

    // Opens the popup with the scripted keys; the clicks seen before the
    // posted command ran, and those after.
    std::pair<std::vector<std::string>, std::vector<std::string>> run(const plat::ModalAnswer& keys, int x = 100,
                                                                      int y = 100)
    {
        // The script must be in place before Popup, which does not return until the menu has
        // closed, and it lasts until the end of this method.
        plat::ScopedModalScript script({keys});
        popup->Popup(x, y);
        // A copy is taken before the queue is drained. The second list is the running total, so it
        // contains the first and also any clicks from earlier runs on the same fixture.
        const auto before = r.clicks;
        Application->ProcessMessages();
        return {before, r.clicks};
    }
};

plat::ModalAction key(UINT vk) { return plat::ModalAction::key(vk); }

TEST(VclMenu, PopupKeysChooseAndOnClickRunsAfterPopupReturns)
{
    const struct {
        const char* name;
        plat::ModalAnswer keys;
        // For "left closes the submenu": Up wraps to "Mehr", Right opens its submenu, Left closes
        // it, Up passes the disabled item and the separator to "Zweites", and Return chooses that.
        std::vector<std::string> clicked;
    } cases[] = {
        {"down down return", {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)}, {"&Zweites"}},
        {"down skips the separator and the disabled item",
         {key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_RIGHT), key(VK_RETURN)},
         {"&Viertes"}},
        {"up wraps to the last item and return opens it", {key(VK_UP), key(VK_RETURN), key(VK_RETURN)},
         {"&Viertes"}},
        {"left closes the submenu", {key(VK_UP), key(VK_RIGHT), key(VK_LEFT), key(VK_UP), key(VK_RETURN)},
         {"&Zweites"}},
        {"escape closes the submenu, then the popup",
         {key(VK_UP), key(VK_RIGHT), key(VK_ESCAPE), key(VK_ESCAPE)},
         {}},
        {"escape", {key(VK_DOWN), key(VK_ESCAPE)}, {}},
        {"access key", {key('Z')}, {"&Zweites"}},
        {"access key of a submenu opens it", {key('M'), key('V')}, {"&Viertes"}},
        {"access key of a disabled item does nothing", {key('D'), key(VK_ESCAPE)}, {}},
        {"pick by command", {plat::ModalAction::pick(0)}, {"&Erstes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoPopup d;
        // The table is const and a command number is known only once the items exist, so the keys
        // are copied and a pick gets the number of the first item here.
        plat::ModalAnswer keys = c.keys;
        for (auto& a : keys)
            if (a.type == plat::ModalAction::Type::Pick)
                a.id = d.popup->GetItems()->GetItem(0)->GetCommand();
        const auto [before, after] = d.run(keys);
        // No handler may run while Popup is still on the stack; the click comes from the posted
        // command.
        EXPECT_TRUE(before.empty());
        EXPECT_EQ(after, c.clicked);
        EXPECT_FALSE(vcl::popupTracking());
    }
}

TEST(VclMenu, CancelModeToThePopupListEndsWithoutAChoiceWhileTimersTick)
{
    DemoPopup d;
    struct Ticker : TObject {
        int ticks = 0;
        void onTimer(TObject*)
        {
            // Ticks count only while the menu is open. The third one cancels it through the list's
            // window, and a final count of exactly 3 shows that tracking ended at once.
            if (vcl::popupTracking() && ++ticks == 3)
                SendMessageA(PopupList->GetWindow(), WM_CANCELMODE, 0, 0);
        }
    } ticker;
    TTimer timer(nullptr);
    timer.SetInterval(20);
    timer.SetOnTimer(TNotifyEvent(&ticker, &Ticker::onTimer));
    // The answer selects an item but never chooses it.
    const auto [before, after] = d.run({key(VK_DOWN)});
    EXPECT_EQ(ticker.ticks, 3);
    EXPECT_TRUE(after.empty());
}

TEST(VclMenu, TheSelectedItemsLongHintIsTheStatusTextWhileOpen)
{
    DemoPopup d;
    // The part after '|' is the long hint, which is what the status text shows. A hint without
    // '|', like the one below, is used whole.
    d.popup->GetItems()->GetItem(1)->SetHint("Kopieren|In die Zwischenablage kopieren");
    d.popup->GetItems()->GetItem(0)->SetHint("Nur ein Text");
    struct Listener : TObject {
        std::vector<std::string> seen;
        void onHint(TObject*) { seen.push_back(Application->GetHint().c_str()); }
    } l;
    Application->OnHint = TNotifyEvent(&l, &Listener::onHint);
    d.run({key(VK_DOWN), key(VK_DOWN), key(VK_ESCAPE)});
    // The listener is a local, so the handler must be taken off the global Application before the
    // test ends.
    Application->OnHint = TNotifyEvent();
    // One entry for each Down, then an empty text as the menu closes, so no hint stays behind.
    EXPECT_EQ(l.seen, (std::vector<std::string>{"Nur ein Text", "In die Zwischenablage kopieren", ""}));
}

TEST(VclMenu, HeadlessPopupWithoutScriptClosesWithoutAChoice)
{
    DemoPopup d;
    // With nothing to answer it, the popup has to close by itself; otherwise this call would never
    // return.
    d.popup->Popup(100, 100);
    Application->ProcessMessages();
    EXPECT_TRUE(d.r.clicks.empty());
}

// The rectangle of the popup's first window while it is open.
TRect openRect(DemoPopup& d, int x, int y)
{
    // Filled in by the hook while Popup runs, so it is valid once that call has returned.
    TRect rect;
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        RECT r{};
        GetWindowRect(loop.window, &r);
        rect = r;
        // Without this Escape the popup would stay open and the Popup call below would not come
        // back.
        plat::scheduleModalAnswer(loop, {key(VK_ESCAPE)});
    });
    d.popup->Popup(x, y);
    // The hook refers to locals of this function, so the earlier one has to be back before they go
    // out of scope.
    plat::setModalHook(std::move(previous));
    return rect;
}

TEST(VclMenu, PopupOpensAtThePointAndStaysOnTheScreen)
{
    DemoPopup d;
    const int sw = Screen->GetWidth(), sh = Screen->GetHeight();
    // Opened well inside the screen, this gives the natural size against which the shifted popups
    // are compared.
    const TRect free = openRect(d, 100, 120);
    EXPECT_EQ(free.Left, 100);
    EXPECT_EQ(free.Top, 120);
    ASSERT_GT(free.Width(), 20);
    ASSERT_GT(free.Height(), 5 * 10);
    const struct {
        int x, y;
    } corners[] = {{sw - 2, sh - 2}, {sw - 1, 10}, {10, sh - 1}, {sw + 500, sh + 500}, {-50, -50}};
    for (const auto& p : corners) {
        const TRect r = openRect(d, p.x, p.y);
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // An equal width shows that the popup was moved and not cut off at the edge.
        EXPECT_EQ(r.Width(), free.Width());
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, sw);
        EXPECT_LE(r.Bottom, sh);
    }
    // Near the right bottom corner it opens left of and above the point.
    const TRect corner = openRect(d, sw - 2, sh - 2);
    // The point becomes the right bottom corner instead of the left top one: a popup 120 wide
    // opened at sw - 2 has its left edge at sw - 122.
    EXPECT_EQ(corner.Right, sw - 2);
    EXPECT_EQ(corner.Bottom, sh - 2);
}

TEST(VclMenu, SeparatorsShowOnlyBetweenItems)
{
    // Lines at the top, at the bottom, next to each other or around a
    // hidden item show as the one line between the items that the demo has.
    DemoPopup plain;
    const int height = openRect(plain, 100, 100).Height();
    DemoPopup doubled;
    TMenuItem* items = doubled.popup->GetItems();
    // The line is owned by the popup and also sits in its item tree. The position counts all
    // items, hidden ones and earlier lines included.
    auto line = [&](int at) {
        auto* item = new TMenuItem(doubled.popup);
        item->SetCaption("-");
        items->Insert(at, item);
        return item;
    };
    line(0);
    line(0);
    // After two lines at the top, the demo's own separator is at 4, so this one lands right behind
    // it. The hidden item then goes to 6 and another line to 7, which puts lines on both sides of
    // it.
    line(5);
    TMenuItem* hidden = new TMenuItem(doubled.popup);
    hidden->SetCaption("Versteckt");
    hidden->SetVisible(false);
    items->Insert(6, hidden);
    line(7);
    line(items->GetCount());
    EXPECT_EQ(openRect(doubled, 100, 100).Height(), height);
    // The keys still step over the lines to the items.
    const auto [before, after] = doubled.run({key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(after, std::vector<std::string>{"&Zweites"});
}

TEST(VclMenu, PointerHoverOpensSubmenusAndAPressOutsideCloses)
{
    DemoPopup d;
    auto move = [](int x, int y, plat::InputEvent::Type type = plat::InputEvent::Type::Move) {
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        plat::postInput(e);
    };
    // Four text rows of one height and a separator of 8 between borders
    // of 1 and paddings of 2: the rows' height follows from the window's.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        RECT r{};
        GetWindowRect(loop.window, &r);
        // The fixed parts are 3 at the top, 3 at the bottom and 8 for the separator. A window 94
        // high gives (94 - 14) / 4 = 20, so the middle of the second row is 3 + 20 + 10 = 33 below
        // the top.
        const int rowHeight = (r.bottom - r.top - 2 * 3 - 8) / 4;
        const int x = r.left + 30, y = r.top + 3 + rowHeight + rowHeight / 2;  // "Zweites"
        // Posted so that the events are sent from the popup's running loop. The values are copied
        // because the hook has returned by then.
        plat::EventLoop::current().post([=] {
            move(x, y);
            move(x, y, plat::InputEvent::Type::ButtonDown);
            move(x, y, plat::InputEvent::Type::ButtonUp);
        });
    });
    d.popup->Popup(100, 100);
    plat::setModalHook(std::move(previous));
    Application->ProcessMessages();
    EXPECT_EQ(d.r.clicks, std::vector<std::string>{"&Zweites"});

    // Resting on "Mehr" opens its submenu beside it; "Viertes" lies level
    // with "Mehr" there.
    d.r.clicks.clear();
    previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        RECT r{};
        GetWindowRect(loop.window, &r);
        const int rowHeight = (r.bottom - r.top - 2 * 3 - 8) / 4;
        // "Mehr" comes after three text rows and the separator: with rows of 20 its middle is 3 +
        // 60 + 8 + 10 = 81 below the top.
        const int y = r.top + 3 + 3 * rowHeight + 8 + rowHeight / 2;
        const int x = r.left + 30, subX = r.right + 20;
        // Two moves queued together merge into one: the second is fed as
        // input work, after the first was routed.
        plat::EventLoop& events = plat::EventLoop::current();
        events.post([=, &events] {
            move(x, y);
            events.queue(plat::EventLoop::Kind::Input, [=] {
                move(subX, y);
                move(subX, y, plat::InputEvent::Type::ButtonDown);
                move(subX, y, plat::InputEvent::Type::ButtonUp);
            });
        });
    });
    d.popup->Popup(100, 100);
    plat::setModalHook(std::move(previous));
    Application->ProcessMessages();
    EXPECT_EQ(d.r.clicks, std::vector<std::string>{"&Viertes"});

    d.r.clicks.clear();
    previous = plat::setModalHook([&](plat::ModalLoop&) {
        plat::EventLoop::current().post([&] {
            // The popup opens at (100, 100), so this point lies outside it, and the press must
            // close it without a choice.
            move(5, 5, plat::InputEvent::Type::ButtonDown);
            move(5, 5, plat::InputEvent::Type::ButtonUp);
        });
    });
    d.popup->Popup(100, 100);
    plat::setModalHook(std::move(previous));
    Application->ProcessMessages();
    EXPECT_TRUE(d.r.clicks.empty());
}

TEST(VclMenu, PopupIsDrawnFlatFromTheSystemColours)
{
    DemoPopup d;
    d.popup->GetItems()->GetItem(1)->SetChecked(true);
    struct Pixels {
        int width = 0, height = 0;
        std::vector<COLORREF> p;
        COLORREF at(int x, int y) const { return p[std::size_t(y * width + x)]; }
        // Whether a colour occurs in the rows [top, bottom) right of the gutter.
        bool inRows(int top, int bottom, COLORREF c) const
        {
            for (int y = top; y < bottom; ++y)
                for (int x = 23; x < width - 20; ++x)
                    if (at(x, y) == c)
                        return true;
            return false;
        }
    } px;
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        const HWND w = loop.window;
        plat::scheduleModalAnswer(loop, {key(VK_DOWN)});
        // After the key and the paint it causes, the window is read and closed.
        auto timer = std::make_shared<plat::TimerId>();
        *timer = plat::EventLoop::current().startTimer(30, [w, timer, &px](plat::TimerId) {
            // Stopped first so that the window is read once. A second reading would append to the
            // same pixel list.
            plat::EventLoop::current().killTimer(*timer);
            UpdateWindow(w);
            RECT r{};
            GetClientRect(w, &r);
            px.width = r.right;
            px.height = r.bottom;
            HDC dc = GetDC(w);
            // Read row by row from the top, the order in which the pixel lookup computes its
            // index.
            for (int y = 0; y < r.bottom; ++y)
                for (int x = 0; x < r.right; ++x)
                    px.p.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
            ReleaseDC(w, dc);
            // Closes the popup without a choice, and only then does the Popup call below return.
            SendMessageA(PopupList->GetWindow(), WM_CANCELMODE, 0, 0);
        });
    });
    d.popup->Popup(100, 100);
    plat::setModalHook(std::move(previous));
    // If the window was never read, the pixel list is empty and the lookups below would run past
    // its end.
    ASSERT_GT(px.height, 20);
    const COLORREF menu = GetSysColor(COLOR_MENU), shadow = GetSysColor(COLOR_BTNSHADOW),
                   highlight = GetSysColor(COLOR_HIGHLIGHT), text = GetSysColor(COLOR_MENUTEXT),
                   grey = GetSysColor(COLOR_GRAYTEXT), hiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // Four text rows of height h, a separator of 8, borders of 1, padding of 2.
    const int h = (px.height - 14) / 4;
    // Tops of the five items. With h = 20 they are 3, 23, 43, 51 and 71, where 43 is the separator
    // and so the next row starts just 8 lower.
    const int row[5] = {3, 3 + h, 3 + 2 * h, 3 + 2 * h + 8, 3 + 3 * h + 8};
    EXPECT_EQ(px.at(0, 0), shadow);
    EXPECT_EQ(px.at(px.width - 1, px.height - 1), shadow);
    EXPECT_EQ(px.at(2, 1), menu);
    // "Erstes" selected by Down: highlight with its own text colour.
    EXPECT_EQ(px.at(2, row[0] + h / 2), highlight);
    EXPECT_TRUE(px.inRows(row[0], row[1], hiText));
    // "Zweites" plain, with its tick in the gutter and "Strg+C" at the right.
    EXPECT_EQ(px.at(2, row[1] + h / 2), menu);
    EXPECT_TRUE(px.inRows(row[1], row[2], text));
    bool tick = false, keys = false;
    for (int y = row[1]; y < row[2]; ++y) {
        for (int x = 1; x < 22; ++x)
            tick = tick || px.at(x, y) == text;
        // Looks only at the right-hand columns, where the shortcut text is drawn, so the caption
        // alone would not be enough unless it reached that far.
        for (int x = px.width - 60; x < px.width - 18; ++x)
            keys = keys || px.at(x, y) == text;
    }
    EXPECT_TRUE(tick);
    EXPECT_TRUE(keys);
    // The separator's line, then the disabled "Drittes" in grey only.
    EXPECT_EQ(px.at(5, row[2] + 3), shadow);
    EXPECT_TRUE(px.inRows(row[3], row[4], grey));
    // The ordinary text colour must be absent as well, since grey alone could come from a second
    // drawing of the same caption.
    EXPECT_FALSE(px.inRows(row[3], row[4], text));
    // "Mehr" has its arrow at the right.
    bool arrow = false;
    for (int y = row[4]; y < row[4] + h; ++y)
        for (int x = px.width - 14; x < px.width - 4; ++x)
            arrow = arrow || px.at(x, y) == text;
    EXPECT_TRUE(arrow);
}

TEST(VclMenu, OnPopupRunsFirstAndAFreedMenuEndsTracking)
{
    DemoPopup d;
    struct Watcher : TObject {
        DemoPopup* d = nullptr;
        // Starts as true, so the check below passes only if the handler really ran, and ran before
        // tracking began.
        bool tracking = true;
        void onPopup(TObject*) { tracking = vcl::popupTracking(); }
    } w;
    w.d = &d;
    d.popup->OnPopup = TNotifyEvent(&w, &Watcher::onPopup);
    struct Killer : TObject {
        TPopupMenu* menu = nullptr;
        void onTimer(TObject*)
        {
            // Waits until the menu is open, so that it is freed in the middle of its own Popup
            // call. Clearing the pointer keeps later ticks from freeing it again.
            if (menu && vcl::popupTracking()) {
                delete menu;
                menu = nullptr;
            }
        }
    } killer;
    killer.menu = d.popup;
    TTimer timer(nullptr);
    timer.SetInterval(20);
    timer.SetOnTimer(TNotifyEvent(&killer, &Killer::onTimer));
    plat::ScopedModalScript script({{key(VK_DOWN)}});
    // The menu is gone when this call returns, so d.popup must not be used after it.
    d.popup->Popup(100, 100);
    EXPECT_FALSE(w.tracking);
    EXPECT_EQ(killer.menu, nullptr);
    EXPECT_FALSE(vcl::popupTracking());
    Application->ProcessMessages();
    // The Down key had selected an item, but freeing the menu must not turn that into a posted
    // choice.
    EXPECT_TRUE(d.r.clicks.empty());
}

}  // namespace
