#pragma once
// The display gamma tables: what every window that shows picture or colour
// pixels passes each displayed channel through, so that colours suit the
// user's monitor. They change only what is shown, never a picture's pixels.
//
// One block of 768 bytes for the whole run: entry i of bytes 0..255 is the
// displayed red for a red value i, bytes 256..511 green, 512..767 blue. It
// is zero until it is first built (the main window builds it at start-up).

#include <cstdint>

namespace GH {

constexpr int kGammaTableBytes = 768;

extern uint8_t displayGammaTables[kGammaTableBytes];

// The settings the tables are built from (the configuration's monitor-gamma
// switch and its three values).
struct MonitorGamma {
    bool enabled = false;
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
};

// Rebuilds the three tables in place: the identity with the switch off;
// otherwise entry i is 255 * (i * (1/255)) ^ (1/g), the power in double and
// the product in extended precision, truncated. The truncation is why a
// gamma of 1.0 is not the identity: most entries between 1 and 254 come out
// one below i.
void buildMonitorGammaTables(const MonitorGamma& settings);

// The colour 0x00RRGGBB through a 768-byte table block laid out as above;
// the top byte of the result is 0 whatever the colour's was.
inline uint32_t gammaCorrect(uint32_t colour, const uint8_t* tables)
{
    return uint32_t(tables[colour >> 16 & 0xFF]) << 16 | uint32_t(tables[256 + (colour >> 8 & 0xFF)]) << 8 |
           tables[512 + (colour & 0xFF)];
}

}  // namespace GH
