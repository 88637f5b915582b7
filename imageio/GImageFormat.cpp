/*
 * Looks up a format's tag in a table whose order must match the ids: TIF sits at 18.
 */
#include "GImageFormat.h"

namespace {

const char* const kTags[kFormatCount + 1] = {
    "none", "BMP", "WMF", "ICO", "GIF", "JPG", "KVB", "QVI", "PCD", "PCX",
    "PNG",  "PPM", "PGM", "PBM", "PSD", "RAS", "LBM", "TGA", "TIF",
};

}  // namespace

const char* imageFormatTag(int format)
{
    return format >= 0 && format <= kFormatCount ? kTags[format] : nullptr;
}
