#pragma once
// CharMap: a grey picture of one byte a pixel, row by row from the top,
// without padding; the painterly effect's brush and paper. A map whose file
// is missing or cannot be decoded is empty (0 x 0, no pixels), and every
// user treats an empty map as holding no pixel.
//
// The reader takes Windows bitmaps with a 40-byte information header:
//
// - 1, 4 and 8 bits a pixel give the raw palette index (the palette is not
//   looked up), uncompressed or run-length coded (RLE8, RLE4, and the same
//   scheme for 1 bit); 16 bits are 5-5-5, each channel times 8, averaged;
//   24 and 32 bits give the average of the first three bytes.
// - Every file row is ((bitCount * width - 1) / 32) * 4 + 4 bytes long.
// - The width must be above 0 and width * |height| at most kMaxPixels
//   before anything is allocated. A negative height (rows stored top-down)
//   is read top-down when uncompressed and refused when run-length coded.
// - Pixels the file does not supply (a file that ends early, a run-length
//   delta, an unsupported bit count) are 0; the rows a short file holds are
//   kept. Every run-length write checks its column and row.

#include <cstdint>
#include <vector>

#include "GFileName.h"
#include "GStream.h"

class CharMap {
public:
    enum Kind { Brush = 0, Paper = 1 };
    // 2^28 pixels is far more than any brush or paper needs.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    // The empty map.
    CharMap() = default;
    // A zero-filled map of the size (empty when either side is not above 0,
    // the size is above kMaxPixels or the memory cannot be had).
    CharMap(int width, int height);
    // The file of name: kind Brush below effectFolder + "art_brushes/",
    // kind Paper below effectFolder + "art_paper/" when the name has no
    // folder part; a name with a folder part, or any other kind, is used as
    // it stands.
    CharMap(const GString& name, int kind, const GString& effectFolder);
    CharMap(const CharMap& other) = default;
    CharMap& operator=(const CharMap&) = delete;
    virtual ~CharMap() = default;

    // The path the file constructor reads.
    static GFileName resolvePath(const GString& name, int kind, const GString& effectFolder);

    // Replaces the map by the bitmap of the stream (from its position); an
    // empty map when the stream is refused.
    void readBmp(GStream& in);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_pixels.empty(); }
    const uint8_t* pixels() const { return m_pixels.data(); }
    uint8_t* pixels() { return m_pixels.data(); }
    // Byte (x, y) of a map that holds it.
    uint8_t at(int x, int y) const { return m_pixels[std::size_t(int64_t(y) * m_width + x)]; }

private:
    // Allocates width * height zero bytes; false (and empty) when that fails.
    bool allocate(int width, int height);
    void clear();

    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};
