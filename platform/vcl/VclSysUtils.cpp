/*
 * Converts between numbers and text with a decimal separator that can be set at run time. The
 * float formats turn a finite double into a Decimal, a string of significant digits with a power
 * of ten, round that string and then cut integer and fraction digits out of it, so the rounding is
 * decimal. FormatFloat also splits its picture into sections and the chosen section into a
 * Picture. The reading functions in plat report failure by returning false and leave the result
 * untouched; StrToInt and StrToFloat turn that into EConvertError.
 */
#include "VclSysUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlatNumber.h"

namespace {

std::atomic<char> g_decimalSeparator{','};

char thousandSeparator()
{
    // Derived from the decimal separator so that the two never coincide: ',' goes with '.', and
    // anything else with ','.
    return plat::decimalSeparator() == ',' ? '.' : ',';
}

// A finite value as 0.digits x 10^exp with the first digit not 0 (digits
// empty for zero).
struct Decimal {
    std::string digits;
    int exp = 0;
    bool negative = false;
};

Decimal decompose(double value)
{
    Decimal d;
    // signbit also catches -0.0; signOf drops that sign again because the digits are empty.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // 18 significant digits hold every double's decimal value closely enough
    // for the 18-digit limit of the formats.
    const std::string e = plat::formatDoubleC("%.17e", std::fabs(value));
    const std::size_t ePos = e.find('e');
    for (std::size_t i = 0; i < ePos; ++i)
        if (std::isdigit(static_cast<unsigned char>(e[i])))
            d.digits += e[i];
    // The printed form has one digit before the point and Decimal has none, hence the + 1: 1234.5
    // prints as 1.2345...e+03 and becomes digits 12345... with exp 4.
    d.exp = std::atoi(e.c_str() + ePos + 1) + 1;
    return d;
}

// Keeps `keep` digits, rounding the rest half away from zero; keep may be 0
// or negative (the value then rounds to 0 or to one unit of that place).
void roundTo(Decimal& d, int keep)
{
    if (d.digits.empty() || keep >= int(d.digits.size()))
        return;
    // The first digit then stands at least two places below the last one kept, so nothing can
    // round up.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // A leading zero takes a carry out of the first digit.
    std::string s = "0" + d.digits;
    // The index shifts by one with the added zero. Take 99.5 kept to 2 digits: s is "0995...", the
    // 5 rounds up, "099" becomes "100", and the result is digits "1" with exp 3, which is 100.
    ++keep;
    const bool up = s[std::size_t(keep)] >= '5';
    s.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (s[std::size_t(i)] == '9') {
            s[std::size_t(i)] = '0';
            --i;
        }
        ++s[std::size_t(i)];
    }
    int exp = d.exp + 1;
    // Drops the added zero when no carry reached it, lowering exp again, and strips trailing
    // zeros.
    std::size_t first = s.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        return;
    }
    exp -= int(first);
    s.erase(0, first);
    s.erase(s.find_last_not_of('0') + 1);
    d.digits = s;
    d.exp = exp;
}

// Positions outside the stored digits read as '0', which supplies the zeros of 1200 (digits "12",
// exp 4) and of 0.05 (digits "5", exp -1).
char digitAt(const Decimal& d, int i)
{
    return i >= 0 && i < int(d.digits.size()) ? d.digits[std::size_t(i)] : '0';
}

std::string integerPart(const Decimal& d)
{
    if (d.digits.empty() || d.exp <= 0)
        return "0";
    std::string s;
    for (int i = 0; i < d.exp; ++i)
        s += digitAt(d, i);
    return s;
}

std::string fractionPart(const Decimal& d, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += d.digits.empty() ? '0' : digitAt(d, d.exp + i);
    return s;
}

// A value that rounded to zero gets no sign, so "-0" is not written.
std::string signOf(const Decimal& d)
{
    return d.negative && !d.digits.empty() ? "-" : "";
}

// Pads the exponent with zeros to minDigits and does not cut a longer one: 5 with four digits and
// a plus sign gives "E+0005".
std::string exponentText(int e, int minDigits, bool plusSign)
{
    std::string digits = std::to_string(std::abs(e));
    if (int(digits.size()) < minDigits)
        digits.insert(0, std::size_t(minDigits) - digits.size(), '0');
    return std::string("E") + (e < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

std::string formatGeneral(double value, int precision, int digits)
{
    precision = std::clamp(precision, 2, 18);
    digits = std::clamp(digits, 0, 4);
    Decimal d = decompose(value);
    roundTo(d, precision);
    if (d.digits.empty())
        return "0";
    const char sep = plat::decimalSeparator();
    std::string out = signOf(d);
    // For values from 1 up, exp is the number of integer digits. With precision 15, 1.5e20 has exp
    // 21 and takes the exponent form "1,5E20"; the power shown is exp - 1 because that form has
    // one digit before the separator.
    if (d.exp > precision || std::fabs(value) < 0.00001) {
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += sep + d.digits.substr(1);
        return out + exponentText(d.exp - 1, digits, false);
    }
    out += integerPart(d);
    // The digits left after the integer part; a negative exp adds the zeros behind the separator:
    // 0.05 has 1 - (-1) = 2 places, "05".
    const int fraction = int(d.digits.size()) - d.exp;
    if (fraction > 0)
        out += sep + fractionPart(d, fraction);
    return out;
}

std::string formatFixed(double value, int precision, int digits)
{
    digits = std::clamp(digits, 0, 18);
    Decimal d = decompose(value);
    if (d.exp > std::clamp(precision, 2, 18))
        return formatGeneral(value, precision, digits);
    // exp + digits is the count of significant digits down to the last decimal: 1234.567 with 2
    // decimals keeps 6 and gives "1234,57".
    roundTo(d, d.exp + digits);
    std::string out = signOf(d) + integerPart(d);
    if (digits > 0)
        out += plat::decimalSeparator() + fractionPart(d, digits);
    return out;
}

std::string formatExponent(double value, int precision, int digits)
{
    precision = std::clamp(precision, 2, 18);
    digits = std::clamp(digits, 0, 4);
    Decimal d = decompose(value);
    roundTo(d, precision);
    std::string out = signOf(d);
    out += digitAt(d, 0);
    out += plat::decimalSeparator();
    for (int i = 1; i < precision; ++i)
        out += digitAt(d, i);
    // Zero has no digits and exp 0, so its exponent is written as 0 and not as -1.
    return out + exponentText(d.digits.empty() ? 0 : d.exp - 1, digits, true);
}

AnsiString notAnInteger(const AnsiString& text)
{
    return "'" + text + "' ist keine gültige ganze Zahl";
}

AnsiString notAFloat(const AnsiString& text)
{
    return "'" + text + "' ist keine gültige Gleitkommazahl";
}

// One section of a FormatFloat picture, split into its parts.
struct Picture {
    std::string prefix, suffix;
    int intZeros = 0;    // '0' places from the first '0' to the decimal point
    bool grouping = false;
    int fracMin = 0;     // up to the last '0' after the decimal point
    int fracMax = 0;     // every place after the decimal point
};

// Text goes to the prefix until the first place or point, then to the suffix. The suffix is
// emptied at each further place, so just the text after the last one remains and text between
// places is dropped.
Picture parsePicture(const std::string& section)
{
    Picture p;
    bool seenPlace = false, afterPoint = false, firstZero = false;
    std::string* literal = &p.prefix;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = section.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? section.size() : end;
            *literal += section.substr(i + 1, stop - i - 1);
            i = stop;
        } else if (c == '0' || c == '#') {
            seenPlace = true;
            literal = &p.suffix;
            p.suffix.clear();
            if (afterPoint) {
                ++p.fracMax;
                if (c == '0')
                    p.fracMin = p.fracMax;
            } else {
                if (c == '0')
                    firstZero = true;
                // Once a '0' was seen, a later '#' counts as well: "0##" demands three integer
                // digits.
                if (firstZero)
                    ++p.intZeros;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            seenPlace = true;
            literal = &p.suffix;
            p.suffix.clear();
        } else if (c == ',' && !afterPoint) {
            if (seenPlace)
                p.grouping = true;
        } else {
            *literal += c;
        }
    }
    return p;
}

// Semicolons inside quotes do not split. The quotes stay in the sections, because parsePicture
// needs them to tell literal text from places.
std::vector<std::string> splitSections(const std::string& format)
{
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

}  // namespace

namespace plat {

char decimalSeparator()
{
    return g_decimalSeparator.load();
}

void setDecimalSeparator(char separator)
{
    g_decimalSeparator.store(separator);
}

bool tryStrToInt(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a hex prefix without digits is no number, nor is an empty text.
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude cannot overflow 64 bits however long the text is.
        if (magnitude > int64_t(UINT32_MAX))
            return false;
    }
    int64_t v = negative ? -magnitude : magnitude;
    // Hex text spells the 32 bits themselves: "$FFFFFFFF" is -1.
    if (base == 16 && !negative && v > INT_MAX)
        v = int64_t(int32_t(uint32_t(v)));
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

bool tryStrToFloat(const std::string& text, double& value)
{
    const char sep = decimalSeparator();
    std::size_t i = 0, n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ')
        --n;
    // The text is rewritten with '.' for parseDoubleC. No other separator is taken: while ',' is
    // set, "1.234,5" fails at the '.'.
    std::string c;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        c += text[i++];
    int digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
        c += text[i++], ++digits;
    if (i < n && text[i] == sep) {
        c += '.';
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            c += text[i++], ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            c += text[i++];
        int expDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            c += text[i++], ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const double v = parseDoubleC(c.c_str());
    // Refuses a number that lies beyond the range of double and parses as infinity.
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

}  // namespace plat

AnsiString IntToStr(int value)
{
    return AnsiString(std::to_string(value));
}

AnsiString IntToStr(int64_t value)
{
    return AnsiString(std::to_string(value));
}

int StrToInt(const AnsiString& text)
{
    int value = 0;
    if (!plat::tryStrToInt(text.std(), value))
        throw EConvertError(notAnInteger(text));
    return value;
}

int StrToIntDef(const AnsiString& text, int defaultValue)
{
    int value = 0;
    return plat::tryStrToInt(text.std(), value) ? value : defaultValue;
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    switch (format) {
    case ffFixed:
        return formatFixed(value, precision, digits);
    case ffExponent:
        return formatExponent(value, precision, digits);
    case ffGeneral:
        break;
    }
    return formatGeneral(value, precision, digits);
}

AnsiString FloatToStr(double value)
{
    return FloatToStrF(value, ffGeneral, 15, 0);
}

AnsiString FormatFloat(const AnsiString& format, double value)
{
    if (format.IsEmpty() || !std::isfinite(value))
        return FloatToStr(value);
    const std::vector<std::string> sections = splitSections(format.std());
    std::string section = sections[0];
    bool showSign = value < 0;
    // The negative section brings its own sign or brackets, so no '-' is added. An empty section
    // falls back to the first.
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
        section = sections[1];
        showSign = false;
    } else if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
        section = sections[2];
    }
    const Picture p = parsePicture(section);
    Decimal d = decompose(value);
    // With ',' as separator, -1234.5 and "0.00;(#,##0.00)" take the second section, round to 4 + 2
    // digits, group "1234" into "1.234" and give "(1.234,50)".
    roundTo(d, d.exp + p.fracMax);
    std::string integer = integerPart(d);
    // A picture without a '0' before the point shows no integer zero: 0.5 with "#.##" gives ",5".
    if (integer == "0" && p.intZeros == 0)
        integer.clear();
    if (int(integer.size()) < p.intZeros)
        integer.insert(0, std::size_t(p.intZeros) - integer.size(), '0');
    if (p.grouping) {
        // Goes from right to left, so that an inserted separator does not shift the places still
        // to come.
        for (int at = int(integer.size()) - 3; at > 0; at -= 3)
            integer.insert(std::size_t(at), 1, thousandSeparator());
    }
    std::string fraction = fractionPart(d, p.fracMax);
    while (int(fraction.size()) > p.fracMin && fraction.back() == '0')
        fraction.pop_back();
    std::string out = p.prefix;
    // -0.001 with "0.00" rounds to no digits and is written "0,00" without a sign.
    if (showSign && !d.digits.empty())
        out += '-';
    out += integer;
    if (!fraction.empty())
        out += plat::decimalSeparator() + fraction;
    return out + p.suffix;
}

double StrToFloat(const AnsiString& text)
{
    double value = 0;
    if (!plat::tryStrToFloat(text.std(), value))
        throw EConvertError(notAFloat(text));
    return value;
}
