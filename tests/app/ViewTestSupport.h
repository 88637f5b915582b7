#pragma once
// Pictures, a DIB section with a canvas and a recording block renderer for
// the picture view's tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BlockRenderers.h"
#include "Config.h"
#include "GCanvas.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "PlatGdi.h"
#include "ViewRecords.h"

namespace viewtest {

constexpr uint32_t kMarker = 0xFFFF00FFu;

inline uint32_t rgb(uint32_t p)
{
    return p & 0xFFFFFFu;
}

// Every pixel of the image from the function of its position.
template <typename F>
void paint(PixMapARGB32& map, F f)
{
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            map.argb()[int64_t(y) * map.width() + x] = f(x, y);
}

// Installs the picture view's factory for its lifetime and then puts back
// the one before, so a test that needs views leaves none to the tests after it.
class ScopedPictureViews {
public:
    ScopedPictureViews() : m_previous(setPictureViewFactory(nullptr)) { GH::installPictureViewFactory(); }
    ~ScopedPictureViews() { setPictureViewFactory(m_previous); }
    ScopedPictureViews(const ScopedPictureViews&) = delete;
    ScopedPictureViews& operator=(const ScopedPictureViews&) = delete;

private:
    PictureViewFactory m_previous;
};

// A picture with a background of the size painted by f; it is made with the
// view factory installed, so it owns a PictureView.
template <typename F>
std::unique_ptr<GH::Picture> makePicture(int w, int h, F f)
{
    const ScopedPictureViews views;
    auto p = std::make_unique<GH::Picture>(GSize(w, h));
    paint(*p->background()->image(), f);
    return p;
}

inline GH::Layer* addObject(GH::Picture& p, const GPoint& at, int w, int h, uint32_t colour)
{
    auto* o = new GH::Object(at, GSize(w, h), &p);
    paint(*o->image(), [&](int, int) { return colour; });
    p.insertLayer(o, -1);
    return o;
}

// A 32-bit top-down DIB section filled with the marker, with a canvas.
class Dib {
public:
    Dib(int w, int h) : m_w(w), m_h(h)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        m_dc = CreateCompatibleDC(0);
        m_old = SelectObject(m_dc, m_bitmap);
        m_canvas = std::make_unique<GCanvas>(m_dc);
        std::fill_n(static_cast<uint32_t*>(m_bits), int64_t(w) * h, kMarker);
    }
    ~Dib()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    GCanvas* canvas() { return m_canvas.get(); }
    uint32_t at(int x, int y)
    {
        GdiFlush();
        return static_cast<const uint32_t*>(m_bits)[int64_t(y) * m_w + x];
    }
    std::vector<uint32_t> pixels()
    {
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(m_bits);
        return std::vector<uint32_t>(p, p + int64_t(m_w) * m_h);
    }

private:
    int m_w, m_h;
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0;
    void* m_bits = nullptr;
    std::unique_ptr<GCanvas> m_canvas;
};

// Keeps every block record handed to it.
class RecordingRenderer final : public GH::BlockRenderer {
public:
    void renderBlock(const RenderBlock& block) override { blocks.push_back(block); }
    std::vector<RenderBlock> blocks;
};

inline FrameRenderRequest frameRequest(GH::Picture& p, const GSize& client, double zoom, int sx = 0, int sy = 0)
{
    FrameRenderRequest r;
    r.picture = &p;
    r.clipRect = GRect(client);
    r.clientSize = client;
    r.zoom = zoom;
    r.scrollX = sx;
    r.scrollY = sy;
    return r;
}

// The plain settings the renderers read: grey surround, monitor gamma off.
inline void plainConfig()
{
    theConfig.surroundColor.setARGB(0xFF777777u);
    theConfig.gammaEnabled = false;
}

}  // namespace viewtest
