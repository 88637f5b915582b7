#pragma once
// Exceptions and the number conversions of the class library.
//
// Numbers are written and read with the class library's decimal separator,
// plat::decimalSeparator(), which starts as ',' for the program's German
// users. The process's own numeric locale stays "C"; these functions never
// depend on it.

#include <cstdint>

#include "VclAnsiString.h"
#include "VclObject.h"

// The base of the exceptions the class library raises; its Message is the
// text shown to the user when nothing catches it earlier.
class Exception : public TObject {
    VCL_CLASS(Exception, TObject)

public:
    explicit Exception(const AnsiString& message) : m_message(message) {}
    const AnsiString& GetMessage() const { return m_message; }
    void SetMessage(const AnsiString& message) { m_message = message; }

private:
    AnsiString m_message;
};

#define VCL_EXCEPTION(Name, Base)                                      \
    class Name : public Base {                                         \
        VCL_CLASS(Name, Base)                                          \
                                                                       \
    public:                                                            \
        explicit Name(const AnsiString& message) : Base(message) {}    \
    }

VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EOleError, Exception);
// Index out of range or a refused duplicate in a string list.
VCL_EXCEPTION(EStringListError, Exception);
// A bitmap that cannot be read or made.
VCL_EXCEPTION(EInvalidGraphic, Exception);

AnsiString IntToStr(int value);
AnsiString IntToStr(int64_t value);
// Optional blanks, a sign and decimal digits, or '$' / "0x" and hex digits;
// anything else, or a value outside int, raises EConvertError.
int StrToInt(const AnsiString& text);
int StrToIntDef(const AnsiString& text, int defaultValue);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed };

// ffFixed: digits decimals (0 to 18); a value with more integer digits than
// precision is written as ffGeneral writes it in exponent form.
// ffGeneral: the shortest of fixed or exponent form with precision
// significant digits (2 to 18), trailing zeros dropped; the exponent form
// ("1,5E20", "1E-7") when there are more integer digits than precision or the
// value is below 0.00001, its exponent at least digits (0 to 4) long.
// ffExponent: "d,ddd...E+dddd" with precision digits and at least digits
// exponent digits.
// Decimal digits are rounded half away from zero.
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// ffGeneral with 15 digits.
AnsiString FloatToStr(double value);
// A picture of '0' (a digit always shown), '#' (a digit shown when needed),
// one '.' (the decimal separator) and ',' (thousands grouping with '.'
// beside the ',' separator); other characters and "..." or '...' quoted
// texts before the first and after the last place are copied. Up to three sections split by ';' serve positive,
// negative and zero values.
AnsiString FormatFloat(const AnsiString& format, double value);
// Blanks around a sign, digits with at most one decimal separator and an
// optional exponent; anything else raises EConvertError.
double StrToFloat(const AnsiString& text);

namespace plat {

// The separator of the number conversions above: ',' until set.
char decimalSeparator();
void setDecimalSeparator(char separator);

// The conversions without exceptions: false for text that is no number.
bool tryStrToInt(const std::string& text, int& value);
bool tryStrToFloat(const std::string& text, double& value);

}  // namespace plat
