// The object table, stock objects, pens, brushes, palettes, the system colour
// table and the calls common to every kind of object.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "PlatClipboard.h"
#include "PlatGdi.h"
#include "PlatSystem.h"
#include "PlatGdi_p.h"
#include "PlatFont_p.h"
#include "PlatMemory.h"
#include "PlatBitmap.h"

namespace plat::gdi {

namespace {

// Values are serial << 4 | kind; serials are never used twice. Serials below
// kFirstSerial are kept for fixed handles (addFixed).
constexpr uint32_t kMaxSerial = (1u << 28) - 1;
// A serial fills the upper 28 bits of a handle, so the first one add gives out makes 0x10000 << 4
// = 0x100000, plus the kind in the low four bits.
constexpr uint32_t kFirstSerial = 0x10000;
// Blocks from this size on get pages of their own.
constexpr std::size_t kPageThreshold = 64 * 1024;

// The classic scheme, 0x00BBGGRR.
constexpr COLORREF kSysColours[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // unused index 25
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
};
// A colour's position in the table is its COLOR_ index, so the unused entry 25 has to stay or 26
// to 28 would shift. The count is 29, indexes 0 to 28.
constexpr int kSysColourCount = int(sizeof(kSysColours) / sizeof(kSysColours[0]));

// Stock object slots: GetStockObject's numbers, then the system colour
// brushes and the default bitmap of memory DCs.
constexpr int kStockDefaultBitmap = 16;
constexpr int kStockSysBrush0 = 17;
// 17 + 29 = 46 slots. A colour added to the table gets its brush slot without further change.
constexpr int kStockCount = kStockSysBrush0 + kSysColourCount;

// The clipboard makes CF_DIB from CF_BITMAP and back through these; set as
// the program starts.
bool installClipboardBitmaps()
{
    plat::ClipboardBitmapLayer layer;
    layer.packBitmap = [](HANDLE bitmap, std::vector<uint8_t>& packed) { return plat::packBitmap(bitmap, packed); };
    layer.bitmapFromPacked = [](const void* data, std::size_t size) { return HANDLE(plat::dibSectionFromPacked(data, size)); };
    layer.deleteBitmap = [](HANDLE bitmap) { DeleteObject(bitmap); };
    plat::setClipboardBitmapLayer(layer);
    return true;
}

// Nothing reads the value; initialising it is what makes the call run during static
// initialisation.
[[maybe_unused]] const bool g_clipboardBitmaps = installClipboardBitmaps();

}  // namespace

// The map owns the objects through unique_ptr, so an Object* stays valid when the map grows and
// ends only with remove. Slots of stock that the constructor leaves out stay 0, which callers get
// as an invalid handle.
struct Table::Impl {
    std::unordered_map<uint32_t, std::unique_ptr<Object>> objects;
    uint32_t nextSerial = kFirstSerial;
    std::size_t stockObjects = 0;
    HGDIOBJ stock[kStockCount] = {};
};

// The table is built by the first call that needs it, whatever the order in which other files'
// statics are initialised.
Table& Table::instance()
{
    static Table table;
    return table;
}

// The helpers call add on this object directly. Going through Table::instance() here would
// re-enter the static that is still being initialised.
Table::Table() : m_impl(new Impl)
{
    auto brush = [this](int slot, UINT style, COLORREF colour) {
        auto b = std::make_unique<Brush>();
        // The flag must be set before add, which reads it to keep the object out of liveCount.
        b->stock = true;
        b->style = style;
        b->colour = colour;
        m_impl->stock[slot] = add(std::move(b), Kind::Brush);
    };
    auto pen = [this](int slot, int style, COLORREF colour) {
        auto p = std::make_unique<Pen>();
        p->stock = true;
        p->style = style;
        p->colour = colour;
        m_impl->stock[slot] = add(std::move(p), Kind::Pen);
    };
    brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
    brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
    brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
    brush(NULL_BRUSH, BS_NULL, 0);
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, 0);
    auto palette = std::make_unique<Palette>();
    palette->stock = true;
    m_impl->stock[DEFAULT_PALETTE] = add(std::move(palette), Kind::Palette);
    // The 1 x 1 monochrome bitmap a new memory DC holds: white, as memory DCs
    // start.
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->stock = true;
    bitmap->width = bitmap->height = 1;
    bitmap->bitCount = 1;
    static uint32_t defaultPixel = 0x00FFFFFF;
    // The bitmap reports 1 bit per pixel, but its surface is one 32-bit pixel of four bytes. The
    // pixel is static because the view only points at it.
    bitmap->surface = SurfaceView{reinterpret_cast<uint8_t*>(&defaultPixel), 4, 1, 1};
    m_impl->stock[kStockDefaultBitmap] = add(std::move(bitmap), Kind::Bitmap);
    for (int i = 0; i < kSysColourCount; ++i)
        brush(kStockSysBrush0 + i, BS_SOLID, kSysColours[i]);
}

// Gives the object a fresh handle and takes ownership of it. The answer is 0 for a null object,
// when the serials have run out or when memory fails; a used-up serial range ends creation rather
// than wrapping round to old handles.
uint32_t Table::add(std::unique_ptr<Object> object, Kind kind)
{
    if (!object || m_impl->nextSerial > kMaxSerial)
        return 0;
    const uint32_t handle = m_impl->nextSerial << 4 | uint32_t(kind);
    object->kind = kind;
    // Read now because object is null once it has been moved into the map.
    const bool stock = object->stock;
    try {
        if (kind == Kind::DC)
            m_dcs.push_back(static_cast<DC*>(object.get()));
        m_impl->objects.emplace(handle, std::move(object));
    } catch (const std::bad_alloc&) {
        if (kind == Kind::DC && !m_dcs.empty() && !m_impl->objects.count(handle))
            m_dcs.pop_back();
        return 0;
    }
    // The serial advances only after the object is stored, so a failed add uses none up.
    ++m_impl->nextSerial;
    if (stock)
        ++m_impl->stockObjects;
    return handle;
}

// Stores an object under a handle the caller chose, with serial 1 to 0xFFFF, below those add gives
// out. The kind comes from the handle's low four bits: 0x25 is serial 2, kind 5. Serial 0, a
// serial from kFirstSerial on or a handle in use is refused, and the object passed in is then
// destroyed.
bool Table::addFixed(uint32_t handle, std::unique_ptr<Object> object)
{
    if (!object || (handle >> 4) >= kFirstSerial || (handle >> 4) == 0 || m_impl->objects.count(handle))
        return false;
    object->kind = Kind(handle & 0xF);
    const bool stock = object->stock;
    try {
        m_impl->objects.emplace(handle, std::move(object));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (stock)
        ++m_impl->stockObjects;
    return true;
}

// Handle 0 and stale handles answer null, since neither is a key of the map. The pointer is
// borrowed and ends with remove, so callers use it while they hold the lock.
Object* Table::findAny(uint32_t handle) const
{
    auto it = m_impl->objects.find(handle);
    return it == m_impl->objects.end() ? nullptr : it->second.get();
}

Object* Table::find(uint32_t handle, Kind kind) const
{
    // Both add and addFixed keep the object's kind equal to these bits, so a match here is enough
    // for a caller to cast the result to that kind's type.
    if ((handle & 0xF) != uint32_t(kind))
        return nullptr;
    return findAny(handle);
}

// An unknown handle is ignored. stockObjects is not lowered here, so removing a stock object would
// make liveCount wrong; DeleteObject returns before it gets that far.
void Table::remove(uint32_t handle)
{
    auto it = m_impl->objects.find(handle);
    if (it == m_impl->objects.end())
        return;
    // The raw pointer must leave m_dcs before the erase below destroys the DC, or walks over the
    // DCs would reach freed memory.
    if (it->second->kind == Kind::DC)
        for (std::size_t i = 0; i < m_dcs.size(); ++i)
            if (m_dcs[i] == it->second.get()) {
                m_dcs.erase(m_dcs.begin() + std::ptrdiff_t(i));
                break;
            }
    m_impl->objects.erase(it);
}

std::size_t Table::liveCount() const
{
    return m_impl->objects.size() - m_impl->stockObjects;
}

HGDIOBJ Table::stock(int which) const
{
    return which >= 0 && which < kStockCount ? m_impl->stock[which] : 0;
}

// m_pages records which allocator the block came from, and the block must go back to that same
// one.
PixelBlock::~PixelBlock()
{
    if (!m_data)
        return;
    if (m_pages)
        plat::virtualFree(m_data, m_size);
    else
        plat::heapFree(m_data);
}

// A block of 65536 bytes or more gets pages, one of 65535 comes from the heap. On failure m_data
// is null and the destructor does nothing. Call it once per block: an earlier m_data would be
// overwritten, not freed.
bool PixelBlock::allocate(std::size_t size)
{
    m_pages = size >= kPageThreshold;
    m_data = static_cast<uint8_t*>(m_pages ? plat::virtualAlloc(size) : plat::heapAlloc(size, true));
    m_size = size;
    return m_data != nullptr;
}

HGDIOBJ defaultBitmap()
{
    return Table::instance().stock(kStockDefaultBitmap);
}

}  // namespace plat::gdi

using namespace plat::gdi;

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID && style != PS_DOT && style != PS_NULL)
        return 0;
    auto guard = lock();
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    // Widths past a few thousand pixels draw nothing a screen could show.
    pen->width = width < 1 ? 1 : width > 4096 ? 4096 : width;
    // Drops the top byte so that only 0x00BBGGRR is stored: 0x020000FF becomes 0x000000FF, plain
    // red.
    pen->colour = colour & 0xFFFFFF;
    return Table::instance().add(std::move(pen), Kind::Pen);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto guard = lock();
    auto brush = std::make_unique<Brush>();
    brush->colour = colour & 0xFFFFFF;
    return Table::instance().add(std::move(brush), Kind::Brush);
}

HGDIOBJ GetStockObject(int which)
{
    // Only the numbers listed are answered. The table's inner slots, 16 for the memory DC bitmap
    // and 17 on for the system colour brushes, are not to be had by their slot number.
    switch (which) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH:
    case NULL_BRUSH: case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case DEFAULT_PALETTE:
        break;
    case SYSTEM_FONT: case DEFAULT_GUI_FONT:
        return stockFont(which);
    default:
        return 0;
    }
    auto guard = lock();
    return Table::instance().stock(which);
}

DWORD GetSysColor(int index)
{
    // The table is constant, so no lock is needed. An answer of 0 does not tell black from a bad
    // index: COLOR_WINDOWTEXT and index 29 both give 0.
    return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    // The check has to come before the offset is added: index -1 would otherwise reach slot 16 and
    // answer the default bitmap as a brush. COLOR_BTNFACE, 15, is slot 32.
    if (index < 0 || index >= kSysColourCount)
        return 0;
    auto guard = lock();
    return Table::instance().stock(kStockSysBrush0 + index);
}

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300)
        return 0;
    auto guard = lock();
    auto object = std::make_unique<Palette>();
    // The entries are copied, so the caller may free its structure afterwards. palPalEntry is
    // declared with one element, but palNumEntries of them are read and must be there; 0 gives an
    // empty palette.
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return Table::instance().add(std::move(object), Kind::Palette);
}

DWORD GetObjectType(HGDIOBJ object)
{
    auto guard = lock();
    Object* o = Table::instance().findAny(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::DC: return static_cast<DC*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Font: return OBJ_FONT;
    // These live in the same table but have no OBJ_ number here, so they answer 0 like an invalid
    // handle.
    case Kind::Icon:
    case Kind::ImageList:
    case Kind::None: break;
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto guard = lock();
    Table& table = Table::instance();
    Object* o = table.findAny(object);
    // These kinds are refused here although they share the table; a DC is ended by DeleteDC.
    if (!o || o->kind == Kind::DC || o->kind == Kind::Icon || o->kind == Kind::ImageList)
        return FALSE;
    // Reports success but leaves the object in place, so code that deletes whatever brush or pen
    // it was given does no harm to shared ones.
    if (o->stock)
        return TRUE;
    // Selected into a DC, now or in a state SaveDC keeps: refused.
    bool selected = false;
    // The object was found, so its handle is not 0 and an empty field in a state cannot match it.
    // Regions are not compared, because SelectObject copies them into the clip region.
    auto holds = [object](const DCState& s) {
        return s.bitmap == object || s.brush == object || s.pen == object || s.palette == object
               || s.font == object;
    };
    table.forEachDC([&](const DC* dc) {
        if (holds(dc->state))
            selected = true;
        // RestoreDC can bring these states back, and their handles must still be valid then.
        for (const DCState& s : dc->saved)
            if (holds(s))
                selected = true;
        // A surface DC draws into its bitmap without having it selected, so the bitmap has to
        // outlive that DC too.
        if (dc->surfaceOwner == object)
            selected = true;
    });
    if (selected)
        return FALSE;
    table.remove(object);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer)
{
    auto guard = lock();
    Object* o = Table::instance().findAny(object);
    if (!o || size < 0)
        return 0;
    // A null buffer asks for the size needed. A buffer that is too small gets 0 and nothing is
    // written, never a cut-off structure.
    auto answer = [&](const void* data, int bytes) {
        if (!buffer)
            return bytes;
        if (size < bytes)
            return 0;
        std::memcpy(buffer, data, std::size_t(bytes));
        return bytes;
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        const Bitmap& b = *static_cast<Bitmap*>(o);
        // Zeroed, so bmBits stays null for a device bitmap. Its row size is made up from the
        // width: 17 columns of 1 bit give (17 + 15) / 16 = 2 words, 4 bytes. A DIB section reports
        // its real stride.
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b.width;
        ds.dsBm.bmHeight = b.height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(b.bitCount);
        if (b.dibSection) {
            ds.dsBm.bmWidthBytes = LONG(b.format.stride);
            ds.dsBm.bmBits = b.dibBits;
            ds.dsBmih = headerOf(b.format);
            std::memcpy(ds.dsBitfields, b.format.masks, sizeof(ds.dsBitfields));
            // The long form needs a buffer with room for it. A null buffer or a smaller size falls
            // through to the plain BITMAP, so asking for the size of a DIB section answers
            // sizeof(BITMAP).
            if (buffer && size >= int(sizeof(DIBSECTION)))
                return answer(&ds, int(sizeof(DIBSECTION)));
        } else {
            // Device bitmap rows are padded to 16 bits.
            ds.dsBm.bmWidthBytes = LONG(((int64_t(b.width) * b.bitCount + 15) / 16) * 2);
        }
        return answer(&ds.dsBm, int(sizeof(BITMAP)));
    }
    case Kind::Pen: {
        const Pen& p = *static_cast<Pen*>(o);
        LOGPEN lp{UINT(p.style), POINT{p.width, 0}, p.colour};
        return answer(&lp, int(sizeof(lp)));
    }
    case Kind::Brush: {
        const Brush& b = *static_cast<Brush*>(o);
        LOGBRUSH lb{b.style, b.colour, 0};
        return answer(&lb, int(sizeof(lb)));
    }
    case Kind::Palette: {
        // Only the number of entries is answered, as a two-byte WORD. It fits, since CreatePalette
        // takes its count from a WORD.
        const WORD count = WORD(static_cast<Palette*>(o)->entries.size());
        return answer(&count, int(sizeof(count)));
    }
    case Kind::Font:
        return answer(&static_cast<Font*>(o)->logFont, int(sizeof(LOGFONTA)));
    case Kind::DC: case Kind::Region: case Kind::Icon: case Kind::ImageList: case Kind::None:
        break;
    }
    return 0;
}

namespace {

// Atomic because setting and calling the handler both go without the layer's lock. Null until one
// is set, and GdiFlush then does nothing.
std::atomic<void (*)()> gdiFlushHandler{nullptr};

}  // namespace

// The handler is loaded once, so the pointer tested is the one called. It runs without the lock
// taken here, which leaves it free to call drawing functions itself.
BOOL GdiFlush()
{
    // Drawing is done when a call returns; nothing is batched. What is drawn
    // reaches the screen through the handler.
    if (void (*handler)() = gdiFlushHandler.load())
        handler();
    return TRUE;
}

void plat::setGdiFlushHandler(void (*handler)()) { gdiFlushHandler.store(handler); }

namespace plat {

SIZE screenSize()
{
    // Without the variable the screen is what the display backend set.
    const plat::ScreenMetrics metrics = plat::screenMetrics();
    SIZE size{metrics.width, metrics.height};
    // Read at each call. "1920x1080" gives 1920 by 1080; text without the x, with anything after
    // the height, or with a side outside 1 to 32768 is ignored as a whole and the backend's size
    // stays.
    if (const char* text = std::getenv("GLIMMERHAUS_SCREEN")) {
        char* end = nullptr;
        const long w = std::strtol(text, &end, 10);
        // With no digits in front, strtol leaves end at the start of the text and w at 0, so
        // "x600" passes this test but fails the range check below.
        if (end && (*end == 'x' || *end == 'X')) {
            const long h = std::strtol(end + 1, &end, 10);
            if (end && !*end && w > 0 && h > 0 && w <= 32768 && h <= 32768)
                size = SIZE{LONG(w), LONG(h)};
        }
    }
    return size;
}

std::size_t gdiObjectCount()
{
    auto guard = lock();
    // Counts every kind in the table, DCs included, and objects under fixed handles too unless
    // they were marked stock.
    return Table::instance().liveCount();
}

}  // namespace plat
