#pragma once
// The font dialog: the screen's font list, style, size, underline, strike-out,
// a colour from the sixteen standard colours and a sample, on the layer's
// controls and answered like every modal loop. Our own declarations with the
// meanings the dialog interface defines; only what our code uses.
//
// Sizes are points on the screen (96 pixels per inch): OK gives lfHeight =
// -MulDiv(tenths of a point, 96, 720). Every face is scalable, so
// CF_SCALABLEONLY lists them all.

#include <string>
#include <vector>

#include "CommDlgError.h"
#include "PlatFont.h"
#include "PlatResource.h"

struct CHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;               // ignored: the screen's fonts are listed
    LOGFONTA* lpLogFont;   // in with CF_INITTOLOGFONTSTRUCT, out on OK
    int iPointSize;       // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors;    // in and out with CF_EFFECTS
    LPARAM lCustData;
    HINSTANCE hInstance;
    char* lpszStyle;
    WORD nFontType;        // out
    int nSizeMin;
    int nSizeMax;
};

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;

constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
constexpr WORD SCREEN_FONTTYPE = 0x2000;

// The control ids of the dialog.
constexpr int IDC_FONT_FACE = 1136;
constexpr int IDC_FONT_STYLE = 1137;
constexpr int IDC_FONT_SIZE = 1138;
constexpr int IDC_FONT_STRIKEOUT = 1040;
constexpr int IDC_FONT_UNDERLINE = 1041;
constexpr int IDC_FONT_COLOR = 1139;

// TRUE on OK with the font (and with CF_EFFECTS the colour) written out;
// FALSE on cancel (nothing changed, CommDlgExtendedError 0) and on failure
// (CDERR_STRUCTSIZE, CDERR_INITIALIZATION without lpLogFont, CFERR_NOFONTS).
BOOL ChooseFontA(CHOOSEFONTA* dialog);

namespace plat {

// The colours the dialog offers, in its order, with their names.
struct NamedColour {
    const char* name;
    COLORREF colour;
};
const std::vector<NamedColour>& fontDialogColours();
// The style names of the style list: regular, italic, bold, bold italic.
std::string fontDialogStyle(bool bold, bool italic);

}  // namespace plat
