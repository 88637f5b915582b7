// ghtool subcommands over fonts and text: the font list, what a face name
// resolves to, a text rendered and measured.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatText.h"
#include "TextPage.h"

namespace ghtool {
namespace {

// FACE HEIGHT TEXT ... [--bold] [--italic]: the flags may stand anywhere after
// the fixed arguments.
bool takeStyleFlags(const Args& args, std::size_t fixed, bool& bold, bool& italic)
{
    // Success also promises that at least the fixed arguments exist, so callers index args up to
    // fixed - 1 without a check of their own.
    if (args.size() < fixed)
        return false;
    for (std::size_t i = fixed; i < args.size(); ++i) {
        if (args[i] == "--bold")
            bold = true;
        else if (args[i] == "--italic")
            italic = true;
        else
            return false;
    }
    return true;
}

// All five commands ask this before they use a font, so that a missing font set gives a clear
// message and not a failed measurement.
bool noFonts()
{
    return plat::fontFaces().empty();
}

// The blue byte of every pixel of the page as a PGM.
bool saveBlue(const TextPage& page, const std::string& path, std::string& error)
{
    GrayPlane plane;
    plane.width = page.width();
    plane.height = page.height();
    // Both factors are widened before the multiplication, so a large page does not overflow a
    // 32-bit product.
    plane.bytes.resize(std::size_t(plane.width) * std::size_t(plane.height));
    const uint8_t* bits = page.bits();
    // A 32-bit DIB stores blue first and its rows need no padding, so the page can be walked as
    // one run of 4-byte pixels. On a page 2 wide, i = 3 reads byte 12, the second pixel of the
    // second row. The section is top-down, which is the row order the plane takes.
    for (std::size_t i = 0; i < plane.bytes.size(); ++i)
        plane.bytes[i] = bits[i * 4];
    return saveGrayPlane(path, plane, error);
}

// By the LOGFONT convention a positive height is that of the cell and a negative one that of the
// characters, so both signs are let through. height is left alone on failure.
bool parseHeight(const std::string& text, LONG& height)
{
    long long v = 0;
    if (!parseInt(text, v) || v < -100000 || v > 100000)
        return false;
    height = static_cast<LONG>(v);
    return true;
}

int cmdFontList(const Args& args)
{
    if (!args.empty())
        return usage("font-list");
    if (noFonts())
        return fail("no admitted font file could be read");
    // As the screen's font list is made: every family the DC enumerates.
    HDC dc = CreateCompatibleDC(0);
    LOGFONTA all{};
    // With this charset and an empty face name the enumeration covers the families of every
    // charset.
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::string> names;
    EnumFontFamiliesExA(
        dc, &all,
        [](const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
            // The callback cannot capture anything, since it has to convert to a plain function
            // pointer; the vector reaches it through the LPARAM passed below. Returning 1 keeps
            // the enumeration going.
            reinterpret_cast<std::vector<std::string>*>(data)->push_back(font->lfFaceName);
            return 1;
        },
        reinterpret_cast<LPARAM>(&names), 0);
    DeleteDC(dc);
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return 0;
}

int cmdFontResolve(const Args& args)
{
    bool bold = false, italic = false;
    if (!takeStyleFlags(args, 1, bold, italic))
        return usage("font-resolve");
    if (noFonts())
        return fail("no admitted font file could be read");
    LOGFONTA font{};
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic;
    // The structure was zeroed and the last byte is not written, so a face name of 32 characters
    // or more is cut to 31 and stays terminated.
    std::strncpy(font.lfFaceName, args[0].c_str(), LF_FACESIZE - 1);
    const plat::FaceChoice choice = plat::resolveFont(font);
    std::string synthetic;
    if (choice.syntheticBold)
        synthetic = "bold";
    // The comma is added only after "bold", which gives "bold", "italic" or "bold,italic"; an
    // empty result prints as none.
    if (choice.syntheticItalic)
        synthetic += synthetic.empty() ? "italic" : ",italic";
    std::printf("%s\nface=%s synthetic=%s\n", choice.face->path.c_str(), choice.faceName.c_str(),
                synthetic.empty() ? "none" : synthetic.c_str());
    return 0;
}

// The metrics text-render prints, for many heights in one run.
int cmdFontMetrics(const Args& args)
{
    bool bold = false, italic = false;
    // Counts the face and the heights up to the first argument that starts with two dashes. A
    // negative height has one dash and so counts as a height: "Arial -11 -13 --bold" gives fixed =
    // 3, with heights at 1 and 2. Fewer than 2 means that no height was given.
    std::size_t fixed = 1;
    while (fixed < args.size() && args[fixed].rfind("--", 0) != 0)
        ++fixed;
    if (fixed < 2 || !takeStyleFlags(args, fixed, bold, italic))
        return usage("font-metrics");
    if (noFonts())
        return fail("no admitted font file could be read");
    // Heights are parsed as the loop reaches them, so the lines for earlier ones are already
    // printed when a later one is refused.
    for (std::size_t i = 1; i < fixed; ++i) {
        LONG height = 0;
        if (!parseHeight(args[i], height))
            return fail("HEIGHT must be an integer from -100000 to 100000");
        // The font is chosen in the page's constructor, so each height needs a page of its own. No
        // bitmap is made, as the metrics need only the DC.
        TextPage page(args[0], height, bold, italic);
        TEXTMETRICA tm{};
        if (!page.dc() || !GetTextMetricsA(page.dc(), &tm))
            return fail("no metrics for " + args[0]);
        // The ppem is the cell height without the internal leading: a height of 14 with a leading
        // of 3 gives 11.
        std::printf("height=%d ppem=%d ascent=%d descent=%d leading=%d\n", height,
                    tm.tmHeight - tm.tmInternalLeading, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading);
    }
    return 0;
}

int cmdTextRender(const Args& args)
{
    bool bold = false, italic = false;
    LONG height = 0;
    // The four fixed arguments are face, height, text and output path.
    if (!takeStyleFlags(args, 4, bold, italic))
        return usage("text-render");
    if (!parseHeight(args[1], height))
        return fail("HEIGHT must be an integer from -100000 to 100000");
    if (noFonts())
        return fail("no admitted font file could be read");
    const std::string& text = args[2];
    TextPage page(args[0], height, bold, italic);
    SIZE extent{};
    TEXTMETRICA tm{};
    // Measured before there is a bitmap, because the extent decides the size of the page that is
    // made next.
    if (!page.dc() || !GetTextExtentPoint32A(page.dc(), text.data(), int(text.size()), &extent)
        || !GetTextMetricsA(page.dc(), &tm))
        return fail("cannot measure the text");
    // The product is taken in 64 bits and may reach 67108864 pixels, which is 8192 by 8192, or 256
    // MB at 4 bytes each. An extent without width or height is refused, since no bitmap can be
    // made of it.
    if (extent.cx <= 0 || extent.cy <= 0 || int64_t(extent.cx) * extent.cy > (int64_t(1) << 26))
        return fail("extent " + std::to_string(extent.cx) + "x" + std::to_string(extent.cy) + " cannot be drawn");
    if (!page.makePage(extent.cx, extent.cy))
        return fail("cannot make a DIB section of the extent");
    // Transparent mode leaves the white page between the strokes. With left and top alignment the
    // text's cell starts at 0,0 and so matches the measured extent.
    SetBkMode(page.dc(), TRANSPARENT);
    SetTextColor(page.dc(), RGB(0, 0, 0));
    SetTextAlign(page.dc(), TA_LEFT | TA_TOP);
    if (!TextOutA(page.dc(), 0, 0, text.data(), int(text.size())))
        return fail("TextOutA failed");
    std::string error;
    // Saved before the line is printed, so a printed extent means that the file was written.
    if (!saveBlue(page, args[3], error))
        return fail(error);
    std::printf("extent=%d,%d ascent=%d descent=%d leading=%d\n", extent.cx, extent.cy, tm.tmAscent,
                tm.tmDescent, tm.tmInternalLeading);
    return 0;
}

struct FormatName {
    const char* name;
    UINT flag;
};

// DT_LEFT is 0, so "left" adds no bit and "left|right" means the same as "right". It is listed so
// that the name is accepted.
const FormatName kFormats[] = {
    {"left", DT_LEFT},           {"center", DT_CENTER},         {"right", DT_RIGHT},
    {"vcenter", DT_VCENTER},     {"singleline", DT_SINGLELINE}, {"wordbreak", DT_WORDBREAK},
    {"editcontrol", DT_EDITCONTROL}, {"endellipsis", DT_END_ELLIPSIS}, {"noprefix", DT_NOPREFIX},
};

bool parseFormat(const std::string& text, UINT& format)
{
    format = 0;
    std::size_t start = 0;
    // The end is included so that an empty last name is looked up too and refused: "center|" has
    // size 7, start becomes 7 and the name is empty. For "center" the missing bar counts as
    // position 6, start becomes 7 and the loop ends. Empty text fails the same way.
    while (start <= text.size()) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        const std::string name = text.substr(start, bar - start);
        bool known = false;
        for (const FormatName& f : kFormats)
            if (name == f.name) {
                format |= f.flag;
                known = true;
            }
        if (!known)
            return false;
        start = bar + 1;
    }
    return true;
}

int cmdDrawText(const Args& args)
{
    if (args.size() != 4)
        return usage("draw-text");
    std::vector<int32_t> size;
    // The sizes are checked for sign before they are multiplied in 64 bits, against the same pixel
    // limit as text-render.
    if (!parseInt32List(args[0], ',', 2, size) || size[0] <= 0 || size[1] <= 0
        || int64_t(size[0]) * size[1] > (int64_t(1) << 26))
        return fail("W,H must be two positive sizes of at most 64 M pixels together");
    UINT format = 0;
    if (!parseFormat(args[1], format))
        return fail("FLAGS must be names from left, center, right, vcenter, singleline, wordbreak, editcontrol, "
                    "endellipsis, noprefix joined by |");
    if (noFonts())
        return fail("no admitted font file could be read");
    TextPage page("Arial", -11, false, false);
    if (!page.dc() || !page.makePage(size[0], size[1]))
        return fail("cannot make a DIB section of " + args[0]);
    SetBkMode(page.dc(), TRANSPARENT);
    const std::string& text = args[2];
    RECT rect{0, 0, size[0], size[1]};
    const int result = DrawTextA(page.dc(), text.data(), int(text.size()), &rect, format);
    // DT_CALCRECT measures without drawing and writes its answer into the rectangle, so it gets a
    // fresh one of the full page size. The printed result is the return value of the drawing call,
    // not of this one.
    RECT calc{0, 0, size[0], size[1]};
    DrawTextA(page.dc(), text.data(), int(text.size()), &calc, format | DT_CALCRECT);
    std::string error;
    if (!saveBlue(page, args[3], error))
        return fail(error);
    std::printf("result=%d calcrect=%d,%d,%d,%d\n", result, calc.left, calc.top, calc.right, calc.bottom);
    return 0;
}

const Command kCommands[] = {
    {"font-list", "", "the screen font list: the admitted families and the face-name aliases, one a line, sorted",
     cmdFontList},
    {"font-resolve", "FACE [--bold] [--italic]",
     "the font file a LOGFONT of that face resolves to, then the face name and what is synthesised",
     cmdFontResolve},
    {"font-metrics", "FACE HEIGHT... [--bold] [--italic]",
     "for each LOGFONT height: height=H ppem=P ascent=A descent=D leading=L", cmdFontMetrics},
    {"draw-text", "W,H FLAGS TEXT OUT.pgm",
     "DrawTextA of TEXT in Arial -11 on a white W x H page, FLAGS like center|wordbreak|endellipsis; writes the "
     "blue channel and prints result=N calcrect=L,T,R,B",
     cmdDrawText},
    {"text-render", "FACE HEIGHT TEXT OUT.pgm [--bold] [--italic]",
     "TEXT black on white at the reference point (0, 0), top-aligned, in a bitmap of its extent; writes the "
     "blue channel and prints extent=W,H ascent=A descent=D leading=L",
     cmdTextRender},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
