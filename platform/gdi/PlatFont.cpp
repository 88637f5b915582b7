/*
 * Turns a face name, weight, slant and height into a sized FreeType face with cached glyph images,
 * and answers the GDI font calls from it. The faces are listed once from the admitted files.
 * Creating a font settles its face through the aliases; deviceFont later joins that choice with
 * the DC's mapping and fetches a shared FontInstance. FreeType objects, glyphs and the instance
 * cache sit behind one mutex that is not recursive, so code already holding it must use the locked
 * helpers. The GDI calls take the table's lock first and that mutex inside it.
 */
#include "PlatFont.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "PlatAscii.h"
#include "PlatFontFiles_p.h"
#include "PlatFont_p.h"
#include "PlatGdi.h"

namespace plat {
namespace {

// The desktop's face names and the admitted family with the same metrics.
struct FaceAlias {
    const char* name;
    const char* family;
    bool alwaysBold;  // the alias names the bold face of its family
};

// resolveFace looks here before it looks at the real families, without regard to case.
// fontFamilyList offers these names beside the real ones.
const FaceAlias kAliases[] = {
    {"Arial", "Liberation Sans", false},
    {"MS Sans Serif", "Liberation Sans", false},
    {"Times New Roman", "Liberation Serif", false},
    {"Courier New", "Liberation Mono", false},
    {"Arial Black", "Liberation Sans", true},
    {"Tahoma", "DejaVu Sans", false},
    {"Verdana", "DejaVu Sans", false},
    {"Comic Sans MS", "Comic Neue", false},
};

// Used for a name that is neither an alias nor an admitted family, an empty name included.
const char kFallbackFamily[] = "Liberation Sans";

// Font configuration scale (fontconfig's): regular 80, semibold 180, bold 200.
constexpr int kFcRegular = 80;
// From this weight on readFaces counts a face as bold, which decides whether resolveFace asks for
// synthetic bold.
constexpr int kFcSemibold = 180;
constexpr int kFcBold = 200;

// Everything of FreeType is behind one lock: faces and sizes are not safe to
// use from two threads at once.
struct FontSystem {
    // Guards ftFaces, units, instances and the glyph caches of the instances. faces is filled
    // before anyone else sees the system and is not changed afterwards, so it is read without the
    // lock and pointers to its elements stay valid.
    std::mutex mutex;
    FT_Library library = nullptr;
    std::vector<FontFace> faces;
    std::vector<FT_Face> ftFaces;  // opened on first use, one per face
    std::vector<std::unique_ptr<FaceUnits>> units;
    using InstanceKey = std::tuple<std::size_t, int, int, bool, bool>;
    // The key is the face number, the two pixel sizes, and the synthetic bold and italic flags.
    // Fonts that differ in other ways, such as underline, share an instance.
    std::map<InstanceKey, std::shared_ptr<FontInstance>> instances;
};

// Reads the faces of the admitted files through a configuration of our own:
// FcConfigCreate makes an empty one, so no configuration file, font folder or
// cache of the system's is read.
std::vector<FontFace> readFaces()
{
    std::vector<FontFace> faces;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return faces;
    std::map<std::string, std::size_t> row;
    for (std::size_t i = 0; i < kAdmittedFontFileCount; ++i) {
        // Remembers the place of the file in the admitted table, which later gives the sort order
        // and the package.
        row[kAdmittedFontFiles[i].path] = i;
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kAdmittedFontFiles[i].path));
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_FILE, FC_INDEX,
                                            static_cast<char*>(nullptr));
    FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
    std::vector<std::pair<std::pair<std::size_t, int>, FontFace>> sorted;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        // These values stand when a pattern lacks the property, since the getters below then leave
        // their argument as it is.
        int weight = kFcRegular, slant = FC_SLANT_ROMAN, index = 0;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        auto it = row.find(reinterpret_cast<const char*>(file));
        if (it == row.end())
            continue;  // never: the configuration holds only our files
        FcPatternGetString(p, FC_STYLE, 0, &style);
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        FontFace face;
        // The strings belong to the pattern and die with the font set, so they are copied into the
        // face here.
        face.path = reinterpret_cast<const char*>(file);
        face.index = index;
        face.family = reinterpret_cast<const char*>(family);
        face.style = style ? reinterpret_cast<const char*>(style) : "";
        face.weight = weight;
        face.bold = weight >= kFcSemibold;
        face.italic = slant != FC_SLANT_ROMAN;
        face.package = kAdmittedFontFiles[it->second].package;
        sorted.push_back({{it->second, index}, std::move(face)});
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // Sorting by place in the table, then by index within the file, makes the order independent of
    // fontconfig's. It matters because pickFace keeps the first of equally good faces and
    // resolveFace may fall back on the very first one.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : sorted)
        faces.push_back(std::move(entry.second));
    return faces;
}

FontSystem& fontSystem()
{
    // Never destroyed: fonts may be in use until the very end of the process.
    static FontSystem* system = [] {
        auto* s = new FontSystem;
        if (FT_Init_FreeType(&s->library) != 0)
            s->library = nullptr;
        // Without the library the list stays empty, so no face is ever chosen and nothing later
        // tries to open one.
        if (s->library)
            s->faces = readFaces();
        s->ftFaces.assign(s->faces.size(), nullptr);
        s->units.resize(s->faces.size());
        return s;
    }();
    return *system;
}

// The face must be an element of system.faces itself; the number of a copy would be meaningless.
std::size_t faceNumber(const FontSystem& system, const FontFace* face)
{
    return static_cast<std::size_t>(face - system.faces.data());
}

// The FreeType face of a face number, opened on first use; call locked.
FT_Face openFace(FontSystem& system, std::size_t number)
{
    // A face that fails to open stays null and is tried again at the next call, so callers have to
    // check the result.
    if (!system.ftFaces[number]) {
        FT_Face face = nullptr;
        const FontFace& f = system.faces[number];
        if (FT_New_Face(system.library, f.path.c_str(), f.index, &face) == 0)
            system.ftFaces[number] = face;
    }
    return system.ftFaces[number];
}

FaceUnits readUnits(FT_Face face)
{
    FaceUnits u;
    if (!face)
        return u;
    // A face that is not scalable reports 0 here. The value is a divisor in metricsFor and must be
    // positive.
    u.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // FreeType marks a missing OS/2 table by the version 0xFFFF, so the pointer alone does not
    // tell.
    if (os2 && os2->version != 0xFFFF) {
        u.winAscent = os2->usWinAscent;
        u.winDescent = os2->usWinDescent;
        u.avgCharWidth = os2->xAvgCharWidth;
        u.strikeoutPosition = os2->yStrikeoutPosition;
        u.strikeoutSize = os2->yStrikeoutSize;
    } else {
        // Not among the admitted files; the face's own extents instead.
        u.winAscent = face->ascender;
        // FreeType counts the descender negative below the baseline, while winDescent is a
        // positive distance.
        u.winDescent = -face->descender;
        u.avgCharWidth = face->max_advance_width / 2;
        u.strikeoutPosition = face->ascender / 3;
        u.strikeoutSize = face->underline_thickness;
    }
    if (head) {
        u.xMin = head->xMin;
        u.xMax = head->xMax;
    }
    u.fixedPitch = FT_IS_FIXED_WIDTH(face);
    if (post) {
        u.underlinePosition = static_cast<int>(post->underlinePosition);
        u.underlineThickness = post->underlineThickness;
    } else {
        u.underlinePosition = face->underline_position;
        u.underlineThickness = face->underline_thickness;
    }
    // ppemForHeight divides by this sum, so it has to be above zero. A face with neither extent is
    // treated as one em high, all of it above the baseline.
    if (u.winAscent + u.winDescent <= 0) {
        u.winAscent = u.unitsPerEm;
        u.winDescent = 0;
    }
    return u;
}

// Call locked; faceUnits is the way in for callers that do not hold the mutex. The values are read
// once per face, and the reference stays good because the entry is not replaced.
const FaceUnits& unitsLocked(FontSystem& system, std::size_t number)
{
    if (!system.units[number])
        system.units[number] = std::make_unique<FaceUnits>(readUnits(openFace(system, number)));
    return *system.units[number];
}

// The face of a family closest to the weight and slant asked for: the bold
// class first, then the slant, then the weight nearest the class's own.
const FontFace* pickFace(const std::vector<FontFace>& faces, const std::string& family, bool bold, bool italic)
{
    const FontFace* best = nullptr;
    int bestCost = 0;
    for (const FontFace& f : faces) {
        if (!equalNoCase(f.family, family))
            continue;
        // The steps are large enough that slant cannot outweigh bold, nor weight outweigh slant.
        // If bold upright is wanted, a regular upright face costs 4000 + 120 = 4120 and a bold
        // italic one 2000, so the bold italic one is taken. On equal cost the earlier face stays.
        int cost = (f.bold != bold ? 4000 : 0) + (f.italic != italic ? 2000 : 0)
                   + std::abs(f.weight - (bold ? kFcBold : kFcRegular));
        if (!best || cost < bestCost) {
            best = &f;
            bestCost = cost;
        }
    }
    return best;
}

// The part of a fixed-size character array before its terminator.
std::string faceNameOf(const LOGFONTA& font)
{
    // A name may fill the whole array and leave no room for a terminator, so the search must stop
    // at LF_FACESIZE.
    const char* end = static_cast<const char*>(std::memchr(font.lfFaceName, 0, LF_FACESIZE));
    return std::string(font.lfFaceName, end ? end : font.lfFaceName + LF_FACESIZE);
}

}  // namespace

// The FreeType face is shared by all instances of the same font face, while the size belongs to
// this instance alone and is released with it.
struct FontInstance::Impl {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    std::unordered_map<uint32_t, Glyph> byIndex;
    // Points into byIndex, whose elements keep their address when the map grows. Code points that
    // lead to the same glyph share one image.
    std::unordered_map<uint32_t, const Glyph*> byCodePoint;

    // Call locked.
    const Glyph& load(uint32_t codePoint)
    {
        auto known = byCodePoint.find(codePoint);
        if (known != byCodePoint.end())
            return *known->second;
        // Another instance may have made its own size current on the shared face, and the glyph
        // would then be loaded at that size.
        FT_Activate_Size(size);
        const FT_UInt index = FT_Get_Char_Index(face, codePoint);  // 0: the .notdef glyph
        auto it = byIndex.find(index);
        if (it == byIndex.end())
            it = byIndex.emplace(index, render(index)).first;
        byCodePoint.emplace(codePoint, &it->second);
        return it->second;
    }

    Glyph render(FT_UInt index)
    {
        Glyph g;
        // A glyph that cannot be loaded is returned empty and cached by load like any other, so it
        // is not tried again.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0)
            return g;
        FT_GlyphSlot slot = face->glyph;
        // Both effects change the loaded outline, so they have to come before it is rendered and
        // before the advance is read.
        if (syntheticBold)
            FT_GlyphSlot_Embolden(slot);
        if (syntheticItalic)
            FT_GlyphSlot_Oblique(slot);
        // Rounded to whole pixels; the hinter has already made it a whole number.
        g.advance = static_cast<int>((slot->advance.x + 32) / 64);
        // When rendering fails, the glyph keeps its advance and has no pixels, so the text after
        // it still stands in the right place.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& b = slot->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.pixel_mode != FT_PIXEL_MODE_MONO)
            return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.rows = static_cast<int>(b.rows);
        // The coverage is packed to width bytes a row, without the padding FreeType's pitch may
        // contain.
        g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
        const int pitch = std::abs(b.pitch);
        for (int y = 0; y < g.rows; ++y) {
            // A negative pitch stores the bottom row first.
            const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(b.pitch < 0 ? g.rows - 1 - y : y) * pitch;
            uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
            for (int x = 0; x < g.width; ++x) {
                // A mono bitmap packs eight pixels in a byte, the leftmost in the highest bit: x =
                // 10 is byte 1 under mask 0x20. Grey with fewer levels is stretched to 255: with
                // 16 levels, 5 becomes 5 * 255 / 15 = 85.
                if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                    dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else
                    dst[x] = static_cast<uint8_t>(b.num_grays == 256 || b.num_grays < 2
                                                      ? src[x]
                                                      : src[x] * 255 / (b.num_grays - 1));
            }
        }
        return g;
    }
};

FontInstance::~FontInstance()
{
    if (m_impl && m_impl->size) {
        // The destructor takes the mutex itself, so the last reference to an instance must not be
        // dropped by a thread that holds it.
        std::lock_guard<std::mutex> lock(fontSystem().mutex);
        FT_Done_Size(m_impl->size);
    }
}

void FontInstance::glyphs(const uint32_t* codePoints, std::size_t count, const Glyph** out)
{
    // One lock serves the whole run of code points. The pointers handed out go to glyphs owned by
    // this instance, so the caller has to hold on to the instance while using them.
    std::lock_guard<std::mutex> lock(fontSystem().mutex);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = &m_impl->load(codePoints[i]);
}

const Glyph& FontInstance::glyph(uint32_t codePoint)
{
    const Glyph* g = nullptr;
    glyphs(&codePoint, 1, &g);
    return *g;
}

const std::vector<FontFace>& fontFaces() { return fontSystem().faces; }

FaceChoice resolveFace(const std::string& faceName, bool bold, bool italic)
{
    const FontSystem& system = fontSystem();
    FaceChoice choice;
    std::string family;
    for (const FaceAlias& alias : kAliases) {
        if (equalNoCase(faceName, alias.name)) {
            family = alias.family;
            // An alias is reported under its own name, not under the family that stands in for it.
            // Asking for "arial black" gives the name "Arial Black", the family Liberation Sans,
            // and bold even if it was not asked for.
            choice.faceName = alias.name;
            bold = bold || alias.alwaysBold;
            break;
        }
    }
    if (family.empty()) {
        for (const FontFace& f : system.faces) {
            if (equalNoCase(faceName, f.family)) {
                family = f.family;
                break;
            }
        }
    }
    if (family.empty())
        family = kFallbackFamily;
    if (choice.faceName.empty())
        choice.faceName = family;
    choice.face = pickFace(system.faces, family, bold, italic);
    // Last resort when the fallback family is not there either: the family of the first admitted
    // face. The face stays null only if there are no faces at all.
    if (!choice.face && !system.faces.empty())
        choice.face = pickFace(system.faces, system.faces.front().family, bold, italic);
    if (choice.face) {
        // The effect is asked for only when the chosen face lacks it, or a bold face would be
        // thickened twice.
        choice.syntheticBold = bold && !choice.face->bold;
        choice.syntheticItalic = italic && !choice.face->italic;
    }
    return choice;
}

FaceChoice resolveFont(const LOGFONTA& font)
{
    return resolveFace(faceNameOf(font), font.lfWeight >= FW_SEMIBOLD, font.lfItalic != 0);
}

std::vector<std::string> fontFamilyList()
{
    std::vector<std::string> names;
    // Compares without case, so a name that is both a family and an alias is listed once. The
    // search is linear, which suits a list this short.
    auto add = [&names](const std::string& name) {
        for (const std::string& n : names)
            if (equalNoCase(n, name))
                return;
        names.push_back(name);
    };
    for (const FontFace& f : fontSystem().faces)
        add(f.family);
    for (const FaceAlias& alias : kAliases)
        add(alias.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the mutex, so it must not be called with the mutex held. The result is a copy and needs no
// lock afterwards.
FaceUnits faceUnits(const FontFace& face)
{
    FontSystem& system = fontSystem();
    std::lock_guard<std::mutex> lock(system.mutex);
    return unitsLocked(system, faceNumber(system, &face));
}

int64_t roundHalfUp(int64_t n, int64_t d)
{
    // floor((2n + d) / 2d), with the floor taken for negative numerators too.
    const int64_t num = 2 * n + d, den = 2 * d;
    // Division in C++ rounds towards zero, so negative numerators are turned round first. 5/2
    // gives 12 / 4 = 3; -5/2 gives num = -8 and -((8 + 3) / 4) = -2, again the upper neighbour. d
    // must be positive.
    return num >= 0 ? num / den : -((-num + den - 1) / den);
}

int ppemForHeight(LONG height, const FaceUnits& units)
{
    if (height == 0)
        height = -11;
    // A negative height is the em size itself; a positive one is the cell height, ascent plus
    // descent. With 1000 units per em, 900 up and 300 down, a height of 24 gives 24 * 1000 / 1200
    // = 20 pixels per em, and -24 gives 24.
    int64_t ppem = height < 0 ? -static_cast<int64_t>(height)
                              : roundHalfUp(static_cast<int64_t>(height) * units.unitsPerEm,
                                            units.winAscent + units.winDescent);
    return static_cast<int>(std::clamp<int64_t>(ppem, 1, INT32_MAX));
}

FontMetrics metricsFor(const FaceUnits& u, int ppemX, int ppemY)
{
    FontMetrics m;
    m.ppemX = ppemX;
    m.ppemY = ppemY;
    auto scaleY = [&](int64_t v) { return static_cast<int>(roundHalfUp(v * ppemY, u.unitsPerEm)); };
    auto scaleX = [&](int64_t v) { return static_cast<int>(roundHalfUp(v * ppemX, u.unitsPerEm)); };
    m.ascent = scaleY(u.winAscent);
    m.descent = scaleY(u.winDescent);
    // The height is the sum of the rounded parts, not a rounding of its own, so that the parts add
    // up. With 1000 units per em, 900 up and 300 down at 11 pixels, the ascent is 10, the descent
    // 3, the height 13 and the internal leading 2.
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - ppemY;
    m.aveCharWidth = scaleX(u.avgCharWidth);
    m.maxCharWidth = scaleX(u.xMax - u.xMin);
    // Font units grow upwards from the baseline and pixel rows downwards, hence the sign. The
    // thickness is kept at one pixel or more, or the line would vanish at small sizes.
    m.underlineTop = -scaleY(u.underlinePosition);
    m.underlineThickness = std::max(1, scaleY(u.underlineThickness));
    m.strikeoutTop = -scaleY(u.strikeoutPosition);
    m.strikeoutThickness = std::max(1, scaleY(u.strikeoutSize));
    return m;
}

std::shared_ptr<FontInstance> fontInstance(const FaceChoice& choice, int ppemX, int ppemY)
{
    if (!choice.face)
        return nullptr;
    FontSystem& system = fontSystem();
    // Clamped before the key is made, so that all sizes beyond the limit share one instance.
    ppemX = std::clamp(ppemX, 1, kMaxPpem);
    ppemY = std::clamp(ppemY, 1, kMaxPpem);
    const std::size_t number = faceNumber(system, choice.face);
    // Declared before the lock, so it is destroyed after the lock is released. Freed under the
    // lock, an instance would wait in its destructor for the mutex this thread holds.
    std::vector<std::shared_ptr<FontInstance>> released;  // dropped after the lock
    std::lock_guard<std::mutex> lock(system.mutex);
    const FontSystem::InstanceKey key{number, ppemX, ppemY, choice.syntheticBold, choice.syntheticItalic};
    auto it = system.instances.find(key);
    if (it != system.instances.end())
        return it->second;

    FT_Face face = openFace(system, number);
    if (!face)
        return nullptr;
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0)
        return nullptr;
    // FT_Set_Pixel_Sizes acts on the face's current size, so the new one has to be made current
    // first; otherwise another instance's size would be changed.
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(ppemX), static_cast<FT_UInt>(ppemY)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    std::shared_ptr<FontInstance> instance(new FontInstance);
    instance->m_face = choice.face;
    instance->m_metrics = metricsFor(unitsLocked(system, number), ppemX, ppemY);
    instance->m_impl = std::make_unique<FontInstance::Impl>();
    instance->m_impl->face = face;
    instance->m_impl->size = size;
    instance->m_impl->syntheticBold = choice.syntheticBold;
    instance->m_impl->syntheticItalic = choice.syntheticItalic;

    // Sizes nobody holds any more go once the cache is full.
    constexpr std::size_t kKeptInstances = 48;
    if (system.instances.size() >= kKeptInstances) {
        for (auto i = system.instances.begin(); i != system.instances.end();) {
            // A count of one means that just the cache holds the instance. Nobody can take a new
            // reference meanwhile, as that needs the mutex. If all are in use none is dropped, and
            // the cache grows beyond the limit.
            if (i->second.use_count() == 1) {
                released.push_back(std::move(i->second));
                i = system.instances.erase(i);
            } else {
                ++i;
            }
        }
    }
    system.instances.emplace(key, instance);
    return instance;
}

}  // namespace plat

namespace plat::gdi {

TextScale::TextScale(const DCState& s)
{
    if (s.mapMode == MM_ANISOTROPIC) {
        // Absolute values, so that an axis running the other way changes the size of text but does
        // not mirror it. They are widened to 64 bits first because the smallest int32 has no
        // positive counterpart.
        vx = std::abs(int64_t{s.viewportExt.cx});
        wx = std::abs(int64_t{s.windowExt.cx});
        vy = std::abs(int64_t{s.viewportExt.cy});
        wy = std::abs(int64_t{s.windowExt.cy});
    }
}

namespace {

LOGFONTA logFontOf(LONG height, LONG weight, const char* face)
{
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfCharSet = DEFAULT_CHARSET;
    // The structure starts zeroed and the last byte is left alone, so a name that is too long is
    // cut and still ends in a terminator.
    std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

HFONT addFont(const LOGFONTA& logFont, bool stock)
{
    auto font = std::make_unique<Font>();
    font->stock = stock;
    font->logFont = logFont;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    // The face is settled once, when the font is made; only the size still depends on the DC.
    font->choice = plat::resolveFont(font->logFont);
    return Table::instance().add(std::move(font), Kind::Font);
}

}  // namespace

HGDIOBJ stockFont(int which)
{
    static HGDIOBJ fonts[2] = {0, 0};  // guarded by the table's lock
    // SYSTEM_FONT has a slot of its own and any other number shares the second one. The font is
    // made on first use, so the caller must hold the table's lock.
    HGDIOBJ& slot = fonts[which == SYSTEM_FONT ? 0 : 1];
    if (!slot)
        slot = addFont(logFontOf(-11, FW_NORMAL, "MS Sans Serif"), true);
    return slot;
}

DeviceFont deviceFont(const DC& dc)
{
    DeviceFont d;
    d.font = findFont(dc.state.font);
    if (!d.font)
        d.font = findFont(stockFont(SYSTEM_FONT));
    // A font without an instance is a possible result. GetTextFaceA needs just the font, while
    // GetTextMetricsA has to check the instance.
    if (!d.font || !d.font->choice.face)
        return d;
    const TextScale scale(dc.state);
    // The logical height, scaled to the device, then the size rules; a height
    // the mapping shrinks to nothing is still one pixel.
    const LONG logical = d.font->logFont.lfHeight == 0 ? -11 : d.font->logFont.lfHeight;
    // Scaled without its sign, which is put back below: it tells ppemForHeight whether an em size
    // or a cell height is meant.
    int64_t device = scale.toDeviceY(std::abs(int64_t{logical}));
    device = std::max<int64_t>(device, 1);
    const LONG height = static_cast<LONG>(std::min<int64_t>(device, INT32_MAX) * (logical < 0 ? -1 : 1));
    const plat::FaceUnits units = plat::faceUnits(*d.font->choice.face);
    const int ppemY = plat::ppemForHeight(height, units);
    int ppemX = ppemY;
    // Compares the two scales vx / wx and vy / wy by cross multiplication, without rounding. If
    // they differ, the glyphs are stretched: with ppemY = 20, an x scale of 3/2 and a y scale of
    // 1/1, ppemX is 20 * 3 * 1 / (2 * 1) = 30.
    if (scale.vx * scale.wy != scale.vy * scale.wx)
        ppemX = std::max(1, roundDiv(int64_t{ppemY} * scale.vx * scale.wy, scale.wx * scale.vy));
    d.instance = plat::fontInstance(d.font->choice, ppemX, ppemY);
    return d;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return 0;
    auto guard = lock();
    return addFont(*font, false);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA f = logFontOf(height, weight, faceName ? faceName : "");
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfItalic = BYTE(italic);
    f.lfUnderline = BYTE(underline);
    f.lfStrikeOut = BYTE(strikeOut);
    f.lfCharSet = BYTE(charSet);
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = BYTE(clipPrecision);
    f.lfQuality = BYTE(quality);
    f.lfPitchAndFamily = BYTE(pitchAndFamily);
    return CreateFontIndirectA(&f);
}

namespace {

// The metrics of a font instance in logical units.
void fillMetrics(const Font& font, const plat::FontInstance& instance, const TextScale& scale, TEXTMETRICA& tm)
{
    const plat::FontMetrics& m = instance.metrics();
    tm = TEXTMETRICA{};
    tm.tmAscent = scale.toLogicalY(m.ascent);
    tm.tmDescent = scale.toLogicalY(m.descent);
    // Added up after the conversion, so that ascent and descent give exactly the height in logical
    // units as well.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - scale.toLogicalY(m.ppemY);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = scale.toLogicalX(m.aveCharWidth);
    tm.tmMaxCharWidth = scale.toLogicalX(m.maxCharWidth);
    const bool bold = font.choice.face->bold || font.choice.syntheticBold;
    tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = (font.choice.face->italic || font.choice.syntheticItalic) ? 1 : 0;
    tm.tmUnderlined = font.logFont.lfUnderline ? 1 : 0;
    tm.tmStruckOut = font.logFont.lfStrikeOut ? 1 : 0;
    const bool fixed = plat::faceUnits(*font.choice.face).fixedPitch;
    // The Windows flag works against its name: TMPF_FIXED_PITCH set means a font of variable
    // pitch.
    tm.tmPitchAndFamily = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = ANSI_CHARSET;
}

}  // namespace

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || !metrics)
        return FALSE;
    const DeviceFont d = deviceFont(*dc);
    if (!d.instance)
        return FALSE;
    fillMetrics(*d.font, *d.instance, TextScale(dc->state), *metrics);
    return TRUE;
}

int GetTextFaceA(HDC hdc, int count, char* name)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc)
        return 0;
    const DeviceFont d = deviceFont(*dc);
    if (!d.font)
        return 0;
    const std::string& face = d.font->choice.faceName;
    // Without a buffer the answer is the size needed, terminator included: 7 for "Tahoma".
    if (!name)
        return int(face.size() + 1);
    if (count <= 0)
        return 0;
    // A name that does not fit is cut and still terminated. For "Tahoma" and a count of 4 the
    // buffer gets "Tah" and a zero, and the answer is 4.
    const std::size_t n = std::min(face.size(), std::size_t(count - 1));
    std::memcpy(name, face.data(), n);
    name[n] = 0;
    return int(n + 1);
}

int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD)
{
    if (!font || !proc)
        return 0;
    struct Entry {
        ENUMLOGFONTEXA logFont;
        NEWTEXTMETRICEXA metrics;
    };
    std::vector<Entry> entries;
    {
        auto guard = lock();
        if (!findDC(hdc))
            return 0;
        const char* end = static_cast<const char*>(std::memchr(font->lfFaceName, 0, LF_FACESIZE));
        const std::string wanted(font->lfFaceName, end ? end : font->lfFaceName + LF_FACESIZE);
        for (const std::string& family : plat::fontFamilyList()) {
            // An empty name asks for every family; otherwise the one family that matches is
            // reported, aliases included.
            if (!wanted.empty() && !plat::equalNoCase(wanted, family))
                continue;
            // Zeroed, so that the copies below, each at least one byte shorter than its field, end
            // in a terminator.
            Entry e{};
            LOGFONTA& lf = e.logFont.elfLogFont;
            lf = logFontOf(0, FW_NORMAL, family.c_str());
            lf.lfCharSet = font->lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font->lfCharSet;
            const plat::FaceChoice choice = plat::resolveFont(lf);
            std::memcpy(e.logFont.elfFullName, family.data(), std::min<std::size_t>(family.size(), LF_FULLFACESIZE - 1));
            if (choice.face) {
                std::memcpy(e.logFont.elfStyle, choice.face->style.data(),
                            std::min<std::size_t>(choice.face->style.size(), LF_FACESIZE - 1));
                // The metrics at the default size of 11 pixels per em.
                Font probe;
                probe.logFont = lf;
                probe.choice = choice;
                if (auto instance = plat::fontInstance(choice, 11, 11)) {
                    // A fresh state has no mapping set, so the metrics come out in pixels whatever
                    // the DC's own mapping is.
                    DCState unscaled;
                    fillMetrics(probe, *instance, TextScale(unscaled), e.metrics.ntmTm);
                    lf.lfHeight = e.metrics.ntmTm.tmHeight;
                    e.metrics.ntmTm.ntmSizeEM = UINT(plat::faceUnits(*choice.face).unitsPerEm);
                }
            }
            std::memcpy(e.logFont.elfScript, "Western", 8);
            // Must come after fillMetrics, which sets ANSI_CHARSET; here the callback gets the
            // character set it asked for.
            e.metrics.ntmTm.tmCharSet = lf.lfCharSet;
            entries.push_back(e);
        }
    }
    // Outside the lock: the callback may draw.
    int answer = 0;
    for (const Entry& e : entries) {
        // The callback may stop the listing by returning 0. The answer is that of the last call
        // made, or 0 if no family matched.
        answer = proc(&e.logFont.elfLogFont, &e.metrics.ntmTm, TRUETYPE_FONTTYPE, data);
        if (answer == 0)
            break;
    }
    return answer;
}
