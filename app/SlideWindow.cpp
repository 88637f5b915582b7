/*
 * Runs a full-screen show of the files in a list. FormShow starts the timer and calls TimerTimer,
 * which picks the next index and has showFile load it; later ticks and the page keys go through
 * the same TimerTimer. showFile loads into a next buffer and makes it the current one only after a
 * complete read, so a failing file leaves the old picture up. FormPaint draws from the current
 * buffer. m_nextIndex ties these together: after a picture is shown it stands one past that
 * picture.
 */
#include "SlideWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Config.h"
#include "Core.h"
#include "DisplayGamma.h"
#include "GFileName.h"
#include "GLoaderUtil.h"
#include "GSystem.h"
#include "JPX.h"
#include "PlatInput.h"
#include "PlatPaint.h"

namespace {

// The names given to BindMethod must be in the table of methods(), and the timer must be named
// "Timer", as the class's Timer member is published under that name. It stays off until FormShow,
// when the opener's interval is known.
void buildSlideshowWindow(TCustomForm* form)
{
    form->SetBorderStyle(bsNone);
    form->SetBorderIcons(TBorderIcons());
    form->SetColor(clBlack);
    form->SetDoubleBuffered(true);
    form->SetWindowState(wsMaximized);
    form->SetScaled(false);
    auto* timer = new TTimer(form);
    timer->SetName("Timer");
    timer->SetEnabled(false);
    timer->SetInterval(2000);
    TNotifyEvent onTimer;
    form->BindMethod("TimerTimer", onTimer);
    timer->SetOnTimer(onTimer);
    form->BindMethod("FormShow", form->OnShow);
    form->BindMethod("FormClose", form->OnClose);
    form->BindMethod("FormKeyDown", form->OnKeyDown);
    form->BindMethod("FormMouseDown", form->OnMouseDown);
    form->BindMethod("FormPaint", form->OnPaint);
}

const TFormBuilderRegistration g_registration("TSLIDESHOWWINDOW", buildSlideshowWindow, &TSlideshowWindow::methods());

// The pixel buffer of a width x height image, or 0 when the image is empty
// or larger than any image the program handles. In 64 bits: a header that
// claims 65536 x 65536 must not wrap the byte count to a small block that
// the full-size read then overruns.
std::size_t bufferBytes(const Thumbnail& info)
{
    if (info.width <= 0 || info.height <= 0)
        return 0;
    const int64_t pixels = int64_t(info.width) * int64_t(info.height);
    if (pixels > gloader::kMaxImagePixels)
        return 0;
    return std::size_t(pixels) * 4;
}

}  // namespace

const TMethodTable& TSlideshowWindow::methods()
{
    static const TMethodTable table = TMethodTable()
                                          .Add("FormShow", &TSlideshowWindow::FormShow)
                                          .Add("FormClose", &TSlideshowWindow::FormClose)
                                          .Add("FormKeyDown", &TSlideshowWindow::FormKeyDown)
                                          .Add("FormMouseDown", &TSlideshowWindow::FormMouseDown)
                                          .Add("FormPaint", &TSlideshowWindow::FormPaint)
                                          .Add("TimerTimer", &TSlideshowWindow::TimerTimer);
    return table;
}

TSlideshowWindow::TSlideshowWindow(TComponent* owner)
    : TForm(owner, "TSLIDESHOWWINDOW"), fileList(new TStringList())
{
    if (theCore)
        m_loader = theCore->loaderSrv;
    // The first picture is shown while the form shows, before it is
    // maximised: it must already have the screen's size then.
    const GSize screen = getScreenSize();
    SetBounds(0, 0, screen.width, screen.height);
    m_tileInfo = static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFO)));
    if (m_tileInfo) {
        // The negative height makes the tile's rows run top-down, like the image buffers.
        m_tileInfo->bmiHeader = BITMAPINFOHEADER{40, kTileSize, -kTileSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC dc = GetDC(GetHandle());
        void* bits = nullptr;
        m_tile = CreateDIBSection(dc, m_tileInfo, DIB_RGB_COLORS, &bits, 0, 0);
        // The bits belong to the DIB section and go with it. If the section cannot be made the
        // pointer stays null and FormPaint draws nothing.
        m_tileBits = m_tile ? static_cast<uint32_t*>(bits) : nullptr;
        ReleaseDC(GetHandle(), dc);
    }
}

TSlideshowWindow::~TSlideshowWindow()
{
    delete fileList;
    std::free(m_currentPixels);
    std::free(m_nextPixels);
    std::free(m_tileInfo);
    if (m_tile)
        DeleteObject(m_tile);
}

void TSlideshowWindow::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.Style &= ~WS_CAPTION;
}

bool TSlideshowWindow::readImage(const GString& path, Thumbnail& info, unsigned* pixels)
{
    if (!m_loader)
        return false;
    if (!pixels)
        return m_loader->readImageInfo(path, info, false, nullptr, nullptr);
    // The size is the one the earlier call without pixels put into info, so info must come back
    // unchanged and the buffer must hold that many pixels.
    const GSize fullSize(info.width, info.height);
    return m_loader->readImageInfo(path, info, true, &fullSize, pixels);
}

void TSlideshowWindow::pictureShown(int) {}

void TSlideshowWindow::FormShow(TObject*)
{
    // The opener's setting replaces the builder's 2000. The direct call below puts the first
    // picture up at once instead of after one interval.
    Timer->SetInterval(interval);
    Timer->SetEnabled(true);
    TimerTimer(Timer);
}

void TSlideshowWindow::FormClose(TObject*, TCloseAction&)
{
    Timer->SetEnabled(false);
}

// showFile turns the timer on again only if it got as far as reading pixels. If no file did, the
// timer that the key handler stopped would stay off and the show would stand still.
void TSlideshowWindow::restartTimerIfOff()
{
    if (!Timer->GetEnabled())
        Timer->SetEnabled(true);
}

void TSlideshowWindow::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    switch (Key) {
    case VK_PRIOR: {
        Timer->SetEnabled(false);
        // Back to the picture before the one on screen: the next index is
        // one past the current picture.
        const int count = fileList->GetCount();
        // With five entries and entry 2 on screen the next index is 3, so entry 1 follows. With
        // entry 0 on screen it is 1, and entry 4 follows even when loop is off. Short lists can
        // give a negative number, which becomes 0.
        int index = m_nextIndex;
        if (index >= 2)
            index -= 2;
        else if (index == 0)
            index = count - 2;
        else
            index = count - 1;
        m_nextIndex = std::max(index, 0);
        TimerTimer(Timer);
        restartTimerIfOff();
        break;
    }
    case VK_NEXT:
        Timer->SetEnabled(false);
        TimerTimer(Timer);
        restartTimerIfOff();
        break;
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_SPACE:
        Close();
        break;
    default:
        break;
    }
}

void TSlideshowWindow::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    Close();
}

bool TSlideshowWindow::showFile(int index)
{
    const GString name = fileList->Get(index).c_str();
    if (!fileExists(name))
        return false;
    m_next.clear();
    if (!readImage(name, m_next, nullptr) || m_next.width == 0)
        return false;
    const std::size_t bytes = bufferBytes(m_next);
    if (bytes == 0)
        return false;
    std::free(m_nextPixels);
    m_nextPixels = static_cast<unsigned*>(std::calloc(1, bytes));
    if (!m_nextPixels)
        return false;
    // Keeps ticks away during a long read. The timer goes on again before the result is checked,
    // so a failed read does not stop the show.
    Timer->SetEnabled(false);
    const bool read = readImage(name, m_next, m_nextPixels);
    Timer->SetEnabled(true);
    if (!read)
        return false;
    if (theConfig.jpx) {
        JPX sidecar(name);
        GSize size(m_next.width, m_next.height);
        unsigned* pixels = m_nextPixels;
        // render may hand back another buffer with another size. Pointer and size are then
        // replaced together, since drawing takes the row length from the width. The new buffer is
        // later passed to free, so it must come from the malloc family.
        if (sidecar.read() && sidecar.render(size, pixels) && pixels != m_nextPixels) {
            std::free(m_nextPixels);
            m_nextPixels = pixels;
            m_next.width = size.width;
            m_next.height = size.height;
        }
    }
    std::free(m_currentPixels);
    m_current = m_next;
    m_currentPixels = m_nextPixels;
    // The buffer now belongs to m_currentPixels; a pointer left here would be freed twice.
    m_nextPixels = nullptr;
    // The erase is needed because FormPaint covers only the picture's rectangle, and a smaller
    // picture would leave the edges of a larger one. UpdateWindow paints at once, so pictureShown
    // comes after the paint.
    InvalidateRect(GetHandle(), nullptr, TRUE);
    UpdateWindow(GetHandle());
    pictureShown(index);
    return true;
}

void TSlideshowWindow::TimerTimer(TObject*)
{
    const int count = fileList->GetCount();
    if (count == 0)
        return;
    if (m_nextIndex >= count) {
        if (!loop) {
            Close();
            return;
        }
        m_nextIndex = 0;
    }
    // Marks where the search began so that it can end. With three unreadable files, loop on and a
    // start at 1, entries 1, 2 and 0 are tried, the index is 1 again and the search gives up. With
    // loop off the window closes after entry 2.
    const int start = m_nextIndex;
    for (;;) {
        bool shown = false;
        {
            GTmpWaitCursor waitCursor;
            const int index = m_nextIndex++;
            shown = showFile(index);
        }
        if (shown)
            return;
        if (m_nextIndex >= count) {
            if (!loop) {
                Close();
                return;
            }
            m_nextIndex = 0;
        }
        if (m_nextIndex == start)
            return;
    }
}

// Scales by the smaller ratio so that the whole picture fits, then centres it. A 2160 x 2160
// picture in a 1920 x 1080 window has ratios 0.89 and 0.5 and lands at 420, 0, 1500, 1080. Without
// the matching bit it keeps its size, and a larger one gets a negative left or top.
GRect TSlideshowWindow::placement(int windowWidth, int windowHeight, int width, int height, int display)
{
    const int w = width == 0 ? 1 : width;
    const int h = height == 0 ? 1 : height;
    const double rx = double(windowWidth) / w;
    const double ry = double(windowHeight) / h;
    double s = std::min(rx, ry);
    int shownWidth = w;
    int shownHeight = h;
    if ((rx < 1 || ry < 1) && (display & kShrinkLarger)) {
        shownWidth = int(std::trunc(w * s));
        shownHeight = int(std::trunc(h * s));
    } else if (rx > 1 && ry > 1 && (display & kEnlargeSmaller)) {
        // A 10 x 10 picture has a ratio of 108 in a 1920 x 1080 window, but stops at 16 and is
        // shown 160 x 160.
        s = std::min(s, kMaxEnlargement);
        shownWidth = int(std::trunc(w * s));
        shownHeight = int(std::trunc(h * s));
    }
    const int left = (windowWidth - shownWidth) / 2;
    const int top = (windowHeight - shownHeight) / 2;
    // A thin picture can shrink to nothing: a height of 2 at factor 0.192 truncates to 0. One
    // pixel is kept, so FormPaint never divides by zero.
    shownWidth = std::max(shownWidth, 1);
    shownHeight = std::max(shownHeight, 1);
    return GRect(left, top, left + shownWidth, top + shownHeight);
}

GRect TSlideshowWindow::pictureRect()
{
    return placement(GetClientWidth(), GetClientHeight(), m_current.width, m_current.height, display);
}

// ox and oy are the tile's offset inside the shown picture; a step of 4096 is one source pixel.
// Half a step is added to sample at the middle of a screen pixel: at half size the step is 8192,
// and column 3 gives 3 * 8192 + 4096 = 28672, source column 7.
void TSlideshowWindow::drawTile(HDC dc, int x, int y, int tileWidth, int tileHeight, int64_t ox, int64_t oy,
                                int64_t stepX, int64_t stepY)
{
    const int64_t sourceWidth = m_current.width;
    const int64_t sourceHeight = m_current.height;
    // The tile is reused, so the last one's pixels must go; places without a source pixel stay
    // black.
    std::fill_n(m_tileBits, kTileSize * kTileSize, 0u);
    if (m_currentPixels) {
        int64_t sy = oy * stepY + stepY / 2;
        for (int row = 0; row < tileHeight; ++row, sy += stepY) {
            const int64_t sourceRow = sy >> 12;
            if (sourceRow < 0 || sourceRow >= sourceHeight)
                continue;
            const unsigned* source = m_currentPixels + sourceRow * sourceWidth;
            uint32_t* out = m_tileBits + row * kTileSize;
            int64_t sx = ox * stepX + stepX / 2;
            for (int col = 0; col < tileWidth; ++col, sx += stepX) {
                const int64_t sourceColumn = sx >> 12;
                if (sourceColumn >= 0 && sourceColumn < sourceWidth)
                    out[col] = source[sourceColumn] & 0x00FFFFFFu;
            }
        }
    }
    const uint8_t* tables = GH::displayGammaTables;
    for (int i = 0; i < kTileSize * kTileSize; ++i)
        m_tileBits[i] = GH::gammaCorrect(m_tileBits[i], tables);
    SetDIBitsToDevice(dc, x, y, DWORD(tileWidth), DWORD(tileHeight), 0, 0, 0, kTileSize, m_tileBits, m_tileInfo,
                      DIB_RGB_COLORS);
}

void TSlideshowWindow::FormPaint(TObject*)
{
    if (!m_tileBits)
        return;
    const GRect picture = pictureRect();
    const int w = m_current.width == 0 ? 1 : m_current.width;
    const int h = m_current.height == 0 ? 1 : m_current.height;
    const double width = picture.right - picture.left;
    const double height = picture.bottom - picture.top;
    // Truncating makes the step a little too small rather than too large, so the last sample does
    // not run past the source's edge.
    const int64_t stepX = int64_t(std::trunc(4096.0 / (width / w)));
    const int64_t stepY = int64_t(std::trunc(4096.0 / (height / h)));
    // Tiles start at the clip's corner, but their offsets count from the picture's corner, so a
    // partial repaint samples the same source pixels as a full one.
    const TRect clip = GetCanvas()->GetClipRect();
    const int left = std::max<int>(picture.left, clip.Left);
    const int top = std::max<int>(picture.top, clip.Top);
    const int right = std::min<int>(picture.right, clip.Right);
    const int bottom = std::min<int>(picture.bottom, clip.Bottom);
    HDC dc = GetCanvas()->GetHandle();
    for (int y = top; y < bottom; y += kTileSize) {
        const int tileHeight = std::min(kTileSize, bottom - y);
        for (int x = left; x < right; x += kTileSize) {
            const int tileWidth = std::min(kTileSize, right - x);
            drawTile(dc, x, y, tileWidth, tileHeight, x - picture.left, y - picture.top, stepX, stepY);
        }
    }
}
