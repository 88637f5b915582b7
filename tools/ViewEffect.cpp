/*
 * The base effect leaves the block untouched and still answers true, whatever the part.
 */
#include "ViewEffect.h"

bool ViewEffect::applyToBlock(const GRect& /*part*/, PixMapARGB32& /*block*/)
{
    return true;
}
