#include "PngChunks.h"

namespace pngchunks {

void skipUnusedChunks(png_structp png, bool readResolution)
{
    // A negative count means every chunk libpng knows except IHDR, PLTE,
    // tRNS, IDAT and IEND, and the default for the chunks it does not know.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (readResolution) {
        static const png_byte kPhys[] = {'p', 'H', 'Y', 's', '\0'};
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kPhys, 1);
    }
}

}  // namespace pngchunks
