#pragma once
// What the picture model needs of an effect. The effects and their framework
// live in a higher folder, whose effect base class implements this
// interface; the caller owns an effect.

class Effect {
public:
    virtual ~Effect() = default;

    // Pixels by which a target rectangle is grown before the effect applies.
    virtual int margin() const = 0;
};
