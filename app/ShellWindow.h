#pragma once
// The main window as the core sees it: the active picture window and its
// picture, the tool buttons, the tool-options bar and the repaint of the
// active window. The main window implements it; the same object is the
// session family's shell, so the sessions and the core agree on the active
// picture.

#include <string>
#include <vector>

#include "GString.h"
#include "Session.h"

class TPicFrame;
class ToolMode;

namespace GH {
class Picture;
}

class ShellWindow : public GH::SessionShell {
public:
    // The active picture window, or none.
    virtual TPicFrame* activePictureFrame() const = 0;
    // Shows the tool's button pressed.
    virtual void pressToolButton(int toolId) = 0;
    // Shows the tool's option panel in the tool-options bar.
    virtual void showToolPanel(ToolMode* tool) = 0;
    // Invalidates the active picture window whole and repaints it at once;
    // nothing without one.
    virtual void repaintActiveWindow() = 0;
    // The tool-options bar lays itself out again; nothing without one.
    virtual void relayoutToolPanel() {}
    // The tool-options bar shows its OK and Cancel buttons with these hints,
    // or hides them; nothing without a bar.
    virtual void showToolOkCancel(const GString& /*okHint*/, const GString& /*cancelHint*/) {}
    virtual void hideToolOkCancel() {}
};

// Installs the window (not owned; null for none) as the core's and the
// sessions' shell; returns the one installed before.
ShellWindow* setShellWindow(ShellWindow* window);
ShellWindow* shellWindow();

// A main window without windows for tests and tools: it holds one picture
// (owned) as the active one and writes down what it is asked, one line a
// request ("button ID", "panel ID", "repaint"), also to stdout when echo is
// on. It installs itself while it lives.
class ShellWindowDouble : public ShellWindow {
public:
    explicit ShellWindowDouble(GH::Picture* picture = nullptr, bool echo = false);
    ~ShellWindowDouble() override;
    ShellWindowDouble(const ShellWindowDouble&) = delete;
    ShellWindowDouble& operator=(const ShellWindowDouble&) = delete;

    GH::Picture* activePicture() const override { return m_picture; }
    bool clipboardIsEmpty() const override { return true; }
    uint8_t windowState() const override { return m_windowState; }
    void setWindowState(uint8_t state) override { m_windowState = state; }
    void setFullScreen(bool) override {}

    TPicFrame* activePictureFrame() const override { return nullptr; }
    void pressToolButton(int toolId) override;
    void showToolPanel(ToolMode* tool) override;
    void repaintActiveWindow() override;

    // Takes the picture (or none), deleting the one before.
    void setPicture(GH::Picture* picture);

    std::vector<std::string> log;

private:
    void note(const std::string& line);

    GH::Picture* m_picture;
    bool m_echo;
    uint8_t m_windowState = 0;
    ShellWindow* m_previous;
};
