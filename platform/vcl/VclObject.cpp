/*
 * Implements the ownership and notification links between components, on top of zero-filled
 * allocation. Two kinds of link are kept, each recorded at both ends: owner and owned component,
 * and pairs of free-notification partners. Whoever breaks a link removes both ends before it calls
 * Notification, so an override sees lists that no longer hold the leaving component. Destruction
 * relies on this: the lists are read afresh on each pass, because a notification or a destructor
 * may shorten them.
 */
#include "VclObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "VclSysUtils.h"

void* TObject::operator new(std::size_t size)
{
    void* p = ::operator new(size);
    // The global operator new throws when memory runs out, so p is never null here. The fill comes
    // before the constructors, whose values then replace the zeros.
    std::memset(p, 0, size);
    return p;
}

void TObject::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void TPersistent::Assign(TPersistent* source)
{
    throw EConvertError(AnsiString("Kann ") + (source ? source->ClassName() : "nil") + " nicht an " + ClassName() +
                        " zuweisen");
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    Destroying();
    // Partners that asked to hear of this component's end.
    while (!m_notifiers.empty()) {
        TComponent* partner = m_notifiers.back();
        m_notifiers.pop_back();
        partner->removeNotifier(this);
        partner->Notification(this, opRemove);
    }
    DestroyComponents();
    // The owner is null here when DestroyComponents is what deletes this component, so the owner
    // is not notified twice.
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int index) const
{
    if (index < 0 || index >= int(m_components.size()))
        return nullptr;
    return m_components[std::size_t(index)];
}

int TComponent::GetComponentIndex() const
{
    if (!m_owner)
        return -1;
    const auto& list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TComponent::SetName(const AnsiString& name)
{
    m_name = name;
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    // Components without a name hold an empty one, so an empty search would otherwise find the
    // first of them.
    if (name.IsEmpty())
        return nullptr;
    for (TComponent* c : m_components)
        if (SameText(c->m_name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->m_owner == this)
        return;
    // A component has one owner at a time: the old one lets go, and hears opRemove, before the new
    // one takes it.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end())
        return;
    m_components.erase(it);
    component->m_owner = nullptr;
    Notification(component, opRemove);
}

void TComponent::DestroyComponents()
{
    // One at a time from the end: a component's destructor may delete a
    // sibling, which then leaves this list by itself.
    while (!m_components.empty()) {
        TComponent* last = m_components.back();
        m_components.pop_back();
        // With its owner cleared, the component's destructor does not call back into
        // RemoveComponent. The notification comes before the delete, while the pointer is still
        // valid.
        last->m_owner = nullptr;
        Notification(last, opRemove);
        delete last;
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Asking twice adds no second entry, so a partner is told once.
    if (std::find(m_notifiers.begin(), m_notifiers.end(), component) == m_notifiers.end())
        m_notifiers.push_back(component);
    if (std::find(component->m_notifiers.begin(), component->m_notifiers.end(), this) ==
        component->m_notifiers.end())
        component->m_notifiers.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    removeNotifier(component);
    component->removeNotifier(this);
}

void TComponent::removeNotifier(TComponent* component)
{
    m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), component), m_notifiers.end());
}

void TComponent::Destroying()
{
    // Ends a second call early, as when an owner has marked its components and each destructor
    // then calls this again.
    if (m_state.Contains(csDestroying))
        return;
    m_state << csDestroying;
    for (TComponent* c : m_components)
        c->Destroying();
}

void TComponent::BeginLoading()
{
    m_state << csLoading;
}

void TComponent::EndLoading()
{
    // Cleared first, so that a Loaded override no longer sees csLoading. It is a flag and not a
    // count: one EndLoading ends any number of BeginLoading calls.
    m_state >> csLoading;
    Loaded();
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove)
        removeNotifier(component);
}
