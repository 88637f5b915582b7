/*
 * Carries a picture's active layer, and plain text, to the system clipboard and turns clipboard
 * images back into layers. A copied layer goes out in two forms: a private block holding header,
 * pixels and an optional deformation base, and an ordinary bitmap for other programs. Pasting
 * prefers the private block and otherwise takes the bitmap, while the size query measures the
 * block or a DIB without building a layer. Outside data passes a size check before its pixels are
 * read. The clipboard stays open only for one operation, so anything read from its handles has to
 * be in a layer by then.
 */
#include "Clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Deformation.h"
#include "GByteOrder.h"
#include "GClipboardFormat.h"
#include "GException.h"
#include "GLoaderUtil.h"
#include "GString.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "Selection.h"

namespace {

// This text identifies the private format to the system: another running copy finds the block only
// when it registers exactly the same spelling.
constexpr const char* kLayerFormatName = "Glimmerhaus Layer 1.0";
// Size of a plain BITMAPINFOHEADER, the shortest header accepted here. Longer headers start with
// the same 40 bytes.
constexpr std::size_t kDibHeaderSize = 40;

// Header offsets of the private block.
constexpr std::size_t kWidthAt = 0;
constexpr std::size_t kHeightAt = 4;
constexpr std::size_t kTransparencyAt = 8;
constexpr std::size_t kMixOpAt = 12;
constexpr std::size_t kNameAt = 16;
constexpr std::size_t kFlagAt = 80;
constexpr std::size_t kBaseWidthAt = 84;
constexpr std::size_t kBaseHeightAt = 88;
// Four corners follow as x, y pairs of 8-byte doubles, 16 bytes a corner, so corner 2 has its y at
// 96 + 32 + 8 = 136. The last byte used is 159, hence kHeaderSize must be at least 160 for header
// reads to stay inside a checked block.
constexpr std::size_t kCornersAt = 96;

// Stores the bit pattern of the double, low half first, so the bytes do not depend on the
// alignment of p. For example 1.0 is 0x3FF0000000000000 and goes out as six zero bytes, then F0
// and 3F.
void putDouble(uint8_t* p, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    gbytes::putLE32(p, uint32_t(bits));
    gbytes::putLE32(p + 4, uint32_t(bits >> 32));
}

// Reverses putDouble bit for bit. The result may be an infinity or NaN when the bytes come from
// outside, so callers have to test it.
double getDouble(const uint8_t* p)
{
    const uint64_t bits = uint64_t(gbytes::getLE32(p)) | uint64_t(gbytes::getLE32(p + 4)) << 32;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A side read from outside data: 1 up to what a pixel map may hold.
bool usableSide(uint32_t v)
{
    // The upper limit also makes the later casts of a side to int32_t lossless.
    return v >= 1 && v <= uint32_t(INT32_MAX);
}

// Computed in 64 bits because the byte count outgrows int32_t early: 30000 x 30000 pixels already
// take 3,600,000,000 bytes.
int64_t pixelBytes(int64_t width, int64_t height)
{
    return width * height * 4;
}

// Opens and closes the system clipboard around one operation.
class OpenedClipboard {
public:
    // Opening fails while another program holds the clipboard, so isOpen has to be asked before
    // any other clipboard call.
    OpenedClipboard() : m_open(OpenClipboard(0) != 0) {}
    ~OpenedClipboard()
    {
        // Closing is tied to this object's own successful opening; a failed one must not close a
        // clipboard it does not hold.
        if (m_open)
            CloseClipboard();
    }
    // A copy would close the clipboard a second time.
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool isOpen() const { return m_open; }

private:
    bool m_open;
};

// A 32-bit top-down DIB section selected into a memory DC, for drawing a
// bitmap into pixels the layer can take.
class PixelPage {
public:
    // The negative height makes the rows run top-down, and at 32 bits a row needs no padding. The
    // bits are therefore one run of width * height * 4 bytes, the layout layerFromPixels copies in
    // one go.
    PixelPage(int32_t width, int32_t height)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{uint32_t(kDibHeaderSize), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_section = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        if (!m_section)
            return;
        m_dc = CreateCompatibleDC(0);
        if (m_dc)
            m_old = SelectObject(m_dc, m_section);
    }
    ~PixelPage()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // old object goes back first and the section is deleted last.
        if (m_dc) {
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
        }
        if (m_section)
            DeleteObject(m_section);
    }
    PixelPage(const PixelPage&) = delete;
    PixelPage& operator=(const PixelPage&) = delete;

    // A failure at any step of the constructor shows here: m_old stays 0 when the DC could not be
    // made or did not accept the section.
    bool isReady() const { return m_dc && m_old && m_bits; }
    HDC dc() const { return m_dc; }
    // Points into the section itself, so it is valid only as long as this page lives.
    const uint8_t* bits() const { return static_cast<const uint8_t*>(m_bits); }

private:
    HBITMAP m_section = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0;
    void* m_bits = nullptr;
};

}  // namespace

// Registers the private format up front; layerFormat looks its id up afterwards and the callers
// treat 0 as no such format.
Clipboard::Clipboard()
{
    registerClipboardFormat(cfGHLayer1, kLayerFormatName);
}

// Clipboard contents do not outlive this object: whatever is there at this point is emptied,
// whichever program put it there.
Clipboard::~Clipboard()
{
    OpenedClipboard clipboard;
    if (clipboard.isOpen())
        EmptyClipboard();
}

UINT Clipboard::layerFormat() const
{
    return clipboardFormatId(cfGHLayer1);
}

// True only when both the private block and the bitmap were accepted. One can be on the clipboard
// although the answer is false, for instance when the selection is empty and no block is made.
bool Clipboard::copyLayer(GH::Picture* picture)
{
    if (!picture)
        return false;
    OpenedClipboard clipboard;
    if (!clipboard.isOpen())
        return false;
    // The old contents go before the new data is built, so a later failure does not bring them
    // back.
    EmptyClipboard();
    bool layerSet = false;
    if (const HGLOBAL block = createLayerData(picture)) {
        // After a successful SetClipboardData the system owns the block and it must not be freed
        // or written here; a refused block is still ours and has to be freed. The bitmap below
        // follows the same rule.
        layerSet = layerFormat() != 0 && SetClipboardData(layerFormat(), block) != 0;
        if (!layerSet)
            GlobalFree(block);
    }
    // The bitmap shows the whole layer, also where a selection cut the block.
    bool bitmapSet = false;
    if (const HBITMAP bitmap = createBitmap(picture->activeLayerOrBackground())) {
        bitmapSet = SetClipboardData(CF_BITMAP, bitmap) != 0;
        if (!bitmapSet)
            DeleteObject(bitmap);
    }
    return layerSet && bitmapSet;
}

bool Clipboard::cutLayer(GH::Picture* picture)
{
    if (!picture)
        return false;
    // copyLayer has closed the clipboard again by the time the picture is changed. Both steps run
    // in this order, and the answer is true only when both succeeded.
    const bool copied = copyLayer(picture);
    const bool cut = picture->cut();
    return copied && cut;
}

// Gives a new layer at position (0, 0) made for the picture, or null. The layer is only returned,
// not inserted here.
GH::Object* Clipboard::paste(GH::Picture* picture)
{
    if (!picture)
        return nullptr;
    OpenedClipboard clipboard;
    if (!clipboard.isOpen())
        return nullptr;
    const UINT format = layerFormat();
    // The private format comes first because it keeps alpha, transparency, mix mode and
    // deformation, which the bitmap path loses. When a private block is present but unusable the
    // result is null; the bitmap is not tried.
    if (format && IsClipboardFormatAvailable(format)) {
        // The handle remains the clipboard's property: it is unlocked after use, never freed, and
        // is good only until the clipboard closes.
        const HGLOBAL block = GetClipboardData(format);
        const void* data = GlobalLock(block);
        if (!data)
            return nullptr;
        GH::Object* layer = layerFromData(picture, data, GlobalSize(block));
        GlobalUnlock(block);
        return layer;
    }
    if (IsClipboardFormatAvailable(CF_BITMAP))
        return layerFromBitmap(picture, GetClipboardData(CF_BITMAP));
    return nullptr;
}

// Answers the size a layer made from the clipboard would have, or 0 x 0 when the clipboard cannot
// be opened or holds no usable image.
GSize Clipboard::getPictureSize()
{
    OpenedClipboard clipboard;
    if (!clipboard.isOpen())
        return GSize(0, 0);
    const UINT format = layerFormat();
    const bool hasLayer = format && IsClipboardFormatAvailable(format);
    // A DIB is asked for rather than a bitmap because its header can be checked as plain memory.
    // Windows derives CF_DIB from CF_BITMAP, so an image placed only as a bitmap is measured too.
    if (!hasLayer && !IsClipboardFormatAvailable(CF_DIB))
        return GSize(0, 0);
    const HGLOBAL block = GetClipboardData(hasLayer ? format : CF_DIB);
    const void* data = GlobalLock(block);
    if (!data)
        return GSize(0, 0);
    GSize size(0, 0);
    const bool ok = hasLayer ? checkLayerData(data, GlobalSize(block), size) : checkDib(data, GlobalSize(block), size);
    GlobalUnlock(block);
    return ok ? size : GSize(0, 0);
}

bool Clipboard::isEmpty()
{
    const GSize size = getPictureSize();
    // Multiplied in 64 bits, as two large sides could overflow an int and wrap to zero.
    return int64_t(size.width) * size.height == 0;
}

// Accepts a block only when everything its header announces fits into size; pixelSize is written
// only on success. Extra bytes at the end are allowed, since GlobalSize may report more than was
// asked for.
bool Clipboard::checkLayerData(const void* block, std::size_t size, GSize& pixelSize)
{
    const auto* p = static_cast<const uint8_t*>(block);
    if (!p || size < kHeaderSize)
        return false;
    const uint32_t width = gbytes::getLE32(p + kWidthAt);
    const uint32_t height = gbytes::getLE32(p + kHeightAt);
    // Both sides are at most INT32_MAX, so the product stays below 2^62 and cannot overflow before
    // it is compared.
    if (!usableSide(width) || !usableSide(height) || int64_t(width) * height > gloader::kMaxImagePixels)
        return false;
    int64_t needed = int64_t(kHeaderSize) + pixelBytes(width, height);
    // Only the value 1 announces a base behind the layer's pixels. A 2 x 3 layer with a 4 x 4 base
    // then needs kHeaderSize + 24 + 64 bytes.
    if (gbytes::getLE32(p + kFlagAt) == 1) {
        const uint32_t baseWidth = gbytes::getLE32(p + kBaseWidthAt);
        const uint32_t baseHeight = gbytes::getLE32(p + kBaseHeightAt);
        if (!usableSide(baseWidth) || !usableSide(baseHeight) || int64_t(baseWidth) * baseHeight > gloader::kMaxImagePixels)
            return false;
        needed += pixelBytes(baseWidth, baseHeight);
    }
    if (uint64_t(needed) > size)
        return false;
    pixelSize = GSize(int32_t(width), int32_t(height));
    return true;
}

// Checks a packed DIB, where header, masks or colour table and pixel rows lie in one block. It
// adds up where the rows start and end and refuses whatever would reach past size. pixelSize gets
// the height as a positive number for either row order.
bool Clipboard::checkDib(const void* dib, std::size_t size, GSize& pixelSize)
{
    const auto* p = static_cast<const uint8_t*>(dib);
    if (!p || size < kDibHeaderSize)
        return false;
    const uint32_t headerSize = gbytes::getLE32(p);
    const int32_t width = int32_t(gbytes::getLE32(p + 4));
    const int32_t height = int32_t(gbytes::getLE32(p + 8));
    const uint16_t planes = gbytes::getLE16(p + 12);
    const uint16_t bitCount = gbytes::getLE16(p + 14);
    const uint32_t compression = gbytes::getLE32(p + 16);
    const uint32_t coloursUsed = gbytes::getLE32(p + 32);
    // A negative height means top-down rows and is allowed. INT32_MIN is not, because its
    // magnitude does not fit the int32_t height handed back.
    if (headerSize < kDibHeaderSize || headerSize > size || width < 1 || height == 0 || height == INT32_MIN ||
        planes != 1)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    const bool bitFields = compression == BI_BITFIELDS;
    if (!(compression == BI_RGB || (bitFields && (bitCount == 16 || bitCount == 32))))
        return false;
    if (coloursUsed > 256)
        return false;
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    if (int64_t(width) * rows > gloader::kMaxImagePixels)
        return false;
    // A table of the colours used may come before the bits at any depth; up
    // to 8 bits an empty count means the full table.
    int64_t tableEntries = coloursUsed;
    if (bitCount <= 8) {
        const int64_t full = int64_t(1) << bitCount;
        // A 4-bit image with a count of 0 has the full 16 entries, 64 bytes, so behind a 40-byte
        // header its rows start at 104.
        tableEntries = coloursUsed == 0 ? full : std::min<int64_t>(coloursUsed, full);
    }
    int64_t bitsAt = int64_t(headerSize) + tableEntries * 4;
    // With the 40-byte header the three 4-byte colour masks follow it; longer headers hold them
    // inside.
    if (bitFields && headerSize == kDibHeaderSize)
        bitsAt += 12;
    // DIB rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 units, so 12 bytes for 9 bytes of colour.
    const int64_t stride = (int64_t(width) * bitCount + 31) / 32 * 4;
    if (bitsAt + stride * rows > int64_t(size))
        return false;
    // The drawing layer draws only what its own reading takes; where the two
    // differ (unusual masks, an oversized header) the DIB is refused too.
    plat::PackedDib packed;
    if (!plat::readPackedDib(dib, size, packed))
        return false;
    pixelSize = GSize(width, int32_t(rows));
    return true;
}

// Builds the layer first and its deformation last, so trouble with the deformation still leaves a
// usable plain layer. The check on entry covers the later reads of header, pixels and base.
GH::Object* Clipboard::layerFromData(GH::Picture* picture, const void* block, std::size_t size)
{
    GSize pixelSize;
    if (!checkLayerData(block, size, pixelSize))
        return nullptr;
    const auto* p = static_cast<const uint8_t*>(block);
    GH::Object* layer = layerFromPixels(picture, p + kHeaderSize, pixelSize.width, pixelSize.height, true);
    if (!layer)
        return nullptr;
    layer->setTransparency(int32_t(gbytes::getLE32(p + kTransparencyAt)));
    // Codes past the known ones mix as Normal; so do those a byte cannot hold.
    const uint32_t mixOp = gbytes::getLE32(p + kMixOpAt);
    layer->setMixOp(mixOp < uint32_t(mixop::Count) ? MixOp(mixOp) : mixop::Normal);
    if (gbytes::getLE32(p + kFlagAt) != 1)
        return layer;

    const int32_t baseWidth = int32_t(gbytes::getLE32(p + kBaseWidthAt));
    const int32_t baseHeight = int32_t(gbytes::getLE32(p + kBaseHeightAt));
    P2D corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = P2D(getDouble(p + kCornersAt + 16 * i), getDouble(p + kCornersAt + 16 * i + 8));
        // A quad that is not all numbers cannot be drawn or inverted.
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y))
            return layer;
    }
    PixMapARGB32* base = nullptr;
    try {
        // The base's pixels follow directly after the layer's own, the order in which
        // createLayerData writes them.
        base = new PixMapARGB32(p + kHeaderSize + pixelBytes(pixelSize.width, pixelSize.height), baseWidth,
                                baseHeight);
    } catch (const GExNoMemory&) {
        return layer;
    } catch (const std::bad_alloc&) {
        return layer;
    }
    layer->setDeformationBase(base);
    Deformation deformation;
    deformation.setRect(ClipRect(0, 0, baseWidth, baseHeight));
    deformation.setCorners(0, corners[0], corners[1], corners[2], corners[3]);
    layer->setDeformation(deformation);
    return layer;
}

// Lets GDI convert any accepted depth and row order into a 32-bit page, then copies that page as
// opaque pixels.
GH::Object* Clipboard::layerFromDib(GH::Picture* picture, const void* dib, std::size_t size)
{
    GSize pixelSize;
    plat::PackedDib packed;
    if (!checkDib(dib, size, pixelSize) || !plat::readPackedDib(dib, size, packed))
        return nullptr;
    PixelPage page(pixelSize.width, pixelSize.height);
    if (!page.isReady())
        return nullptr;
    // The header tells StretchDIBits the source's row order.
    const int drawn = StretchDIBits(page.dc(), 0, 0, pixelSize.width, pixelSize.height, 0, 0, pixelSize.width,
                                    pixelSize.height, packed.bits, packed.info, DIB_RGB_COLORS, SRCCOPY);
    if (drawn <= 0)
        return nullptr;
    return layerFromPixels(picture, page.bits(), pixelSize.width, pixelSize.height, false);
}

GH::Object* Clipboard::layerFromBitmap(GH::Picture* picture, HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, int(sizeof info), &info) == 0)
        return nullptr;
    const int32_t width = info.bmWidth;
    // The sign of the height plays no part here: BitBlt places the rows in the page's top-down
    // order.
    const int32_t height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (width < 1 || height < 1 || int64_t(width) * height > gloader::kMaxImagePixels)
        return nullptr;
    PixelPage page(width, height);
    const HDC source = CreateCompatibleDC(0);
    if (!page.isReady() || !source) {
        if (source)
            DeleteDC(source);
        return nullptr;
    }
    const HGDIOBJ old = SelectObject(source, bitmap);
    const bool copied = old && BitBlt(page.dc(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before the DC goes, as it belongs to the caller and will be
    // used again.
    if (old)
        SelectObject(source, old);
    DeleteDC(source);
    return copied ? layerFromPixels(picture, page.bits(), width, height, false) : nullptr;
}

// Expects top-down rows of 4 bytes a pixel without padding, and the caller must guarantee that
// many bytes. Running out of memory gives null instead of an exception. Without keepAlpha each
// fourth byte is set to 255, since GDI drawing leaves no dependable alpha there.
GH::Object* Clipboard::layerFromPixels(GH::Picture* picture, const uint8_t* pixels, int32_t width, int32_t height,
                                       bool keepAlpha)
{
    if (!pixels || width < 1 || height < 1 || int64_t(width) * height > gloader::kMaxImagePixels)
        return nullptr;
    GH::Object* layer = nullptr;
    try {
        layer = new GH::Object(GPoint(0, 0), GSize(width, height), picture);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const int64_t count = int64_t(width) * height;
    uint8_t* to = layer->image()->pixels();
    std::memcpy(to, pixels, std::size_t(count) * 4);
    if (!keepAlpha)
        for (int64_t i = 0; i < count; ++i)
            to[i * 4 + 3] = 255;
    return layer;
}

// Builds the private block in movable global memory, which SetClipboardData requires, and hands it
// to the caller, or 0 when there is nothing to copy. Only the layer at index 0 is cut to the
// selection's bounds and weighted by its mask; other layers go out whole.
HGLOBAL Clipboard::createLayerData(const GH::Picture* picture)
{
    if (!picture)
        return 0;
    const GH::Layer* layer = picture->activeLayerOrBackground();
    const PixMapARGB32* image = layer ? layer->image() : nullptr;
    if (!image)
        return 0;
    ClipRect source(0, 0, layer->width(), layer->height());
    const Selection* mask = nullptr;
    if (picture->indexOf(layer) == 0 && picture->hasSelection()) {
        mask = picture->selection();
        source = mask->bounds();
    }
    const int64_t width = source.right - source.left;
    const int64_t height = source.bottom - source.top;
    const PixMapARGB32* base = layer->deformationBase();
    int64_t total = int64_t(kHeaderSize) + pixelBytes(width, height);
    if (base)
        total += pixelBytes(base->width(), base->height());
    // Tested before allocating; an empty selection ends here as well.
    if (width < 1 || height < 1 || total > int64_t(INT32_MAX))
        return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::size_t(total));
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    // The fields without meaning go out as zeros rather than as whatever
    // the heap held before.
    std::memset(p, 0, kHeaderSize);
    gbytes::putLE32(p + kWidthAt, uint32_t(width));
    gbytes::putLE32(p + kHeightAt, uint32_t(height));
    gbytes::putLE32(p + kTransparencyAt, uint32_t(layer->transparency()));
    gbytes::putLE32(p + kMixOpAt, layer->mixOp());
    const GString name = layer->name();
    std::memcpy(p + kNameAt, name.c_str(), std::min<std::size_t>(std::size_t(name.length()), kNameSize));
    if (base) {
        gbytes::putLE32(p + kFlagAt, 1);
        Deformation relative = layer->deformation();
        // The corners are stored relative to the layer's own origin, because a pasted layer starts
        // at (0, 0) instead of the old position.
        relative.translate(P2D(-layer->position().x, -layer->position().y));
        gbytes::putLE32(p + kBaseWidthAt, uint32_t(int32_t(relative.width())));
        gbytes::putLE32(p + kBaseHeightAt, uint32_t(int32_t(relative.height())));
        for (int i = 0; i < 4; ++i) {
            putDouble(p + kCornersAt + 16 * i, relative.corner(i).x);
            putDouble(p + kCornersAt + 16 * i + 8, relative.corner(i).y);
        }
    }

    uint8_t* to = p + kHeaderSize;
    const GPoint at = layer->position();
    for (int64_t y = 0; y < height; ++y) {
        const uint32_t* row = image->argb() + (source.top + y) * image->width() + source.left;
        const uint8_t* maskRow =
            mask ? mask->pixels() + (at.y + source.top + y) * mask->width() + at.x + source.left : nullptr;
        for (int64_t x = 0; x < width; ++x, to += 4) {
            uint32_t pixel = row[x];
            if (maskRow) {
                // The mask weighs the alpha through the whole shifted pixel,
                // so the colour bytes carry into the product's top byte.
                const uint32_t alpha = ((pixel >> 8) * maskRow[x]) >> 24;
                pixel = (pixel & 0x00FFFFFF) | alpha << 24;
            }
            gbytes::putLE32(to, pixel);
        }
    }
    if (base)
        std::memcpy(to, base->pixels(), std::size_t(pixelBytes(base->width(), base->height())));
    GlobalUnlock(block);
    return block;
}

// Makes a packed top-down DIB with the alpha bytes left as they are. The zeroed allocation
// supplies the header fields not written below, among them a compression of 0, which is BI_RGB.
HGLOBAL Clipboard::createDibData(const GH::Layer* layer)
{
    const PixMapARGB32* image = layer ? layer->image() : nullptr;
    if (!image)
        return 0;
    const int64_t bytes = pixelBytes(image->width(), image->height());
    if (bytes + int64_t(kDibHeaderSize) > int64_t(INT32_MAX))
        return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDibHeaderSize + std::size_t(bytes));
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    gbytes::putLE32(p, uint32_t(kDibHeaderSize));
    gbytes::putLE32(p + 4, uint32_t(image->width()));
    // Negative for top-down rows, matching the pixel copy below: a height of 2 is stored as
    // 0xFFFFFFFE.
    gbytes::putLE32(p + 8, uint32_t(-image->height()));
    gbytes::putLE16(p + 12, 1);
    gbytes::putLE16(p + 14, 32);
    std::memcpy(p + kDibHeaderSize, image->pixels(), std::size_t(bytes));
    GlobalUnlock(block);
    return block;
}

// Works on a copy of the pixels, so whitening does not touch the layer. CreateBitmap copies the
// buffer in turn, which may therefore go away on return; the caller owns the bitmap.
HBITMAP Clipboard::createBitmap(const GH::Layer* layer)
{
    const PixMapARGB32* image = layer ? layer->image() : nullptr;
    if (!image)
        return 0;
    const int64_t count = int64_t(image->width()) * image->height();
    std::vector<uint32_t> buffer;
    try {
        buffer.assign(image->argb(), image->argb() + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Programs that ignore alpha show the transparent parts white, not black.
    for (uint32_t& pixel : buffer)
        if ((pixel >> 24) == 0)
            pixel = 0x00FFFFFF;
    return CreateBitmap(image->width(), image->height(), 1, 32, buffer.data());
}

bool Clipboard::copyText(const GString& text)
{
    OpenedClipboard clipboard;
    if (!clipboard.isOpen())
        return false;
    EmptyClipboard();
    const std::size_t length = std::size_t(text.length());
    // One byte more than the text, for the zero that ends CF_TEXT data; an empty text still makes
    // a block of one byte.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    auto* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(p, text.c_str(), length);
    p[length] = 0;
    GlobalUnlock(block);
    if (SetClipboardData(CF_TEXT, block) == 0) {
        GlobalFree(block);
        return false;
    }
    return true;
}
