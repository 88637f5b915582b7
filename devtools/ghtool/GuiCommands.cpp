// ghtool's commands over the component library: layouts of a panel, bitmap
// rotation, cropping and drawing, the mouse hooks of a component, and the
// cursor registry.

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BorderLayout.h"
#include "FlowLayout.h"
#include "GBitmap.h"
#include "GException.h"
#include "GModule.h"
#include "GMouseCursor.h"
#include "GcEnv.h"
#include "GcPanel.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace ghtool {
namespace {

// --- gc-layout ---------------------------------------------------------------

// A child that trades width for height over a fixed area.
class AreaComponent : public GcComponent {
public:
    // Gives layouts a child whose two sides depend on each other. The division drops the
    // remainder: area 1000 at width 30 gives height 33. A width or height of zero or less yields
    // 0, which also avoids dividing by zero.
    AreaComponent(GcContainer* owner, int area) : GcComponent(owner), m_area(area) {}
    bool hasHeightForWidth() override { return true; }
    int heightForWidth(int width) override { return width > 0 ? m_area / width : 0; }
    int widthForHeight(int height) override { return height > 0 ? m_area / height : 0; }

private:
    int m_area;
};

// The defaults describe a child given by its size alone: visible, in the north region and without
// an area. Range, region and the hidden flag are handed to the component after it is created,
// while hasArea decides which class is created.
struct ChildOptions {
    GSize preferred;
    GcSizeRange range;
    int region = brNorth;
    bool hidden = false;
    bool hasArea = false;
    int area = 0;
};

// The size must come first; the options after it may stand in any order, and a repeated one
// overrides the earlier. On failure options may be partly filled, so callers have to discard it.
bool parseChild(const std::string& text, ChildOptions& options)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    // getline yields no part after a final comma, so "10x10," counts as a bare size, whereas the
    // empty part in "10x10,,hidden" is refused below.
    while (std::getline(in, part, ','))
        parts.push_back(part);
    if (parts.empty() || !parseSize(parts[0], options.preferred))
        return false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        std::vector<int32_t> v;
        long long n = 0;
        if (p.rfind("r=", 0) == 0) {
            if (!parseInt32List(p.substr(2), ':', 4, v))
                return false;
            // The text pairs the limits by axis, while the constructor gets both minimums first.
            // r=10:200:5:50 becomes GcSizeRange(10, 5, 200, 50).
            options.range = GcSizeRange(v[0], v[2], v[1], v[3]);
        } else if (p.rfind("at=", 0) == 0) {
            // The limits keep the later cast to BorderLayoutRegion within the five values 0 to 4.
            if (!parseInt(p.substr(3), n) || n < 0 || n > 4)
                return false;
            options.region = int(n);
        } else if (p == "hidden") {
            options.hidden = true;
        } else if (p.rfind("area=", 0) == 0) {
            if (!parseInt(p.substr(5), n) || n < INT32_MIN || n > INT32_MAX)
                return false;
            options.hasArea = true;
            options.area = int(n);
        } else {
            return false;
        }
    }
    return true;
}

// Returns a new layout that the caller must own, or null for text it does not understand.
GLayoutManager* parseLayout(const std::string& text)
{
    if (text == "border")
        return new BorderLayout();
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':'))
        parts.push_back(part);
    long long hgap = 0, vgap = 0;
    // The part count is tested first, so the indexing after it stays in bounds. "flow:h:5:" has
    // just three parts, as getline drops the empty end, and is refused.
    if (parts.size() != 4 || parts[0] != "flow" || (parts[1] != "h" && parts[1] != "v") || !parseInt(parts[2], hgap) ||
        !parseInt(parts[3], vgap) || hgap < INT32_MIN || hgap > INT32_MAX || vgap < INT32_MIN || vgap > INT32_MAX)
        return nullptr;
    return new FlowLayout(parts[1] == "v", 0, 0, int(hgap), int(vgap));
}

// The environment's hook is set to a plain function, which cannot capture the local form, so the
// form's address is passed through this variable. It is valid only while cmdGcLayout runs.
TWinControl* g_hostWindow = nullptr;
TWinControl* hostWindow()
{
    return g_hostWindow;
}

int cmdGcLayout(const Args& args)
{
    if (args.size() < 2)
        return usage("gc-layout");
    GSize size;
    if (!parseSize(args[0], size))
        return usage("gc-layout");
    // Held by the smart pointer until the panel takes it, so the early returns during argument
    // parsing do not leak it.
    std::unique_ptr<GLayoutManager> layout(parseLayout(args[1]));
    if (!layout)
        return fail("unknown layout '" + args[1] + "'");
    bool askWfh = false, askHfw = false;
    long long wfh = 0, hfw = 0;
    std::vector<ChildOptions> childOptions;
    for (std::size_t i = 2; i < args.size(); ++i) {
        // When --wfh or --hfw is the last argument it has no value, fails this test and is
        // reported as a bad child.
        if (args[i] == "--wfh" && i + 1 < args.size()) {
            if (!parseInt(args[++i], wfh) || wfh < INT32_MIN || wfh > INT32_MAX)
                return usage("gc-layout");
            askWfh = true;
        } else if (args[i] == "--hfw" && i + 1 < args.size()) {
            if (!parseInt(args[++i], hfw) || hfw < INT32_MIN || hfw > INT32_MAX)
                return usage("gc-layout");
            askHfw = true;
        } else {
            ChildOptions options;
            if (!parseChild(args[i], options))
                return fail("bad child '" + args[i] + "'");
            childOptions.push_back(options);
        }
    }

    // The form is declared before the panel's block and so outlives the panel and its children.
    // The hook must be in place before gcHostWindow() is called for the panel's native parent.
    TForm host(nullptr);
    g_hostWindow = &host;
    gcEnv().hostWindow = &hostWindow;
    {
        GcPanel panel(nullptr, layout.release());
        // Layout is held off while children are added and the size is set. It is switched on again
        // before the first query, so the answers are for the finished panel.
        panel.setLayoutEnabled(false);
        panel.setNativeParent(gcHostWindow());
        std::vector<GcComponent*> children;
        for (const ChildOptions& options : childOptions) {
            // The children are created with the panel as owner and are not deleted here. The raw
            // pointers are kept for printing and must not be used after the panel's block ends.
            GcComponent* child =
                options.hasArea ? new AreaComponent(&panel, options.area) : new GcComponent(&panel);
            child->setPreferredSize(options.preferred);
            child->setSizeRange(options.range);
            child->setLayoutRegion(BorderLayoutRegion(options.region));
            if (options.hidden)
                child->hide();
            // Every child gets the same starting rectangle, whatever its preferred size, before
            // the layout is enabled.
            child->setBounds(0, 0, 1, 1);
            panel.add(child);
            children.push_back(child);
        }
        panel.setSize(size);
        panel.setLayoutEnabled(true);
        const GSize pref = panel.getPreferredSize();
        std::printf("pref %d %d\n", pref.width, pref.height);
        // The trade-offs are printed in a fixed order, wfh before hfw, however they were ordered
        // on the command line.
        if (askWfh)
            std::printf("wfh %d\n", panel.widthForHeight(int(wfh)));
        if (askHfw)
            std::printf("hfw %d\n", panel.heightForWidth(int(hfw)));
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Bounds are kept as edges and printed as left, top, width and height: edges 10, 20,
            // 60, 50 print as 10 20 50 30. The index follows the order of the CHILD arguments.
            const GRect b = children[i]->getBounds();
            std::printf("child %zu %d %d %d %d\n", i, b.left, b.top, b.right - b.left, b.bottom - b.top);
        }
        // The panel lets go of the form's window while both still exist.
        panel.setNativeParent(nullptr);
    }
    // The hook and the variable are cleared before the form goes out of scope, so no pointer to a
    // destroyed window stays in the shared environment.
    gcEnv().hostWindow = nullptr;
    g_hostWindow = nullptr;
    return 0;
}

// --- gbitmap ------------------------------------------------------------------

bool saveBitmap(const std::string& path, const GBitmap& bitmap, std::string& error)
{
    const GSize s = bitmap.getSize();
    // The map is built straight from the bitmap's pixels and size, with no separate row length, so
    // rows are taken to follow each other without gaps.
    const PixMapARGB32 map(bitmap.pixels(), s.width, s.height);
    return savePPM(path, map, error);
}

int cmdGBitmap(const Args& args)
{
    if (args.size() != 3)
        return usage("gbitmap");
    std::string error;
    std::unique_ptr<PixMapARGB32> image = loadPixMap(args[0], error);
    if (!image)
        return fail(error);
    const std::string& op = args[1];
    try {
        // The picture is made at the image's own size, so the copy into its background layer fills
        // it and the crop limits below can be tested against the image.
        GH::Picture picture(image->size());
        picture.background()->image()->copyFrom(*image);
        std::unique_ptr<GBitmap> result;
        if (op == "rotate") {
            const GBitmap whole(picture);
            result.reset(whole.makeRotatedCopy());
        } else if (op.rfind("crop=", 0) == 0) {
            GRect rect;
            if (!parseRect(op.substr(5), rect))
                return usage("gbitmap");
            // Right and bottom are exclusive, so they may equal the picture's size. For a 100x80
            // picture 0,0,100,80 is the whole of it and 0,0,101,80 is refused.
            if (rect.left < 0 || rect.top < 0 || rect.right > image->width() || rect.bottom > image->height() ||
                rect.left >= rect.right || rect.top >= rect.bottom)
                return fail("crop: the rectangle must lie inside the " + std::to_string(image->width()) + "x" +
                            std::to_string(image->height()) + " picture and not be empty");
            result.reset(new GBitmap(picture, rect));
        } else if (op.rfind("draw=", 0) == 0) {
            GSize target;
            if (!parseSize(op.substr(5), target) || target.width <= 0 || target.height <= 0)
                return usage("gbitmap");
            // This path draws the component bitmap through the canvas, as a graphic, instead of
            // reading its pixels directly. The drawn result is then copied back so that all three
            // operations end in one GBitmap to save.
            GBitmap source(picture);
            TBitmap dib;
            // The copy below takes 4 bytes for each pixel, which holds only for this pixel format.
            dib.SetPixelFormat(pf32bit);
            dib.SetSize(target.width, target.height);
            dib.GetCanvas()->StretchDraw(TRect(0, 0, target.width, target.height), &source);
            result.reset(new GBitmap(target.width, target.height));
            // Going through GetScanLine for each row keeps the copy independent of the order in
            // which the DIB stores its rows. The 64-bit offset avoids overflow on large targets.
            for (int y = 0; y < target.height; ++y)
                std::memcpy(result->pixels() + int64_t(y) * target.width * 4, dib.GetScanLine(y),
                            std::size_t(target.width) * 4);
        } else {
            return usage("gbitmap");
        }
        if (!saveBitmap(args[2], *result, error))
            return fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
    return 0;
}

// --- gc-events ----------------------------------------------------------------

// Prints every base hook it gets, then does what the base does.
class EventComponent : public GcComponent {
public:
    // Each override prints before it calls the base, so if a base handler triggers another hook,
    // that hook's line follows the line of the one that caused it.
    explicit EventComponent(GcContainer* owner) : GcComponent(owner) {}
    void mouseEntered() override
    {
        std::printf("mouseEntered\n");
        GcComponent::mouseEntered();
    }
    void mouseLeft() override
    {
        std::printf("mouseLeft\n");
        GcComponent::mouseLeft();
    }
    void mouseMove(TShiftState shift, const GPoint& p) override
    {
        std::printf("mouseMove %d,%d\n", p.x, p.y);
        GcComponent::mouseMove(shift, p);
    }
    void mouseDown(TShiftState shift, const GPoint& p) override
    {
        std::printf("mouseDown %d,%d\n", p.x, p.y);
        GcComponent::mouseDown(shift, p);
    }
    void mouseUp(TShiftState shift, const GPoint& p) override
    {
        std::printf("mouseUp %d,%d\n", p.x, p.y);
        GcComponent::mouseUp(shift, p);
    }
    void clicked(TShiftState shift, const GPoint& p) override
    {
        std::printf("clicked %d,%d\n", p.x, p.y);
        GcComponent::clicked(shift, p);
    }
    void doubleClicked() override
    {
        std::printf("doubleClicked\n");
        GcComponent::doubleClicked();
    }
};

// Turns script steps into input events with a made-up clock, so the spacing between presses does
// not depend on how fast the program runs. Button events carry the position of the last move.
class EventFeeder {
public:
    void move(const TPoint& p)
    {
        m_at = p;
        post(plat::InputEvent::Type::Move, 600);
    }
    void down(uint32_t after) { post(plat::InputEvent::Type::ButtonDown, after); }
    void up(uint32_t after) { post(plat::InputEvent::Type::ButtonUp, after); }

private:
    void post(plat::InputEvent::Type type, uint32_t after)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = m_at.x;
        e.y = m_at.y;
        // The clock moves on by the given step and the event gets the new value. From 1000, a
        // move, a down and an up are stamped 1600, 2200 and 2250.
        e.time = (m_time += after);
        plat::postInput(e);
    }

    TPoint m_at;
    uint32_t m_time = 1000;
};

int cmdGcEvents(const Args& args)
{
    if (args.size() != 1)
        return usage("gc-events");
    const std::vector<std::string> steps = scriptSteps(args[0]);
    Application->Initialize();
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(40, 30, 320, 240);
    // SetBounds gives the outer size; setting the client size afterwards makes the usable area
    // 320x240 even if the window has a frame.
    form.SetClientWidth(320);
    form.SetClientHeight(240);
    form.Show();
    // Lets the messages from showing the form be handled before the component is attached to it.
    Application->ProcessMessages();
    EventFeeder feeder;
    {
        // The inner block ends the component's life before the form's, which it uses as native
        // parent.
        EventComponent component(nullptr);
        component.setBounds(10, 10, 100, 50);
        component.setNativeParent(&form);
        Application->ProcessMessages();
        std::fflush(stdout);
        for (const std::string& step : steps) {
            if (step.rfind("move ", 0) == 0) {
                std::vector<int32_t> xy;
                if (!parseInt32List(step.substr(5), ',', 2, xy))
                    return fail("move takes X,Y");
                // Script positions are relative to the form's client area, while the events are
                // posted in screen coordinates. The component covers x 10 to 109 and y 10 to 59 of
                // that area.
                feeder.move(form.ClientToScreen(TPoint(xy[0], xy[1])));
            } else if (step == "down") {
                feeder.down(600);
            } else if (step == "up") {
                feeder.up(50);
            } else if (step == "dbl") {
                // A second press soon after the first at the same place.
                feeder.down(600);
                // The second press comes 60 after the first: 30 to the release and 30 more. With
                // separate steps, "down; up; down" puts 650 between the presses.
                feeder.up(30);
                feeder.down(30);
                feeder.up(30);
            } else {
                return fail("unknown step '" + step + "'");
            }
            // Handling the messages after every step makes its hooks print before the next step is
            // posted. The flush keeps those lines ahead of an error that a later step may write to
            // stderr.
            Application->ProcessMessages();
            std::fflush(stdout);
        }
        component.setNativeParent(nullptr);
    }
    return 0;
}

// --- gc-cursor ----------------------------------------------------------------

bool parseCode(const std::string& text, GMouseCursorIcon& code)
{
    long long n = 0;
    // The range is that of a signed byte, tested before the cast so that 200 is refused and not
    // turned into another code.
    if (!parseInt(text, n) || n < -128 || n > 127)
        return false;
    code = GMouseCursorIcon(n);
    return true;
}

int cmdGcCursor(const Args& args)
{
    // Arguments are sorted into two lists first and acted on later. Registrations therefore take
    // effect before any cursor is shown, even when --register stands last, and a malformed
    // argument stops the command before it changes anything.
    std::vector<GMouseCursorIcon> codes;
    std::vector<std::pair<GMouseCursorIcon, std::string>> registrations;
    for (std::size_t i = 0; i < args.size(); ++i) {
        GMouseCursorIcon code = 0;
        if (args[i] == "--register" && i + 1 < args.size()) {
            const std::string& entry = args[++i];
            // The first equals sign splits the entry, so the name may itself contain one.
            const auto eq = entry.find('=');
            if (eq == std::string::npos || !parseCode(entry.substr(0, eq), code))
                return usage("gc-cursor");
            registrations.emplace_back(code, entry.substr(eq + 1));
        } else if (parseCode(args[i], code)) {
            codes.push_back(code);
        } else {
            return usage("gc-cursor");
        }
    }
    // The module is set up with the program's instance before the first cursor call.
    initAppModule(plat::programInstance());
    for (const auto& r : registrations)
        std::printf("register %d %d\n", int(r.first), registerMouseCursor(r.first, r.second.c_str()) ? 1 : 0);
    // A cursor that cannot be set is shown as 0 in the output; the exit code stays 0.
    for (GMouseCursorIcon code : codes)
        std::printf("%d %d\n", int(code), setMouseCursor(code) ? 1 : 0);
    return 0;
}

const Command kCommands[] = {
    {"gc-layout", "WxH border|flow:h|v:HGAP:VGAP [--wfh H] [--hfw W] CHILD...",
     "a panel of that size and layout with children PWxPH[,r=MINW:MAXW:MINH:MAXH][,at=R][,hidden][,area=A]; prints "
     "its preferred size, the asked trade-offs and every child's bounds",
     cmdGcLayout},
    {"gbitmap", "IN rotate|crop=L,T,R,B|draw=WxH OUT.ppm",
     "a component bitmap of IN turned clockwise, cropped from IN as a picture, or drawn stretched into a WxH DIB",
     cmdGBitmap},
    {"gc-events", "STEPS",
     "a 100x50 component at (10,10) of a 320x240 window; runs STEPS (move X,Y; down; up; dbl) and prints the "
     "component's mouse hooks",
     cmdGcEvents},
    {"gc-cursor", "CODE... [--register CODE=NAME]...",
     "registers the cursor names, then shows the cursor of each code; prints 1 or 0 for each", cmdGcCursor},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
