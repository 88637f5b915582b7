#pragma once
// The plain container with a layout manager; its size follows its children.

#include "GcContainer.h"

class GcPanel : public GcContainer {
public:
    GcPanel(GcContainer* owner, GLayoutManager* layout);
    ~GcPanel() override;
};
