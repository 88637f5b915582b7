// ghtool subcommands over the picture view: a picture window's passes into a
// DIB section or the back buffer, thumbnails into a pixel map, and scrolling
// the back buffer as a window does.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BlockRenderers.h"
#include "Config.h"
#include "DisplayGamma.h"
#include "GCanvas.h"
#include "GException.h"
#include "GhTool.h"
#include "MonitorGamma.h"
#include "OverlayObject.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureKinds.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatGdi.h"
#include "ViewEffect.h"
#include "ViewRecords.h"

namespace ghtool {
namespace {

// Renders pictures through GH::PictureView and saves the pixels as PPM files, as three ghtool
// commands. They load the input with loadViewPicture, get its view from PictureView::of, fill in a
// request and let the view draw. Frame requests with a canvas draw into a DibTarget, those without
// one into the view's back buffer, and thumbnails go into a pixel map. The commands set the global
// theConfig before rendering, with gamma off unless --gamma is given, so option parsing has to
// come before the view is used.
constexpr uint32_t kMarker = 0xFFFF00FFu;  // shows every pixel nobody wrote

// A 32-bit top-down DIB section selected into a memory DC, with a canvas on it.
class DibTarget {
public:
    // Failure is not thrown: a handle that could not be made leaves m_old at 0, and callers have
    // to ask ok() before they draw or save.
    DibTarget(int32_t width, int32_t height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        // The negative height makes row 0 the top row in memory. At 32 bits a row is exactly width
        // * 4 bytes with no padding, so the bits can be treated as one run of width * height
        // pixels.
        info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        m_dc = CreateCompatibleDC(0);
        // SelectObject returns the object it replaced, so a non-zero m_old also serves as the sign
        // that bitmap and DC are both there and joined.
        if (m_bitmap && m_dc)
            m_old = SelectObject(m_dc, m_bitmap);
        m_canvas = std::make_unique<GCanvas>(m_dc);
        if (ok())
            std::fill_n(static_cast<uint32_t*>(m_bits), int64_t(width) * height, kMarker);
    }
    ~DibTarget()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back in first.
        if (m_old)
            SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    // The object owns GDI handles that its destructor deletes; a copy would delete them twice.
    DibTarget(const DibTarget&) = delete;
    DibTarget& operator=(const DibTarget&) = delete;

    bool ok() const { return m_old != 0 && m_bits; }
    GCanvas* canvas() { return m_canvas.get(); }
    bool save(const std::string& path, std::string& error)
    {
        // GDI may batch drawing calls, so they are flushed before the bits are read directly from
        // memory.
        GdiFlush();
        PixMapARGB32 map(m_bits, m_width, m_height);
        return savePPM(path, map, error);
    }

private:
    int32_t m_width, m_height;
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0;
    void* m_bits = nullptr;
    std::unique_ptr<GCanvas> m_canvas;
};

// Fills its part of each block with one colour; its bounds are a fixed view
// rectangle.
class TestOverlay : public OverlayObject {
public:
    TestOverlay(const GRect& rect, uint32_t colour) : m_rect(rect), m_colour(colour) { setVisible(true); }
    GRect bounds() const override { return m_rect; }

protected:
    void draw(const RenderBlock& block) override
    {
        GColor c;
        c.setARGB(m_colour);
        // Moves the rectangle from view to block coordinates: a left edge of 100 in a block at x
        // 64 becomes 36. It is not clipped here, so fillRect can get edges below zero or past the
        // block.
        block.blockBuffer->fillRect(m_rect - block.blockPos, c);
    }

private:
    GRect m_rect;
    uint32_t m_colour;
};

// Halves red, green and blue of the displayed pixels inside its rectangle.
class TestViewEffect : public ViewEffect {
public:
    explicit TestViewEffect(const GRect& rect) : ViewEffect(rect) {}
    bool applyToBlock(const GRect& part, PixMapARGB32& block) override
    {
        // Bounds the loops to the block, since the pixels are written through a raw pointer. An
        // empty intersection runs no rows.
        const GRect r = part.intersected(GRect(block.size()));
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* p = block.argb() + int64_t(y) * block.width();
            // One shift halves the three channels together, and the mask drops the bit that slides
            // in from the neighbouring channel: 0xFF804020 becomes 0xFF402010. Alpha is kept as it
            // was.
            for (int x = r.left; x < r.right; ++x)
                p[x] = (p[x] & 0xFF000000u) | (p[x] >> 1 & 0x7F7F7Fu);
        }
        return true;
    }
};

bool parseHexColour(const std::string& text, uint32_t& colour)
{
    // With exactly six hex digits established, strtoul cannot meet a sign, a prefix or an
    // overflow. The top byte of the result is 0, and callers add the alpha of 0xFF themselves.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    colour = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

bool parseClientSize(const std::string& text, GSize& size)
{
    std::vector<int32_t> v;
    // The product is taken in 64 bits so that two large counts cannot overflow. 8192,8192 is
    // exactly 2^26 and still passes; at 4 bytes a pixel that is 256 MiB.
    if (!parseInt32List(text, ',', 2, v) || v[0] <= 0 || v[1] <= 0 || int64_t(v[0]) * v[1] > (int64_t(1) << 26))
        return false;
    size = GSize(v[0], v[1]);
    return true;
}

bool parseCommaPoint(const std::string& text, GPoint& p)
{
    std::vector<int32_t> v;
    if (!parseInt32List(text, ',', 2, v))
        return false;
    p = GPoint(v[0], v[1]);
    return true;
}

// The four numbers are stored as given, with no check of their order. cmdViewFrame relies on this
// for --shape, where the last two are a width and a height.
bool parseCommaRect(const std::string& text, GRect& r)
{
    std::vector<int32_t> v;
    if (!parseInt32List(text, ',', 4, v))
        return false;
    r = GRect(v[0], v[1], v[2], v[3]);
    return true;
}

// A picture record, or an image as a one-layer picture.
std::unique_ptr<GH::Picture> loadViewPicture(const std::string& path, std::string& error)
{
    // A placeholder size for loadPicture to load into. If that fails the object is dropped and a
    // new one is made in the size of the image.
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    std::string recordError;
    if (loadPicture(path, *picture, recordError))
        return picture;
    std::unique_ptr<PixMapARGB32> image = loadPixMap(path, error);
    if (!image) {
        // The right side is built from the image loader's message before error is overwritten, so
        // both reasons end up in the text.
        error = recordError + "; nor an image: " + error;
        return nullptr;
    }
    picture = std::make_unique<GH::Picture>(image->size());
    picture->background()->image()->copyFrom(*image);
    return picture;
}

std::string rectText(const GRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The whole client as one back pass at a scroll position.
void backPass(GH::PictureView& view, GH::Picture& picture, const GSize& client, double zoom, const GPoint& scroll,
              const GRect& clip)
{
    FrameRenderRequest r;
    r.picture = &picture;
    r.clipRect = clip;
    r.clientSize = client;
    r.zoom = zoom;
    r.scrollX = scroll.x;
    r.scrollY = scroll.y;
    view.renderFrame(r);
}

int cmdViewFrame(const Args& args)
{
    if (args.size() < 3)
        return usage("view-frame");
    GSize client;
    if (!parseClientSize(args[1], client))
        return fail("W,H must be two positive counts of at most 2^26 pixels together");
    double zoom = 1.0;
    GPoint scroll;
    // The default clip is the whole client; the size is a positional argument and already known
    // here, so --clip can simply replace it.
    GRect clip(client);
    std::string pass = "frame";
    long long phase = 0;
    bool foregroundFlag = false;
    std::string foreground;
    std::vector<std::unique_ptr<TestOverlay>> overlays;
    std::vector<std::unique_ptr<TestViewEffect>> effects;
    std::vector<GRect> shapes;
    // Gamma is switched off first so that a run depends on its arguments alone; --gamma turns it
    // on again below.
    theConfig.gammaEnabled = false;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--fg-flag") {
            foregroundFlag = true;
            continue;
        }
        // The options from here on take a value, so a lone one at the end of the line is a usage
        // error.
        if (i + 1 >= args.size())
            return usage("view-frame");
        const std::string& v = args[++i];
        if (a == "--zoom") {
            if (!parseDouble(v, zoom) || !(zoom > 0))
                return fail("--zoom must be a positive number");
        } else if (a == "--scroll") {
            if (!parseCommaPoint(v, scroll))
                return fail("--scroll must be X,Y");
        } else if (a == "--clip") {
            if (!parseCommaRect(v, clip))
                return fail("--clip must be L,T,R,B");
        } else if (a == "--pass") {
            if (v != "frame" && v != "back" && v != "selection")
                return fail("--pass must be frame, back or selection");
            pass = v;
        } else if (a == "--phase") {
            // The range check matters because the phase is narrowed to int32_t when the request is
            // filled.
            if (!parseInt(v, phase) || phase < INT32_MIN || phase > INT32_MAX)
                return fail("--phase must be a 32-bit integer");
        } else if (a == "--surround") {
            uint32_t c = 0;
            if (!parseHexColour(v, c))
                return fail("--surround must be RRGGBB");
            theConfig.surroundColor.setARGB(0xFF000000u | c);
        } else if (a == "--gamma") {
            double g[3];
            if (!parseDoubles(v, g, 3))
                return fail("--gamma must be R,G,B");
            theConfig.gammaEnabled = true;
            theConfig.gammaRed = g[0];
            theConfig.gammaGreen = g[1];
            theConfig.gammaBlue = g[2];
        } else if (a == "--overlay") {
            std::vector<std::string> parts = splitText(v, ',');
            GRect r;
            uint32_t c = 0;
            // The count is tested first, since the expressions after it index parts 0 to 4.
            if (parts.size() != 5 || !parseCommaRect(parts[0] + "," + parts[1] + "," + parts[2] + "," + parts[3], r) ||
                !parseHexColour(parts[4], c))
                return fail("--overlay must be L,T,R,B,RRGGBB");
            overlays.push_back(std::make_unique<TestOverlay>(r, 0xFF000000u | c));
        } else if (a == "--view-effect") {
            GRect r;
            if (!parseCommaRect(v, r))
                return fail("--view-effect must be L,T,R,B");
            effects.push_back(std::make_unique<TestViewEffect>(r));
        } else if (a == "--shape") {
            GRect r;
            if (!parseCommaRect(v, r))
                return fail("--shape must be X,Y,W,H");
            shapes.push_back(r);
        } else if (a == "--foreground") {
            foreground = v;
        } else {
            return usage("view-frame");
        }
    }
    // Comes after the options are read, because --gamma changes the configuration, and before the
    // rendering.
    GH::buildMonitorGammaTables();
    try {
        GH::installPictureViewFactory();
        std::string error;
        std::unique_ptr<GH::Picture> picture = loadViewPicture(args[0], error);
        if (!picture)
            return fail(error);
        if (!foreground.empty()) {
            std::unique_ptr<GH::Picture> second = loadViewPicture(foreground, error);
            if (!second)
                return fail(error);
            // Replaces the picture object, so the shapes and the view are attached and looked up
            // after this point and not before.
            picture = std::make_unique<GH::DVDLayoutBackgroundPicture>(*picture, *second);
        }
        ShapeRectVector shapeList;
        for (const GRect& s : shapes)
            shapeList.append(new ShapeRect(GPoint(s.left, s.top), GSize(s.right, s.bottom)));
        if (!shapes.empty())
            picture->shapeRects().append(&shapeList);
        GH::PictureView* view = GH::PictureView::of(picture.get());
        if (!view)
            return fail("the picture has no view");
        for (auto& e : effects)
            view->addViewEffect(e.get());
        OverlayObjectVector overlayList;
        for (auto& o : overlays)
            overlayList.append(o.get());
        OverlayObjectVectors lists;
        lists.append(&overlayList);
        // The back buffer has to be sized before it can be filled with the marker or drawn into.
        if (!view->setBackBufferSize(client))
            return fail("no back buffer of " + args[1]);
        view->backBuffer()->fillRect(GRect(client), [] {
            GColor c;
            c.setARGB(kMarker);
            return c;
        }());
        DibTarget dib(client.width, client.height);
        if (!dib.ok())
            return fail("no DIB section of " + args[1]);

        FrameRenderRequest r;
        r.picture = picture.get();
        r.overlayLists = &lists;
        r.clipRect = clip;
        r.clientSize = client;
        r.zoom = zoom;
        r.scrollX = scroll.x;
        r.scrollY = scroll.y;
        r.outlinePhase = int32_t(phase);
        r.outlineFlag = 1;
        r.foregroundFlag = foregroundFlag ? 1 : 0;
        bool ok = true;
        if (pass == "frame") {
            r.canvas = dib.canvas();
            view->renderFrame(r);
            ok = dib.save(args[2], error);
        } else if (pass == "back") {
            view->renderFrame(r);
            ok = savePPM(args[2], *view->backBuffer(), error);
        } else {
            // The copy is made while r still has no canvas, so this pass fills the back buffer. It
            // covers the whole client whatever --clip says; the clip then limits just the
            // selection pass that follows.
            FrameRenderRequest back = r;
            back.clipRect = GRect(client);
            view->renderFrame(back);
            r.canvas = dib.canvas();
            view->renderSelection(r);
            ok = dib.save(args[2], error);
        }
        // shapeList is declared after picture and is destroyed before it, so the picture's list is
        // emptied first.
        picture->shapeRects().clear();
        for (auto& e : effects)
            view->removeViewEffect(e.get());
        // The result of saving is looked at only now, so the lists and effects are taken off even
        // when the file could not be written.
        if (!ok)
            return fail(error);
        const GH::PictureView::WalkFacts& w = view->lastWalk();
        std::printf("step=%" PRId64 " ox16=%" PRId64 " oy16=%" PRId64 " picrect=%s blocks=%d\n", w.step, w.offsetX16,
                    w.offsetY16, rectText(w.pictureRect).c_str(), w.blocks);
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

int cmdViewThumb(const Args& args)
{
    if (args.size() < 3)
        return usage("view-thumb");
    GSize box;
    if (!parseClientSize(args[1], box))
        return fail("BW,BH must be two positive counts");
    GSize canvasSize = box;
    GPoint origin;
    // The default clip is the canvas size, which a later --canvas may still change. The flag lets
    // the choice wait until the options are read, so their order does not matter.
    bool clipGiven = false, withCanvas = true;
    GRect clip;
    long long layer = -1;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-canvas") {
            withCanvas = false;
            continue;
        }
        if (i + 1 >= args.size())
            return usage("view-thumb");
        const std::string& v = args[++i];
        if (a == "--canvas") {
            if (!parseClientSize(v, canvasSize))
                return fail("--canvas must be W,H");
        } else if (a == "--origin") {
            if (!parseCommaPoint(v, origin))
                return fail("--origin must be X,Y");
        } else if (a == "--clip") {
            if (!parseCommaRect(v, clip))
                return fail("--clip must be L,T,R,B");
            clipGiven = true;
        } else if (a == "--layer") {
            // -1 is also the default, so giving it is the same as leaving the option out.
            if (!parseInt(v, layer) || layer < -1 || layer > INT32_MAX)
                return fail("--layer must be -1 or a layer index");
        } else {
            return usage("view-thumb");
        }
    }
    theConfig.gammaEnabled = false;
    try {
        GH::installPictureViewFactory();
        std::string error;
        std::unique_ptr<GH::Picture> picture = loadViewPicture(args[0], error);
        if (!picture)
            return fail(error);
        GH::PictureView* view = GH::PictureView::of(picture.get());
        if (!view)
            return fail("the picture has no view");
        // Has the size of the canvas, not of the box, so a thumbnail that runs outside its box or
        // clip shows up against the marker colour.
        PixMapARGB32 target(canvasSize);
        GColor marker;
        marker.setARGB(kMarker);
        target.fill(marker);
        // The canvas only has to exist: the blocks go into the pixel map.
        DibTarget dib(1, 1);
        RenderRequest r;
        r.picture = picture.get();
        r.canvas = withCanvas ? dib.canvas() : nullptr;
        r.targetPixMap = &target;
        r.clipRect = clipGiven ? clip : GRect(canvasSize);
        r.origin = origin;
        r.boxWidth = box.width;
        r.boxHeight = box.height;
        r.layerIndex = int32_t(layer);
        view->renderThumbnail(r);
        if (!savePPM(args[2], target, error))
            return fail(error);
        // The smaller ratio makes the whole picture fit the box. A 400 x 300 picture in a 100 x
        // 100 box gives min(0.25, 0.333) = 0.25 and the rectangle 0,0,100,75. A picture smaller
        // than the box gives a zoom above 1.
        const double zoom =
            std::min(double(box.width) / picture->width(), double(box.height) / picture->height());
        // Worked out here from the box and the picture size, not read back from the view. 17
        // significant digits are enough to reproduce a double exactly.
        std::printf("zoom=%.17g picrect=%s\n", zoom,
                    rectText(GRect(0, 0, int32_t(picture->width() * zoom), int32_t(picture->height() * zoom)))
                        .c_str());
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

int cmdViewScroll(const Args& args)
{
    if (args.size() != 6)
        return usage("view-scroll");
    GSize client;
    double zoom = 0;
    GPoint scroll, by;
    if (!parseClientSize(args[1], client) || !parseDouble(args[2], zoom) || !(zoom > 0) ||
        !parseCommaPoint(args[3], scroll) || !parseCommaPoint(args[4], by))
        return fail("the arguments are W,H Z X,Y DX,DY OUT.ppm");
    theConfig.gammaEnabled = false;
    try {
        GH::installPictureViewFactory();
        std::string error;
        std::unique_ptr<GH::Picture> picture = loadViewPicture(args[0], error);
        if (!picture)
            return fail(error);
        GH::PictureView* view = GH::PictureView::of(picture.get());
        if (!view || !view->setBackBufferSize(client))
            return fail("no view with a back buffer of " + args[1]);
        // The full pass comes first so that the scroll has finished content to move; after it just
        // the uncovered strips are drawn.
        backPass(*view, *picture, client, zoom, scroll, GRect(client));
        view->scrollBackBuffer(by.x, by.y);
        // Content moved right by dx shows what lay dx further left.
        const GPoint next(int32_t(int64_t(scroll.x) - by.x), int32_t(int64_t(scroll.y) - by.y));
        const int32_t W = client.width, H = client.height;
        // With W = 200, a DX of 30 uncovers columns 0 to 30 and a DX of -30 columns 170 to 200.
        // The limits at W and 0 turn a scroll wider than the client into a full redraw; a DX of 0
        // needs no pass.
        if (by.x > 0)
            backPass(*view, *picture, client, zoom, next, GRect(0, 0, std::min(by.x, W), H));
        else if (by.x < 0)
            backPass(*view, *picture, client, zoom, next, GRect(std::max(int32_t(int64_t(W) + by.x), 0), 0, W, H));
        // The horizontal strip spans the full width, so after a diagonal scroll the shared corner
        // is drawn twice, both times at the same position next.
        if (by.y > 0)
            backPass(*view, *picture, client, zoom, next, GRect(0, 0, W, std::min(by.y, H)));
        else if (by.y < 0)
            backPass(*view, *picture, client, zoom, next, GRect(0, std::max(int32_t(int64_t(H) + by.y), 0), W, H));
        return savePPM(args[5], *view->backBuffer(), error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

const Command kCommands[] = {
    {"view-frame",
     "IN W,H OUT.ppm [--zoom Z] [--scroll X,Y] [--clip L,T,R,B] [--pass frame|back|selection] [--phase N] "
     "[--surround RRGGBB] [--gamma R,G,B] [--overlay L,T,R,B,RRGGBB]... [--view-effect L,T,R,B]... "
     "[--shape X,Y,W,H]... [--foreground FG --fg-flag]",
     "a picture window's pass over IN (a picture record or an image) with a back buffer of W x H, into a DIB "
     "section (frame, selection) or the back buffer (back), both filled with FF00FF first",
     cmdViewFrame},
    {"view-thumb", "IN BW,BH OUT.ppm [--canvas W,H] [--origin X,Y] [--clip L,T,R,B] [--layer I] [--no-canvas]",
     "a thumbnail of IN in a box into a pixel map of the canvas size (default the box) filled with FF00FF",
     cmdViewThumb},
    {"view-scroll", "IN W,H Z X,Y DX,DY OUT.ppm",
     "the back buffer after a pass at (X, Y), a scroll by (DX, DY) and passes over the uncovered strips",
     cmdViewScroll},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
