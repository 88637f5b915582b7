#pragma once
// Inside the drawing layer: the one object table, surfaces, bitmaps, DIB
// formats and device contexts. Every entry point takes the table's lock for
// its whole call, so the objects below are only touched under it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "PlatGdiTypes.h"
#include "PlatPixelSet_p.h"

namespace plat::gdi {

// The kind tag in the low four bits of every handle value.
// Cursors and icons share one kind, as their handles are interchangeable.
enum class Kind : uint32_t {
    None = 0, DC = 1, Bitmap = 2, Brush = 3, Pen = 4, Region = 5, Palette = 6, Font = 7, Icon = 8, ImageList = 9
};

// 32-bit pixels, blue, green, red, alpha; row y (shown from the top) starts at
// top + y * stride. A bottom-up DIB section has a negative stride.
struct SurfaceView {
    uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;

    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(top + y * stride); }
};

// A pixel block of the memory service, freed by the route it came from.
class PixelBlock {
public:
    PixelBlock() = default;
    ~PixelBlock();
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    // Zero-filled; false when the memory service refuses.
    bool allocate(std::size_t size);
    uint8_t* data() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_pages = false;
};

// A DIB's layout as its header describes it, checked.
struct DibFormat {
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
    std::vector<uint32_t> colours;  // 0x00RRGGBB, 2^bitCount or fewer entries
    std::size_t stride = 0;         // bytes per stored row (4-byte aligned)
    std::size_t headerSize = 0;     // header, masks and colour table

    std::size_t imageSize() const { return stride * std::size_t(height); }
    // The stored row of the shown row y (0 = top).
    int32_t storedRow(int32_t y) const { return topDown ? y : height - 1 - y; }
};

// Reads a DIB description: info points to the header; available is how many
// bytes may be read there (header, masks and colour table). False for a size,
// bit count or compression this layer does not draw (RLE among them).
bool readDibFormat(const uint8_t* info, std::size_t available, DibFormat& format);
// One stored row to BGRA and back. Encoding maps a colour to the nearest
// table entry for 1 to 8 bits and drops low bits for bit fields.
void decodeDibRow(const DibFormat& format, const uint8_t* src, uint32_t* dst, int32_t x0, int32_t count);
void encodeDibRow(const DibFormat& format, const uint32_t* src, uint8_t* dst, int32_t count);
// The header a DIB section or GetDIBits reports for the format.
BITMAPINFOHEADER headerOf(const DibFormat& format);

struct Object {
    virtual ~Object() = default;
    Kind kind = Kind::None;
    bool stock = false;
};

struct Bitmap : Object {
    int32_t width = 0;
    int32_t height = 0;
    int bitCount = 32;     // 1 or 32 for device bitmaps, the DIB's for a section
    bool dibSection = false;
    DibFormat format;      // of a DIB section
    uint8_t* dibBits = nullptr;  // what the section's owner writes into
    PixelBlock dibBlock;   // the section's bits when they are not 32-bit
    PixelBlock pixels;     // the 32-bit surface
    SurfaceView surface;
    HDC selectedInto = 0;

    bool monochrome() const { return !dibSection && bitCount == 1; }
    // A section of fewer than 32 bits keeps its own bits as the truth: they
    // are widened into the surface before drawing reads it and narrowed back
    // after it wrote.
    bool shadowed() const { return dibSection && bitCount != 32; }
    void pull();
    void push();
};

struct Brush : Object {
    UINT style = BS_SOLID;
    COLORREF colour = 0;
};

struct Pen : Object {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct Region : Object {
    PixelSet set;
};

struct Palette : Object {
    std::vector<PALETTEENTRY> entries;
};

// What SaveDC keeps and RestoreDC gives back.
struct DCState {
    HBITMAP bitmap = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HPALETTE palette = 0;
    HGDIOBJ font = 0;    // a font of PlatFont.h
    UINT textAlign = 0;  // TA_LEFT | TA_TOP
    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    POINT position{0, 0};
    bool hasClip = false;
    PixelSet clip;  // device coordinates
};

struct PrinterDevice;

struct DC : Object {
    bool memory = true;
    // A printer DC is a surface DC over its page raster; the device answers
    // its capabilities and holds the document (PlatPrinter.cpp).
    PrinterDevice* printer = nullptr;
    // A surface DC draws into part of another bitmap's surface: device (0, 0)
    // is the surface's pixel `origin`, and only `visible` (device
    // coordinates) is reachable. A memory DC draws into its selected bitmap.
    HBITMAP surfaceOwner = 0;
    POINT origin{0, 0};
    bool hasVisible = false;
    PixelSet visible;
    DCState state;
    std::vector<DCState> saved;
};

class Table {
public:
    static Table& instance();
    std::recursive_mutex mutex;

    // 0 when the value space is used up or memory is short.
    uint32_t add(std::unique_ptr<Object> object, Kind kind);
    // An object under a handle fixed in advance (the standard cursors); the
    // serials below the first one add() hands out are kept for these.
    bool addFixed(uint32_t handle, std::unique_ptr<Object> object);
    Object* find(uint32_t handle, Kind kind) const;
    template <class T>
    T* get(uint32_t handle, Kind kind) const { return static_cast<T*>(find(handle, kind)); }
    Object* findAny(uint32_t handle) const;
    void remove(uint32_t handle);
    template <class F>
    void forEachDC(F f) const
    {
        for (const auto& entry : m_dcs)
            f(entry);
    }
    std::size_t liveCount() const;

    HGDIOBJ stock(int which) const;

private:
    Table();
    std::vector<DC*> m_dcs;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

inline std::unique_lock<std::recursive_mutex> lock()
{
    return std::unique_lock<std::recursive_mutex>(Table::instance().mutex);
}

// The 1 x 1 monochrome bitmap of a new memory DC.
HGDIOBJ defaultBitmap();

inline DC* findDC(HDC h) { return Table::instance().get<DC>(h, Kind::DC); }
inline Bitmap* findBitmap(HBITMAP h) { return Table::instance().get<Bitmap>(h, Kind::Bitmap); }

// The bitmap a DC draws into (null when none) and the pixels the DC may
// touch: the bitmap's rectangle, less what its visible region and clip
// region leave out, all in device coordinates of the DC.
Bitmap* targetOf(const DC& dc);
PixelSet reachable(const DC& dc);

// The pixel value a colour has on the DC's bitmap (black or white on a
// monochrome one), alpha 0.
uint32_t devicePixel(const DC& dc, COLORREF colour);

// Logical to device coordinates, rounded to nearest, half away from zero.
POINT toDevice(const DCState& s, LONG x, LONG y);
POINT toLogical(const DCState& s, LONG x, LONG y);
// A logical rectangle as device pixels, edges ordered.
RECT rectToDevice(const DCState& s, const RECT& r);
// A logical-coordinate set as device pixels.
PixelSet setToDevice(const DCState& s, const PixelSet& set);

// Paints the pixels of `set` (device coordinates, already clipped) with a
// pen or brush colour through a mixing mode.
void paintSet(DC& dc, const PixelSet& set, uint32_t colour, int rop2);

// Keeps the bits of a narrow DIB section and its surface in step around one
// drawing call on a DC.
class SurfaceAccess {
public:
    SurfaceAccess(DC& dc, bool writes);
    ~SurfaceAccess();
    Bitmap* bitmap() const { return m_bitmap; }

private:
    Bitmap* m_bitmap;
    bool m_writes;
};

int32_t roundDiv(int64_t num, int64_t den);

// The printer side of a printer DC: its GetDeviceCaps answers, and its end
// when the DC is deleted (an open document is abandoned, the raster freed).
int printerDeviceCaps(const PrinterDevice& device, int index);
void releasePrinterDevice(PrinterDevice* device);

}  // namespace plat::gdi
