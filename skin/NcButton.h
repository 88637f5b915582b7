#pragma once
// The buttons a skinned window draws in its own frame: the platform never
// sees them. The window hit-tests, presses and draws them itself, in window
// coordinates.

#include <cstdint>

#include "GContainers.h"
#include "GFunctor.h"
#include "GGeometry.h"
#include "GString.h"

class GButtonPhases;
class GCanvas;
class NcButton;
class TBitmap;
class TPopupMenu;

using CbNcButton = GFunctorBase1_void<NcButton*>;

class NcButton {
public:
    enum : uint8_t { Normal = 0, Pressed = 1, Hot = 2 };

    NcButton() = default;
    NcButton(const NcButton&) = delete;
    NcButton& operator=(const NcButton&) = delete;
    virtual ~NcButton();

    // Draws the button at its place moved by offset.
    virtual void draw(GCanvas& canvas, bool activeLook, const GPoint& offset) = 0;

    // Takes the callback over, deleting the one before.
    void setOnClick(CbNcButton* callback);
    bool contains(const GPoint& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }

    CbNcButton* onClick = nullptr;  // owned; may be empty
    uint8_t state = Normal;
    bool visible = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    TPopupMenu* popupMenu = nullptr;  // menu-bar buttons only
};

// A button drawn from the skin's pictures of its states.
class NcGcButton : public NcButton {
public:
    // Null is ignored; otherwise the button takes the size of the normal
    // picture. The phases stay the skin's.
    void setPhases(GButtonPhases* phases);
    GButtonPhases* getPhases() const { return m_phases; }

    // The picture of the state; the active look plays no part.
    void draw(GCanvas& canvas, bool activeLook, const GPoint& offset) override;

private:
    GButtonPhases* m_phases = nullptr;
};

// A text button of the own menu bar, drawn flat with a rounded outline while
// hot and a blue filling while pressed.
class NcTextButton : public NcButton {
public:
    static constexpr int HorzMargin = 6;
    static constexpr int VertMargin = 0;

    NcTextButton();
    ~NcTextButton() override;

    // Takes the text and the size it needs in the button's font.
    void setText(const GString& text);
    const GString& getText() const { return m_text; }

    // Drawn whatever visible says; the active look plays no part.
    void draw(GCanvas& canvas, bool activeLook, const GPoint& offset) override;

private:
    GString m_text;
    TBitmap* m_bitmap;
};

using NcButtonVector = GPtrOwnerVector<NcButton>;
