"""A small XDND source, as a file manager drags files: it enters the target
window with "text/uri-list", moves to a point of the screen, drops and serves
the list from its XdndSelection until the target says it has finished.

Run as `xdnd_send.py WINDOW X Y URI...` with DISPLAY set; prints
"finished accepted=0|1" and exits 0 when the target finished, 1 when it did
not answer within 10 s."""
import ctypes
import sys
import time

CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31
XA_ATOM = 4


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


def main():
    target, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    uris = "".join(uri + "\r\n" for uri in sys.argv[4:]).encode()
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("cannot open the display")
        return 1
    atom = lambda name: x11.XInternAtom(dpy, name.encode(), 0)
    source = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
    selection, uri_list, copy = atom("XdndSelection"), atom("text/uri-list"), atom("XdndActionCopy")
    x11.XSetSelectionOwner(dpy, selection, source, 0)

    def send(name, *data):
        event = (ctypes.c_long * 24)()
        m = ClientMessage.from_buffer(event)
        m.type, m.window, m.message_type, m.format = CLIENT_MESSAGE, target, atom(name), 32
        for i, value in enumerate(data):
            m.data[i] = value
        x11.XSendEvent(dpy, target, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)

    send("XdndEnter", source, 5 << 24, uri_list, 0, 0)
    send("XdndPosition", source, 0, (x << 16) | y, 0, copy)
    dropped, deadline = False, time.monotonic() + 10
    while time.monotonic() < deadline:
        if not x11.XPending(dpy):
            time.sleep(0.01)
            continue
        event = (ctypes.c_long * 24)()
        x11.XNextEvent(dpy, ctypes.byref(event))
        kind = ctypes.c_int.from_buffer(event).value
        if kind == CLIENT_MESSAGE:
            m = ClientMessage.from_buffer(event)
            if m.message_type == atom("XdndStatus") and not dropped:
                print(f"status accept={m.data[1] & 1}")
                send("XdndDrop", source, 0, 0)
                dropped = True
            elif m.message_type == atom("XdndFinished"):
                print(f"finished accepted={m.data[1] & 1}")
                x11.XCloseDisplay(dpy)
                return 0
        elif kind == SELECTION_REQUEST:
            r = SelectionRequest.from_buffer(event)
            reply = (ctypes.c_long * 24)()
            n = SelectionNotify.from_buffer(reply)
            n.type, n.requestor, n.selection, n.target, n.time = (SELECTION_NOTIFY, r.requestor, r.selection,
                                                                  r.target, r.time)
            n.property = 0
            if r.selection == selection and r.target == uri_list:
                x11.XChangeProperty(dpy, r.requestor, r.property, uri_list, 8, 0, uris, len(uris))
                n.property = r.property
            x11.XSendEvent(dpy, r.requestor, 0, 0, ctypes.byref(reply))
            x11.XFlush(dpy)
    print("the target did not finish")
    return 1


sys.exit(main())
