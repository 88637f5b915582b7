/*
 * Implements a string whose positions count from 1 on top of a std::string that counts from 0, so
 * each index is shifted by one on the way in or out. Delete, Insert and SetLength change the
 * string and return it for chaining; the other methods return new values. Number conversions are
 * passed on to the VclSysUtils functions.
 */
#include "VclAnsiString.h"

#include <algorithm>

#include "PlatAscii.h"
#include "VclSysUtils.h"

AnsiString::AnsiString(int value) : m_text(IntToStr(value).std()) {}

AnsiString::AnsiString(double value) : m_text(FloatToStr(value).std()) {}

AnsiString AnsiString::SubString(int index, int count) const
{
    if (index < 1)
        index = 1;
    // substr throws when it starts past the end, so that case gives an empty string here. A count
    // that is too long is cut: "hello" from 3 with count 9 gives "llo".
    if (count <= 0 || std::size_t(index) > m_text.size())
        return AnsiString();
    return AnsiString(m_text.substr(std::size_t(index - 1), std::size_t(count)));
}

int AnsiString::Pos(const AnsiString& sub) const
{
    // find would report an empty text at 0, which would come out as position 1.
    if (sub.IsEmpty())
        return 0;
    const std::size_t at = m_text.find(sub.m_text);
    return at == std::string::npos ? 0 : int(at) + 1;
}

AnsiString& AnsiString::Delete(int index, int count)
{
    if (index >= 1 && count > 0 && std::size_t(index) <= m_text.size())
        m_text.erase(std::size_t(index - 1), std::size_t(count));
    return *this;
}

AnsiString& AnsiString::Insert(const AnsiString& text, int index)
{
    // Length() + 1 means append, so index 99 on "abc" becomes 4.
    index = std::clamp(index, 1, Length() + 1);
    m_text.insert(std::size_t(index - 1), text.m_text);
    return *this;
}

AnsiString& AnsiString::SetLength(int length)
{
    // Growing fills with NUL bytes; a negative length empties the string.
    m_text.resize(std::size_t(std::max(length, 0)));
    return *this;
}

// Blanks here are every byte up to the space, as the library trims them.
AnsiString AnsiString::Trim() const
{
    return TrimLeft().TrimRight();
}

AnsiString AnsiString::TrimLeft() const
{
    std::size_t i = 0;
    while (i < m_text.size() && static_cast<unsigned char>(m_text[i]) <= ' ')
        ++i;
    return AnsiString(m_text.substr(i));
}

AnsiString AnsiString::TrimRight() const
{
    std::size_t n = m_text.size();
    while (n > 0 && static_cast<unsigned char>(m_text[n - 1]) <= ' ')
        --n;
    return AnsiString(m_text.substr(0, n));
}

AnsiString AnsiString::UpperCase() const
{
    std::string s = m_text;
    for (char& c : s)
        c = plat::upperAscii(c);
    return AnsiString(std::move(s));
}

AnsiString AnsiString::LowerCase() const
{
    std::string s = m_text;
    for (char& c : s)
        c = plat::lowerAscii(c);
    return AnsiString(std::move(s));
}

int AnsiString::ToInt() const
{
    return StrToInt(*this);
}

int AnsiString::ToIntDef(int defaultValue) const
{
    return StrToIntDef(*this, defaultValue);
}

double AnsiString::ToDouble() const
{
    return StrToFloat(*this);
}

int AnsiCompareText(const AnsiString& a, const AnsiString& b)
{
    const std::string& x = a.std();
    const std::string& y = b.std();
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII. If the common part is
        // equal the shorter text comes first: "ab" against "ABC" gives -1.
        const unsigned char p = static_cast<unsigned char>(plat::lowerAscii(x[i]));
        const unsigned char q = static_cast<unsigned char>(plat::lowerAscii(y[i]));
        if (p != q)
            return p < q ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

bool SameText(const AnsiString& a, const AnsiString& b)
{
    return a.Length() == b.Length() && AnsiCompareText(a, b) == 0;
}
