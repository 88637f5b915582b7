#include "UpgradeOffer.h"

bool maybeStartUpgradeOffer(int)
{
    return false;
}
