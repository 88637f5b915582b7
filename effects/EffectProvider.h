#pragma once
// How the preview box asks for effect pixels without knowing the effect
// classes, and the provider that serves one effect.

#include "EffectModel.h"

class EffectCallbackProvider {
public:
    virtual ~EffectCallbackProvider() = default;
    virtual bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask) = 0;
    virtual EffectEnv& environment() = 0;
};

class EffectProvider : public EffectCallbackProvider {
public:
    // The effect is lent and must outlive the provider.
    explicit EffectProvider(GH::Effect& effect) : m_effect(effect) {}

    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override
    {
        return m_effect.apply(rect, target, source, mask);
    }
    EffectEnv& environment() override { return m_effect.env; }

private:
    GH::Effect& m_effect;
};
