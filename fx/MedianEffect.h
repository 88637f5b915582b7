#pragma once
// The rank filters' shared base: two integer values (the upper and lower
// slider of the shared panel) and the two workers, min/max and median, over
// a window clipped to the picture (not to the rectangle), each channel on
// its own.

#include "FxCommon.h"

class MedianEffect : public InternEffect {
public:
    int16_t group() const override { return 7000; }
    bool hasParams() const override { return true; }

    virtual int horzValue() const = 0;
    virtual int vertValue() const = 0;
    virtual void setHorzValue(int value) = 0;
    virtual void setVertValue(int value) = 0;

    // The radii the rank filters take; the median's 16-bit counters would
    // overflow beyond 127.
    static constexpr int kMaxRadius = 63;

protected:
    // Largest (maximum) or smallest value of each channel over the window.
    bool applyMinMax(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                     const PixChannel* mask, int rX, int rY, bool maximum);
    // The window's lower median (the smallest value whose count reaches
    // n / 2); with threshold >= 0 a channel keeps its source value where it
    // lies within threshold of that median.
    bool applyMedian(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                     const PixChannel* mask, int rX, int rY, int threshold);

    static int limitRadius(int r) { return r < 0 ? 0 : r > kMaxRadius ? kMaxRadius : r; }

};
