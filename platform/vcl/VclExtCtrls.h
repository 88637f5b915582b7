#pragma once
// Panels, bevels, shapes, images, paint boxes and radio groups.

#include "VclStdCtrls.h"
#include "VclStrings.h"

// --- TPanel ------------------------------------------------------------------
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelWidth = int;
// A plain border (bsSingle) or none; the names the form border styles share.
using TBorderStyle = TFormBorderStyle;

// A container: a frame with bsSingle, an outer and an inner bevel,
// and the caption in the middle, placed by Alignment.
class TCustomPanel : public TCustomControl {
    VCL_CLASS(TCustomPanel, TCustomControl)

public:
    explicit TCustomPanel(TComponent* owner);

    TBevelCut GetBevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut GetBevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelWidth GetBevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(TBevelWidth v);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    void SetCaption(const AnsiString& text) override;

protected:
    void Paint() override;

private:
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    TBevelWidth m_bevelWidth = 1;
    TBorderStyle m_borderStyle = bsNone;
    TAlignment m_alignment = taCenter;
};

class TPanel : public TCustomPanel {
    VCL_CLASS(TPanel, TCustomPanel)

public:
    using TCustomPanel::TCustomPanel;
};

// --- TBevel ------------------------------------------------------------------
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel, TGraphicControl)

public:
    explicit TBevel(TComponent* owner);
    TBevelShape GetShape() const { return m_shape; }
    void SetShape(TBevelShape v);
    TBevelStyle GetStyle() const { return m_style; }
    void SetStyle(TBevelStyle v);

protected:
    void Paint() override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

// --- TShape ------------------------------------------------------------------
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
    VCL_CLASS(TShape, TGraphicControl)

public:
    explicit TShape(TComponent* owner);
    ~TShape() override;
    TShapeType GetShape() const { return m_shape; }
    void SetShape(TShapeType v);
    TPen* GetPen() const { return m_pen; }
    TBrush* GetBrush() const { return m_brush; }
    void SetPen(TPen* pen) { m_pen->Assign(pen); }
    void SetBrush(TBrush* brush) { m_brush->Assign(brush); }

protected:
    void Paint() override;

private:
    void styleChanged(TObject*) { Invalidate(); }

    TShapeType m_shape = stRectangle;
    TPen* m_pen;
    TBrush* m_brush;
};

// --- TImage ------------------------------------------------------------------
// Shows its picture at the top left or centred, stretched over the control
// with Stretch. Proportional keeps the aspect: with Stretch the picture
// fits the control, without it only a larger picture shrinks to fit. A
// bitmap is copied by the GDI's
// colour-on-colour rule, its pixels (32 bits included) as they are.
class TImage : public TGraphicControl {
    VCL_CLASS(TImage, TGraphicControl)

public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TPicture* GetPicture() const { return m_picture; }
    void SetPicture(TPicture* picture) { m_picture->Assign(picture); }
    bool GetStretch() const { return m_stretch; }
    void SetStretch(bool v);
    bool GetCenter() const { return m_center; }
    void SetCenter(bool v);
    bool GetProportional() const { return m_proportional; }
    void SetProportional(bool v);
    // The graphic's transparent colour shows what lies below.
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool v);
    // Where the graphic lands in the client area.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void pictureChanged(TObject*) { Invalidate(); }

    TPicture* m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_transparent = false;
};

// --- TPaintBox ---------------------------------------------------------------
class TPaintBox : public TGraphicControl {
    VCL_CLASS(TPaintBox, TGraphicControl)

public:
    explicit TPaintBox(TComponent* owner);
    // Drawing goes through GetCanvas() while OnPaint runs.
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// --- TRadioGroup -------------------------------------------------------------
// A group box of radio buttons, one per item, in Columns columns filled top
// to bottom. ItemIndex is the checked one (-1: none); a click on a button
// sets it and runs OnClick.
class TCustomRadioGroup : public TCustomGroupBox {
    VCL_CLASS(TCustomRadioGroup, TCustomGroupBox)

public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    TStrings* GetItems() const { return m_items; }
    void SetItems(TStrings* items) { m_items->Assign(items); }
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int GetColumns() const { return m_columns; }
    void SetColumns(int columns);
    // The radio button of an item (null outside).
    TRadioButton* GetButton(int index) const;
    int GetButtonCount() const { return int(m_buttons.size()); }

    bool CanFocus() const override;
    void SetFocus() override;

protected:
    void BoundsChanged(bool moved, bool sized) override;
    void FontChanged() override;

private:
    void itemsChanged(TObject*);
    void buttonClick(TObject* sender);
    void arrange();

    TStringList* m_items;
    std::vector<TRadioButton*> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
};

class TRadioGroup : public TCustomRadioGroup {
    VCL_CLASS(TRadioGroup, TCustomRadioGroup)

public:
    using TCustomRadioGroup::TCustomRadioGroup;
};
