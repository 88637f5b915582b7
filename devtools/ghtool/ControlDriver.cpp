/*
 * Works VCL and Gc controls through synthetic mouse and keyboard input, and describes their state
 * as one line of text per control. collectControls flattens a window's tree into DrivenControl
 * records, and controlLine reports on one record. ControlDriver::run takes a command already split
 * into words, finds the named record, works out points or keys for it and passes them to send,
 * which lets the application handle one event before the next is posted. Colour dialogs are
 * answered from a queue, so a pick command has to run before the action that opens the dialog. The
 * dialog hooks stay in place until the driver is destroyed.
 */
#include "ControlDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "EffectEnv.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcComponent.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "PlatEditControl.h"
#include "PlatWindow.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "VclButtons.h"
#include "VclComCtrls.h"
#include "VclExtCtrls.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"

namespace ghtool {

namespace {

// Gives every event a later time than the one before, 40 apart: the first call returns 50040, the
// next 50080. The counter is static, so it runs on across commands and drivers.
uint32_t eventTime()
{
    static uint32_t t = 50000;
    return t += 40;
}

// Pumps the message queue after each posted event. Handlers have therefore run by the time send
// returns, and callers may read fresh state, such as a list that has just dropped down.
void send(plat::InputEvent::Type type, const TPoint& p, int button = 1, uint32_t vk = 0, uint32_t codePoint = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.button = button;
    e.vk = vk;
    e.codePoint = codePoint;
    e.time = eventTime();
    plat::postInput(e);
    Application->ProcessMessages();
}

// The code point goes with the key-down alone; the key-up carries 0, so the character is not given
// twice.
void key(uint32_t vk, uint32_t codePoint = 0)
{
    send(plat::InputEvent::Type::KeyDown, TPoint(), 1, vk, codePoint);
    send(plat::InputEvent::Type::KeyUp, TPoint(), 1, vk, 0);
}

// A record is read through vcl when that is set and through gc otherwise, so one of the two must
// be non-null. widthOf and heightOf follow the same rule.
TPoint screenOf(const DrivenControl& c, int x, int y)
{
    if (c.vcl)
        return c.vcl->ClientToScreen(TPoint(x, y));
    const GPoint p = c.gc->clientToScreen(GPoint(x, y));
    return TPoint(p.x, p.y);
}

int widthOf(const DrivenControl& c)
{
    return c.vcl ? c.vcl->GetWidth() : c.gc->getWidth();
}

int heightOf(const DrivenControl& c)
{
    return c.vcl ? c.vcl->GetHeight() : c.gc->getHeight();
}

// Moves the pointer to the spot first, so the press arrives where the pointer already is. The
// coordinates are relative to the control.
void clickAt(const DrivenControl& c, int x, int y, int button = 1)
{
    const TPoint p = screenOf(c, x, y);
    send(plat::InputEvent::Type::Move, p);
    send(plat::InputEvent::Type::ButtonDown, p, button);
    send(plat::InputEvent::Type::ButtonUp, p, button);
}

bool thumbPoint(const DrivenControl& c, int position, TPoint& at);
int positionOf(const DrivenControl& c);

// Where a user presses to take the thumb: the middle of a VCL bar's thumb
// (wherever its position puts it, which no pixel may show exactly), the
// point of the position on a Gc bar; false for no track bar.
bool pressPoint(const DrivenControl& c, TPoint& at)
{
    // On a Gc record vcl is null, and dynamic_cast of a null pointer yields null, so control falls
    // through to the other kind. The casts in the functions below rely on this too.
    if (auto* bar = dynamic_cast<TTrackBar*>(c.vcl)) {
        const TRect thumb = bar->GetThumbRect();
        at = TPoint((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
        return true;
    }
    return thumbPoint(c, positionOf(c), at);
}

// The client x at which the bar's thumb shows position, on the thumb's
// middle row; false when no x gives it.
bool thumbPoint(const DrivenControl& c, int position, TPoint& at)
{
    if (auto* bar = dynamic_cast<TTrackBar*>(c.vcl)) {
        const TRect thumb = bar->GetThumbRect();
        const int y = (thumb.Top + thumb.Bottom) / 2;
        // Asks the bar itself about each x from the left, so the leftmost match wins. A bar with
        // more positions than pixels has some that no x gives, and those end in false.
        for (int x = 0; x < bar->GetWidth(); ++x)
            if (bar->PositionAt(x, y) == position) {
                at = TPoint(x, y);
                return true;
            }
        return false;
    }
    auto* bar = dynamic_cast<GcTrackBar*>(c.gc);
    if (!bar)
        return false;
    // As GcTrackBar::dragTo maps a pointer x.
    const int width = bar->getWidth(), thumb = bar->getThumbBitmap()->GetWidth();
    // With width 110, thumb 10 and a range of 0 to 50, travel is 100. At x 45 the thumb's left
    // edge is 40, and 40 * 50 / 100 gives position 20; x 44 gives 39 * 50 / 100, cut to 19. So 45
    // is the x returned for position 20. If travel or range is not positive, every x gives the
    // minimum.
    const int travel = width - thumb, range = bar->getMax() - bar->getMin();
    for (int x = 0; x < width; ++x) {
        int left = std::max(x - thumb / 2, 0);
        if (left + thumb >= width)
            left = width - thumb;
        const int value = travel > 0 && range > 0 ? left * range / travel + bar->getMin() : bar->getMin();
        if (value == position) {
            at = TPoint(x, bar->getHeight() / 2);
            return true;
        }
    }
    return false;
}

// Returns 0 for anything but a track bar. pressPoint can pass that on, since thumbPoint then
// rejects the control whatever the position.
int positionOf(const DrivenControl& c)
{
    if (auto* bar = dynamic_cast<TTrackBar*>(c.vcl))
        return bar->GetPosition();
    if (auto* bar = dynamic_cast<GcTrackBar*>(c.gc))
        return bar->getPosition();
    return 0;
}

// Code points of UTF-8 text.
std::vector<uint32_t> codePoints(const std::string& text)
{
    // The lead byte decides the length and how many of its low bits count. The bytes C3 A9 give n
    // = 2 and cp = 3, then 3 << 6 | 0x29 = 0xE9. A sequence cut short by the end of the text
    // yields the bits read so far, without reading past the end.
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += std::size_t(n);
    }
    return out;
}

// Gives the virtual key for a character. Letters share one key for both cases, so 'a' becomes 'A'
// here and the real case travels in the event's code point. '-' and '.' need their own codes
// because their ASCII values, 0x2D and 0x2E, are the Insert and Delete keys. Beyond ASCII the
// result is 0, leaving only the code point.
uint32_t keyOf(uint32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 'a' + 'A';
    if (cp >= '0' && cp <= '9')
        return cp;
    if (cp == '-')
        return 0xBD;
    if (cp == '.')
        return 0xBE;
    if (cp == ',')
        return 0xBC;
    if (cp == ' ')
        return 0x20;
    return cp < 0x80 ? cp : 0;
}

}  // namespace

// --- answers ------------------------------------------------------------------

struct ControlDriver::Answers : EffectChooserHooks {
    // Uses up one queued answer per dialog, oldest first. An empty queue or a negative answer
    // returns false and leaves colorRef as it was.
    bool runColorDialog(uint32_t& colorRef) override
    {
        if (picks.empty())
            return false;
        const long long answer = picks.front();
        picks.pop_front();
        if (answer < 0)
            return false;
        // A Windows colour: red in the low byte.
        const uint32_t rgb = uint32_t(answer);
        // Swaps the outer bytes and keeps green in the middle: a pick of FF8000 becomes 0x0080FF.
        colorRef = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        return true;
    }
    bool runGradientDialog(uint32_t*) override
    {
        if (!gradients.empty())
            gradients.pop_front();
        return false;
    }

    std::deque<long long> picks;
    std::deque<int> gradients;
    // The hooks that were active before this driver's, put back by the destructor. installed is
    // kept apart from it because a null previous is a possible value and could not tell whether
    // the swap has happened.
    EffectChooserHooks* previous = nullptr;
    bool installed = false;
};

ControlDriver::ControlDriver() : m_answers(new Answers) {}

// Puts the former hooks back before deleting the answers, so the active hooks do not point at
// freed memory. If the lives of two drivers overlap, the one that installed its hooks last must go
// first, since each restores what it found.
ControlDriver::~ControlDriver()
{
    if (m_answers->installed)
        setEffectChooserHooks(m_answers->previous);
    delete m_answers;
}

// Backslashes are escaped along with quotes, so a reader can tell an escaped quote from the
// closing one: a"b comes out as "a\"b".
std::string quotedText(const std::string& text)
{
    std::string out = "\"";
    for (char ch : text)
        out += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
    return out + "\"";
}

// Appends each parent before its children and leaves out root itself. A control without a name is
// skipped, but its children are still visited. The records only borrow the control pointers, so
// the list must not be used after the controls are gone.
void collectControls(TWinControl* root, std::vector<DrivenControl>& out)
{
    for (int i = 0; i < root->GetControlCount(); ++i) {
        TControl* c = root->GetControl(i);
        if (!c->GetName().std().empty())
            out.push_back(DrivenControl{c->GetName().std(), c, nullptr});
        if (auto* w = dynamic_cast<TWinControl*>(c))
            collectControls(w, out);
    }
}

// withTabs adds paging, tick and tab order details for VCL controls; Gc controls give the same
// line either way.
std::string controlLine(const DrivenControl& c, bool withTabs)
{
    // snprintf cuts the head at 255 characters, so a very long name could push out the fields
    // after it. Captions and edit text are appended to the string later and have no such limit.
    char head[256];
    if (c.vcl) {
        TControl* v = c.vcl;
        std::snprintf(head, sizeof head, "ctl %s %s %d,%d,%d,%d visible=%d enabled=%d", c.name.c_str(),
                      v->ClassName(), v->GetLeft(), v->GetTop(), v->GetWidth(), v->GetHeight(),
                      v->GetVisible() ? 1 : 0, v->GetEnabled() ? 1 : 0);
        std::string line = head;
        // Special types are tested before the general ones at the end. A TCheckBox is also a
        // TButtonControl, so with the order reversed it would lose its checked= field.
        if (auto* bar = dynamic_cast<TTrackBar*>(v)) {
            line += " pos=" + std::to_string(bar->GetPosition()) + " min=" + std::to_string(bar->GetMin()) +
                    " max=" + std::to_string(bar->GetMax());
            if (withTabs)
                line += " page=" + std::to_string(bar->GetPageSize()) + " ticks=" + std::to_string(bar->GetFrequency()) +
                        " selrange=" + (bar->SelRangeEnabled() ? "1" : "0");
        } else if (auto* e = dynamic_cast<TIntEdit*>(v)) {
            line += " text=" + quotedText(e->GetText().std()) + " min=" + std::to_string(e->GetMin()) +
                    " max=" + std::to_string(e->GetMax());
        } else if (auto* f = dynamic_cast<TFloatEdit*>(v)) {
            char range[64];
            // Nine significant digits are enough to tell any two single-precision values apart.
            std::snprintf(range, sizeof range, " min=%.9g max=%.9g", double(f->GetMin()), double(f->GetMax()));
            line += " text=" + quotedText(f->GetText().std()) + range;
        } else if (auto* box = dynamic_cast<TCheckBox*>(v)) {
            line += " text=" + quotedText(box->GetCaption().std()) + " checked=" + (box->GetChecked() ? "1" : "0");
        } else if (auto* combo = dynamic_cast<TCustomComboBox*>(v)) {
            line += " index=" + std::to_string(combo->GetItemIndex());
        } else if (auto* sb = dynamic_cast<TSpeedButton*>(v)) {
            line += " text=" + quotedText(sb->GetCaption().std()) + " down=" + (sb->GetDown() ? "1" : "0");
        } else if (dynamic_cast<TCustomEdit*>(v) || dynamic_cast<TCustomLabel*>(v) ||
                   dynamic_cast<TButtonControl*>(v)) {
            line += " text=" + quotedText(v->GetCaption().std());
        }
        if (withTabs)
            if (auto* w = dynamic_cast<TWinControl*>(v))
                if (w->GetTabStop())
                    line += " tab=" + std::to_string(w->GetTabOrder());
        return line;
    }
    GcComponent* g = c.gc;
    const char* kind = dynamic_cast<GcTrackBar*>(g)    ? "GcTrackBar"
                       : dynamic_cast<GcComboBox*>(g)  ? "GcComboBox"
                       : dynamic_cast<GcButton*>(g)    ? "GcButton"
                       : dynamic_cast<GcCheckBox*>(g)  ? "GcCheckBox"
                                                       : "GcComponent";
    std::snprintf(head, sizeof head, "ctl %s %s %d,%d,%d,%d visible=%d enabled=%d", c.name.c_str(), kind, g->getLeft(),
                  g->getTop(), g->getWidth(), g->getHeight(), g->isVisible() ? 1 : 0, g->isEnabled() ? 1 : 0);
    std::string line = head;
    if (auto* bar = dynamic_cast<GcTrackBar*>(g))
        line += " pos=" + std::to_string(bar->getPosition()) + " min=" + std::to_string(bar->getMin()) +
                " max=" + std::to_string(bar->getMax());
    else if (auto* combo = dynamic_cast<GcComboBox*>(g))
        line += " index=" + std::to_string(combo->getItemIndex());
    else if (auto* button = dynamic_cast<GcButton*>(g)) {
        line += " text=" + quotedText(button->getCaption().c_str());
        // A plain button shows down= only while it is pressed; a toggle shows it in both states.
        if (button->isToggle() || button->isDown())
            line += std::string(" down=") + (button->isDown() ? "1" : "0");
    }
    return line;
}

// An empty result means success, or an unknown command when known is false; other text is the
// error message. A pick or gradient with the wrong number of words also ends as unknown, because
// neither is in the verb list below.
std::string ControlDriver::run(const std::vector<DrivenControl>& controls, const std::vector<std::string>& w,
                               bool& known)
{
    known = true;
    if (w.empty()) {
        known = false;
        return std::string();
    }
    const std::string& verb = w[0];
    if (verb == "pick" && w.size() == 2) {
        // Swapped in once, on first use; until then dialogs go to whatever hooks were there
        // before.
        if (!m_answers->installed) {
            m_answers->previous = setEffectChooserHooks(m_answers);
            m_answers->installed = true;
        }
        if (w[1] == "cancel") {
            // Stands for cancel, as runColorDialog takes any negative answer to be one.
            m_answers->picks.push_back(-1);
            return std::string();
        }
        char* end = nullptr;
        const long v = std::strtol(w[1].c_str(), &end, 16);
        // Both tests are needed: the length rejects short forms such as FFF, and *end rejects
        // trailing characters that are not hex digits.
        if (w[1].size() != 6 || *end)
            return "pick wants RRGGBB or cancel";
        m_answers->picks.push_back(v);
        return std::string();
    }
    if (verb == "gradient" && w.size() == 2) {
        if (!m_answers->installed) {
            m_answers->previous = setEffectChooserHooks(m_answers);
            m_answers->installed = true;
        }
        m_answers->gradients.push_back(w[1] == "cancel" ? -1 : std::atoi(w[1].c_str()));
        return std::string();
    }
    static const char* const verbs[] = {"slide", "type", "click", "choose", "check", "key", "drag"};
    bool isVerb = false;
    for (const char* v : verbs)
        isVerb = isVerb || verb == v;
    if (!isVerb) {
        known = false;
        return std::string();
    }
    if (w.size() < 2)
        return verb + " wants a control name";
    const DrivenControl* c = nullptr;
    // The first record with the name wins, so the order of the list decides between duplicates.
    for (const DrivenControl& d : controls)
        if (d.name == w[1]) {
            c = &d;
            break;
        }
    if (!c)
        return "no control " + w[1];
    if (c->vcl ? !c->vcl->GetEnabled() : !c->gc->isEnabled())
        return w[1] + " is disabled";
    long long n = 0;
    if (verb == "slide" && (w.size() == 3 || w.size() == 4)) {
        long long steps = 3;
        if (!parseInt(w[2], n) || (w.size() == 4 && (!parseInt(w[3], steps) || steps < 1 || steps > 1000)))
            return "slide wants NAME TO [N]";
        TPoint from, to;
        if (!pressPoint(*c, from))
            return w[1] + " is no track bar";
        // Both ends are worked out before the button goes down, so a refused command sends no
        // input at all.
        if (!thumbPoint(*c, int(n), to))
            return w[1] + " cannot show " + w[2];
        send(plat::InputEvent::Type::Move, screenOf(*c, from.x, from.y));
        send(plat::InputEvent::Type::ButtonDown, screenOf(*c, from.x, from.y));
        for (long long k = 1; k <= steps; ++k) {
            // Multiplies before dividing, so the last step lands exactly on the target: from 10 to
            // 20 in 3 steps the pointer visits 13, 16 and 20. The row stays at from.y throughout.
            const int x = from.x + int((to.x - from.x) * k / steps);
            send(plat::InputEvent::Type::Move, screenOf(*c, x, from.y));
        }
        send(plat::InputEvent::Type::ButtonUp, screenOf(*c, to.x, from.y));
        return std::string();
    }
    if (verb == "click" && w.size() == 2) {
        clickAt(*c, widthOf(*c) / 2, heightOf(*c) / 2);
        return std::string();
    }
    if (verb == "check" && w.size() == 3 && (w[2] == "0" || w[2] == "1")) {
        bool checked = false;
        if (auto* box = dynamic_cast<TCheckBox*>(c->vcl))
            checked = box->GetChecked();
        else if (auto* gbox = dynamic_cast<GcCheckBox*>(c->gc))
            checked = gbox->isChecked();
        else
            return w[1] + " is no check box";
        // Clicks only when the state differs, so repeating the command does not toggle the box
        // back.
        if (checked != (w[2] == "1"))
            clickAt(*c, 6, heightOf(*c) / 2);
        return std::string();
    }
    if (verb == "type" && w.size() >= 2) {
        auto* edit = dynamic_cast<TCustomEdit*>(c->vcl);
        if (!edit)
            return w[1] + " is no edit";
        std::string text;
        // Joins the words again with single spaces. With no words after the name the text is
        // empty, and the command just clears the edit.
        for (std::size_t i = 2; i < w.size(); ++i)
            text += (i > 2 ? " " : "") + w[i];
        // The click gives the edit the focus that the keys below depend on. EM_SETSEL with 0 and
        // -1 selects everything, so Delete empties the field and the typed text replaces the old.
        // The closing Tab moves the focus on, as when a user leaves the field.
        clickAt(*c, widthOf(*c) / 2, heightOf(*c) / 2);
        SendMessageA(edit->GetHandle(), EM_SETSEL, 0, -1);
        key(VK_DELETE);
        for (uint32_t cp : codePoints(text))
            key(keyOf(cp), cp);
        key(VK_TAB, 9);
        return std::string();
    }
    if (verb == "choose" && w.size() == 3 && parseInt(w[2], n)) {
        TCustomComboBox* combo = dynamic_cast<TCustomComboBox*>(c->vcl);
        // A Gc drop-down is worked through the VCL combo box it holds, so the rest of this branch
        // uses combo and its own coordinates rather than the record's.
        if (auto* gc = dynamic_cast<GcComboBox*>(c->gc))
            combo = gc->getVclComboBox();
        if (!combo)
            return w[1] + " is no drop-down";
        if (n < 0 || n >= combo->GetItems()->GetCount())
            return "no item " + w[2];
        // Opened with a click, the item clicked in the open list.
        if (!combo->GetDroppedDown()) {
            const TPoint centre = combo->ClientToScreen(TPoint(combo->GetWidth() / 2, combo->GetHeight() / 2));
            send(plat::InputEvent::Type::Move, centre);
            send(plat::InputEvent::Type::ButtonDown, centre);
            send(plat::InputEvent::Type::ButtonUp, centre);
        }
        RECT list{};
        // Read only after the opening click, as the list's place on screen is known once it has
        // dropped down.
        if (!combo->ListHandle() || !GetWindowRect(combo->ListHandle(), &list))
            return "the list of " + w[1] + " did not open";
        const int h = combo->GetItemHeight();
        // Aims at the middle of row n, counted from the top of the list window with one height for
        // all rows. With h = 16 and n = 2 that is top + 1 + 32 + 8, or top + 41.
        const TPoint item(list.left + 4, list.top + 1 + int(n) * h + h / 2);
        send(plat::InputEvent::Type::Move, item);
        send(plat::InputEvent::Type::ButtonDown, item);
        send(plat::InputEvent::Type::ButtonUp, item);
        return std::string();
    }
    // Each word is either a named key or text typed one character at a time: Left 12 sends Left,
    // then 1, then 2. Names are case-sensitive, so left is typed as four letters. Unlike type,
    // this keeps the existing text and adds no Tab.
    if (verb == "key" && w.size() >= 3) {
        clickAt(*c, widthOf(*c) / 2, heightOf(*c) / 2);
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string& k = w[i];
            if (k == "Escape")
                key(VK_ESCAPE);
            else if (k == "Return")
                key(0x0D, 13);
            else if (k == "Tab")
                key(VK_TAB, 9);
            else if (k == "Left")
                key(0x25);
            else if (k == "Right")
                key(0x27);
            else if (k == "Up")
                key(0x26);
            else if (k == "Down")
                key(0x28);
            else
                for (uint32_t cp : codePoints(k))
                    key(keyOf(cp), cp);
        }
        return std::string();
    }
    if (verb == "drag" && (w.size() >= 4 && w.size() <= 6)) {
        std::vector<int32_t> a, b;
        long long steps = 1;
        int button = 1;
        std::size_t last = w.size();
        // A trailing right is dropped from the count, so that the step count is looked for only
        // among the words before it.
        if (w.back() == "right") {
            button = 3;
            --last;
        }
        if (!parseInt32List(w[2], ',', 2, a) || !parseInt32List(w[3], ',', 2, b) ||
            (last == 5 && (!parseInt(w[4], steps) || steps < 1 || steps > 1000)))
            return "drag wants NAME X,Y X2,Y2 [N] [right]";
        send(plat::InputEvent::Type::Move, screenOf(*c, a[0], a[1]));
        send(plat::InputEvent::Type::ButtonDown, screenOf(*c, a[0], a[1]), button);
        // From 0,0 to 10,20 in 4 steps the pointer visits 2,5 then 5,10 then 7,15 and 10,20. Each
        // point is turned into screen coordinates just before it is sent, so if the control itself
        // moves during the drag, later points shift with it.
        for (long long k = 1; k <= steps; ++k)
            send(plat::InputEvent::Type::Move, screenOf(*c, a[0] + int((b[0] - a[0]) * k / steps),
                                                        a[1] + int((b[1] - a[1]) * k / steps)));
        send(plat::InputEvent::Type::ButtonUp, screenOf(*c, b[0], b[1]), button);
        return std::string();
    }
    // Reached by a known verb whose words fit none of the forms above, such as check with a value
    // other than 0 or 1.
    return "bad arguments for " + verb;
}

}  // namespace ghtool
