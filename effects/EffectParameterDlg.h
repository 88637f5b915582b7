#pragma once
// The main window's effect panel. So far it only follows the current layer
// that the main window hands it; the controls and the road from a parameter
// change to the preview come with the panel itself.

#include "GcContainer.h"

namespace GH {
class Layer;
}

class TEffectParameterDlg : public GcContainer {
public:
    // Made without an owner; the main window places it.
    explicit TEffectParameterDlg(GcContainer* owner);
    ~TEffectParameterDlg() override;

    // The layer whose attached effect the panel shows (lent), or none.
    void setObject(GH::Layer* layer) { m_object = layer; }
    GH::Layer* getObject() const { return m_object; }

private:
    GH::Layer* m_object = nullptr;
};
