// ghtool's skinned-frame commands: a skinned window of each kind on the
// headless desktop, its painted frame, its hit test and mouse drags on it.

#include <png.h>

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
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatRegion.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "SkinFramePanel.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

struct Skins {
    std::vector<std::unique_ptr<GFormSkin>> owned;
    GFormSkin* slots[4] = {nullptr, nullptr, nullptr, nullptr};
};

Skins* g_skins = nullptr;

GFormSkin* envSkin(int slot)
{
    return g_skins && slot >= 1 && slot <= 3 ? g_skins->slots[slot] : nullptr;
}

std::unique_ptr<GFormSkin> resourceSkin(const char* text, const char* image, LoaderSrv& loader, std::string& error)
{
    const plat::ResourceEntry* t = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, text);
    const plat::ResourceEntry* i = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, image);
    if (!t || !t->data || !i || !i->data || i->size > 0x7FFFFFFF) {
        error = std::string("the built-in skin ") + text + " is missing: give --skin DESC,IMAGE";
        return nullptr;
    }
    std::vector<char> buffer(t->size + 1, '\0');
    std::memcpy(buffer.data(), t->data, t->size);
    GSkinDescriptor descriptor(buffer.data());
    GMemStream stream(const_cast<uint8_t*>(i->data), int(i->size), GStream::AccessRead);
    return std::make_unique<GFormSkin>(descriptor, stream, loader);
}

// --skin DESC,IMAGE fills slots 1 to 3 with one skin; without it the
// built-in main and picture-window skins (the dialogs share the latter).
bool loadSkins(const std::string& skinArg, Skins& skins, std::string& error)
{
    try {
        LoaderSrv loader;
        if (!skinArg.empty()) {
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
        auto main = resourceSkin("SKIN_MAIN", "JPG_MAIN", loader, error);
        auto picWin = main ? resourceSkin("SKIN_PICWIN", "JPG_PICWIN", loader, error) : nullptr;
        if (!picWin)
            return false;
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
    GSize getFrameAreaSize() const override { return m_size; }
    void maximizeFrame(SkinForm*) override {}
    void restoreFrame(SkinForm*) override {}
    void removeFrame(SkinForm*) override {}

private:
    GSize m_size;
};

// Everything a command needs for one window; the form is freed before the
// skins it uses.
struct Session {
    Skins skins;
    std::unique_ptr<StandInPanel> panel;
    std::unique_ptr<SkinForm> form;
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        form.reset();
        g_skins = nullptr;
        skinFormEnv().formSkin = nullptr;
    }
};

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
        s.form->applyFormSkin(envSkin(1));
    } else {
        error = "unknown window class " + kind + " (dialog, resize, picframe, scroll, main)";
        return false;
    }
    return true;
}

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
    form.setBounds(left, top, width, height);
    form.show();
    form.setBounds(left, top, width, height);
    Application->ProcessMessages();
}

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
    return LPARAM((uint32_t(uint16_t(int16_t(y))) << 16) | uint16_t(int16_t(x)));
}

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
    RedrawWindow(hwnd, nullptr, 0,
                 RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    Application->ProcessMessages();
    GdiFlush();
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    const int w = std::min(int(ds.dsBm.bmWidth), form.getWidth());
    const int h = std::min(int(ds.dsBm.bmHeight), form.getHeight());
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool hasRegion = GetWindowRgn(hwnd, region) != ERROR;
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                               std::ptrdiff_t(y) * ds.dsBm.bmWidthBytes + std::ptrdiff_t(x) * 4;
            uint8_t* q = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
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
    bool hasCaption = false;
};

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
        } else if (a == "--caption" && frameOptions && i + 1 < args.size()) {
            o.caption = args[++i];
            o.hasCaption = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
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
    showAt(f, o.maximize ? 0 : kLeft, o.maximize ? 0 : kTop, size.width, size.height);
    if (o.hasCaption)
        f.setCaption(GString(o.caption.c_str()));
    if (o.maximize)
        f.setWindowState(SkinForm::StateMaximized);
    if (o.inactive)
        SendMessageA(f.GetHandle(), WM_NCACTIVATE, FALSE, 0);
    else
        f.setActive(true);
    Application->ProcessMessages();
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
        const LRESULT code = SendMessageA(f.GetHandle(), WM_NCHITTEST, 0,
                                          screenParam(f.getLeft() + xy[0], f.getTop() + xy[1]));
        std::printf("%d,%d zone=%d hit=%s\n", xy[0], xy[1], int(f.getZone()), hitName(code));
    }
    return 0;
}

class InputFeeder {
public:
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
            input.post(T::Move, f.getLeft() + v[0], f.getTop() + v[1], 1000);
            input.post(T::ButtonDown, f.getLeft() + v[0], f.getTop() + v[1], 10);
        } else if (verb == "move" && parseInt32List(rest, ',', 2, v)) {
            input.post(T::Move, v[0], v[1], 10);
        } else if (verb == "release" && rest.empty()) {
            input.post(T::ButtonUp, input.x(), input.y(), 10);
        } else if (verb == "dbl" && parseInt32List(rest, ',', 2, v)) {
            const int x = f.getLeft() + v[0], y = f.getTop() + v[1];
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
        Application->ProcessMessages();
        std::printf("bounds=%d,%d,%d,%d state=%d\n", f.getLeft(), f.getTop(), f.getWidth(), f.getHeight(),
                    int(f.getWindowState()));
    }
    return 0;
}

const Command kCommands[] = {
    {"skin-frame", "CLASS WxH [--skin DESC,IMAGE] [--inactive] [--maximize] [--caption TEXT] OUT.png",
     "shows a skinned window (CLASS dialog, resize, picframe, scroll or main) of outer size WxH on the headless "
     "desktop, active unless --inactive, and writes its painted window as RGBA PNG (alpha 0 outside its window "
     "region); --skin puts one frame skin into slots 1 to 3 (default: the built-in skins); prints "
     "insets=L,T,R,B and region=0|1",
     cmdSkinFrame},
    {"skin-hit", "CLASS WxH [--skin DESC,IMAGE] [--maximize] X,Y...",
     "prints X,Y zone=Z hit=NAME of the window's hit test for each window point", cmdSkinHit},
    {"skin-drive", "CLASS L,T,W,H STEPS [--skin DESC,IMAGE]",
     "the window at those bounds; prints workarea=L,T,R,B, then runs the steps (';' between: press X,Y, move "
     "SX,SY, release, dbl X,Y with window points, screen points for move; state N) and prints "
     "bounds=L,T,W,H state=S after each",
     cmdSkinDrive},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
