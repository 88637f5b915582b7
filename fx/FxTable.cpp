// Registering an effect: include its header and add one row { id,
// make<Class> } below. EffectSrv takes this table at construction; an id
// without a row answers none.

#include "FxTable.h"

#include "FxAddNoise.h"
#include "FxBarrelPin.h"
#include "FxBiDirSharpen.h"
#include "FxBlur.h"
#include "FxBrightContrast.h"
#include "FxBumpMap.h"
#include "FxChannelG2B.h"
#include "FxChannelR2B.h"
#include "FxChannelR2G.h"
#include "FxChannelRGB2BRG.h"
#include "FxChannelRGB2GBR.h"
#include "FxChromAbber.h"
#include "FxClone.h"
#include "FxColorBalance.h"
#include "FxColorGradient.h"
#include "FxColorize.h"
#include "FxConcentricWaves.h"
#include "FxConvolution.h"
#include "FxDeinterlace.h"
#include "FxDentBump.h"
#include "FxEdges.h"
#include "FxEmboss.h"
#include "FxFlipPage.h"
#include "FxGamma.h"
#include "FxGaussBlur.h"
#include "FxGaussBlurSel.h"
#include "FxHighlight.h"
#include "FxHSB.h"
#include "FxLevelBalance.h"
#include "FxMaximum.h"
#include "FxMedian.h"
#include "FxMinimum.h"
#include "FxMotionBlur.h"
#include "FxNegative.h"
#include "FxNoiseSurp.h"
#include "FxNoiseSurpSel.h"
#include "FxPaint.h"
#include "FxPixelize.h"
#include "FxPlanarWaves.h"
#include "FxPosterize.h"
#include "FxProjective.h"
#include "FxRandomize.h"
#include "FxRedEyesRemoval.h"
#include "FxRelief.h"
#include "FxRemoveSpots.h"
#include "FxRGB.h"
#include "FxRotationBlur.h"
#include "FxSharpen.h"
#include "FxThreshold.h"
#include "FxToneCurve.h"
#include "FxTwirl.h"
#include "FxUnsharpMask.h"
#include "FxVelvano.h"
#include "FxZoomBlur.h"

namespace fx {

namespace {

// One instantiation per effect class yields a plain function without arguments, so classes of
// different types fit the same pointer column of the table. Fx needs a default constructor and
// must convert to GH::Effect*; a class that lacks either stops the build at its row.
template <class Fx>
GH::Effect* make()
{
    // A fresh object per call. Nothing here keeps or deletes it, so it passes to the caller as a
    // raw pointer.
    return new Fx;
}

// The ids are typed by hand and must agree with what the class returns from id(): FxThreshold says
// 10 and stands in row 10. The numbers have gaps (43, 48, 49 and 52), so an id is not an index:
// FxBumpMap has id 44 but index 43. Look rows up by their id field.
const GH::EffectClass kEffectClasses[] = {
    {0, make<FxNegative>},
    {1, make<FxChannelRGB2GBR>},
    {2, make<FxChannelRGB2BRG>},
    {3, make<FxChannelG2B>},
    {4, make<FxChannelR2G>},
    {5, make<FxChannelR2B>},
    {6, make<FxBrightContrast>},
    {7, make<FxRGB>},
    {8, make<FxHSB>},
    {9, make<FxGamma>},
    {10, make<FxThreshold>},
    {11, make<FxPosterize>},
    {12, make<FxUnsharpMask>},
    {13, make<FxSharpen>},
    {14, make<FxGaussBlurSel>},
    {15, make<FxBlur>},
    {16, make<FxMotionBlur>},
    {17, make<FxZoomBlur>},
    {18, make<FxRotationBlur>},
    {19, make<FxMedian>},
    {20, make<FxMaximum>},
    {21, make<FxMinimum>},
    {22, make<FxRemoveSpots>},
    {23, make<FxAddNoise>},
    {24, make<FxRandomize>},
    {25, make<FxDentBump>},
    {26, make<FxTwirl>},
    {27, make<FxConcentricWaves>},
    {28, make<FxPlanarWaves>},
    {29, make<FxEdges>},
    {30, make<FxDeinterlace>},
    {31, make<FxRelief>},
    {32, make<FxPixelize>},
    {33, make<FxGaussBlur>},
    {34, make<FxClone>},
    {35, make<FxConvolution>},
    {36, make<FxPaint>},
    {37, make<FxFlipPage>},
    {38, make<FxRedEyesRemoval>},
    {39, make<FxToneCurve>},
    {40, make<FxColorGradient>},
    {41, make<FxColorBalance>},
    {42, make<FxLevelBalance>},
    {44, make<FxBumpMap>},
    {45, make<FxHighlight>},
    {46, make<FxEmboss>},
    {47, make<FxVelvano>},
    {50, make<FxPerspective>},
    {51, make<FxColorize>},
    {53, make<FxNoiseSurp>},
    {54, make<FxNoiseSurpSel>},
    {55, make<FxBarrelPin>},
    {56, make<FxChromAbber>},
    {57, make<FxBiDirSharpen>},
};

}  // namespace

// The array has static storage: the pointer stays good for the whole run and must not be freed.
// Whatever count held before is overwritten.
const GH::EffectClass* effectClasses(std::size_t& count)
{
    // Follows the rows by itself, 54 at present. This works because the array itself is visible
    // here; on a pointer the division would give a wrong number.
    count = sizeof kEffectClasses / sizeof kEffectClasses[0];
    return kEffectClasses;
}

}  // namespace fx
