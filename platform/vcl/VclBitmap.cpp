// TBitmap and TPicture: DIB sections, the BMP file reader and writer, and
// the conversions between pixel formats.

#include <algorithm>
#include <cstring>

#include "VclBitmap_p.h"
#include "VclGraphics.h"

// The canvas of a bitmap: a memory DC with the bitmap selected, made on first
// use and dropped whenever the bitmap gets another DIB section.
class TBitmapCanvas : public TCanvas {
    VCL_CLASS(TBitmapCanvas, TCanvas)

public:
    explicit TBitmapCanvas(TBitmap* bitmap) : m_bitmap(bitmap) {}
    ~TBitmapCanvas() override { freeDC(); }

    void freeDC()
    {
        // HandleAllocated is asked first because GetHandle would otherwise make a DC just to
        // delete it. The canvas lets go of the handle before the DC is deleted, so it does not
        // keep a dead one.
        const HDC dc = HandleAllocated() ? GetHandle() : 0;
        SetHandle(0);
        if (dc)
            DeleteDC(dc);
    }

protected:
    void CreateHandle() override
    {
        const HDC dc = CreateCompatibleDC(0);
        if (!dc)
            throw EOutOfResources("Kein Gerätekontext für die Bitmap");
        // An empty bitmap has nothing to select; the DC then keeps the 1 x 1 monochrome bitmap
        // that every new memory DC starts with.
        if (m_bitmap->m_bitmap)
            SelectObject(dc, m_bitmap->m_bitmap);
        SetHandle(dc);
    }

private:
    // Not owned. The bitmap owns this canvas and deletes it in its destructor, before its own
    // handle.
    TBitmap* m_bitmap;
};

// A bitmap state built on the side. The methods fill it completely and hand it to replace, so a
// failure on the way leaves the old picture untouched. It has no destructor: the handle in it must
// reach replace or be deleted by hand.
struct TBitmap::Section {
    HBITMAP bitmap = 0;
    uint8_t* bits = nullptr;
    int width = 0, height = 0;
    bool topDown = false;
    TPixelFormat format = pfDevice;
    std::vector<RGBQUAD> colors;
};

namespace {

// Bits a pixel takes in memory, not its colour depth: 15-bit pixels fill 16 bits, and pfDevice is
// stored as 32.
int bitsOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pfDevice:
    case pf32bit: break;
    }
    return 32;
}

bool indexed(TPixelFormat format)
{
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

// Black and white; the 16 colours of the classic palette; for 8 bits those
// 16, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<RGBQUAD> defaultColors(TPixelFormat format)
{
    static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<RGBQUAD> colors;
    auto add = [&](int r, int g, int b) { colors.push_back(RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}); };
    if (format == pf1bit) {
        add(0, 0, 0);
        add(255, 255, 255);
        return colors;
    }
    for (const auto& c : vga)
        add(c[0], c[1], c[2]);
    if (format == pf8bit) {
        // The cube steps by 51, so 5 * 51 gives 255. With the greys 10 to 240 the table has 16 +
        // 216 + 24 = 256 entries, exactly what 8 bits can index.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    add(r * 51, g * 51, b * 51);
        for (int i = 1; i <= 24; ++i)
            add(i * 10, i * 10, i * 10);
    }
    return colors;
}

// The BITMAPINFO of a section: header, masks for 16-bit 5-6-5, colour table.
std::vector<uint8_t> sectionInfo(TPixelFormat format, int width, int height, const std::vector<RGBQUAD>& colors)
{
    // Sized for the largest table, 40 + 256 * 4 = 1064 bytes, whatever the format. A colour table
    // must therefore not exceed 256 entries.
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;  // positive: rows bottom-up
    h.biPlanes = 1;
    h.biBitCount = WORD(bitsOf(format));
    // With BI_RGB, GDI reads 16-bit pixels as 5-5-5, which is what pf15bit wants. pf16bit needs
    // explicit masks to get six bits of green.
    h.biCompression = format == pf16bit ? BI_BITFIELDS : BI_RGB;
    h.biClrUsed = indexed(format) ? DWORD(colors.size()) : 0;
    std::memcpy(bytes.data(), &h, sizeof h);
    uint8_t* table = bytes.data() + sizeof h;
    if (format == pf16bit) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(table, masks, sizeof masks);
    } else if (indexed(format)) {
        std::memcpy(table, colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    return bytes;
}

// Rows are padded to whole 32-bit words, as GDI requires. Three pixels of 24 bits are 72 bits: (72
// + 31) / 32 = 3 words, so 12 bytes. The 64-bit product keeps a large width from overflowing.
int strideOf(int width, int bits)
{
    return int(((int64_t(width) * bits + 31) / 32) * 4);
}

}  // namespace

namespace plat {

// Makes a bottom-up section and returns false when GDI refuses. The pixel memory belongs to the
// bitmap and goes with it on DeleteObject, so bits must not be freed or used after that.
bool makeVclSection(TPixelFormat format, int width, int height, const std::vector<RGBQUAD>& colors,
                    HBITMAP& bitmap, uint8_t*& bits)
{
    const std::vector<uint8_t> info = sectionInfo(format, width, height, colors);
    void* p = nullptr;
    bitmap = CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint8_t*>(p);
    return bitmap != 0;
}

}  // namespace plat

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    delete m_canvas;
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

int TBitmap::stride() const
{
    return strideOf(m_width, bitsOf(m_format));
}

void TBitmap::freeCanvasDC()
{
    if (m_canvas)
        m_canvas->freeDC();
}

void TBitmap::replace(Section& s)
{
    // The canvas DC has to go first: GDI does not delete a bitmap that is still selected into a
    // DC.
    freeCanvasDC();
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = s.bitmap;
    m_bits = s.bits;
    m_width = s.width;
    m_height = s.height;
    m_topDown = s.topDown;
    m_format = s.format;
    m_colors = std::move(s.colors);
    // Ownership has passed to this object. Changed comes last, so handlers see the complete new
    // state.
    s.bitmap = 0;
    Changed();
}

// A new section of that format and size with the top-left of the current
// pixels drawn into it (converted by the blit).
static void copyInto(HBITMAP from, HBITMAP to, int width, int height)
{
    if (!from || !to || width <= 0 || height <= 0)
        return;
    const HDC src = CreateCompatibleDC(0), dst = CreateCompatibleDC(0);
    if (src && dst) {
        // The old objects are put back before the DCs go, which leaves both bitmaps free to be
        // selected elsewhere.
        const HGDIOBJ oldSrc = SelectObject(src, from), oldDst = SelectObject(dst, to);
        BitBlt(dst, 0, 0, width, height, src, 0, 0, SRCCOPY);
        SelectObject(src, oldSrc);
        SelectObject(dst, oldDst);
    }
    DeleteDC(src);
    DeleteDC(dst);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    Section s;
    s.width = width;
    s.height = height;
    s.format = m_format;
    // Resizing keeps the colour table, so the indexes in the copied pixels keep their meaning; the
    // default table steps in only when there is none.
    s.colors = indexed(m_format) ? (m_colors.empty() ? defaultColors(m_format) : m_colors) : std::vector<RGBQUAD>();
    // A size without area gets no section, yet the numbers are kept: 10 x 0 leaves a width of 10
    // and no bitmap.
    if (width > 0 && height > 0) {
        if (!plat::makeVclSection(s.format, width, height, s.colors, s.bitmap, s.bits))
            throw EOutOfResources("Bitmap " + IntToStr(width) + " x " + IntToStr(height) + " kann nicht angelegt werden");
        // A bitmap can be selected into one DC at a time. While the canvas holds it, copyInto
        // could not select it and the pixels would be lost.
        freeCanvasDC();
        copyInto(m_bitmap, s.bitmap, std::min(width, m_width), std::min(height, m_height));
    }
    replace(s);
}

void TBitmap::SetPalette(HPALETTE) {}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == m_format)
        return;
    Section s;
    s.width = m_width;
    s.height = m_height;
    s.format = format;
    if (indexed(format)) {
        // A table that fits the new width of index is kept.
        const std::size_t room = std::size_t(1) << bitsOf(format);
        // From 4 to 8 bits, 16 colours fit the room of 256 and stay. From 8 to 4 bits, a table of
        // 256 exceeds 16 and the default table replaces it.
        s.colors = indexed(m_format) && !m_colors.empty() && m_colors.size() <= room ? m_colors : defaultColors(format);
    }
    // An empty bitmap just records the format and table; the section follows when SetSize gives it
    // an area.
    if (!GetEmpty()) {
        if (!plat::makeVclSection(format, m_width, m_height, s.colors, s.bitmap, s.bits))
            throw EOutOfResources("Bitmap kann nicht umgewandelt werden");
        freeCanvasDC();
        copyInto(m_bitmap, s.bitmap, m_width, m_height);
    }
    replace(s);
}

void* TBitmap::GetScanLine(int row) const
{
    if (!m_bits || row < 0 || row >= m_height)
        return nullptr;
    // GDI batches its drawing. Without the flush, direct access to the memory could miss what was
    // drawn last.
    GdiFlush();
    // Row 0 is the top row for the caller. In a bottom-up bitmap of height 4 it lies last in
    // memory, at 4 - 1 - 0 = 3.
    const int memoryRow = m_topDown ? row : m_height - 1 - row;
    return m_bits + int64_t(memoryRow) * stride();
}

TCanvas* TBitmap::GetCanvas()
{
    if (!m_canvas)
        m_canvas = new TBitmapCanvas(this);
    return m_canvas;
}

void TBitmap::SetHandle(HBITMAP bitmap)
{
    if (bitmap == m_bitmap)
        return;
    Section s;
    // On success the bitmap belongs to this object, either kept as it is or copied and deleted. A
    // null handle leaves it empty, with the format back at pfDevice.
    if (bitmap) {
        DIBSECTION ds{};
        const int got = GetObjectA(bitmap, sizeof ds, &ds);
        if (got == 0)
            throw EInvalidGraphic("Ungültige Bitmap");
        s.width = ds.dsBm.bmWidth;
        s.height = ds.dsBm.bmHeight;
        // GetObjectA fills a whole DIBSECTION just for DIB sections; for a device bitmap it
        // returns the smaller size of a BITMAP, and there is no pixel memory to reach.
        const bool section = got == int(sizeof ds) && ds.dsBm.bmBits;
        const int bits = section ? ds.dsBmih.biBitCount : 0;
        const bool plain = section && ds.dsBmih.biCompression == BI_RGB;
        // Taken over without a copy, since the layout matches what GetScanLine expects. Everything
        // else, colour-table bitmaps included, is converted to 32 bits.
        if (plain && (bits == 24 || bits == 32)) {
            s.bitmap = bitmap;
            s.bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
            s.topDown = ds.dsBmih.biHeight < 0;
            s.format = bits == 24 ? pf24bit : pf32bit;
        } else {
            s.format = pf32bit;
            if (!plat::makeVclSection(pf32bit, s.width, s.height, {}, s.bitmap, s.bits))
                throw EOutOfResources("Bitmap kann nicht angelegt werden");
            copyInto(bitmap, s.bitmap, s.width, s.height);
            DeleteObject(bitmap);
        }
    }
    replace(s);
}

HBITMAP TBitmap::ReleaseHandle()
{
    freeCanvasDC();
    const HBITMAP bitmap = m_bitmap;
    // Cleared before replace, which would otherwise delete the bitmap being handed out. From here
    // on the caller owns it.
    m_bitmap = 0;
    Section empty;
    empty.format = m_format;
    replace(empty);
    return bitmap;
}

TColor TBitmap::GetTransparentColor() const
{
    if (m_transparentMode == tmFixed && m_transparentColor != clDefault)
        return m_transparentColor;
    if (GetEmpty())
        return clDefault;
    // The bottom-left pixel.
    TBitmap* self = const_cast<TBitmap*>(this);
    // Reading the pixel goes through the canvas and may create its DC, hence the cast in a const
    // method.
    return self->GetCanvas()->GetPixel(0, m_height - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
    m_transparentColor = color;
    // Setting clDefault returns to automatic mode, where GetTransparentColor reads the colour from
    // the picture.
    m_transparentMode = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const AnsiString& name)
{
    const HANDLE loaded =
        LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS);
    if (!loaded)
        throw EResNotFound("Ressource " + name + " nicht gefunden");
    SetHandle(HBITMAP(loaded));
}

void TBitmap::Assign(TPersistent* source)
{
    // Assigning null empties the bitmap but keeps its pixel format.
    if (!source) {
        Section empty;
        empty.format = m_format;
        replace(empty);
        return;
    }
    auto* other = dynamic_cast<TBitmap*>(source);
    if (!other) {
        inherited::Assign(source);
        return;
    }
    if (other == this)
        return;
    Section s;
    s.width = other->m_width;
    s.height = other->m_height;
    s.format = other->m_format;
    s.colors = other->m_colors;
    if (!other->GetEmpty()) {
        if (!plat::makeVclSection(s.format, s.width, s.height, s.colors, s.bitmap, s.bits))
            throw EOutOfResources("Bitmap kann nicht kopiert werden");
        GdiFlush();
        // Width and format are the same on both sides, so one row size serves both. The new
        // section is bottom-up; GetScanLine finds the source row in either order, so a top-down
        // source comes out the right way up.
        const int rowBytes = other->stride();
        for (int y = 0; y < s.height; ++y)
            std::memcpy(s.bits + int64_t(s.height - 1 - y) * rowBytes, other->GetScanLine(y), std::size_t(rowBytes));
    }
    m_transparentColor = other->m_transparentColor;
    m_transparentMode = other->m_transparentMode;
    replace(s);
    SetTransparent(other->GetTransparent());
}

TGraphic* TBitmap::NewCopy() const
{
    auto* copy = new TBitmap;
    copy->Assign(const_cast<TBitmap*>(this));
    return copy;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r)
{
    if (GetEmpty())
        return;
    const HDC dst = canvas->GetHandle();
    const HDC src = GetCanvas()->GetHandle();
    SetStretchBltMode(dst, COLORONCOLOR);
    if (!GetTransparent()) {
        // The canvas's copy mode applies to opaque drawing alone; the transparent path needs its
        // own raster operations.
        StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, m_width, m_height, canvas->GetCopyMode());
        return;
    }
    // Transparent: a mask of the pixels in the transparent colour (white)
    // keeps the target there; everywhere else the bitmap shows.
    const COLORREF key = ColorToRGB(GetTransparentColor());
    const HBITMAP mask = CreateBitmap(m_width, m_height, 1, 1, nullptr);
    const HBITMAP keyed = CreateBitmap(m_width, m_height, 1, 32, nullptr);
    const HDC maskDC = CreateCompatibleDC(0), keyedDC = CreateCompatibleDC(0);
    if (mask && keyed && maskDC && keyedDC) {
        SelectObject(maskDC, mask);
        SelectObject(keyedDC, keyed);
        const COLORREF oldBk = SetBkColor(src, key);
        // Blitting colour to monochrome turns pixels equal to the source's background colour white
        // and the others black. That is why the key was set as background colour just before.
        BitBlt(maskDC, 0, 0, m_width, m_height, src, 0, 0, SRCCOPY);
        SetBkColor(src, oldBk);
        // The bitmap with black where the mask is white.
        BitBlt(keyedDC, 0, 0, m_width, m_height, src, 0, 0, SRCCOPY);
        SetTextColor(keyedDC, RGB(255, 255, 255));
        SetBkColor(keyedDC, RGB(0, 0, 0));
        // Going from monochrome to colour, black takes the text colour and white the background
        // colour. The mask thus arrives inverted: black wipes the transparent pixels, white keeps
        // the rest.
        BitBlt(keyedDC, 0, 0, m_width, m_height, maskDC, 0, 0, SRCAND);
        // Target: black under the bitmap's own pixels, then the bitmap or'ed in.
        const COLORREF oldText = SetTextColor(dst, RGB(0, 0, 0));
        const COLORREF oldBack = SetBkColor(dst, RGB(255, 255, 255));
        // Here the mask arrives uninverted: AND with white keeps the target, AND with black clears
        // it. Both stretches use the same rectangles, so mask and picture stay aligned.
        StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), maskDC, 0, 0, m_width, m_height, SRCAND);
        SetTextColor(dst, oldText);
        SetBkColor(dst, oldBack);
        StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), keyedDC, 0, 0, m_width, m_height, SRCPAINT);
    }
    // The DCs go before the bitmaps, which are still selected into them and could not be deleted
    // otherwise.
    DeleteDC(maskDC);
    DeleteDC(keyedDC);
    DeleteObject(mask);
    DeleteObject(keyed);
}

void TBitmap::LoadFromStream(TStream* stream)
{
    // Everything from the current position to the end counts as the bitmap, so nothing else may
    // follow it in the stream.
    const int64_t size = stream->GetSize() - stream->GetPosition();
    if (size <= 0 || size > plat::kMaxVclBmpFile)
        throw EInvalidGraphic("Bitmap: Datei leer oder zu groß");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    stream->ReadBuffer(bytes.data(), int(size));
    plat::VclBmp bmp;
    std::string reason;
    if (!plat::readVclBmp(bytes.data(), bytes.size(), bmp, reason))
        throw EInvalidGraphic("Bitmap: " + AnsiString(reason));
    Section s;
    s.width = bmp.width;
    s.height = bmp.height;
    s.format = bmp.format;
    s.colors = bmp.colors;
    if (!plat::makeVclSection(s.format, s.width, s.height, s.colors, s.bitmap, s.bits))
        throw EOutOfResources("Bitmap " + IntToStr(s.width) + " x " + IntToStr(s.height) +
                              " kann nicht angelegt werden");
    GdiFlush();
    // Copied as one block, so the reader has to deliver rows bottom-up and padded like the
    // section's.
    std::memcpy(s.bits, bmp.rows.data(), bmp.rows.size());
    replace(s);
}

void TBitmap::SaveToStream(TStream* stream)
{
    // Pending drawing must reach the pixel memory before the writer reads it.
    GdiFlush();
    std::vector<uint8_t> file;
    plat::writeVclBmp(m_format, m_width, m_height, m_colors, m_bits, m_topDown, file);
    stream->WriteBuffer(file.data(), int(file.size()));
}

void TBitmap::LoadFromClipboardFormat(WORD, THandle, HPALETTE)
{
    throw EInvalidGraphic("Bitmap: Zwischenablage nicht unterstützt");
}

void TBitmap::SaveToClipboardFormat(WORD&, THandle&, HPALETTE&)
{
    throw EInvalidGraphic("Bitmap: Zwischenablage nicht unterstützt");
}

// --- picture -----------------------------------------------------------------
TPicture::~TPicture()
{
    delete m_graphic;
}

void TPicture::take(TGraphic* graphic)
{
    // Takes ownership of the graphic and deletes the old one, so the caller must not pass the
    // graphic already held. Later changes inside the new graphic reach OnChange through changed.
    delete m_graphic;
    m_graphic = graphic;
    if (m_graphic)
        m_graphic->OnChange = TNotifyEvent(this, &TPicture::changed);
    changed(this);
}

void TPicture::changed(TObject*)
{
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphic(TGraphic* graphic)
{
    if (graphic == m_graphic)
        return;
    TGraphic* copy = nullptr;
    if (graphic) {
        // The picture stores a copy and the caller keeps its own graphic. It is made before take
        // deletes the old one, so a failed copy changes nothing.
        copy = graphic->NewCopy();
        if (!copy)
            throw EInvalidGraphic(AnsiString(graphic->ClassName()) + " kann nicht kopiert werden");
    }
    take(copy);
}

TBitmap* TPicture::GetBitmap()
{
    auto* bitmap = dynamic_cast<TBitmap*>(m_graphic);
    // A picture that is empty or holds another kind of graphic gets a new empty bitmap; the former
    // content is lost and OnChange runs. The result stays owned by the picture.
    if (!bitmap) {
        bitmap = new TBitmap;
        take(bitmap);
    }
    return bitmap;
}

void TPicture::LoadFromFile(const AnsiString& fileName)
{
    auto* bitmap = new TBitmap;
    // Loaded into a separate bitmap first, so a bad file leaves the present graphic in place.
    try {
        bitmap->LoadFromFile(fileName);
    } catch (...) {
        delete bitmap;
        throw;
    }
    take(bitmap);
}

void TPicture::SaveToFile(const AnsiString& fileName)
{
    if (m_graphic)
        m_graphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source)
{
    if (!source) {
        take(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        // Assigning a picture to itself ends in SetGraphic, which returns when the pointer is the
        // one already held.
        SetGraphic(picture->m_graphic);
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
        return;
    }
    inherited::Assign(source);
}
