// The edit sidecar over arbitrary bytes: the input is the .jpx file beside an
// image, read with JPX::read and rendered on a small buffer (crop, rotation
// and the colour pipeline). Huge or non-finite angles, odd ranges and odd
// red-eye rectangles must neither hang nor reach outside the buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "JPX.h"

namespace {

std::string scratchImage()
{
    static const std::string path = [] {
        char folder[] = "/tmp/gh-fuzz-sidecar-XXXXXX";
        const char* made = ::mkdtemp(folder);
        return std::string(made ? made : "/tmp") + "/picture.png";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string image = scratchImage();
    const std::string sidecar = image.substr(0, image.size() - 3) + "jpx";
    FILE* f = std::fopen(sidecar.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    JPX jpx(image.c_str());
    if (!jpx.read())
        __builtin_trap();
    const int w = 9, h = 7;
    std::vector<unsigned> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = unsigned(i * 2654435761u);
    GSize sz(w, h);
    unsigned* p = pixels.data();
    if (jpx.render(sz, p) && p != pixels.data()) {
        // The new block holds the new size.
        volatile unsigned sink = 0;
        for (int64_t i = 0, n = int64_t(sz.width) * sz.height; i < n; ++i)
            sink = sink + p[i];
        std::free(p);
    }
    std::remove(sidecar.c_str());
    return 0;
}
