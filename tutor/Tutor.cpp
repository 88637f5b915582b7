#include "Tutor.h"

#include "BorderLayout.h"
#include "GcToolBar.h"

Tutor::Tutor(GcContainer* owner) : GcPanel(owner, new BorderLayout())
{
    // Owned by the panel, like every part of it.
    m_overview = new GcSnapPanel(this, nullptr);
    m_overview->setLayoutRegion(brCenter);
    add(m_overview);
}

Tutor::~Tutor() = default;
