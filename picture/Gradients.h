#pragma once
// What the picture model needs of the gradient store (the painting
// resources) and of the gradient tool's option panel (the tools folder).
// Both folders implement these interfaces; the layer's effect gradient
// reads them.

#include <cstdint>

// One gradient of the store; only the store looks inside.
class Gradient {
public:
    virtual ~Gradient() = default;
};

class Gradients {
public:
    virtual ~Gradients() = default;
    // The gradient chosen in the main window, or none.
    virtual const Gradient* current() const = 0;
    // The colour 0xTTBBGGRR (TT the transparency, red in the low byte) of
    // the gradient at position of the range low .. high; the position is
    // clamped into the range.
    virtual uint32_t colorAt(const Gradient* gradient, int low, int high, int position) const = 0;
};

// The one gradient store, installed by its folder (not owned; null for
// none); returns the previous one.
Gradients* setGradients(Gradients* gradients);
Gradients* gradients();

// The fill types of the gradient tool.
enum GradientFillType : int {
    GradientLinear = 0,
    GradientCircular = 1,
    GradientConical = 2,
    GradientSquare = 3,
    GradientRectangle = 4,
};

class GradientToolModeDlg {
public:
    virtual ~GradientToolModeDlg() = default;
    // 0 linear, 1 circular, 2 conical, 3 square, 4 rectangle.
    virtual int fillType() const = 0;
    virtual bool limitColors() const = 0;
    // 1 to 1000.
    virtual int colorCount() const = 0;
    virtual bool repeat() const = 0;
    virtual int repetitions() const = 0;
};
