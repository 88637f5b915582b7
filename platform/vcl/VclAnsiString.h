#pragma once
// AnsiString: the class library's string, a sequence of bytes (our texts are
// UTF-8) with 1-based character positions. Case mapping touches ASCII only.

#include <cstddef>
#include <string>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* text) : m_text(text ? text : "") {}
    AnsiString(const char* text, std::size_t length) : m_text(text, length) {}
    AnsiString(const std::string& text) : m_text(text) {}
    AnsiString(std::string&& text) : m_text(std::move(text)) {}
    explicit AnsiString(int value);
    explicit AnsiString(double value);

    // Never null: an empty string gives "".
    const char* c_str() const { return m_text.c_str(); }
    const std::string& std() const { return m_text; }
    int Length() const { return int(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }

    // Positions count from 1.
    char operator[](int index) const { return m_text[std::size_t(index - 1)]; }
    char& operator[](int index) { return m_text[std::size_t(index - 1)]; }

    // count bytes from index (clamped to the string; empty past its end).
    AnsiString SubString(int index, int count) const;
    // The position of the first occurrence, 0 when there is none.
    int Pos(const AnsiString& sub) const;
    AnsiString& Delete(int index, int count);
    AnsiString& Insert(const AnsiString& text, int index);
    AnsiString& SetLength(int length);

    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    AnsiString UpperCase() const;
    AnsiString LowerCase() const;

    // The conversions of the library functions (StrToInt, StrToIntDef,
    // StrToFloat); ToInt and ToDouble raise EConvertError.
    int ToInt() const;
    int ToIntDef(int defaultValue) const;
    double ToDouble() const;

    AnsiString& operator+=(const AnsiString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    AnsiString& operator+=(char c)
    {
        m_text += c;
        return *this;
    }
    friend AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.m_text + b.m_text); }
    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const AnsiString& a, const AnsiString& b) { return a.m_text != b.m_text; }
    friend bool operator<(const AnsiString& a, const AnsiString& b) { return a.m_text < b.m_text; }

private:
    std::string m_text;
};

// Comparisons that ignore ASCII case: < 0, 0 or > 0 by the bytes mapped to
// lower case.
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const AnsiString& a, const AnsiString& b);
