#pragma once
// What the PNG and TIFF loader tests share: running the reference tools
// (netpbm, libtiff's tools, pngcheck) on a file, netpbm pictures as samples,
// and decoding a file the way the loader service does (open, a buffer for
// descriptor 0, readPixels).

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GImage.h"
#include "GImageLoaderPool.h"

namespace pngtif {

inline std::string fixture(const std::string& name)
{
    return std::string(GH_TEST_DATA_DIR) + "/pngtif/" + name;
}

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The standard output of a shell command (its error output dropped); status
// gets the exit status.
inline std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        const int code = ::pclose(pipe);
        if (status)
            *status = code;
    } else if (status) {
        *status = -1;
    }
    return out;
}

// A netpbm picture (P4, P5 or P6) with its samples, 1 or 3 a pixel.
struct Pnm {
    int width = 0;
    int height = 0;
    int maxval = 0;
    int channels = 0;
    std::vector<uint32_t> samples;

    bool valid() const { return width > 0 && height > 0 && maxval > 0; }
    // Sample c (0 red .. 2 blue) of a pixel scaled to 8 bits: 16-bit values
    // keep their high byte, fewer bits stretch to 0..255.
    int value8(int x, int y, int c) const
    {
        const uint32_t v = samples[std::size_t((int64_t(y) * width + x) * channels + (channels == 3 ? c : 0))];
        if (maxval == 255)
            return int(v);
        if (maxval == 65535)
            return int(v >> 8);
        return int(v * 255 / uint32_t(maxval));
    }
};

inline Pnm parsePnm(const std::string& bytes)
{
    Pnm pnm;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        std::string t;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            t += bytes[pos++];
        return t;
    };
    const std::string magic = token();
    if (magic != "P4" && magic != "P5" && magic != "P6")
        return pnm;
    pnm.channels = magic == "P6" ? 3 : 1;
    pnm.width = std::stoi(token());
    pnm.height = std::stoi(token());
    ++pos;  // the one blank after the header
    if (magic == "P4") {
        // Bits, 1 black, rows padded to whole bytes.
        pnm.maxval = 1;
        const std::size_t rowBytes = (std::size_t(pnm.width) + 7) / 8;
        if (bytes.size() < pos + rowBytes * std::size_t(pnm.height))
            return Pnm();
        for (int y = 0; y < pnm.height; ++y)
            for (int x = 0; x < pnm.width; ++x) {
                const auto byte = static_cast<unsigned char>(bytes[pos + std::size_t(y) * rowBytes + std::size_t(x) / 8]);
                pnm.samples.push_back((byte >> (7 - x % 8)) & 1 ? 0 : 1);
            }
        return pnm;
    }
    pnm.maxval = std::stoi(token());
    ++pos;
    const std::size_t count = std::size_t(pnm.width) * std::size_t(pnm.height) * std::size_t(pnm.channels);
    const int bytesPerSample = pnm.maxval > 255 ? 2 : 1;
    if (bytes.size() < pos + count * std::size_t(bytesPerSample))
        return Pnm();
    pnm.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos + i * std::size_t(bytesPerSample);
        pnm.samples[i] = bytesPerSample == 2 ? uint32_t(p[0] << 8 | p[1]) : p[0];
    }
    return pnm;
}

// A file decoded as the loader service does; pixels B, G, R, A.
struct Decoded {
    uint8_t openResult = 255;
    uint8_t readResult = 255;
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat pixelFormat = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* pixel(int x, int y) const { return pixels.data() + (int64_t(y) * width + x) * 4; }
};

inline Decoded decode(const std::string& path)
{
    Decoded d;
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    d.openResult = image->open(path.c_str(), nullptr);
    if (d.openResult != kResultOk || image->layers.count() != 1)
        return d;
    GLayerDesc& layer = image->layers[0];
    d.width = layer.width;
    d.height = layer.height;
    d.pixelFormat = image->pixelFormat;
    d.xResolution = image->xResolution;
    d.yResolution = image->yResolution;
    d.pixels.assign(std::size_t(layer.width) * std::size_t(layer.height) * 4, 0x5A);
    layer.pixels = d.pixels.data();
    layer.pixelFormat = 32;
    d.readResult = image->readPixels(path.c_str());
    return d;
}

// The first pixel that differs from the reference in red, green or blue, or
// whose alpha is not 255, as "x,y: ours b g r a, reference r g b"; "" when all agree.
inline std::string firstDifference(const Decoded& d, const Pnm& ref)
{
    if (ref.width != d.width || ref.height != d.height)
        return "size " + std::to_string(d.width) + "x" + std::to_string(d.height) + " against " +
               std::to_string(ref.width) + "x" + std::to_string(ref.height);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* p = d.pixel(x, y);
            const int r = ref.value8(x, y, 0), g = ref.value8(x, y, 1), b = ref.value8(x, y, 2);
            if (p[0] != b || p[1] != g || p[2] != r || p[3] != 255)
                return std::to_string(x) + "," + std::to_string(y) + ": ours " + std::to_string(p[0]) + " " +
                       std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]) +
                       ", reference " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
        }
    return "";
}

}  // namespace pngtif
