#pragma once
// User convolution: a 5 x 5 kernel of integer weights with a divisor and a
// bias; and applyConvolution, the routine it shares with the sharpen effect.

#include "FxCommon.h"

namespace fx {

// Convolves the area with an n x n kernel (n odd; n * n weights row by row,
// row 0 at the top): per channel the weighted sum of the source samples
// around the pixel, each coordinate clamped to the picture, divided by the
// divisor (truncating toward zero; 0 counts as 1), plus the bias, clamped to
// 0..255. Weights of 0 are skipped; the sums are wide enough for any 32-bit
// weight. The kernel is copied at the start (a panel may change it while a
// preview renders). Unselected pixels get the source colour, alpha stays.
// The target may be the source: every source row is copied before the
// output row it belongs to is written. Progress goes to effect. False when
// the copy cannot be had, n is not odd and positive, or the maps differ in
// size.
bool applyConvolution(int n, const int32_t* kernel, int32_t divisor, int32_t bias, GH::Effect& effect,
                      const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask);

}  // namespace fx

class FxConvolution : public InternEffect {
public:
    static constexpr int kKernelCells = 25;

    FxConvolution();

    EffectId id() const override { return 35; }
    int16_t group() const override { return 14000; }
    GString name() const override { return "Benutzerfilter"; }
    bool hasParams() const override { return true; }
    // Never neutral, not even with the identity kernel.
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    // A "Kernel" of another count than 25 leaves the kernel as it was.
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int kernel[kKernelCells] = {};  // "Kernel": row * 5 + column
    int divisor = 1;                // "Divisor"; 0 counts as 1
    int bias = 0;                   // "Bias"
};
