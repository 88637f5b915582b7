#pragma once
// Number text in the "C" locale whatever the process locale is: settings
// files and records must read the same under a German locale, where the
// decimal separator would otherwise be a comma.

#include <string>

namespace plat {

// strtod of the text in the C locale; *end (when given) points past the
// number, or at text when there is none (the result is then 0.0).
double parseDoubleC(const char* text, const char** end = nullptr);

// atol of a 32-bit long: leading blanks, a sign, the leading decimal digits;
// a value beyond the range of an int saturates to INT_MIN or INT_MAX, and a
// text without digits gives 0.
int parseInt32C(const char* text);

// printf of one double in the C locale, e.g. formatDoubleC("%f", 0.5) is
// "0.500000". The format takes exactly one double conversion.
std::string formatDoubleC(const char* format, double value);

}  // namespace plat
