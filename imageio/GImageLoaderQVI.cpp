/*
 * Reads and writes a layered image stored as a 13-byte header, the background's 4-byte pixels, and
 * a chain of blocks, each a 76-byte head followed by its own pixels. open() walks the chain by
 * seeking over the pixels, adds one layer per block and, on request, walks it again in
 * drawPreview(). readPixels() repeats the walk to fill buffers that must already hang on those
 * layers, matching blocks to layers by order alone. save() checks the whole image first, then
 * writes the same layout front to back. Block positions are not stored, so the next one is always
 * computed from the current block's size.
 */
#include "GImageLoaderQVI.h"

#include <cstring>
#include <new>
#include <vector>

#include "GByteOrder.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "MixOp.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatQVI, "Kavro Glimmerhaus Image", "qvi", true, true, true, false, false};

// 4 bytes of magic, four 16-bit big-endian fields and one last byte: 4 + 8 + 1 = 13.
constexpr int kHeaderSize = 13;
// Marker 1, width, height, x and y 8, then transparency, mix mode and hidden flag 3: 12 bytes.
constexpr int kBlockHeadSize = 12;  // marker included
constexpr int kNameSize = 64;
constexpr int kBlockSize = kBlockHeadSize + kNameSize;
constexpr uint8_t kMarker = 1;
constexpr uint8_t kEnd = 0;

// Sizes are 64-bit so that width * height * 4 is computed without overflow: 65535 x 65535 pixels
// take 17,179,344,900 bytes.
struct QviHeader {
    int64_t width = 0;
    int64_t height = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
};

struct QviBlock {
    int64_t width = 0;
    int64_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t transparency = 0;
    uint8_t mixOp = 0;
    bool hidden = false;
    GString name;
    // Absolute, so the pixels can be read later or skipped, and the next block starts at
    // pixelStart + pixelBytes().
    int64_t pixelStart = 0;  // stream position of the block's pixels

    int64_t pixelBytes() const { return width * height * 4; }
};

// A negative bytesLeft() is taken as an unknown length and passes; a stream that then runs short
// is handled by readOrZero().
bool streamHolds(GStream& stream, int64_t bytes)
{
    const int64_t left = stream.bytesLeft();
    return left < 0 || left >= bytes;
}

// Positions beyond INT32_MAX are refused before the cast, which would otherwise wrap them to a
// wrong place. The callers that walk the blocks treat a refusal as the end of the chain.
bool seekTo(GStream& stream, int64_t position)
{
    return position >= 0 && position <= INT32_MAX && stream.seek(int32_t(position), GStream::OriginBegin);
}

// 1 for a short header, 13 for another magic, 10 for a size the guard refuses.
uint8_t readHeader(GStream& stream, QviHeader& h)
{
    uint8_t bytes[kHeaderSize];
    const int got = stream.read(bytes, kHeaderSize);
    if (got < 4)
        return kResultIOError;
    // Tested before the length, so a short file of another kind is reported as not this format
    // rather than as an I/O error. Both magics are read alike from here on.
    if (std::memcmp(bytes, "QVID", 4) != 0 && std::memcmp(bytes, "QVIF", 4) != 0)
        return kResultNotThisFormat;
    if (got < kHeaderSize)
        return kResultIOError;
    h.width = gbytes::getBE16(bytes + 4);
    h.height = gbytes::getBE16(bytes + 6);
    h.xResolution = gbytes::getBE16(bytes + 8);
    h.yResolution = gbytes::getBE16(bytes + 10);
    return gloader::checkDimensions(h.width, h.height);
}

// End closes the chain quietly and keeps the layers found so far. Bad is a complete head whose
// geometry is refused; open() and readPixels() fail on it, while drawPreview() just stops.
enum class BlockRead { Ok, End, Bad };

// The block head and name at the stream's position; End for any marker but 1
// or a head that the stream does not hold in full.
BlockRead readBlockHead(GStream& stream, QviBlock& b)
{
    uint8_t bytes[kBlockSize];
    // The marker is read alone because the chain may close with a single byte, with no full head
    // behind it.
    if (stream.read(bytes, 1) != 1 || bytes[0] != kMarker)
        return BlockRead::End;
    if (stream.read(bytes + 1, kBlockSize - 1) != kBlockSize - 1)
        return BlockRead::End;
    b.width = gbytes::getBE16(bytes + 1);
    b.height = gbytes::getBE16(bytes + 3);
    // Offsets are signed, so a layer may start left of or above the canvas: the bytes FF FE give
    // 65534, which becomes -2.
    b.x = int16_t(gbytes::getBE16(bytes + 5));
    b.y = int16_t(gbytes::getBE16(bytes + 7));
    b.transparency = bytes[9];
    b.mixOp = bytes[10];
    b.hidden = bytes[11] != 0;
    const uint8_t* name = bytes + kBlockHeadSize;
    // A name that fills all 64 bytes has no terminating zero, so the search is bounded and the
    // full length is used when none is found.
    const void* zero = std::memchr(name, 0, kNameSize);
    b.name.assign(name, zero ? int(static_cast<const uint8_t*>(zero) - name) : kNameSize);
    // Taken right after the head and name, when the stream stands on the first pixel byte.
    b.pixelStart = stream.tell();
    if (gloader::checkLayer(b.x, b.y, b.width, b.height) != kResultOk)
        return BlockRead::Bad;
    return BlockRead::Ok;
}

// count bytes into out; what the stream no longer holds becomes 0.
void readOrZero(GStream& stream, uint8_t* out, int64_t count)
{
    while (count > 0) {
        // The stream takes an int count, so large buffers are read in pieces of at most 1 GiB.
        const int chunk = count > (1 << 30) ? (1 << 30) : int(count);
        const int got = stream.read(out, chunk);
        const int have = got < 0 ? 0 : got;
        if (have < chunk) {
            // Clears all that is left of count, not just this chunk, because the loop ends here.
            std::memset(out + have, 0, size_t(count - have));
            return;
        }
        out += chunk;
        count -= chunk;
    }
}

uint32_t pixelAt(const uint8_t* p)
{
    return gbytes::getLE32(p);
}

// The background sampled into the preview, then every visible block blended
// over it through mixColors, skipping layer pixels whose value is 0.
uint8_t drawPreview(GStream& stream, const QviHeader& h, GPreviewRequest& request)
{
    // Maps preview rows and columns back to canvas coordinates, for the background and the blocks
    // alike, which keeps them aligned.
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, request, fit))
        return kResultBadHeader;
    // One source row at a time is held, so memory grows with the width and not with the whole
    // image.
    std::vector<uint8_t> row;
    try {
        row.assign(size_t(h.width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    const int64_t rowBytes = h.width * 4;
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t source = fit.sourceRow(y);
        uint8_t* target = gloader::previewRow(request, y);
        // A preview row that maps below the canvas has no source and is cleared, so the blending
        // below starts from defined pixels.
        if (source >= h.height) {
            std::memset(target, 0, size_t(fit.width) * 4);
            continue;
        }
        // For a canvas 10 pixels wide a row is 40 bytes, so source row 3 starts at 13 + 3 * 40 =
        // 133.
        if (!seekTo(stream, kHeaderSize + source * rowBytes))
            std::memset(row.data(), 0, row.size());
        else
            readOrZero(stream, row.data(), rowBytes);
        gloader::samplePreviewRow(fit, row.data(), h.width, target);
    }
    int64_t next = kHeaderSize + h.height * rowBytes;
    for (;;) {
        if (!seekTo(stream, next))
            break;
        QviBlock b;
        const BlockRead got = readBlockHead(stream, b);
        if (got != BlockRead::Ok)
            break;
        // Set before the hidden test, so that skipping a hidden block still moves on to the
        // following one.
        next = b.pixelStart + b.pixelBytes();
        if (b.hidden)
            continue;
        std::vector<uint8_t> layerRow;
        try {
            layerRow.assign(size_t(b.width) * 4, 0);
        } catch (const std::bad_alloc&) {
            return kResultNoMemory;
        }
        for (int32_t y = 0; y < fit.height; ++y) {
            // Canvas row to layer row: with b.y = -5, canvas row 0 reads layer row 5; with b.y =
            // 20, canvas row 12 gives -8 and is skipped.
            const int64_t ly = fit.sourceRow(y) - b.y;
            if (ly < 0 || ly >= b.height)
                continue;
            if (!seekTo(stream, b.pixelStart + ly * b.width * 4))
                break;
            readOrZero(stream, layerRow.data(), b.width * 4);
            uint8_t* target = gloader::previewRow(request, y);
            for (int32_t x = 0; x < fit.width; ++x) {
                const int64_t lx = fit.sourceColumn(x) - b.x;
                if (lx < 0 || lx >= b.width)
                    continue;
                const uint32_t upper = pixelAt(layerRow.data() + lx * 4);
                if (upper == 0)
                    continue;
                uint8_t* t = target + int64_t(x) * 4;
                // Blends onto what earlier blocks left in the target, so blocks must be drawn in
                // file order, bottom to top.
                gbytes::putLE32(t, mixColors(pixelAt(t), upper, b.mixOp, b.transparency));
            }
        }
    }
    return kResultOk;
}

}  // namespace

GImageLoaderQVI::GImageLoaderQVI() : GStreamImageLoader(kTraits)
{
}

// The header is read where the stream stands, but later seeks count from the beginning, so the
// stream must be at position 0 on entry.
uint8_t GImageLoaderQVI::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    QviHeader h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    // A file that cannot hold its background is cut short.
    if (!streamHolds(stream, h.width * h.height * 4))
        return kResultIOError;
    GLayerDesc background;
    background.width = int32_t(h.width);
    background.height = int32_t(h.height);
    // The background must go in first: it becomes layer 0, which readPixels() and save() treat as
    // the canvas.
    image.addLayer(background);
    image.xResolution = h.xResolution;
    image.yResolution = h.yResolution;
    image.pixelFormat = 32;
    int64_t next = kHeaderSize + h.width * h.height * 4;
    for (;;) {
        if (!seekTo(stream, next))
            break;
        QviBlock b;
        const BlockRead got = readBlockHead(stream, b);
        if (got == BlockRead::End)
            break;
        if (got == BlockRead::Bad)
            return kResultBadHeader;
        // A block whose pixels are cut off is where the file ends.
        if (!streamHolds(stream, b.pixelBytes()))
            break;
        GLayerDesc layer;
        layer.width = int32_t(b.width);
        layer.height = int32_t(b.height);
        layer.name = b.name;
        layer.visible = !b.hidden;
        layer.x = b.x;
        layer.y = b.y;
        layer.transparency = b.transparency;
        layer.mixOp = b.mixOp;
        image.addLayer(layer);
        next = b.pixelStart + b.pixelBytes();
    }
    // Running out of blocks is no error in itself; a stream that has failed during the walk is.
    if (!stream.good())
        return kResultIOError;
    if (!preview)
        return kResultOk;
    if (const uint8_t code = drawPreview(stream, h, *preview))
        return code;
    return stream.good() ? kResultOk : kResultIOError;
}

// Expects the stream at position 0 again and the layers in the order open() added them, with their
// pixel buffers set.
uint8_t GImageLoaderQVI::readPixels(GStream& stream, GImage& image)
{
    QviHeader h;
    // The format was settled by open(), so a wrong magic at this stage counts as a damaged header.
    if (const uint8_t code = readHeader(stream, h))
        return code == kResultNotThisFormat ? uint8_t(kResultBadHeader) : code;
    if (gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    // All layers are checked before any pixel is stored, so a missing buffer is found while the
    // others are still untouched.
    for (const GLayerDesc& layer : image.layers) {
        if (layer.pixelFormat != 32 || !layer.pixels)
            return kResultBadHeader;
    }
    GLayerDesc& background = image.layers[0];
    readOrZero(stream, background.pixels, h.width * h.height * 4);
    // The background is opaque: its fourth byte from the file is overwritten, whatever it held.
    // Layers above keep theirs.
    for (int64_t i = 0; i < h.width * h.height; ++i)
        background.pixels[i * 4 + 3] = 255;
    int64_t next = kHeaderSize + h.width * h.height * 4;
    // Block i fills layer i, hidden ones included. Blocks beyond the last layer are not read.
    for (int i = 1; i < image.layers.count(); ++i) {
        if (!seekTo(stream, next))
            break;
        QviBlock b;
        const BlockRead got = readBlockHead(stream, b);
        if (got == BlockRead::End)
            break;
        if (got == BlockRead::Bad || gloader::checkReadSize(image, i, b.width, b.height) != kResultOk)
            return kResultBadHeader;
        readOrZero(stream, image.layers[i].pixels, b.pixelBytes());
        next = b.pixelStart + b.pixelBytes();
    }
    return kResultOk;
}

uint8_t GImageLoaderQVI::save(GStream& stream, GImage& image)
{
    if (image.layers.count() < 1)
        return kResultLayerCount;
    // Everything checked before the first byte goes out.
    for (int i = 0; i < image.layers.count(); ++i) {
        const GLayerDesc& layer = image.layers[i];
        if (layer.pixelFormat != 32)
            return kResultPixelFormat;
        if (!layer.pixels)
            return kResultNoPixelBuffer;
        // Width and height are stored in 16 bits, so 65535 is the largest that fits.
        if (layer.width < 1 || layer.width > 0xffff || layer.height < 1 || layer.height > 0xffff)
            return kResultBadHeader;
        if (gloader::checkDimensions(layer.width, layer.height) != kResultOk)
            return kResultBadHeader;
        // Layer 0 is exempt because its position is not written; the others must fit signed 16-bit
        // fields.
        if (i > 0 && (layer.x < INT16_MIN || layer.x > INT16_MAX || layer.y < INT16_MIN || layer.y > INT16_MAX))
            return kResultBadHeader;
    }
    const GLayerDesc& background = image.layers[0];
    uint8_t header[kHeaderSize] = {'Q', 'V', 'I', 'D'};
    gbytes::putBE16(header + 4, uint16_t(background.width));
    gbytes::putBE16(header + 6, uint16_t(background.height));
    gbytes::putBE16(header + 8, uint16_t(image.xResolution));
    gbytes::putBE16(header + 10, uint16_t(image.yResolution));
    // readHeader() reads this byte as part of the 13 but does not look at its value.
    header[12] = 24;
    bool ok = stream.write(header, kHeaderSize) == kHeaderSize;
    // Pixels go out in chunks that an int count holds.
    auto writeBytes = [&stream](const uint8_t* p, int64_t count) {
        while (count > 0) {
            const int chunk = count > (1 << 30) ? (1 << 30) : int(count);
            if (stream.write(p, chunk) != chunk)
                return false;
            p += chunk;
            count -= chunk;
        }
        return true;
    };
    ok = ok && writeBytes(background.pixels, int64_t(background.width) * background.height * 4);
    for (int i = 1; ok && i < image.layers.count(); ++i) {
        const GLayerDesc& layer = image.layers[i];
        // The initializer zeroes the rest of the block, so a name shorter than 64 bytes is padded
        // with the zeros that readBlockHead() stops at.
        uint8_t block[kBlockSize] = {kMarker};
        gbytes::putBE16(block + 1, uint16_t(layer.width));
        gbytes::putBE16(block + 3, uint16_t(layer.height));
        gbytes::putBE16(block + 5, uint16_t(int16_t(layer.x)));
        gbytes::putBE16(block + 7, uint16_t(int16_t(layer.y)));
        block[9] = uint8_t(layer.transparency);
        block[10] = layer.mixOp;
        block[11] = layer.visible ? 0 : 1;
        // Longer names are cut to 64 bytes and then carry no terminator, which the reader accepts.
        const int nameBytes = layer.name.length() < kNameSize ? layer.name.length() : kNameSize;
        if (nameBytes > 0)
            std::memcpy(block + kBlockHeadSize, layer.name.data(), size_t(nameBytes));
        // Once a write comes up short, ok stays false: the loop stops and the end marker is not
        // written.
        ok = stream.write(block, kBlockSize) == kBlockSize &&
             writeBytes(layer.pixels, int64_t(layer.width) * layer.height * 4);
    }
    const uint8_t end = kEnd;
    ok = ok && stream.write(&end, 1) == 1;
    return ok ? kResultOk : kResultIOError;
}
