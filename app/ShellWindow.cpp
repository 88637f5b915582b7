/*
 * Keeps the one installed shell window for the core and the sessions together, and implements the
 * recording double that replaces it while it lives.
 */
#include "ShellWindow.h"

#include <cstdio>

#include "Picture.h"
#include "ToolMode.h"

namespace {

ShellWindow* g_window = nullptr;

}  // namespace

ShellWindow* setShellWindow(ShellWindow* window)
{
    ShellWindow* previous = g_window;
    g_window = window;
    GH::setSessionShell(window);
    return previous;
}

ShellWindow* shellWindow()
{
    return g_window;
}

ShellWindowDouble::ShellWindowDouble(GH::Picture* picture, bool echo)
    : m_picture(picture), m_echo(echo), m_previous(setShellWindow(this))
{
}

ShellWindowDouble::~ShellWindowDouble()
{
    // Doubles nest, so they must be destroyed in reverse order. The shell is switched back before
    // the picture is deleted, so it never offers a deleted one.
    setShellWindow(m_previous);
    delete m_picture;
}

void ShellWindowDouble::setPicture(GH::Picture* picture)
{
    // Setting the same picture again must not delete it.
    if (picture != m_picture)
        delete m_picture;
    m_picture = picture;
}

void ShellWindowDouble::note(const std::string& line)
{
    log.push_back(line);
    if (m_echo)
        std::printf("%s\n", line.c_str());
}

void ShellWindowDouble::pressToolButton(int toolId)
{
    note("button " + std::to_string(toolId));
}

void ShellWindowDouble::showToolPanel(ToolMode* tool)
{
    note("panel " + (tool ? std::to_string(int(tool->id())) : std::string("none")));
}

void ShellWindowDouble::repaintActiveWindow()
{
    note("repaint");
}
