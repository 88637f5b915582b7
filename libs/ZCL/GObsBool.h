#pragma once
// A boolean that tells its observers about every change of its value.

#include "GContainers.h"
#include "GFunctor.h"

using CbObsBool = GFunctorBase1_void<bool>;
using CbObsBoolVector = GVector<CbObsBool*>;

class GObsBool {
public:
    GObsBool() = default;
    virtual ~GObsBool();
    GObsBool(const GObsBool&) = delete;
    GObsBool& operator=(const GObsBool&) = delete;

    bool get() const { return m_value; }
    // A changed value is stored, then every observer is called with it in the
    // order they were added; an equal value does nothing.
    void setValue(bool value);
    void set(bool value) { setValue(value); }
    void toggle() { setValue(!m_value); }
    // The flag owns the observer from now on; there is no removal. An observer
    // added while the flag notifies is called from the next change on.
    void addObserver(CbObsBool* observer);

private:
    bool m_value = false;
    CbObsBoolVector m_observers;
};
