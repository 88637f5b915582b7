"""A small XDND source, as a file manager drags files: it enters the target
window with "text/uri-list", moves to a point of the screen, drops and serves
the list from its XdndSelection until the target says it has finished.

Run as `xdnd_send.py WINDOW X Y URI...` with DISPLAY set; prints what the
target answered ("status accept=0|1", "finished accepted=0|1") and exits 0
when it finished, 1 when it did not within 10 s."""
import sys
import time

import xclient


def main():
    target, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    uris = "".join(uri + "\r\n" for uri in sys.argv[4:]).encode()
    c = xclient.Client()
    selection, uri_list = c.atom("XdndSelection"), c.atom("text/uri-list")
    c.x.XSetSelectionOwner(c.dpy, selection, c.window, 0)
    c.client_message(target, "XdndEnter", c.window, 5 << 24, uri_list, 0, 0)
    c.client_message(target, "XdndPosition", c.window, 0, (x << 16) | y, 0, c.atom("XdndActionCopy"))
    dropped, deadline = False, time.monotonic() + 10
    while (event := c.next_event(deadline)) is not None:
        kind = xclient.event_type(event)
        if kind == xclient.CLIENT_MESSAGE:
            m = xclient.ClientMessage.from_buffer(event)
            if m.message_type == c.atom("XdndStatus") and not dropped:
                print(f"status accept={m.data[1] & 1}")
                c.client_message(target, "XdndDrop", c.window, 0, 0)
                dropped = True
            elif m.message_type == c.atom("XdndFinished"):
                print(f"finished accepted={m.data[1] & 1}")
                c.close()
                return 0
        elif kind == xclient.SELECTION_REQUEST:
            r = xclient.SelectionRequest.from_buffer(event)
            if r.selection == selection and r.target == uri_list:
                c.put(r.requestor, r.property, uri_list, uris)
                c.notify(r, r.property)
            else:
                c.notify(r, 0)
    print("the target did not finish")
    return 1


sys.exit(main())
