/*
 * Turns an edit's text into a bounded number, writing a corrected text back, and computes single
 * pixels of a resized square image on demand. The two helpers keep no state and do not depend on
 * each other.
 */
#include "EditSampling.h"

#include <algorithm>

#include "VclStdCtrls.h"
#include "VclSysUtils.h"

namespace GH {

bool readClampedInt(TCustomEdit* edit, int& value, int minimum, int maximum, int fallback)
{
    const AnsiString text = edit->GetText();
    auto replace = [edit](int shown) {
        edit->SetText(IntToStr(shown));
        edit->SetModified(true);
    };
    int read = 0;
    bool readable = true;
    // These texts count as 0 without a conversion and stay as typed unless 0 itself lies outside
    // the range.
    if (text != "" && text != "-" && text != "-0") {
        try {
            read = StrToInt(text);
        } catch (const EConvertError&) {
            readable = false;
        }
    }
    if (!readable) {
        read = fallback;
        replace(fallback);
    } else {
        if (read < minimum) {
            read = minimum;
            replace(minimum);
        }
        // Tested after the minimum has been applied, so the maximum wins if the two bounds cross.
        if (read > maximum) {
            read = maximum;
            replace(maximum);
        }
    }
    value = read;
    return edit->GetModified();
}

uint8_t sampleScaled(int x, int y, double scale, const uint8_t* image, int n)
{
    if (n < 1)
        return 0;
    auto at = [image, n](int64_t col, int64_t row) { return int64_t(image[row * n + col]); };
    if (scale == 1.0) {
        if (x < 0 || y < 0 || x >= n || y >= n)
            return 0;
        return uint8_t(at(x, y));
    }
    if (scale > 1.0) {
        const double sx = x / scale, sy = y / scale;
        auto limit = [n](int64_t v) { return v >= n ? int64_t(n - 1) : v; };
        // At scale 2, x = 3 gives sx 1.5: columns 1 and 2 with equal weight. Past the last column
        // the limit repeats the edge pixel.
        const int64_t x0 = limit(int64_t(sx)), y0 = limit(int64_t(sy));
        const int64_t x1 = limit(int64_t(sx + 1)), y1 = limit(int64_t(sy + 1));
        const double fx = sx - double(int64_t(sx)), fy = sy - double(int64_t(sy));
        int64_t sum = 0;
        auto add = [&](int64_t col, int64_t row, double weight) {
            if (col >= 0 && row >= 0)
                sum += at(col, row) * int64_t(weight * 256);
        };
        add(x0, y0, (1 - fx) * (1 - fy));
        add(x1, y0, fx * (1 - fy));
        add(x0, y1, (1 - fx) * fy);
        add(x1, y1, fx * fy);
        return uint8_t(sum / 256);
    }
    // At scale 0.5, x = 1 covers source columns 2 and 3. The end of one box is the start of the
    // next, so neighbouring boxes neither overlap nor leave a gap.
    const int64_t x0 = std::max<int64_t>(int64_t(x / scale + 0.5), 0);
    const int64_t y0 = std::max<int64_t>(int64_t(y / scale + 0.5), 0);
    const int64_t x1 = std::min<int64_t>(int64_t((x + 1) / scale + 0.5), n);
    const int64_t y1 = std::min<int64_t>(int64_t((y + 1) / scale + 0.5), n);
    int64_t sum = 0, count = 0;
    for (int64_t row = y0; row < y1; ++row)
        for (int64_t col = x0; col < x1; ++col) {
            sum += at(col, row);
            ++count;
        }
    return count > 0 ? uint8_t(sum / count) : 0;
}

}  // namespace GH
