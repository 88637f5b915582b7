// ghtool's skinned-frame commands: a skinned window of each kind on the
// headless desktop, its painted frame, its hit test and mouse drags on it.

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GFileStream.h"
#include "GFormSkin.h"
#include "GModule.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatBitmap.h"
#include "PlatDesktop.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatRegion.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "SkinFramePanel.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"

namespace ghtool {
namespace {

// The slots are plain pointers into `owned`, so they stay valid just as long as this struct does.
// Slot 0 is never filled, which lets the slot numbers 1 to 3 serve directly as indexes. Several
// slots may share one skin: all three with --skin, slots 2 and 3 with the built-in ones.
struct Skins {
    std::vector<std::unique_ptr<GFormSkin>> owned;
    GFormSkin* slots[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The skin lookup installed in the form environment is a plain function without a context
// argument, so it finds the skins of the running session here. makeForm sets the pointer and
// ~Session clears it, which allows for one live Session at a time.
Skins* g_skins = nullptr;

// Answers null outside slots 1 to 3 and whenever no session is set up, so a lookup with an odd
// slot number never reads past the array.
GFormSkin* envSkin(int slot)
{
    return g_skins && slot >= 1 && slot <= 3 ? g_skins->slots[slot] : nullptr;
}

// Both resources are looked up in the application's module, so initAppModule has to run first. A
// resource that is absent gives null and a message; exceptions from the descriptor or the skin
// constructor pass through to the handlers in loadSkins.
std::unique_ptr<GFormSkin> resourceSkin(const char* text, const char* image, LoaderSrv& loader, std::string& error)
{
    const plat::ResourceEntry* t = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, text);
    const plat::ResourceEntry* i = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, image);
    // The image size is narrowed to int for the memory stream below, hence the upper limit of
    // 0x7FFFFFFF.
    if (!t || !t->data || !i || !i->data || i->size > 0x7FFFFFFF) {
        error = std::string("the built-in skin ") + text + " is missing: give --skin DESC,IMAGE";
        return nullptr;
    }
    // Resource data comes as bytes with a length, while the descriptor is handed just a char
    // pointer. The copy is one byte longer than the data, so the text ends in a zero: 500 bytes of
    // text give a buffer of 501.
    std::vector<char> buffer(t->size + 1, '\0');
    std::memcpy(buffer.data(), t->data, t->size);
    GSkinDescriptor descriptor(buffer.data());
    // The stream constructor wants a mutable pointer, but it is opened with AccessRead, so the
    // resource bytes are only a source here. The stream reads them in place, without a copy made
    // on this side.
    GMemStream stream(const_cast<uint8_t*>(i->data), int(i->size), GStream::AccessRead);
    return std::make_unique<GFormSkin>(descriptor, stream, loader);
}

// --skin DESC,IMAGE fills slots 1 to 3 with one skin; without it the
// built-in main and picture-window skins (the dialogs share the latter).
bool loadSkins(const std::string& skinArg, Skins& skins, std::string& error)
{
    // Reading skins reports trouble by exceptions. The three kinds caught below become a message
    // and a false return, and anything else travels on to the caller. The image stream is local to
    // the block, so a skin must have taken what it needs from it by the time its constructor
    // returns.
    try {
        LoaderSrv loader;
        if (!skinArg.empty()) {
            // The first comma separates the two paths, so a descriptor path cannot contain one,
            // while later commas belong to the image path: "a.xml,b,c.jpg" gives "a.xml" and
            // "b,c.jpg".
            const auto comma = skinArg.find(',');
            if (comma == std::string::npos) {
                error = "--skin wants DESC,IMAGE";
                return false;
            }
            const std::string desc = skinArg.substr(0, comma);
            const std::string image = skinArg.substr(comma + 1);
            GSkinDescriptor descriptor(GString(desc.c_str()));
            GFileStream stream(GString(image.c_str()), GFileStream::OpenExisting, GStream::AccessRead);
            skins.owned.push_back(std::make_unique<GFormSkin>(descriptor, stream, loader));
            skins.slots[1] = skins.slots[2] = skins.slots[3] = skins.owned.back().get();
            return true;
        }
        // The built-in skins are resources of the program's own module.
        initAppModule(plat::programInstance());
        auto main = resourceSkin("SKIN_MAIN", "JPG_MAIN", loader, error);
        // The second skin is tried only after the first has loaded, which keeps the first one's
        // error message intact and lets the single test of picWin cover both failures.
        auto picWin = main ? resourceSkin("SKIN_PICWIN", "JPG_PICWIN", loader, error) : nullptr;
        if (!picWin)
            return false;
        // The raw pointers are taken before the moves, since a moved-from unique_ptr is empty. The
        // skins themselves do not change address when their ownership goes to the vector, so the
        // slots remain right.
        skins.slots[1] = main.get();
        skins.slots[2] = skins.slots[3] = picWin.get();
        skins.owned.push_back(std::move(main));
        skins.owned.push_back(std::move(picWin));
        return true;
    } catch (const ExPathAccessXmlDoc&) {
        error = "the skin descriptor does not parse";
    } catch (const GExFileStreamError&) {
        error = "the skin image cannot be opened";
    } catch (const GExNoMemory&) {
        error = "out of memory";
    }
    return false;
}

// The frame panel of a picture window: here only a size and a log.
class StandInPanel : public SkinFramePanel {
public:
    explicit StandInPanel(GSize size) : m_size(size) {}
    // Reports the size handed to makeForm, which is the window size given on the command line, so
    // a picture window sees a frame area exactly as large as the size asked for.
    GSize getFrameAreaSize() const override { return m_size; }
    // These three requests are accepted and have no effect, so the size reported above stays
    // constant for the whole session.
    void maximizeFrame(SkinForm*) override {}
    void restoreFrame(SkinForm*) override {}
    void removeFrame(SkinForm*) override {}

private:
    GSize m_size;
};

// Everything a command needs for one window; the form is freed before the
// skins it uses.
struct Session {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // panel outlives the form that was given a pointer to it, and the skins outlive both.
    Skins skins;
    std::unique_ptr<StandInPanel> panel;
    std::unique_ptr<SkinForm> form;
    Session() = default;
    // g_skins points into this very object, so a copy would leave the global bound to the wrong
    // one.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        // The form goes first, while the skin lookup still works, in case its destruction asks for
        // a skin. Only then are the global and the callback cleared. A session whose makeForm
        // failed takes the same path with an empty form.
        form.reset();
        g_skins = nullptr;
        skinFormEnv().formSkin = nullptr;
    }
};

// Sets a session up in a fixed order: load the skins, publish them through g_skins and the
// callback, initialize the application, then construct the form, so that a form can already look
// up its skin while it is being built. On failure the caller just returns the error, and ~Session
// undoes what was published. The panel size counts for "picframe" alone.
bool makeForm(const std::string& kind, GSize panelSize, const std::string& skinArg, Session& s, std::string& error)
{
    if (!loadSkins(skinArg, s.skins, error))
        return false;
    g_skins = &s.skins;
    skinFormEnv().formSkin = envSkin;
    Application->Initialize();
    if (kind == "dialog") {
        s.form = std::make_unique<DialogSkinForm>(nullptr);
    } else if (kind == "resize") {
        s.form = std::make_unique<ResizeSkinForm>(nullptr);
    } else if (kind == "picframe") {
        s.panel = std::make_unique<StandInPanel>(panelSize);
        s.form = std::make_unique<PictureFrameSkinForm>(nullptr, s.panel.get());
    } else if (kind == "scroll") {
        s.form = std::make_unique<ScrollSkinForm>(nullptr);
    } else if (kind == "main") {
        s.form = std::make_unique<MainSkinForm>(nullptr);
        // Of the five kinds, this is the one that gets its skin applied from here, from slot 1;
        // the others are left as their constructors made them.
        s.form->applyFormSkin(envSkin(1));
    } else {
        error = "unknown window class " + kind + " (dialog, resize, picframe, scroll, main)";
        return false;
    }
    return true;
}

// Takes "640x480" as width 640 and height 480. The missing 'x' is tested first because the substr
// calls depend on its position, and the range is checked on the long long values before they are
// narrowed to int. On failure `size` keeps its old value.
bool parseSize(const std::string& text, GSize& size)
{
    const auto x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h) || w < 1 ||
        h < 1 || w > 4096 || h > 4096)
        return false;
    size = GSize(int(w), int(h));
    return true;
}

// The first show may place a centred window anew: the bounds are set again
// after it.
void showAt(SkinForm& form, int left, int top, int width, int height)
{
    // The bounds are set before the show as well, so the window already has the wanted size when
    // it first appears. The pump at the end lets the messages caused by all three calls be handled
    // before a caller measures or paints.
    form.setBounds(left, top, width, height);
    form.show();
    form.setBounds(left, top, width, height);
    Application->ProcessMessages();
}

// Returns string literals, so the caller has nothing to free. A code outside this list prints as
// "?" and does not stop the command.
const char* hitName(LRESULT code)
{
    switch (code) {
    case HTNOWHERE: return "HTNOWHERE";
    case HTCLIENT: return "HTCLIENT";
    case HTCAPTION: return "HTCAPTION";
    case HTMENU: return "HTMENU";
    case HTHSCROLL: return "HTHSCROLL";
    case HTVSCROLL: return "HTVSCROLL";
    case HTLEFT: return "HTLEFT";
    case HTRIGHT: return "HTRIGHT";
    case HTTOP: return "HTTOP";
    case HTTOPLEFT: return "HTTOPLEFT";
    case HTTOPRIGHT: return "HTTOPRIGHT";
    case HTBOTTOM: return "HTBOTTOM";
    case HTBOTTOMLEFT: return "HTBOTTOMLEFT";
    case HTBOTTOMRIGHT: return "HTBOTTOMRIGHT";
    case HTBORDER: return "HTBORDER";
    default: return "?";
    }
}

LPARAM screenParam(int x, int y)
{
    // Packs x into the low word and y into the high word, as mouse messages expect. The casts to
    // 16 unsigned bits stop sign extension: x=-5, y=30 becomes 0x001EFFFB, whereas a plain -5
    // would fill the high word with ones and wipe out y.
    return LPARAM((uint32_t(uint16_t(int16_t(y))) << 16) | uint16_t(int16_t(x)));
}

// Expects w*h*4 bytes, top row first and without padding, which is why the row stride passed to
// libpng is w*4. On failure libpng leaves its reason in image.message, and that text is joined to
// the path for the error.
bool writeRgbaPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

// The window's surface (frame and client), alpha 255 inside the window
// region and 0 outside it.
bool writeFrameShot(SkinForm& form, const std::string& path, std::string& error)
{
    const HWND hwnd = form.GetHandle();
    // Invalidates and repaints the frame, the background and all child windows at once. RDW_FRAME
    // takes effect only along with RDW_INVALIDATE, and without it the skinned border would not be
    // drawn anew.
    RedrawWindow(hwnd, nullptr, 0,
                 RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    Application->ProcessMessages();
    // GDI may batch drawing calls. The pixels are read straight from memory below, so the batch
    // has to be carried out first.
    GdiFlush();
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    // bmBits is set only for a DIB section. With any other bitmap there is no pixel memory to
    // read, so that case counts as having no surface.
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    // The bitmap and the window may differ in size. Taking the smaller of the two keeps the reads
    // inside the bitmap and leaves out surface beyond the window: a 512 wide bitmap for a 300 wide
    // window gives a 300 wide image.
    const int w = std::min(int(ds.dsBm.bmWidth), form.getWidth());
    const int h = std::min(int(ds.dsBm.bmHeight), form.getHeight());
    // GetWindowRgn copies into a region that must already exist, so an empty one is made for it.
    // ERROR means that the window has no region, and then every pixel counts as inside. The copy
    // belongs to this function and is deleted after the loop.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool hasRegion = GetWindowRgn(hwnd, region) != ERROR;
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Steps by bmWidthBytes from row to row, since that includes any padding, and by 4
            // bytes per pixel. This relies on a 32-bit surface whose first row in memory is the
            // top one.
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                               std::ptrdiff_t(y) * ds.dsBm.bmWidthBytes + std::ptrdiff_t(x) * 4;
            uint8_t* q = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            // The surface stores blue, green, red and the PNG wants red, green, blue, so the outer
            // two are swapped: 10,20,30 is written as 30,20,10. The fourth source byte is ignored
            // because alpha comes from the window region alone.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = !hasRegion || PtInRegion(region, x, y) ? 255 : 0;
        }
    DeleteObject(region);
    return writeRgbaPng(path, w, h, rgba, error);
}

// Splits the options off; the positional arguments stay in order.
struct Options {
    std::vector<std::string> positional;
    std::string skin;
    std::string caption;
    bool inactive = false;
    bool maximize = false;
    // Tells an empty caption that was asked for (--caption "") from no --caption at all, in which
    // case the form keeps its own.
    bool hasCaption = false;
    std::string menu;
    std::string scroll;
};

// Fields whose option does not occur are left alone, so a caller may preset them, as cmdSkinHit
// does with `maximize`. When an option is repeated, the last value wins.
bool parseOptions(const Args& args, Options& o, bool frameOptions)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--skin" && i + 1 < args.size()) {
            o.skin = args[++i];
        } else if (a == "--maximize" && frameOptions) {
            o.maximize = true;
        } else if (a == "--inactive" && frameOptions) {
            o.inactive = true;
        } else if (a == "--menu" && frameOptions && i + 1 < args.size()) {
            o.menu = args[++i];
        } else if (a == "--scroll" && frameOptions && i + 1 < args.size()) {
            o.scroll = args[++i];
        } else if (a == "--caption" && frameOptions && i + 1 < args.size()) {
            o.caption = args[++i];
            // An option without its value, or a frame option where frameOptions is false, matches
            // none of the branches above and is refused here. A single dash does not count as an
            // option, so a probe point such as "-5,10" stays positional.
            o.hasCaption = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

// --- menus from a text ----------------------------------------------------------

// Records the caption of every item clicked.
struct ClickLog : TObject {
    std::vector<std::string> clicked;
    // Senders that are not menu items are ignored. The class derives from TObject so that this
    // method can be bound as a TNotifyEvent.
    void onClick(TObject* sender)
    {
        if (auto* item = dynamic_cast<TMenuItem*>(sender))
            clicked.push_back(item->GetCaption().c_str());
    }
};

// "Ctrl+N", "Shift+F5", "Ctrl+Shift+S": the shortcut value, 0 for none.
TShortCut shortcutOf(const std::string& text)
{
    // parseKeyName is given lower-case text, so "CTRL+n" and "Ctrl+N" mean the same. The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    UINT vk = 0, modifiers = 0;
    // The key code shares one value with the modifier flags, so only codes that fit in a byte are
    // taken. "Ctrl+Shift+S" yields the code of S, 0x53, with scShift and scCtrl added.
    if (!plat::parseKeyName(lower, &vk, &modifiers) || vk > 0xFF)
        return scNone;
    TShortCut s = TShortCut(vk);
    if (modifiers & MOD_SHIFT)
        s |= scShift;
    if (modifiers & MOD_CONTROL)
        s |= scCtrl;
    if (modifiers & MOD_ALT)
        s |= scAlt;
    return s;
}

// Items separated by sep up to end (or the text's end): a leading '~' makes
// an item invisible, '!' after the caption disabled, "(...)" holds its
// sub-items, "=KEY" its shortcut.
bool parseMenuItems(const std::string& text, std::size_t& i, char sep, TMenuItem* parent, TComponent* owner,
                    ClickLog& log, std::string& error)
{
    // Each round reads one item, and `i` is shared with the nested calls, so a caller resumes
    // where its sub-items ended. In "File(New=Ctrl+N,Quit)|Edit!" the nested call reads New and
    // Quit and stops at ')'; the outer one skips it, sees '|' and goes on to Edit. The marks are
    // accepted in one order only: '!', then '(', then '='.
    for (;;) {
        auto* item = new TMenuItem(owner);
        // The item joins its parent before its text is read, so it is already part of the menu
        // when an error return leaves it unfinished. No error path has to delete it.
        parent->Add(item);
        item->OnClick = TNotifyEvent(&log, &ClickLog::onClick);
        if (i < text.size() && text[i] == '~') {
            item->SetVisible(false);
            ++i;
        }
        std::string caption;
        // ',' and ')' end a caption at the top level too, although the separator there is '|'. The
        // leftover character then makes buildMenu fail: "A,B" stops at position 1. Inside
        // parentheses the separator is ',', so '|' is an ordinary character of a caption.
        while (i < text.size() && text[i] != '!' && text[i] != '(' && text[i] != '=' && text[i] != sep &&
               text[i] != ',' && text[i] != ')')
            caption += text[i++];
        // Every separator demands another item, so "A|" fails here at position 2, and an empty
        // text at position 0.
        if (caption.empty()) {
            error = "an item without caption at " + std::to_string(i);
            return false;
        }
        item->SetCaption(caption.c_str());
        if (i < text.size() && text[i] == '!') {
            item->SetEnabled(false);
            ++i;
        }
        if (i < text.size() && text[i] == '(') {
            ++i;
            if (!parseMenuItems(text, i, ',', item, owner, log, error))
                return false;
            if (i >= text.size() || text[i] != ')') {
                error = "a '(' without ')'";
                return false;
            }
            ++i;
        }
        if (i < text.size() && text[i] == '=') {
            std::string key;
            ++i;
            while (i < text.size() && text[i] != sep && text[i] != ',' && text[i] != ')')
                key += text[i++];
            const TShortCut sc = shortcutOf(key);
            if (sc == scNone) {
                error = "not a shortcut: " + key;
                return false;
            }
            item->SetShortCut(sc);
        }
        if (i < text.size() && text[i] == sep) {
            ++i;
            continue;
        }
        // Any character other than the separator ends the list without being consumed. Whether it
        // is legal is for the caller to decide: ')' after sub-items, the end of the text at the
        // top level.
        return true;
    }
}

// The menu and its items are created with `owner`, which frees them along with itself. That is why
// the error paths return null without deleting what has been built so far.
TMainMenu* buildMenu(const std::string& text, TComponent* owner, ClickLog& log, std::string& error)
{
    auto* menu = new TMainMenu(owner);
    std::size_t i = 0;
    if (!parseMenuItems(text, i, '|', menu->GetItems(), owner, log, error))
        return nullptr;
    // parseMenuItems also succeeds when it stops early, so a stray character, such as the ')' in
    // "A)", is caught only by this check.
    if (i != text.size()) {
        error = "unexpected '" + std::string(1, text[i]) + "' in the menu at " + std::to_string(i);
        return nullptr;
    }
    return menu;
}

void printInsets(const SkinForm& f)
{
    std::printf("insets=%d,%d,%d,%d\n", f.getInsetLeft(), f.getInsetTop(), f.getInsetRight(), f.getInsetBottom());
}

// The window's place on the desktop for frame and hit commands: away from
// the edges, so every frame pixel lies on the screen.
constexpr int kLeft = 40;
constexpr int kTop = 30;

int cmdSkinFrame(const Args& args)
{
    Options o;
    if (!parseOptions(args, o, true) || o.positional.size() != 3)
        return usage("skin-frame");
    GSize size;
    if (!parseSize(o.positional[1], size))
        return fail("size wants WxH (1 to 4096 each): " + o.positional[1]);
    Session s;
    std::string error;
    if (!makeForm(o.positional[0], size, o.skin, s, error))
        return fail(error);
    SkinForm& f = *s.form;
    ClickLog log;
    // The menu is attached before the window is first shown, so its bar is already part of the
    // frame when the bounds are set.
    if (!o.menu.empty()) {
        TMainMenu* menu = buildMenu(o.menu, &f, log, error);
        if (!menu)
            return fail(error);
        f.setMainMenu(menu);
    }
    showAt(f, o.maximize ? 0 : kLeft, o.maximize ? 0 : kTop, size.width, size.height);
    if (!o.scroll.empty()) {
        std::vector<int32_t> e;
        if (!parseInt32List(o.scroll, ',', 2, e) || e[0] < 0 || e[1] < 0)
            return fail("--scroll wants EXTW,EXTH: " + o.scroll);
        // Both bars are allowed before the content size is set, so that setScroll already works
        // with the final choice of bars.
        f.getHorzScrollBar()->allowed = true;
        f.getVertScrollBar()->allowed = true;
        f.setScroll(GSize(e[0], e[1]), GPoint(0, 0));
    }
    if (o.hasCaption)
        f.setCaption(GString(o.caption.c_str()));
    if (o.maximize)
        f.setWindowState(SkinForm::StateMaximized);
    if (o.inactive)
        SendMessageA(f.GetHandle(), WM_NCACTIVATE, FALSE, 0);
    else
        f.setActive(true);
    Application->ProcessMessages();
    // The image is written before anything is printed, so a failed shot leaves no insets or region
    // line behind.
    if (!writeFrameShot(f, o.positional[2], error))
        return fail(error);
    printInsets(f);
    std::printf("region=%d\n", f.hasRegion() ? 1 : 0);
    return 0;
}

int cmdSkinHit(const Args& args)
{
    Options o;
    // --maximize is the only frame option the hit test takes.
    Args kept;
    // parseOptions refuses --maximize when frame options are off, so it is taken out beforehand
    // and the remaining arguments go on in their order.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--maximize")
            o.maximize = true;
        else
            kept.push_back(args[i]);
    }
    if (!parseOptions(kept, o, false) || o.positional.size() < 3)
        return usage("skin-hit");
    GSize size;
    if (!parseSize(o.positional[1], size))
        return fail("size wants WxH (1 to 4096 each): " + o.positional[1]);
    std::vector<std::vector<int32_t>> probes;
    // All points are parsed before a window exists, so a malformed one ends the command without
    // partial output. Negative coordinates are allowed and probe left of or above the window.
    for (std::size_t i = 2; i < o.positional.size(); ++i) {
        std::vector<int32_t> xy;
        if (!parseInt32List(o.positional[i], ',', 2, xy))
            return fail("a probe point wants X,Y: " + o.positional[i]);
        probes.push_back(xy);
    }
    Session s;
    std::string error;
    if (!makeForm(o.positional[0], size, o.skin, s, error))
        return fail(error);
    SkinForm& f = *s.form;
    showAt(f, o.maximize ? 0 : kLeft, o.maximize ? 0 : kTop, size.width, size.height);
    if (o.maximize)
        f.setWindowState(SkinForm::StateMaximized);
    Application->ProcessMessages();
    printInsets(f);
    for (const auto& xy : probes) {
        // WM_NCHITTEST carries screen coordinates, so the window's position is added: with the
        // window at 40,30 the probe 5,2 is sent as 45,32. SendMessageA returns after the form has
        // handled the message, so the zone printed next is read after this probe's hit test.
        const LRESULT code = SendMessageA(f.GetHandle(), WM_NCHITTEST, 0,
                                          screenParam(f.getLeft() + xy[0], f.getTop() + xy[1]));
        std::printf("%d,%d zone=%d hit=%s\n", xy[0], xy[1], int(f.getZone()), hitName(code));
    }
    return 0;
}

class InputFeeder {
public:
    // Advances a clock of its own by `gap` and stamps the event with it, so the timing of a script
    // does not depend on how fast the tool runs. The position is kept because a release gives none
    // and happens where the pointer last was.
    void post(plat::InputEvent::Type type, int x, int y, uint32_t gap)
    {
        m_time += gap;
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.button = 1;
        e.time = m_time;
        plat::postInput(e);
        m_x = x;
        m_y = y;
    }
    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    // Far apart unless a double click asks otherwise, so no two presses of
    // separate steps count as one.
    uint32_t m_time = 100000;
    int m_x = 0;
    int m_y = 0;
};

int cmdSkinDrive(const Args& args)
{
    Options o;
    if (!parseOptions(args, o, false) || o.positional.size() != 3)
        return usage("skin-drive");
    std::vector<int32_t> b;
    // Width and height may be 0 here, unlike in parseSize. Left and top have no limit, so a window
    // can start partly or wholly off the screen.
    if (!parseInt32List(o.positional[1], ',', 4, b) || b[2] < 0 || b[3] < 0 || b[2] > 4096 || b[3] > 4096)
        return fail("bounds want L,T,W,H: " + o.positional[1]);
    Session s;
    std::string error;
    if (!makeForm(o.positional[0], GSize(b[2], b[3]), o.skin, s, error))
        return fail(error);
    SkinForm& f = *s.form;
    const plat::ScreenMetrics m = plat::screenMetrics();
    std::printf("workarea=%d,%d,%d,%d\n", m.workLeft, m.workTop, m.workRight, m.workBottom);
    showAt(f, b[0], b[1], b[2], b[3]);
    InputFeeder input;
    using T = plat::InputEvent::Type;
    for (const std::string& step : scriptSteps(o.positional[2])) {
        const auto blank = step.find(' ');
        const std::string verb = step.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : step.substr(blank + 1);
        std::vector<int32_t> v;
        if (verb == "press" && parseInt32List(rest, ',', 2, v)) {
            // A press names a point of the window, converted with the window's position at that
            // moment. A move step gives screen points instead, because a drag may shift the window
            // under the pointer: with the window at 100,100, "press 10,5" lands on 110,105, and
            // "move 150,125" then carries the pointer 40 right and 20 down.
            input.post(T::Move, f.getLeft() + v[0], f.getTop() + v[1], 1000);
            input.post(T::ButtonDown, f.getLeft() + v[0], f.getTop() + v[1], 10);
        } else if (verb == "move" && parseInt32List(rest, ',', 2, v)) {
            input.post(T::Move, v[0], v[1], 10);
        } else if (verb == "release" && rest.empty()) {
            input.post(T::ButtonUp, input.x(), input.y(), 10);
        } else if (verb == "dbl" && parseInt32List(rest, ',', 2, v)) {
            const int x = f.getLeft() + v[0], y = f.getTop() + v[1];
            // The gap of 1000 separates this step from earlier presses. The two presses within it
            // are only 20 apart (button up after 10, down after another 10), close enough to count
            // as a double click.
            input.post(T::Move, x, y, 1000);
            input.post(T::ButtonDown, x, y, 10);
            input.post(T::ButtonUp, x, y, 10);
            input.post(T::ButtonDown, x, y, 10);
            input.post(T::ButtonUp, x, y, 10);
        } else if (verb == "state" && parseInt32List(rest, ',', 1, v) && v[0] >= 0 && v[0] <= 2) {
            f.setWindowState(uint8_t(v[0]));
        } else {
            return fail("unknown step: " + step);
        }
        // Pumping after each step lets the window finish moving or resizing before its bounds are
        // printed and before the next step turns window points into screen points.
        Application->ProcessMessages();
        std::printf("bounds=%d,%d,%d,%d state=%d\n", f.getLeft(), f.getTop(), f.getWidth(), f.getHeight(),
                    int(f.getWindowState()));
    }
    return 0;
}


// --- scroll bars ------------------------------------------------------------------

void printBars(const SkinForm& f)
{
    printInsets(f);
    for (const SkinScrollBar* bar : {f.getHorzScrollBar(), f.getVertScrollBar()}) {
        std::printf("%c shown=%d pos=%d", bar->horizontal ? 'h' : 'v', bar->shown ? 1 : 0, bar->position);
        // The layout is printed only for a shown bar, so the line of a hidden bar ends after its
        // position.
        if (bar->shown) {
            const ScrollBarLayout& l = bar->layout;
            std::printf(" rect=%d,%d,%d,%d thumb=%d,%d enl=%d track=%d,%d arrows=%d,%d", l.rect.left, l.rect.top,
                        l.rect.right, l.rect.bottom, l.thumbPos, l.thumbLength, l.thumbEnlargement, l.trackStart,
                        l.trackEnd, l.arrow1Start, l.arrow2Start);
        }
        std::printf("\n");
    }
}

// A window point on the bar: along it at a, across it in its middle.
GPoint onBar(const SkinScrollBar& bar, int a)
{
    // The layout rectangle is in window coordinates. A horizontal bar from top 280 to bottom 296
    // gives y=288 with `a` as x; a vertical bar swaps the roles.
    const GRect& r = bar.layout.rect;
    return bar.horizontal ? GPoint(a, (r.top + r.bottom) / 2) : GPoint((r.left + r.right) / 2, a);
}

int cmdSkinScroll(const Args& args)
{
    Options o;
    std::string allow = "hv";
    std::string script;
    std::string pos = "0,0";
    Args kept;
    // The options of this command are taken out first, because parseOptions refuses any it does
    // not know. One that lacks its value stays in `kept` and is refused there, which leads to the
    // usage text.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--allow" && i + 1 < args.size())
            allow = args[++i];
        else if (args[i] == "--do" && i + 1 < args.size())
            script = args[++i];
        else if (args[i] == "--pos" && i + 1 < args.size())
            pos = args[++i];
        else
            kept.push_back(args[i]);
    }
    if (!parseOptions(kept, o, false) || o.positional.size() != 2)
        return usage("skin-scroll");
    std::vector<int32_t> size, extent, wanted;
    if (!parseInt32List(o.positional[0], ',', 2, size) || size[0] < 0 || size[1] < 0 || size[0] > 8192 ||
        size[1] > 8192)
        return fail("the size wants W,H (0 to 8192): " + o.positional[0]);
    if (!parseInt32List(o.positional[1], ',', 2, extent) || extent[0] < 0 || extent[1] < 0)
        return fail("the content size wants EXTW,EXTH, not negative: " + o.positional[1]);
    // The wanted position is not limited here. It goes to setScroll as given, and the pos printed
    // for each bar shows what came of it.
    if (!parseInt32List(pos, ',', 2, wanted))
        return fail("--pos wants X,Y: " + pos);
    if (allow != "h" && allow != "v" && allow != "hv")
        return fail("--allow wants h, v or hv: " + allow);
    Session s;
    std::string error;
    if (!makeForm("resize", GSize(1, 1), o.skin, s, error))
        return fail(error);
    SkinForm& f = *s.form;
    showAt(f, kLeft, kTop, size[0], size[1]);
    f.getHorzScrollBar()->allowed = allow.find('h') != std::string::npos;
    f.getVertScrollBar()->allowed = allow.find('v') != std::string::npos;
    f.setScroll(GSize(extent[0], extent[1]), GPoint(wanted[0], wanted[1]));
    f.setActive(true);
    Application->ProcessMessages();
    printBars(f);
    InputFeeder input;
    using T = plat::InputEvent::Type;
    // Takes a window point, moves there and presses, then pumps, so the form has handled the press
    // before the caller posts a move or the release. The release is left to the caller because a
    // thumb drag needs a move in between.
    const auto pressAt = [&](const GPoint& p) {
        input.post(T::Move, f.getLeft() + p.x, f.getTop() + p.y, 1000);
        input.post(T::ButtonDown, f.getLeft() + p.x, f.getTop() + p.y, 10);
        Application->ProcessMessages();
    };
    for (const std::string& step : scriptSteps(script)) {
        std::vector<std::string> w;
        std::size_t start = 0;
        // Splits at each single blank and keeps empty words, so a doubled blank gives an extra
        // word and the step is reported as unknown. The condition allows start == size, which
        // makes a trailing blank yield an empty last word.
        while (start <= step.size()) {
            const auto blank = step.find(' ', start);
            w.push_back(step.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos)
                break;
            start = blank + 1;
        }
        std::vector<int32_t> v;
        // Maps a direction or an axis letter to its scroll bar. Any other word gives null, which
        // makes an arrow or page step fall through to the unknown-step error.
        const auto barOf = [&](const std::string& dir) -> SkinScrollBar* {
            if (dir == "left" || dir == "right" || dir == "h")
                return f.getHorzScrollBar();
            if (dir == "up" || dir == "down" || dir == "v")
                return f.getVertScrollBar();
            return nullptr;
        };
        SkinScrollBar* bar = w.size() >= 2 ? barOf(w[1]) : nullptr;
        const bool before = w.size() >= 2 && (w[1] == "left" || w[1] == "up");
        if (w.size() == 2 && w[0] == "arrow" && bar) {
            if (!bar->shown)
                return fail("step " + step + ": the bar is not shown");
            const NcGcButton* a = w[1] == "left"    ? f.getLeftArrowButton()
                                  : w[1] == "right" ? f.getRightArrowButton()
                                  : w[1] == "up"    ? f.getUpArrowButton()
                                                    : f.getDownArrowButton();
            pressAt(GPoint(a->x + a->width / 2, a->y + a->height / 2));
            input.post(T::ButtonUp, input.x(), input.y(), 10);
        } else if (w.size() == 2 && w[0] == "page" && bar) {
            if (!bar->shown)
                return fail("step " + step + ": the bar is not shown");
            const ScrollBarLayout& l = bar->layout;
            // As used here, thumbEnd is the first pixel after the thumb and trackEnd the last
            // pixel of the track. The click goes to the middle of the free part: with the track 20
            // to 200 and the thumb 60 to 100, (20+59)/2=39 before it and (100+200)/2=150 after it.
            // A thumb that touches the end of the track leaves nothing to click, so the step
            // fails.
            if (before ? l.thumbStart <= l.trackStart : l.thumbEnd > l.trackEnd)
                return fail("step " + step + ": no track on that side of the thumb");
            const int a = before ? (l.trackStart + l.thumbStart - 1) / 2 : (l.thumbEnd + l.trackEnd) / 2;
            pressAt(onBar(*bar, a));
            input.post(T::ButtonUp, input.x(), input.y(), 10);
        } else if (w.size() == 3 && w[0] == "thumb" && (w[1] == "h" || w[1] == "v") &&
                   parseInt32List(w[2], ',', 1, v)) {
            if (!bar->shown)
                return fail("step " + step + ": the bar is not shown");
            const ScrollBarLayout& l = bar->layout;
            // The thumb is grabbed at its middle, and the same offset is added to the target, so
            // PIXEL names where its start should go. With thumbPos 50 and length 31, `grab` is 15:
            // the press is at 65, and "thumb h 80" moves the pointer to 95, a travel of 30.
            const int grab = l.thumbLength / 2;
            pressAt(onBar(*bar, l.thumbPos + grab));
            const GPoint to = onBar(*bar, v[0] + grab);
            input.post(T::Move, f.getLeft() + to.x, f.getTop() + to.y, 10);
            // The drag is handled and done before the release is posted, so the button goes up
            // over a thumb that has already followed the pointer.
            Application->ProcessMessages();
            input.post(T::ButtonUp, input.x(), input.y(), 10);
        } else if (w.size() == 2 && w[0] == "scrollto" && parseInt32List(w[1], ',', 2, v)) {
            f.scrollTo(GPoint(v[0], v[1]));
        } else if (w.size() == 2 && w[0] == "size" && parseInt32List(w[1], ',', 2, v) && v[0] >= 0 && v[1] >= 0) {
            f.setSize(GSize(v[0], v[1]));
        } else {
            return fail("unknown step: " + step);
        }
        Application->ProcessMessages();
        printBars(f);
    }
    return 0;
}

// --- the menu bar -------------------------------------------------------------------

int cmdSkinMenubar(const Args& args)
{
    Options o;
    int width = 640;
    std::vector<std::string> keys;
    bool editFocused = false;
    bool childMaximized = false;
    std::string shot;
    Args kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        long long n = 0;
        if (args[i] == "--width" && i + 1 < args.size()) {
            if (!parseInt(args[++i], n) || n < 1 || n > 4096)
                return fail("--width wants 1 to 4096: " + args[i]);
            width = int(n);
        } else if (args[i] == "--key" && i + 1 < args.size()) {
            keys.push_back(args[++i]);
        } else if (args[i] == "--edit-focused") {
            editFocused = true;
        } else if (args[i] == "--child-maximized") {
            childMaximized = true;
        } else if (args[i] == "--shot" && i + 1 < args.size()) {
            shot = args[++i];
        } else {
            kept.push_back(args[i]);
        }
    }
    if (!parseOptions(kept, o, false) || o.positional.size() != 1)
        return usage("skin-menubar");
    Session s;
    std::string error;
    if (!makeForm("main", GSize(1, 1), o.skin, s, error))
        return fail(error);
    SkinForm& f = *s.form;
    ClickLog log;
    TMainMenu* menu = buildMenu(o.positional[0], &f, log, error);
    if (!menu)
        return fail(error);
    f.setMainMenu(menu);
    showAt(f, kLeft, kTop, width, 300);
    f.setActive(true);
    TEdit* edit = nullptr;
    if (editFocused) {
        edit = new TEdit(&f);
        // The form owns the edit and is also its parent. The parent has to be set before the edit
        // can become the active control, and the focus then lets --key show whether a shortcut
        // still reaches the menu.
        edit->SetParent(&f);
        edit->SetBounds(10, 10, 120, 22);
        f.setActiveControl(edit);
    }
    if (childMaximized)
        f.setChildMaximized(true);
    Application->ProcessMessages();
    for (std::size_t i = 0; i < f.getMenuBarButtons().size(); ++i) {
        // The cast is not checked at run time, so the form's list may hold only text buttons for
        // this to work.
        const auto* b = static_cast<const NcTextButton*>(f.getMenuBarButtons()[i]);
        std::printf("button %d %s %d %d %d %d\n", int(i), b->getText().c_str(), b->x, b->y, b->width, b->height);
    }
    using T = plat::InputEvent::Type;
    uint32_t time = 100000;
    // Key events have a clock of their own, which goes up by 10 before each event, so the first
    // one is stamped 100010.
    const auto key = [&](T type, UINT vk) {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.time = time += 10;
        plat::postInput(e);
    };
    for (const std::string& k : keys) {
        std::string lower;
        for (char c : k)
            lower += char(std::tolower(static_cast<unsigned char>(c)));
        UINT vk = 0, modifiers = 0;
        if (!plat::parseKeyName(lower, &vk, &modifiers))
            return fail("not a key: " + k);
        // Modifiers go down before the key and come up after it, as on a real keyboard: "Ctrl+N"
        // posts Control down, N down, N up, Control up. The virtual key codes differ from the MOD_
        // bits, hence the pairs.
        const std::pair<UINT, UINT> mods[] = {{MOD_CONTROL, VK_CONTROL}, {MOD_SHIFT, VK_SHIFT}, {MOD_ALT, VK_MENU}};
        for (const auto& [m, v] : mods)
            if (modifiers & m)
                key(T::KeyDown, v);
        key(T::KeyDown, vk);
        key(T::KeyUp, vk);
        for (const auto& [m, v] : mods)
            if (modifiers & m)
                key(T::KeyUp, v);
        // The log is emptied just before the pump, so the caption printed belongs to this key and
        // not to an earlier one. If several items were clicked, the last one is reported.
        log.clicked.clear();
        Application->ProcessMessages();
        std::printf("key %s -> %s\n", k.c_str(), log.clicked.empty() ? "none" : log.clicked.back().c_str());
    }
    const std::pair<const char*, const NcGcButton*> children[] = {{"minimize", f.getChildMinimizeButton()},
                                                                  {"restore", f.getChildRestoreButton()},
                                                                  {"close", f.getChildCloseButton()}};
    // A button the form does not have is null and gets no line at all, whereas a hidden one is
    // listed with visible=0.
    for (const auto& [name, b] : children)
        if (b)
            std::printf("child %s %d %d visible=%d\n", name, b->x, b->y, b->visible ? 1 : 0);
    // The shot comes last, so it shows the window as the keys have left it.
    if (!shot.empty() && !writeFrameShot(f, shot, error))
        return fail(error);
    return 0;
}

// Each entry holds the name, the arguments, the help text and the function. The help texts spell
// out the output format and the accepted ranges, so a change to a printf or a limit above needs
// the matching change here.
const Command kCommands[] = {
    {"skin-frame",
     "CLASS WxH [--skin DESC,IMAGE] [--inactive] [--maximize] [--caption TEXT] [--menu MENU] [--scroll EXTW,EXTH] "
     "OUT.png",
     "shows a skinned window (CLASS dialog, resize, picframe, scroll or main) of outer size WxH on the headless "
     "desktop, active unless --inactive, and writes its painted window as RGBA PNG (alpha 0 outside its window "
     "region); --skin puts one frame skin into slots 1 to 3 (default: the built-in skins); --menu gives it a "
     "menu bar (the skin-menubar MENU), --scroll both scroll bars over that content size; prints "
     "insets=L,T,R,B and region=0|1",
     cmdSkinFrame},
    {"skin-hit", "CLASS WxH [--skin DESC,IMAGE] [--maximize] X,Y...",
     "prints X,Y zone=Z hit=NAME of the window's hit test for each window point", cmdSkinHit},
    {"skin-drive", "CLASS L,T,W,H STEPS [--skin DESC,IMAGE]",
     "the window at those bounds; prints workarea=L,T,R,B, then runs the steps (';' between: press X,Y, move "
     "SX,SY, release, dbl X,Y with window points, screen points for move; state N) and prints "
     "bounds=L,T,W,H state=S after each",
     cmdSkinDrive},
    {"skin-scroll", "W,H EXTW,EXTH [--pos X,Y] [--allow h|v|hv] [--skin DESC,IMAGE] [--do STEPS]",
     "a resizable skinned window of outer size W x H with the scroll bars allowed as asked (both by default) over "
     "that content size at that wanted position; prints insets=L,T,R,B and for each bar h|v shown=0|1 pos=P and, "
     "while shown, rect=L,T,R,B thumb=POS,LEN enl=E track=START,END arrows=A1,A2 (window coordinates), after the "
     "set-up and after each step (';' between: arrow left|right|up|down, page left|right|up|down, thumb h|v "
     "PIXEL, scrollto X,Y, size W,H)",
     cmdSkinScroll},
    {"skin-menubar",
     "MENU [--skin DESC,IMAGE] [--width W] [--key KEY]... [--edit-focused] [--child-maximized] [--shot OUT.png]",
     "a main window W wide (640) with a menu from MENU (top-level items split by '|', an item "
     "[~]CAPTION[!][(ITEM,...)][=SHORTCUT]: ~ invisible, ! disabled); prints button I TEXT X Y W H for each "
     "menu-bar button, key KEY -> CAPTION|none for each --key (Ctrl+N, Shift+F5) and child "
     "minimize|restore|close X Y visible=0|1",
     cmdSkinMenubar},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
