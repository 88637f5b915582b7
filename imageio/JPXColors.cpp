// The sidecar colour renderer: Bitmap24 and the correction pipeline of JPX.
// Most corrections build a 256-entry table once and look every byte up;
// red-eye (inside its rectangles) and the convolution compute per pixel.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Bitmap24.h"
#include "GException.h"
#include "JPX.h"
#include "PixMapARGB32.h"

namespace {

using Table = uint8_t[256];

// Fractions are cut, not rounded: 254.9 gives 254. The first test is negated so that NaN becomes
// 0.
uint8_t clampByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return uint8_t(v);
}

// The quadratic curve through 0 and 255 of the gamma table and the colour
// correction: x = amount * 0.8 / 32768 + 1.
void makeCurveTable(int amount, Table table)
{
    // At amount 0, x is 1, the square term vanishes and i * 127 / 127 leaves the byte as it is. At
    // 32767, x is about 1.8 and 128 becomes 230; at -32768 it is 0.2 and 128 becomes 25. Strong
    // amounts push some results out of range, such as 50 at -32768, which falls below 0 and is
    // held there by clampByte.
    const double x = amount * 0.8 / 32768 + 1;
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(std::trunc(double(i) * i * (1 - x) / 127 + i * (255 * x - 128) / 127));
}

struct P2 {
    double x = 0;
    double y = 0;
};

// The contrast curve: a cubic Bezier from (0, 0) to (255, 255), walked in
// steps of 1/256 of its parameter while the table is filled in order. The
// parameter is held at the curve's end (x = 255), which only a contrast far
// outside -32768..32767 could walk past.
class BezierWalk {
public:
    BezierWalk(const P2& p1, const P2& p2) : m_p{P2(), p1, p2, P2{255, 255}} {}

    // Between two samples the value is interpolated and the walk's state
    // (parameter and previous sample) stays as it was before the call.
    double valueAt(int i)
    {
        // The walk only moves forward, so i has to rise from call to call. The parameter is
        // remembered so that an overshoot can be undone.
        const double t = m_t;
        if (i > m_previous.x)
            advance();
        P2 p = point();
        // The parameter never passes the curve's end, where x is 255.
        while (i > std::trunc(p.x) && m_t < 1.0) {
            advance();
            p = point();
        }
        // The sample jumped over i, so the value is taken on the line from the last kept sample to
        // this one, and the parameter goes back so that the next i can meet this sample again.
        // With samples at x = 10.8 and 12.2, i = 11 is interpolated and i = 12 takes the second
        // sample.
        if (i < std::trunc(p.x)) {
            m_t = t;
            // Equal x would divide by zero below.
            if (p.x == m_previous.x)
                return p.y;
            return m_previous.y + (p.y - m_previous.y) * (i - m_previous.x) / (p.x - m_previous.x);
        }
        m_previous = p;
        return p.y;
    }

private:
    // 1/256 is exact in binary, so 256 steps land on 1.0 exactly.
    void advance() { m_t = std::min(m_t + 1.0 / 256, 1.0); }
    P2 point() const
    {
        const double t = m_t, u = 1 - m_t;
        // The four weights add up to 1; at parameter 1 the last stands alone and the point is
        // exactly (255, 255).
        const double c[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
        P2 r;
        for (int k = 0; k < 4; ++k) {
            r.x += c[k] * m_p[k].x;
            r.y += c[k] * m_p[k].y;
        }
        return r;
    }

    P2 m_p[4];
    double m_t = 0;
    P2 m_previous;
};

void makeContrastTable(int a, Table table)
{
    P2 p1, p2;
    // A positive a moves the handles sideways into an S that darkens low bytes and lightens high
    // ones: at 16384 they are (127.5, 0) and (127.5, 255), and 75 becomes 39. Otherwise they move
    // up and down, which flattens the middle: at -16384, 39 becomes 75.
    if (a > 0) {
        p1 = P2{a * 255.0 / 32768, 0};
        p2 = P2{255 - p1.x, 255};
    } else {
        // Converted to double before the sign change, because the lowest int has no positive
        // counterpart.
        p1 = P2{0, -double(a) * 255 / 32768};
        p2 = P2{255, 255 - p1.y};
    }
    BezierWalk walk(p1, p2);
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(std::trunc(walk.valueAt(i)));
}

void makeBrightnessTable(int a, Table table)
{
    // Brightening shrinks the distance to 256, darkening scales the byte itself: at 16384, 100
    // becomes 50 + 128 = 178, at -16384 it becomes 50.
    const double x = a / 32768.0 + 1;
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(std::trunc(x > 1 ? i * (2 - x) + (x - 1) * 256 : x * i));
}

// 0 below lo, 255 from hi, linear between; lo and hi within 0..255, lo < hi.
void makeRangeTable(int lo, int hi, Table table)
{
    // With lo 50 and hi 200, 100 becomes 50 * 255 / 150 = 85. The rule lo < hi keeps the divisor
    // above zero.
    for (int i = 0; i < 256; ++i)
        table[i] = i < lo ? 0 : i >= hi ? 255 : uint8_t((i - lo) * 255 / (hi - lo));
}

// Truncated toward zero and saturated to the int range.
int truncSaturated(double v)
{
    // The clamp comes before the conversion, which would be undefined for a product beyond the int
    // range.
    return int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

void makeIdentity(Table table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(i);
}

// Levels ranges reach outside the tables' 0..255 only by a bad file: they
// are clamped into it.
int clampLevel(int v)
{
    return std::clamp(v, 0, 255);
}

void levels(const JPX& jpx, Bitmap24& bitmap)
{
    // Without auto level a single range, the blue one, serves the three channels. An empty range
    // or one that already spans 0..255 leaves the bitmap alone.
    if (!jpx.useAutoLevel) {
        const int lo = clampLevel(jpx.alBMin), hi = clampLevel(jpx.alBMax);
        if (!jpx.useAutoContrast || lo >= hi || (lo <= 0 && hi >= 255))
            return;
        Table table;
        makeRangeTable(lo, hi, table);
        bitmap.applyTable(table);
        return;
    }
    // The rows follow the byte order blue, green, red. In this branch a low end outside 0..255 or
    // an empty range gives that channel the identity table; only the high end is capped.
    const int ranges[3][2] = {{jpx.alBMin, jpx.alBMax}, {jpx.alGMin, jpx.alGMax}, {jpx.alRMin, jpx.alRMax}};
    uint8_t tables[3][256];
    for (int k = 0; k < 3; ++k) {
        const int lo = ranges[k][0], hi = std::min(ranges[k][1], 255);
        if (lo >= 0 && lo <= 255 && lo < hi)
            makeRangeTable(lo, hi, tables[k]);
        else
            makeIdentity(tables[k]);
    }
    bitmap.applyChannelTables(tables);
}

// Scales a channel so that the target's value x lands on the target's mean m. For a target of red
// 200, green 100 and blue 150 the mean is 150: red 200 and green 100 both become 150, and the
// target colour turns grey.
void balanceTable(int x, int m, Table table)
{
    for (int i = 0; i < 256; ++i) {
        // The shift form makes m = 255 an exact identity, 256 * i >> 8, so a white target changes
        // nothing. The case x = 0 is split off because the last formula divides by x.
        if (x >= 255)
            table[i] = uint8_t(((m < 255 ? m + 1 : 256) * i) >> 8);
        else if (x == 0)
            table[i] = 0;
        else
            table[i] = clampByte(std::trunc(double(m) * i / x));
    }
}

// Blue's table from the target's blue, red's from its red (c0 is blue).
void whiteBalance(uint32_t target, Bitmap24& bitmap)
{
    const int r = (target >> 16) & 255, g = (target >> 8) & 255, b = target & 255;
    const int m = (r + g + b) / 3;
    uint8_t tables[3][256];
    balanceTable(b, m, tables[0]);
    balanceTable(r, m, tables[2]);
    balanceTable(g, m, tables[1]);
    bitmap.applyChannelTables(tables);
}

// Shares the strength s between two channels according to the angle b, with weights that add up to
// 1; the third keeps amount 0, whose curve is the identity. An angle of 4369 gives blue a fifth
// and red four fifths, -4369 gives green a fifth and red four fifths, and 26214 gives blue four
// fifths and green a fifth.
void colorCorrection(int s, int b, Bitmap24& bitmap)
{
    const double k = 1.0 / 21845;
    int amounts[3] = {0, 0, 0};
    if (b < -21845) {
        const double g = (-21845.0 - b) * k;
        amounts[0] = truncSaturated(s * g);
        amounts[1] = truncSaturated(s * (1 - g));
    } else if (b > 21845) {
        const double g = 1 - (double(b) - 21845) * k;
        amounts[0] = truncSaturated(s * g);
        amounts[1] = truncSaturated(s * (1 - g));
    } else if (b > -21845 && b < 0) {
        const double h = -double(b) * k;
        amounts[1] = truncSaturated(s * h);
        amounts[2] = truncSaturated(s * (1 - h));
    } else {
        const double h = b * k;
        amounts[0] = truncSaturated(s * h);
        amounts[2] = truncSaturated(s * (1 - h));
    }
    uint8_t tables[3][256];
    for (int c = 2; c >= 0; --c)
        makeCurveTable(amounts[c], tables[c]);
    bitmap.applyChannelTables(tables);
}

// The gradient through the three anchors, linear between them.
struct SepiaGradient {
    uint8_t bytes[768 * 3];
    SepiaGradient()
    {
        static const int anchors[3][3] = {{250, 249, 250}, {84, 139, 180}, {0, 14, 34}};
        for (int x = 0; x < 768; ++x) {
            for (int c = 0; c < 3; ++c) {
                int v;
                // Adding half the divisor rounds to the nearest value. At x = 192 the blue byte is
                // (250 * 192 + 84 * 192 + 192) / 384 = 167. Both halves have the middle anchor at
                // their joint, so there is no step.
                if (x <= 384)
                    v = (anchors[0][c] * (384 - x) + anchors[1][c] * x + 192) / 384;
                else
                    v = (anchors[1][c] * (767 - x) + anchors[2][c] * (x - 384) + 191) / 383;
                bytes[x * 3 + c] = uint8_t(v);
            }
        }
    }
};

}  // namespace

const uint8_t* jpx::sepiaGradient()
{
    // Built on the first call and kept until the program ends, so the returned pointer may be
    // held.
    static const SepiaGradient gradient;
    return gradient.bytes;
}

// Bitmap24 ------------------------------------------------------------------

void Bitmap24::allocate()
{
    if (m_width < 0 || m_height < 0)
        throw GExNoMemory();
    const int64_t bytes = strideFor(m_width) * m_height;
    if (bytes > int64_t(1) << 40)
        throw GExNoMemory();
    // At least one byte is requested, so a null pointer can only mean failure, even for an empty
    // bitmap.
    m_pixels = static_cast<uint8_t*>(std::calloc(bytes ? size_t(bytes) : 1, 1));
    if (!m_pixels)
        throw GExNoMemory();
}

Bitmap24::Bitmap24(int width, int height, const unsigned* pixels) : m_width(width), m_height(height)
{
    allocate();
    const auto* src = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* s = src + int64_t(y) * m_width * 4;
        // Rows are kept bottom-up: the buffer's top row goes into the last one. removeRedEye
        // relies on this order. The fourth source byte is dropped.
        uint8_t* d = row(m_height - 1 - y);
        for (int x = 0; x < m_width; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

Bitmap24::Bitmap24(const PixMapARGB32& map)
    : Bitmap24(map.width(), map.height(), reinterpret_cast<const unsigned*>(map.pixels()))
{
}

Bitmap24::Bitmap24(const Bitmap24& other) : m_width(other.m_width), m_height(other.m_height)
{
    allocate();
    // Equal widths give equal strides, so one block copy is enough.
    std::memcpy(m_pixels, other.m_pixels, size_t(stride() * m_height));
}

Bitmap24::~Bitmap24()
{
    std::free(m_pixels);
}

void Bitmap24::toBuffer(unsigned* pixels) const
{
    auto* dst = reinterpret_cast<uint8_t*>(pixels);
    for (int y = 0; y < m_height; ++y) {
        // The same flip as on the way in brings the rows back to top-down.
        const uint8_t* s = row(m_height - 1 - y);
        uint8_t* d = dst + int64_t(y) * m_width * 4;
        for (int x = 0; x < m_width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0;
        }
    }
}

void Bitmap24::toPixMap(PixMapARGB32& map) const
{
    // The map must have the bitmap's size, since only the bitmap's own width and height are used.
    // toBuffer sets the fourth byte to 0, so the 255 has to be written after it.
    toBuffer(reinterpret_cast<unsigned*>(map.pixels()));
    uint8_t* p = map.pixels();
    for (int64_t i = 0, n = int64_t(m_width) * m_height; i < n; ++i)
        p[i * 4 + 3] = 255;
}

void Bitmap24::applyTable(const uint8_t table[256])
{
    for (int r = 0; r < m_height; ++r) {
        uint8_t* p = row(r);
        // Channels share one table, so the row is treated as width * 3 plain bytes; anything
        // beyond them up to the stride stays untouched.
        for (int64_t i = 0, n = int64_t(m_width) * 3; i < n; ++i)
            p[i] = table[p[i]];
    }
}

void Bitmap24::applyChannelTables(const uint8_t tables[3][256])
{
    for (int r = 0; r < m_height; ++r) {
        uint8_t* p = row(r);
        for (int x = 0; x < m_width; ++x, p += 3) {
            p[0] = tables[0][p[0]];
            p[1] = tables[1][p[1]];
            p[2] = tables[2][p[2]];
        }
    }
}

bool Bitmap24::removeRedEye(int left, int top, int right, int bottom)
{
    // right and bottom are not processed themselves but must still lie inside the bitmap.
    if (!(left < right && left >= 0 && right < m_width && top < bottom && top >= 0 && bottom < m_height))
        return false;
    const int cx = (left + right) / 2;
    // Picture row y is stored as row m_height - 1 - y, so rows top to bottom - 1 become m_height -
    // bottom to m_height - top - 1. The centre is worked out in those stored rows.
    const int cy = ((m_height - bottom) + (m_height - top)) / 2;
    const double A = double(cx - left) * (cx - left);
    const double B = double(cy - (m_height - top)) * (cy - (m_height - top));
    // A rectangle one pixel wide, left 10 and right 11, has its centre at 10, so A is 0 and the
    // distance would divide by zero.
    if (A == 0 || B == 0)
        return false;
    for (int r = m_height - bottom; r < m_height - top; ++r) {
        uint8_t* p = row(r) + int64_t(left) * 3;
        for (int x = left; x < right; ++x, p += 3) {
            // 0 at the centre and 1 on the ellipse that fits the rectangle; the corners outside it
            // keep their colour.
            const double d = std::sqrt(double(x - cx) * (x - cx) / A + double(r - cy) * (r - cy) / B);
            if (d >= 1)
                continue;
            const int c0 = p[0], c1 = p[1], c2 = p[2];
            const int m = std::min({c0, c1, c2});
            // The channels are drawn toward the smallest one, fully at the centre and fading to
            // the old colour at the rim. Green is derived from the new blue, so n0 has to come
            // before n1. At the centre blue 60, green 50, red 200 becomes 54, 52, 80; halfway out
            // red is 140.
            const int n0 = int((m + 0.4 * (c0 - m)) * (1 - d) + c0 * d);
            const int n2 = int((m + 0.2 * (c2 - m)) * (1 - d) + c2 * d);
            const int n1 = int((m + 0.5 * (n0 - m)) * (1 - d) + c1 * d);
            p[0] = clampByte(n0);
            p[1] = clampByte(n1);
            p[2] = clampByte(n2);
        }
    }
    return true;
}

void Bitmap24::blackWhite()
{
    for (int r = 0; r < m_height; ++r) {
        uint8_t* p = row(r);
        for (int x = 0; x < m_width; ++x, p += 3) {
            // The weights add up to 256, so white stays 255 after the shift.
            const uint8_t g = uint8_t((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
            p[0] = p[1] = p[2] = g;
        }
    }
}

void Bitmap24::sepia(const uint8_t* gradient)
{
    for (int r = 0; r < m_height; ++r) {
        uint8_t* p = row(r);
        for (int x = 0; x < m_width; ++x, p += 3) {
            // The weights add up to 768: black gives 0 and white 765, so g runs from 767 at the
            // dark end down to 2.
            const int i = (87 * p[0] + 450 * p[1] + 231 * p[2]) >> 8;
            const int g = 767 - i;
            if (g < 0 || g > 767)
                continue;
            p[0] = gradient[g * 3];
            p[1] = gradient[g * 3 + 1];
            p[2] = gradient[g * 3 + 2];
        }
    }
}

void Bitmap24::blurSharpen(int v)
{
    // The upper limit matters: at 32768, q would be 1, its fraction 0, and nothing would be
    // sharpened.
    v = std::clamp(v, -32768, 32767);
    const int s = v <= 0 ? 3 : 0;
    // Only blurring widens the kernel: -32768 gives e = 3 and 9 x 9 cells, while sharpening keeps
    // e at 0 and 3 x 3.
    const int e = std::abs(s * v) >> 15;
    const int n = 2 * e + 3;
    const float q = float(std::abs(v) * (s + 1)) / 32768.0f;
    const float f = q - std::floor(q);
    double ring, centre, inner;
    if (v <= 0) {
        // The divisor is the sum of (n - 2) * (n - 2) inner cells of 1 and 4n - 4 ring cells of f,
        // so the weights add up to 1 and flat areas away from the border keep their brightness. At
        // -4096, f is 0.5 and the divisor 5: centre 0.2, ring 0.1. At -16384, n is 5 and f is 0, a
        // plain mean of 3 x 3.
        const double divisor = double((n - 2) * (n - 2)) + double(4 * n - 4) * double(f);
        ring = double(f) / divisor;
        centre = inner = 1.0 / divisor;
    } else {
        // Eight neighbours of -f and a centre of 1 + 8f also add up to 1: at 16384 they are -0.5
        // and 5.
        ring = -double(f);
        centre = 1.0 + 8.0 * double(f);
        inner = 0;
    }
    std::vector<double> weights(size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const bool onRing = i == 0 || j == 0 || i == n - 1 || j == n - 1;
            weights[size_t(i) * n + j] = onRing ? ring : (i == e + 1 && j == e + 1) ? centre : inner;
        }
    // The sums need unchanged neighbours, so they read from a copy. If the copy cannot be
    // allocated, the exception leaves before a pixel is written.
    const Bitmap24 source(*this);
    for (int r = 0; r < m_height; ++r) {
        uint8_t* out = row(r);
        for (int x = 0; x < m_width; ++x, out += 3) {
            double sum[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i) {
                // e + 1 is the kernel's middle index, so i = e + 1 is the pixel's own row.
                // Neighbours outside the bitmap are skipped.
                const int rr = r + i - (e + 1);
                if (rr < 0 || rr >= m_height)
                    continue;
                const uint8_t* src = source.row(rr);
                for (int j = 0; j < n; ++j) {
                    const int xx = x + j - (e + 1);
                    if (xx < 0 || xx >= m_width)
                        continue;
                    const double w = weights[size_t(i) * n + j];
                    const uint8_t* p = src + int64_t(xx) * 3;
                    sum[0] += w * p[0];
                    sum[1] += w * p[1];
                    sum[2] += w * p[2];
                }
            }
            // Sharpening can take a sum below 0 or above 255, so the clamp is needed.
            out[0] = clampByte(std::trunc(sum[0]));
            out[1] = clampByte(std::trunc(sum[1]));
            out[2] = clampByte(std::trunc(sum[2]));
        }
    }
}

// JPX::applyColors ------------------------------------------------------------

void JPX::applyColors(Bitmap24& bitmap) const
{
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        return;
    for (int i = 0; i < redEyeRects.count(); ++i) {
        const ClipRect& r = *redEyeRects[i];
        // A rectangle that does not fit the bitmap is refused there and simply passed over.
        bitmap.removeRedEye(r.left, r.top, r.right, r.bottom);
    }
    if (useColorPalette) {
        if (paletteKind == jpx::kPaletteBlackWhite)
            bitmap.blackWhite();
        else if (paletteKind == jpx::kPaletteSepia)
            bitmap.sepia(jpx::sepiaGradient());
    }
    if (useAutoLevel || useAutoContrast)
        levels(*this, bitmap);
    if (doWhiteBalance)
        whiteBalance(whiteBalanceTarget, bitmap);
    if (doBlurSharp)
        bitmap.blurSharpen(blurSharpParam);
    // One buffer serves the next three steps, because each maker fills its 256 entries before use.
    // Each step cuts its results to bytes before the next begins, so swapping them changes the
    // picture.
    Table table;
    // 1 skips the step. 0, which read() takes for a missing key, runs it with a table that changes
    // nothing.
    if (gamma != 1) {
        makeCurveTable(gamma, table);
        bitmap.applyTable(table);
    }
    if (contrast != 1) {
        makeContrastTable(contrast, table);
        bitmap.applyTable(table);
    }
    if (brightness != 0) {
        makeBrightnessTable(brightness, table);
        bitmap.applyTable(table);
    }
    // An angle of 0 switches the correction off, whatever the strength.
    if (ccStrength != 0 && ccAngle != 0)
        colorCorrection(ccStrength, ccAngle, bitmap);
}
