#pragma once
// What the imaging-kit loader tests share: the stored fixtures, the output of the reference tools read
// as RGBA rasters, and a picture decoded through a GImage as the loader
// service decodes it.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "GCxImageLoader.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"

namespace kittest {

// Red, green, blue, alpha; alpha 255 for formats without one.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* at(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * 4; }
};

inline std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The standard output of a shell command; empty when it failed.
inline std::string capture(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? out : std::string();
}

inline bool run(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The PNM or PAM images of a stream (P5, P6 or P7; maxval 255 or 65535, the
// high byte kept), one after another.
inline std::vector<Rgba> readNetpbm(const std::string& bytes)
{
    std::vector<Rgba> images;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && (std::isspace(uint8_t(bytes[pos])) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < bytes.size() && !std::isspace(uint8_t(bytes[pos])))
            t += bytes[pos++];
        return t;
    };
    while (pos + 2 < bytes.size()) {
        const std::string magic = token();
        Rgba image;
        int depth = 0;
        int maxval = 0;
        if (magic == "P5" || magic == "P6") {
            image.width = std::stoi(token());
            image.height = std::stoi(token());
            maxval = std::stoi(token());
            depth = magic == "P5" ? 1 : 3;
        } else if (magic == "P7") {
            for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
                if (t == "WIDTH") image.width = std::stoi(token());
                else if (t == "HEIGHT") image.height = std::stoi(token());
                else if (t == "DEPTH") depth = std::stoi(token());
                else if (t == "MAXVAL") maxval = std::stoi(token());
                else if (t == "TUPLTYPE") token();
            }
        } else {
            break;
        }
        ++pos;  // the one white-space character before the samples
        const int sampleBytes = maxval > 255 ? 2 : 1;
        const std::size_t count = std::size_t(image.width) * image.height;
        if (pos + count * depth * sampleBytes > bytes.size())
            break;
        image.pixels.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            uint8_t s[4] = {0, 0, 0, 255};
            for (int c = 0; c < depth; ++c)
                s[c] = uint8_t(bytes[pos + (i * depth + c) * sampleBytes]);
            uint8_t* p = &image.pixels[i * 4];
            if (depth <= 2) {
                p[0] = p[1] = p[2] = s[0];
                p[3] = depth == 2 ? s[1] : 255;
            } else {
                std::memcpy(p, s, 4);
            }
        }
        pos += count * depth * sampleBytes;
        images.push_back(std::move(image));
    }
    return images;
}

// Pictures PIL decodes, converted to RGBA and written as one PAM each.
inline std::vector<Rgba> decodeWithPil(const std::string& path)
{
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "sys.stdout.buffer.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE RGB_ALPHA\\nENDHDR\\n'"
        " % im.size + im.tobytes())\n";
    return readNetpbm(capture("/usr/bin/python3 -c " + quote(script) + " " + quote(path)));
}

// A stored fixture (tests/imageio/data/kit/, written by kit_fixtures.py).
inline std::string fixture(const std::string& name)
{
    return std::string(GH_TEST_DATA_DIR) + "/kit/" + name;
}

// A file decoded through GImage::open and readPixels (by its extension).
struct Decoded {
    uint8_t openResult = 255;
    uint8_t readResult = 255;
    PixelFormat pixelFormat = 0;
    Rgba rgba;  // converted from the loader's blue, green, red, alpha
};

inline GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

inline Decoded decode(const std::string& path)
{
    Decoded d;
    std::unique_ptr<GImage> image(pool().newImage());
    d.openResult = image->open(path.c_str(), nullptr);
    if (d.openResult != kResultOk || image->layers.count() != 1)
        return d;
    d.pixelFormat = image->pixelFormat;
    GLayerDesc& layer = image->layers[0];
    std::vector<uint8_t> pixels(std::size_t(layer.width) * layer.height * 4, 0x5A);
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    d.readResult = image->readPixels(path.c_str());
    d.rgba.width = layer.width;
    d.rgba.height = layer.height;
    d.rgba.pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        d.rgba.pixels[i + 0] = pixels[i + 2];
        d.rgba.pixels[i + 1] = pixels[i + 1];
        d.rgba.pixels[i + 2] = pixels[i + 0];
        d.rgba.pixels[i + 3] = pixels[i + 3];
    }
    return d;
}

// The first differing pixel of two rasters of one size, "" when none
// differs; with opaqueOnly only pixels that b shows opaque are compared, and
// alpha is never compared.
inline std::string difference(const Rgba& a, const Rgba& b, bool opaqueOnly = false)
{
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (opaqueOnly && b.at(x, y)[3] != 255)
                continue;
            if (std::memcmp(a.at(x, y), b.at(x, y), 3) != 0) {
                std::ostringstream s;
                s << "pixel (" << x << ", " << y << "): " << int(a.at(x, y)[0]) << " " << int(a.at(x, y)[1]) << " "
                  << int(a.at(x, y)[2]) << " against " << int(b.at(x, y)[0]) << " " << int(b.at(x, y)[1]) << " "
                  << int(b.at(x, y)[2]);
                return s.str();
            }
        }
    return std::string();
}

// Blue, green, red, alpha pixels of a picture given as RGBA.
inline std::vector<uint8_t> toBgra(const Rgba& rgba)
{
    std::vector<uint8_t> out(rgba.pixels);
    for (std::size_t i = 0; i < out.size(); i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}

}  // namespace kittest
