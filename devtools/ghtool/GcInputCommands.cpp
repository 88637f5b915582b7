// ghtool's commands over the component library's input components, status
// bar and tool bar: scripted steps through the real input path with the
// callbacks they fire, and the tool bar's sizes, places and pixels.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GFileStream.h"
#include "GModule.h"
#include "GObsBool.h"
#include "GSkin.h"
#include "GSkinDescriptor.h"
#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcEnv.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatClipboard.h"
#include "PlatGlobalMemory.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "WindowShot.h"
#include "VclComCtrls.h"
#include "VclForm.h"

namespace ghtool {
namespace {

// Drives input components, a status bar and a tool bar on a shown form and prints the state they
// end up in. Each command checks its arguments, builds one stage and then puts its component on
// the stage's form. The scripted commands run a step, handle the waiting messages and only then
// print, so callbacks have fired by that time; a bad step ends the script. The stage replaces
// global component hooks and is reached through one global pointer, so only one may live at a
// time. It is declared before the component, which therefore leaves the form and dies first.
struct InputStage;
// The hook set in the stage's constructor captures nothing and finds the host form through this
// pointer. It is null while no stage lives.
InputStage* g_inputStage = nullptr;

// A hidden host window in the component hooks and a shown window for the
// components; the hooks are given back in the destructor.
struct InputStage {
    GcEnv saved;
    // Never shown; it only serves the hostWindow hook. Members are destroyed in reverse order, so
    // the shown form goes before this one.
    std::unique_ptr<TForm> host;
    std::unique_ptr<TForm> form;
    // The stamp of the last posted event. It is raised before use, so the first event carries 1100
    // and the second 1200.
    uint32_t time = 1000;

    InputStage(int width, int height)
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        // Copied before the hook is replaced below, otherwise the destructor would put back the
        // stage's own hook.
        saved = gcEnv();
        g_inputStage = this;
        host = std::make_unique<TForm>(nullptr);
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_inputStage->host.get()); };
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 30, width, height);
        // Set after the outer bounds, so that the client area has the asked size whatever the
        // frame takes.
        form->SetClientWidth(width);
        form->SetClientHeight(height);
        form->Show();
        Application->ProcessMessages();
    }
    // A copy would give the hooks back a second time, and the global pointer can name only one
    // stage.
    InputStage(const InputStage&) = delete;
    InputStage& operator=(const InputStage&) = delete;
    ~InputStage()
    {
        // The hook reads the global pointer, so it is taken back before the pointer is cleared.
        // Both forms still exist here, as members are destroyed after this body.
        gcEnv() = saved;
        g_inputStage = nullptr;
    }

    // Takes the event by value, so a caller can change and reuse its own. It only queues the
    // event; the caller runs the messages.
    void post(plat::InputEvent e)
    {
        e.time = (time += 100);
        plat::postInput(e);
    }
    // Handles the messages after each event, so a key has taken effect before the next one is
    // posted.
    void keyEvent(bool down, uint32_t vk, uint32_t codePoint = 0, bool repeat = false)
    {
        plat::InputEvent e;
        e.type = down ? plat::InputEvent::Type::KeyDown : plat::InputEvent::Type::KeyUp;
        e.vk = vk;
        e.codePoint = codePoint;
        e.repeat = repeat;
        post(e);
        Application->ProcessMessages();
    }
    // A left click at a client point of the control.
    void click(TControl& control, int x, int y)
    {
        // Input events carry screen coordinates, so the client point is converted once and serves
        // all three events.
        const TPoint at = control.ClientToScreen(TPoint(x, y));
        plat::InputEvent e;
        e.x = at.x;
        e.y = at.y;
        e.type = plat::InputEvent::Type::Move;
        // The pointer is moved first, so that the press and the release meet the control under it.
        // A first click is stamped 1100, 1200 and 1300.
        post(e);
        e.type = plat::InputEvent::Type::ButtonDown;
        post(e);
        e.type = plat::InputEvent::Type::ButtonUp;
        post(e);
        Application->ProcessMessages();
    }
};

// Gives false when the clipboard does not open or does not take the block. Once it is open, every
// path reaches CloseClipboard.
bool putClipboardText(const std::string& text)
{
    if (!OpenClipboard(0))
        return false;
    EmptyClipboard();
    bool set = false;
    // The extra byte holds the closing zero that CF_TEXT needs: "12" takes three bytes.
    // SetClipboardData wants a movable block.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            set = SetClipboardData(CF_TEXT, block) != 0;
        }
        // After a successful SetClipboardData the system owns the block, so it is freed here only
        // when that did not happen.
        if (!set)
            GlobalFree(block);
    }
    CloseClipboard();
    return set;
}

// The key a character is typed with: digits and capitals are their own
// keys, small letters their capital's.
uint32_t keyOfChar(char c)
{
    if (c >= 'a' && c <= 'z')
        return uint32_t(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return uint32_t(c);
    if (c == '.')
        return 0xBE;  // the full-stop key
    if (c == '-')
        return 0xBD;
    // Any other character has no key here, but the type step still sends its code point: a comma
    // goes out as key 0 with code point 44.
    return 0;
}

// Accepts exactly "Up" or "Down" and leaves vk alone otherwise. Callers use it inside their step
// conditions, so a wrong name ends as a bad or unknown step.
bool arrowKey(const std::string& name, uint32_t& vk)
{
    if (name == "Up")
        vk = VK_UP;
    else if (name == "Down")
        vk = VK_DOWN;
    else
        return false;
    return true;
}

// --- gc-numedit ------------------------------------------------------------------

struct NumEditLog {
    // Prints at once, so the change lines of a step come before its value line.
    void changed(GcNumEdit*) { std::printf("change\n"); }
};

int cmdGcNumEdit(const Args& args)
{
    double minimum = 0, maximum = 100, step = 1;
    bool hasRange = false;
    std::string script;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--range" && i + 1 < args.size()) {
            const std::vector<std::string> parts = splitText(args[++i], ',');
            if (parts.size() != 2 || !parseDouble(parts[0], minimum) || !parseDouble(parts[1], maximum))
                return fail("--range wants A,B");
            hasRange = true;
        } else if (a == "--step" && i + 1 < args.size()) {
            if (!parseDouble(args[++i], step))
                return fail("--step wants a number");
        } else if (script.empty() && a.rfind("--", 0) != 0) {
            // The first argument without leading dashes is the script. A second one, or an option
            // whose value is missing, gets the usage text.
            script = a;
        } else {
            return usage("gc-numedit");
        }
    }
    InputStage stage(200, 60);
    NumEditLog log;
    GcNumEdit edit(nullptr);
    edit.setBounds(10, 10, 120, 23);
    edit.setNativeParent(stage.form.get());
    if (hasRange) {
        edit.setRange(minimum, maximum);
        // Sets the value the edit already holds once more, now under the new range. The callback
        // is installed later, so this prints no change.
        edit.setValue(edit.getValue());
    }
    edit.setStep(step);
    // The callback points at log, which is declared before the edit and so outlives it.
    edit.setOnChange(new GFunctor1_void<NumEditLog, GcNumEdit*>(&log, &NumEditLog::changed));
    Application->ProcessMessages();
    // Posted keys go to the window with the focus, so the edit must have it before the first step.
    edit.getVclEdit()->SetFocus();
    Application->ProcessMessages();
    std::fflush(stdout);
    int result = 0;
    for (const std::string& step : scriptSteps(script)) {
        // Split at the first blank only: "paste 1 2" gives the verb "paste" and the rest "1 2".
        // Without a blank the whole step is the verb.
        const auto blank = step.find(' ');
        const std::string verb = step.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : step.substr(blank + 1);
        uint32_t vk = 0;
        if (verb == "type") {
            // With all text selected, the first typed character replaces the old content.
            edit.getVclEdit()->SelectAll();
            for (char c : rest) {
                // The cast through uint8_t stops sign extension: where char is signed, a byte of
                // -28 becomes 228 and not 4294967268.
                stage.keyEvent(true, keyOfChar(c), uint32_t(uint8_t(c)));
                stage.keyEvent(false, keyOfChar(c));
            }
        } else if (verb == "paste") {
            if (!putClipboardText(rest)) {
                result = fail("the clipboard does not take the text");
                break;
            }
            edit.getVclEdit()->SelectAll();
            // Control goes down before V and comes up after it, so that the edit sees the pair as
            // the paste shortcut.
            stage.keyEvent(true, VK_CONTROL);
            stage.keyEvent(true, 'V');
            stage.keyEvent(false, 'V');
            stage.keyEvent(false, VK_CONTROL);
        } else if (verb == "key") {
            // For "Up x3" the mark is found at 2, the name is "Up" and the count starts at 4.
            // Without the mark the whole rest is the name and n stays 1.
            const auto x = rest.find(" x");
            long long n = 1;
            if (!arrowKey(rest.substr(0, x), vk) ||
                (x != std::string::npos && (!parseInt(rest.substr(x + 2), n) || n < 1 || n > 100000))) {
                result = fail("bad step '" + step + "'");
                break;
            }
            // Acts as a held key: "Up x3" sends three key-downs, the last two marked as repeats.
            // No release is sent; that is the keyup step.
            for (long long i = 0; i < n; ++i)
                stage.keyEvent(true, vk, 0, i > 0);
        } else if ((verb == "ctrl" || verb == "shift") && arrowKey(rest, vk)) {
            const uint32_t modifier = verb == "ctrl" ? VK_CONTROL : VK_SHIFT;
            stage.keyEvent(true, modifier);
            stage.keyEvent(true, vk);
            // Only the modifier is released. The arrow stays down until a keyup step.
            stage.keyEvent(false, modifier);
        } else if (verb == "keyup" && arrowKey(rest, vk)) {
            stage.keyEvent(false, vk);
        } else if (verb == "set") {
            double v = 0;
            if (!parseDouble(rest, v)) {
                result = fail("bad step '" + step + "'");
                break;
            }
            edit.setValue(v);
        } else {
            result = fail("unknown step '" + step + "'");
            break;
        }
        Application->ProcessMessages();
        // Seventeen significant digits tell any two doubles apart, so 0.1 prints as
        // 0.10000000000000001.
        std::printf("value=%.17g text=%s\n", edit.getValue(), edit.getEditText().c_str());
        std::fflush(stdout);
    }
    // Also reached after a bad step, so the edit always leaves the form before both are destroyed.
    edit.setNativeParent(nullptr);
    return result;
}

// --- gc-statusbar ----------------------------------------------------------------

int cmdGcStatusBar(const Args& args)
{
    if (args.size() != 1)
        return usage("gc-statusbar");
    InputStage stage(320, 40);
    GcStatusBar bar(nullptr);
    bar.setBounds(0, 0, 300, 19);
    bar.setNativeParent(stage.form.get());
    bar.createBars();
    // Gives a first progress or clear step a text to act on.
    bar.setText("Bereit");
    Application->ProcessMessages();
    int result = 0;
    for (const std::string& step : scriptSteps(args[0])) {
        std::vector<int32_t> v;
        // The prefix is nine characters long, so "progress 3 10" leaves "3 10" to parse as two
        // numbers. A list that does not parse falls through to the unknown step.
        if (step.rfind("progress ", 0) == 0 && parseInt32List(step.substr(9), ' ', 2, v)) {
            bar.setProgress(v[0], v[1]);
        } else if (step.rfind("text ", 0) == 0) {
            bar.setText(step.substr(5).c_str());
        } else if (step == "clear") {
            bar.clearText();
        } else {
            result = fail("unknown step '" + step + "'");
            break;
        }
        Application->ProcessMessages();
        // Read from the inner controls, so the line shows what arrived there and not just what was
        // asked for.
        std::printf("pos=%d visible=%d text=%s\n", bar.getProgressBar()->GetPosition(),
                    int(bar.getProgressBar()->GetVisible()), bar.getStatusBar()->GetSimpleText().c_str());
    }
    bar.setNativeParent(nullptr);
    return result;
}

// --- gc-checkbox -----------------------------------------------------------------

struct CheckLog {
    int clicks = 0;
    void clicked(GcCheckBox*) { ++clicks; }
};

int cmdGcCheckBox(const Args& args)
{
    if (args.size() != 1)
        return usage("gc-checkbox");
    InputStage stage(200, 60);
    // Declared before the box, which is given its address by bind, so the flag outlives the box
    // with or without a delete step.
    GObsBool flag;
    CheckLog log;
    auto box = std::make_unique<GcCheckBox>(nullptr);
    box->setBounds(10, 10, 120, 20);
    box->setNativeParent(stage.form.get());
    box->setText("Mitziehen");
    box->setOnClick(new GFunctor1_void<CheckLog, GcCheckBox*>(&log, &CheckLog::clicked));
    Application->ProcessMessages();
    int result = 0;
    for (const std::string& step : scriptSteps(args[0])) {
        if (step == "bind 0" || step == "bind 1") {
            // The flag gets its value before the binding, so bind meets it already set.
            flag.setValue(step == "bind 1");
            box->bind(&flag);
        } else if (step == "click") {
            // A real click through the input queue, near the left edge and at half the height of
            // the 20 high box. The set step changes the state from code instead.
            stage.click(*box->getVclCheckBox(), 6, 10);
        } else if (step == "set 0" || step == "set 1") {
            box->setChecked(step == "set 1");
        } else if (step == "flag 0" || step == "flag 1") {
            // Changes only the flag; the printed checked value then shows whether a bound box
            // followed.
            flag.setValue(step == "flag 1");
        } else if (step == "delete") {
            // The flag outlives the box: its changes must reach no one.
            box->setNativeParent(nullptr);
            box.reset();
        } else {
            result = fail("unknown step '" + step + "'");
            break;
        }
        Application->ProcessMessages();
        if (box)
            std::printf("checked=%d flag=%d clicks=%d\n", int(box->isChecked()), int(flag.get()), log.clicks);
        else
            std::printf("flag=%d clicks=%d\n", int(flag.get()), log.clicks);
    }
    if (box)
        box->setNativeParent(nullptr);
    return result;
}

// --- gc-combo ------------------------------------------------------------------------

struct ComboLog {
    int changes = 0;
    void changed(GcComboBox*) { ++changes; }
};

int cmdGcCombo(const Args& args)
{
    if (args.size() != 2)
        return usage("gc-combo");
    InputStage stage(240, 200);
    ComboLog log;
    GcComboBox combo(nullptr);
    combo.setBounds(10, 10, 150, 22);
    combo.setNativeParent(stage.form.get());
    for (const std::string& item : splitText(args[0], '|'))
        combo.addItem(item.c_str());
    combo.setOnChange(new GFunctor1_void<ComboLog, GcComboBox*>(&log, &ComboLog::changed));
    combo.attachToComponent();
    Application->ProcessMessages();
    int result = 0;
    for (const std::string& step : scriptSteps(args[1])) {
        std::vector<int32_t> v;
        // Both numbers are needed and the second must be 0 or 1: "index 2 1" passes item 2 with
        // true, while "index 2 5" is an unknown step.
        if (step.rfind("index ", 0) == 0 && parseInt32List(step.substr(6), ' ', 2, v) && (v[1] == 0 || v[1] == 1)) {
            combo.setItemIndex(v[0], v[1] == 1);
        } else if (step.rfind("choose ", 0) == 0 && parseInt32List(step.substr(7), ' ', 1, v)) {
            // The user's choice: a click on the item in the opened list.
            XComboBox* box = combo.getVclComboBox();
            // The list is opened and the messages are run before its handle is asked for, as the
            // click needs an open list.
            box->SetDroppedDown(true);
            Application->ProcessMessages();
            const HWND list = box->ListHandle();
            if (!list) {
                result = fail("the list does not open");
                break;
            }
            // Aims at the middle of the row, counted from the top of the list: with items 16 high,
            // item 2 gives 2 * 16 + 8 = 40.
            POINT at{5, v[0] * box->GetItemHeight() + box->GetItemHeight() / 2};
            ClientToScreen(list, &at);
            plat::InputEvent e;
            e.x = at.x;
            e.y = at.y;
            e.type = plat::InputEvent::Type::Move;
            // Posted one by one because the list is a bare window handle and the stage's click
            // wants a TControl. The messages run after the step.
            stage.post(e);
            e.type = plat::InputEvent::Type::ButtonDown;
            stage.post(e);
            e.type = plat::InputEvent::Type::ButtonUp;
            stage.post(e);
        } else if (step.rfind("text ", 0) == 0) {
            combo.setText(step.substr(5).c_str());
        } else {
            result = fail("unknown step '" + step + "'");
            break;
        }
        Application->ProcessMessages();
        std::printf("index=%d text=%s changes=%d\n", combo.getItemIndex(), combo.getText().c_str(), log.changes);
    }
    combo.setNativeParent(nullptr);
    return result;
}

// --- gc-toolbar ------------------------------------------------------------------

int cmdGcToolBar(const Args& args)
{
    std::string skinArg, dock, shot;
    std::vector<std::string> children;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Guards every ++i below: an option in last place has no value and ends in the usage text.
        const bool more = i + 1 < args.size();
        if (a == "--skin" && more)
            skinArg = args[++i];
        else if (a == "--dock" && more)
            dock = args[++i];
        else if (a == "--shot" && more)
            shot = args[++i];
        else if (a.rfind("--", 0) != 0)
            children.push_back(a);
        else
            return usage("gc-toolbar");
    }
    const struct {
        const char* name;
        BorderLayoutRegion region;
    } docks[] = {{"west", brWest}, {"north", brNorth}, {"east", brEast}, {"south", brSouth}, {"center", brCenter}};
    BorderLayoutRegion region = brNorth;
    bool known = false;
    // A missing --dock leaves the name empty and matches no entry, so the option is required.
    for (const auto& d : docks)
        if (dock == d.name) {
            region = d.region;
            known = true;
        }
    // Split at the first comma, so the image path may contain commas but the descriptor path may
    // not.
    const auto comma = skinArg.find(',');
    if (!known || comma == std::string::npos)
        return usage("gc-toolbar");
    struct Child {
        int w, h;
        bool noDivider;
    };
    std::vector<Child> sizes;
    for (const std::string& c : children) {
        const std::vector<std::string> parts = splitText(c, ',');
        const auto x = parts[0].find('x');
        long long w = 0, h = 0;
        if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "nodiv") || x == std::string::npos ||
            !parseInt(parts[0].substr(0, x), w) || !parseInt(parts[0].substr(x + 1), h) || w < 0 || h < 0 ||
            w > 1000 || h > 1000)
            return fail("a child is WxH or WxH,nodiv, not '" + c + "'");
        // The check above lets a second part through only if it is "nodiv", so two parts mean no
        // divider: "40x20,nodiv" gives 40, 20 and true.
        sizes.push_back({int(w), int(h), parts.size() == 2});
    }
    // Declared before the skin that is built with it, so it is destroyed after the skin.
    LoaderSrv loader;
    std::unique_ptr<GSkin> skin;
    try {
        GSkinDescriptor descriptor(GString(skinArg.substr(0, comma).c_str()));
        GFileStream image(GString(skinArg.substr(comma + 1).c_str()), GFileStream::OpenExisting, GStream::AccessRead);
        skin = std::make_unique<GSkin>(descriptor, image, loader);
    } catch (const ExPathAccessXmlDoc&) {
        return fail("the skin descriptor does not parse");
    } catch (const GExFileStreamError&) {
        return fail("the skin image cannot be opened");
    }
    InputStage stage(1200, 900);
    GcContainer parent(nullptr, nullptr);
    parent.setLayoutRegion(region);
    parent.setBounds(0, 0, 1200, 900);
    parent.setNativeParent(stage.form.get());
    GcToolBar bar(nullptr, skin.get());
    std::vector<std::unique_ptr<GcComponent>> owned;
    for (const Child& c : sizes) {
        auto child = std::make_unique<GcComponent>(nullptr);
        // Hidden children draw nothing, so a shot holds the bar's own pixels in their places.
        child->hide();
        child->setSize(c.w, c.h);
        // Or-ed in, so that other bits of the tag stay as they are.
        if (c.noDivider)
            child->tag |= GcToolBar::kNoDivider;
        // The bar gets a plain pointer while the vector owns the child. Growing the vector moves
        // only the unique_ptr, so the pointer stays valid.
        bar.add(child.get());
        owned.push_back(std::move(child));
    }
    // The docking region is set on the parent, so the bar joins it before its preferred size is
    // asked for.
    parent.add(&bar);
    const GSize pref = bar.getPreferredSize();
    bar.setBounds(0, 0, pref.width, pref.height);
    bar.doLayout();
    Application->ProcessMessages();
    std::printf("pref %d %d\n", pref.width, pref.height);
    for (std::size_t i = 0; i < owned.size(); ++i)
        std::printf("child %d %d %d %d %d\n", int(i), owned[i]->getLeft(), owned[i]->getTop(), owned[i]->getWidth(),
                    owned[i]->getHeight());
    std::string error;
    // Without --shot the test stops at the empty name and counts as success. The bar sits at 0,0,
    // so its preferred size is also the rectangle to write.
    const bool ok = shot.empty() || writeWindowRectPng(stage.form->GetHandle(), 0, 0, pref.width, pref.height, false, shot, error);
    // Taken down from the inside out: the children go while the bar still exists, then the bar
    // leaves the parent and the parent leaves the form.
    owned.clear();
    parent.remove(&bar);
    parent.setNativeParent(nullptr);
    return ok ? 0 : fail(error);
}

const Command kCommands[] = {
    {"gc-numedit", "[--range A,B] [--step S] STEPS",
     "a numeric edit with focus; STEPS (type TEXT; paste TEXT; key Up|Down [xN]; ctrl Up|Down; shift Up|Down; "
     "keyup Up|Down; set V) print 'change' per callback, then value=V text=T",
     cmdGcNumEdit},
    {"gc-toolbar", "--skin DESC,IMAGE --dock north|south|west|east|center [--shot OUT.png] CHILD...",
     "a tool bar of hidden WxH[,nodiv] children in a container docked so, at its preferred size: prints pref W H "
     "and child I X Y W H; --shot writes the bar's pixels",
     cmdGcToolBar},
    {"gc-statusbar", "STEPS",
     "a 300x19 status bar; STEPS (progress DONE TOTAL; text T; clear) print pos=P visible=0|1 text=T", cmdGcStatusBar},
    {"gc-checkbox", "STEPS",
     "a check box and a flag; STEPS (bind 0|1; click; set 0|1; flag 0|1; delete) print checked=C flag=F clicks=N",
     cmdGcCheckBox},
    {"gc-combo", "ITEMS STEPS",
     "a drop-down list of the '|'-separated ITEMS; STEPS (index I 0|1; choose I; text T) print index=I text=T "
     "changes=N",
     cmdGcCombo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
