#pragma once
// What the picture model needs of an effect and of the effect service. The
// effects and their framework live in a higher folder, whose effect base
// class implements Effect and whose service implements EffectSrv; the caller
// owns an effect.

#include <cstdint>

#include "GGeometry.h"
#include "GString.h"

class GParamSet;
namespace GH {
class Layer;
}
class PixChannel;
class PixMapARGB32;

// The effect byte of the effect factory.
using EffectId = uint8_t;
// The plain paint brush: its result is the paint colour, which layers paint
// into their effect image themselves instead of running the effect.
constexpr EffectId kFxPaintId = 36;

class Effect {
public:
    virtual ~Effect() = default;

    // The current parameters into the set; parameters read from a set.
    virtual void exportParams(GParamSet& params) const = 0;
    virtual void importParams(const GParamSet& params) = 0;
    virtual EffectId id() const = 0;
    // Pixels by which a target rectangle is grown before the effect applies.
    virtual int margin() const = 0;
    // The effect's result for the rectangle of source into target (both of
    // one size), through the mask (one byte a pixel of that size) or none.
    virtual bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask) = 0;
    // Shows the parameters in the effect's panel.
    virtual void updatePanel() = 0;
    // True when the parameters leave the picture unchanged.
    virtual bool isNeutral() const = 0;
    virtual GString name() const = 0;
    // Clears the progress total and hides the bar; called after every apply
    // of an attached effect.
    virtual void endProgress() = 0;
};

class EffectSrv {
public:
    virtual ~EffectSrv() = default;
    // A new effect for the id, none for an id without a class; a preset
    // other than -1 is applied at once. The caller owns the result.
    virtual Effect* createEffect(EffectId id, int preset) = 0;
    // Runs the plug-in filter of the number over the rectangle of the
    // layer's image (layer coordinates); false when it did not run. A
    // service without plug-ins runs none.
    virtual bool runPlugin(GH::Layer* /*layer*/, const ClipRect& /*rect*/, int /*plugin*/) { return false; }
    // The display name of a plug-in filter the plug-in scan found; empty in
    // a service without plug-ins.
    virtual GString pluginName(int /*plugin*/) const { return GString(); }
};

// The effect service the shell installs (not owned; null for none); returns
// the previous one.
EffectSrv* setEffectSrv(EffectSrv* service);
EffectSrv* effectSrv();
