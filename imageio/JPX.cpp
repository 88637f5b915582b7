/*
 * Loads an image's edit sidecar from its ini file into plain fields and carries those settings out
 * on a picture or a raw pixel buffer. read() fills the fields; apply() and render() then run the
 * geometry first and the colours second, so red-eye rectangles count in the cropped and turned
 * image. Both paths share detailRect but reduce the angle by different rules. When memory runs
 * out, apply() still returns true and leaves the colours out, while render() returns false and
 * keeps the caller's size and pointer. The comment's text layer needs a maker installed
 * beforehand.
 */
#include "JPX.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <string>
#include <memory>

#include "Bitmap24.h"
#include "GException.h"
#include "GIniFile.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatNumber.h"
#include "ProgressListener.h"

namespace {

// Borrowed, not owned: the maker has to stay alive while it is installed, since addTextLayer calls
// it.
SidecarTextLayers* g_textLayers = nullptr;

constexpr double kPi = 3.14159265358979323846;

// The default travels as text, so it takes the same parse as a value from the file.
double readNumber(const GIniFile& ini, const char* section, const char* key, const char* def)
{
    const GString text = ini.readString(section, key, def);
    return plat::parseDoubleC(text.c_str());
}

// "%x": leading blanks, an optional sign and "0x", hexadecimal digits.
bool parseHex(const GString& text, uint32_t& value)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows; "0x" alone is read as the digit
    // 0 and the rest is ignored.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    // value stays untouched on failure, so a caller can keep or set its own default.
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    uint32_t v = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        const int c = *p;
        // Setting bit 0x20 folds capitals onto small letters: 'F' gives 'f' - 'a' + 10 = 15. The
        // unsigned sum wraps, so of more than eight digits the last eight count.
        v = v * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    value = negative ? 0u - v : v;
    return true;
}

// One "%i": leading blanks, a sign, decimal, octal with "0" or hexadecimal
// with "0x"; saturated to the int range.
bool parseScanInt(const char*& p, int32_t& value)
{
    const char* start = p;
    while (std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(start, &end, 0);
    if (end == start)
        return false;
    // strtoll returns its own limit for a number too long for it, so this clamp covers that
    // overflow as well.
    value = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    p = end;
    return true;
}

// "%i,%i,%i,%i": four integers, each comma exactly after the number.
bool parseRect(const GString& text, ClipRect& rect)
{
    const char* p = text.c_str();
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // A blank before a comma fails here, while blanks after it are passed over by
            // parseScanInt: "1, 2,3,4" is accepted, "1 ,2,3,4" is not.
            if (*p != ',')
                return false;
            ++p;
        }
        if (!parseScanInt(p, v[i]))
            return false;
    }
    // rect is written once four numbers are in; text after the fourth is ignored.
    rect = ClipRect(v[0], v[1], v[2], v[3]);
    return true;
}

// Truncated toward zero, or false for a value outside the int range (NaN too).
bool truncToInt(double v, int& out)
{
    // The lower bound lies one below the int range because the fraction is dropped: -2147483648.5
    // still becomes -2147483648. The test is negated because comparisons with NaN are false.
    // Converting a refused value to int would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = int(v);
    return true;
}

uint32_t swapRedBlue(uint32_t rgb)
{
    // 0x28A0FF becomes 0xFFA028; bits above the lowest 24 are dropped.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

SidecarTextLayers::~SidecarTextLayers() = default;

SidecarTextLayers* setSidecarTextLayers(SidecarTextLayers* maker)
{
    SidecarTextLayers* old = g_textLayers;
    g_textLayers = maker;
    return old;
}

JPX::JPX(const GString& imagePath) : path(imagePath)
{
    path.setExtension("jpx");
}

JPX::~JPX() = default;

bool JPX::read()
{
    if (!fileExists(path))
        return false;
    const GIniFile ini(path);
    gamma = ini.readInt("BrightnessTrafos", "Gamma", 0);
    contrast = ini.readInt("BrightnessTrafos", "Contrast", 0);
    brightness = ini.readInt("BrightnessTrafos", "Brightness", 0);
    selBrightnessType = ini.readInt("SelBrightness", "Type", 0);
    ccAngle = ini.readInt("ColorCorrection", "Angle", 0);
    ccStrength = ini.readInt("ColorCorrection", "Strength", 0);

    // NaN stays NaN through the clamp; detailRect refuses it.
    auto unit = [](double v) { return std::isnan(v) ? v : std::clamp(v, 0.0, 1.0); };
    detailLeft = unit(readNumber(ini, "Detail", "Left", "0"));
    detailTop = unit(readNumber(ini, "Detail", "Top", "0"));
    detailRight = unit(readNumber(ini, "Detail", "Right", "1"));
    detailBottom = unit(readNumber(ini, "Detail", "Bottom", "1"));
    rotation = readNumber(ini, "Detail", "Rotation", "0");

    // A second read() starts a fresh list instead of adding to the old one.
    redEyeRects.clear();
    for (int i = 0;; ++i) {
        const GString value = ini.readString("RedEyeProcessing", GString(("RE_Rect" + std::to_string(i)).c_str()), "");
        // The numbering ends at the first missing or empty key: with RE_Rect0 and RE_Rect2
        // present, only the first is read. A value that does not parse is skipped and the count
        // goes on.
        if (value.isEmpty())
            break;
        ClipRect rect;
        if (parseRect(value, rect))
            redEyeRects.append(new ClipRect(rect));
    }

    comment = ini.readString("Description", "Comment", "");
    fontName = ini.readString("Description", "Font", "Comic Sans MS");
    fontSize = ini.readInt("Description", "Fontsize", 160);
    textEffects = ini.readInt("Description", "Effects", 1);
    useShadow = ini.readBool("Description", "UseShadow", false);
    shadowOffsetX = ini.readInt("Description", "ShadowOffsetHOR", 1);
    shadowOffsetY = ini.readInt("Description", "ShadowOffsetVERT", 1);
    posX = readNumber(ini, "Description", "PosX", "0.5");
    posY = readNumber(ini, "Description", "PosY", "0.0");
    // Unreadable text gives white, unlike a missing key, which gives 28a0ff.
    if (!parseHex(ini.readString("Description", "Color", "28a0ff"), textColor))
        textColor = 0xFFFFFF;
    if (!parseHex(ini.readString("Description", "ShadowColor", "000000"), shadowColor))
        shadowColor = 0;

    useColorPalette = ini.readBool("ColorPalette", "bUseColorPalette", false);
    const GString palette = ini.readString("ColorPalette", "ColorPalette", "");
    // Any other name means no palette, and applyColors then changes nothing here even with the
    // switch on.
    paletteKind = palette == GString("Sepia")        ? jpx::kPaletteSepia
                  : palette == GString("BlackWhite") ? jpx::kPaletteBlackWhite
                                                     : jpx::kPaletteNone;
    doBlurSharp = ini.readBool("Blur_Sharp", "bDoBlurSharp", false);
    blurSharpParam = ini.readInt("Blur_Sharp", "Parameter", 0);
    useAutoLevel = ini.readBool("AutoLevel", "UseAutoLevel", false);
    useAutoContrast = ini.readBool("AutoLevel", "UseAutoKontrast", false);
    alBMin = ini.readInt("AutoLevel", "alBMin", 0);
    alBMax = ini.readInt("AutoLevel", "alBMax", 255);
    alGMin = ini.readInt("AutoLevel", "alGMin", 0);
    alGMax = ini.readInt("AutoLevel", "alGMax", 255);
    alRMin = ini.readInt("AutoLevel", "alRMin", 0);
    alRMax = ini.readInt("AutoLevel", "alRMax", 255);
    doWhiteBalance = ini.readBool("WhiteBalance", "bDoWhiteBalance", false);
    // The result is ignored: on unreadable text the field keeps what it held, which is white on a
    // new object.
    parseHex(ini.readString("WhiteBalance", "TargetClr", "ffffff"), whiteBalanceTarget);
    return true;
}

bool JPX::detailRect(int width, int height, ClipRect& rect) const
{
    int l, t, r, b;
    // The fractions are scaled by the last pixel index, so right and bottom name a pixel of the
    // image: at width 101, 0.25 to 0.75 gives 25 to 75.
    if (!truncToInt((width - 1) * detailLeft, l) || !truncToInt((height - 1) * detailTop, t) ||
        !truncToInt((width - 1) * detailRight, r) || !truncToInt((height - 1) * detailBottom, b))
        return false;
    rect = ClipRect(l, t, r, b);
    rect.normalize();
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0)
        return false;
    if (rect.left < 0 || rect.left >= width || rect.top < 0 || rect.top >= height)
        return false;
    if (rect.right < 0 || rect.right >= width || rect.bottom < 0 || rect.bottom >= height)
        return false;
    // The defaults 0 and 1 give the whole image, which counts as no crop and spares the buffer
    // path a new block.
    return rect != ClipRect(0, 0, width - 1, height - 1);
}

// fmod instead of repeated steps of 360, so that a huge angle is at once in
// range; an angle that is not finite turns nothing.
bool JPX::pictureAngle(double& angle) const
{
    if (!std::isfinite(rotation))
        return false;
    double a = std::fmod(rotation, 360.0);
    // -90 becomes 270.
    if (a < 0)
        a += 360.0;
    // A tiny negative remainder plus 360 rounds to exactly 360, which has to become 0 here.
    if (a >= 360.0)
        a -= 360.0;
    // fmod(-360, 360) is -0.0; this makes it a plain 0.
    angle = a == 0 ? 0.0 : a;
    return true;
}

bool JPX::bufferAngle(double& angle) const
{
    if (!std::isfinite(rotation))
        return false;
    double a = rotation;
    if (a < 0) {
        a = std::fmod(a, 360.0);
        if (a < 0)
            a += 360.0;
    } else if (a > 360.0) {
        // Angles from 0 to 360 pass unchanged. Beyond that 450 becomes 90, but 720 becomes 360 and
        // not 0.
        a = std::fmod(a, 360.0);
        if (a == 0)
            a = 360.0;
    }
    angle = a == 0 ? 0.0 : a;
    return true;
}

void JPX::applyGeometry(GH::Picture& picture) const
{
    // The rectangle is measured on the unturned picture, so the crop has to come before the
    // rotation.
    ClipRect rect;
    if (detailRect(picture.width(), picture.height(), rect))
        picture.cropNoUndo(rect);
    double a = 0;
    if (!pictureAngle(a) || a == 0)
        return;
    // A left turn between two vertical flips is a turn the other way, the opposite of the 270
    // case.
    if (a == 90) {
        picture.flipVerticallyNoUndo();
        picture.rotateLeftNoUndo();
        picture.flipVerticallyNoUndo();
    } else if (a == 180) {
        picture.flipVerticallyNoUndo();
        picture.flipHorizontallyNoUndo();
    } else if (a == 270) {
        picture.rotateLeftNoUndo();
    } else {
        // The general rotation takes radians: 45 becomes about 0.785.
        picture.rotateNoUndo(true, 0, a * kPi / 180.0);
    }
}

bool JPX::applyGeometryToBuffer(GSize& size, unsigned*& pixels) const
{
    // The map is made only when there is a crop or a rotation to do. Without one the caller's
    // pointer comes back unchanged, and render() tells by that whether there is a new block to
    // free.
    std::unique_ptr<PixMapARGB32> map;
    try {
        ClipRect rect;
        if (detailRect(size.width, size.height, rect)) {
            map.reset(new PixMapARGB32(pixels, size.width, size.height));
            if (!map->crop(rect))
                return false;
        }
        double a = 0;
        // An angle of 360 is neither 0 nor a quarter turn, so it goes through the general rotate.
        if (bufferAngle(a) && a != 0) {
            if (!map)
                map.reset(new PixMapARGB32(pixels, size.width, size.height));
            bool ok = true;
            if (a == 90)
                ok = map->flipVertical() && map->rotate90() && map->flipVertical();
            else if (a == 180)
                ok = map->flipVertical() && map->flipHorizontal();
            else if (a == 270)
                ok = map->rotate90();
            else
                ok = map->rotate(true, a * kPi / 180.0, 0, 100, GColor(0, 0, 0, 255));
            if (!ok)
                return false;
        }
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!map)
        return true;
    const size_t count = size_t(map->width()) * size_t(map->height());
    // The pixels move to a calloc block because the caller releases them with std::free and the
    // map ends with this function. At least one element is requested, so a null pointer can only
    // mean failure.
    auto* block = static_cast<unsigned*>(std::calloc(count ? count : 1, 4));
    if (!block)
        return false;
    std::memcpy(block, map->pixels(), count * 4);
    // The outputs change after the last step that can fail, so a false return leaves them as they
    // were.
    size = map->size();
    pixels = block;
    return true;
}

bool JPX::apply(GH::Picture* picture, bool withDescription)
{
    if (picture) {
        applyGeometry(*picture);
        PixMapARGB32* image = picture->layer(0) ? picture->layer(0)->image() : nullptr;
        if (image && image->width() > 0 && image->height() > 0) {
            try {
                // The layer is written back after the last allocation: when memory runs out it
                // keeps its cropped and turned pixels with the old colours.
                Bitmap24 bitmap(*image);
                applyColors(bitmap);
                bitmap.toPixMap(*image);
            } catch (const GExNoMemory&) {
            } catch (const std::bad_alloc&) {
            }
        }
        // Added after the colour pass, so the corrections do not touch the text's colours.
        if (withDescription)
            addTextLayer(*picture);
    }
    showProgress(0, 1);
    return true;
}

bool JPX::render(GSize& size, unsigned*& pixels)
{
    // Nothing to draw counts as success.
    if (!pixels || size.width <= 0 || size.height <= 0)
        return true;
    GSize newSize = size;
    // Without a crop or rotation this stays the caller's own block, and the colours are written
    // into it in place.
    unsigned* newPixels = pixels;
    if (!applyGeometryToBuffer(newSize, newPixels))
        return false;
    try {
        Bitmap24 bitmap(newSize.width, newSize.height, newPixels);
        applyColors(bitmap);
        bitmap.toBuffer(newPixels);
    } catch (const GExNoMemory&) {
        // Only a block made by the geometry step may be freed here.
        if (newPixels != pixels)
            std::free(newPixels);
        return false;
    }
    size = newSize;
    pixels = newPixels;
    showProgress(0, 1);
    return true;
}

TextSettings JPX::textSettings() const
{
    TextSettings s;
    s.alignment = 1;
    s.textColor = swapRedBlue(textColor);
    s.shadowOn = useShadow ? 1 : 0;
    const double x = shadowOffsetX, y = shadowOffsetY;
    // Offsets 1 and 1 give 2 * 1.414 = 2.83, cut to 2. Extreme offsets reach about 6.1e9, hence
    // the cap below.
    const double distance = std::trunc(2.0 * std::sqrt(x * x + y * y));
    s.shadowDistance = int32_t(std::min(distance, double(INT32_MAX)));
    // atan covers half a circle and x = 0 would divide by zero, so the cases below supply the
    // rest. Offsets (1, 1) give 45 + 90 = 135, (-1, 1) give 135 + 90 = 225, and (0, -1) give 270 +
    // 90 = 360, which becomes 0.
    double phi = x != 0 ? std::atan(y / x) : kPi / 2;
    if (y < 0 && x > 0)
        phi += 2 * kPi;
    if (y < 0 && x == 0)
        phi += kPi;
    if (x < 0)
        phi += kPi;
    int direction = int(std::trunc(phi * 360.0 / (2 * kPi) + 90.0));
    // phi is at most a full turn, so the sum is at most 450 and one subtraction is enough.
    if (direction >= 360)
        direction -= 360;
    s.shadowDirection = direction;
    s.shadowTransparency = 25;
    s.shadowColor = swapRedBlue(shadowColor);
    s.shadowSmoothness = 8;
    s.bevelOn = 0;
    s.bevelShape = 0;
    s.lightDirection = 0;
    s.bevelWidth = 4;
    s.inclination = 15;
    s.depth = 60;
    s.gloss = 100;
    s.metal = 0;
    return s;
}

// W * fontSize in 64 bits, the height clamped into the int range.
int JPX::textSize(int pictureWidth) const
{
    // With fontSize 160 a width of 1300 gives 208000 / 5200 = 40, and the result is -40.
    const int64_t h = int64_t(pictureWidth) * fontSize / 5200;
    return int(-std::clamp<int64_t>(h, -INT32_MAX, INT32_MAX));
}

void JPX::addTextLayer(GH::Picture& picture) const
{
    if (comment.isEmpty() || !g_textLayers)
        return;
    const int W = picture.width(), H = picture.height();
    // Made at (0, 0), because the final place depends on the size the layer has after
    // cropToContent.
    std::unique_ptr<GH::Layer> layer(
        g_textLayers->makeTextLayer(textSettings(), comment, fontName, textSize(W), GPoint(0, 0), &picture));
    if (!layer || int64_t(layer->width()) * layer->height() == 0)
        return;
    // release() gives the layer away, so a plain pointer is kept for the calls that follow.
    GH::Layer* raw = layer.get();
    if (!picture.insertLayer(layer.release(), picture.layerCount()))
        return;
    // Cropping comes before measuring, since the placement needs the cropped width and height.
    raw->cropToContent();
    picture.setActiveLayer(0);
    raw->setName(comment);
    const int w = raw->width(), h = raw->height();
    auto place = [](double v, int limit) {
        if (!(v >= 0))  // below 0, or NaN
            return 0;
        if (v > limit)
            return limit;
        return int(v);
    };
    // posX marks the text's centre: a text 200 wide at 0.5 of 1000 starts at 500 - 100 = 400. posY
    // counts from the bottom: at 0 in a height of 800, a text 50 high gives 800 - 25 = 775, cut to
    // 750, so it rests on the lower edge.
    const int x = place(W * posX - w / 2, W - w);
    const int y = place((1 - posY) * H - h / 2, H - h);
    g_textLayers->moveTo(*raw, GPoint(x, y));
}
