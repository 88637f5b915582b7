#pragma once
// A PDF file of whole-page pictures, written as it goes: every page is one
// 8-bit RGB image (FlateDecode) drawn over the full page, so the file holds
// the raster without loss. Catalog, page tree, one content stream and one
// image per page, a cross-reference table and the trailer; nothing else.
// Numbers are written without regard to the locale.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class PdfWriter {
public:
    PdfWriter() = default;
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Starts a document on an open file (the writer closes it); false when
    // the header cannot be written.
    bool start(int fd);
    // Fills one row of 3 * width bytes (red, green, blue), rows top first.
    using RowSource = std::function<void(int32_t y, uint8_t* rgb)>;
    // One page of widthPt x heightPt points showing a width x height image.
    bool addPage(double widthPt, double heightPt, int32_t width, int32_t height, const RowSource& rows);
    // The page tree, catalog, cross-reference table and trailer; the file is
    // flushed to the disk and closed. False when anything could not be
    // written (the file is then incomplete and closed).
    bool finish();
    // Closes the file without finishing it.
    void close();
    std::size_t pageCount() const { return m_pages.size(); }

    // A number with at most two decimals, '.' as the point.
    static std::string number(double value);

private:
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    bool flush();
    // Starts object n at the current offset.
    bool beginObject(uint32_t n);

    int m_fd = -1;
    bool m_failed = false;
    uint64_t m_offset = 0;
    std::vector<uint8_t> m_buffer;
    std::vector<uint64_t> m_objectOffsets;  // by object number - 1; 0: not written
    std::vector<uint32_t> m_pages;          // page object numbers
};

}  // namespace plat
