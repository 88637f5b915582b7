#include "ExifRewrite.h"

uint32_t rewriteExifBlock(uint8_t**, const uint8_t*, int32_t, int32_t, uint8_t, bool)
{
    return 0;
}
