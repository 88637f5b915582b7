/*
 * Draws up to four level curves on one common scale. The owner fills the tables through setCounts
 * or the pointers from counts(); Paint works out the maxima afresh, then turns each shown curve
 * into vertical bars or a polyline.
 */
#include "Histogram.h"

#include <algorithm>
#include <vector>

#include "PanelControls.h"

THistogram::THistogram(TComponent* owner) : TGraphicControl(owner)
{
    m_controlStyle << csOpaque;
    SetBounds(0, 0, 258, 130);
}

void THistogram::setCounts(const int32_t* red, const int32_t* green, const int32_t* blue)
{
    panelcontrols::copyCounts(m_counts, red, green, blue);
    Invalidate();
}

void THistogram::setShown(int curve, bool v)
{
    m_show[curve] = v;
    Invalidate();
}

void THistogram::setSolid(int curve, bool v)
{
    if (m_solid[curve] == v)
        return;
    m_solid[curve] = v;
    Invalidate();
}

int64_t THistogram::count(int curve, int level) const
{
    // The sum is formed in 64 bits because three 32-bit counts can exceed 32. The mean, 21 for 10,
    // 20 and 33, never exceeds the largest table maximum, so grey fits the same scale.
    if (curve == 3)
        return (int64_t(m_counts[0][level]) + m_counts[1][level] + m_counts[2][level]) / 3;
    return m_counts[curve][level];
}

void THistogram::Paint()
{
    TCanvas* c = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(RGB(221, 221, 221)));
    c->FillRect(TRect(0, 0, w, h));
    panelcontrols::drawSunkenEdge(c, w, h);

    int64_t a = 0;
    for (int k = 0; k < 3; ++k) {
        m_maxima[k] = *std::max_element(m_counts[k], m_counts[k] + 256);
        a = std::max<int64_t>(a, m_maxima[k]);
    }
    const int columns = w - 2;
    // Nothing fits between the edges, and the index below divides by columns. The maxima are
    // already up to date here.
    if (columns <= 0)
        return;
    // Drawing order grey, red, green, blue.
    static const int order[4] = {3, 0, 1, 2};
    static const COLORREF pens[4] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
    std::vector<TPoint> line;
    for (int curve : order) {
        if (!m_show[curve])
            continue;
        c->GetPen()->SetColor(TColor(pens[curve]));
        line.assign(1, TPoint(1, h - 2));
        // At width 258 column d shows level d. At width 130 there are 128 columns, showing levels
        // 1, 3, 5 and so on to 255.
        for (int d = 0; d < columns; ++d) {
            // A control wider than 258 pixels would read index -1 in its
            // first column: the index stays within the table.
            const int index = std::clamp((d + 1) * 256 / columns - 1, 0, 255);
            // In 64 bits: a picture of many megapixels in one colour has
            // counts whose product with the height leaves 32 bits.
            const int64_t v = a > 0 ? count(curve, index) * (h - 2) / a : 0;
            // At height 130 the highest count gives v = 128 and top = 0, a count of zero gives top
            // = 128.
            const int top = int(h - v - 2);
            if (m_solid[curve]) {
                c->MoveTo(d + 1, h - 1);
                c->LineTo(d + 1, top);
            } else {
                line.emplace_back(d + 1, top);
            }
        }
        if (!m_solid[curve])
            c->Polyline(line.data(), int(line.size()));
    }
}
