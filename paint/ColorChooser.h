#pragma once
// The colour swatch button: a button on a skin's "Color" faces showing one
// colour in a swatch. Its owner sets the colour and learns of changes
// through its callback; a click opens nothing until the colour dialog comes.

#include <cstdint>

#include "GFunctor.h"
#include "GcButton.h"

class CtColorChooser;
class GSkin;

using CbColorChooser = GFunctorBase1_void<CtColorChooser*>;

class CtColorChooser : public GcButton {
public:
    // The skin is not owned; its "Color" phases are copied (without them the
    // button keeps its caption face and no swatch is painted).
    CtColorChooser(GcContainer* owner, GSkin* skin);
    ~CtColorChooser() override;

    // Packed 0x00RRGGBB; whatever the top byte, it is painted unchanged.
    uint32_t color() const { return m_color; }
    // Stores the colour and paints it into every face; calls no callback.
    void setColor(uint32_t color);
    // Owned; deletes the previous one; null removes it.
    void setOnChange(CbColorChooser* callback);

    // The chooser's own copy of the faces, or none.
    const GButtonPhases* phases() const { return m_phases; }

    // The swatch on each face: 19 x 15 pixels at column 6, row 4.
    static constexpr int kSwatchLeft = 6;
    static constexpr int kSwatchTop = 4;
    static constexpr int kSwatchWidth = 19;
    static constexpr int kSwatchHeight = 15;

private:
    void clickedButton(GcButton* button);

    uint32_t m_color = 0;
    CbColorChooser* m_onChange = nullptr;
    GButtonPhases* m_phases = nullptr;
};
