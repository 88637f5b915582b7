#include "DisplayGamma.h"

#include <cmath>

namespace GH {

uint8_t displayGammaTables[kGammaTableBytes] = {};

namespace {

void buildTable(uint8_t* table, bool enabled, double gamma)
{
    for (int i = 0; i < 256; ++i) {
        if (!enabled) {
            table[i] = uint8_t(i);
            continue;
        }
        const double x = i * (1.0 / 255);
        // The product in long double keeps the truncation where the stored
        // tables have it; a double product rounds some entries up to i.
        long double v = 255.0L * static_cast<long double>(std::pow(x, 1.0 / gamma));
        // A gamma of 0 or below (never read from the settings, which clamp
        // it) would give values past a byte or infinity.
        if (!(v >= 0.0L))
            v = 0.0L;
        if (v > 255.0L)
            v = 255.0L;
        table[i] = uint8_t(static_cast<int>(v));
    }
}

}  // namespace

void buildMonitorGammaTables(const MonitorGamma& settings)
{
    buildTable(displayGammaTables, settings.enabled, settings.red);
    buildTable(displayGammaTables + 256, settings.enabled, settings.green);
    buildTable(displayGammaTables + 512, settings.enabled, settings.blue);
}

}  // namespace GH
