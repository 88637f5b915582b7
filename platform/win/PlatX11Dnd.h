#pragma once
// Drops from other X clients on the program's X window (XDND, version 5):
// the window says it takes drops, a drag that offers "text/uri-list" is
// accepted as a copy, and its drop fetches the list and hands over the local
// files it names (file: URIs, percent escapes decoded) with the point in the
// window's pixels. Anything else is refused. Only the X11 display's file
// includes this.

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace plat::x11 {

class DropTarget {
public:
    using DropHandler = std::function<void(int x, int y, const std::vector<std::string>& files)>;
    // Marks the window as taking drops.
    DropTarget(Display* display, Window window, DropHandler onDrop);
    // True when the event belonged to a drop (the display does nothing more
    // with it).
    bool handle(const XEvent& ev);

private:
    void status(bool accept);
    void finished(bool accepted);
    // A client message to the drag's source: our window, then the four values.
    void tell(Atom message, long l1, long l2, long l3, long l4);

    Display* m_dpy;
    Window m_window;
    DropHandler m_onDrop;
    Atom m_aware, m_enter, m_position, m_statusAtom, m_leave, m_drop, m_finishedAtom, m_selection, m_typeList,
        m_actionCopy, m_uriList, m_property;
    Window m_source = 0;
    int m_version = 0;
    bool m_offersUris = false;
    int m_rootX = 0;
    int m_rootY = 0;
    bool m_fetching = false;
};

}  // namespace plat::x11
