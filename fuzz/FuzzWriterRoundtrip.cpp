// Every writer on a small picture taken from the input, read back by its own
// loader: the copy must open, have the sizes (and for QVI and PSD the layers)
// that were saved, and give back what the format keeps. Input bytes:
//   0  the writer (index into kWriters)
//   1  width - 1 (mod 32), 2  height - 1 (mod 32)
//   3  layers - 1 (mod 3, layered formats only), 4  the writer's compression
//   5  name length of the layers (mod 80)
//   then the pixels, bytes blue green red alpha, repeated when short.
// Kept exactly: BMP (with its alpha), PNG, TIFF, TGA, PPM, RAS, PCX, ICO with
// alpha 255; PGM as grey (r + g + b) / 3; QVI and PSD every layer with the
// background opaque and the names cut to 64 and 63 bytes. JPEG and KVB are
// held to a mean difference, GIF (quantised and dithered) to the mean colour.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LoaderHarness.h"
#include "ScratchFolder.h"

namespace {

enum class Keeps { Exact, ExactAlpha, Grey, Layered, Lossy, Quantised };

struct Writer {
    GImageFormat format;
    Keeps keeps;
    int nameLimit;  // layered formats: bytes of a layer name kept
};

const Writer kWriters[] = {
    {kFormatBMP, Keeps::ExactAlpha, 0}, {kFormatPNG, Keeps::Exact, 0},   {kFormatTIF, Keeps::Exact, 0},
    {kFormatTGA, Keeps::Exact, 0},      {kFormatPPM, Keeps::Exact, 0},   {kFormatRAS, Keeps::Exact, 0},
    {kFormatPCX, Keeps::Exact, 0},      {kFormatICO, Keeps::Exact, 0},   {kFormatPGM, Keeps::Grey, 0},
    {kFormatQVI, Keeps::Layered, 64},   {kFormatPSD, Keeps::Layered, 63}, {kFormatJPG, Keeps::Lossy, 0},
    {kFormatKVB, Keeps::Lossy, 0},      {kFormatGIF, Keeps::Quantised, 0},
};
constexpr std::size_t kWriterCount = sizeof(kWriters) / sizeof(kWriters[0]);

struct Picture {
    std::vector<GLayerDesc> layers;
    std::vector<std::vector<uint8_t>> pixels;
};

Picture makePicture(const Writer& writer, const uint8_t* data, std::size_t size)
{
    Picture picture;
    const int width = 1 + data[1] % 32;
    const int height = 1 + data[2] % 32;
    const int count = writer.keeps == Keeps::Layered ? 1 + data[3] % 3 : 1;
    const std::size_t nameLength = data[5] % 80;
    const uint8_t* payload = data + 6;
    const std::size_t payloadSize = size - 6;
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        GLayerDesc layer;
        layer.width = width;
        layer.height = height;
        layer.visible = true;
        layer.pixelFormat = 32;
        if (i > 0) {
            std::string name;
            for (std::size_t c = 0; c < nameLength; ++c)
                name += char('a' + (c + std::size_t(i)) % 26);
            layer.name = GString(name.c_str());
        }
        std::vector<uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4, 0);
        for (uint8_t& b : bytes)
            b = payloadSize ? payload[at++ % payloadSize] : 0;
        picture.pixels.push_back(std::move(bytes));
        picture.layers.push_back(layer);
    }
    for (std::size_t i = 0; i < picture.layers.size(); ++i)
        picture.layers[i].pixels = picture.pixels[i].data();
    return picture;
}

void setCompression(GImage& image, uint8_t choice)
{
    GParamSet* params = image.encodeParams();
    if (!params)
        return;
    if (params->param("Compression"))
        params->setInt("Compression", choice % 3);
    if (params->hasBool("EncodeAlpha"))
        params->setBool("EncodeAlpha", true);
}

// Opens the saved file with the writer's loader and reads every layer.
bool readBack(GImageFormat format, const GString& path, Picture& back, std::unique_ptr<GImage>& image)
{
    image.reset(fuzzloader::pool().newImage());
    image->setFormat(format);
    GImageLoader* loader = image->loader();
    if (!loader)
        return false;
    uint8_t result = kResultCannotOpen;
    std::unique_ptr<GFileStream> stream;
    // openStream takes a fresh loader of the format: ask this one only before.
    const bool streamLoader = loader->isStreamLoader();
    if (streamLoader) {
        stream = std::make_unique<GFileStream>(path, GFileStream::OpenExisting, GStream::AccessRead);
        result = image->openStream(*stream, format, nullptr);
    } else {
        result = dynamic_cast<GFileImageLoader*>(loader)->open(path, *image, nullptr);
    }
    if (result != kResultOk)
        return false;
    if (GParamSet* params = image->decodeParams(); params && params->hasBool("DecodeAlpha"))
        params->setBool("DecodeAlpha", true);
    back.pixels.reserve(std::size_t(image->layers.count()));
    for (GLayerDesc& layer : image->layers) {
        back.pixels.emplace_back(std::size_t(layer.width) * std::size_t(layer.height) * 4, 0);
        layer.pixelFormat = 32;
        layer.pixels = back.pixels.back().data();
    }
    if (streamLoader) {
        GFileStream again(path, GFileStream::OpenExisting, GStream::AccessRead);
        result = image->readPixelsFromStream(again);
    } else {
        result = image->readPixels(path);
    }
    return result == kResultOk;
}

int luma(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

void compareExact(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Keeps keeps, bool opaque)
{
    for (std::size_t i = 0; i < a.size(); i += 4) {
        if (keeps == Keeps::Grey) {
            const int grey = luma(&a[i]);
            if (b[i] != grey || b[i + 1] != grey || b[i + 2] != grey || b[i + 3] != 255)
                __builtin_trap();
            continue;
        }
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            __builtin_trap();
        const int alpha = opaque ? 255 : a[i + 3];
        if (b[i + 3] != alpha)
            __builtin_trap();
    }
}

// Lossy formats: the mean absolute difference of a channel stays within
// limit, and every pixel comes back opaque.
void compareMean(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool perPixel, int limit)
{
    int64_t sumA[3] = {0, 0, 0}, sumB[3] = {0, 0, 0}, diff = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            sumA[c] += a[i + std::size_t(c)];
            sumB[c] += b[i + std::size_t(c)];
            diff += std::abs(int(a[i + std::size_t(c)]) - int(b[i + std::size_t(c)]));
        }
        if (b[i + 3] != 255)
            __builtin_trap();
    }
    const int64_t n = int64_t(a.size() / 4);
    if (perPixel) {
        if (diff > int64_t(limit) * n * 3)
            __builtin_trap();
        return;
    }
    for (int c = 0; c < 3; ++c) {
        if (std::abs(sumA[c] - sumB[c]) > int64_t(limit) * n)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const Writer& writer = kWriters[data[0] % kWriterCount];
    Picture picture = makePicture(writer, data, size);

    // In a folder of its own: a file in the shared temporary folder named as
    // the temporary streams name theirs is any starting program's to sweep
    // away between the save and the read.
    const GFileName path((fuzzscratch::folder() + "saved").c_str());
    {
        std::unique_ptr<GImage> image(fuzzloader::pool().newImage());
        image->setFormat(writer.format);
        if (!image->loader())
            return 0;
        setCompression(*image, data[4]);
        for (const GLayerDesc& layer : picture.layers)
            image->addLayer(layer);
        if (image->save(path) != kResultOk)
            __builtin_trap();
    }
    Picture back;
    std::unique_ptr<GImage> copy;
    const bool read = readBack(writer.format, path, back, copy);
    plat::deleteFile(path.c_str());
    if (!read || copy->layers.count() != int(picture.layers.size()))
        __builtin_trap();
    for (std::size_t i = 0; i < picture.layers.size(); ++i) {
        const GLayerDesc& saved = picture.layers[i];
        const GLayerDesc& got = copy->layers[int(i)];
        if (got.width != saved.width || got.height != saved.height)
            __builtin_trap();
        switch (writer.keeps) {
        case Keeps::Exact:
        case Keeps::Grey:
            compareExact(picture.pixels[i], back.pixels[i], writer.keeps, true);
            break;
        case Keeps::ExactAlpha:
            compareExact(picture.pixels[i], back.pixels[i], writer.keeps, false);
            break;
        case Keeps::Layered: {
            compareExact(picture.pixels[i], back.pixels[i], writer.keeps, i == 0);
            std::string name(saved.name.c_str());
            if (name.size() > std::size_t(writer.nameLimit))
                name.resize(std::size_t(writer.nameLimit));
            // An unnamed layer comes back with the name the loader gives it.
            if (!name.empty() && name != got.name.c_str())
                __builtin_trap();
            break;
        }
        case Keeps::Lossy:
            compareMean(picture.pixels[i], back.pixels[i], true, 96);
            break;
        case Keeps::Quantised:
            compareMean(picture.pixels[i], back.pixels[i], false, 24);
            break;
        }
    }
    return 0;
}
