"""The few Xlib calls and event layouts the small X clients of the checks use
(an XDND source, a clipboard manager), through ctypes."""
import ctypes
import time

CLIENT_MESSAGE, SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY, PROPERTY_NOTIFY = 33, 29, 30, 31, 28
PROPERTY_NEW_VALUE = 0
PROPERTY_CHANGE_MASK = 1 << 22
ANY_PROPERTY_TYPE = 0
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


class PropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


def event_buffer():
    return (ctypes.c_long * 24)()  # the size of an XEvent


def event_type(event):
    return ctypes.c_int.from_buffer(event).value


class Client:
    """One connection to $DISPLAY and a window of its own."""

    def __init__(self):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetAtomName.restype = ctypes.c_void_p
        x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_ulong]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the display")
        self.window = x.XCreateSimpleWindow(self.dpy, x.XDefaultRootWindow(self.dpy), 0, 0, 1, 1, 0, 0, 0)
        x.XSelectInput(self.dpy, self.window, PROPERTY_CHANGE_MASK)

    def atom(self, name):
        return self.x.XInternAtom(self.dpy, name.encode(), 0)

    def atom_name(self, atom):
        p = self.x.XGetAtomName(self.dpy, atom)
        if not p:
            return ""
        name = ctypes.string_at(p).decode(errors="replace")
        self.x.XFree(p)
        return name

    def flush(self):
        self.x.XFlush(self.dpy)

    def next_event(self, deadline):
        """The next event, or None once the monotonic deadline passed."""
        while not self.x.XPending(self.dpy):
            if time.monotonic() > deadline:
                return None
            time.sleep(0.005)
        event = event_buffer()
        self.x.XNextEvent(self.dpy, ctypes.byref(event))
        return event

    def send(self, window, event):
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.flush()

    def client_message(self, window, name, *data):
        event = event_buffer()
        m = ClientMessage.from_buffer(event)
        m.type, m.window, m.message_type, m.format = CLIENT_MESSAGE, window, self.atom(name), 32
        for i, value in enumerate(data):
            m.data[i] = value
        self.send(window, event)

    def notify(self, request, prop):
        """The answer to a SelectionRequest: prop, or 0 for a refusal."""
        reply = event_buffer()
        n = SelectionNotify.from_buffer(reply)
        n.type, n.requestor, n.selection, n.target, n.time = (SELECTION_NOTIFY, request.requestor,
                                                              request.selection, request.target, request.time)
        n.property = prop
        self.send(request.requestor, reply)

    def put(self, window, prop, type_atom, data, fmt=8):
        if fmt == 32:
            values = (ctypes.c_long * len(data))(*data)
            self.x.XChangeProperty(self.dpy, window, prop, type_atom, 32, 0, ctypes.cast(values, ctypes.c_void_p),
                                   len(data))
        else:
            self.x.XChangeProperty(self.dpy, window, prop, type_atom, 8, 0, ctypes.c_char_p(data), len(data))

    def take(self, window, prop):
        """A property's type, format and bytes (32-bit items as ints), deleted."""
        t, f = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        self.x.XGetWindowProperty(self.dpy, window, prop, 0, 1 << 26, 1, ANY_PROPERTY_TYPE, ctypes.byref(t),
                                  ctypes.byref(f), ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return t.value, f.value, b""
        if f.value == 32:
            value = list((ctypes.c_long * n.value).from_address(data.value))
        else:
            value = ctypes.string_at(data.value, n.value * (f.value // 8))
        self.x.XFree(data)
        return t.value, f.value, value

    def close(self):
        self.x.XCloseDisplay(self.dpy)
