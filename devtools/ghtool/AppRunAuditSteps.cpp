// The steps of ghtool app-run that look at every box and form the program
// shows, as a person would look for cut-off buttons: "audit on" makes every
// modal loop print one "audit" line for its window (and, given a folder,
// write a shot of the desktop there); "audit-boxes" shows every kind of
// message box (button sets, icons, the help button, short and long texts),
// of the skinned message dialog and the one-line edit dialog; "promo-close"
// presses the promotion panel's close button.
//
// A window passes when every visible control (native or windowless) lies
// inside its parent's client area and when the window's caption and the
// captions of its buttons and check boxes hold no control characters:
//   audit CLASS "CAPTION": ok
//   audit CLASS "CAPTION": CONTROL "TEXT" x,y,w,h outside WxH; ...

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComponent.h"
#include "GcMessageDlg.h"
#include "MainForm.h"
#include "PlatDialog.h"
#include "PlatInput.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatWindow.h"
#include "Promotion.h"
#include "SkinForm.h"
#include "StartShot.h"
#include "TEditDlg.h"
#include "VclControl.h"
#include "VclStdCtrls.h"

namespace ghtool {
namespace {

bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string windowText(HWND hwnd)
{
    char text[1024] = {0};
    GetWindowTextA(hwnd, text, int(sizeof text));
    return text;
}

std::string className(HWND hwnd)
{
    char name[256] = {0};
    GetClassNameA(hwnd, name, int(sizeof name));
    return name;
}

// The caption of a top-level window; a skinned window draws its own.
std::string captionOf(HWND top)
{
    auto* skinned = dynamic_cast<SkinForm*>(TWinControl::FindControl(top));
    return skinned ? std::string(skinned->getCaption().c_str()) : windowText(top);
}

// What a person reads as the caption of a control: buttons and check boxes
// of any kind. Texts of labels and edits may run over several lines.
bool isCaptioned(HWND hwnd, std::string* caption)
{
    if (TWinControl* control = TWinControl::FindControl(hwnd)) {
        if (auto* native = dynamic_cast<XCustomControl*>(control)) {
            GcComponent* c = native->getComponent();
            if (dynamic_cast<GcButton*>(c) || dynamic_cast<GcCheckBox*>(c)) {
                *caption = c->getText().c_str();
                return true;
            }
            return false;
        }
        if (dynamic_cast<TButton*>(control) || dynamic_cast<TCheckBox*>(control) ||
            dynamic_cast<TRadioButton*>(control)) {
            *caption = windowText(hwnd);
            return true;
        }
        return false;
    }
    if (className(hwnd) == "BUTTON") {
        *caption = windowText(hwnd);
        return true;
    }
    return false;
}

std::string describe(const std::string& kind, const std::string& text, const RECT& r)
{
    char where[96];
    std::snprintf(where, sizeof where, " %d,%d,%d,%d", int(r.left), int(r.top), int(r.right - r.left),
                  int(r.bottom - r.top));
    return kind + " " + appRunQuoted(text) + where;
}

bool inside(const RECT& r, const RECT& client)
{
    return r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom;
}

std::string sizeText(const RECT& client)
{
    return std::to_string(client.right - client.left) + "x" + std::to_string(client.bottom - client.top);
}

// The windowless controls of a VCL control (labels, images, bevels).
void auditGraphicControls(TWinControl* parent, const RECT& client, std::vector<std::string>& problems)
{
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* control = parent->GetControl(i);
        if (!control || dynamic_cast<TWinControl*>(control) || !control->GetVisible())
            continue;
        const TRect b = control->GetBoundsRect();
        const RECT r{b.Left, b.Top, b.Right, b.Bottom};
        if (r.right > r.left && r.bottom > r.top && !inside(r, client))
            problems.push_back(describe(control->ClassName(), control->GetName().c_str(), r) + " outside " +
                               sizeText(client));
    }
}

void auditChildren(HWND parent, std::vector<std::string>& problems)
{
    RECT client{};
    GetClientRect(parent, &client);
    if (TWinControl* control = TWinControl::FindControl(parent))
        auditGraphicControls(control, client, problems);
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
        const std::string kind = className(child);
        std::string caption;
        const bool captioned = isCaptioned(child, &caption);
        if (r.right > r.left && r.bottom > r.top && !inside(r, client))
            problems.push_back(describe(kind, captioned ? caption : windowText(child), r) + " outside " +
                               sizeText(client));
        if (captioned && hasControlCharacter(caption))
            problems.push_back(describe(kind, caption, r) + " caption has a control character");
        auditChildren(child, problems);
    }
}

std::vector<std::string> auditWindow(HWND top)
{
    std::vector<std::string> problems;
    const std::string caption = captionOf(top);
    if (hasControlCharacter(caption))
        problems.push_back("caption " + appRunQuoted(caption) + " has a control character");
    auditChildren(top, problems);
    return problems;
}

void printAudit(HWND top, const std::string& kind)
{
    const std::vector<std::string> problems = auditWindow(top);
    std::string line = "audit " + kind + " " + appRunQuoted(captionOf(top)) + ":";
    if (problems.empty())
        line += " ok";
    for (std::size_t i = 0; i < problems.size(); ++i)
        line += (i ? "; " : " ") + problems[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Where the audited windows' shots go ("" for none), and how many there are.
std::string g_shots;
int g_shotCount = 0;

void auditLoop(const plat::ModalLoop& loop)
{
    // Popup menus and drags have no form to look at; an open menu is shot.
    if (!loop.window || loop.kind == plat::ModalKind::Drag)
        return;
    if (loop.kind != plat::ModalKind::Menu)
        printAudit(loop.window, className(loop.window));
    if (g_shots.empty())
        return;
    RedrawWindow(loop.window, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    const std::string file = g_shots + "/audit-" + std::to_string(++g_shotCount) + ".png";
    if (saveDesktopPng(file))
        std::printf("audit shot %s\n", file.c_str());
}

// "on [FOLDER]" or "off": with a folder every audited window is also shot.
bool stepAudit(const std::string& argument)
{
    const std::string word = argument.substr(0, argument.find(' '));
    if (word == "on") {
        appRunModalWatcher() = auditLoop;
        g_shots = word.size() < argument.size() ? argument.substr(word.size() + 1) : std::string();
    } else if (argument == "off") {
        appRunModalWatcher() = nullptr;
    } else {
        return false;
    }
    return true;
}

bool stepAuditBoxes(const std::string& argument)
{
    if (!argument.empty())
        return false;
    auto previous = appRunModalWatcher();
    appRunModalWatcher() = auditLoop;
    const std::string texts[] = {
        "Kurz.",
        "Wollen Sie den Effekt 'Ölfarbe mit sehr langem Namen' anwenden? Die Änderungen am Bild lassen sich "
        "rückgängig machen.\nEine zweite Zeile nach einem Zeilenumbruch, die ebenfalls sehr lang ist und deshalb "
        "umbrochen werden muss.",
    };
    const UINT sets[] = {MB_OK,    MB_OKCANCEL,     MB_ABORTRETRYIGNORE, MB_YESNOCANCEL,
                         MB_YESNO, MB_RETRYCANCEL, MB_CANCELTRYCONTINUE};
    const UINT icons[] = {0, MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONERROR};
    for (const std::string& text : texts)
        for (UINT set : sets)
            for (UINT icon : icons)
                for (UINT help : {0u, UINT(MB_HELP)}) {
                    std::printf("box buttons=%u icon=0x%02x help=%d\n", set, icon, help ? 1 : 0);
                    MessageBoxA(theMainForm->GetHandle(), text.c_str(), "Glimmerhaus", set | icon | help);
                }
    // The skinned dialog: one to four buttons, with and without its icon
    // and its check box (ids of their own, so that no answer is remembered).
    uint8_t id = 200;
    for (const std::string& text : texts)
        for (int n = 1; n <= 4; ++n)
            for (int icon : {0, 1})
                for (bool remember : {false, true}) {
                    GcMsgButtonVector buttons;
                    const char* captions[] = {"Überschreiben", "Kopie speichern", "Abbrechen", "Nein"};
                    for (int i = 0; i < n; ++i)
                        buttons.push_back({int32_t(i + 1), captions[i]});
                    std::printf("dialog buttons=%d icon=%d remember=%d\n", n, icon, remember ? 1 : 0);
                    GcMessageDlg dialog(theMainForm, text.c_str(), remember ? id++ : 0, icon, buttons);
                    dialog.execute();
                }
    // The one-line edit dialog.
    std::printf("edit\n");
    {
        TEditDlg edit(theMainForm, "Name:", "Objekt umbenennen");
        edit.showModal();
    }
    appRunModalWatcher() = previous;
    return true;
}

// A press and release of the left button at the middle of the promotion
// panel's close button, as the pointer gives them.
bool stepPromoClose(const std::string& argument)
{
    GcPromotionDlg* panel = theMainForm->promotionDlg;
    if (!argument.empty() || !panel || !panel->closeButton())
        return false;
    GcButton* button = panel->closeButton();
    const GPoint at = button->clientToScreen(GPoint(button->getWidth() / 2, button->getHeight() / 2));
    static uint32_t time = 1000000;
    plat::InputEvent e;
    e.x = at.x;
    e.y = at.y;
    for (auto type : {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown, plat::InputEvent::Type::ButtonUp}) {
        e.type = type;
        e.time = (time += 100);
        plat::postInput(e);
    }
    return true;
}

const AppRunStep kSteps[] = {
    {"promo-close", "", stepPromoClose},
    {"audit", "on [FOLDER]|off", stepAudit},
    {"audit-boxes", "", stepAuditBoxes},
};

GHTOOL_APP_RUN_STEPS(kSteps);

}  // namespace
}  // namespace ghtool
