#pragma once
// Buttons with glyphs: TBitBtn (a push button that draws a glyph beside its
// caption) and TSpeedButton (windowless, flat or raised, grouped).
//
// A glyph holds up to four images of equal width side by side: up,
// disabled, clicked and down. Its bottom-left pixel's colour is left out.

#include "VclStdCtrls.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TBitBtnKind { bkCustom, bkOK, bkCancel };
using TNumGlyphs = int;

namespace vcl {
// Places a glyph of gw x gh and a caption of tw x th in client as layout
// wants them, the pair centred, spacing apart; offset moves both (a pressed
// button).
void LayoutGlyphAndText(const TRect& client, TButtonLayout layout, int gw, int gh, int tw, int th, int spacing,
                        int offset, TPoint& glyphAt, TRect& textRect);
}  // namespace vcl

class TBitBtn : public TButton {
    VCL_CLASS(TBitBtn, TButton)

public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitmap* GetGlyph() const { return m_glyph; }
    void SetGlyph(TBitmap* glyph);
    TNumGlyphs GetNumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(TNumGlyphs n);
    TButtonLayout GetLayout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    // bkOK and bkCancel set caption, modal result and Default or Cancel.
    TBitBtnKind GetKind() const { return m_kind; }
    void SetKind(TBitBtnKind kind);

    void Dispatch(TMessage& message) override;

private:
    void paint(HDC dc);

    TBitmap* m_glyph;
    TNumGlyphs m_numGlyphs = 1;
    TButtonLayout m_layout = blGlyphLeft;
    TBitBtnKind m_kind = bkCustom;
};

// A windowless button. With GroupIndex 0 it only clicks; the buttons of a
// parent with the same GroupIndex keep at most one Down, exactly one while
// AllowAllUp is false (the down one stays down when clicked). A Flat button
// shows its edge only under the pointer or while down.
class TSpeedButton : public TGraphicControl {
    VCL_CLASS(TSpeedButton, TGraphicControl)

public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    TBitmap* GetGlyph() const { return m_glyph; }
    void SetGlyph(TBitmap* glyph);
    TNumGlyphs GetNumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(TNumGlyphs n);
    TButtonLayout GetLayout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool v);
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v);
    // Set for the whole group.
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v);
    bool GetDown() const { return m_down; }
    void SetDown(bool v);
    void SetCaption(const AnsiString& text) override;

    // Whether the pointer is over the button (the hover look of Flat).
    bool MouseInControl() const { return m_mouseIn; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    template <class F>
    void forGroup(F f);

    TBitmap* m_glyph;
    TNumGlyphs m_numGlyphs = 1;
    TButtonLayout m_layout = blGlyphLeft;
    bool m_flat = false;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_pressed = false;
    bool m_pressedInside = false;
    bool m_mouseIn = false;
};
