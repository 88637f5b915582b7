#pragma once
// Bitmap24: the 24-bit working bitmap of the sidecar colour renderer. Rows
// run from the bottom row of the image to the top row; a row holds width
// pixels of three bytes (c0, c1, c2) and width % 4 padding bytes, so the
// stride 3 * width + width % 4 is a multiple of four.
//
// Both sources give one byte order, c0 = blue, c1 = green, c2 = red, so that
// the editor and the thumbnails show a sidecar in the same colours: a
// PixMapARGB32 (bytes blue, green, red, alpha) and a 32-bit pixel buffer
// (bytes b0..b3, blue, green, red and a fourth) both copy their first three
// bytes. toPixMap writes alpha 255, toBuffer a fourth byte of 0.

#include <cstdint>

class PixMapARGB32;

class Bitmap24 {
public:
    // width * height pixels of 4 bytes, rows top-down. Throws GExNoMemory
    // when the block cannot be allocated or its size does not fit.
    Bitmap24(int width, int height, const unsigned* pixels);
    explicit Bitmap24(const PixMapARGB32& map);
    Bitmap24(const Bitmap24& other);
    Bitmap24& operator=(const Bitmap24&) = delete;
    ~Bitmap24();

    // The buffer or map must have this bitmap's size.
    void toBuffer(unsigned* pixels) const;
    void toPixMap(PixMapARGB32& map) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int64_t stride() const { return strideFor(m_width); }
    static int64_t strideFor(int width) { return int64_t(width) * 3 + width % 4; }
    // Row r counts from the bottom row of the image.
    uint8_t* row(int r) { return m_pixels + stride() * r; }
    const uint8_t* row(int r) const { return m_pixels + stride() * r; }

    // The corrections (JPXColors.cpp).
    void applyTable(const uint8_t table[256]);
    void applyChannelTables(const uint8_t tables[3][256]);
    // Rectangle in image pixels, y counted from the top; false when it does
    // not lie inside with left < right and top < bottom.
    bool removeRedEye(int left, int top, int right, int bottom);
    void blackWhite();
    // gradient: 768 pixels of three bytes, the first byte into c0.
    void sepia(const uint8_t* gradient);
    void blurSharpen(int v);

private:
    void allocate();

    uint8_t* m_pixels = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
