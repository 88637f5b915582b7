/*
 * Shows a source picture and its effect result side by side, or the result alone, with zoom and
 * panning. The user-interface thread lays out the views, draws the before view itself and posts a
 * request for the after view. A worker thread wakes on m_previewEvent and runs renderAfter, which
 * computes just the source rows in view and writes the pixels straight into the after bitmap. The
 * worker holds its mutex during a pass, so layout and resize take that mutex before they change
 * the bitmap.
 */
#include "PreviewBox.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "EffectEnv.h"
#include "EffectProvider.h"
#include "GModule.h"
#include "GResString.h"
#include "GcEnv.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PlatPaint.h"

namespace {

// One flag for the whole program: a new box opens in the view last chosen in another one.
bool g_singleView = false;

// Texts of the box.
constexpr int kTextZoomIn = 49230;
constexpr int kTextZoomOut = 49231;
constexpr int kTextMixOps = 49810;
constexpr int kTextTransp = 50720;
constexpr int kTextBefore = 50721;
constexpr int kTextAfter = 50722;
constexpr int kTextSingle = 50723;
constexpr int kTextDouble = 50724;

AnsiString text(int id)
{
    return AnsiString(LoadRStr(id).c_str());
}

// The parts made by these helpers have the box as their owner, which frees them; the destructor
// therefore does not delete them.
TSpeedButton* makeButton(TPreviewBoxEx3* box, const char* name, const char* glyph, int hint, TNotifyEvent onClick)
{
    auto* b = new TSpeedButton(box);
    b->SetName(name);
    b->SetParent(box);
    b->SetFlat(true);
    b->SetBounds(0, 0, 21, 21);
    try {
        b->GetGlyph()->LoadFromResourceName(HINSTANCE(getAppInstance()), glyph);
    } catch (const EResNotFound&) {
        // A program without the glyphs still works, with blank buttons.
    }
    b->SetHint(text(hint));
    b->SetShowHint(true);
    b->OnClick = onClick;
    return b;
}

TLabel* makeLabel(TPreviewBoxEx3* box, const char* name, const AnsiString& caption)
{
    auto* l = new TLabel(box);
    l->SetName(name);
    l->SetParent(box);
    l->SetCaption(caption);
    return l;
}

TImage* makeView(TPreviewBoxEx3* box, const char* name)
{
    auto* image = new TImage(box);
    image->SetName(name);
    image->SetParent(box);
    image->SetStretch(true);
    image->SetCursor(crHandPoint);
    // renderImage and the clearing in layout count on four bytes a pixel.
    image->GetPicture()->GetBitmap()->SetPixelFormat(pf32bit);
    image->OnMouseMove = TMouseMoveEvent(box, &TPreviewBoxEx3::ImageMouseMove);
    image->OnMouseUp = TMouseEvent(box, &TPreviewBoxEx3::ImageMouseUp);
    return image;
}

TBevel* makeFrame(TPreviewBoxEx3* box, const char* name)
{
    auto* frame = new TBevel(box);
    frame->SetName(name);
    frame->SetParent(box);
    frame->SetShape(bsBox);
    frame->SetStyle(bsLowered);
    return frame;
}

// The first row of a bitmap and the distance to the next (rows lie bottom-up,
// so it is negative); null for an empty bitmap.
uint8_t* firstRow(TBitmap* bitmap, int& stride)
{
    auto* row0 = static_cast<uint8_t*>(bitmap->GetScanLine(0));
    // With a single row there is no second one to measure against. A stride of 0 serves then, as
    // only row 0 is addressed.
    stride = 0;
    if (row0 && bitmap->GetHeight() > 1)
        stride = int(static_cast<uint8_t*>(bitmap->GetScanLine(1)) - row0);
    return row0;
}

// The 16.16 step of a zoom step (65536 / 3 = 21845).
int64_t zoomStep(int zoom)
{
    // The step is the number of source pixels per display pixel, so higher positions are coarser:
    // 17 gives 3 * 65536, shown as 3:1, 15 gives 65536, and 13 gives 21845, shown as 1:3.
    return zoom >= 15 ? int64_t(zoom - 14) * 65536 : int64_t(65536 / (16 - zoom));
}

}  // namespace

// --- TPreviewBoxEx3Thread -----------------------------------------------------

TPreviewBoxEx3Thread::TPreviewBoxEx3Thread(TPreviewBoxEx3* box) : TThread(true), m_box(box)
{
    // The box waits for the thread and deletes it itself, so the thread must not free itself at
    // its end.
    SetFreeOnTerminate(false);
    SetPriority(tpLower);
    readyEvent = new TEvent(nullptr, false, false, AnsiString());
    // Signalled from the start, because no pass is running yet.
    readyEvent->SetEvent();
}

TPreviewBoxEx3Thread::~TPreviewBoxEx3Thread()
{
    delete readyEvent;
}

void TPreviewBoxEx3Thread::Execute()
{
    for (;;) {
        // The event resets itself, so several requests made during one pass lead to a single
        // further pass, which reads the newest zoom and offsets. The destructor sets the same
        // event to end the thread, hence the test for Terminated straight after the wait.
        m_box->m_previewEvent->WaitFor(INFINITE);
        if (Terminated())
            return;
        readyEvent->ResetEvent();
        // Held for the whole pass, because renderAfter writes through a raw pointer into a bitmap
        // that layout can resize.
        mutex.wait(-1);
        m_box->renderAfter();
        mutex.release();
        readyEvent->SetEvent();
    }
}

// --- TPreviewBoxEx3 -----------------------------------------------------------

TPreviewBoxEx3::TPreviewBoxEx3(TComponent* owner) : TCustomPanel(owner)
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetControlStyle(GetControlStyle() << csOpaque);
    SetColor(TColor(gcFormColor()));

    BeforeFrame = makeFrame(this, "BeforeFrame");
    AfterFrame = makeFrame(this, "AfterFrame");
    BeforeImage = makeView(this, "BeforeImage");
    AfterImage = makeView(this, "AfterImage");

    ZoomBar = new TScrollBar(this);
    ZoomBar->SetName("ZoomBar");
    ZoomBar->SetParent(this);
    ZoomBar->SetKind(sbVertical);
    ZoomBar->SetParams(15, 0, 30);
    ZoomBar->SetSmallChange(1);
    ZoomBar->SetLargeChange(2);
    ZoomBar->SetTabStop(false);
    ZoomBar->OnScroll = TScrollEvent(this, &TPreviewBoxEx3::ZoomBarScroll);

    ZoomInBtn = makeButton(this, "ZoomInBtn", "PREV_ZOOMINBM", kTextZoomIn,
                           TNotifyEvent(this, &TPreviewBoxEx3::ZoomInBtnClick));
    ZoomOutBtn = makeButton(this, "ZoomOutBtn", "PREV_ZOOMOUTBM", kTextZoomOut,
                            TNotifyEvent(this, &TPreviewBoxEx3::ZoomOutBtnClick));
    SingleBtn = makeButton(this, "SingleBtn", "PREV_SINGLEBM", kTextSingle,
                           TNotifyEvent(this, &TPreviewBoxEx3::SingleBtnClick));
    DoubleBtn = makeButton(this, "DoubleBtn", "PREV_DOUBLEBM", kTextDouble,
                           TNotifyEvent(this, &TPreviewBoxEx3::DoubleBtnClick));
    // A shared group makes the two buttons exclude each other: pressing one releases the other.
    SingleBtn->SetGroupIndex(1);
    DoubleBtn->SetGroupIndex(1);

    BeforeLabel = makeLabel(this, "BeforeLabel", text(kTextBefore));
    AfterLabel = makeLabel(this, "AfterLabel", text(kTextAfter));
    ZoomLabel = makeLabel(this, "ZoomLabel", AnsiString());
    StatusLabel = makeLabel(this, "StatusLabel", AnsiString());

    SetZoom(15);
    (g_singleView ? SingleBtn : DoubleBtn)->SetDown(true);

    // The event has to exist before the worker runs, since Execute waits on it at once. The thread
    // is created suspended and starts only with Resume.
    m_previewEvent = new TEvent(nullptr, false, false, AnsiString());
    m_previewEvent->ResetEvent();
    m_worker = new TPreviewBoxEx3Thread(this);
    m_worker->Resume();

    m_resizeTimer = new TTimer(this);
    m_resizeTimer->SetEnabled(false);
    m_resizeTimer->SetInterval(150);
    m_resizeTimer->SetOnTimer(TNotifyEvent(this, &TPreviewBoxEx3::ResizeTimerTimer));
}

TPreviewBoxEx3::~TPreviewBoxEx3()
{
    // The order matters. The timer goes first so that it cannot post another request; Terminate
    // sets the flag before the event wakes the worker; WaitFor lets a running pass finish. Only
    // then may the event and the result go, as the worker uses both.
    delete m_resizeTimer;
    m_resizeTimer = nullptr;
    m_worker->Terminate();
    m_previewEvent->SetEvent();
    m_worker->WaitFor();
    delete m_worker;
    m_worker = nullptr;
    delete m_previewEvent;
    m_previewEvent = nullptr;
    if (!m_resultBorrowed)
        delete m_result;
    m_result = nullptr;
}

void TPreviewBoxEx3::SetZoom(int zoom)
{
    // Atomic because the worker reads the zoom while the user changes it. The clamp also keeps the
    // divisor 16 - zoom at 2 or more for the positions below 15.
    m_zoom.store(std::clamp(zoom, 0, 30));
}

bool TPreviewBoxEx3::singleView()
{
    return g_singleView;
}

void TPreviewBoxEx3::setSingleView(bool on)
{
    g_singleView = on;
}

const std::string& TPreviewBoxEx3::mixOpName(int code)
{
    // The resource text is loaded and split at its newlines once, on the first call. "A\nB" would
    // give names 0 and 1 and leave the other 17 empty; a code outside 0 to 18 gets the empty name
    // too.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out(19);
        const std::string all = LoadRStrG(kTextMixOps).c_str();
        std::size_t start = 0;
        for (std::string& name : out) {
            if (start > all.size())
                break;
            const std::size_t end = std::min(all.find('\n', start), all.size());
            name = all.substr(start, end - start);
            start = end + 1;
        }
        return out;
    }();
    static const std::string none;
    return code >= 0 && code < int(names.size()) ? names[std::size_t(code)] : none;
}

// Source, mask and provider are kept as bare pointers that later passes use, so they must stay
// alive as long as the box shows them.
void TPreviewBoxEx3::startEffectPreview(const ClipRect& rect, const PixMapARGB32* source, const PixChannel* mask,
                                        int transparency, MixOp mixOp, EffectCallbackProvider* provider, int width,
                                        int height, int left, int top)
{
    m_source = source;
    m_mask = mask;
    m_transparency = transparency;
    m_mixOp = mixOp;
    m_provider = provider;
    m_env = provider ? &provider->environment() : nullptr;
    // A result lent to startComparison stays with its caller; only a clone made here is deleted.
    if (!m_resultBorrowed)
        delete m_result;
    // The clone has the source's size, so one set of coordinates serves both pictures.
    m_result = source ? source->clone() : nullptr;
    m_resultBorrowed = false;
    char status[160];
    std::snprintf(status, sizeof status, "%s: %2u%%, %s", LoadRStr(kTextTransp).c_str(), unsigned(transparency),
                  mixOpName(mixOp).c_str());
    StatusLabel->SetCaption(status);
    fitZoom(rect, width, height, left, top);
}

void TPreviewBoxEx3::startComparison(const ClipRect& rect, const PixMapARGB32* before, PixMapARGB32* after,
                                     EffectEnv* env, int width, int height, int left, int top)
{
    m_source = before;
    if (!m_resultBorrowed)
        delete m_result;
    m_result = after;
    m_resultBorrowed = true;
    // Without a provider renderAfter computes nothing and shows the given picture as it is.
    m_provider = nullptr;
    m_env = env;
    fitZoom(rect, width, height, left, top);
}

double TPreviewBoxEx3::factor(int zoom) const
{
    // The scale of zoomStep in floating point, source pixels per display pixel: 3 for position 17,
    // 1 for 15, a third for 13.
    return zoom >= 15 ? double(zoom - 14) : 1.0 / double(16 - zoom);
}

void TPreviewBoxEx3::fitZoom(const ClipRect& rect, int width, int height, int left, int top)
{
    m_offsetX.store(0);
    m_offsetY.store(0);
    SetBounds(left, top, width, height);
    const int ew = rect.right - rect.left + 1, eh = rect.bottom - rect.top + 1;
    m_centreX = rect.left + ew / 2;
    m_centreY = rect.top + eh / 2;
    // Comes before the zoom is chosen, because it sets the view size that the ratios below divide
    // by.
    layout(false);
    // An empty view takes the coarsest step.
    const double gw = m_viewWidth > 0 ? double(ew) / m_viewWidth : HUGE_VAL;
    const double gh = m_viewHeight > 0 ? double(eh) / m_viewHeight : HUGE_VAL;
    const double g = gw >= gh ? gw : gh;
    int zoom = 30;
    // g is how many times the rectangle exceeds the view in its tighter direction. 2.5 gives
    // trunc(17.5) = 17, a scale of 3:1 that shows it whole. 0.3 gives 16 - 3 = 13, an enlargement
    // of 1:3, and exactly 1 gives 15.
    if (g > 1)
        zoom = g < 30 ? std::min(int(std::trunc(g + 15)), 30) : 30;
    else if (g > 0)
        zoom = std::max(16 - int(std::min(std::trunc(1 / g), 16.0)), 0);
    SetZoom(zoom);
    // The bar has to be set before applyZoom, which takes the zoom from the bar's position.
    ZoomBar->SetPosition(zoom);
    applyZoom();
    renderBefore();
    requestRender();
}

void TPreviewBoxEx3::applyZoom()
{
    const int zoom = ZoomBar->GetPosition();
    SetZoom(zoom);
    const double f = factor(zoom);
    const int sw = m_source ? m_source->width() : 0, sh = m_source ? m_source->height() : 0;
    auto place = [f](double centre, int view, int size) {
        // An offset is the display distance from the picture's edge to the view's edge. Here it
        // puts the centre, given in source pixels, in the middle of the view; the two tests below
        // then confine it.
        int offset = int(std::trunc((2 * centre / f - view) * 0.5));
        // The room left over in the view, negative when the picture is larger. View 200 and size
        // 600 at 1:1 give c = -400, so offsets run from 0 to 400: centre 50 yields -50, raised to
        // 0, and centre 550 yields 450, cut to 400. Size 100 gives c = 100 and the offset -50,
        // which centres the picture.
        const int c = int(std::trunc(view - size / f));
        if (offset < 0)
            offset = c < 0 ? 0 : -int(std::trunc(c * 0.5));
        if (offset > -c)
            offset = c < 0 ? -c : -int(std::trunc(c * 0.5));
        return offset;
    };
    m_offsetX.store(place(m_centreX, m_viewWidth, sw));
    m_offsetY.store(place(m_centreY, m_viewHeight, sh));
    char label[16];
    if (zoom >= 15)
        std::snprintf(label, sizeof label, "%d:1", zoom - 14);
    else
        std::snprintf(label, sizeof label, "1:%d", 16 - zoom);
    ZoomLabel->SetCaption(label);
}

void TPreviewBoxEx3::zoomChanged()
{
    applyZoom();
    renderBefore();
    requestRender();
}

void TPreviewBoxEx3::resize(int width, int height)
{
    // Held from the resizing to the end, which is why layout is told not to take the mutex again.
    m_worker->mutex.wait(-1);
    SetBounds(GetLeft(), GetTop(), width, height);
    layout(true);
    applyZoom();
    renderBefore();
    // Switching the timer off and on restarts its 150 ms, so while a window is being dragged the
    // costly after view waits until the size has settled.
    m_resizeTimer->SetEnabled(false);
    m_resizeTimer->SetEnabled(true);
    m_worker->mutex.release();
}

void TPreviewBoxEx3::ResizeTimerTimer(TObject*)
{
    // A timer repeats until it is disabled; this one is to fire once for each pause.
    m_resizeTimer->SetEnabled(false);
    requestRender();
}

void TPreviewBoxEx3::requestRender()
{
    // Counted before the event is set, so the pass that the event wakes already sees this request.
    m_requested.fetch_add(1);
    m_previewEvent->SetEvent();
}

bool TPreviewBoxEx3::renderIdle() const
{
    // A pass serves only the count it read at its start. If that was 5 and request 6 arrives
    // meanwhile, served ends at 5 and the box is not idle until another pass has run.
    return !m_running.load() && m_served.load() == m_requested.load();
}

// Lower positions enlarge: from 15 to 14 the scale goes from 1:1 to 1:2.
void TPreviewBoxEx3::ZoomInBtnClick(TObject*)
{
    const int position = ZoomBar->GetPosition();
    if (position <= 0)
        return;
    ZoomBar->SetPosition(position - 1);
    zoomChanged();
}

void TPreviewBoxEx3::ZoomOutBtnClick(TObject*)
{
    const int position = ZoomBar->GetPosition();
    if (position >= 30)
        return;
    ZoomBar->SetPosition(position + 1);
    zoomChanged();
}

void TPreviewBoxEx3::ZoomBarScroll(TObject*, TScrollCode code, int& position)
{
    // The end of a scroll brings no new position of its own, so it needs no further rendering.
    if (code == scEndScroll)
        return;
    ZoomBar->SetPosition(position);
    zoomChanged();
}

void TPreviewBoxEx3::SingleBtnClick(TObject*)
{
    if (g_singleView || !SingleBtn->GetDown())
        return;
    g_singleView = true;
    // The views change size but the zoom stays; zoomChanged then places the offsets around the
    // same centre for the new size.
    layout(false);
    ZoomBar->SetPosition(GetZoom());
    zoomChanged();
}

void TPreviewBoxEx3::DoubleBtnClick(TObject*)
{
    if (!g_singleView || !DoubleBtn->GetDown())
        return;
    g_singleView = false;
    layout(false);
    ZoomBar->SetPosition(GetZoom());
    zoomChanged();
}

void TPreviewBoxEx3::ImageMouseMove(TObject*, TShiftState shift, int x, int y)
{
    BeforeImage->SetCursor(crHandPoint);
    AfterImage->SetCursor(crHandPoint);
    if (!shift.Contains(ssLeft))
        return;
    // The first move with the button down only records where the drag begins, as no handler here
    // sees the press. ImageMouseUp puts kNoDrag back for the next drag.
    if (m_lastX == kNoDrag) {
        m_lastX = x;
        m_lastY = y;
        return;
    }
    // Last minus current, so the picture follows the pointer: 10 pixels to the left raise the
    // offset by 10.
    const int dx = m_lastX - x, dy = m_lastY - y;
    const double f = factor(GetZoom());
    const int sw = m_source ? m_source->width() : 0, sh = m_source ? m_source->height() : 0;
    bool changed = false;
    auto pan = [&](std::atomic<int>& offset, double& centre, int d, int size, int view) {
        // The largest offset, in display pixels. A picture of 100 in a view of 200 at 1:1 has max
        // = -100 and stands centred at -50; neither limit test moves it from there, so it cannot
        // be dragged.
        const int max = int(std::trunc((size - view * f) / f));
        const int o = offset.load();
        const int n = o + d;
        if (n < 0) {
            if (o > 0) {
                offset.store(0);
                changed = true;
            }
        } else if (n > max) {
            if (o < max) {
                offset.store(max);
                changed = true;
            }
        } else {
            changed = changed || n != o;
            offset.store(n);
            // The centre is kept in source pixels, so 10 display pixels at 3:1 move it by 30. A
            // later zoom change then stays on the spot the user panned to.
            centre += d * f;
        }
    };
    pan(m_offsetX, m_centreX, dx, sw, m_viewWidth);
    pan(m_offsetY, m_centreY, dy, sh, m_viewHeight);
    if (changed) {
        renderBefore();
        requestRender();
    }
    m_lastX = x;
    m_lastY = y;
}

void TPreviewBoxEx3::ImageMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    m_lastX = kNoDrag;
    m_lastY = kNoDrag;
}

void TPreviewBoxEx3::layout(bool mutexHeld)
{
    const bool single = g_singleView;
    const int W = GetWidth(), H = GetHeight();
    // 40 pixels go to the frames, gaps and zoom bar: a box 600 wide has two views of 280, or one
    // of 560.
    const int v = std::max(single ? W - 40 : (W - 40) / 2, 0);
    const int h = std::max(H - 50, 0);
    BeforeFrame->SetVisible(!single);
    BeforeImage->SetVisible(!single);
    BeforeLabel->SetVisible(!single);
    AfterLabel->SetVisible(!single);

    // The worker may be writing through m_afterRows; resize already holds the mutex and passes
    // true.
    if (!mutexHeld)
        m_worker->mutex.wait(-1);
    m_viewWidth = v;
    m_viewHeight = h;
    TBitmap* after = AfterImage->GetPicture()->GetBitmap();
    after->SetSize(v, h);
    if (!single)
        BeforeImage->GetPicture()->GetBitmap()->SetSize(v, h);
    // Resizing can replace the bitmap's memory, so the row pointer and stride must be fetched
    // again after each SetSize.
    m_afterRows = firstRow(after, m_afterStride);
    // White until the next pass. This also gives all fourth bytes the same value, which
    // renderImage leaves alone and relies on when it copies whole rows.
    for (int i = 0; m_afterRows && i < h; ++i)
        std::memset(m_afterRows + int64_t(i) * m_afterStride, 0xFF, std::size_t(v) * 4);
    if (single) {
        AfterFrame->SetBounds(3, 22, v + 5, h + 5);
        AfterImage->SetBounds(11, 24, v, h);
        ZoomBar->SetBounds(v + 18, 24, 16, h);
        ZoomInBtn->SetBounds(v - 7, 0, 21, 21);
        ZoomOutBtn->SetBounds(v + 14, 0, 21, 21);
        StatusLabel->SetBounds(60, h + 31, StatusLabel->GetWidth(), StatusLabel->GetHeight());
    } else {
        BeforeFrame->SetBounds(3, 22, v + 5, h + 5);
        BeforeImage->SetBounds(5, 24, v, h);
        AfterFrame->SetBounds(v + 34, 22, v + 5, h + 5);
        AfterImage->SetBounds(v + 36, 24, v, h);
        ZoomBar->SetBounds(v + 12, 24, 16, h);
        ZoomInBtn->SetBounds(v + 1, 0, 21, 21);
        ZoomOutBtn->SetBounds(v + 22, 0, 21, 21);
        StatusLabel->SetBounds(v + 37, h + 31, StatusLabel->GetWidth(), StatusLabel->GetHeight());
        BeforeLabel->SetBounds(W / 4 - BeforeLabel->GetWidth() / 2, 6, BeforeLabel->GetWidth(),
                               BeforeLabel->GetHeight());
        AfterLabel->SetBounds(3 * W / 4 - AfterLabel->GetWidth() / 2, 6, AfterLabel->GetWidth(),
                              AfterLabel->GetHeight());
    }
    SingleBtn->SetBounds(9, h + 28, 21, 21);
    DoubleBtn->SetBounds(30, h + 28, 21, 21);
    ZoomLabel->SetBounds(v + 12, h + 31, ZoomLabel->GetWidth(), ZoomLabel->GetHeight());
    // Copies for the worker, which must not call the controls itself. The handle is read only if
    // the window exists, since asking for it would create one.
    m_afterBounds = AfterImage->GetBoundsRect();
    m_handle = HandleAllocated() ? GetHandle() : HWND(0);
    if (!mutexHeld)
        m_worker->mutex.release();
    AfterImage->Invalidate();
}

void TPreviewBoxEx3::renderBefore()
{
    if (g_singleView || !m_source)
        return;
    TBitmap* bitmap = BeforeImage->GetPicture()->GetBitmap();
    int stride = 0;
    uint8_t* rows = firstRow(bitmap, stride);
    if (!rows)
        return;
    // With computeRows false the picture is only read, so casting its const away changes nothing
    // in it.
    renderImage(rows, stride, bitmap->GetWidth(), bitmap->GetHeight(), GetZoom(), offsetX(), offsetY(),
                const_cast<PixMapARGB32*>(m_source), false);
    BeforeImage->Invalidate();
    // Paints the before view at once instead of when the message queue gets to it.
    Update();
}

void TPreviewBoxEx3::renderAfter()
{
    m_running.store(true);
    // Read before the zoom and offsets, so a change made after this point still counts as
    // unserved.
    const int request = m_requested.load();
    int rows = 0;
    if (m_afterRows && m_result) {
        rows = renderImage(m_afterRows, m_afterStride, m_viewWidth, m_viewHeight, GetZoom(), offsetX(), offsetY(),
                           m_result, m_provider != nullptr);
        if (m_handle) {
            const RECT r = m_afterBounds.rect();
            // Only marks the rectangle, which is allowed from another thread; the window's own
            // thread does the painting.
            InvalidateRect(m_handle, &r, FALSE);
        }
    }
    m_lastPassRows.store(rows);
    m_passes.fetch_add(1);
    // Stored after the pass's figures, so whoever finds renderIdle true reads the row count of a
    // finished pass.
    m_served.store(request);
    m_running.store(false);
}

int TPreviewBoxEx3::renderImage(uint8_t* rows, int stride, int vw, int vh, int zoom, int ox, int oy,
                                PixMapARGB32* map, bool computeRows)
{
    static uint8_t identity[768];
    static const bool identityMade = [] {
        for (int i = 0; i < 768; ++i)
            identity[i] = uint8_t(i & 255);
        return true;
    }();
    (void)identityMade;
    // Three tables of 256 lie one after another, for red, green and blue. Without an environment
    // the identity table leaves levels unchanged.
    const uint8_t* tables = m_env ? m_env->gammaTables() : identity;
    const uint8_t* R = tables;
    const uint8_t* G = tables + 256;
    const uint8_t* B = tables + 512;
    const int64_t s = zoomStep(zoom);
    // Turns the display offset into a source column. The shift rounds down, so offset -1 at 1:3
    // gives column -1, outside the picture, and not 0.
    const int64_t x0 = (int64_t(ox) * s) >> 16;
    const int64_t y0 = (int64_t(oy) * s) >> 16;
    const int sw = map->width(), sh = map->height();
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(map->pixels());
    const uint8_t* mask = m_mask ? m_mask->pixels() : nullptr;
    const ClipRect bounds(0, 0, sw, sh);
    // Per pass: the source column of each display column and the alpha
    // weight a * 256 / 255 of each alpha.
    static const std::array<int, 256> weight = [] {
        std::array<int, 256> w{};
        for (int a = 0; a < 256; ++a)
            w[std::size_t(a)] = a * 256 / 255;
        return w;
    }();
    std::vector<int64_t> columns(std::size_t(std::max(vw, 0)));
    // At 3:1 display columns 0, 1, 2 show source columns 0, 3, 6. At 1:3 columns 0 to 3 all show
    // 0, because 3 * 21845 = 65535 falls just short of a whole pixel.
    for (int j = 0; j < vw; ++j)
        columns[std::size_t(j)] = x0 + ((int64_t(j) * s) >> 16);
    int calls = 0;
    int64_t lastRow = INT64_MIN;
    int64_t drawnRow = INT64_MIN;
    const uint8_t* drawn = nullptr;
    for (int i = 0; i < vh; ++i) {
        const int64_t y = ((int64_t(i) * s) >> 16) + y0;
        // Several display rows can show one source row, which is computed for the first of them
        // only. At 3:1 the two source rows between displayed ones are not computed at all.
        if (computeRows && y != lastRow) {
            lastRow = y;
            if (y >= 0 && y < sh) {
                // (vw * s) >> 16 columns miss the last, partly visible one
                // when a source pixel spans several display columns that the
                // view cuts (1:16 in a view of 280): it is computed too.
                const int64_t right =
                    std::max((int64_t(vw) * s) >> 16, ((int64_t(vw - 1) * s) >> 16) + 1) + x0;
                const ClipRect row(int32_t(std::clamp<int64_t>(x0, INT32_MIN, INT32_MAX)), int32_t(y),
                                   int32_t(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)), int32_t(y + 1));
                // Confines the work to the picture, so margins around a small one never reach the
                // effect.
                const ClipRect cut = row.intersected(bounds);
                if (!cut.isEmpty()) {
                    // A failing row is mixed and shown all the same.
                    m_provider->apply(cut, *m_result, *m_source, m_mask);
                    // Must follow apply: it takes the effect's output from m_result and writes the
                    // mixture back there.
                    m_result->mix(*m_source, *m_result, mask, m_transparency, m_mixOp, cut.left, cut.top, cut.right,
                                  cut.bottom);
                    ++calls;
                }
            }
        }
        uint8_t* out = rows + int64_t(i) * stride;
        // A display row showing the source row of the one above within the
        // same band of checker squares is that row again (the rows' fourth
        // bytes are alike: the view bitmaps never write them).
        if (drawn && y == drawnRow && (i & 15) != 0) {
            std::memcpy(out, drawn, std::size_t(vw) * 4);
            drawn = out;
            continue;
        }
        drawn = out;
        drawnRow = y;
        const bool rowInside = y >= 0 && y < sh;
        // The index is formed in 64 bits because y is. Outside the picture line is null, and the
        // test of rowInside below keeps it from being used.
        const uint8_t* line = rowInside ? pixels + (y * sw) * 4 : nullptr;
        for (int j = 0; j < vw; ++j, out += 4) {
            // Squares of 16 display pixels, 204 in the top left one and 255 in its neighbours.
            // They depend on the view position alone, so they stand still while the picture is
            // panned.
            const int checker = (((j >> 4) + (i >> 4)) & 1) ? 255 : 204;
            const int64_t x = columns[std::size_t(j)];
            if (!rowInside || x < 0 || x >= sw) {
                out[0] = out[1] = out[2] = uint8_t(checker);
                continue;
            }
            const uint8_t* p = line + x * 4;
            const int w = weight[p[3]];
            // The colour is laid over the checker by its alpha. Alpha 255 weighs 256 and gives the
            // colour exactly, 0 gives the checker; alpha 128 weighs 128, so level 100 over 204
            // becomes 204 - 52 = 152. Bytes lie in the order blue, green, red, alpha.
            out[0] = uint8_t(checker + (((B[p[0]] - checker) * w) >> 8));
            out[1] = uint8_t(checker + (((G[p[1]] - checker) * w) >> 8));
            out[2] = uint8_t(checker + (((R[p[2]] - checker) * w) >> 8));
        }
    }
    return calls;
}
