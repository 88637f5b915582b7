/*
 * Sets each kind of window's frame flags and start position as it is constructed, and hands it the
 * form skin for its slot. A constructor passes its owner, and its resource name if it has one, to
 * SkinForm and then runs its own class's configure(). These functions are not virtual, so a
 * picture frame goes through ResizeSkinForm's settings first and its own second, the later values
 * winning. The skins come from the hooks behind skinFormSkin(), which must be filled before such a
 * form is made; MainSkinForm asks for no skin here.
 */
#include "SkinFormKinds.h"

#include <algorithm>

#include "SkinFormEnv.h"
#include "VclApplication.h"

namespace {

enum Slot { MainSlot = 1, PictureWindowSlot = 2, DialogSlot = 3 };

void centredPlacement(TCustomForm& form)
{
    form.SetDefaultMonitor(dmActiveForm);
    form.SetPosition(poScreenCenter);
}

}  // namespace

DialogSkinForm::DialogSkinForm(TComponent* owner) : SkinForm(owner)
{
    configure();
}

DialogSkinForm::DialogSkinForm(TComponent* owner, const char* resource) : SkinForm(owner, resource)
{
    configure();
}

void DialogSkinForm::configure()
{
    centredPlacement(*this);
    hasBorder = true;
    hasTitleBar = true;
    hasMenuBar = false;
    resizable = false;
    eraseBackground = true;
    hasIconButton = false;
    hasMinimizeButton = false;
    hasMaximizeButton = false;
    hasCloseButton = true;
    captionDblClickMaximizes = false;
    // Placement comes last because it reads the form's width and height.
    applyFormSkin(skinFormSkin(DialogSlot));
    centreOnMainWindow();
}

void DialogSkinForm::centreOnMainWindow()
{
    const TRect work = Screen->GetWorkAreaRect();
    const int width = getWidth();
    const int height = getHeight();
    int x = work.Left + (work.Width() - width) / 2;
    int y = work.Top + (work.Height() - height) / 2;
    // A main window that is itself a dialog must not be centred on itself, so it takes the work
    // area like a dialog without a main window.
    if (const SkinForm* main = skinMainWindow(); main && main != this) {
        x = main->getLeft() + (main->getWidth() - width) / 2;
        y = main->getTop() + (main->getHeight() - height) / 2;
    }
    // The far limits are the work area's width and height, not its right
    // and bottom edges; a dialog wider than that ends up left of the area.
    x = std::max(x, int(work.Left));
    // The far limit runs after the near one and so wins. With a work area 1920 wide starting at 0,
    // a dialog 400 wide stops at x = 1520, and one 2000 wide lands at -80.
    x = std::min(x, int(work.Width()) - width);
    y = std::max(y, int(work.Top));
    y = std::min(y, int(work.Height()) - height);
    setPosition(GPoint(x, y));
    // The place is made: the first show must not centre the dialog again.
    SetPosition(poDesigned);
}

ResizeSkinForm::ResizeSkinForm(TComponent* owner) : SkinForm(owner)
{
    configure();
}

ResizeSkinForm::ResizeSkinForm(TComponent* owner, const char* resource) : SkinForm(owner, resource)
{
    configure();
}

void ResizeSkinForm::configure()
{
    centredPlacement(*this);
    hasBorder = true;
    hasTitleBar = true;
    hasMenuBar = false;
    resizable = true;
    eraseBackground = false;
    hasIconButton = false;
    hasMinimizeButton = false;
    hasMaximizeButton = true;
    hasCloseButton = true;
    captionDblClickMaximizes = true;
    scrollChildren = false;
    applyFormSkin(skinFormSkin(PictureWindowSlot));
}

PictureFrameSkinForm::PictureFrameSkinForm(TComponent* owner, SkinFramePanel* panel) : ResizeSkinForm(owner)
{
    configure(panel);
}

PictureFrameSkinForm::PictureFrameSkinForm(TComponent* owner, const char* resource, SkinFramePanel* panel)
    : ResizeSkinForm(owner, resource)
{
    configure(panel);
}

void PictureFrameSkinForm::configure(SkinFramePanel* panel)
{
    // ResizeSkinForm's constructor has already chosen screen centring; this replaces it, so
    // Windows picks the place and the form keeps its own size.
    SetPosition(poDefaultSizeOnly);
    framePanel = panel;
    windowKind = 2;
}

ScrollSkinForm::ScrollSkinForm(TComponent* owner) : SkinForm(owner)
{
    configure();
}

ScrollSkinForm::ScrollSkinForm(TComponent* owner, const char* resource) : SkinForm(owner, resource)
{
    configure();
}

void ScrollSkinForm::configure()
{
    hasBorder = true;
    hasTitleBar = true;
    hasMenuBar = false;
    resizable = false;
    eraseBackground = true;
    fullScreen = false;
    hasIconButton = false;
    hasMinimizeButton = false;
    hasMaximizeButton = false;
    hasCloseButton = true;
    movable = false;
    captionDblClickMaximizes = false;
    // Shares the slot of the resizable windows, so a skin set for picture windows shows here too.
    applyFormSkin(skinFormSkin(PictureWindowSlot));
}

MainSkinForm::MainSkinForm(TComponent* owner) : SkinForm(owner)
{
    configure();
}

MainSkinForm::MainSkinForm(TComponent* owner, const char* resource) : SkinForm(owner, resource)
{
    configure();
}

void MainSkinForm::configure()
{
    SetPosition(poDefaultSizeOnly);
    windowKind = 1;
    hasBorder = true;
    hasTitleBar = true;
    hasMenuBar = true;
    resizable = true;
    eraseBackground = false;
    hasIconButton = false;
    hasMinimizeButton = true;
    hasMaximizeButton = true;
    hasCloseButton = true;
    captionDblClickMaximizes = true;
}
