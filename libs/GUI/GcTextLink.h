#pragma once
// Text components of one line: a clickable text with a hover highlight and
// the hand cursor, and a bold caption rendered once into a picture.

#include "GFunctor.h"
#include "GcComponent.h"

class GcTextLink;
class TBitmap;

using CbTextLink = GFunctorBase1_void<GcTextLink*>;

class GcTextLink : public GcComponent {
public:
    explicit GcTextLink(GcContainer* owner);
    ~GcTextLink() override;

    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    // The extent of the text in the link's font.
    GSize getPreferredSize() override;
    void paintBackground(TCanvas* canvas) override;
    void clicked(TShiftState shift, const GPoint& p) override;
    void mouseEntered() override;
    void mouseLeft() override;

    // Takes the callback over, deleting the one held so far.
    void setOnClick(CbTextLink* callback);

    TColor getTextColor() const { return m_textColor; }
    TColor getBackColor() const { return m_backColor; }
    TColor getHoverColor() const { return m_hoverColor; }

private:
    void applyFont(TCanvas* canvas) const;

    GString m_fontName = "Arial";
    int m_fontSize = 9;
    TFontStyles m_fontStyle;
    TColor m_textColor = 64 | 64 << 8 | 64 << 16;
    TColor m_backColor = 248 | 248 << 8 | 248 << 16;
    TColor m_hoverColor = 177 | 180 << 8 | 185 << 16;
    CbTextLink* m_onClick = nullptr;
};

class GcLabel : public GcComponent {
public:
    explicit GcLabel(GcContainer* owner);
    ~GcLabel() override;

    // Renders the picture for the text and takes its size.
    void setText(const GString& text) override;
    void paintBackground(TCanvas* canvas) override;

    const GString& getLabelText() const { return m_labelText; }
    const TBitmap* getPicture() const { return m_picture; }

private:
    GString m_labelText;
    TBitmap* m_picture = nullptr;
};
