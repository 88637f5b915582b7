/*
 * Recolours an area by reducing each pixel to a level of 0 to 255 and looking that level up in a
 * table of 256 colours. apply builds the table from map and reverse, then picks the instance of
 * the level formula by mode, so the pixel loop has no mode to test. The static level runs the same
 * formulas for a single colour.
 */
#include "FxColorGradient.h"

#include <algorithm>
#include <cstring>

#include "FxToneTables.h"

FxColorGradient::FxColorGradient()
{
    initParams();
}

void FxColorGradient::exportParams(GParamSet& params) const
{
    params.setUIntArray("Map", map, 256);
    params.setInt("Mode", mode);
    params.setBool("Reverse", reverse);
}

void FxColorGradient::importParams(const GParamSet& params)
{
    unsigned v[256];
    // Values are read into locals first, so a getter that answers false leaves its field as it
    // was. The mode is stored unchecked; the default branches of apply and level take care of
    // numbers outside 0..5.
    if (params.getUIntArray("Map", v, 256))
        std::memcpy(map, v, sizeof map);
    int m = 0;
    if (params.getInt("Mode", m))
        mode = m;
    bool r = false;
    if (params.getBool("Reverse", r))
        reverse = r;
}

void FxColorGradient::setDefaults()
{
    for (uint32_t i = 0; i < 256; ++i)
        map[i] = i * 65793u;  // the grey (i, i, i)
    mode = Brightness;
    reverse = false;
}

void FxColorGradient::loadPreset(int n)
{
    // Sets the flag rather than toggling it: loading the preset twice still leaves the map
    // reversed.
    if (n == 0)
        reverse = true;
}

namespace {

// The level of one mode; the mode is picked once per apply, outside the
// pixel loop.
template <int Mode>
int levelOf(int r, int g, int b)
{
    const int hi = std::max(r, std::max(g, b));
    const int lo = std::min(r, std::min(g, b));
    if constexpr (Mode == FxColorGradient::Brightness) {
        return hi;
    } else if constexpr (Mode == FxColorGradient::Hue) {
        const float d = float(hi - lo);
        const float s = hi == 0 ? 0.0f : d / float(hi);
        // Greys and black leave here, which also keeps d from being 0 in the divisions below.
        if (s == 0.0f)
            return 0;
        float h;
        // Each branch starts from the angle of its strongest channel and moves at most 60 degrees
        // either way. Cyan (0, 255, 255) takes the green branch: 60 + 120 = 180 degrees, level
        // 127.
        if (r == hi)
            h = float(g - b) * 60.0f / d;
        else if (g == hi)
            h = float(b - r) * 60.0f / d + 120.0f;
        else
            h = float(r - g) * 60.0f / d + 240.0f;
        // Only the red branch can fall below 0, when blue exceeds green: (255, 0, 128) gives about
        // -30, so 330 degrees and level 233.
        if (h < 0.0f)
            h += 360.0f;
        if (h >= 360.0f)
            h -= 360.0f;
        return int(h * 255.0f / 360.0f);
    } else if constexpr (Mode == FxColorGradient::Saturation) {
        // Black has no saturation and must not reach the division; (200, 100, 50) gives 150 * 255
        // / 200 = 191.
        return hi == 0 ? 0 : (hi - lo) * 255 / hi;
    } else if constexpr (Mode == FxColorGradient::Red) {
        return r;
    } else if constexpr (Mode == FxColorGradient::Green) {
        return g;
    } else if constexpr (Mode == FxColorGradient::Blue) {
        return b;
    } else {
        return 0;
    }
}

// colours: the pixel colour 0x00RRGGBB of each level.
template <int Mode>
void mapLevels(GH::Effect& effect, const ClipRect& area, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask, const uint32_t* colours)
{
    fx::mapColoursWithProgress(effect, area, target, source, mask, [colours](uint32_t c) {
        return colours[levelOf<Mode>(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))];
    });
}

}  // namespace

int FxColorGradient::level(int mode, int r, int g, int b)
{
    switch (mode) {
    case Brightness: return levelOf<Brightness>(r, g, b);
    case Hue: return levelOf<Hue>(r, g, b);
    case Saturation: return levelOf<Saturation>(r, g, b);
    case Red: return levelOf<Red>(r, g, b);
    case Green: return levelOf<Green>(r, g, b);
    case Blue: return levelOf<Blue>(r, g, b);
    default: return 0;
    }
}

bool FxColorGradient::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                            const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // The parameters as they are now: the panel may change them while the
    // preview renders. The map's entries (red in the low byte) become pixel
    // colours (blue in the low byte); the transparency byte goes.
    uint32_t colours[256];
    // Reversed, level 0 takes entry 255. An entry 0x80332211, red 0x11, becomes 0x112233.
    for (int i = 0; i < 256; ++i) {
        const uint32_t e = map[reverse ? 255 - i : i];
        colours[i] = (e & 0xFF) << 16 | (e & 0xFF00) | ((e >> 16) & 0xFF);
    }
    switch (mode) {
    case Brightness: mapLevels<Brightness>(*this, area, target, source, mask, colours); break;
    case Hue: mapLevels<Hue>(*this, area, target, source, mask, colours); break;
    case Saturation: mapLevels<Saturation>(*this, area, target, source, mask, colours); break;
    case Red: mapLevels<Red>(*this, area, target, source, mask, colours); break;
    case Green: mapLevels<Green>(*this, area, target, source, mask, colours); break;
    case Blue: mapLevels<Blue>(*this, area, target, source, mask, colours); break;
    // An unknown mode gives level 0 throughout, so every mapped pixel takes colours[0].
    default: mapLevels<-1>(*this, area, target, source, mask, colours); break;
    }
    return true;
}
