// The PDF writer over zlib.

#include "PlatPdfWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <zlib.h>

namespace plat {

namespace {

// The first two object numbers are reserved, so a page can name its parent before the page tree
// has been written.
constexpr uint32_t kCatalog = 1;
constexpr uint32_t kPageTree = 2;
// Serves both as the fill level at which write() flushes and as the size of the chunks deflate
// writes into.
constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

PdfWriter::~PdfWriter()
{
    close();
}

// Rounds to whole hundredths and prints integers only, so the locale's decimal point cannot get
// in. 595.276 becomes 59528 and then "595.28"; 0.5 gives "0.5" and 612 gives "612". A tiny
// negative such as -0.001 rounds to 0 and prints without a sign.
std::string PdfWriter::number(double value)
{
    const long long hundredths = std::llround(value * 100.0);
    const bool negative = hundredths < 0;
    const long long magnitude = negative ? -hundredths : hundredths;
    char text[48];
    if (magnitude % 100 == 0)
        std::snprintf(text, sizeof text, "%s%lld", negative ? "-" : "", magnitude / 100);
    else if (magnitude % 10 == 0)
        std::snprintf(text, sizeof text, "%s%lld.%lld", negative ? "-" : "", magnitude / 100, magnitude % 100 / 10);
    else
        std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

// Writes the whole buffer, going on after short writes and interrupted calls. Any other failure
// sets m_failed, which stays set until the next start(); the buffer is emptied either way.
bool PdfWriter::flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        done += std::size_t(n);
    }
    m_buffer.clear();
    return !m_failed;
}

bool PdfWriter::write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), p, p + size);
    // Counts bytes accepted, not bytes on the disk, so object offsets and stream lengths are right
    // while data still waits in the buffer.
    m_offset += size;
    // True may only mean buffered: a disk error can surface in a later call.
    return m_buffer.size() < kBufferSize || flush();
}

bool PdfWriter::beginObject(uint32_t n)
{
    if (m_objectOffsets.size() < n)
        m_objectOffsets.resize(n, 0);
    // Taken before the "n 0 obj" line is written, because the cross-reference table must point at
    // that line. Numbers start at 1, slots at 0.
    m_objectOffsets[n - 1] = m_offset;
    return write(std::to_string(n) + " 0 obj\n");
}

bool PdfWriter::start(int fd)
{
    close();
    m_fd = fd;
    m_failed = false;
    m_offset = 0;
    m_objectOffsets.assign(2, 0);  // the catalog and the page tree come last
    m_pages.clear();
    // The second line's bytes above 127 mark the file as binary.
    return write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

bool PdfWriter::addPage(double widthPt, double heightPt, int32_t width, int32_t height, const RowSource& rows)
{
    if (m_fd < 0 || m_failed || width <= 0 || height <= 0)
        return false;
    // Each page takes the next four numbers: 3 to 6 for the first page, 7 to 10 for the second.
    // The beginObject calls below must use all four to keep the numbering free of gaps.
    const uint32_t image = uint32_t(m_objectOffsets.size()) + 1;
    const uint32_t length = image + 1, content = image + 2, page = image + 3;

    beginObject(image);
    // The compressed size is not known yet, so the length is given as a reference to an object
    // written after the stream. The results of these writes can be ignored, since m_failed keeps
    // any error for the final return.
    write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " + std::to_string(length) +
          " 0 R >>\nstream\n");
    const uint64_t streamStart = m_offset;
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return m_failed = true, false;
    std::vector<uint8_t> row(std::size_t(width) * 3);
    std::vector<uint8_t> out(kBufferSize);
    bool ok = true;
    // Runs one step past the last row: at y == height there is no input, only the order to finish
    // the stream.
    for (int32_t y = 0; y <= height && ok; ++y) {
        const bool last = y == height;
        if (!last) {
            rows(y, row.data());
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        } else {
            z.next_in = nullptr;
            z.avail_in = 0;
        }
        int status = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            // A full output chunk means deflate may hold more, so it is called again; after the
            // last row this goes on until the stream's end is reported. Z_BUF_ERROR is no failure
            // here, it only says that nothing was left to do.
            if (!write(out.data(), out.size() - z.avail_out))
                ok = false;
        } while (ok && (z.avail_out == 0 || (last && status != Z_STREAM_END)));
    }
    deflateEnd(&z);
    if (!ok)
        return m_failed = true, false;
    // Measured before the line break in front of endstream, which is not part of the data.
    const uint64_t streamLength = m_offset - streamStart;
    write("\nendstream\nendobj\n");
    beginObject(length);
    write(std::to_string(streamLength) + "\nendobj\n");

    const std::string w = number(widthPt), h = number(heightPt);
    // An image fills the unit square, so the matrix scales it to the page's width and height in
    // points.
    const std::string drawing = "q\n" + w + " 0 0 " + h + " 0 0 cm\n/Im0 Do\nQ\n";
    beginObject(content);
    write("<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream\nendobj\n");

    beginObject(page);
    write("<< /Type /Page /Parent " + std::to_string(kPageTree) + " 0 R /MediaBox [0 0 " + w + " " + h +
          "] /Resources << /XObject << /Im0 " + std::to_string(image) + " 0 R >> >> /Contents " +
          std::to_string(content) + " 0 R >>\nendobj\n");
    m_pages.push_back(page);
    return !m_failed;
}

bool PdfWriter::finish()
{
    if (m_fd < 0)
        return false;
    std::string kids;
    for (uint32_t p : m_pages)
        kids += (kids.empty() ? "" : " ") + std::to_string(p) + " 0 R";
    // Written last because only now are all page numbers known. After an earlier failure these
    // writes do nothing, but the code still runs on to close the file.
    beginObject(kPageTree);
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pages.size()) + " >>\nendobj\n");
    beginObject(kCatalog);
    write("<< /Type /Catalog /Pages " + std::to_string(kPageTree) + " 0 R >>\nendobj\n");

    const uint64_t xref = m_offset;
    // One more than the objects written, for entry 0, the head of the free list: one page makes 6
    // objects and a count of 7.
    const std::size_t count = m_objectOffsets.size() + 1;
    write("xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n");
    for (uint64_t offset : m_objectOffsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        // Entries are exactly 20 bytes, space and line feed included, because readers find entry n
        // by multiplying.
        write(entry, 20);
    }
    write("trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(kCatalog) +
          " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    bool ok = !m_failed && flush();
    // The buffer must reach the file before fsync, and close runs whatever happened before. Its
    // result counts too, as some file systems report a write error only then.
    if (ok && ::fsync(m_fd) != 0)
        ok = false;
    if (::close(m_fd) != 0)
        ok = false;
    m_fd = -1;
    return ok;
}

// Buffered bytes are thrown away, not written. With no file open this does nothing harmful, so
// start() and the destructor call it unconditionally.
void PdfWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

}  // namespace plat
