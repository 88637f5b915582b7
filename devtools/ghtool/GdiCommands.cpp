// ghtool subcommands over the drawing layer: BMP files blitted through
// StretchDIBits, region masks from CombineRgn and FillRgn, and a few drawing
// calls on a white page.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatGdi.h"

namespace ghtool {
namespace {

// A 32-bit top-down DIB section selected into a memory DC; freed with it.
class Page {
public:
    // Both handles must exist before the bitmap is selected, and m_old stays null otherwise. ok()
    // therefore stands for the whole construction, and callers must check it before they draw or
    // read bits().
    Page(int32_t width, int32_t height)
    {
        BITMAPINFO info{};
        // The negative height makes the first row in memory the top one. At 32 bits a row needs no
        // padding, so pixel (x, y) starts at byte (y * width + x) * 4, which the mask loop of
        // gdi-region relies on.
        info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        m_dc = CreateCompatibleDC(0);
        if (m_bitmap && m_dc)
            m_old = SelectObject(m_dc, m_bitmap);
        m_width = width;
        m_height = height;
    }
    ~Page()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the previous object
        // goes back first, then the DC and the bitmap are released.
        if (m_old)
            SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool ok() const { return m_old != 0; }
    HDC dc() const { return m_dc; }
    const uint8_t* bits() const { return static_cast<const uint8_t*>(m_bits); }

    bool savePPM(const std::string& path, std::string& error) const
    {
        PixMapARGB32 map(bits(), m_width, m_height);
        // The qualification is needed because the member of the same name hides the free function.
        return ghtool::savePPM(path, map, error);
    }

private:
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0;
    void* m_bits = nullptr;
    int32_t m_width = 0, m_height = 0;
};

// Reads RRGGBB. A COLORREF keeps red in its low byte, so FF8000 is parsed as 0xFF8000, split into
// 255, 128 and 0, and stored as 0x000080FF.
bool parseColour(const std::string& text, COLORREF& colour)
{
    // strtoul alone would also take leading blanks, a sign or a 0x prefix, and would stop quietly
    // at a bad character. Checking the length and the digits first leaves it nothing to reject.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    colour = RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    return true;
}

bool parsePageSize(const std::string& text, int32_t& w, int32_t& h)
{
    std::vector<int32_t> v;
    // The product is formed in 64 bits, so two large sides cannot overflow before the comparison.
    // The cap is 2^26 pixels: 8192,8192 just passes and 8193,8192 does not. w and h are left
    // untouched on failure.
    if (!parseInt32List(text, ',', 2, v) || v[0] <= 0 || v[1] <= 0 || int64_t(v[0]) * v[1] > (int64_t(1) << 26))
        return false;
    w = v[0], h = v[1];
    return true;
}

// Options are parsed before the input is read, and the output is written as the last step, so a
// failure on the way leaves no new file behind.
int cmdGdiBlit(const Args& args)
{
    if (args.size() < 2)
        return usage("gdi-blit");
    std::vector<int32_t> src, dst;
    int mode = COLORONCOLOR;
    // Options come as name and value pairs after the two file names; a name without a value is a
    // usage error.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage("gdi-blit");
        const std::string& opt = args[i];
        const std::string& value = args[i + 1];
        if (opt == "--src") {
            if (!parseInt32List(value, ',', 4, src))
                return fail("--src must be X,Y,W,H");
        } else if (opt == "--dst") {
            if (!parseInt32List(value, ',', 2, dst) || dst[0] <= 0 || dst[1] <= 0 ||
                int64_t(dst[0]) * dst[1] > (int64_t(1) << 26))
                return fail("--dst must be W,H, both positive");
        } else if (opt == "--mode") {
            if (value == "coloroncolor")
                mode = COLORONCOLOR;
            else if (value == "halftone")
                mode = HALFTONE;
            else
                return fail("--mode must be coloroncolor or halftone");
        } else {
            return usage("gdi-blit");
        }
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!readWholeFile(args[0], file, error))
        return fail(error);
    // The file header: "BM", size, two reserved words, the pixels' offset.
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
        return fail(args[0] + ": no BMP file header");
    // The offset is little-endian. Each byte is widened to unsigned before the shift, so a top
    // byte of 0x80 or more does not run into the sign bit of int. Bytes 36 04 00 00 give 0x436, or
    // 1078.
    const uint32_t offBits = uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 |
                             uint32_t(file[13]) << 24;
    // What follows the 14-byte file header is a packed DIB: info header, colour table, pixels.
    // Offsets from here on count from this point, so the file's pixel offset has to be reduced by
    // 14.
    const uint8_t* packed = file.data() + 14;
    const std::size_t packedSize = file.size() - 14;
    plat::PackedDib dib;
    if (!plat::readPackedDib(packed, packedSize, dib, &error))
        return fail(args[0] + ": " + error);
    // The pixels may start further on than the header and table reach.
    const uint8_t* bits = dib.bits;
    const std::size_t tableEnd = std::size_t(dib.bits - packed);
    // An offset that points at or before the end of the table, zero included, is ignored and the
    // position found by readPackedDib stands. With a 40-byte header and 256 table entries of 4
    // bytes, tableEnd is 1064, and a file offset of 1078 gives the same place.
    if (offBits >= 14 && offBits - 14 > tableEnd) {
        const std::size_t start = offBits - 14;
        // Rows are padded to a multiple of 4 bytes. Three pixels at 24 bits are 72 bits; (72 + 31)
        // / 32 is 3, so the row takes 12 bytes rather than 9.
        const std::size_t stride = std::size_t((int64_t(dib.width) * dib.bitCount + 31) / 32 * 4);
        // start is compared first because packedSize - start is unsigned and would wrap if start
        // were larger. The pixel size has to be checked again here since the pixels have moved.
        if (start > packedSize || stride * std::size_t(dib.height) > packedSize - start)
            return fail(args[0] + ": fewer pixel bytes than the header says");
        bits = packed + start;
    }
    // The source default has to be settled before the destination's, which copies its extents.
    // Without either option the whole picture is drawn at its own size.
    if (src.empty())
        src = {0, 0, dib.width, dib.height};
    if (dst.empty())
        dst = {src[2], src[3]};
    // StretchDIBits takes extents of opposite sign as a request to mirror, which this command does
    // not offer.
    if (src[2] < 0 || src[3] < 0)
        return fail("--src extents must not be negative");
    // The header is copied out: in the file it need not be aligned.
    std::vector<uint8_t> info(tableEnd);
    // Just the header and colour table are copied; the pixels stay in the file buffer and are
    // passed separately through bits, so that buffer has to outlive the StretchDIBits call.
    std::memcpy(info.data(), packed, tableEnd);
    Page page(dst[0], dst[1]);
    if (!page.ok())
        return fail("cannot make the destination DIB section");
    // The mode belongs to the DC and is read when the stretch happens, so it has to be set before
    // the call. It matters when source and destination sizes differ.
    SetStretchBltMode(page.dc(), mode);
    const int rows = StretchDIBits(page.dc(), 0, 0, dst[0], dst[1], src[0], src[1], src[2], src[3], bits,
                                   reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    if (rows == 0 || rows == GDI_ERROR)
        return fail("StretchDIBits failed");
    if (!page.savePPM(args[1], error))
        return fail(error);
    return 0;
}

// One region of a gdi-region SHAPE.
HRGN makeRegion(const std::string& text, std::string& error)
{
    // Without a colon the whole text is the kind and values is empty, so no number list parses.
    // The region returned belongs to the caller. A null result with error filled in means the text
    // was bad; a null result with error still empty means GDI could not create the region.
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::string values = colon == std::string::npos ? "" : text.substr(colon + 1);
    std::vector<int32_t> v;
    // A known kind with the wrong number of values drops through the tests below and ends at the
    // general message at the bottom.
    if (kind == "rect" && parseInt32List(values, ',', 4, v))
        return CreateRectRgn(v[0], v[1], v[2], v[3]);
    if (kind == "round" && parseInt32List(values, ',', 6, v))
        return CreateRoundRectRgn(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (kind == "ellipse" && parseInt32List(values, ',', 4, v))
        return CreateEllipticRgn(v[0], v[1], v[2], v[3]);
    if (kind == "poly") {
        std::vector<POINT> points;
        std::size_t start = 0;
        // The <= lets the empty text after a final semicolon be looked at and refused. In
        // "0,0;9,0;" start reaches 8, the length, the last pair is empty, and the shape is
        // rejected instead of being silently shortened.
        while (start <= values.size()) {
            const std::size_t end = values.find(';', start);
            const std::string pair = values.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!parseInt32List(pair, ',', 2, v)) {
                error = "bad point '" + pair + "' in " + text;
                return 0;
            }
            points.push_back(POINT{v[0], v[1]});
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // ALTERNATE is the even-odd rule: an area the outline encloses twice counts as outside.
        return CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE);
    }
    error = "bad region '" + text + "': rect:L,T,R,B, round:L,T,R,B,W,H, ellipse:L,T,R,B or poly:X,Y;X,Y;...";
    return 0;
}

int cmdGdiRegion(const Args& args)
{
    // Size, output and first shape make three arguments, and each further step adds an operator
    // and a shape, so a valid count is odd.
    if (args.size() < 3 || args.size() % 2 == 0)
        return usage("gdi-region");
    int32_t w = 0, h = 0;
    if (!parsePageSize(args[0], w, h))
        return fail("W,H must be two positive integers");
    std::string error;
    HRGN result = makeRegion(args[2], error);
    if (!result)
        return fail(error.empty() ? "cannot make the region " + args[2] : error);
    // Steps are applied strictly left to right with no precedence: A or B and C gives (A or B) and
    // C. result holds the running region and must be deleted on every way out of the loop.
    for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
        const std::string& op = args[i];
        int mode = 0;
        if (op == "and")
            mode = RGN_AND;
        else if (op == "or")
            mode = RGN_OR;
        else if (op == "xor")
            mode = RGN_XOR;
        else if (op == "diff")
            mode = RGN_DIFF;
        else {
            DeleteObject(result);
            return fail("OP must be and, or, xor or diff, not " + op);
        }
        HRGN other = makeRegion(args[i + 1], error);
        if (!other) {
            DeleteObject(result);
            return fail(error.empty() ? "cannot make the region " + args[i + 1] : error);
        }
        // CombineRgn allows the destination to be one of its sources. An empty outcome is reported
        // as NULLREGION, which differs from ERROR, so it is carried on as a valid region.
        const int kind = CombineRgn(result, result, other, mode);
        DeleteObject(other);
        if (kind == ERROR) {
            DeleteObject(result);
            return fail("CombineRgn failed");
        }
    }
    Page page(w, h);
    // A new DIB section starts out zeroed, so after a white fill a pixel is either all zero or
    // white. The stock brush must not be deleted.
    const bool filled = page.ok() && FillRgn(page.dc(), result, HBRUSH(GetStockObject(WHITE_BRUSH)));
    GrayPlane mask;
    long long mismatches = 0;
    if (filled) {
        mask.width = w;
        mask.height = h;
        mask.bytes.resize(std::size_t(w) * std::size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The first byte of a pixel is its blue channel. White sets it to 255 and unfilled
                // pixels keep 0, so one channel is enough for the mask.
                const uint8_t value = page.bits()[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                mask.bytes[std::size_t(y) * std::size_t(w) + std::size_t(x)] = value;
                // Compares two answers to the same question: whether FillRgn painted the pixel and
                // whether PtInRegion counts it as inside. A disagreement is counted but does not
                // change the exit code.
                if ((value == 255) != (PtInRegion(result, x, y) != FALSE))
                    ++mismatches;
            }
    }
    // The region has to live through the loop for PtInRegion, and is released before the failure
    // test so that both outcomes free it.
    DeleteObject(result);
    if (!filled)
        return fail("cannot fill the region");
    if (!saveGrayPlane(args[1], mask, error))
        return fail(error);
    std::printf("ptinregion-mismatches=%lld\n", mismatches);
    return 0;
}

int cmdGdiDraw(const Args& args)
{
    if (args.size() < 2)
        return usage("gdi-draw");
    int32_t w = 0, h = 0;
    if (!parsePageSize(args[0], w, h))
        return fail("W,H must be two positive integers");
    Page page(w, h);
    if (!page.ok())
        return fail("cannot make the page");
    const HDC dc = page.dc();
    RECT all{0, 0, w, h};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // Rectangle fills its inside with the selected brush. The null brush leaves just the outline,
    // so what was drawn there before stays visible.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Pen style and mixing mode carry over from one operation to the next. copy undoes notxor,
    // while nothing switches dot back to solid.
    int penStyle = PS_SOLID;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& op = args[i];
        const std::size_t colon = op.find(':');
        const std::string name = op.substr(0, colon);
        std::string values = colon == std::string::npos ? "" : op.substr(colon + 1);
        if (name == "notxor" || name == "copy") {
            // The mode acts on the pen, so on line and rect but not on fill. R2_NOTXORPEN stores
            // the inverse of pen xor page, which makes a second identical stroke undo the first: a
            // black pen turns FF into 00, then 00 back into FF.
            SetROP2(dc, name == "notxor" ? R2_NOTXORPEN : R2_COPYPEN);
            continue;
        }
        if (name == "dot") {
            penStyle = PS_DOT;
            continue;
        }
        // The colour is whatever follows the last comma. "0,0,10,10,FF0000" splits into FF0000 and
        // the four-number list "0,0,10,10".
        const std::size_t last = values.rfind(',');
        COLORREF colour = 0;
        std::vector<int32_t> v;
        if ((name != "fill" && name != "line" && name != "rect") || last == std::string::npos ||
            !parseColour(values.substr(last + 1), colour) || !parseInt32List(values.substr(0, last), ',', 4, v))
            return fail("bad operation '" + op + "': fill:L,T,R,B,RRGGBB, line:X,Y,X,Y,RRGGBB, "
                        "rect:L,T,R,B,RRGGBB, notxor, copy or dot");
        if (name == "fill") {
            const HBRUSH brush = CreateSolidBrush(colour);
            RECT r{v[0], v[1], v[2], v[3]};
            const bool ok = FillRect(dc, &r, brush);
            DeleteObject(brush);
            if (!ok)
                return fail("FillRect failed");
            continue;
        }
        const HPEN pen = CreatePen(penStyle, 1, colour);
        const HGDIOBJ old = SelectObject(dc, pen);
        bool ok;
        // LineTo leaves out its end point: a line from 0,0 to 5,0 covers x 0 to 4. Rectangle
        // likewise leaves out its right and bottom edges, so 0,0,10,10 outlines 0 to 9.
        if (name == "line")
            ok = MoveToEx(dc, v[0], v[1], nullptr) && LineTo(dc, v[2], v[3]);
        else
            ok = Rectangle(dc, v[0], v[1], v[2], v[3]);
        // The pen must be out of the DC before it can be deleted. The result is tested after this
        // clean-up so that a failed stroke does not leak the pen.
        SelectObject(dc, old);
        DeleteObject(pen);
        if (!ok)
            return fail(name + " failed");
    }
    std::string error;
    if (!page.savePPM(args[1], error))
        return fail(error);
    return 0;
}

// The names here have to match the strings the functions hand to usage(), which finds the usage
// line by command name.
const Command kCommands[] = {
    {"gdi-blit", "IN.bmp OUT.ppm [--src X,Y,W,H] [--dst W,H] [--mode coloroncolor|halftone]",
     "draw IN's DIB with StretchDIBits into a 32-bit DIB section of the destination size", cmdGdiBlit},
    {"gdi-region", "W,H OUT.pgm SHAPE [OP SHAPE]...",
     "combine regions (rect:L,T,R,B round:L,T,R,B,W,H ellipse:L,T,R,B poly:X,Y;X,Y;... with and|or|xor|diff), "
     "write their fill and print ptinregion-mismatches=N",
     cmdGdiRegion},
    {"gdi-draw", "W,H OUT.ppm OP...",
     "draw fill:L,T,R,B,RRGGBB line:X,Y,X,Y,RRGGBB rect:L,T,R,B,RRGGBB on a white page; notxor, copy and dot "
     "set the mixing mode and pen for what follows",
     cmdGdiDraw},
};

// Defines a static object whose constructor registers the table before main() runs. The row count
// comes from sizeof, so kCommands must remain an array; a new row needs no other change.
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
