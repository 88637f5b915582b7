// XDND drops on the program's X window.

#include "PlatX11Dnd.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include "PlatClipboardConvert.h"

namespace plat::x11 {
namespace {

// Written into XdndAware, where a drag source reads which protocol version this window speaks.
constexpr long kVersion = 5;
// A list of dropped names longer than this is refused.
constexpr long kMaxListLongs = 1L << 22;

}  // namespace

// The version is passed as a long because Xlib takes format 32 data as an array of longs, whatever
// their width.
DropTarget::DropTarget(Display* display, Window window, DropHandler onDrop)
    : m_dpy(display), m_window(window), m_onDrop(std::move(onDrop))
{
    m_aware = XInternAtom(m_dpy, "XdndAware", False);
    m_enter = XInternAtom(m_dpy, "XdndEnter", False);
    m_position = XInternAtom(m_dpy, "XdndPosition", False);
    m_statusAtom = XInternAtom(m_dpy, "XdndStatus", False);
    m_leave = XInternAtom(m_dpy, "XdndLeave", False);
    m_drop = XInternAtom(m_dpy, "XdndDrop", False);
    m_finishedAtom = XInternAtom(m_dpy, "XdndFinished", False);
    m_selection = XInternAtom(m_dpy, "XdndSelection", False);
    m_typeList = XInternAtom(m_dpy, "XdndTypeList", False);
    m_actionCopy = XInternAtom(m_dpy, "XdndActionCopy", False);
    m_uriList = XInternAtom(m_dpy, "text/uri-list", False);
    m_property = XInternAtom(m_dpy, "_GLIMMERHAUS_DROP", False);
    const long version = kVersion;
    XChangeProperty(m_dpy, m_window, m_aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

// Follows one drag at a time: enter records the source and whether it offers a URI list, position
// stores the pointer and answers, leave forgets the source, and drop asks for the data. The data
// comes later as a SelectionNotify, so m_source, m_rootX and m_rootY must last until then.
bool DropTarget::handle(const XEvent& ev)
{
    if (ev.type == SelectionNotify) {
        const XSelectionEvent& s = ev.xselection;
        // m_fetching admits one answer per request; a notify for another window or selection, or
        // one not asked for, is left to the caller.
        if (s.requestor != m_window || s.selection != m_selection || !m_fetching)
            return false;
        m_fetching = false;
        std::vector<std::string> files;
        if (s.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Reads up to 4194304 units of 4 bytes, 16 MiB. True deletes the property once it is
            // read to its end; a longer list leaves after above 0 and counts as no files.
            if (XGetWindowProperty(m_dpy, m_window, s.property, 0, kMaxListLongs, True, AnyPropertyType, &type,
                                   &format, &items, &after, &data) == Success &&
                data && format == 8 && after == 0)
                files = clipconvert::filesOfUriList(std::string(reinterpret_cast<const char*>(data), items));
            if (data)
                XFree(data);
        }
        if (!files.empty()) {
            int x = 0, y = 0;
            ::Window child = 0;
            // The stored point is in root coordinates: (300, 200) over a window whose origin is at
            // (100, 50) becomes (200, 150).
            XTranslateCoordinates(m_dpy, DefaultRootWindow(m_dpy), m_window, m_rootX, m_rootY, &x, &y, &child);
            m_onDrop(x, y, files);
        }
        finished(!files.empty());
        return true;
    }
    if (ev.type != ClientMessage || ev.xclient.window != m_window || ev.xclient.format != 32)
        return false;
    const XClientMessageEvent& m = ev.xclient;
    if (m.message_type == m_enter) {
        m_source = Window(m.data.l[0]);
        // The top byte is the source's version and bit 0 announces a longer type list: 0x05000001
        // gives version 5 with a list.
        m_version = int((unsigned long)(m.data.l[1]) >> 24);
        m_offersUris = false;
        m_fetching = false;
        if (m.data.l[1] & 1) {
            // More than three types: the source's list.
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_dpy, m_source, m_typeList, 0, 4096, False, XA_ATOM, &type, &format, &items,
                                   &after, &data) == Success &&
                data && format == 32) {
                const long* atoms = reinterpret_cast<const long*>(data);
                m_offersUris = std::find(atoms, atoms + items, long(m_uriList)) != atoms + items;
            }
            if (data)
                XFree(data);
        } else {
            // Up to three types travel in the message itself, in l[2] to l[4].
            for (int i = 2; i < 5; ++i)
                m_offersUris = m_offersUris || Atom(m.data.l[i]) == m_uriList;
        }
        return true;
    }
    if (m.message_type == m_position) {
        if (Window(m.data.l[0]) != m_source)
            return true;
        // x is in the high 16 bits, y in the low: 0x012C00C8 is (300, 200).
        m_rootX = int((unsigned long)(m.data.l[2]) >> 16 & 0xFFFF);
        m_rootY = int((unsigned long)(m.data.l[2]) & 0xFFFF);
        status(m_offersUris);
        return true;
    }
    if (m.message_type == m_leave) {
        if (Window(m.data.l[0]) == m_source)
            m_source = 0;
        return true;
    }
    if (m.message_type == m_drop) {
        if (Window(m.data.l[0]) != m_source)
            return true;
        if (!m_offersUris) {
            finished(false);
            return true;
        }
        // A version 0 drop carries no timestamp.
        const Time time = m_version >= 1 ? Time(m.data.l[2]) : CurrentTime;
        XDeleteProperty(m_dpy, m_window, m_property);
        XConvertSelection(m_dpy, m_selection, m_uriList, m_property, m_window, time);
        XFlush(m_dpy);
        m_fetching = true;
        return true;
    }
    return false;
}

void DropTarget::status(bool accept)
{
    // Bit 1: positions are wanted everywhere (the rectangle is empty).
    tell(m_statusAtom, (accept ? 1 : 0) | 2, 0, 0, accept ? long(m_actionCopy) : long(None));
}

// Closes the exchange for a taken and a refused drop alike. The source is needed as the addressee,
// so it is cleared only after the message is sent.
void DropTarget::finished(bool accepted)
{
    if (!m_source)
        return;
    tell(m_finishedAtom, accepted ? 1 : 0, accepted ? long(m_actionCopy) : long(None), 0, 0);
    m_source = 0;
}

void DropTarget::tell(Atom message, long l1, long l2, long l3, long l4)
{
    XEvent ev{};
    XClientMessageEvent& m = ev.xclient;
    m.type = ClientMessage;
    m.display = m_dpy;
    m.window = m_source;
    m.message_type = message;
    m.format = 32;
    m.data.l[0] = long(m_window);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the source
    // window.
    XSendEvent(m_dpy, m_source, False, NoEventMask, &ev);
    XFlush(m_dpy);
}

}  // namespace plat::x11
