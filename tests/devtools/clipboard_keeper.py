"""A small clipboard manager: it owns CLIPBOARD_MANAGER, and when a program
asks it to SAVE_TARGETS it copies every target of the CLIPBOARD selection
(INCR included), takes the selection itself and serves the copies (small ones
in one piece) until it is ended.

Run as `clipboard_keeper.py READY_FILE` with DISPLAY set: it writes
READY_FILE once it owns CLIPBOARD_MANAGER, and "saved TARGET..." lines on
stdout for each save."""
import sys
import time

import xclient

SKIP = ("TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS")


def fetch(c, target, prop):
    """The CLIPBOARD's data in target: (type, bytes), None when refused."""
    c.x.XConvertSelection(c.dpy, c.atom("CLIPBOARD"), target, prop, c.window, 0)
    c.flush()
    deadline = time.monotonic() + 5
    while (event := c.next_event(deadline)) is not None:
        if xclient.event_type(event) == xclient.SELECTION_NOTIFY:
            n = xclient.SelectionNotify.from_buffer(event)
            if n.property == 0:
                return None
            kind, _, data = c.take(c.window, prop)
            if kind != c.atom("INCR"):
                return kind, data
            pieces = []
            while (event := c.next_event(time.monotonic() + 5)) is not None:
                p = xclient.PropertyEvent.from_buffer(event)
                if xclient.event_type(event) != xclient.PROPERTY_NOTIFY or p.atom != prop or \
                        p.state != xclient.PROPERTY_NEW_VALUE:
                    continue
                kind, _, data = c.take(c.window, prop)
                if not data:
                    return kind, b"".join(pieces)
                pieces.append(data)
            return None
    return None


def main():
    c = xclient.Client()
    manager, clipboard, prop = c.atom("CLIPBOARD_MANAGER"), c.atom("CLIPBOARD"), c.atom("_KEEPER")
    c.x.XSetSelectionOwner(c.dpy, manager, c.window, 0)
    c.flush()
    open(sys.argv[1], "w").close()
    kept = {}
    while True:
        event = c.next_event(time.monotonic() + 3600)
        if event is None or xclient.event_type(event) != xclient.SELECTION_REQUEST:
            continue
        r = xclient.SelectionRequest.from_buffer(event)
        if r.selection == manager and r.target == c.atom("SAVE_TARGETS"):
            got = fetch(c, c.atom("TARGETS"), prop)
            kept = {}
            for target in (got[1] if got else []):
                name = c.atom_name(target)
                if name not in SKIP and (data := fetch(c, target, prop)) is not None:
                    kept[target] = data
            c.x.XSetSelectionOwner(c.dpy, clipboard, c.window, 0)
            print("saved " + " ".join(sorted(c.atom_name(t) for t in kept)), flush=True)
            c.notify(r, r.property)
        elif r.selection == clipboard and r.target == c.atom("TARGETS"):
            c.put(r.requestor, r.property, xclient.XA_ATOM, [c.atom("TARGETS"), *kept], 32)
            c.notify(r, r.property)
        elif r.selection == clipboard and r.target in kept:
            kind, data = kept[r.target]
            c.put(r.requestor, r.property, kind, data)
            c.notify(r, r.property)
        else:
            c.notify(r, 0)


sys.exit(main())
