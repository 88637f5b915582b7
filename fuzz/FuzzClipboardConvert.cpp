// What other programs put on the X clipboard or drop on the window, over
// arbitrary bytes: the first byte picks the reader (0 PNG, 1 BMP, 2 JPEG,
// 3 a URI list, 4 a packed DIB going out as PNG and BMP, 5 text), the rest is
// its input. A picture read must be a whole packed 32-bit top-down DIB of the
// size its header names; a file name must be absolute and hold no NUL.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PlatClipboardConvert.h"

namespace {

void checkDib(const std::vector<uint8_t>& dib)
{
    if (dib.empty())
        return;
    if (dib.size() < 40)
        __builtin_trap();
    int32_t width = 0, height = 0;
    std::memcpy(&width, dib.data() + 4, 4);
    std::memcpy(&height, dib.data() + 8, 4);
    if (width < 1 || height >= 0 || dib.size() != 40 + std::size_t(width) * std::size_t(-int64_t(height)) * 4)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    namespace convert = plat::clipconvert;
    const uint8_t* p = data + 1;
    const std::size_t n = size - 1;
    std::vector<uint8_t> out;
    switch (data[0] % 6) {
    case 0:
        if (convert::pngToDib(p, n, out) != !out.empty())
            __builtin_trap();
        checkDib(out);
        break;
    case 1:
        convert::bmpFileToDib(p, n, out);
        checkDib(out);
        break;
    case 2:
        convert::jpegToDib(p, n, out);
        checkDib(out);
        break;
    case 3:
        for (const std::string& file : convert::filesOfUriList(std::string(reinterpret_cast<const char*>(p), n)))
            if (file.empty() || file[0] != '/' || file.find('\0') != std::string::npos)
                __builtin_trap();
        break;
    case 4: {
        std::vector<uint8_t> back;
        if (convert::dibToPng(p, n, out) && (!convert::pngToDib(out.data(), out.size(), back) || back.empty()))
            __builtin_trap();
        convert::dibToBmpFile(p, n, out);
        break;
    }
    default: {
        const std::string text = convert::textToUtf8(p, n);
        if (text.find('\0') != std::string::npos)
            __builtin_trap();
        convert::latin1ToUtf8(p, n);
        break;
    }
    }
    return 0;
}
