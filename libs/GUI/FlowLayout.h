#pragma once
// The visible children in one row (horizontal) or one column (vertical),
// each stretched across the flow within its size range, with gaps between
// them and at the edges. There is no wrapping into further rows or columns.

#include <cstdint>

#include "GcContainer.h"

class FlowLayout : public GLayoutManager {
public:
    // Alignments: 0 start, 1 end, 2 centre.
    FlowLayout(bool vertical, uint8_t hAlign, uint8_t vAlign, int hgap, int vgap)
        : m_vertical(vertical), m_hAlign(hAlign), m_vAlign(vAlign), m_hgap(hgap), m_vgap(vgap)
    {
    }

    GSize preferredLayoutSize(GcContainer& container) override;
    int widthForHeight(GcContainer& container, int height) override;
    int heightForWidth(GcContainer& container, int width) override;
    void layoutContainer(GcContainer& container) override;
    bool canLoadFromXml() override { return true; }
    // "orientation" ("horizontal" or "vertical"), "hgap" and "vgap".
    bool loadFromXml(const TiXmlElement* element) override;

    bool isVertical() const { return m_vertical; }
    int getHgap() const { return m_hgap; }
    int getVgap() const { return m_vgap; }

private:
    // The one size routine: unconstrained for the preferred size; else with
    // the given dimension, asking for the height or not.
    GSize flowSize(GcContainer& container, bool constrained, int given, bool wantHeight) const;

    bool m_vertical;
    uint8_t m_hAlign;
    uint8_t m_vAlign;
    int32_t m_hgap;
    int32_t m_vgap;
};
