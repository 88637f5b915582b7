/*
 * Hands theConfig's gamma switch and its three values to the overload taking a MonitorGamma.
 */
#include "MonitorGamma.h"

#include "Config.h"
#include "DisplayGamma.h"

namespace GH {

void buildMonitorGammaTables()
{
    buildMonitorGammaTables(
        MonitorGamma{theConfig.gammaEnabled, theConfig.gammaRed, theConfig.gammaGreen, theConfig.gammaBlue});
}

}  // namespace GH
