/*
 * Sizes and places the visible children of a container along one axis, either as a row or as a
 * column. Preferred size, width for height, height for width and the layout itself all go through
 * flowSize, so measuring and placing share one gap rule. The layout pass first measures the whole
 * content, turns the alignment into a starting point, then steps a cursor from child to child.
 * Nothing is cached between calls, so each one reads the children and their sizes afresh.
 */
#include "FlowLayout.h"

#include <algorithm>
#include <vector>

#include <tinyxml.h>

#include "GDebug.h"

GSize FlowLayout::flowSize(GcContainer& container, bool constrained, int given, bool wantHeight) const
{
    // Counts every visible child, including those sized later, because the gaps at the end depend
    // on the full number.
    int n = 0;
    int totalW = 0, totalH = 0;
    // Children that trade width for height are sized after the others.
    std::vector<GcComponent*> tradeOff;
    for (GcComponent* child : container.getChildren()) {
        if (!child->isVisible())
            continue;
        ++n;
        if (child->hasHeightForWidth()) {
            tradeOff.push_back(child);
            continue;
        }
        // Along the flow the sizes add up; across it the largest child decides. Rows of 10x8 and
        // 20x12 children give 30 by 12 before gaps.
        const GSize p = child->getPreferredSize();
        if (m_vertical) {
            totalW = std::max(totalW, p.width);
            totalH += p.height;
        } else {
            totalW += p.width;
            totalH = std::max(totalH, p.height);
        }
    }
    const int k = int(tradeOff.size());
    // The test also protects the division by k further down, as k is at least 1 inside the block.
    if (k > 0) {
        if (!constrained) {
            const int across = m_vertical ? totalW - 2 * m_hgap : totalH - 2 * m_vgap;
            for (GcComponent* child : tradeOff) {
                if (m_vertical)
                    totalH += child->heightForWidth(across);
                else
                    totalW += child->widthForHeight(across);
            }
        } else if (!m_vertical && wantHeight) {
            const int share = (given - totalW - 2 * k * m_hgap) / k;
            for (GcComponent* child : tradeOff)
                totalH = std::max(totalH, child->heightForWidth(share - 2 * m_hgap));
        }
    }
    // There is one gap more than there are children along the flow, and two across it. Three
    // children 10, 20 and 30 wide with m_hgap 5 make a row of 60 + 4 * 5 = 80. With no visible
    // child the size stays 0 x 0, without edge gaps.
    if (n > 0) {
        if (m_vertical) {
            totalW += 2 * m_hgap;
            totalH += (n + 1) * m_vgap;
        } else {
            totalW += (n + 1) * m_hgap;
            totalH += 2 * m_vgap;
        }
    }
    return GSize(totalW, totalH);
}

GSize FlowLayout::preferredLayoutSize(GcContainer& container)
{
    // The given dimension is passed as 0 because the unconstrained path does not read it.
    return flowSize(container, false, 0, false);
}

int FlowLayout::widthForHeight(GcContainer& container, int height)
{
    return flowSize(container, true, height, false).width;
}

int FlowLayout::heightForWidth(GcContainer& container, int width)
{
    return flowSize(container, true, width, true).height;
}

namespace {

// Offset of an extent within the room by the alignment (0 start, 1 end,
// 2 centre, truncating).
int aligned(uint8_t alignment, int room, int extent)
{
    // An extent larger than the room gives a negative offset for end and centre, so the content
    // then begins before the container's edge; start stays at 0.
    switch (alignment) {
    case 1: return room - extent;
    case 2: return (room - extent) / 2;
    default: return 0;
    }
}

}  // namespace

void FlowLayout::layoutContainer(GcContainer& container)
{
    if (container.getChildren().empty())
        return;
    std::vector<GcComponent*> visible;
    // Applies the same visibility test as flowSize, so hidden children take neither space nor a
    // gap.
    for (GcComponent* child : container.getChildren())
        if (child->isVisible())
            visible.push_back(child);
    const int w = container.getWidth();
    const int h = container.getHeight();
    const GSize content = m_vertical ? flowSize(container, true, w, true) : flowSize(container, true, h, false);
    // The measured content already includes its edge gaps, so the gap is added after aligning. For
    // content 80 wide centred in 100 with m_hgap 5, x0 is (100 - 80) / 2 + 5 = 15.
    int x0 = aligned(m_hAlign, w, content.width) + m_hgap;
    int y0 = aligned(m_vAlign, h, content.height) + m_vgap;
    if (m_vertical) {
        const int across = w - 2 * m_hgap;
        for (GcComponent* child : visible) {
            const int cwid = child->getSizeRange().clampWidth(across);
            // A child that trades dimensions is asked for its height at the full room across, not
            // at the clamped cwid; the others keep their preferred height.
            const int e = child->hasHeightForWidth() ? child->heightForWidth(across) : child->getPreferredSize().height;
            int x = x0;
            if (m_hAlign == 1)
                x = w + x0 - cwid;
            else if (m_hAlign == 2)
                x = (w - cwid) / 2 + x0;
            child->setBounds(x, y0, cwid, e);
            // The cursor moves only after the child is placed, by its extent and one gap, so the
            // order of the children in the container is their order on screen.
            y0 += e + m_vgap;
        }
    } else {
        // Mirrors the column branch with the axes exchanged: heights are clamped to the room
        // across and x0 is the moving cursor.
        const int across = h - 2 * m_vgap;
        for (GcComponent* child : visible) {
            const int chgt = child->getSizeRange().clampHeight(across);
            const int e = child->hasHeightForWidth() ? child->widthForHeight(across) : child->getPreferredSize().width;
            int y = y0;
            if (m_vAlign == 1)
                y = h + y0 - chgt;
            else if (m_vAlign == 2)
                y = (h - chgt) / 2 + y0;
            child->setBounds(x0, y, e, chgt);
            x0 += e + m_hgap;
        }
    }
}

bool FlowLayout::loadFromXml(const TiXmlElement* element)
{
    // A missing, empty or unknown orientation keeps the present one; only the unknown one is
    // reported, and loading still succeeds.
    if (const char* orientation = element->Attribute("orientation")) {
        const GString value(orientation);
        if (value == "horizontal")
            m_vertical = false;
        else if (value == "vertical")
            m_vertical = true;
        else if (value.length() > 0)
            GH_DEBUG_MESSAGE("[FlowLayout] Unknown orientation: " + value);
    }
    const char* hgap = element->Attribute("hgap");
    // An absent or empty attribute leaves the gap from the constructor in place.
    if (hgap && *hgap)
        GString(hgap).toInt(m_hgap);
    const char* vgap = element->Attribute("vgap");
    if (vgap && *vgap)
        GString(vgap).toInt(m_vgap);
    return true;
}
