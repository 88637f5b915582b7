#pragma once
// The effect browser and the picture browser: the two thumbnail strips of
// the main window, made without owner by the core. For now the effect
// browser is an empty window; the picture browser shows one thumbnail per
// open picture, the selected one marked.

#include "GContainers.h"
#include "GcComponent.h"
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

// A picture's thumbnail in the picture browser: the picture fitted into a
// white frame, a blue mark around it while selected, the file name below.
class PicThumbBrowserItem : public GcComponent {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 90;
    static constexpr int kBorder = 3;
    static constexpr int kGap = 3;
    static constexpr int kCaptionHeight = 15;

    // Not owned; the item lives while the picture's window is open.
    PicThumbBrowserItem(GcContainer* owner, GH::Picture* picture);

    void paint(GCanvas& canvas) override;

    GH::Picture* picture() const { return m_picture; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // The picture's size fitted into the room of an item of w x h pixels
    // (each side at least 1).
    static GSize fittedSize(int w, int h, int pictureWidth, int pictureHeight);

private:
    GH::Picture* m_picture;
    bool m_selected = false;
};

class PicBrowser : public ScrollSkinForm {
    VCL_CLASS(PicBrowser, ScrollSkinForm)

public:
    explicit PicBrowser(TComponent* owner);
    ~PicBrowser() override;
    PicBrowser(const PicBrowser&) = delete;
    PicBrowser& operator=(const PicBrowser&) = delete;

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
    // The pictures' items, in the order of m_pictures.
    const GVector<PicThumbBrowserItem*>& items() const { return m_items; }

    // Rows of items as wide as the client area allows.
    void layoutItems();

protected:
    void Resize() override;

private:
    PicThumbBrowserItem* itemOf(const GH::Picture* picture) const;

    GVector<GH::Picture*> m_pictures;
    GVector<PicThumbBrowserItem*> m_items;  // owned
    GH::Picture* m_selected = nullptr;
};
