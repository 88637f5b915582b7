#pragma once
// The help viewer access the main window holds. There is no help viewer on
// this platform yet: the file name is kept and no topic is shown.

#include "GString.h"
#include "PlatWinTypes.h"

class GHtmlHelp {
public:
    GHtmlHelp();
    // No help window was opened, so none is closed.
    ~GHtmlHelp();
    GHtmlHelp(const GHtmlHelp&) = delete;
    GHtmlHelp& operator=(const GHtmlHelp&) = delete;

    void setHelpFile(const GString& path) { m_helpFile = path; }
    const GString& helpFile() const { return m_helpFile; }
    // A topic of the help file (empty: its contents) in a window owned by
    // owner; false, as without a viewer.
    bool showTopic(HWND owner, const GString& topic);

private:
    GString m_helpFile;
};
