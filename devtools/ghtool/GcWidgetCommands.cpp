// ghtool's commands over the component library's buttons, track bars and
// text components: one component rendered alone, scripted pointer and key
// steps with the callbacks they fire, the text block's layout, and a gallery
// for a person to look at.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GBitmap.h"
#include "GException.h"
#include "GFileStream.h"
#include "GModule.h"
#include "GSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "GcWebLink.h"
#include "GcEnv.h"
#include "GcTextBlock.h"
#include "GcTextLink.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "VclApplication.h"
#include "WindowShot.h"
#include "VclForm.h"

namespace ghtool {
namespace {

// --- the skins and the window ------------------------------------------------

std::unique_ptr<GSkin> builtInSkin(const char* text, const char* image, LoaderSrv& loader)
{
    // Both resources must be present and non-empty, otherwise the result is null. The image size
    // is capped at 0x7FFFFFFF because GMemStream is given it as an int below.
    const plat::ResourceEntry* t = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, text);
    const plat::ResourceEntry* i = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, image);
    if (!t || !t->data || !i || !i->data || i->size > 0x7FFFFFFF)
        return nullptr;
    // The descriptor takes a bare char pointer with no length, so the text is copied into a buffer
    // one byte longer whose last byte stays zero.
    std::vector<char> buffer(t->size + 1, '\0');
    std::memcpy(buffer.data(), t->data, t->size);
    GSkinDescriptor descriptor(buffer.data());
    // The cast only satisfies the parameter type. The resource data is const and the stream is
    // opened for reading.
    GMemStream stream(const_cast<uint8_t*>(i->data), int(i->size), GStream::AccessRead);
    // The buffer, descriptor and stream end with this call while the skin lives on, so the skin
    // must have finished reading from them when its constructor returns. The loader is the
    // caller's and stays.
    return std::make_unique<GSkin>(descriptor, stream, loader);
}

struct Stage;
// The hooks installed by Stage::open() capture nothing and reach their stage through this pointer,
// so one stage can be open at a time. It is set just before the hooks and cleared once they are
// taken out.
Stage* g_stage = nullptr;

// The skins of one run in the hooks of the components, a hidden host window
// and the window the components are shown on; everything is given back in
// the destructor.
struct Stage {
    // Members are destroyed in reverse order, so the declaration order matters: first the form,
    // then the host window, then the skins, and the loader the skins were built with goes last.
    LoaderSrv loader;
    std::unique_ptr<GSkin> controls;
    std::unique_ptr<GSkin> tutor;
    // A whole copy of the hooks, so a hook that a command sets later, such as tutorSkin in the
    // gallery, is undone with the rest.
    GcEnv saved;
    std::unique_ptr<TForm> host;
    std::unique_ptr<TForm> form;

    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    // The hooks are put back before the pointer is cleared because they dereference g_stage
    // without a check. Both happen before the members go, so nothing that runs while the windows
    // are destroyed can reach the stage through a hook.
    ~Stage()
    {
        gcEnv() = saved;
        g_stage = nullptr;
    }

    // --controls-skin DESC,IMAGE, or the built-in controls skin.
    bool open(const std::string& controlsArg, int width, int height, std::string& error)
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        try {
            if (!controlsArg.empty()) {
                // The split is at the first comma, so the descriptor's path cannot hold a comma
                // but the image's can: "a.skin,b,c.jpg" gives "a.skin" and "b,c.jpg".
                const auto comma = controlsArg.find(',');
                if (comma == std::string::npos) {
                    error = "--controls-skin wants DESC,IMAGE";
                    return false;
                }
                GSkinDescriptor descriptor(GString(controlsArg.substr(0, comma).c_str()));
                GFileStream image(GString(controlsArg.substr(comma + 1).c_str()), GFileStream::OpenExisting,
                                  GStream::AccessRead);
                controls = std::make_unique<GSkin>(descriptor, image, loader);
            } else {
                // A missing resource comes back as null and is reported after the try block, while
                // a descriptor that does not parse arrives as an exception.
                controls = builtInSkin("SKIN_CONTROLS", "JPG_CONTROLS", loader);
            }
            tutor = builtInSkin("SKIN_TUTOR", "JPG_TUTOR", loader);
        } catch (const ExPathAccessXmlDoc&) {
            error = "the skin descriptor does not parse";
            return false;
        } catch (const GExFileStreamError&) {
            error = "the skin image cannot be opened";
            return false;
        }
        // The controls skin is required. The tutorial skin may be null: skinByName then returns
        // null and the callers deal with it, the gallery by leaving out its phase buttons and
        // gc-render by failing on --phases.
        if (!controls) {
            error = "the built-in controls skin is missing";
            return false;
        }
        saved = gcEnv();
        // Has to be set before the hooks below, which use it as soon as something calls them.
        g_stage = this;
        gcEnv().controlsSkin = [] { return g_stage->controls.get(); };
        // "SkinTutor" is the one name that is known here. Another name yields null, as a tutorial
        // skin that was not found does.
        gcEnv().skinByName = [](const GString& name) -> GSkin* {
            return name == "SkinTutor" ? g_stage->tutor.get() : nullptr;
        };
        // The host window is created before the hook that returns it and is never shown.
        host = std::make_unique<TForm>(nullptr);
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_stage->host.get()); };
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 30, width, height);
        // The client size is set on its own after the outer bounds, because components, pointer
        // steps and the PNG rectangles all count in client pixels.
        form->SetClientWidth(width);
        form->SetClientHeight(height);
        form->Show();
        // Lets the messages from showing the window be handled before a caller puts components on
        // it.
        Application->ProcessMessages();
        return true;
    }
};

// Pointer events at client points of the form, far enough apart in time
// that two presses never make a double click unless asked to.
class Pointer {
public:
    explicit Pointer(TForm& form) : m_form(form) {}
    void move(int x, int y)
    {
        // The point is converted to screen coordinates once, here, and later presses and releases
        // reuse it, so the form must not be moved between a move and its press.
        m_at = m_form.ClientToScreen(TPoint(x, y));
        post(plat::InputEvent::Type::Move, 600);
    }
    // The argument is the time since the previous event, not an absolute time. With the defaults,
    // a move at 1600 is followed by a press at 2200, a release at 2250 and the next press no
    // sooner than 2850.
    void down(uint32_t after = 600) { post(plat::InputEvent::Type::ButtonDown, after); }
    void up(uint32_t after = 50) { post(plat::InputEvent::Type::ButtonUp, after); }
    void key(uint32_t vk)
    {
        // One event object serves for both halves, so the release carries the same key. Both are
        // posted before the messages are processed, and the key reaches whatever has the focus,
        // not the point last moved to.
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::KeyDown;
        e.vk = vk;
        e.time = (m_time += 100);
        plat::postInput(e);
        e.type = plat::InputEvent::Type::KeyUp;
        e.time = (m_time += 50);
        plat::postInput(e);
        Application->ProcessMessages();
    }

private:
    void post(plat::InputEvent::Type type, uint32_t after)
    {
        // Button events carry the last point given to move(), so a press that should hit a
        // component needs a move onto it first. The queue is emptied after each event, so
        // callbacks have already printed when the call returns.
        plat::InputEvent e;
        e.type = type;
        e.x = m_at.x;
        e.y = m_at.y;
        e.time = (m_time += after);
        plat::postInput(e);
        Application->ProcessMessages();
    }
    TForm& m_form;
    TPoint m_at;
    // A clock of its own that only moves forward by the given steps. Event times are thus the same
    // on each run and do not depend on how fast the machine is.
    uint32_t m_time = 1000;
};

// A PNG as packed BGRA rows.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& bgra, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This reads the header only. Size and format are settled before the pixels are decoded by the
    // finish call.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // Set between the two libpng calls: it makes the library convert any PNG to four bytes a
    // pixel, and PNG_IMAGE_SIZE below is computed from it.
    image.format = PNG_FORMAT_BGRA;
    // The limits keep the buffer at 4096 * 4096 * 4 bytes, 64 MiB, at most, and let width and
    // height fit an int.
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        // Needed on this path because the finish call, which otherwise releases libpng's reading
        // state, is not reached.
        png_image_free(&image);
        error = path + ": not 1 to 4096 pixels wide and high";
        return false;
    }
    w = int(image.width);
    h = int(image.height);
    bgra.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 asks for rows without padding, top row first. Both loaders below count on
    // that when they copy.
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

// Fills a bitmap the caller owns, such as the rail or thumb bitmap inside a track bar, and leaves
// it untouched if the file cannot be read.
bool loadPngBitmap(const std::string& path, TBitmap& bitmap, std::string& error)
{
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
    if (!readPng(path, w, h, bgra, error))
        return false;
    // The pixel format comes before the rows are fetched, so that each scan line has the four
    // bytes a pixel that the copy writes.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    // Copied row by row, since a TBitmap hands out its lines one at a time and need not store them
    // in one packed, top-down block. For w = 3, row 2 starts at byte 2 * 3 * 4 = 24 of the source.
    for (int y = 0; y < h; ++y)
        std::memcpy(bitmap.GetScanLine(y), &bgra[std::size_t(y) * std::size_t(w) * 4], std::size_t(w) * 4);
    return true;
}

// Returns null with error set on failure. The caller owns the bitmap and must keep it as long as a
// component points to it.
std::unique_ptr<GBitmap> loadPngGBitmap(const std::string& path, std::string& error)
{
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
    if (!readPng(path, w, h, bgra, error))
        return nullptr;
    auto bitmap = std::make_unique<GBitmap>(w, h);
    // Here one copy is enough: a GBitmap's pixels are taken as packed rows of four bytes a pixel,
    // the layout readPng() delivers.
    std::memcpy(bitmap->pixels(), bgra.data(), bgra.size());
    return bitmap;
}

// "60x24" gives 60 and 24. Both numbers must lie between 1 and 2000, and w and h are written only
// once the whole text has passed.
bool parseSizeArg(const std::string& text, int& w, int& h)
{
    const auto x = text.find('x');
    long long a = 0, b = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), a) || !parseInt(text.substr(x + 1), b) || a < 1 ||
        b < 1 || a > 2000 || b > 2000)
        return false;
    w = int(a);
    h = int(b);
    return true;
}

// --- gc-render -----------------------------------------------------------------

struct RenderOptions {
    // Options are parsed without regard to the class, so one that belongs to another class is
    // accepted and has no effect, for example --range with a button.
    std::string cls, size, out, controls;
    std::string caption, icon, phases, text, rail, thumb;
    int state = 0;
    // hasRange and hasPos tell an option that was left out from one given as 0. When it was left
    // out, the track bar keeps its own range or position.
    bool disabled = false, gradient = false, hover = false, hasRange = false, hasPos = false;
    int rangeMin = 0, rangeMax = 100, pos = 0;
};

// Options and the three positional arguments may be mixed in any order. An option that takes a
// value consumes the next argument whatever it looks like, even if that begins with two dashes.
bool parseRender(const Args& args, RenderOptions& o, std::string& error)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option whose value is missing at the end of the line matches none of its branches and
        // falls through to the "unknown option" message.
        const bool more = i + 1 < args.size();
        long long n = 0;
        if (a == "--caption" && more) {
            o.caption = args[++i];
        } else if (a == "--state" && more) {
            // The numbers are those of GcButton's getState(), which the button branch compares
            // with this value after setting the state up.
            if (!parseInt(args[++i], n) || n < 0 || n > 3) {
                error = "--state takes 0 to 3";
                return false;
            }
            o.state = int(n);
        } else if (a == "--disabled") {
            o.disabled = true;
        } else if (a == "--icon" && more) {
            o.icon = args[++i];
        } else if (a == "--phases" && more) {
            o.phases = args[++i];
        } else if (a == "--range" && more) {
            std::vector<int32_t> v;
            if (!parseInt32List(args[++i], ',', 2, v)) {
                error = "--range takes A,B";
                return false;
            }
            o.hasRange = true;
            o.rangeMin = v[0];
            o.rangeMax = v[1];
        } else if (a == "--pos" && more) {
            // The value is read as a long long and checked against the int range before it is
            // narrowed.
            if (!parseInt(args[++i], n) || n < INT32_MIN || n > INT32_MAX) {
                error = "--pos takes an integer";
                return false;
            }
            o.hasPos = true;
            o.pos = int(n);
        } else if (a == "--gradient") {
            o.gradient = true;
        } else if (a == "--rail" && more) {
            o.rail = args[++i];
        } else if (a == "--thumb" && more) {
            o.thumb = args[++i];
        } else if (a == "--text" && more) {
            o.text = args[++i];
        } else if (a == "--hover") {
            o.hover = true;
        } else if (a == "--controls-skin" && more) {
            o.controls = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3) {
        error = "wants CLASS WxH OUT.png";
        return false;
    }
    o.cls = positional[0];
    o.size = positional[1];
    o.out = positional[2];
    return true;
}

int cmdGcRender(const Args& args)
{
    RenderOptions o;
    std::string error;
    if (!parseRender(args, o, error)) {
        std::fprintf(stderr, "ghtool: %s\n", error.c_str());
        return usage("gc-render");
    }
    int w = 0, h = 0;
    if (!parseSizeArg(o.size, w, h))
        return usage("gc-render");
    // Declared before the component so that it is destroyed after it on each way out, early
    // failures included. The form and the skins thus outlive what is shown with them.
    Stage stage;
    // Room for the components that size themselves (labels, phase buttons).
    if (!stage.open(o.controls, std::max(w + 20, 600), std::max(h + 20, 200), error))
        return fail(error);
    TForm& form = *stage.form;
    Pointer pointer(form);
    std::unique_ptr<GcComponent> component;
    // The button gets a plain pointer to this bitmap, so it must outlive the button. On success
    // the component is reset before the function ends, and on an early return the branch's own b
    // is destroyed first.
    std::unique_ptr<GBitmap> icon;
    if (o.cls == "button") {
        auto b = std::make_unique<GcButton>(nullptr);
        b->setBounds(10, 10, w, h);
        b->setNativeParent(&form);
        if (!o.icon.empty()) {
            icon = loadPngGBitmap(o.icon, error);
            if (!icon)
                return fail(error);
            b->setIcon(icon.get());
        }
        if (!o.phases.empty()) {
            // Exactly two parts are wanted, as in "SkinTutor.BrushButton1". A wrong count, an
            // unknown skin and an unknown name all end in the same message.
            const GStringVector parts = GString(o.phases.c_str()).split(".");
            GSkin* skin = parts.size() == 2 ? gcEnv().skinByName(parts[0]) : nullptr;
            GButtonPhases* phases = skin ? skin->getButtonPhases(parts[1]) : nullptr;
            if (!phases)
                return fail("no button phases " + o.phases);
            b->setPhases(phases);
        }
        if (!o.caption.empty())
            b->setText(o.caption.c_str());
        Application->ProcessMessages();
        // The centre is worked out from the button's actual size, after caption, icon and phases
        // are in place. A 72x24 button is aimed at (46,22).
        const int cx = 10 + b->getWidth() / 2, cy = 10 + b->getHeight() / 2;
        // States 1 and 2 are reached the way a person would, by the pointer over the button and
        // then a press that is not released. State 3 is set directly.
        if (o.state == 1 || o.state == 2)
            pointer.move(cx, cy);
        if (o.state == 2)
            pointer.down();
        if (o.state == 3)
            b->setDown(true);
        // Checked so that a PNG is not written for a state the button never took on.
        if (int(b->getState()) != o.state)
            return fail("the button did not reach state " + std::to_string(o.state));
        // Disabling comes after the check, so the requested state is verified on an enabled button
        // and --state can be combined with --disabled.
        if (o.disabled)
            b->setEnabled(false);
        // The picture covers the size the button ended up with, which may differ from the WxH
        // given.
        w = b->getWidth();
        h = b->getHeight();
        component = std::move(b);
    } else if (o.cls == "trackbar") {
        auto t = std::make_unique<GcTrackBar>(nullptr);
        // Range first and position last, so that the position is set on a bar that already has its
        // range, bitmaps and width.
        if (o.hasRange) {
            t->setMin(o.rangeMin);
            t->setMax(o.rangeMax);
        }
        t->setGradientThumb(o.gradient);
        // The PNG is loaded straight into the bar's own bitmap, so there is no separate bitmap to
        // keep alive.
        if (!o.rail.empty() && !loadPngBitmap(o.rail, *t->getRailBitmap(), error))
            return fail(error);
        if (!o.thumb.empty() && !loadPngBitmap(o.thumb, *t->getThumbBitmap(), error))
            return fail(error);
        t->setBounds(10, 10, w, h);
        t->setNativeParent(&form);
        if (o.hasPos)
            t->setPosition(o.pos, false);
        // The x is relative to the bar's left edge, not to the form.
        std::printf("thumb=%d\n", t->getThumbX());
        component = std::move(t);
    } else if (o.cls == "textblock") {
        auto t = std::make_unique<GcTextBlock>(nullptr);
        t->setText(o.text.c_str());
        t->setBounds(10, 10, w, h);
        t->setNativeParent(&form);
        component = std::move(t);
    } else if (o.cls == "textlink") {
        auto t = std::make_unique<GcTextLink>(nullptr);
        t->setText(o.text.c_str());
        t->setBounds(10, 10, w, h);
        t->setNativeParent(&form);
        // The pointer goes to the middle of the given rectangle, not of the text, so WxH should
        // fit the text closely for the link to be hit.
        if (o.hover)
            pointer.move(10 + w / 2, 10 + h / 2);
        component = std::move(t);
    } else if (o.cls == "label") {
        auto t = std::make_unique<GcLabel>(nullptr);
        t->setPosition(10, 10);
        t->setNativeParent(&form);
        t->setText(o.text.c_str());
        // The label's own size replaces the WxH from the command line, which still has to be valid
        // to get this far. The text is set before the size is read.
        w = t->getWidth();
        h = t->getHeight();
        component = std::move(t);
    } else {
        return fail("unknown class " + o.cls + " (button, trackbar, textblock, textlink, label)");
    }
    // Handles what the last changes queued, painting included, before the pixels are taken.
    Application->ProcessMessages();
    const bool ok = writeWindowRectPng(form.GetHandle(), 10, 10, 10 + w, 10 + h, true, o.out, error);
    // The form lives in the stage and goes later, so the component is taken off it before being
    // destroyed.
    component->setNativeParent(nullptr);
    component.reset();
    return ok ? 0 : fail(error);
}

// --- gc-button -----------------------------------------------------------------

struct ButtonLog {
    // One method for each button, so that the output shows which of the two fired.
    void first(GcButton*) { std::printf("click\n"); }
    void second(GcButton*) { std::printf("click2\n"); }
};

int cmdGcButton(const Args& args)
{
    bool toggle = false, fireOnPress = false, grouped = false;
    std::string script;
    // Flags may stand before or after STEPS. An unknown flag or a second script leads to the usage
    // text.
    for (const std::string& a : args) {
        if (a == "--toggle")
            toggle = true;
        else if (a == "--fire-on-press")
            fireOnPress = true;
        else if (a == "--group")
            grouped = true;
        else if (script.empty() && a.rfind("--", 0) != 0)
            script = a;
        else
            return usage("gc-button");
    }
    std::string error;
    Stage stage;
    if (!stage.open("", 200, 60, error))
        return fail(error);
    TForm& form = *stage.form;
    Pointer pointer(form);
    // Declared before the buttons because their click callbacks hold its address; it is therefore
    // destroyed after them.
    ButtonLog log;
    // The second button exists in both modes, but without --group it is never given a parent, a
    // callback or a state line.
    GcButton first(nullptr), second(nullptr);
    first.setBounds(10, 10, 60, 24);
    first.setNativeParent(&form);
    first.setOnClick(new GFunctor1_void<ButtonLog, GcButton*>(&log, &ButtonLog::first));
    // --toggle applies to the first button only, while --fire-on-press applies to both.
    first.setToggle(toggle);
    first.setFireOnPress(fireOnPress);
    if (grouped) {
        auto* group = new GcButtonGroup;
        first.setGroup(group);
        second.setBounds(80, 10, 60, 24);
        second.setNativeParent(&form);
        second.setOnClick(new GFunctor1_void<ButtonLog, GcButton*>(&log, &ButtonLog::second));
        second.setFireOnPress(fireOnPress);
        second.setGroup(group);
    }
    Application->ProcessMessages();
    std::fflush(stdout);
    int result = 0;
    for (const std::string& step : scriptSteps(script)) {
        std::vector<int32_t> v;
        // "move 40,20" lands inside the first button, which covers x 10 to 70 and y 10 to 34. A
        // pair that does not parse falls through to the unknown step message.
        if (step.rfind("move ", 0) == 0 && parseInt32List(step.substr(5), ',', 2, v)) {
            pointer.move(v[0], v[1]);
        } else if (step == "press") {
            pointer.down();
        } else if (step == "release") {
            pointer.up();
        } else if (step == "down 0" || step == "down 1") {
            // Sets the latch from code, with no pointer involved, which shows whether a callback
            // fires in that case too.
            first.setDown(step == "down 1");
        } else if (step == "click") {
            // The step names and the methods cross over: "click" calls press() from code, while
            // the step "press" above posts a real pointer press.
            first.press();
        } else if (step == "click2" && grouped) {
            second.press();
        } else {
            // Leaves the loop instead of returning, so the buttons are still taken off the form
            // below. The failed step prints no state line.
            result = fail("unknown step '" + step + "'");
            break;
        }
        // setDown() and press() do not go through Pointer, so their messages are handled here.
        // Callback lines therefore come before the state line of their step.
        Application->ProcessMessages();
        if (grouped)
            std::printf("state=%d,%d\n", int(first.getState()), int(second.getState()));
        else
            std::printf("state=%d\n", int(first.getState()));
        std::fflush(stdout);
    }
    // Both buttons are taken off the form while it still exists. The second one may never have
    // been on it, which depends on --group.
    first.setNativeParent(nullptr);
    second.setNativeParent(nullptr);
    return result;
}

// --- gc-trackbar ---------------------------------------------------------------

struct TrackLog {
    // Prints the position read from the bar at the moment of the callback, so several changes
    // within one step show up as separate lines.
    void changed(GcTrackBar* t, bool tracking) { std::printf("change %d tracking=%d\n", t->getPosition(), int(tracking)); }
};

int cmdGcTrackBar(const Args& args)
{
    long long width = 0;
    std::vector<int32_t> range;
    if (args.size() != 3 || !parseInt(args[0], width) || width < 1 || width > 2000 ||
        !parseInt32List(args[1], ',', 2, range))
        return usage("gc-trackbar");
    std::string error;
    Stage stage;
    // The slider gets a margin of 10 pixels on both sides.
    if (!stage.open("", int(width) + 20, 40, error))
        return fail(error);
    TForm& form = *stage.form;
    Pointer pointer(form);
    TrackLog log;
    GcTrackBar slider(nullptr);
    slider.setBounds(10, 10, int(width), 18);
    slider.setNativeParent(&form);
    slider.setMin(range[0]);
    slider.setMax(range[1]);
    // Attached after the range is set, so changes made during the set-up print nothing.
    slider.setOnChange(new GFunctor2_void<TrackLog, GcTrackBar*, bool>(&log, &TrackLog::changed));
    Application->ProcessMessages();
    // The key steps reach the slider only if it has the focus. Its window must be there first,
    // hence the messages processed before this line.
    slider.setFocus();
    Application->ProcessMessages();
    std::fflush(stdout);
    const HWND hwnd = slider.getNativeWindow()->GetHandle();
    int result = 0;
    for (const std::string& step : scriptSteps(args[2])) {
        long long n = 0;
        const auto space = step.find(' ');
        // A step without a space, such as "release", becomes the whole verb with an empty
        // argument.
        const std::string verb = step.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : step.substr(space + 1);
        if (verb == "pos" && parseInt(arg, n) && n >= INT32_MIN && n <= INT32_MAX) {
            slider.setPosition(int(n), true);
        } else if (verb == "press" && parseInt(arg, n) && n > -10000 && n < 10000) {
            // X counts from the slider's left edge, which is 10 pixels into the form, and 19 is
            // the middle of its height: 10 + 18 / 2. "press 40" goes to (50,19).
            pointer.move(10 + int(n), 19);
            pointer.down();
        } else if (verb == "move" && parseInt(arg, n) && n > -10000 && n < 10000) {
            pointer.move(10 + int(n), 19);
        } else if (step == "release") {
            pointer.up();
        } else if (step == "dbl") {
            // Aims at the middle of the thumb, wherever it stands now. With the thumb at 40 and a
            // bitmap 10 wide that is 10 + 40 + 5 = 55.
            pointer.move(10 + slider.getThumbX() + slider.getThumbBitmap()->GetWidth() / 2, 19);
            pointer.down();
            // The short gaps put the second press 60 after the first, where the default gaps would
            // put it 650 after.
            pointer.up(30);
            pointer.down(30);
            pointer.up(30);
        } else if (verb == "wheel" && parseInt(arg, n) && n >= -32768 && n <= 32767) {
            // The signed distance belongs in the high word. Going through uint16_t keeps the sign
            // from spreading: -120 becomes 0xFF88 and then 0xFF880000, with no keys or buttons in
            // the low word. The message is sent straight to the slider's window, so the pointer's
            // place does not matter.
            SendMessageA(hwnd, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(n))) << 16), 0);
        } else if (verb == "key" && (arg == "Left" || arg == "Right" || arg == "Up" || arg == "Down")) {
            pointer.key(arg == "Left" ? VK_LEFT : arg == "Right" ? VK_RIGHT : arg == "Up" ? VK_UP : VK_DOWN);
        } else {
            result = fail("unknown step '" + step + "'");
            break;
        }
        Application->ProcessMessages();
        // Printed after the messages are handled, so the thumb and value are those left by the
        // whole step, below the callback lines it caused.
        std::printf("thumb=%d value=%d\n", slider.getThumbX(), slider.getPosition());
        std::fflush(stdout);
    }
    slider.setNativeParent(nullptr);
    return result;
}

// --- gc-textblock --------------------------------------------------------------

int cmdGcTextBlock(const Args& args)
{
    // Only the int range is checked, so zero and negative widths reach the layout too.
    long long width = 0;
    if (args.size() != 2 || !parseInt(args[0], width) || width < INT32_MIN || width > INT32_MAX)
        return usage("gc-textblock");
    std::string error;
    Stage stage;
    if (!stage.open("", 40, 40, error))
        return fail(error);
    // The block is measured without being put on the form. The stage is opened all the same, for
    // the application and the component hooks.
    GcTextBlock block(nullptr);
    block.setText(GString(args[1].c_str()));
    std::printf("space %d\n", block.spaceWidth());
    std::vector<TextPlace> places;
    block.wrap(int(width), &places);
    // Runs through places separately from the segments: a word has a place, a break has none. For
    // word, break, word the two words take places 0 and 1, and at() throws if the counts do not
    // match.
    std::size_t next = 0;
    for (const TextSegment* s : block.getSegments()) {
        if (s->kind == TextSegment::Break) {
            std::printf("break\n");
            continue;
        }
        const TextPlace& p = places.at(next++);
        std::printf("word %d %d %d %d %s\n", s->width, s->height, p.x, p.y, s->text.c_str());
    }
    std::printf("height %d\n", block.heightForWidth(int(width)));
    return 0;
}

// --- gc-gallery ----------------------------------------------------------------

// The buttons and text components above, the input and simple components
// and the tool bars below them.
constexpr int kGalleryHeight = 660;
// The caller owns picture and toolBarSkin because components added to parts keep pointers to them.
// Both must stay alive until parts has been emptied.
void addInputGallery(TForm& form, std::vector<std::unique_ptr<GcComponent>>& parts, GBitmap& picture,
                     std::unique_ptr<GSkin>& toolBarSkin);

int cmdGcGallery(const Args& args)
{
    if (args.size() != 2 || args[0] != "--shot")
        return usage("gc-gallery");
    std::string error;
    Stage stage;
    if (!stage.open("", 420, kGalleryHeight, error))
        return fail(error);
    TForm& form = *stage.form;
    form.SetColor(TColor(0xF0F0F0));
    Pointer pointer(form);
    std::vector<std::unique_ptr<GcComponent>> parts;
    // Takes ownership of the component through parts and returns the same pointer, so the caller
    // can go on setting it up.
    auto place = [&](GcComponent* c, int x, int y, int w, int h) {
        c->setBounds(x, y, w, h);
        c->setNativeParent(&form);
        parts.emplace_back(c);
        return c;
    };
    // Caption buttons: normal, hot, pressed, down, disabled.
    GcButton* hot = nullptr;
    // The hot and pressed buttons are remembered because their looks are given at the very end,
    // after the last real pointer move.
    GcButton* pressed = nullptr;
    // Five buttons 72 wide at a step of 80 leave gaps of 8 and end at 10 + 4 * 80 + 72 = 402,
    // inside the window's 420.
    for (int i = 0; i < 5; ++i) {
        auto* b = static_cast<GcButton*>(place(new GcButton(nullptr), 10 + i * 80, 10, 72, 24));
        const char* names[] = {"Normal", "Hot", "Pressed", "Down", "Disabled"};
        b->setText(names[i]);
        if (i == 1)
            hot = b;
        if (i == 2)
            pressed = b;
        if (i == 3)
            b->setDown(true);
        if (i == 4)
            b->setEnabled(false);
    }
    // Phase buttons of the tutorial skin, enabled and disabled.
    if (GSkin* tutor = gcEnv().skinByName("SkinTutor")) {
        for (int i = 0; i < 2; ++i) {
            auto* b = static_cast<GcButton*>(place(new GcButton(nullptr), 10 + i * 40, 44, 32, 32));
            b->setPhases(tutor->getButtonPhases(i == 0 ? "BrushButton1" : "BrushButton2"));
            if (i == 1)
                b->setEnabled(false);
        }
    }
    // A radio group with its second member down, and a latched toggle.
    auto* group = new GcButtonGroup;
    for (int i = 0; i < 3; ++i) {
        auto* b = static_cast<GcButton*>(place(new GcButton(nullptr), 100 + i * 64, 48, 60, 24));
        b->setText(("Radio " + std::to_string(i + 1)).c_str());
        // The button joins the group before it is pressed, so that the press already counts as one
        // within the group.
        b->setGroup(group);
        if (i == 1)
            b->press();
    }
    auto* toggle = static_cast<GcButton*>(place(new GcButton(nullptr), 300, 48, 80, 24));
    toggle->setText("Toggle");
    toggle->setToggle(true);
    toggle->setDown(true);
    // Track bars plain and with the gradient.
    auto* plain = static_cast<GcTrackBar*>(place(new GcTrackBar(nullptr), 10, 90, 180, 18));
    plain->setPosition(25, false);
    auto* gradient = new GcTrackBar(nullptr);
    gradient->setGradientThumb(true);
    place(gradient, 210, 90, 180, 18);
    gradient->setPosition(75, false);
    // A wrapped text block, two links (the second under the pointer), a label.
    auto* block = new GcTextBlock(nullptr);
    block->setText("Ein Absatz, der sich auf die Breite umbricht, die ihm gegeben wird.\n\nZweiter Absatz.");
    // The height is asked for after the text is set, for the same width of 230 the block is then
    // given.
    place(block, 10, 120, 230, block->heightForWidth(230));
    for (int i = 0; i < 2; ++i) {
        auto* link = new GcTextLink(nullptr);
        link->setText(i == 0 ? "Ein Verweis" : "Verweis unter dem Zeiger");
        // The 10x10 is a placeholder. The link is put on the form first, then asked for its
        // preferred size and resized to it, so the second one lies under the pointer point
        // (265,150) used below.
        place(link, 260, 120 + i * 24, 10, 10);
        const GSize s = link->getPreferredSize();
        link->setBounds(260, 120 + i * 24, s.width, s.height);
    }
    auto* label = new GcLabel(nullptr);
    place(label, 260, 180, 10, 10);
    label->setText("Beschriftung");
    // The size is repeated as 48 and 32 in the loops of addInputGallery() that fill it, so the two
    // must be changed together.
    GBitmap picture(48, 32);
    std::unique_ptr<GSkin> toolBarSkin;
    addInputGallery(form, parts, picture, toolBarSkin);
    Application->ProcessMessages();
    // One pointer cannot hover one button and hold another: the hot and the
    // pressed button get their pointer moves straight through their hooks,
    // and the real pointer rests on the second link.
    pointer.move(265, 150);
    // The pressed button is told that the left button is held during its move and the hot one gets
    // an empty state; that is the whole difference between the two calls. The points are relative
    // to each button. Both calls follow the real pointer move, whose messages have been handled by
    // then.
    TShiftState left;
    left << ssLeft;
    hot->mouseMove(TShiftState(), GPoint(5, 5));
    pressed->mouseMove(left, GPoint(5, 5));
    Application->ProcessMessages();
    const bool ok = writeWindowRectPng(form.GetHandle(), 0, 0, 420, kGalleryHeight, true, args[1], error);
    // Everything is taken off the form before the first component is destroyed, so none is deleted
    // while another is still shown.
    for (auto& c : parts)
        c->setNativeParent(nullptr);
    // Cleared by hand because picture and toolBarSkin were declared after parts and would
    // otherwise be destroyed before the components that point to them.
    parts.clear();
    return ok ? 0 : fail(error);
}

// --- the input and simple components of the gallery ------------------------------

void addInputGallery(TForm& form, std::vector<std::unique_ptr<GcComponent>>& parts, GBitmap& picture,
                     std::unique_ptr<GSkin>& toolBarSkin)
{
    auto place = [&](GcComponent* c, int x, int y, int w, int h) {
        c->setBounds(x, y, w, h);
        c->setNativeParent(&form);
        parts.emplace_back(c);
        return c;
    };
    // Set before the components below are made. It asks skinByName, so it gives null when there is
    // no tutorial skin.
    gcEnv().tutorSkin = [] { return gcEnv().skinByName("SkinTutor"); };
    auto* edit = new GcEdit(nullptr);
    place(edit, 10, 310, 120, 23);
    edit->setText("Bearbeiten");
    auto* number = new GcNumEdit(nullptr);
    // The range comes before the value, so that 1234567 is set on a field that already allows it.
    number->setRange(0, 1e9);
    place(number, 140, 310, 90, 23);
    number->setValue(1234567);
    auto* combo = new GcComboBox(nullptr);
    // One item a line. The two escapes are a single UTF-8 letter, and the n after them is no hex
    // digit, so the escape ends where it should.
    combo->setItemsText("Rot\nGr\xC3\xBCn\nBlau");
    combo->setItemIndex(1, false);
    place(combo, 240, 310, 120, 22);
    combo->attachToComponent();
    for (int i = 0; i < 2; ++i) {
        auto* box = new GcCheckBox(nullptr);
        place(box, 10 + i * 110, 342, 100, 18);
        box->setText(i == 0 ? "Mitziehen" : "Raster");
        box->setChecked(i == 0);
    }
    // A horizontal bar on the window and a vertical one docked east, both
    // from the tools bar's skin, with plain coloured children.
    LoaderSrv loader;
    const std::string folder = plat::executableFolder() + "/skins/gm/classic/";
    // Unlike the skins in Stage::open(), a skin that fails to load here does not stop the command:
    // the bars are built with a null skin.
    try {
        GSkinDescriptor descriptor(GString((folder + "ToolsTb.skin").c_str()));
        GFileStream image(GString((folder + "ToolsTb.jpg").c_str()), GFileStream::OpenExisting, GStream::AccessRead);
        toolBarSkin = std::make_unique<GSkin>(descriptor, image, loader);
    } catch (const std::exception&) {
        toolBarSkin.reset();  // the bars draw nothing of their own then
    }
    auto* east = new GcContainer(nullptr, nullptr);
    east->setLayoutRegion(brEast);
    place(east, 370, 310, 40, 200);
    for (bool vertical : {false, true}) {
        auto* bar = new GcToolBar(nullptr, toolBarSkin.get());
        // The bar gets a plain pointer, so the skin is held by the caller beyond this function.
        parts.emplace_back(bar);
        if (vertical)
            east->add(bar);
        else
            bar->setNativeParent(&form);
        for (int i = 0; i < 3; ++i) {
            auto* child = new GcComponent(nullptr);
            // The three children come out as (60,120,200), (120,120,150) and (180,120,100), all
            // within a byte.
            child->setBackgroundColor(GColor(uint8_t(60 + 60 * i), 120, uint8_t(200 - 50 * i), 255));
            child->setSize(24, 24);
            // Only the last child gets the flag, and before it is added. It is or-ed in so that
            // other bits of the tag stay.
            if (i == 2)
                child->tag |= GcToolBar::kNoDivider;
            parts.emplace_back(child);
            bar->add(child);
        }
        // Asked for once all three children are in the bar, so that the size takes them into
        // account.
        const GSize pref = bar->getPreferredSize();
        // The vertical bar's place is relative to its container, hence (0,0), while the horizontal
        // one is placed on the form.
        bar->setBounds(vertical ? 0 : 10, vertical ? 0 : 370, pref.width, pref.height);
        bar->doLayout();
    }
    // Snap panels closed and open, their contents a text block each.
    for (int i = 0; i < 2; ++i) {
        auto* text = new GcTextBlock(nullptr);
        text->setText(i == 0 ? "Geschlossen" : "Offen: der Inhalt zeigt sich unter dem Kopf.");
        // The content gets its final size before the panel is built around it. The height follows
        // from the panel's width of 283, and the same size is stored as the preferred one.
        text->setSize(283, text->heightForWidth(283));
        text->setPreferredSize(text->getSize());
        parts.emplace_back(text);
        auto* snap = new GcSnapPanel(nullptr, text);
        // Opened before its preferred size is read below, so that the size is that of the open
        // panel.
        if (i == 1)
            snap->open();
        // The height of 27 holds only until the preferred size replaces it. The panels start at y
        // 420 and 454, the closed one first, so the open one has the room below it.
        place(snap, 10, 420 + i * 34, 283, 27);
        const GSize pref = snap->getPreferredSize();
        snap->setBounds(10, 420 + i * 34, pref.width, pref.height);
        snap->doLayout();
    }
    // A caller's picture, a pipette and a web link.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            // Pixels are four bytes in rows of 48, so (1,2) starts at (2 * 48 + 1) * 4 = 388. The
            // order is blue, green, red, alpha. Blue reaches 47 * 5 = 235 and green 31 * 8 = 248,
            // so neither wraps.
            uint8_t* p = picture.pixels() + (std::size_t(y) * 48 + std::size_t(x)) * 4;
            p[0] = uint8_t(x * 5);
            p[1] = uint8_t(y * 8);
            p[2] = 160;
            p[3] = 255;
        }
    place(new GcImage(nullptr, &picture), 300, 420, 48, 32);
    auto* pipette = new GcPipette(nullptr);
    place(pipette, 300, 460, 30, 20);
    pipette->setColor(GColor(200, 60, 20, 255));
    auto* link = new GcWebLink(nullptr);
    place(link, 10, 530, 160, 16);
    link->setText("https://example.org/hilfe");
    // The status bar with its progress at 40 of 100.
    auto* status = new GcStatusBar(nullptr);
    // Sits on the lower edge, from 660 - 19 = 641 down, and follows kGalleryHeight if that
    // changes.
    place(status, 0, kGalleryHeight - 19, 420, 19);
    // The bars are created before the progress is set on them.
    status->createBars();
    status->setProgress(40, 100);
    status->setText("Bereit");
}

// Each row holds the name, the arguments, a description and the function. The names are also the
// strings the functions pass to usage(), and the argument texts are written by hand, so a new
// option or step has to be added here as well.
const Command kCommands[] = {
    {"gc-render",
     "CLASS WxH [--controls-skin DESC,IMAGE] [button: --caption T --state 0-3 --disabled --icon F.png --phases "
     "SKIN.NAME] [trackbar: --range A,B --pos V --gradient --rail F.png --thumb F.png] [textblock|textlink|label: "
     "--text T] [textlink: --hover] OUT.png",
     "one component alone on a window, its pixels as PNG (a track bar also prints its thumb's x)", cmdGcRender},
    {"gc-button", "[--toggle] [--fire-on-press] [--group] STEPS",
     "a 60x24 button at (10,10) (with --group a second at (80,10)); STEPS (move X,Y; press; release; down 0|1; "
     "click; click2) print the callbacks fired, then state=S[,S2]",
     cmdGcButton},
    {"gc-trackbar", "WIDTH MIN,MAX STEPS",
     "a WIDTHx18 slider at (10,10); STEPS (pos V; press X; move X; release; dbl; wheel D; key Left|Right|Up|Down) "
     "print one 'change V tracking=0|1' per callback, then thumb=X value=V",
     cmdGcTrackBar},
    {"gc-textblock", "WIDTH TEXT",
     "the text block's blank width, its segments (word W H X Y TEXT, or break) wrapped to WIDTH, and its height",
     cmdGcTextBlock},
    {"gc-gallery", "--shot OUT.png", "buttons, groups, track bars, text, input and simple components, tool bars and snap panels on one window, "
     "as PNG",
     cmdGcGallery},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
