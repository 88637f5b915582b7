// ghtool subcommands over the printers: a page printed in bands as the
// layout window prints its pictures, the print setup and the font dialog,
// the dialogs answered by scripts on the headless desktop.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CommDlgFont.h"
#include "CommDlgPrint.h"
#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatDialog.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatModal.h"
#include "PlatPrinter.h"
#include "PlatText.h"

namespace ghtool {
namespace {

// Drives the printing layer and its two common dialogs from the command line and prints what they
// returned. The page command takes the default printer's DC, draws the picture through a scaled
// mapping in small bands, copies the page raster to a file while the page is still open, and then
// ends the document. The two dialog commands turn a script into a list of modal actions, put it in
// force just around the dialog call, and tell a cancel from a failure by the extended error code.
// Scripts must close the dialog themselves, since nobody is there to do it.
const char* commDlgErrorName(DWORD code)
{
    switch (code) {
    case 0: return "0";
    case CDERR_STRUCTSIZE: return "CDERR_STRUCTSIZE";
    case CDERR_INITIALIZATION: return "CDERR_INITIALIZATION";
    case CDERR_MEMALLOCFAILURE: return "CDERR_MEMALLOCFAILURE";
    case PDERR_NODEFAULTPRN: return "PDERR_NODEFAULTPRN";
    case PDERR_RETDEFFAILURE: return "PDERR_RETDEFFAILURE";
    case PDERR_CREATEICFAILURE: return "PDERR_CREATEICFAILURE";
    case PDERR_PRINTERNOTFOUND: return "PDERR_PRINTERNOTFOUND";
    case CFERR_NOFONTS: return "CFERR_NOFONTS";
    default: return "?";
    }
}

// Frees a print dialog's setup blocks and DC.
struct PrintSetup {
    PRINTDLGA pd{};
    // The structure is zeroed and its size set before use: the size is checked by the dialog call,
    // and the null handles let the destructor run correctly when no dialog was opened or it
    // failed.
    PrintSetup() { pd.lStructSize = sizeof pd; }
    ~PrintSetup()
    {
        // The object owns the DC and both memory blocks, so they must not be used after it goes
        // out of scope, and it must not be copied, or they would be freed twice.
        if (pd.hDC)
            DeleteDC(pd.hDC);
        GlobalFree(pd.hDevMode);
        GlobalFree(pd.hDevNames);
    }
};

// ---- print-demo --------------------------------------------------------------

// The built-in picture: colour ramps with a grid of darker lines.
std::unique_ptr<PixMapARGB32> testPicture()
{
    const int w = 640, h = 400;
    auto map = std::make_unique<PixMapARGB32>(GSize{w, h});
    uint32_t* p = map->argb();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by the width or height less one makes the last column and row reach 255. At
            // x=320, y=200 this gives 127, 127 and 192.
            uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1)), b = uint32_t(255 - r / 2);
            // Every fortieth column and row is halved to form the grid: the point 320,200 lies on
            // it and becomes 63, 63, 96, stored as 0xFF3F3F60.
            if (x % 40 == 0 || y % 40 == 0)
                r /= 2, g /= 2, b /= 2;
            p[y * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return map;
}

// Sends the picture into the device rectangle (left, top, right, bottom,
// inclusive) in bands of at most 64 KB, stretched by the printer through the
// mapping mode.
bool printPicture(HDC printer, const PixMapARGB32& picture, const RECT& r, std::string& error)
{
    const int W = picture.width(), H = picture.height();
    // Rows that fit into 64 KB at four bytes a pixel, and at least one for very wide pictures. At
    // 640 pixels a row takes 2560 bytes, so a band has 25 rows and 400 rows need 16 bands.
    const int n = std::max(1, 65536 / (W * 4));
    const HBITMAP band = CreateCompatibleBitmap(printer, W, n);
    DIBSECTION section{};
    // The memory address of the band is needed because the rows are written directly. A bitmap
    // that is not a DIB section returns a smaller structure and is refused here, before the
    // printer's state is touched.
    if (!band || GetObjectA(band, sizeof section, &section) != int(sizeof section) || !section.dsBm.bmBits) {
        if (band)
            DeleteObject(band);
        error = "the band bitmap cannot be made";
        return false;
    }
    const HDC source = CreateCompatibleDC(printer);
    const HGDIOBJ old = SelectObject(source, band);
    const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    SetStretchBltMode(printer, HALFTONE);
    SetMapMode(printer, MM_ANISOTROPIC);
    int wx = dpiX, wy = dpiY;
    // The viewport-to-window ratio is the stretch, so one logical unit equals one picture pixel.
    // At 600 dpi, 640 pixels over 4000 device pixels give 4000*600/640 = 3750 against 600, a
    // factor of 6.25. The added 1 is there because the rectangle includes its last column and row.
    int vx = (r.right - r.left + 1) * dpiX / W, vy = dpiY * (r.bottom - r.top + 1) / H;
    // Halving stops before a window extent would reach 0, which no mapping takes.
    while ((vx > 16000 || vy > 16000) && wx > 1 && wy > 1)
        wx >>= 1, wy >>= 1, vx >>= 1, vy >>= 1;
    SIZE oldWindow{}, oldViewport{};
    // The old extents are kept for the restore at the end. The mapping mode must already be
    // anisotropic, because the extents are ignored in the fixed modes.
    SetWindowExtEx(printer, wx, wy, &oldWindow);
    SetViewportExtEx(printer, vx, vy, &oldViewport);
    POINT corner{r.left, r.top};
    // The corner is converted after the extents are set, so it comes out in picture pixels: with
    // the factor 6.25 above, a left edge of 500 becomes 80.
    DPtoLP(printer, &corner, 1);
    // Bottom-up: the band's first row is its last row in memory.
    uint8_t* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    const std::size_t stride = std::size_t(section.dsBm.bmWidthBytes);
    for (int e = 0; e < H; e += n) {
        // The last band may be shorter: 410 rows at 25 a band leave 10.
        const int rows = std::min(n, H - e);
        for (int i = 0; i < rows; ++i)
            std::copy_n(picture.argb() + std::size_t(e + i) * std::size_t(W), W,
                        reinterpret_cast<uint32_t*>(bits + std::size_t(n - 1 - i) * stride));
        // Pending GDI drawing on the band must be finished before its memory is reused; the flush
        // separates direct writes from GDI calls.
        GdiFlush();
        // The target is in logical units, so adding the picture row e puts the band right below
        // the one before, and the mapping does the stretching.
        BitBlt(printer, corner.x, corner.y + e, W, rows, source, 0, 0, SRCCOPY);
    }
    SetWindowExtEx(printer, oldWindow.cx, oldWindow.cy, nullptr);
    SetViewportExtEx(printer, oldViewport.cx, oldViewport.cy, nullptr);
    // Back to one unit per device pixel, which the later copy of the page relies on.
    SetMapMode(printer, MM_TEXT);
    // The band must be taken out of the DC before it can be deleted.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(band);
    return true;
}

// The built-in page besides the picture: three filled rectangles and a line
// of text at the printer's resolution.
void printDecorations(HDC printer, const RECT& picture)
{
    const int w = GetDeviceCaps(printer, HORZRES), h = GetDeviceCaps(printer, VERTRES);
    const COLORREF colours[3] = {RGB(200, 30, 30), RGB(30, 160, 60), RGB(40, 60, 200)};
    for (int i = 0; i < 3; ++i) {
        // Three boxes a fifth of the page wide, starting a quarter apart: on a page 4800 wide they
        // start at 600, 1800 and 3000 and are 960 wide.
        const RECT r{w / 8 + i * w / 4, picture.bottom + h / 10, w / 8 + i * w / 4 + w / 5, picture.bottom + h / 5};
        const HBRUSH brush = CreateSolidBrush(colours[i]);
        FillRect(printer, &r, brush);
        DeleteObject(brush);
    }
    LOGFONTA font{};
    // Ten points in device pixels; the minus sign asks for the character height rather than the
    // cell height. At 600 dpi this is -83.
    font.lfHeight = -MulDiv(10, GetDeviceCaps(printer, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
    const HFONT f = CreateFontIndirectA(&font);
    const HGDIOBJ old = SelectObject(printer, f);
    SetBkMode(printer, TRANSPARENT);
    SetTextColor(printer, RGB(0, 0, 0));
    const char text[] = "Glimmerhaus Druckprobe";
    TextOutA(printer, picture.left, picture.top - h / 40, text, int(sizeof text - 1));
    SelectObject(printer, old);
    DeleteObject(f);
}

// The page raster through a blit into a DIB section.
bool savePage(HDC printer, const std::string& path, std::string& error)
{
    const int w = GetDeviceCaps(printer, HORZRES), h = GetDeviceCaps(printer, VERTRES);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the copy top-down, so its first row in memory is the top of the
    // page, the order the picture class expects.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP copy = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    if (!copy) {
        error = "no memory for the page copy";
        return false;
    }
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, w, h, printer, 0, 0, SRCCOPY);
    // The blit may still be queued; the flush completes it before the bits are read.
    GdiFlush();
    bool ok = false;
    // An exception is caught here so that the DC and bitmap below are still released. The picture
    // built over the bits ends with this block, before the bitmap is deleted.
    try {
        PixMapARGB32 map(bits, w, h);
        ok = savePixMap(path, map, error);
    } catch (...) {
        error = "no memory for the page copy";
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(copy);
    return ok;
}

int cmdPrintDemo(const Args& args)
{
    std::string dir, picturePath;
    std::vector<int32_t> rect;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--picture" && more)
            picturePath = args[++i];
        else if (args[i] == "--rect" && more) {
            if (!parseInt32List(args[++i], ',', 4, rect))
                return fail("--rect takes L,T,R,B");
        } else if (dir.empty() && !args[i].empty() && args[i][0] != '-')
            dir = args[i];
        else
            return usage("print-demo");
    }
    if (dir.empty())
        return usage("print-demo");
    std::unique_ptr<PixMapARGB32> picture;
    std::string error;
    if (!picturePath.empty()) {
        picture = loadPixMap(picturePath, error);
        if (!picture)
            return fail(error);
    } else {
        picture = testPicture();
    }
    PrintSetup setup;
    // With these flags no dialog appears: the call just returns the default printer's setup and a
    // DC for it.
    setup.pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgA(&setup.pd))
        return fail(std::string("PrintDlg failed: ") + commDlgErrorName(CommDlgExtendedError()));
    const HDC dc = setup.pd.hDC;
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    // Three quarters of the page width, an eighth in from the left and top, with the height
    // following the picture's proportions. On a 4800 x 7000 page, 640 x 400 gives left 600, top
    // 875, right 4199 and bottom 3124, both last values included.
    RECT r{w / 8, h / 8, w * 7 / 8 - 1, h / 8 + (w * 3 / 4) * picture->height() / picture->width() - 1};
    if (!rect.empty()) {
        r = RECT{rect[0], rect[1], rect[2], rect[3]};
        // Equal edges are accepted, since an inclusive rectangle of that kind is still one pixel
        // wide or high.
        if (r.right < r.left || r.bottom < r.top)
            return fail("--rect needs L <= R and T <= B");
    }
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Glimmerhaus Bild";
    if (StartDocA(dc, &info) <= 0)
        return fail("failed StartDoc");
    // From here on a document is open, so the ways out below end or abort it before the DC is
    // deleted.
    if (StartPage(dc) <= 0) {
        EndDoc(dc);
        return fail("failed StartPage");
    }
    SetBkMode(dc, TRANSPARENT);
    if (picturePath.empty())
        printDecorations(dc, r);
    // The page is saved after the picture is drawn and before the page ends, while its raster can
    // still be read from the DC. If drawing fails, saving is skipped.
    if (!printPicture(dc, *picture, r, error) || !savePage(dc, dir + "/page.ppm", error)) {
        AbortDoc(dc);
        return fail(error);
    }
    if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) {
        AbortDoc(dc);
        return fail("the document could not be written");
    }
    std::printf("%s\n", plat::lastPrintedFile().c_str());
    return 0;
}

// ---- print-setup -------------------------------------------------------------

int cmdPrintSetup(const Args& args)
{
    std::string script;
    // A separate flag tells an absent script from an empty one: the first asks for the default
    // setup, the second is refused below.
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[++i];
            haveScript = true;
        } else {
            return usage("print-setup");
        }
    }
    plat::ModalAnswer steps;
    for (const std::string& step : scriptSteps(script)) {
        // Only the first blank divides the step, so names may contain blanks: "printer Office
        // Laser" gives "printer" and "Office Laser". Without a blank the word is the whole step
        // and the rest is empty.
        const std::size_t blank = step.find(' ');
        const std::string word = step.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : step.substr(blank + 1);
        if (word == "printer" && !rest.empty())
            steps.push_back(plat::ModalAction::typeText(IDC_PRINTER_NAME, rest));
        else if (word == "paper" && !rest.empty())
            steps.push_back(plat::ModalAction::typeText(IDC_PRINTER_PAPER, rest));
        else if (step == "ok")
            steps.push_back(plat::ModalAction::click(IDOK));
        else if (step == "cancel")
            steps.push_back(plat::ModalAction::click(IDCANCEL));
        else
            return fail("unknown step \"" + step + "\"");
    }
    // A dialog the script leaves open would wait for a person.
    if (haveScript && (steps.empty() || steps.back().type != plat::ModalAction::Type::Click ||
                       (steps.back().id != IDOK && steps.back().id != IDCANCEL)))
        return fail("the script must end with ok or cancel");
    PrintSetup setup;
    setup.pd.Flags = haveScript ? PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION : PD_RETURNDEFAULT | PD_RETURNDC;
    BOOL ok = FALSE;
    {
        plat::ScopedModalScript answers({steps});
        ok = PrintDlgA(&setup.pd);
    }
    if (!ok) {
        // An extended error of 0 means that the dialog was cancelled, which counts as a normal
        // result here.
        if (CommDlgExtendedError() == 0) {
            std::printf("cancel\n");
            return 0;
        }
        return fail(std::string("PrintDlg failed: ") + commDlgErrorName(CommDlgExtendedError()));
    }
    std::string driver, device, output;
    plat::readDevNames(setup.pd.hDevNames, driver, device, output);
    const DEVMODEA* mode = static_cast<const DEVMODEA*>(GlobalLock(setup.pd.hDevMode));
    // The paper is reported as 0 when the setup block cannot be locked.
    const int paper = mode ? mode->dmPaperSize : 0;
    GlobalUnlock(setup.pd.hDevMode);
    const HDC dc = setup.pd.hDC;
    std::printf("device=%s LOGPIXELSY=%d HORZRES=%d VERTRES=%d paper=%d\n", device.c_str(),
                GetDeviceCaps(dc, LOGPIXELSY), GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), paper);
    return 0;
}

// ---- font-dialog -------------------------------------------------------------

bool colourName(const std::string& hex, std::string& name)
{
    // Checking length and digits first means the conversion below cannot throw or overflow.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long v = std::stoul(hex, nullptr, 16);
    // The bytes are taken apart because a COLORREF keeps red in the lowest byte: "FF8000" becomes
    // red 255, green 128, blue 0, stored as 0x0080FF.
    const COLORREF c = RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    for (const plat::NamedColour& n : plat::fontDialogColours())
        if (n.colour == c) {
            name = n.name;
            return true;
        }
    return false;
}

int cmdFontDialog(const Args& args)
{
    std::string script, face = "Arial";
    bool haveScript = false;
    long long height = -13;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--script" && more) {
            script = args[++i];
            haveScript = true;
        } else if (args[i] == "--face" && more) {
            face = args[++i];
        } else if (args[i] == "--height" && more) {
            if (!parseInt(args[++i], height) || height < -1000 || height > 1000)
                return fail("--height takes a font height");
        } else {
            return usage("font-dialog");
        }
    }
    if (!haveScript)
        return usage("font-dialog");
    // The style is one field in the dialog, so both flags are remembered across steps: "bold;
    // italic" enters bold first and then bold italic.
    bool bold = false, italic = false;
    plat::ModalAnswer steps;
    for (const std::string& step : scriptSteps(script)) {
        const std::size_t blank = step.find(' ');
        const std::string word = step.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : step.substr(blank + 1);
        if (word == "face" && !rest.empty()) {
            steps.push_back(plat::ModalAction::typeText(IDC_FONT_FACE, rest));
        } else if (word == "size" && !rest.empty()) {
            steps.push_back(plat::ModalAction::typeText(IDC_FONT_SIZE, rest));
        } else if (step == "bold" || step == "italic") {
            (step == "bold" ? bold : italic) = true;
            steps.push_back(plat::ModalAction::typeText(IDC_FONT_STYLE, plat::fontDialogStyle(bold, italic)));
        } else if (step == "underline") {
            steps.push_back(plat::ModalAction::click(IDC_FONT_UNDERLINE));
        } else if (word == "color") {
            std::string name;
            if (!colourName(rest, name))
                return fail("color takes RRGGBB of one of the dialog's sixteen colours");
            steps.push_back(plat::ModalAction::typeText(IDC_FONT_COLOR, name));
        } else if (step == "ok") {
            steps.push_back(plat::ModalAction::click(IDOK));
        } else if (step == "cancel") {
            steps.push_back(plat::ModalAction::click(IDCANCEL));
        } else {
            return fail("unknown step \"" + step + "\"");
        }
    }
    // The last action must be a click on OK or Cancel, or the modal call would go on waiting.
    if (steps.empty() || steps.back().type != plat::ModalAction::Type::Click ||
        (steps.back().id != IDOK && steps.back().id != IDCANCEL))
        return fail("the script must end with ok or cancel");
    LOGFONTA font{};
    font.lfHeight = LONG(height);
    font.lfWeight = FW_NORMAL;
    // The face name is cut to fit the fixed field, 31 characters and the terminator.
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    // The dialog starts from the font given above, shows the effects controls that the underline
    // and colour steps need, and offers scalable fonts only.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCALABLEONLY;
    cf.nFontType = SCREEN_FONTTYPE;
    BOOL ok = FALSE;
    {
        plat::ScopedModalScript answers({steps});
        ok = ChooseFontA(&cf);
    }
    if (!ok) {
        if (CommDlgExtendedError() != 0)
            return fail(std::string("ChooseFont failed: ") + commDlgErrorName(CommDlgExtendedError()));
        std::printf("cancel\n");
        return 0;
    }
    // The dialog writes its choice back into the same font structure, so these are the results,
    // while the colour comes from the dialog structure and is printed red first, as the script
    // takes it.
    std::printf("face=%s height=%d weight=%d italic=%d underline=%d color=%02X%02X%02X\n", font.lfFaceName,
                int(font.lfHeight), int(font.lfWeight), font.lfItalic ? 1 : 0, font.lfUnderline ? 1 : 0,
                GetRValue(cf.rgbColors), GetGValue(cf.rgbColors), GetBValue(cf.rgbColors));
    return 0;
}

// The unnamed namespace keeps this table local, so other command files can use the same name for
// theirs.
const Command kCommands[] = {
    {"print-demo", "DIR [--picture IN.ppm] [--rect L,T,R,B]",
     "print one page on the default printer: the picture (else a built-in one with three rectangles and a line "
     "of text) sent in 64 KB bands stretched into the device rectangle; write the page raster as DIR/page.ppm "
     "and print the PDF's path",
     cmdPrintDemo},
    {"print-setup", "[--script \"STEP; ...\"]",
     "the default printer's setup, or the setup dialog answered by the steps (printer NAME, paper NAME, ok, "
     "cancel); print device=NAME LOGPIXELSY=N HORZRES=N VERTRES=N paper=N of the DC it gave, or cancel",
     cmdPrintSetup},
    {"font-dialog", "--script \"STEP; ...\" [--face F] [--height H]",
     "the font dialog answered by the steps (face NAME, size N, bold, italic, underline, color RRGGBB, ok, "
     "cancel); print face=F height=H weight=W italic=0|1 underline=0|1 color=RRGGBB, or cancel",
     cmdFontDialog},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
