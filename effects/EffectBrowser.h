#pragma once
// The effect browser and the picture browser: the two thumbnail strips of
// the main window, made without owner by the core. For now they are empty
// windows; the picture browser remembers which pictures it was told about
// and which one is selected, so that the main window's calls have their
// effect on what it will show.

#include "GContainers.h"
#include "SkinFormKinds.h"

namespace GH {
class Picture;
}

class FXBrowser : public ScrollSkinForm {
    VCL_CLASS(FXBrowser, ScrollSkinForm)

public:
    explicit FXBrowser(TComponent* owner);
    ~FXBrowser() override;
};

class PicBrowser : public ScrollSkinForm {
    VCL_CLASS(PicBrowser, ScrollSkinForm)

public:
    explicit PicBrowser(TComponent* owner);
    ~PicBrowser() override;

    // A newly opened picture (not owned) gets its item, which is selected.
    // A picture already listed is only selected.
    void addPicture(GH::Picture* picture);
    // Re-reads the picture's name into its item: nothing to show yet.
    void updateName(GH::Picture* picture);
    // The picture's item goes; the selection with it when it was selected.
    void removePicture(GH::Picture* picture);
    // Selects the item of a listed picture; none (or an unlisted one) selects
    // nothing.
    void selectPicture(GH::Picture* picture);

    const GVector<GH::Picture*>& pictures() const { return m_pictures; }
    GH::Picture* selectedPicture() const { return m_selected; }

private:
    GVector<GH::Picture*> m_pictures;
    GH::Picture* m_selected = nullptr;
};
