// Packed DIBs from the clipboard and from drops, as the layer clipboard takes
// them: an accepted DIB must have its header, table and every row inside the
// bytes, and the layer drawn from it must have its size and be opaque. The
// same bytes on the clipboard as CF_DIB must give the same size, or 0 x 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Clipboard.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatClipboard.h"
#include "PlatGlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Clipboard clipboard;
    static GH::Picture picture(GSize(4, 4));
    GSize pixelSize;
    const bool accepted = Clipboard::checkDib(data, size, pixelSize);
    // Large pictures only cost time once the header has been checked.
    const bool small = accepted && int64_t(pixelSize.width) * pixelSize.height <= (int64_t(1) << 18);
    if (!accepted || small) {
        std::unique_ptr<GH::Object> layer(clipboard.layerFromDib(&picture, data, size));
        if (layer.get() && (!accepted || layer->size() != pixelSize))
            __builtin_trap();
        if (layer) {
            const int64_t count = int64_t(pixelSize.width) * pixelSize.height;
            for (int64_t i = 0; i < count; ++i)
                if (layer->image()->pixels()[i * 4 + 3] != 255)
                    __builtin_trap();
        }
    }
    if (OpenClipboard(0)) {
        EmptyClipboard();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        if (void* p = GlobalLock(block)) {
            if (size)
                std::memcpy(p, data, size);
            GlobalUnlock(block);
            if (!SetClipboardData(CF_DIB, block))
                GlobalFree(block);
        }
        CloseClipboard();
        const GSize onClipboard = clipboard.getPictureSize();
        if (onClipboard != (accepted ? pixelSize : GSize(0, 0)))
            __builtin_trap();
    }
    return 0;
}
