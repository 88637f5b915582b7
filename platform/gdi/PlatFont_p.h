#pragma once
// Fonts as objects of the drawing layer's table, and how a DC's font and
// mapping come to a font instance in device pixels.

#include <memory>

#include "PlatFont.h"
#include "PlatGdi_p.h"

namespace plat::gdi {

struct Font : Object {
    LOGFONTA logFont{};
    plat::FaceChoice choice;
};

// SYSTEM_FONT and DEFAULT_GUI_FONT, made on first use. Call locked.
HGDIOBJ stockFont(int which);

inline Font* findFont(HGDIOBJ h) { return Table::instance().get<Font>(h, Kind::Font); }

// Lengths between logical units and device pixels under a DC's mapping,
// rounded to nearest; text is scaled by the magnitude of the extents and
// always drawn upright.
struct TextScale {
    int64_t vx = 1, wx = 1, vy = 1, wy = 1;

    explicit TextScale(const DCState& s);
    int32_t toDeviceX(int64_t v) const { return roundDiv(v * vx, wx); }
    int32_t toDeviceY(int64_t v) const { return roundDiv(v * vy, wy); }
    int32_t toLogicalX(int64_t v) const { return roundDiv(v * wx, vx); }
    int32_t toLogicalY(int64_t v) const { return roundDiv(v * wy, vy); }
};

// The font selected into a DC at the DC's device size; null when no face can
// be read. Call locked.
struct DeviceFont {
    Font* font = nullptr;
    std::shared_ptr<plat::FontInstance> instance;
};
DeviceFont deviceFont(const DC& dc);

}  // namespace plat::gdi
