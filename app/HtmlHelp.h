#pragma once
// The help viewer access the main window holds. The HTML help control is not
// linked: it is found through its registered class id and loaded at run
// time, so the program runs, without help, where the control is missing.

#include "GString.h"
#include "PlatWinTypes.h"

class GHtmlHelp {
public:
    // Finds and loads the control and initialises it; without it every topic
    // answers false.
    GHtmlHelp();
    // Closes the help windows, uninitialises the control and unloads it.
    ~GHtmlHelp();
    GHtmlHelp(const GHtmlHelp&) = delete;
    GHtmlHelp& operator=(const GHtmlHelp&) = delete;

    void setHelpFile(const GString& path) { m_helpFile = path; }
    const GString& helpFile() const { return m_helpFile; }
    // Shows a topic of the help file (empty: its default page) in a help
    // window owned by owner (none: the desktop window); true when the control
    // answered a window.
    bool showTopic(HWND owner, const GString& topic);

    // Whether the control and its entry were found.
    bool isAvailable() const { return m_entry != nullptr; }
    // The help window of the last topic shown; 0 for none.
    HWND lastWindow() const { return m_window; }

    // The registered path with every "%SystemRoot%/" (any ASCII case)
    // replaced by the Windows folder; the rest of the path keeps its case,
    // since file names here tell case apart.
    static GString expandSystemRoot(const GString& path, const GString& windowsFolder);
    // The library the control is loaded from: the registered path, expanded
    // when no file is there, else "hhctrl.ocx" in the system folder. Empty
    // when the class id is not registered.
    static GString findControl();

private:
    void* m_module = nullptr;
    void* m_entry = nullptr;
    GString m_helpFile;
    DWORD m_cookie = 0;
    HWND m_window = 0;
};
