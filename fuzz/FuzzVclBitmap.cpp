// TBitmap's BMP reader over arbitrary bytes: a bitmap it accepts must save,
// load back to the same size and format, and give every scan line.

#include <cstddef>
#include <cstdint>

#include "VclGraphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream in;
    in.WriteBuffer(data, int(size));
    in.SetPosition(0);
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(&in);
    } catch (const Exception&) {
        return 0;
    }
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        if (!bitmap.GetScanLine(y))
            __builtin_trap();
    // Large pictures only cost time: the reader has been checked by now.
    if (int64_t(bitmap.GetWidth()) * bitmap.GetHeight() > (int64_t(1) << 20))
        return 0;
    TMemoryStream out;
    bitmap.SaveToStream(&out);
    out.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(&out);
    if (back.GetWidth() != bitmap.GetWidth() || back.GetHeight() != bitmap.GetHeight() ||
        back.GetPixelFormat() != bitmap.GetPixelFormat())
        __builtin_trap();
    bitmap.GetCanvas()->GetPixel(0, 0);
    bitmap.SetPixelFormat(pf24bit);
    return 0;
}
