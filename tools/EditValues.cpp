/*
 * Converts the edit's text with strtoll, whose leniency is narrowed by checks of the first and
 * last characters. The result is forced into the range, and the text is replaced only when it no
 * longer matches the value handed out.
 */
#include "EditValues.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "VclStdCtrls.h"

bool readClampedInt(TCustomEdit* edit, int minimum, int maximum, int fallback, int& value)
{
    const std::string text = edit->GetText().c_str();
    bool rewrite = false;
    if (text.empty() || text == "-" || text == "-0") {
        value = 0;
    } else {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        const bool whole = end != text.c_str() && *end == '\0' && text[0] != ' ' && text[0] != '+';
        if (!whole) {
            value = fallback;
            rewrite = true;
        } else if (errno == ERANGE) {
            value = text[0] == '-' ? minimum : maximum;
            rewrite = true;
        } else {
            value = v < minimum ? minimum : v > maximum ? maximum : int(v);
            rewrite = v < minimum || v > maximum;
        }
    }
    // Catches a 0 from empty text or a fallback that lies outside the range: with minimum 1, an
    // empty edit yields 1 and shows it.
    if (value < minimum || value > maximum) {
        value = value < minimum ? minimum : maximum;
        rewrite = true;
    }
    if (rewrite) {
        edit->SetText(std::to_string(value).c_str());
        edit->SetModified(true);
    }
    return edit->GetModified();
}
