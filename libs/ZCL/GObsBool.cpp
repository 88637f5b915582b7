#include "GObsBool.h"

GObsBool::~GObsBool()
{
    for (CbObsBool* observer : m_observers)
        delete observer;
}

void GObsBool::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    // By index and up to the count at the start: an observer may add another
    // one, which reallocates the vector.
    const int count = m_observers.count();
    for (int i = 0; i < count; ++i)
        m_observers[static_cast<size_t>(i)]->invoke(value);
}

void GObsBool::addObserver(CbObsBool* observer)
{
    m_observers.append(observer);
}
