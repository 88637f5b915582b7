#pragma once
// GString: the system's byte string. The buffer is always a power of two in
// size and always zero-terminated at length; the content may hold zero bytes.

#include <cstdarg>
#include <cstdint>

#include "GContainers.h"

class GStream;
class GStringVector;

class GString {
public:
    GString();
    GString(const GString& other);
    GString(const char* text);
    explicit GString(int value);
    explicit GString(unsigned value);
    // "%f", or "%.<precision>f" for a precision of 0 or more, always with a
    // '.' whatever the process locale is.
    GString(double value, int precision);
    virtual ~GString();

    GString& operator=(const GString& other);
    GString& operator=(const char* text);
    // Replaces the content by n raw bytes (zero bytes allowed).
    void assign(const void* bytes, int n);
    void clear();

    GString& operator+=(const GString& other);
    GString& operator+=(const char* text);
    // Inserts at 0..length; any other position changes nothing.
    void insert(int pos, char c);

    // No range check: index length gives the terminator.
    char at(int index) const { return m_data[index]; }
    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_length == 0; }
    const char* c_str() const { return m_data; }
    const char* data() const { return m_data; }

    // Byte comparison; -1 for a negative start, an empty needle or no match.
    int find(const GString& needle, int start = 0) const;
    // Zero-terminated comparison from the end; -1 when nothing matches.
    int rfind(const GString& needle) const;
    // len -1 (or more than remains) means up to the end.
    GString substring(int pos, int len = -1) const;
    GString left(int n) const;
    GString right(int n) const;

    int compare(const GString& other) const;
    int compare(const char* text) const;
    int compareNoCase(const GString& other) const;
    bool operator==(const GString& other) const { return compare(other) == 0; }
    bool operator!=(const GString& other) const { return compare(other) != 0; }
    bool operator==(const char* text) const { return text && compare(text) == 0; }
    // Also false for a null pointer.
    bool operator!=(const char* text) const { return text && compare(text) != 0; }
    bool operator<(const GString& other) const { return compare(other) < 0; }

    GString toLower() const;
    GString toUpper() const;
    // Always report success: text that is no number gives 0. toInt reads
    // like a 32-bit atol (a value beyond an int saturates); toDouble reads a
    // '.' as the decimal point whatever the process locale is.
    bool toInt(int& value) const;
    bool toDouble(double& value) const;

    // printf-style; stores at most capacity - 1 characters (1023, or 2047 in a
    // string whose buffer had 2048 bytes).
    GString& vformat(const char* format, va_list args);
    GString& format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Replaces the content by the whole file, byte for byte. False, with the
    // content unchanged, for a missing path, a folder, an empty or unreadable
    // file, no memory or a short read; never throws.
    bool loadFromFile(const GString& path);

    // The stream form: u32 little-endian length, then the bytes.
    bool write(GStream& stream) const;
    bool read(GStream& stream);

    GStringVector split(const GString& separator) const;
    GString replaceAll(const GString& from, const GString& to) const;
    // Every backslash followed by 'n' becomes one line feed.
    void unescapeNewlines();

    // The capacity rule for n characters; throws GExNoMemory.
    void reserve(int n);

    // Longest text a string may hold.
    static constexpr int kMaxLength = (1 << 30) - 1;

private:
    void setContent(const char* bytes, int n);
    void swap(GString& other);

    char* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};

GString operator+(const GString& a, const GString& b);
GString operator+(const char* a, const GString& b);
bool operator==(const char* text, const GString& s);

class GStringVector : public GVector<GString> {
public:
    using GVector<GString>::GVector;
    virtual ~GStringVector() = default;

    GString join(const GString& separator) const;
    bool contains(const GString& text) const;
};
