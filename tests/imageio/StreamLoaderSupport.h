#pragma once
// What the tests of the own-format stream loaders share: a file's bytes
// decoded through the pool as the loader service does it (open, buffers for
// the descriptors, readPixels), a preview drawn by open, an image saved into
// bytes, and the independent tools run through the shell, their PNM answers
// read back.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GStream.h"

namespace loadertest {

using Bytes = std::vector<uint8_t>;

inline GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

struct Decoded {
    uint8_t open = 255;
    uint8_t read = 255;
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    Bytes pixels;  // blue, green, red, alpha
    std::string rgb() const
    {
        std::string out;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            out += {char(pixels[i + 2]), char(pixels[i + 1]), char(pixels[i])};
        return out;
    }
};

// Open, then readPixels on a second stream over the same bytes; the pixel
// buffer starts as 0xEE so that what the loader leaves shows.
inline Decoded decode(GImageFormat format, const std::string& file)
{
    Decoded d;
    std::string bytes = file;
    std::unique_ptr<GImage> image(pool().newImage());
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    d.open = image->openStream(in, format, nullptr);
    if (d.open != kResultOk || image->layers.count() != 1)
        return d;
    GLayerDesc& layer = image->layers[0];
    d.width = layer.width;
    d.height = layer.height;
    d.format = image->pixelFormat;
    d.xResolution = image->xResolution;
    d.yResolution = image->yResolution;
    d.pixels.assign(std::size_t(layer.width) * std::size_t(layer.height) * 4, 0xEE);
    layer.pixels = d.pixels.data();
    layer.pixelFormat = 32;
    GMemStream again(bytes.data(), int(bytes.size()), GStream::AccessRead);
    d.read = image->readPixelsFromStream(again);
    return d;
}

struct Preview {
    uint8_t code = 255;
    int32_t width = 0;
    int32_t height = 0;
    Bytes box;  // boxWidth x boxHeight pixels, 0xEE where nothing was drawn
};

inline Preview preview(GImageFormat format, const std::string& file, int32_t boxWidth, int32_t boxHeight)
{
    Preview p;
    std::string bytes = file;
    std::unique_ptr<GImage> image(pool().newImage());
    p.box.assign(std::size_t(boxWidth) * std::size_t(boxHeight) * 4, 0xEE);
    GPreviewRequest request;
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.pixels = p.box.data();
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    p.code = image->openStream(in, format, &request);
    p.width = request.previewWidth;
    p.height = request.previewHeight;
    return p;
}

// Saves one 32-bit layer (or layers copies of it) with the format's loader
// into a block of capacity bytes; out holds what was written.
inline uint8_t encode(GImageFormat format, int32_t width, int32_t height, Bytes pixels, std::string& out,
                      int compression = -1, int layers = 1, int capacity = 1 << 22, uint32_t dpi = 0)
{
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(format);
    auto* loader = dynamic_cast<GStreamImageLoader*>(image->loader());
    if (!loader)
        return 255;
    if (compression >= 0)
        loader->encodeParams.setInt("Compression", compression);
    image->xResolution = image->yResolution = dpi;
    for (int i = 0; i < layers; ++i) {
        GLayerDesc layer;
        layer.width = width;
        layer.height = height;
        layer.pixelFormat = 32;
        layer.pixels = pixels.data();
        image->addLayer(layer);
    }
    Bytes block(std::size_t(capacity), 0);
    GMemStream stream(block.data(), capacity, GStream::AccessWrite);
    const uint8_t code = loader->save(stream, *image);
    out.assign(reinterpret_cast<const char*>(block.data()), std::size_t(stream.tell()));
    return code;
}

// The standard output of a shell command; ok false when it did not end with 0.
inline std::string shell(const std::string& command, bool* ok = nullptr)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok)
            *ok = false;
        return out;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    if (ok)
        *ok = status == 0;
    return out;
}

// A binary PPM (P6, maxval 255): its size and red, green, blue bytes; width
// -1 when the bytes are not one.
struct Pnm {
    int width = -1;
    int height = -1;
    std::string rgb;
};

inline Pnm parsePpm(const std::string& bytes)
{
    Pnm p;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };
    if (token() != "P6")
        return p;
    const int w = std::stoi(token());
    const int h = std::stoi(token());
    if (token() != "255")
        return p;
    ++pos;
    if (bytes.size() - pos != std::size_t(w) * std::size_t(h) * 3)
        return p;
    p.width = w;
    p.height = h;
    p.rgb = bytes.substr(pos);
    return p;
}

// A PPM of the pixels (blue, green, red, alpha in), for the tools.
inline std::string toPpm(int32_t width, int32_t height, const Bytes& bgra)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        out += {char(bgra[i + 2]), char(bgra[i + 1]), char(bgra[i])};
    return out;
}

// A deterministic picture: pixel bytes from a small generator, each channel
// limited to levels values so that the colour count can be kept low.
inline Bytes pattern(int32_t width, int32_t height, uint32_t seed, int levels = 256, uint8_t alpha = 255)
{
    Bytes px(std::size_t(width) * std::size_t(height) * 4);
    uint32_t s = seed;
    for (std::size_t i = 0; i < px.size(); ++i) {
        s = s * 1103515245u + 12345u;
        px[i] = (i % 4 == 3) ? alpha : uint8_t(((s >> 16) % unsigned(levels)) * (255 / (levels > 1 ? levels - 1 : 1)));
    }
    return px;
}

inline std::string rgbOf(const Bytes& bgra)
{
    std::string out;
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        out += {char(bgra[i + 2]), char(bgra[i + 1]), char(bgra[i])};
    return out;
}

}  // namespace loadertest
