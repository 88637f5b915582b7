#pragma once
// The reference counting and interface query that every COM object of the
// library shares: made with one reference, deleted when the last one goes,
// answering QueryInterface for its own interface and IUnknown only.

#include <atomic>

#include "PlatCom.h"

template <typename Interface, const IID& InterfaceId>
class GComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, InterfaceId) || IsEqualIID(riid, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    GComObject() = default;
    virtual ~GComObject() = default;
    GComObject(const GComObject&) = delete;
    GComObject& operator=(const GComObject&) = delete;

private:
    std::atomic<ULONG> m_references{1};
};
