// The helpers every effect uses: the float-to-integer conversion that is
// defined for every input, and the library's progress rule.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "FxCommon.h"
#include "ProgressListener.h"

namespace {

// Converting a double that does not fit the integer type is undefined in C++, so the limits have
// to be applied before the cast.
TEST(FxCommon, ToInt32ClampsInFloatingPointFirst)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int32_t lo, hi, want;
    };
    // Values in range truncate toward zero, so 254.99 gives 254 and -2.9 gives -2. NaN counts as 0
    // and is then limited, which makes it 5 in the range 5 to 10.
    const Case cases[] = {
        {2.9, INT32_MIN, INT32_MAX, 2},
        {-2.9, INT32_MIN, INT32_MAX, -2},
        {std::nan(""), INT32_MIN, INT32_MAX, 0},
        {std::nan(""), 5, 10, 5},
        {inf, INT32_MIN, INT32_MAX, INT32_MAX},
        {-inf, INT32_MIN, INT32_MAX, INT32_MIN},
        {1e300, 0, 255, 255},
        {-1e300, 0, 255, 0},
        {2147483647.5, INT32_MIN, INT32_MAX, INT32_MAX},
        {-2147483648.9, INT32_MIN, INT32_MAX, INT32_MIN},
        {254.99, 0, 255, 254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::toInt32(c.v, c.lo, c.hi), c.want) << c.v;
}

// Installs itself as the progress sink for its lifetime and puts the former one back when
// destroyed, so a test cannot leave a dangling sink behind.
struct Recorder : ProgressSink {
    Recorder() : previous(setProgressSink(this)) {}
    ~Recorder() override { setProgressSink(previous); }
    void showProgress(int done, int total) override { calls.emplace_back(done, total); }
    std::vector<std::pair<int, int>> calls;
    ProgressSink* previous;
};

// The least an effect has to define; it is only handed to RowProgress and never applied.
class Plain : public InternEffectNoParams {
public:
    EffectId id() const override { return 9; }
    int16_t group() const override { return 0; }
    GString name() const override { return ""; }
};

TEST(FxCommon, RowProgressOnlyAbove160000Pixels)
{
    Recorder sink;
    Plain effect;
    {
        // 400 x 400 is exactly 160000 pixels, which is still silent.
        const ClipRect area(0, 0, 400, 400);
        fx::RowProgress progress(effect, area);
        for (int y = area.top; y < area.bottom; ++y)
            progress.row(y);
    }
    EXPECT_TRUE(sink.calls.empty());
    // 401 x 400 is 160400 pixels, just over the limit. The area starts at row 10 to show that rows
    // are counted from its top: 400 rows are reported as 0 to 399.
    const ClipRect area(5, 10, 406, 410);
    fx::RowProgress progress(effect, area);
    for (int y = area.top; y < area.bottom; ++y)
        progress.row(y);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.front(), std::make_pair(0, 399));
    EXPECT_EQ(sink.calls[1], std::make_pair(0, 399));
    EXPECT_EQ(sink.calls.back(), std::make_pair(399, 399));
}

}  // namespace
