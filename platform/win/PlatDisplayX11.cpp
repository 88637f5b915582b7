// The X11 display: one X window shows the desktop image, presented from a
// shared ZPixmap (MIT-SHM) or with XPutImage where the server has no shared
// memory; X events become the desktop's input, drops of other programs'
// files included (PlatX11Dnd). The X files (this one, PlatX11Dnd and
// PlatX11Selection) include none of the windowing declarations, whose names
// Xlib also uses.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "PlatDisplay.h"
#include "PlatDisplayDrop.h"
#include "PlatX11Dnd.h"

namespace plat {
namespace {

// The modifiers of RegisterHotKey.
constexpr uint32_t kModAlt = 0x1;
// These are the bits Windows passes in a hot key's modifier mask, tested one by one in grab(),
// where each maps to an X modifier mask.
constexpr uint32_t kModControl = 0x2;
constexpr uint32_t kModShift = 0x4;
constexpr uint32_t kModWin = 0x8;

// The table built from this is read in both directions: virtualKey() looks for sym, keysymOf() for
// vk. Several keysyms may share a vk, and the reverse search takes the first, so order matters:
// 0x0D yields XK_Return because it stands before XK_KP_Enter. Add an alias after the entry that a
// hot key should be grabbed by.
struct KeyName {
    KeySym sym;
    uint32_t vk;
};

// Keysyms (of the unshifted level) to virtual keys; letters and digits are
// worked out apart.
const KeyName kKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D}, {XK_KP_Enter, 0x0D},
    {XK_Pause, 0x13}, {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B}, {XK_space, 0x20}, {XK_Prior, 0x21},
    {XK_Next, 0x22}, {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26}, {XK_Right, 0x27},
    {XK_Down, 0x28}, {XK_Print, 0x2C}, {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C}, {XK_Menu, 0x5D}, {XK_KP_0, 0x60}, {XK_KP_1, 0x61}, {XK_KP_2, 0x62}, {XK_KP_3, 0x63},
    {XK_KP_4, 0x64}, {XK_KP_5, 0x65}, {XK_KP_6, 0x66}, {XK_KP_7, 0x67}, {XK_KP_8, 0x68}, {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F}, {XK_F1, 0x70}, {XK_F2, 0x71}, {XK_F3, 0x72}, {XK_F4, 0x73}, {XK_F5, 0x74},
    {XK_F6, 0x75}, {XK_F7, 0x76}, {XK_F8, 0x77}, {XK_F9, 0x78}, {XK_F10, 0x79}, {XK_F11, 0x7A},
    {XK_F12, 0x7B}, {XK_Num_Lock, 0x90}, {XK_Scroll_Lock, 0x91}, {XK_Shift_L, 0xA0}, {XK_Shift_R, 0xA1},
    {XK_Control_L, 0xA2}, {XK_Control_R, 0xA3}, {XK_Alt_L, 0xA4}, {XK_Alt_R, 0xA5},
    {XK_ISO_Level3_Shift, 0xA5}, {XK_semicolon, 0xBA}, {XK_equal, 0xBB}, {XK_comma, 0xBC},
    {XK_minus, 0xBD}, {XK_period, 0xBE}, {XK_slash, 0xBF}, {XK_grave, 0xC0}, {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE}, {XK_less, 0xE2},
    // A German keyboard's own keys, as its layout places them.
    {XK_udiaeresis, 0xBA}, {XK_plus, 0xBB}, {XK_numbersign, 0xBF}, {XK_odiaeresis, 0xC0},
    {XK_ssharp, 0xDB}, {XK_dead_circumflex, 0xDC}, {XK_dead_acute, 0xDD}, {XK_adiaeresis, 0xDE},
};

// Both cases of a letter give the same key, XK_a and XK_A alike 0x41, since a virtual key names
// the key and not the character. The result 0 means that the table has no entry, and handle() then
// drops the key event.
uint32_t virtualKey(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return uint32_t('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return uint32_t('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return uint32_t('0' + (sym - XK_0));
    for (const KeyName& k : kKeys)
        if (k.sym == sym)
            return k.vk;
    return 0;
}

// The way back from virtualKey(), used for hot keys. Letters give the lower-case keysym; NoSymbol
// makes grab() give up without asking the server.
KeySym keysymOf(uint32_t vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    for (const KeyName& k : kKeys)
        if (k.vk == vk)
            return k.sym;
    return NoSymbol;
}

// The Latin-1 form of a UTF-8 text, for the window-name property of the
// older window managers: characters beyond Latin-1 become '?'.
std::string latin1Of(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length of the sequence: 0xC3 gives 2, 0xE2 gives 3. A stray
        // continuation byte counts as one character of its own, so the loop moves on whatever the
        // input.
        const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // The mask strips the length bits from the lead byte. For C3 BC it is 0x1F: 0xC3 leaves 3,
        // and 3 << 6 | 0x3C is 0xFC, one Latin-1 byte. E2 82 AC comes to 0x20AC and is written as
        // '?'.
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        // The check against the size stops a sequence cut off at the end of the text from reading
        // past it.
        for (int k = 1; k < length && i + std::size_t(k) < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
        out += code <= 0xFF ? char(code) : '?';
        i += std::size_t(length);
    }
    return out;
}

// Errors of requests that may be refused (a grab someone else holds, shared
// memory the server cannot reach) are noted, never fatal.
int lastXError = 0;
// Xlib's default handler would end the process. Errors arrive some time after the request that
// caused them, so code that needs the outcome sets lastXError to 0, sends the request, calls XSync
// and then reads it, as makeImage() does.
int noteXError(Display*, XErrorEvent* e)
{
    lastXError = e->error_code;
    return 0;
}

// Owns the connection it is given. The first present() makes the window, its image and its
// graphics context; a title or cursor set before that is stored and applied by createWindow(). The
// window shows the part m_area of the desktop, so present() subtracts its corner on the way out
// and the input and drop paths add it on the way in. Events are read both when the connection
// becomes readable and at the end of each drawn frame.
class X11Display : public DisplayBackend {
public:
    X11Display(::Display* display, const XVisualInfo& visual, const std::string& instance,
               const std::string& className)
        : m_dpy(display), m_visual(visual), m_instance(instance), m_className(className)
    {
        m_screen = DefaultScreen(m_dpy);
        m_root = RootWindow(m_dpy, m_screen);
        m_wmProtocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_wmDelete = XInternAtom(m_dpy, "WM_DELETE_WINDOW", False);
        m_netWmName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        m_netWmIconName = XInternAtom(m_dpy, "_NET_WM_ICON_NAME", False);
        m_utf8String = XInternAtom(m_dpy, "UTF8_STRING", False);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        // This tells just that the server knows the extension. Whether it can reach our memory
        // shows when makeImage() attaches a segment.
        m_useShm = XShmQueryExtension(m_dpy) && XShmQueryVersion(m_dpy, &major, &minor, &pixmaps);
        Bool supported = False;
        // With detectable repeat a held key sends presses without releases between them. handle()
        // relies on this to tell a repeat from a new press through m_down.
        XkbSetDetectableAutoRepeat(m_dpy, True, &supported);
    }
    ~X11Display() override { close(); }

    bool screenSize(int32_t& width, int32_t& height) override
    {
        if (!m_dpy)
            return false;
        width = DisplayWidth(m_dpy, m_screen);
        height = DisplayHeight(m_dpy, m_screen);
        return true;
    }

    // The first call fixes the window, the shown area and the image size. Later calls must keep
    // the same width and height: the image was made for them, and pixels is read as rows of width
    // pixels without a gap.
    void present(const uint32_t* pixels, int32_t width, int32_t height, const std::vector<DisplayRect>& dirty,
                 const DisplayRect& area) override
    {
        if (!m_dpy || width <= 0 || height <= 0 || area.right <= area.left || area.bottom <= area.top)
            return;
        if (!m_window && !createWindow(width, height, area))
            return;
        for (const DisplayRect& r : dirty) {
            // Each rectangle is cut to the shown area. With an area starting at x = 100, a dirty
            // span of 50 to 150 becomes 100 to 150, 50 pixels wide, put at x = 0 of the window.
            const int32_t left = std::max(r.left, m_area.left), top = std::max(r.top, m_area.top);
            const int32_t right = std::min(r.right, m_area.right), bottom = std::min(r.bottom, m_area.bottom);
            if (right <= left || bottom <= top)
                continue;
            // The image holds the whole desktop and the window may hold a part, so left and top
            // address the source while dx and dy address the destination.
            const int dx = left - m_area.left, dy = top - m_area.top;
            const unsigned w = unsigned(right - left), h = unsigned(bottom - top);
            if (m_shmImage) {
                // Copied row by row because the server chooses bytes_per_line, which need not be
                // width * 4, and because the pixels outside the rectangle need no copy.
                for (int32_t y = top; y < bottom; ++y)
                    std::memcpy(m_shmImage->data + std::size_t(y) * std::size_t(m_shmImage->bytes_per_line) +
                                    std::size_t(left) * 4,
                                pixels + std::size_t(y) * std::size_t(width) + std::size_t(left), std::size_t(w) * 4);
                // The last argument asks for no completion event; the XSync after the loop does
                // the waiting for all rectangles together.
                XShmPutImage(m_dpy, m_window, m_gc, m_shmImage, left, top, dx, dy, w, h, False);
            } else {
                // The image points at the desktop's own pixels while it is put.
                m_image->data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
                XPutImage(m_dpy, m_window, m_gc, m_image, left, top, dx, dy, w, h);
                // Taken back at once: the pixels belong to the caller, and XDestroyImage would
                // free whatever data points at.
                m_image->data = nullptr;
            }
        }
        // Shown when this returns: the shared image may be written again and
        // a screenshot taken now sees the frame.
        XSync(m_dpy, False);
        // XSync may have moved events from the socket into Xlib's own queue. The loop watches the
        // socket and would not wake for those, so they are handled here.
        readEvents();
    }

    void watchEvents(EventLoop& loop, DisplayEvents& events) override
    {
        m_events = &events;
        if (!m_dpy)
            return;
        m_loop = &loop;
        // The callback holds this, so the watch must end before the object does; close() sees to
        // it.
        m_watch = loop.watchSource(ConnectionNumber(m_dpy), [this] { readEvents(); });
    }

    void setCursor(uint32_t cursor) override
    {
        m_cursorHandle = cursor;
        if (m_window)
            applyCursor();
    }

    void setTitle(const std::string& title) override
    {
        m_title = title;
        if (m_window) {
            applyTitle();
            XFlush(m_dpy);
        }
    }

    void grabHotKey(uint32_t vk, uint32_t modifiers) override { grab(vk, modifiers, true); }
    void ungrabHotKey(uint32_t vk, uint32_t modifiers) override { grab(vk, modifiers, false); }

    // Callable early and again from the destructor: the first run leaves m_dpy null and a second
    // one returns at once. The order matters, since everything made on the connection goes before
    // XCloseDisplay, and the loop stops watching the socket before it is closed.
    void close() override
    {
        if (!m_dpy)
            return;
        if (m_loop)
            m_loop->unwatch(m_watch);
        m_loop = nullptr;
        if (m_shmImage) {
            XShmDetach(m_dpy, &m_shm);
            // For a shared image this frees the XImage structure and not the pixels, which are a
            // mapped segment and go with the shmdt that follows.
            XDestroyImage(m_shmImage);
            shmdt(m_shm.shmaddr);
            m_shmImage = nullptr;
        }
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
            m_image = nullptr;
        }
        if (m_xCursor)
            XFreeCursor(m_dpy, m_xCursor);
        // The drop target was built on this connection and window, so it goes while both still
        // exist.
        m_drops.reset();
        if (m_gc)
            XFreeGC(m_dpy, m_gc);
        if (m_window)
            XDestroyWindow(m_dpy, m_window);
        XCloseDisplay(m_dpy);
        m_dpy = nullptr;
    }

private:
    bool createWindow(int32_t width, int32_t height, const DisplayRect& area)
    {
        // Set once, here. Everything that converts between window and desktop coordinates uses
        // this copy, not the area passed to later present() calls.
        m_area = area;
        const unsigned w = unsigned(std::max(1, area.right - area.left));
        const unsigned h = unsigned(std::max(1, area.bottom - area.top));
        // The whole desktop at the screen's corner; a part of it (fit mode)
        // in the middle of the screen.
        int x = 0, y = 0;
        // An area that differs from the full desktop is centred: 1280 wide on a 1920 screen starts
        // at (1920 - 1280) / 2 = 320. An area larger than the screen gets a negative start and
        // hangs over both sides evenly.
        if (area.left != 0 || area.top != 0 || area.right != width || area.bottom != height) {
            x = (DisplayWidth(m_dpy, m_screen) - int(w)) / 2;
            y = (DisplayHeight(m_dpy, m_screen) - int(h)) / 2;
        }
        XSetWindowAttributes attrs{};
        // The visual may differ from the root window's. X then refuses to create the window unless
        // it has a colormap of that visual and a border pixel of its own, even for a border of
        // width 0.
        attrs.colormap = XCreateColormap(m_dpy, m_root, m_visual.visual, AllocNone);
        // With no background the server doesn't clear exposed parts first, which would flash
        // before the frame is drawn.
        attrs.background_pixmap = None;
        attrs.border_pixel = 0;
        attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | FocusChangeMask | StructureNotifyMask;
        m_window = XCreateWindow(m_dpy, m_root, x, y, w, h, 0, 24, InputOutput, m_visual.visual,
                                 CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attrs);
        if (!m_window)
            return false;
        XClassHint classHint{};
        classHint.res_name = const_cast<char*>(m_instance.c_str());
        classHint.res_class = const_cast<char*>(m_className.c_str());
        XSetClassHint(m_dpy, m_window, &classHint);
        applyTitle();
        // Joining this protocol makes the window manager send a message when the user closes the
        // window, which handle() passes on, in place of cutting the connection.
        XSetWMProtocols(m_dpy, m_window, &m_wmDelete, 1);
        XSizeHints hints{};
        hints.flags = PPosition | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        // Equal minimum and maximum sizes ask the window manager not to let the user resize the
        // window, as the image and m_area don't follow a new size.
        hints.min_width = hints.max_width = int(w);
        hints.min_height = hints.max_height = int(h);
        XSetWMNormalHints(m_dpy, m_window, &hints);
        m_gc = XCreateGC(m_dpy, m_window, 0, nullptr);
        makeImage(width, height);
        applyCursor();
        // Files dropped by other programs reach the desktop at the point in
        // its pixels.
        m_drops = std::make_unique<x11::DropTarget>(
            m_dpy, m_window, [this](int x, int y, const std::vector<std::string>& files) {
                desktopFilesDropped(x + m_area.left, y + m_area.top, files);
            });
        XMapWindow(m_dpy, m_window);
        // Pixels put before the window is viewable would be lost.
        XEvent ev;
        // Blocks until the server reports the window visible. This takes one Expose event out of
        // the queue; events of other kinds stay there for readEvents(). The present() that called
        // us draws the frame right after.
        XWindowEvent(m_dpy, m_window, ExposureMask, &ev);
        return m_shmImage || m_image;
    }

    // The name in both forms: UTF-8 for the window managers that read it,
    // Latin-1 in the older properties.
    void applyTitle()
    {
        const std::string latin1 = latin1Of(m_title);
        const auto* bytes = reinterpret_cast<const unsigned char*>(latin1.data());
        XChangeProperty(m_dpy, m_window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, int(latin1.size()));
        XChangeProperty(m_dpy, m_window, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, bytes,
                        int(latin1.size()));
        const auto* utf8 = reinterpret_cast<const unsigned char*>(m_title.data());
        XChangeProperty(m_dpy, m_window, m_netWmName, m_utf8String, 8, PropModeReplace, utf8, int(m_title.size()));
        XChangeProperty(m_dpy, m_window, m_netWmIconName, m_utf8String, 8, PropModeReplace, utf8,
                        int(m_title.size()));
    }

    void makeImage(int32_t width, int32_t height)
    {
        if (m_useShm) {
            m_shmImage = XShmCreateImage(m_dpy, m_visual.visual, 24, ZPixmap, nullptr, &m_shm, unsigned(width),
                                         unsigned(height));
            // present() copies four bytes a pixel, so a shared image with another pixel size is
            // dropped for the XPutImage path.
            if (m_shmImage && m_shmImage->bits_per_pixel == 32) {
                m_shm.shmid = shmget(IPC_PRIVATE, std::size_t(m_shmImage->bytes_per_line) * std::size_t(height),
                                     IPC_CREAT | 0600);
                m_shm.shmaddr = m_shm.shmid >= 0 ? static_cast<char*>(shmat(m_shm.shmid, nullptr, 0))
                                                 : reinterpret_cast<char*>(-1);
                m_shm.readOnly = False;
                bool attached = false;
                if (m_shm.shmaddr != reinterpret_cast<char*>(-1)) {
                    m_shmImage->data = m_shm.shmaddr;
                    lastXError = 0;
                    // The call's own result doesn't tell whether the server could attach: a
                    // refusal, as from a server on another machine, comes back as an X error.
                    // XSync waits for it, and lastXError is still 0 when the attach worked.
                    attached = XShmAttach(m_dpy, &m_shm) && (XSync(m_dpy, False), lastXError == 0);
                }
                // Marked for removal now: it goes when both sides detach.
                if (m_shm.shmid >= 0)
                    shmctl(m_shm.shmid, IPC_RMID, nullptr);
                if (attached)
                    return;
                if (m_shm.shmaddr != reinterpret_cast<char*>(-1))
                    shmdt(m_shm.shmaddr);
            }
            if (m_shmImage) {
                // The segment is no longer mapped or never was, so the structure is freed without
                // a data pointer.
                m_shmImage->data = nullptr;
                XDestroyImage(m_shmImage);
                m_shmImage = nullptr;
            }
        }
        // Made without pixels. present() lends it the desktop's buffer for the length of one put,
        // hence the row length of exactly width * 4.
        m_image = XCreateImage(m_dpy, m_visual.visual, 24, ZPixmap, 0, nullptr, unsigned(width), unsigned(height),
                               32, width * 4);
        if (m_image) {
            // Our pixels are B, G, R, X in memory.
            m_image->byte_order = LSBFirst;
        }
    }

    // Turns the desktop's 32-bit cursor image into a two-colour X cursor. Runs when the window is
    // made and at each setCursor() after that.
    void applyCursor()
    {
        if (!m_dpy || !m_window)
            return;
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0, hx = 0, hy = 0;
        // Without an event receiver, or when it has no picture for the handle, the cursor becomes
        // one transparent pixel, which hides the pointer over the window.
        const bool have = m_events && m_events->cursorImage(m_cursorHandle, pixels, w, h, hx, hy) && w > 0 && h > 0;
        if (!have) {
            w = h = 1;
            pixels.assign(1, 0);
            hx = hy = 0;
        }
        // Two colours through a mask: dark pixels black, light ones white.
        const int stride = (w + 7) / 8;
        // X bitmaps hold one bit a pixel in rows of whole bytes, the lowest bit leftmost: a row 17
        // wide takes 3 bytes, and x = 10 is bit 2 of byte 1. The mask says where the cursor
        // covers, the source which of its two colours goes there.
        std::vector<char> source(std::size_t(stride) * std::size_t(h), 0), mask(source.size(), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                // Fully transparent pixels stay out of the mask. Any other alpha counts as opaque,
                // since the mask knows no degrees.
                if (!(p >> 24))
                    continue;
                // The weights 3, 6 and 1 add up to 10, so the sum is compared with 128 * 10
                // instead of being divided. Pure red gives 765 and turns black, pure green gives
                // 1530 and turns white.
                const int lum = int(p >> 16 & 0xFF) * 3 + int(p >> 8 & 0xFF) * 6 + int(p & 0xFF);
                const std::size_t at = std::size_t(y) * std::size_t(stride) + std::size_t(x / 8);
                mask[at] = char(mask[at] | (1 << (x % 8)));
                if (lum < 128 * 10)
                    source[at] = char(source[at] | (1 << (x % 8)));
            }
        Pixmap src = XCreateBitmapFromData(m_dpy, m_window, source.data(), unsigned(w), unsigned(h));
        Pixmap msk = XCreateBitmapFromData(m_dpy, m_window, mask.data(), unsigned(w), unsigned(h));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        // The server refuses a hot spot outside the bitmap, so it is clamped into it.
        Cursor c = XCreatePixmapCursor(m_dpy, src, msk, &black, &white, unsigned(std::clamp(hx, 0, w - 1)),
                                       unsigned(std::clamp(hy, 0, h - 1)));
        XFreePixmap(m_dpy, src);
        XFreePixmap(m_dpy, msk);
        // The new cursor is on the window before the old one is freed.
        XDefineCursor(m_dpy, m_window, c);
        if (m_xCursor)
            XFreeCursor(m_dpy, m_xCursor);
        m_xCursor = c;
        XFlush(m_dpy);
    }

    // Grabs or releases a hot key on the root window, so that it arrives whichever window has the
    // focus. A key the table or the keyboard doesn't have is passed over silently.
    void grab(uint32_t vk, uint32_t modifiers, bool on)
    {
        if (!m_dpy)
            return;
        const KeySym sym = keysymOf(vk);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_dpy, sym);
        if (!code)
            return;
        unsigned mask = 0;
        if (modifiers & kModAlt)
            mask |= Mod1Mask;
        if (modifiers & kModControl)
            mask |= ControlMask;
        if (modifiers & kModShift)
            mask |= ShiftMask;
        if (modifiers & kModWin)
            mask |= Mod4Mask;
        // With and without Num Lock and Caps Lock, which X counts as modifiers.
        for (unsigned extra : {0u, unsigned(Mod2Mask), unsigned(LockMask), unsigned(Mod2Mask | LockMask)}) {
            if (on)
                XGrabKey(m_dpy, code, mask | extra, m_root, True, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(m_dpy, code, mask | extra, m_root);
        }
        // A grab another client holds fails quietly, as on the desktop.
        XSync(m_dpy, False);
    }

    void readEvents()
    {
        if (!m_dpy)
            return;
        // Runs until the queue is empty, because events already taken from the socket would not
        // make it readable again.
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            handle(ev);
        }
    }

    void handle(XEvent& ev)
    {
        // Events that come before watchEvents() has named a receiver are dropped. After that the
        // drop target looks first, and what it claims goes no further.
        if (!m_events || (m_drops && m_drops->handle(ev)))
            return;
        DisplayInput in;
        switch (ev.type) {
        case MotionNotify:
            in.type = DisplayInput::Type::Move;
            // From window to desktop coordinates. While a button is held X reports motion outside
            // the window too, so the point may lie beyond the shown area; nothing here clips it.
            in.x = ev.xmotion.x + m_area.left;
            in.y = ev.xmotion.y + m_area.top;
            in.time = uint32_t(ev.xmotion.time);
            m_events->input(in);
            break;
        case ButtonPress:
        case ButtonRelease: {
            const bool press = ev.type == ButtonPress;
            const unsigned b = ev.xbutton.button;
            in.x = ev.xbutton.x + m_area.left;
            in.y = ev.xbutton.y + m_area.top;
            in.time = uint32_t(ev.xbutton.time);
            // X reports a wheel notch as a press and release of button 4 (up) or 5 (down). The
            // press alone counts, or each notch would scroll twice; 120 is the Windows unit for
            // one notch.
            if (b == 4 || b == 5) {
                if (!press)
                    break;
                in.type = DisplayInput::Type::Wheel;
                in.wheelDelta = b == 4 ? 120 : -120;
            } else if (b >= 1 && b <= 3) {
                in.type = press ? DisplayInput::Type::ButtonDown : DisplayInput::Type::ButtonUp;
                in.button = int(b);
            } else {
                break;
            }
            m_events->input(in);
            break;
        }
        case KeyPress:
        case KeyRelease: {
            const bool press = ev.type == KeyPress;
            // Level 0 is the keysym without Shift, so a press and its release give the same
            // virtual key even if Shift changes in between.
            in.vk = virtualKey(XLookupKeysym(&ev.xkey, 0));
            if (!in.vk)
                break;
            in.type = press ? DisplayInput::Type::KeyDown : DisplayInput::Type::KeyUp;
            in.time = uint32_t(ev.xkey.time);
            if (press) {
                char text[8] = {};
                KeySym sym = NoSymbol;
                const int n = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
                // XLookupString gives Latin-1, so one byte is one code point. The cast to uint8_t
                // keeps 0xFC as 0xFC where a signed char would become negative.
                if (n == 1)
                    in.codePoint = uint8_t(text[0]);
                // The insert fails when the keycode is already in the set, which means the key was
                // held down before: this press is a repeat.
                in.repeat = !m_down.insert(ev.xkey.keycode).second;
            } else {
                m_down.erase(ev.xkey.keycode);
            }
            m_events->input(in);
            break;
        }
        // Grab and ungrab changes are skipped as well. A hot key taken with XGrabKey causes such a
        // pair when it fires, and would otherwise look like the desktop losing and regaining the
        // focus.
        case FocusIn:
        case FocusOut:
            // Moves of the focus that follow the pointer, or stay inside the
            // window, are no change of the desktop's activation.
            if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior ||
                ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab)
                break;
            // Keys released while another window has the focus send us no release. Forgetting them
            // keeps the next press from being taken for a repeat.
            if (ev.type == FocusOut)
                m_down.clear();
            m_events->focus(ev.type == FocusIn);
            break;
        case ClientMessage:
            if (ev.xclient.message_type == m_wmProtocols && Atom(ev.xclient.data.l[0]) == m_wmDelete)
                m_events->closeRequested();
            break;
        case Expose:
            // The server sends a batch of Expose events with count falling to 0, so the receiver
            // hears once a batch, at its last event.
            if (ev.xexpose.count == 0)
                m_events->exposed();
            break;
        default:
            break;
        }
    }

    ::Display* m_dpy = nullptr;
    XVisualInfo m_visual{};
    int m_screen = 0;
    ::Window m_root = 0;
    ::Window m_window = 0;
    GC m_gc = nullptr;
    Atom m_wmProtocols = 0;
    Atom m_wmDelete = 0;
    Atom m_netWmName = 0;
    Atom m_netWmIconName = 0;
    Atom m_utf8String = 0;
    std::string m_instance;
    std::string m_className;
    std::string m_title;
    bool m_useShm = false;
    // Must live as long as m_shmImage, which keeps a pointer to it.
    XShmSegmentInfo m_shm{};
    // At most one of m_shmImage and m_image is set after makeImage(); present() picks its path by
    // whether this one is.
    XImage* m_shmImage = nullptr;
    XImage* m_image = nullptr;
    DisplayRect m_area{};
    // X keycodes now held down, kept to tell repeats from new presses.
    std::set<unsigned> m_down;
    DisplayEvents* m_events = nullptr;
    EventLoop* m_loop = nullptr;
    WatchId m_watch = 0;
    // The desktop's cursor handle, resolved to pixels through m_events each time applyCursor()
    // runs.
    uint32_t m_cursorHandle = 0;
    ::Cursor m_xCursor = 0;
    std::unique_ptr<x11::DropTarget> m_drops;
};

}  // namespace

// Returns null with error filled in when there is no display or no fitting visual. Otherwise the
// connection passes to the returned object, which closes it.
std::unique_ptr<DisplayBackend> makeX11Display(const std::string& instance, const std::string& className,
                                               std::string& error)
{
    // The shared clipboard reads and serves on connections of its own, on
    // threads of their own.
    XInitThreads();
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        error = "cannot open the X display";
        return nullptr;
    }
    // The handler holds for the whole process, connections of other threads included.
    XSetErrorHandler(noteXError);
    XVisualInfo visual{};
    // These masks put red, green and blue at the places they have in the desktop's pixels, so a
    // frame goes out without converting a single one.
    if (!XMatchVisualInfo(dpy, DefaultScreen(dpy), 24, TrueColor, &visual) || visual.red_mask != 0xFF0000 ||
        visual.green_mask != 0xFF00 || visual.blue_mask != 0xFF) {
        XCloseDisplay(dpy);
        error = "the X screen has no 24-bit TrueColor visual with 8-bit channels";
        return nullptr;
    }
    return std::make_unique<X11Display>(dpy, visual, instance, className);
}

}  // namespace plat
