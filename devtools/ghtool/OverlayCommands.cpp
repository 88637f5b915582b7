// ghtool subcommands over the tools' overlays and shared operations: shapes
// drawn into a block of a picture window at a zoom and scroll position, an
// overlay driven step by step with what each step invalidates, and the
// position text, the pixel snap and the layer pick of the tools.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BrushArgs.h"
#include "GhTool.h"
#include "Layer.h"
#include "OverlayObject.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "ToolHost.h"
#include "ToolMode.h"
#include "ViewRecords.h"

namespace ghtool {
namespace {

// Only the address of this byte matters: cast to a TPicFrame pointer, it is a non-null handle for
// the one window that WindowHost stands for. There is no frame behind it, so it must never be
// dereferenced; WindowHost's own overrides leave their frame parameter unnamed and unread.
char g_windowToken;
TPicFrame* const kWindow = reinterpret_cast<TPicFrame*>(&g_windowToken);

// A tool that only holds a brush, current while an outline is drawn.
class OutlineTool : public ToolMode {
public:
    // The brush may be null: the snap command builds this tool without one.
    explicit OutlineTool(GH::Brush* brush) : ToolMode(brush) {}
    ToolModeID id() const override { return ToolPaintBrush; }
    uint8_t category() const override { return ToolCategoryPainting; }
    GString name() const override { return "Paint"; }
};

// One picture window at a zoom and scroll position, client W × H; what is
// invalidated is gathered, clipped to the client.
class WindowHost : public ToolHost {
public:
    // Constructing a host installs it as the current tool host and keeps the one it replaced,
    // which the destructor puts back. Hosts must therefore be destroyed in the reverse order of
    // their construction, which locals on the stack ensure.
    WindowHost(double zoom, const GPoint& scroll, const GSize& client, bool window)
        : m_zoom(zoom), m_scroll(scroll), m_client(client), m_window(window)
    {
        m_previous = setToolHost(this);
    }
    ~WindowHost() override { setToolHost(m_previous); }
    // Without a window (--no-window) this is null, while zoom and pictureToClient go on answering
    // with the same numbers.
    TPicFrame* activePictureFrame() override { return m_window ? kWindow : nullptr; }
    void brushChanged() override {}
    BrushSrv* brushSrv() override { return nullptr; }
    void invalidate(TPicFrame*, const GRect& rect) override
    {
        // The rectangle is cut to the client first, so one wholly outside leaves no trace.
        const GRect r = rect.intersected(GRect(0, 0, m_client.width, m_client.height));
        if (r.isEmpty())
            return;
        // The first rectangle is taken as it is; later ones grow it to a bounding rectangle. Two
        // small areas in opposite corners thus come out as one that also covers the space between
        // them.
        if (invalid.isEmpty())
            invalid = r;
        else
            invalid = invalid.united(r);
    }
    GPoint pictureToClient(TPicFrame*, const P2D& p) override
    {
        // Scales first, then subtracts the scroll, which is in window pixels. The result is cut
        // toward zero, not down: at zoom 2 with scroll 5, x = 1.25 gives 2.5 - 5 = -2.5 and so -2,
        // where a floor would give -3.
        return GPoint(int32_t(std::trunc(p.x * m_zoom - m_scroll.x)), int32_t(std::trunc(p.y * m_zoom - m_scroll.y)));
    }
    double zoom(TPicFrame*) override { return m_zoom; }
    GH::Picture* picture(TPicFrame*) override { return pictureShown; }
    ToolMode* currentTool() override { return tool.get(); }

    // Keeps growing until the caller resets it; the host never clears it itself.
    GRect invalid;
    std::unique_ptr<ToolMode> tool;
    // Not owned, and null unless the caller sets it.
    GH::Picture* pictureShown = nullptr;

private:
    double m_zoom;
    GPoint m_scroll;
    GSize m_client;
    bool m_window;
    // The host that was current before this one, held only to be restored.
    ToolHost* m_previous;
};

// Prints the four edges, not a position and a size, and one word for an empty rectangle whatever
// its coordinates.
std::string rectText(const GRect& r)
{
    if (r.isEmpty())
        return "empty";
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool parseP2D(const std::string& text, P2D& p)
{
    double v[2];
    // On a bad text p keeps its old value.
    if (!parseDoubles(text, v, 2))
        return false;
    p = P2D(v[0], v[1]);
    return true;
}

// Reads points separated by semicolons, as in 1,2;3,4. A single bad part fails the whole list, and
// points then holds those read before it, so callers must not use the vector after a false return.
bool parsePoints(const std::string& text, std::vector<GPoint>& points)
{
    points.clear();
    for (const std::string& part : splitText(text, ';')) {
        GPoint p;
        if (!parsePoint(part, p))
            return false;
        points.push_back(p);
    }
    return !points.empty();
}

// The common options: --zoom Z --scroll X,Y, and --block / --client.
struct ViewOptions {
    double zoom = 1.0;
    GPoint scroll;
    // The block and the client have no useful default: each command tests the one it needs after
    // parsing and prints its usage when it was not given.
    GRect block;
    GSize client;
    bool noWindow = false;
};

// Reads the option at i. On success i is left on the last word used, so the caller's own ++i moves
// to the next option: with --zoom 2 at words 0 and 1, i becomes 1 here and 2 in the loop. On
// failure i is unchanged, but o may already hold a rejected number, so the callers give up at
// once.
bool parseViewOption(const Args& args, std::size_t& i, ViewOptions& o)
{
    const std::string& a = args[i];
    // The last word has no value after it, so only the flag can stand here. The assignment inside
    // the condition sets the flag and yields true.
    if (i + 1 >= args.size())
        return a == "--no-window" && (o.noWindow = true);
    if (a == "--zoom" && parseDouble(args[i + 1], o.zoom) && o.zoom > 0 && o.zoom <= 100) {
        ++i;
        return true;
    }
    if (a == "--scroll" && parsePoint(args[i + 1], o.scroll)) {
        ++i;
        return true;
    }
    std::vector<int32_t> v;
    // Position and size come in, edges are stored: 10,20,64,32 becomes 10,20,74,52. The position
    // may be negative, as only the size is checked; its limit of 4096 a side also bounds the
    // buffer that overlay-draw allocates.
    if (a == "--block" && parseInt32List(args[i + 1], ',', 4, v) && v[2] > 0 && v[3] > 0 && v[2] <= 4096 &&
        v[3] <= 4096) {
        o.block = GRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
        ++i;
        return true;
    }
    if (a == "--client" && parseInt32List(args[i + 1], ',', 2, v) && v[0] > 0 && v[1] > 0) {
        o.client = GSize(v[0], v[1]);
        ++i;
        return true;
    }
    // The flag takes no value, so i stays where it is.
    if (a == "--no-window") {
        o.noWindow = true;
        return true;
    }
    return false;
}

// A brush of the tip at a size, for the outline.
GH::Brush* outlineBrush(const std::string& tipPath, const std::string& sizeText, std::string& error)
{
    long long size = 0;
    if (!parseInt(sizeText, size) || size < 1 || size > 2000) {
        error = "an outline's size is 1 to 2000";
        return nullptr;
    }
    // The brush is built from the same words a command line would carry, so parseBrushArg does the
    // reading of the tip and the size.
    Args words = {"--tip", tipPath, "size=" + std::to_string(size)};
    std::size_t pos = 0;
    // Gives up the smart pointer's ownership and returns a raw pointer. Null means failure, with
    // the reason in error, and callers test for it before they use the brush.
    return parseBrushArg(words, pos, error).release();
}

// overlay-draw --zoom Z --scroll X,Y --block L,T,W,H SHAPE... OUT.pam
int cmdOverlayDraw(const Args& args)
{
    ViewOptions o;
    std::size_t i = 0;
    // Options must come before the shapes: the first word without a leading -- ends them.
    for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i)
        if (!parseViewOption(args, i, o))
            return usage("overlay-draw");
    // One word must be left for the output path. With no shapes before it the command still runs
    // and writes the bare background.
    if (o.block.isEmpty() || i >= args.size())
        return usage("overlay-draw");
    const std::string out = args.back();
    // The client is made far larger than a block, since this command reports no invalidation and
    // needs no clipping to a real window.
    WindowHost host(o.zoom, o.scroll, GSize(1 << 20, 1 << 20), true);
    PixMapARGB32 buffer(o.block.size());
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x) {
            // The background depends on window coordinates, not on the position in the buffer, so
            // the same window pixel has the same colour in whichever block it falls. At window
            // 10,20 red is 5 * 30 = 150, green is 260 & 255 = 4 and blue is 70, with full alpha.
            const int wx = o.block.left + x, wy = o.block.top + y;
            buffer.argb()[y * buffer.width() + x] = 0xFF000000u | uint32_t((5 * (wx + wy)) & 255) << 16 |
                                                   uint32_t((13 * wy) & 255) << 8 | uint32_t((7 * wx) & 255);
        }
    RenderBlock block;
    block.blockPos = GPoint(o.block.left, o.block.top);
    block.blockBuffer = &buffer;
    const GRect blockRect(0, 0, buffer.width(), buffer.height());
    std::string error;
    // The last word is the output path and is never read as part of a shape.
    const std::size_t end = args.size() - 1;
    while (i < end) {
        const std::string kind = args[i++];
        // True when n more words remain before the output path. It is tested ahead of each args[i]
        // access, so a shape cut short ends in the usage text instead of taking the path as a
        // coordinate.
        auto need = [&](std::size_t n) { return i + n <= end; };
        std::unique_ptr<OverlayObject> overlay;
        GPoint a, b;
        if ((kind == "line" || kind == "rect" || kind == "ellipse") && need(2) && parsePoint(args[i], a) &&
            parsePoint(args[i + 1], b)) {
            i += 2;
            if (kind == "line") {
                auto* line = new LineOvOb;
                // The unique_ptr takes the object before anything else is called on it; the raw
                // pointer remains only to reach the methods of the derived type.
                overlay.reset(line);
                line->setLine(a, b);
            } else {
                auto* rect = new RectOvOb;
                overlay.reset(rect);
                rect->setEllipse(kind == "ellipse");
                rect->setRect(a, b);
            }
        } else if (kind == "polygon" && need(1)) {
            std::vector<GPoint> points;
            if (!parsePoints(args[i++], points))
                return usage("overlay-draw");
            auto* polygon = new PolygonOvOb;
            overlay.reset(polygon);
            polygon->addPoints(points.data(), points.data() + points.size());
        } else if (kind == "clone" && need(1)) {
            P2D p;
            if (!parseP2D(args[i++], p))
                return usage("overlay-draw");
            auto* clone = new CloneSrcOvOb;
            overlay.reset(clone);
            clone->setPosition(p);
        } else if (kind == "outline" && need(3)) {
            P2D p;
            if (!parseP2D(args[i], p))
                return usage("overlay-draw");
            GH::Brush* brush = outlineBrush(args[i + 1], args[i + 2], error);
            if (!brush)
                return fail(error);
            i += 3;
            // The tool is made current before the outline is set up and drawn, so currentTool()
            // answers with a tool holding the same brush. It stays in the host after this shape,
            // until another outline replaces it.
            host.tool = std::make_unique<OutlineTool>(brush);
            auto* outline = new BrushOutlineOvOb;
            overlay.reset(outline);
            outline->setBrush(brush);
            outline->setPosition(p);
        } else if (kind == "primitive" && need(2)) {
            // A primitive bypasses the overlays and works on the buffer directly. Its numbers are
            // buffer coordinates, so neither zoom, scroll nor block position applies, and it is
            // reported as drawn without a visibility or bounds test.
            const std::string shape = args[i];
            std::vector<int32_t> v;
            if (!parseInt32List(args[i + 1], ',', 4, v))
                return usage("overlay-draw");
            i += 2;
            // Unlike --block, the last two numbers are the right and bottom edges.
            const ClipRect r(v[0], v[1], v[2], v[3]);
            if (shape == "line")
                buffer.invertLine(r);
            else if (shape == "rect")
                buffer.invertRectOutline(r);
            else if (shape == "ellipse")
                buffer.invertEllipse(r);
            else
                return usage("overlay-draw");
            std::printf("bounds=%d,%d,%d,%d drawn=1\n", r.left, r.top, r.right, r.bottom);
            continue;
        } else {
            return usage("overlay-draw");
        }
        // The drawing pass's rule.
        const GRect bounds = overlay->bounds();
        // Bounds are in window coordinates and are moved into the block's before the test. With a
        // block at 100,50 of 64 by 64, bounds 90,60,110,80 become -10,10,10,30, which overlap
        // 0,0,64,64, so the overlay is drawn.
        const bool drawn = overlay->isVisible() && !(bounds - block.blockPos).intersected(blockRect).isEmpty();
        if (drawn)
            overlay->drawAndRemember(block);
        // Printed for skipped overlays too, with the bounds still in window coordinates.
        std::printf("bounds=%s drawn=%d\n", rectText(bounds).c_str(), drawn ? 1 : 0);
    }
    return savePAM(out, buffer, error) ? 0 : fail(error);
}

// overlay-steps --zoom Z --scroll X,Y --client W,H [--no-window] STEP...
int cmdOverlaySteps(const Args& args)
{
    ViewOptions o;
    std::size_t i = 0;
    for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i)
        if (!parseViewOption(args, i, o))
            return usage("overlay-steps");
    if (o.client.width <= 0)
        return usage("overlay-steps");
    WindowHost host(o.zoom, o.scroll, o.client, !o.noWindow);
    // Declared after the host, so it is destroyed first, while the host is still installed and its
    // tool still exists.
    std::unique_ptr<OverlayObject> overlay;
    std::string error;
    for (; i < args.size(); ++i) {
        const std::vector<std::string> w = splitText(args[i], ' ');
        const std::string& verb = w[0];
        std::printf("> %s\n", args[i].c_str());
        // Cleared ahead of each step, so the area printed at the end belongs to that step alone.
        host.invalid = GRect();
        GPoint a, b;
        P2D p;
        long long n = 0;
        std::vector<GPoint> points;
        // These casts decide which verbs the current overlay accepts. A cast that does not fit, or
        // no overlay yet, gives null; the verb's branch is then passed over and the chain ends in
        // the bad step error.
        auto* line = dynamic_cast<LineOvOb*>(overlay.get());
        auto* rect = dynamic_cast<RectOvOb*>(overlay.get());
        auto* polygon = dynamic_cast<PolygonOvOb*>(overlay.get());
        auto* placed = dynamic_cast<PictureAlignedOvOb*>(overlay.get());
        if (verb == "new" && w.size() >= 2) {
            const std::string& kind = w[1];
            // The brush tool of an earlier outline is dropped for every kind, so a current tool
            // exists only after a new outline that was given a brush.
            host.tool.reset();
            if (kind == "line")
                overlay = std::make_unique<LineOvOb>();
            else if (kind == "rect")
                overlay = std::make_unique<RectOvOb>();
            else if (kind == "polygon")
                overlay = std::make_unique<PolygonOvOb>();
            else if (kind == "clone")
                overlay = std::make_unique<CloneSrcOvOb>();
            else if (kind == "outline") {
                auto outline = std::make_unique<BrushOutlineOvOb>();
                // The four words are new, outline, the tip path and the size. With any other count
                // the outline is made without a brush and the host has no current tool.
                if (w.size() == 4) {
                    GH::Brush* brush = outlineBrush(w[2], w[3], error);
                    if (!brush)
                        return fail(error);
                    host.tool = std::make_unique<OutlineTool>(brush);
                    outline->setBrush(brush);
                }
                overlay = std::move(outline);
            } else
                return fail("bad step: " + args[i]);
        } else if (verb == "line" && line && w.size() == 3 && parsePoint(w[1], a) && parsePoint(w[2], b)) {
            line->setLine(a, b);
        } else if (verb == "end" && line && w.size() == 2 && parsePoint(w[1], b)) {
            line->setEnd(b);
        } else if (verb == "rect" && rect && w.size() == 3 && parsePoint(w[1], a) && parsePoint(w[2], b)) {
            rect->setRect(a, b);
        } else if (verb == "ellipse" && rect && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            rect->setEllipse(w[1] == "1");
        } else if (verb == "add" && polygon && w.size() == 2 && parsePoint(w[1], a)) {
            polygon->addPoint(a);
        } else if (verb == "points" && polygon && w.size() == 2 && parsePoints(w[1], points)) {
            // Passed as a begin and end pointer pair, the end being one past the last point.
            // parsePoints has already refused an empty list.
            polygon->addPoints(points.data(), points.data() + points.size());
        } else if (verb == "truncate" && polygon && w.size() == 2 && parseInt(w[1], n) && n >= 0 && n <= INT32_MAX) {
            // The number is read as a long long and checked against the int range before the cast,
            // so a large value is a bad step and not a wrapped count.
            polygon->truncate(int(n));
        } else if (verb == "clear" && polygon && w.size() == 1) {
            polygon->clear();
        } else if (verb == "last" && polygon && w.size() == 2 && parsePoint(w[1], a)) {
            polygon->setLastPoint(a);
        } else if (verb == "poly" && polygon && w.size() == 2 && parsePoints(w[1], points)) {
            GPolygon shape;
            for (const GPoint& q : points)
                shape.push_back(q);
            polygon->setPolygon(shape);
        } else if (verb == "pos" && placed && w.size() == 2 && parseP2D(w[1], p)) {
            placed->setPosition(p);
        } else if (verb == "visible" && overlay && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            overlay->setVisible(w[1] == "1");
        } else if (verb == "update" && overlay && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            overlay->update(w[1] == "1");
        } else if (verb == "draw" && overlay && w.size() == 1) {
            // Draws into a throwaway buffer the size of the client; the pixels are never saved,
            // and the step serves only for what drawing changes in the overlay and the host,
            // printed below.
            PixMapARGB32 buffer(o.client);
            RenderBlock block;
            block.blockBuffer = &buffer;
            // The same test as in overlay-draw, without the shift, because this block covers the
            // client from 0,0. A hidden overlay or one outside the client is not drawn, and the
            // step still succeeds.
            if (overlay->isVisible() &&
                !overlay->bounds().intersected(GRect(0, 0, o.client.width, o.client.height)).isEmpty())
                overlay->drawAndRemember(block);
        } else {
            return fail("bad step: " + args[i]);
        }
        if (!overlay)
            continue;
        std::string last;
        if (polygon)
            last = " first=" + std::to_string(polygon->firstPoint().x) + "," + std::to_string(polygon->firstPoint().y) +
                   " lastpoint=" + std::to_string(polygon->lastPoint().x) + "," +
                   std::to_string(polygon->lastPoint().y) + " count=" + std::to_string(polygon->pointCount());
        // An untouched client prints as none, while an empty bounds or last rectangle prints as
        // empty.
        std::printf("visible=%d bounds=%s last=%s invalid=%s%s\n", overlay->isVisible() ? 1 : 0,
                    rectText(overlay->bounds()).c_str(), rectText(overlay->lastBounds()).c_str(),
                    host.invalid.isEmpty() ? "none" : rectText(host.invalid).c_str(), last.c_str());
    }
    return 0;
}

// tool-util position X,Y | snap ZOOM SX,SY WX,WY PW,PH | pick IN.rec X,Y
int cmdToolUtil(const Args& args)
{
    GPoint p;
    if (args.size() == 2 && args[0] == "position" && parsePoint(args[1], p)) {
        std::printf("\"%s\"\n", ToolMode::positionText(p).c_str());
        return 0;
    }
    if (args.size() == 5 && args[0] == "snap") {
        double zoom = 0;
        GPoint scroll, w;
        std::vector<int32_t> size;
        // Written as !(zoom > 0) so that a NaN is refused as well as zero and negative numbers.
        if (!parseDouble(args[1], zoom) || !(zoom > 0) || !parsePoint(args[2], scroll) || !parsePoint(args[3], w) ||
            !parseInt32List(args[4], ',', 2, size) || size[0] < 1 || size[1] < 1 || size[0] > 4096 || size[1] > 4096)
            return usage("tool-util");
        WindowHost host(zoom, scroll, GSize(1 << 20, 1 << 20), true);
        GH::Picture picture(GSize(size[0], size[1]));
        // The host only borrows the picture, a local of this block, and does not use it when it is
        // destroyed after it.
        host.pictureShown = &picture;
        // The picture pixel under the window point, the reverse of pictureToClient: at zoom 4 with
        // scroll 10,0, window 7,3 gives 17 / 4 = 4.25 and 3 / 4 = 0.75, cut to 4,0.
        const GPoint pic(int32_t(std::trunc((scroll.x + w.x) / zoom)), int32_t(std::trunc((scroll.y + w.y) / zoom)));
        OutlineTool tool(nullptr);
        const GPoint s = tool.snapToPixel(kWindow, w, pic);
        std::printf("snapped=%d,%d\n", s.x, s.y);
        return 0;
    }
    if (args.size() == 3 && args[0] == "pick" && parsePoint(args[2], p)) {
        // The 1 by 1 size is only a start, as the picture is loaded into this object next.
        GH::Picture picture(GSize(1, 1));
        std::string error;
        if (!loadPicture(args[1], picture, error))
            return fail(error);
        const GH::Layer* hit = ToolMode::pickLayerAt(&picture, p);
        // A null hit prints as -1. The active index is read after the pick, so it would show a
        // change the pick made to it.
        std::printf("hit=%d active=%d\n", hit ? hit->index() : -1, picture.activeLayerIndex());
        return 0;
    }
    return usage("tool-util");
}

// Each entry holds the name, the argument text, the help text and the function. The names are
// repeated in the usage() calls above, so renaming a command means changing both.
const Command kCommands[] = {
    {"overlay-draw", "--zoom Z --scroll X,Y --block L,T,W,H SHAPE... OUT.pam",
     "overlays drawn into a block of a window (SHAPE: line A B, rect A B, ellipse A B, polygon P;P..., clone X,Y, "
     "outline X,Y TIP.pgm SIZE, primitive line|rect|ellipse L,T,R,B)",
     cmdOverlayDraw},
    {"overlay-steps", "--zoom Z --scroll X,Y --client W,H [--no-window] STEP...",
     "one overlay driven step by step (new KIND, line, end, rect, ellipse, add, points, truncate, clear, last, poly, "
     "pos, visible, update, draw): visible, bounds, last bounds and what it invalidated",
     cmdOverlaySteps},
    {"tool-util", "position X,Y | snap ZOOM SX,SY WX,WY PW,PH | pick IN.rec X,Y",
     "the tools' position text, pixel snap and layer pick", cmdToolUtil},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
