#pragma once
// The application, the screen and the mouse: TApplication (a hidden window
// owning the top-level forms, the message loop with the key route, the
// exception handler, message boxes), TScreen (size, work area, the screen
// cursor, forms, fonts, the one monitor) and TMouse.
//
// Application, Screen and Mouse are the program's one instance each; they
// make no window until one is asked for.

#include <vector>

#include "PlatMessageBox.h"
#include "VclForm.h"
#include "VclStrings.h"

using TExceptionEvent = Closure<void(TObject* Sender, Exception* E)>;
using TMessageEvent = Closure<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
    VCL_CLASS(TApplication, TComponent)

public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize() { GetHandle(); }
    // Makes a form owned by the application; the first one is the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = new T(this);
        reference->AfterConstruction();
        if (!m_mainForm)
            m_mainForm = reference;
    }
    // Shows the main form and handles messages until it closes (or
    // Terminate is called).
    void Run();
    // Handles every message that is ready, then returns.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage();
    // Posts WM_QUIT; the loop that takes it sets Terminated.
    void Terminate();
    bool GetTerminated() const { return m_terminated; }

    // The key route and OnMessage, before a message is translated and
    // dispatched; true when the message is used up.
    bool filterMessage(const MSG& msg);
    // OnException, else the exception's message in a box.
    void HandleException(TObject* sender, Exception& e);
    void ShowException(Exception& e);

    HWND GetHandle();
    TCustomForm* GetMainForm() const { return m_mainForm; }
    void SetMainForm(TCustomForm* form) { m_mainForm = form; }
    const AnsiString& GetTitle() const { return m_title; }
    void SetTitle(const AnsiString& title);
    const AnsiString& GetHelpFile() const { return m_helpFile; }
    void SetHelpFile(const AnsiString& file) { m_helpFile = file; }
    // The long hint of the control under the pointer (the status bar shows
    // it); a change runs OnHint.
    const AnsiString& GetHint() const { return m_hint; }
    void SetHint(const AnsiString& hint);
    bool GetHintShortCuts() const { return m_hintShortCuts; }
    void SetHintShortCuts(bool v) { m_hintShortCuts = v; }
    bool GetShowHint() const { return m_showHint; }
    void SetShowHint(bool v);
    // Milliseconds the pointer rests before a hint shows, and it stays.
    int GetHintPause() const { return m_hintPause; }
    void SetHintPause(int ms) { m_hintPause = ms; }
    int GetHintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int ms) { m_hintHidePause = ms; }
    // Hides the hint shown now; the next one needs the pointer to enter a
    // control again.
    void CancelHint();

    // OnShortCut, then the main form's IsShortCut (while its window is
    // enabled); true when one took the key.
    bool IsShortCut(TWMKey& message);
    // The same, skipping the main form when it is the form already asked.
    bool shortCutAfter(TCustomForm* asked, TWMKey& message);

    // Restores and brings the program to the front, then shows the box with
    // the main form as owner.
    int MessageBox(const char* text, const char* caption, UINT flags = MB_OK);
    // The main form to the task strip and back.
    void Minimize();
    void Restore();
    void BringToFront();
    // Always-on-top forms lose that state while a box must come over them;
    // the calls nest, RestoreTopMosts undoes the outermost.
    void NormalizeTopMosts();
    void RestoreTopMosts();

    TExceptionEvent OnException;
    TMessageEvent OnMessage;
    TNotifyEvent OnMinimize, OnRestore;
    TNotifyEvent OnHint;
    TShortCutEvent OnShortCut;

    void formDestroyed(TCustomForm* form);

private:
    static LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void processMessage(MSG& msg);

    HWND m_handle = 0;
    TCustomForm* m_mainForm = nullptr;
    AnsiString m_title;
    AnsiString m_helpFile;
    AnsiString m_hint;
    bool m_hintShortCuts = true;
    bool m_showHint = true;
    int m_hintPause = 500;
    int m_hintHidePause = 2500;
    bool m_terminated = false;
    int m_topMostLevel = 0;
    std::vector<HWND> m_normalized;
};

class TMonitor : public TObject {
    VCL_CLASS(TMonitor, TObject)

public:
    int GetMonitorNum() const { return 0; }
    bool GetPrimary() const { return true; }
    TRect GetBoundsRect() const;
    TRect GetWorkareaRect() const;
    int GetLeft() const { return GetBoundsRect().Left; }
    int GetTop() const { return GetBoundsRect().Top; }
    int GetWidth() const { return GetBoundsRect().Width(); }
    int GetHeight() const { return GetBoundsRect().Height(); }
};

class TScreen : public TComponent {
    VCL_CLASS(TScreen, TComponent)

public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;

    int GetWidth() const;
    int GetHeight() const;
    TRect GetWorkAreaRect() const;
    int GetPixelsPerInch() const { return 96; }

    // A cursor other than crDefault wins over every control's while it is
    // set. Callers nest by keeping the value they replace and setting it back.
    TCursor GetCursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    TCustomForm* GetActiveForm() const { return m_activeForm; }
    TWinControl* GetActiveControl() const { return m_activeForm ? m_activeForm->GetActiveControl() : nullptr; }
    int GetFormCount() const { return int(m_forms.size()); }
    TCustomForm* GetForm(int index) const;
    // The font names of the drawing layer's font list.
    TStrings* GetFonts();
    int GetMonitorCount() const { return 1; }
    TMonitor* GetMonitor(int index) const { return index == 0 ? m_monitor : nullptr; }

    void addForm(TCustomForm* form);
    void removeForm(TCustomForm* form);
    void formActivated(TCustomForm* form, bool active);

private:
    TCursor m_cursor = crDefault;
    TCustomForm* m_activeForm = nullptr;
    std::vector<TCustomForm*> m_forms;
    TStringList* m_fonts = nullptr;
    TMonitor* m_monitor;
};

class TMouse : public TObject {
    VCL_CLASS(TMouse, TObject)

public:
    TPoint GetCursorPos() const;
    void SetCursorPos(const TPoint& p);
};

extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

namespace vcl {
// What a window procedure does with an exception a handler let out.
void handleException(TObject* sender, Exception& e);
}  // namespace vcl
