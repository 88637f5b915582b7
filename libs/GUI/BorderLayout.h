#pragma once
// Up to five children at the four edges and in the centre, by each child's
// layout region. Of several visible children in one region the last one in
// the children takes it; the others are not placed.

#include "GcContainer.h"

class BorderLayout : public GLayoutManager {
public:
    GSize preferredLayoutSize(GcContainer& container) override;
    int widthForHeight(GcContainer& container, int height) override;
    // Not offered: a debug message and 0.
    int heightForWidth(GcContainer& container, int width) override;
    void layoutContainer(GcContainer& container) override;
};
