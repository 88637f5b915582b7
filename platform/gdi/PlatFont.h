#pragma once
// Fonts: the faces we admit, the table that gives the desktop's face names
// their free counterparts of equal metrics, the LOGFONT size rules, and one
// glyph cache per face, device size and style.
//
// Only the font files of the packages we ship with are read (a table made at
// build time); the font configuration is our own and never the system's, so
// metrics, glyphs and the font list are the same on every machine.
//
// Sizes: a LOGFONT height < 0 is the em size in pixels (-h), > 0 the cell
// height (winAscent + winDescent scaled to it), 0 counts as -11. Ascent and
// descent are the OS/2 win values scaled to the em size, rounded half up.
// Glyphs are hinted and grey; advances are the hinted integer advances, never
// kerned. A missing bold or italic face is synthesised from the regular one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatGdiTypes.h"

using HFONT = uint32_t;
using LPARAM = intptr_t;

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

constexpr DWORD OBJ_FONT = 6;
// Stock fonts: both are MS Sans Serif of height -11, the font every new DC
// holds.
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;

// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means the font is NOT fixed
// pitch: the desktop's own inverted naming.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

struct LOGFONTA {
    LONG lfHeight;  // logical units; see the size rules above
    LONG lfWidth;   // ignored: the width follows the height
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;  // >= FW_SEMIBOLD takes the family's bold face
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];  // zero-terminated; matched without regard to ASCII case
};

struct TEXTMETRICA {
    LONG tmHeight;  // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;  // tmHeight - em size
    LONG tmExternalLeading;  // always 0
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// What EnumFontFamiliesExA hands its callback behind the LOGFONTA and
// TEXTMETRICA pointers.
struct ENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
};

struct NEWTEXTMETRICA : TEXTMETRICA {
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXA {
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
};

// Returns 0 to stop the enumeration.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

// A font object of the drawing layer's table: SelectObject, GetObjectA
// (LOGFONTA) and DeleteObject take it like any other.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// The metrics of the DC's font in logical units.
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
// The face name of the DC's font (an alias as it is spelt in the face table);
// the bytes copied with the terminator, or the size needed when name is null.
int GetTextFaceA(HDC hdc, int count, char* name);
// Calls back once for every family of the screen font list (the LOGFONT's
// empty face name) or for the one it names; the last callback's answer, 0
// when nothing matched.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD flags);

namespace plat {

// One face of an admitted font file, as the font configuration reads it.
struct FontFace {
    std::string path;
    int index = 0;       // the face's index in its file
    std::string family;  // the file's first family name
    std::string style;
    int weight = 0;      // font configuration scale: 80 regular, 200 bold
    bool bold = false;   // weight of semibold or more
    bool italic = false; // italic or oblique
    std::string package; // the package that installs the file
};

// The admitted faces in the order of the file table. Empty when none of the
// files could be read.
const std::vector<FontFace>& fontFaces();

// What a face name, weight and slant come to: the face to render, what to
// synthesise, and the face name the font answers with.
struct FaceChoice {
    const FontFace* face = nullptr;  // null only when no face is admitted
    bool syntheticBold = false;
    bool syntheticItalic = false;
    std::string faceName;
};

// Aliases (Arial, MS Sans Serif, Times New Roman, Courier New, Arial Black,
// Tahoma, Verdana, Comic Sans MS), then the admitted families by their own
// names, else Liberation Sans; names compare without regard to ASCII case.
FaceChoice resolveFace(const std::string& faceName, bool bold, bool italic);
FaceChoice resolveFont(const LOGFONTA& font);

// The screen's font list: the family of every admitted face and the aliases,
// each once, sorted.
std::vector<std::string> fontFamilyList();

// The font-unit values of a face that the size and metric rules use.
struct FaceUnits {
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int avgCharWidth = 0;
    int xMin = 0, xMax = 0;
    int underlinePosition = 0;  // top of the underline above the baseline (negative: below)
    int underlineThickness = 0;
    int strikeoutPosition = 0;  // top of the stroke above the baseline
    int strikeoutSize = 0;
    bool fixedPitch = false;
};

// A face's font units (zeros when the face cannot be opened).
FaceUnits faceUnits(const FontFace& face);

// n / d rounded half up, for any sign of n and d > 0.
int64_t roundHalfUp(int64_t n, int64_t d);

// The em size in pixels for a LOGFONT height in pixels, at least 1.
int ppemForHeight(LONG height, const FaceUnits& units);

// Metrics of a face at an em size, in device pixels. The vertical ones follow
// the vertical em size, the widths the horizontal one.
struct FontMetrics {
    int ppemX = 0, ppemY = 0;
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlineTop = 0;  // rows below the baseline (negative: above)
    int underlineThickness = 1;
    int strikeoutTop = 0;
    int strikeoutThickness = 1;
};
FontMetrics metricsFor(const FaceUnits& units, int ppemX, int ppemY);

// A rendered glyph: grey coverage, rows top first, packed (width bytes a row).
struct Glyph {
    int advance = 0;  // hinted advance, whole pixels
    int left = 0;     // bitmap's left edge from the pen
    int top = 0;      // bitmap's top row above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

// One face at one device size and style: its metrics and its glyph cache.
// Safe to use from any thread; glyphs, once made, stay put while the instance
// lives.
class FontInstance {
public:
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const FontMetrics& metrics() const { return m_metrics; }
    const FontFace& face() const { return *m_face; }

    // The glyph of each code point (the font's .notdef where it has none).
    void glyphs(const uint32_t* codePoints, std::size_t count, const Glyph** out);
    const Glyph& glyph(uint32_t codePoint);

    struct Impl;

private:
    friend std::shared_ptr<FontInstance> fontInstance(const FaceChoice&, int, int);
    FontInstance() = default;

    const FontFace* m_face = nullptr;
    FontMetrics m_metrics;
    std::unique_ptr<Impl> m_impl;
};

// The largest em size rendered; larger requests are drawn at this size.
constexpr int kMaxPpem = 2048;

// The instance of a face choice at a device em size (both clamped to
// 1..kMaxPpem); null when there is no face or it cannot be opened.
std::shared_ptr<FontInstance> fontInstance(const FaceChoice& choice, int ppemX, int ppemY);

}  // namespace plat
