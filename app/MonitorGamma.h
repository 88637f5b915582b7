#pragma once
// The display gamma tables rebuilt from the configuration block.

namespace GH {

// From theConfig's monitor-gamma switch and its three values; the main
// window calls it after reading or editing those settings.
void buildMonitorGammaTables();

}  // namespace GH
