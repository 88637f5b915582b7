#pragma once
// The root of the class library: TObject, TPersistent and TComponent.
//
// Every class of the tree names itself with VCL_CLASS(Name, Base), which
// gives ClassName() and the `inherited` alias for calls to the base class.
// Instances made with new start zero-filled: fields a constructor leaves
// alone read as 0, false or null, as the class library guarantees.
//
// A component belongs to its owner: deleting the owner deletes the owned
// components, the last added first, each exactly once, also when one of them
// deletes another from its destructor.

#include <cstddef>
#include <vector>

#include "VclClosure.h"
#include "VclAnsiString.h"

#define VCL_CLASS(Name, Base)                                  \
public:                                                        \
    using inherited = Base;                                    \
    const char* ClassName() const override { return #Name; }   \
                                                               \
private:

class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }

    // Instance memory comes zero-filled.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};

class TPersistent : public TObject {
    VCL_CLASS(TPersistent, TObject)

public:
    // Copies source's state; the base raises EConvertError, as nothing
    // can be assigned to it.
    virtual void Assign(TPersistent* source);
};

class TComponent;

enum TComponentStateValue { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = Set<TComponentStateValue, csLoading, csDesigning>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
    VCL_CLASS(TComponent, TPersistent)

public:
    // Enters the owner's components (an owner of null: none).
    explicit TComponent(TComponent* owner);
    // Marks itself destroying, tells the components that asked for a free
    // notification, deletes its own components last first, then leaves its
    // owner.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const { return m_owner; }
    int GetComponentCount() const { return int(m_components.size()); }
    // Null for an index out of range.
    TComponent* GetComponent(int index) const;
    int GetComponentIndex() const;

    const AnsiString& GetName() const { return m_name; }
    virtual void SetName(const AnsiString& name);
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    TComponentState GetComponentState() const { return m_state; }

    // The owned component of that name (ASCII case ignored), or null.
    TComponent* FindComponent(const AnsiString& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    // Both components get Notification(other, opRemove) when the other is
    // destroyed first.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Marks the component and its owned components as being destroyed.
    void Destroying();

    // Loading from a form's resource: csLoading while it runs.
    void BeginLoading();
    void EndLoading();
    virtual void Loaded();

protected:
    // opInsert and opRemove of owned components reach their owner;
    // opRemove also reaches the free-notification partners.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void removeNotifier(TComponent* component);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_notifiers;
    AnsiString m_name;
    int m_tag = 0;
    TComponentState m_state;
};
