/*
 * Keeps the children and foreign controls of a container and decides when its layout manager runs.
 * Adding a visible child or changing a layout setting calls relayout, which does nothing until
 * isLayoutActive finds layout on along the whole parent chain and a native parent at the root.
 * While the size is fixed, as after construction, the stored preferred size counts; otherwise a
 * layout manager, if set, computes it.
 */
#include "GcContainer.h"

GcContainer::GcContainer(GcContainer* owner, GLayoutManager* layout) : GcComponent(owner), m_layoutManager(layout) {}

GcContainer::~GcContainer()
{
    // Runs before the base destructor deletes the owned components, so a GcEdit deleted there has
    // no parent left and does not call remove on this container.
    for (GcComponent* child : m_children)
        child->setParent(nullptr);
    m_children.clear();
    for (TWinControl* control : m_winControls) {
        control->Hide();
        control->SetParent(nullptr);
    }
    m_winControls.clear();
    delete m_layoutManager;
    m_layoutManager = nullptr;
}

bool GcContainer::add(GcComponent* component)
{
    if (!component || component == this || m_children.indexOf(component) >= 0)
        return false;
    m_children.append(component);
    component->setParent(this);
    if (component->isVisible())
        relayout();
    return true;
}

bool GcContainer::remove(GcComponent* component)
{
    const int index = m_children.indexOf(component);
    if (index < 0)
        return false;
    // A container child relayouts through its own hiding.
    component->hide();
    component->setParent(nullptr);
    // Looked up again because hiding and detaching run other code that may have changed the list.
    const int at = m_children.indexOf(component);
    if (at >= 0)
        m_children.eraseAt(std::size_t(at));
    return true;
}

bool GcContainer::addWinControl(TWinControl* control)
{
    if (!control || m_winControls.indexOf(control) >= 0)
        return false;
    m_winControls.append(control);
    control->SetParent(getNativeWindow());
    return true;
}

bool GcContainer::removeWinControl(TWinControl* control)
{
    const int index = m_winControls.indexOf(control);
    if (index < 0)
        return false;
    control->Hide();
    control->SetParent(nullptr);
    m_winControls.eraseAt(std::size_t(index));
    return true;
}

void GcContainer::setLayout(GLayoutManager* layout)
{
    delete m_layoutManager;
    m_layoutManager = layout;
    relayout();
}

void GcContainer::setLayoutEnabled(bool enabled)
{
    if (enabled == m_layoutEnabled)
        return;
    m_layoutEnabled = enabled;
    // Switching off ends at once in isLayoutActive; switching on places in one go what was added
    // meanwhile, as when GcDialog builds its tree.
    relayout();
}

void GcContainer::setSizeFixed(bool fixed)
{
    if (fixed == m_sizeFixed)
        return;
    m_sizeFixed = fixed;
    relayout();
}

bool GcContainer::isLayoutActive() const
{
    if (!m_layoutEnabled)
        return false;
    if (getParent())
        return getParent()->isLayoutActive();
    return getNativeParent() != nullptr;
}

GSize GcContainer::getPreferredSize()
{
    if (!m_sizeFixed && m_layoutManager)
        return m_layoutManager->preferredLayoutSize(*this);
    return GcComponent::getPreferredSize();
}

void GcContainer::setPreferredSize(const GSize& size)
{
    if (m_sizeFixed)
        GcComponent::setPreferredSize(size);
}

bool GcContainer::hasHeightForWidth()
{
    if (m_sizeFixed)
        return false;
    for (GcComponent* child : m_children)
        if (child->isVisible() && child->hasHeightForWidth())
            return true;
    return false;
}

int GcContainer::widthForHeight(int height)
{
    return m_layoutManager ? m_layoutManager->widthForHeight(*this, height) : 0;
}

int GcContainer::heightForWidth(int width)
{
    return m_layoutManager ? m_layoutManager->heightForWidth(*this, width) : 0;
}

void GcContainer::setFixedSize(const GSize& size)
{
    // Set first, as setPreferredSize drops any size while this flag is off.
    m_sizeFixed = true;
    GcComponent::setFixedSize(size);
}

void GcContainer::relayout()
{
    if (!isLayoutActive())
        return;
    // Up to the root first, which lays out its whole tree.
    if (getParent())
        getParent()->relayout();
    // For a panel inside a panel of a dialog the order is dialog, outer panel, inner panel. This
    // own pass places the children even when the parent's pass did not resize this container.
    doLayout();
}

void GcContainer::enabledChanged()
{
    // Children take over the container's state, so enabling it also enables a child that was
    // disabled on its own before.
    for (GcComponent* child : m_children)
        child->setEnabled(isEnabled());
}

void GcContainer::doLayout()
{
    if (m_layoutManager)
        m_layoutManager->layoutContainer(*this);
}
