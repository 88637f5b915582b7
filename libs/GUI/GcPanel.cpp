/*
 * Builds on the container and merely clears its fixed-size setting.
 */
#include "GcPanel.h"

GcPanel::GcPanel(GcContainer* owner, GLayoutManager* layout) : GcContainer(owner, layout)
{
    setSizeFixed(false);
}

GcPanel::~GcPanel() = default;
