#pragma once
// The object manager tool window. So far an empty form that keeps the
// picture whose layers it will list; the list comes with the window itself.

#include "VclForm.h"

namespace GH {
class Picture;
}

class TObjectManager : public TForm {
    VCL_CLASS(TObjectManager, TForm)

public:
    explicit TObjectManager(TComponent* owner);
    ~TObjectManager() override;

    // The picture to list (not owned), or none.
    void setPicture(GH::Picture* picture) { m_picture = picture; }
    GH::Picture* getPicture() const { return m_picture; }
    // Lists the picture again: nothing to list yet.
    void refresh() {}

private:
    GH::Picture* m_picture = nullptr;
};
