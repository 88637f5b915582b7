// Panels, bevels, shapes, images, paint boxes and radio groups.

#include "VclExtCtrls.h"

#include <algorithm>

#include "VclFlatDraw_p.h"

// --- TCustomPanel ------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csAcceptsControls;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 185, 41);
}

void TCustomPanel::SetBevelOuter(TBevelCut v)
{
    m_bevelOuter = v;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut v)
{
    m_bevelInner = v;
    Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth v)
{
    // Kept at 1 or more; bvNone is the way to have no bevel.
    m_bevelWidth = std::max(1, v);
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v)
{
    m_borderStyle = v;
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment v)
{
    m_alignment = v;
    Invalidate();
}

void TCustomPanel::SetCaption(const AnsiString& text)
{
    TCustomControl::SetCaption(text);
    Invalidate();
}

void TCustomPanel::Paint()
{
    // Border, outer bevel, inner bevel, fill and caption all work on the same r, from the edge
    // inward, so their order matters.
    TCanvas* c = GetCanvas();
    TRect r(0, 0, GetWidth(), GetHeight());
    if (m_borderStyle == bsSingle)
        vcl::Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        // Lowered puts the shadow on top and raised the highlight; any other cut that gets here is
        // drawn in the panel's own colour, taking up width without showing an edge.
        const TColor top = cut == bvLowered ? clBtnShadow : cut == bvRaised ? clBtnHighlight : GetColor();
        const TColor bottom = cut == bvLowered ? clBtnHighlight : cut == bvRaised ? clBtnShadow : GetColor();
        vcl::Frame3D(c, r, top, bottom, m_bevelWidth);
    };
    bevel(m_bevelOuter);
    bevel(m_bevelInner);
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);
    if (GetCaption().IsEmpty())
        return;
    const UINT align = m_alignment == taLeftJustify ? DT_LEFT : m_alignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    vcl::DrawCaption(c, this, r, GetCaption(), align | DT_VCENTER | DT_SINGLELINE);
}

// --- TBevel ------------------------------------------------------------------
TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    // A bevel is decoration, so it gives up mouse capture and click events.
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    setBoundsFields(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v)
{
    m_shape = v;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle v)
{
    m_style = v;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* c = GetCanvas();
    // c1 colours the upper or left edge and c2 the lower or right one; swapping them is all that
    // separates lowered from raised.
    const TColor c1 = m_style == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor c2 = m_style == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = GetWidth(), h = GetHeight();
    auto line = [c](TColor colour, int x0, int y0, int x1, int y1) {
        c->GetPen()->SetColor(colour);
        c->GetPen()->SetWidth(1);
        c->MoveTo(x0, y0);
        c->LineTo(x1, y1);
    };
    switch (m_shape) {
    case bsBox: {
        TRect r(0, 0, w, h);
        vcl::Frame3D(c, r, c1, c2, 1);
        break;
    }
    case bsFrame: {
        // Two one-pixel frames, offset by one pixel in each direction, form a groove or ridge. At
        // 50 by 50 the outer one spans 0 to 49 and the inner one 1 to 50.
        TRect outer(0, 0, w - 1, h - 1);
        vcl::Frame3D(c, outer, c1, c1, 1);
        TRect inner(1, 1, w, h);
        vcl::Frame3D(c, inner, c2, c2, 1);
        break;
    }
    case bsTopLine:
        line(c1, 0, 0, w, 0);
        line(c2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        // The pair lies on the last two rows: with a height of 50, rows 48 and 49.
        line(c1, 0, h - 2, w, h - 2);
        line(c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(c1, 0, 0, 0, h);
        line(c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(c1, w - 2, 0, w - 2, h);
        line(c2, w - 1, 0, w - 1, h);
        break;
    case bsSpacer: break;
    }
}

// --- TShape ------------------------------------------------------------------
TShape::TShape(TComponent* owner) : TGraphicControl(owner), m_pen(new TPen()), m_brush(new TBrush())
{
    // The shape owns its pen and brush, and edits made directly on either reach it through
    // styleChanged.
    m_pen->OnChange = TNotifyEvent(this, &TShape::styleChanged);
    m_brush->OnChange = TNotifyEvent(this, &TShape::styleChanged);
    setBoundsFields(0, 0, 65, 65);
}

TShape::~TShape()
{
    delete m_pen;
    delete m_brush;
}

void TShape::SetShape(TShapeType v)
{
    m_shape = v;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas* c = GetCanvas();
    c->SetPen(m_pen);
    c->SetBrush(m_brush);
    // The outline is centred on the rectangle's edge, so the rectangle is inset by half the pen
    // width. For a 65 wide control, a pen of 4 gives x = 2 and w = 62, a right side of 64. A pen
    // of 0 would give w = 66, one too many, hence the correction below.
    const int pw = m_pen->GetWidth();
    int x = pw / 2, y = x;
    int w = GetWidth() - pw + 1, h = GetHeight() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    // These shapes use the shorter side for both and centre themselves along the longer: 100 by 60
    // becomes 60 by 60, moved right by 20.
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        if (w < h) {
            y += (h - w) / 2;
            h = w;
        } else {
            x += (w - h) / 2;
            w = h;
        }
    }
    switch (m_shape) {
    case stRectangle:
    case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: {
        // Corners measure a quarter of the shorter side, so a side of 65 gives 16.
        const int s = std::min(w, h) / 4;
        c->RoundRect(x, y, x + w, y + h, s, s);
        break;
    }
    case stEllipse:
    case stCircle: c->Ellipse(x, y, x + w, y + h); break;
    }
}

// --- TImage ------------------------------------------------------------------
TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(new TPicture())
{
    m_controlStyle << csReplicatable;
    m_picture->OnChange = TNotifyEvent(this, &TImage::pictureChanged);
    setBoundsFields(0, 0, 105, 105);
}

TImage::~TImage() { delete m_picture; }

void TImage::SetStretch(bool v)
{
    m_stretch = v;
    Invalidate();
}

void TImage::SetCenter(bool v)
{
    m_center = v;
    Invalidate();
}

void TImage::SetProportional(bool v)
{
    m_proportional = v;
    Invalidate();
}

void TImage::SetTransparent(bool v)
{
    m_transparent = v;
    Invalidate();
}

// Works out where the graphic lands, in the control's own coordinates. Without a graphic the size
// is zero, and the test on w and h also keeps the divisions below from dividing by zero.
TRect TImage::DestRect() const
{
    const TGraphic* g = m_picture->GetGraphic();
    const int cw = GetWidth(), ch = GetHeight();
    int w = g ? g->GetWidth() : 0, h = g ? g->GetHeight() : 0;
    // Proportional alone only shrinks a graphic that is too large; together with stretch it
    // enlarges a small one too.
    if (w > 0 && h > 0 && (m_stretch || (m_proportional && (w > cw || h > ch)))) {
        if (m_proportional) {
            // Cross-multiplying compares the aspect ratios without fractions, in 64 bits so that
            // large sizes do not overflow. A 400 by 100 graphic in a 105 by 105 control gives
            // 42000 > 10500, so the width is the limit and the result is 105 by 26.
            if (int64_t(w) * ch > int64_t(h) * cw) {
                h = int(int64_t(h) * cw / w);
                w = cw;
            } else {
                w = int(int64_t(w) * ch / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    // The offset goes negative when an unscaled graphic is larger than the control: 205 wide in
    // 105 gives -50, which shows its middle.
    const int x = m_center ? (cw - w) / 2 : 0;
    const int y = m_center ? (ch - h) / 2 : 0;
    return TRect(x, y, x + w, y + h);
}

void TImage::Paint()
{
    TGraphic* g = m_picture->GetGraphic();
    if (!g || g->GetEmpty())
        return;
    // The image's setting is handed to the graphic at paint time, and only when it differs, so
    // repeated paints do not set it again.
    if (g->GetTransparent() != m_transparent)
        g->SetTransparent(m_transparent);
    GetCanvas()->StretchDraw(DestRect(), g);
}

// --- TPaintBox ---------------------------------------------------------------
TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) { setBoundsFields(0, 0, 105, 105); }

void TPaintBox::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

// --- TCustomRadioGroup -------------------------------------------------------
TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner), m_items(new TStringList())
{
    m_items->OnChange = TNotifyEvent(this, &TCustomRadioGroup::itemsChanged);
}

TCustomRadioGroup::~TCustomRadioGroup()
{
    // Detached first, so that nothing the list does while being destroyed can call itemsChanged on
    // a half-destroyed group.
    m_items->OnChange = TNotifyEvent();
    delete m_items;
}

TRadioButton* TCustomRadioGroup::GetButton(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[std::size_t(index)] : nullptr;
}

// Keeps one button per item, in item order. Buttons are added or removed at the end only and then
// all captions are rewritten, so the selection belongs to a position and not to a text: inserting
// an item at the front leaves m_itemIndex as it was. Going from five items to three with index 4
// selected resets it to -1.
void TCustomRadioGroup::itemsChanged(TObject*)
{
    const int n = m_items->GetCount();
    while (int(m_buttons.size()) > n) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    while (int(m_buttons.size()) < n) {
        auto* b = new TRadioButton(this);
        b->SetParent(this);
        b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::buttonClick);
        m_buttons.push_back(b);
    }
    for (int i = 0; i < n; ++i)
        m_buttons[std::size_t(i)]->SetCaption(m_items->Get(i));
    if (m_itemIndex >= n)
        m_itemIndex = -1;
    arrange();
}

void TCustomRadioGroup::SetItemIndex(int index)
{
    // The range is that of the existing buttons, so items must be filled in before an index is
    // set; anything outside it clears the selection.
    if (index < -1 || index >= int(m_buttons.size()))
        index = -1;
    if (index == -1) {
        m_itemIndex = -1;
        for (TRadioButton* b : m_buttons)
            b->SetChecked(false);
        return;
    }
    m_buttons[std::size_t(index)]->SetChecked(true);
    // Written after SetChecked, so the requested index stands whatever checking the button sets
    // off.
    m_itemIndex = index;
}

void TCustomRadioGroup::buttonClick(TObject* sender)
{
    const auto it = std::find(m_buttons.begin(), m_buttons.end(), sender);
    if (it == m_buttons.end())
        return;
    // Stored before Click, so that a handler of the group's click already reads the new index.
    m_itemIndex = int(it - m_buttons.begin());
    Click();
}

void TCustomRadioGroup::SetColumns(int columns)
{
    // The lower bound of 1 matters to arrange, which divides by the column count.
    m_columns = std::clamp(columns, 1, 16);
    arrange();
}

void TCustomRadioGroup::BoundsChanged(bool moved, bool sized)
{
    TCustomGroupBox::BoundsChanged(moved, sized);
    // A plain move changes nothing inside the group, so only a new size lays the buttons out
    // again.
    if (sized)
        arrange();
}

void TCustomRadioGroup::FontChanged()
{
    TCustomGroupBox::FontChanged();
    arrange();
}

// Fills the columns from top to bottom, then left to right, with the row count rounded up. Seven
// buttons in three columns make three rows, so button 4 goes to column 1, row 1, and the last
// column holds one button. In a group of 185 by 105 a column is 56 wide and a row 28 high, which
// puts button 4 at (64, 44).
void TCustomRadioGroup::arrange()
{
    const int n = int(m_buttons.size());
    // With no buttons rows would be 0, and the row height divides by it.
    if (n == 0)
        return;
    const int rows = (n + m_columns - 1) / m_columns;
    const int top = 16, margin = 8;
    // At least 1, so a group smaller than its margins does not give its buttons zero or negative
    // sizes.
    const int colWidth = std::max(1, (GetWidth() - 2 * margin) / m_columns);
    const int rowHeight = std::max(1, (GetHeight() - top - margin / 2) / rows);
    for (int i = 0; i < n; ++i) {
        const int col = i / rows, row = i % rows;
        m_buttons[std::size_t(i)]->SetBounds(margin + col * colWidth, top + row * rowHeight, colWidth,
                                             std::min(rowHeight, 17));
    }
}

// The group takes focus only through its buttons, so an empty one cannot be focused.
bool TCustomRadioGroup::CanFocus() const
{
    for (TRadioButton* b : m_buttons)
        if (b->CanFocus())
            return true;
    return false;
}

void TCustomRadioGroup::SetFocus()
{
    // The selected button is preferred; with no selection GetButton(-1) gives null, and the first
    // button able to take focus is used instead.
    TRadioButton* target = GetButton(m_itemIndex);
    if (!target || !target->CanFocus())
        for (TRadioButton* b : m_buttons)
            if (b->CanFocus()) {
                target = b;
                break;
            }
    if (target)
        target->SetFocus();
}
