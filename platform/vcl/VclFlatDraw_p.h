#pragma once
// Drawing shared by the flat controls: edges, arrows, captions and glyphs,
// all in the system colours.

#include "VclControl.h"

class TControl;

namespace vcl {

// One-pixel-wide edges, width times, the rectangle shrinking inwards:
// top and left in topColor, bottom and right in bottomColor.
void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, int width);
// A raised (or sunken) one-pixel edge: highlight and shadow.
void RaisedEdge(TCanvas* canvas, TRect& r);
void SunkenEdge(TCanvas* canvas, TRect& r);

enum ArrowDirection { arrowUp, arrowDown, arrowLeft, arrowRight };
// A filled triangle centred in r, in the button text colour or, disabled,
// the grey text colour.
void DrawArrow(TCanvas* canvas, const TRect& r, ArrowDirection direction, bool enabled);

// The caption in the control's font, '&' marking the access key; grey when
// the control is disabled. format: DT_ flags.
void DrawCaption(TCanvas* canvas, TControl* control, TRect r, const AnsiString& caption, UINT format);

// The colour a control fills with: its parent's with ParentColor.
TColor FaceColor(const TControl* control);

// True when ch is the letter after a single '&' of caption (case ignored).
bool IsAccel(WPARAM ch, const AnsiString& caption);

// Part index of a glyph of count images side by side, drawn at x, y with
// its bottom-left pixel's colour left out. A disabled glyph without its own
// image is drawn in the shadow colour.
void DrawGlyph(TCanvas* canvas, int x, int y, TBitmap* glyph, int count, int index, bool disabled);

}  // namespace vcl
