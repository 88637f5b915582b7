#pragma once
// Hints: THintWindow (a small window above all others, drawn flat in the
// tooltip colours, that takes no input) and the application's hint timing.
//
// A hint reads "short text|long text"; without '|' the one text is both.
// When the pointer enters a control, Application->Hint becomes the long
// text of its hint (or of the nearest parent's, when its own is empty); when
// the control shows hints (ShowHint, or its parent's with ParentShowHint)
// and the pointer rests there for Application->HintPause, the short text is
// shown below the pointer for Application->HintHidePause. With
// Application->HintShortCuts a control tied to a menu item shows the item's
// shortcut behind the text: "Speichern (Strg+S)".

#include "VclControl.h"

AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

class TMenuItem;

class THintWindow : public TCustomControl {
    VCL_CLASS(THintWindow, TCustomControl)

public:
    explicit THintWindow(TComponent* owner);

    // The size the text needs, placed at the origin.
    virtual TRect CalcHintRect(int maxWidth, const AnsiString& text);
    // Shows the text in rect (screen coordinates, moved onto the screen)
    // without activating anything.
    virtual void ActivateHint(const TRect& rect, const AnsiString& text);
    void HideHint();
    bool IsHintShown();

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
};

namespace vcl {
// Ties a control's hint to a menu item whose shortcut it shows; null unties.
void setHintMenuItem(TControl* control, TMenuItem* item);
TMenuItem* hintMenuItem(const TControl* control);
// The text a hint window shows for the control: its short hint (or the
// nearest parent's), with the tied item's shortcut under HintShortCuts.
AnsiString hintTextFor(const TControl* control);
// The hint window while it shows a hint, else null.
THintWindow* shownHintWindow();

// Called by the controls and the application.
void hintMouseEnter(TControl* control);
void hintMouseLeave(TControl* control);
void cancelHint();
void hintControlDestroyed(const TControl* control);
void hintMenuItemDestroyed(const TMenuItem* item);
}  // namespace vcl
