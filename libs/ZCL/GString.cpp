/*
 * Implements the byte string on one heap buffer whose size is decided in reserve. Methods that
 * change the text first reserve room, then copy the bytes, then set the length and the terminator;
 * since reserve may move the buffer, sources that could lie inside it are copied or formatted
 * beforehand. Searching, cutting and comparing work on byte positions and leave the string as it
 * is. Splitting, joining and replacing are built from find, substring and the append operators.
 */
#include "GString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "GByteOrder.h"
#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "GStream.h"
#include "PlatNumber.h"

namespace {

// Reads of unknown streams grow the buffer by this much at a time, so a
// hostile length field cannot make us allocate more than the stream holds.
constexpr int kReadChunk = 1 << 20;

bool pointsInto(const char* p, const char* block, int size)
{
    return p >= block && p < block + size;
}

}  // namespace

GString::GString()
{
    // 31 characters and the terminator make a first buffer of 32 bytes.
    reserve(31);
    m_data[0] = 0;
}

GString::GString(const GString& other)
{
    reserve(other.m_length);
    std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_length) + 1);
    m_length = other.m_length;
}

GString::GString(const char* text)
{
    // A null pointer counts as empty text. The length is checked as size_t, before the cast to int
    // could cut it.
    size_t n = text ? std::strlen(text) : 0;
    if (n > size_t(kMaxLength))
        throw GExNoMemory();
    reserve(static_cast<int>(n));
    if (n)
        std::memcpy(m_data, text, n);
    m_data[n] = 0;
    m_length = static_cast<int>(n);
}

GString::GString(int value) : GString()
{
    // The delegated constructor has already made a valid buffer; formatting then grows it to 1024
    // bytes, even for a single digit.
    format("%d", value);
}

GString::GString(unsigned value) : GString()
{
    format("%u", value);
}

GString::GString(double value, int precision) : GString()
{
    // Numbers in files and records must not follow the process locale.
    char format[32];
    // Builds the format at run time: a precision of 2 gives "%.2f".
    if (precision < 0)
        std::snprintf(format, sizeof format, "%%f");
    else
        std::snprintf(format, sizeof format, "%%.%df", precision);
    const std::string text = plat::formatDoubleC(format, value);
    // At most what format() would have stored.
    assign(text.data(), int(std::min<std::size_t>(text.size(), 1023)));
}

GString::~GString()
{
    std::free(m_data);
}

// Takes the smallest power of two that holds n characters and the terminator, so n = 100 asks for
// 128 bytes. A buffer that is large enough stays if it has at most 128 bytes or at most twice the
// wanted size: for n = 100 one of 256 is kept, one of 512 shrinks to 128. A call with a small n
// can therefore shorten the text.
void GString::reserve(int n)
{
    if (n < 0)
        n = 0;
    // This limit also keeps the doubling below from overflowing: the largest n needs exactly 2^30
    // bytes.
    if (n > kMaxLength)
        throw GExNoMemory();
    int32_t wanted = 1;
    while (wanted < n + 1)
        wanted <<= 1;
    if (m_data && m_capacity >= wanted && (m_capacity <= 128 || m_capacity <= 2 * wanted))
        return;
    // The result goes to a local first, because a failed realloc leaves the old block alive and
    // m_data must still own it when the exception leaves.
    char* p = static_cast<char*>(std::realloc(m_data, static_cast<size_t>(wanted)));
    if (!p)
        throw GExNoMemory();
    m_data = p;
    m_capacity = wanted;
    // After shrinking, the old length may lie outside the buffer, so the text is cut to what fits.
    if (m_length >= m_capacity)
        m_length = m_capacity - 1;
    m_data[m_length] = 0;
}

void GString::setContent(const char* bytes, int n)
{
    if (n < 0)
        n = 0;
    if (m_data && bytes && pointsInto(bytes, m_data, m_capacity)) {
        // The source lives in our own buffer, which reserve may move or shrink.
        GString copy;
        // The copy has a buffer of its own, so the assignment that follows comes back to
        // setContent with an outside source and does not recurse again.
        copy.assign(bytes, n);
        *this = copy;
        return;
    }
    reserve(n);
    if (n)
        std::memcpy(m_data, bytes, static_cast<size_t>(n));
    m_data[n] = 0;
    m_length = n;
}

GString& GString::operator=(const GString& other)
{
    if (this != &other)
        setContent(other.m_data, other.m_length);
    return *this;
}

GString& GString::operator=(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > size_t(kMaxLength))
        throw GExNoMemory();
    setContent(text ? text : "", static_cast<int>(n));
    return *this;
}

void GString::assign(const void* bytes, int n)
{
    setContent(static_cast<const char*>(bytes), bytes ? n : 0);
}

void GString::clear()
{
    // Gives large buffers back: one above 128 bytes shrinks to a single byte, a smaller one is
    // kept for reuse.
    reserve(0);
    m_length = 0;
    m_data[0] = 0;
}

GString& GString::operator+=(const GString& other)
{
    int n = other.m_length;
    // Summed in 64 bits, as two lengths near the limit would come close to the end of the int
    // range.
    if (int64_t(m_length) + n > kMaxLength)
        throw GExNoMemory();
    int old = m_length;
    reserve(old + n);
    // other may be *this: its buffer is ours, read it after the reserve.
    std::memmove(m_data + old, other.m_data, static_cast<size_t>(n));
    m_length = old + n;
    m_data[m_length] = 0;
    return *this;
}

GString& GString::operator+=(const char* text)
{
    if (!text)
        return *this;
    // Text inside our own buffer would dangle once reserve moves the block, so it is copied first.
    if (pointsInto(text, m_data, m_capacity)) {
        GString copy(text);
        return *this += copy;
    }
    size_t n = std::strlen(text);
    if (int64_t(m_length) + int64_t(n) > kMaxLength)
        throw GExNoMemory();
    int old = m_length;
    reserve(old + static_cast<int>(n));
    std::memcpy(m_data + old, text, n);
    m_length = old + static_cast<int>(n);
    m_data[m_length] = 0;
    return *this;
}

void GString::insert(int pos, char c)
{
    if (pos < 0 || pos > m_length)
        return;
    reserve(m_length + 1);
    // Moves the tail together with its terminator, hence the + 1; inserting at the length moves
    // the terminator alone.
    std::memmove(m_data + pos + 1, m_data + pos, static_cast<size_t>(m_length - pos) + 1);
    m_data[pos] = c;
    ++m_length;
}

int GString::find(const GString& needle, int start) const
{
    int n = needle.m_length;
    if (start < 0 || n == 0)
        return -1;
    // A start too near the end, or a needle longer than the text, makes the loop end at once and
    // gives -1.
    for (int p = start; p <= m_length - n; ++p)
        if (std::memcmp(m_data + p, needle.m_data, static_cast<size_t>(n)) == 0)
            return p;
    return -1;
}

int GString::rfind(const GString& needle) const
{
    int n = needle.m_length;
    if (n == 0 || n > m_length)
        return -1;
    for (int p = m_length - n; p >= 0; --p)
        if (std::strncmp(m_data + p, needle.m_data, static_cast<size_t>(n)) == 0)
            return p;
    return -1;
}

GString GString::substring(int pos, int len) const
{
    if (pos < 0)
        pos = 0;
    if (pos > m_length)
        pos = m_length;
    // Compared with what remains instead of adding pos and len, which could overflow. For
    // "abcdef", pos 4 and len 5 give "ef".
    if (len < 0 || len > m_length - pos)
        len = m_length - pos;
    GString result("");
    result.assign(m_data + pos, len);
    return result;
}

GString GString::left(int n) const
{
    // A negative n gives the whole text here, whereas right gives an empty one.
    return substring(0, n);
}

GString GString::right(int n) const
{
    if (n >= m_length)
        return *this;
    return substring(m_length - (n < 0 ? 0 : n));
}

namespace {

// The first differing byte decides; if the shorter text is a prefix of the longer, the shorter
// sorts first, so "ab" comes before "abc".
int compareBytes(const char* a, int na, const char* b, int nb)
{
    int n = na < nb ? na : nb;
    int d = std::memcmp(a, b, static_cast<size_t>(n));
    if (d != 0)
        return d < 0 ? -1 : 1;
    if (na == nb)
        return 0;
    return na < nb ? -1 : 1;
}

}  // namespace

int GString::compare(const GString& other) const
{
    return compareBytes(m_data, m_length, other.m_data, other.m_length);
}

int GString::compare(const char* text) const
{
    if (!text)
        text = "";
    return compareBytes(m_data, m_length, text, static_cast<int>(std::strlen(text)));
}

int GString::compareNoCase(const GString& other) const
{
    // Works on lowered copies, which end at the first zero byte, so bytes behind it do not count
    // in this comparison.
    return toLower().compare(other.toLower());
}

GString GString::toLower() const
{
    // Copies through the const char* constructor, so the result stops at the first zero byte of
    // the content.
    GString result(m_data);
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF, which bytes above 127 would give where char is signed.
    for (int i = 0; i < result.m_length; ++i)
        result.m_data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(result.m_data[i])));
    return result;
}

GString GString::toUpper() const
{
    GString result(m_data);
    for (int i = 0; i < result.m_length; ++i)
        result.m_data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result.m_data[i])));
    return result;
}

bool GString::toInt(int& value) const
{
    value = plat::parseInt32C(m_data);
    return true;
}

bool GString::toDouble(double& value) const
{
    value = plat::parseDoubleC(m_data);
    return true;
}

GString& GString::vformat(const char* format, va_list args)
{
    // Format before reserving: an argument may point into our own buffer.
    // reserve(1023) leaves a 2048-byte buffer as it is and makes any other 1024.
    const int target = m_capacity == 2048 ? 2048 : 1024;
    char buffer[2048];
    va_list copy;
    // vsnprintf uses up the list it is given; the copy leaves the caller's args untouched.
    va_copy(copy, args);
    int r = std::vsnprintf(buffer, static_cast<size_t>(target), format, copy);
    va_end(copy);
    // vsnprintf returns the length the full text would have had: 3000 with a target of 1024 is
    // stored as 1023 characters. A negative result, a formatting error, gives empty text.
    int n = r < 0 ? 0 : (r < target ? r : target - 1);
    reserve(1023);
    std::memcpy(m_data, buffer, static_cast<size_t>(n));
    m_data[n] = 0;
    m_length = n;
    return *this;
}

GString& GString::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vformat(format, args);
    va_end(args);
    return *this;
}

void GString::swap(GString& other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
}

bool GString::loadFromFile(const GString& path)
{
    if (!fileExists(path))
        return false;
    const int64_t size = getFileSize(path);
    if (size <= 0 || size > kMaxLength)
        return false;
    const int n = static_cast<int>(size);
    try {
        // The file is read into a separate string and swapped in only when complete, so a failure
        // leaves this one unchanged. The old buffer goes away with content.
        GString content;
        content.reserve(n);
        GFileStream file(path, GFileStream::OpenExisting, GStream::AccessRead);
        if (file.read(content.m_data, n) != n)
            return false;
        content.m_length = n;
        content.m_data[n] = 0;
        swap(content);
        return true;
    } catch (const GExNoMemory&) {
        return false;
    } catch (const GExFileStreamError&) {
        return false;
    }
}

bool GString::write(GStream& stream) const
{
    const uint32_t n = static_cast<uint32_t>(m_length);
    uint8_t le[4];
    gbytes::putLE32(le, n);
    // The bytes are written only after all four length bytes went out. A text of 3 bytes takes 7
    // in the stream.
    return stream.write(le, 4) == 4 && stream.write(m_data, m_length) == m_length;
}

bool GString::read(GStream& stream)
{
    uint8_t le[4];
    bool ok = stream.read(le, 4) == 4;
    const uint32_t n = gbytes::getLE32(le);
    if (ok && n > uint32_t(kMaxLength))
        ok = false;
    if (ok) {
        const int64_t left = stream.bytesLeft();
        if (left >= 0 && int64_t(n) > left)
            ok = false;
    }
    int total = 0;
    while (ok && uint32_t(total) < n) {
        int chunk = int(n - uint32_t(total));
        if (chunk > kReadChunk)
            chunk = kReadChunk;
        reserve(total + chunk);
        int got = stream.read(m_data + total, chunk);
        if (got != chunk)
            ok = false;
        else
            total += chunk;
    }
    if (!ok) {
        // A failed read leaves the string empty and does not bring back the old content, whose
        // buffer may already have been overwritten.
        clear();
        return false;
    }
    reserve(total);
    m_length = total;
    m_data[total] = 0;
    return true;
}

// Cuts at each separator from the left: "a,,b," gives "a", "" and "b", without an empty piece for
// the end. Empty text gives no pieces. An empty separator is never found, so the text comes back
// as one piece.
GStringVector GString::split(const GString& separator) const
{
    GStringVector pieces;
    int a = 0;
    while (a < m_length) {
        int p = find(separator, a);
        if (p == -1)
            break;
        pieces.push_back(substring(a, p - a));
        a = p + separator.m_length;
    }
    if (a < m_length)
        pieces.push_back(substring(a));
    return pieces;
}

GString GString::replaceAll(const GString& from, const GString& to) const
{
    GString result = split(from).join(to);
    // split drops a trailing empty piece: put back the replacement of an
    // occurrence that ends the text.
    int a = 0;
    bool endsWithMatch = false;
    // Repeats the left-to-right steps of split, as a look at the last bytes alone could find an
    // overlapping match: in "aaa" the text "aa" is found at 0, and the last "a" stays. Replacing
    // "," by ";" in "a,b," joins to "a;b" and gets the final ";" added below.
    while (a < m_length) {
        int p = find(from, a);
        if (p == -1)
            break;
        a = p + from.m_length;
        endsWithMatch = a == m_length;
    }
    if (endsWithMatch)
        result += to;
    return result;
}

void GString::unescapeNewlines()
{
    // Works in place: out never passes i, so no byte is overwritten before it has been read. A
    // backslash at the very end has no partner and is kept.
    int out = 0;
    for (int i = 0; i < m_length; ++i) {
        if (m_data[i] == '\\' && i + 1 < m_length && m_data[i + 1] == 'n') {
            m_data[out++] = '\n';
            ++i;
        } else {
            m_data[out++] = m_data[i];
        }
    }
    m_length = out;
    m_data[out] = 0;
}

GString operator+(const GString& a, const GString& b)
{
    GString result(a);
    result += b;
    return result;
}

GString operator+(const char* a, const GString& b)
{
    GString result(a);
    result += b;
    return result;
}

bool operator==(const char* text, const GString& s)
{
    // Uses the member operator, so a null text is unequal to every string, the empty one included.
    return s == text;
}

GString GStringVector::join(const GString& separator) const
{
    GString result("");
    for (size_t i = 0; i < size(); ++i) {
        // The separator goes before each piece but the first, so one piece gets none and an empty
        // vector gives empty text.
        if (i)
            result += separator;
        result += (*this)[i];
    }
    return result;
}

bool GStringVector::contains(const GString& text) const
{
    for (const GString& s : *this)
        if (s == text)
            return true;
    return false;
}
