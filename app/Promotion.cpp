/*
 * Places the news feed in the main tool bar and runs the promotion panel. The panel takes its
 * button faces and pictures from the skins and places its children relative to the centred
 * background, so they move with it when the panel is laid out. A service button carries its row in
 * the service table as its tag, which the click and hover handlers use to find the address key or
 * the picture. Addresses are read from the installation settings on a click, and the check
 * button's state is saved when the close button is clicked.
 */
#include "Promotion.h"

#include <algorithm>
#include <memory>

#include "Core.h"
#include "GBitmap.h"
#include "GCanvas.h"
#include "GIniFile.h"
#include "GSkin.h"
#include "GSystem.h"
#include "GcButton.h"
#include "GcSimple.h"
#include "MainFormMenu.h"
#include "PlatPaint.h"
#include "SkinSrv.h"
#include "UpgradeOffer.h"

GcMainToolBarPanel::GcMainToolBarPanel(GcContainer* owner) : GcToolBarPanel(owner) {}

GcMainToolBarPanel::~GcMainToolBarPanel() = default;

void GcMainToolBarPanel::setNewsFeed(GcComponent* feed)
{
    // The pointer is kept and used by every later layout, so it has to be replaced or set to null
    // before the component is deleted.
    m_newsFeed = feed;
    doLayout();
}

GSize GcMainToolBarPanel::getPreferredSize()
{
    GSize size = GcToolBarPanel::getPreferredSize();
    if (m_newsFeed && size.height == m_newsFeed->getHeight())
        size.height = 0;
    return size;
}

void GcMainToolBarPanel::doLayout()
{
    // The flow layout runs first because it may place the feed like any other child; the bounds
    // set below then override that.
    GcToolBarPanel::doLayout();
    if (!m_newsFeed)
        return;
    // With buttons 300 wide in total, a bar of 800 puts the feed at 709. In a bar of 350 that
    // would be 259, over the buttons, so it goes to 300 instead.
    int others = 0;
    for (GcComponent* child : getChildren())
        if (child != m_newsFeed)
            others += child->getWidth();
    m_newsFeed->setBounds(std::max(others, getWidth() - 91), 8, m_newsFeed->getWidth(), m_newsFeed->getHeight());
}

namespace {

const char* const kSection = "EmbeddedPromotionDlg";

// The services' Install.cfg keys and the promotion skin's faces and pictures.
const struct {
    const char* link;
    const char* face;
    const char* picture;
} kServices[3] = {{"Service1Link", "Service1", "Service1Image"},
                  {"Service2Link", "Service2", "Service2Image"},
                  {"Service3Link", "Service3", "Service3Image"}};

// The children's places relative to the background's corner, in the
// children's order.
const GPoint kPlaces[8] = {{43, 170}, {43, 211}, {43, 252}, {626, 28}, {20, 398}, {556, 398}, {924, 5}, {723, 512}};

GSkin* iconsSkin()
{
    // Null while the core, its skin service or the skin is missing. Callers have to test it:
    // makeButton then leaves out the faces, and serviceEntered does nothing.
    return theCore && theCore->skinSrv ? theCore->skinSrv->promoDlgIconsSkin : nullptr;
}

}  // namespace

GcPromotionDlg::GcPromotionDlg(GcContainer* owner) : GcPanel(owner, nullptr)
{
    for (int i = 0; i < 3; ++i) {
        m_services[i] = makeButton(kServices[i].face);
        // The tag is the row in kServices, so all three buttons can share the same two handlers.
        m_services[i]->setTagValue(i);
        m_services[i]->setOnClick(new GFunctor1_void<GcPromotionDlg, GcButton*>(this, &GcPromotionDlg::serviceClicked));
        m_services[i]->setOnMouseEnter(
            new GFunctor1_void<GcPromotionDlg, GcButton*>(this, &GcPromotionDlg::serviceEntered));
    }
    m_serviceImage = new GcImage(this, nullptr);
    add(m_serviceImage);
    m_upgrade = makeButton("Dulk");
    m_upgrade->setOnClick(new GFunctor1_void<GcPromotionDlg, GcButton*>(this, &GcPromotionDlg::upgradeClicked));
    m_manual = makeButton("Manual");
    m_manual->setOnClick(new GFunctor1_void<GcPromotionDlg, GcButton*>(this, &GcPromotionDlg::manualClicked));
    m_close = makeButton("Close");
    m_close->setOnClick(new GFunctor1_void<GcPromotionDlg, GcButton*>(this, &GcPromotionDlg::closeClicked));
    m_check = makeButton("Check");
    // As a toggle it keeps its state after the click, which closeClicked reads later.
    m_check->setToggle(true);
}

GcPromotionDlg::~GcPromotionDlg() = default;

GcButton* GcPromotionDlg::makeButton(const char* face)
{
    auto* button = new GcButton(this);
    // The button takes the size of its faces; without them it stays a
    // plain, empty button rather than failing the panel.
    if (GSkin* skin = iconsSkin())
        if (GButtonPhases* phases = skin->getButtonPhases(face))
            button->setPhases(phases);
    add(button);
    return button;
}

GBitmap* GcPromotionDlg::background() const
{
    if (!theCore || !theCore->skinSrv || !theCore->skinSrv->promoDlgBackgroundSkin)
        return nullptr;
    return theCore->skinSrv->promoDlgBackgroundSkin->getSnippet("Background");
}

GPoint GcPromotionDlg::backgroundCorner() const
{
    // Without a background the size counts as 0 and the corner is the panel's middle. An 800 wide
    // panel with a 1001 wide picture gives -201 / 2 = -100.
    const GBitmap* picture = background();
    const int w = picture ? picture->GetWidth() : 0;
    const int h = picture ? picture->GetHeight() : 0;
    // C++ division cuts toward zero, also for a panel smaller than the picture.
    return GPoint((getWidth() - w) / 2, (getHeight() - h) / 2);
}

void GcPromotionDlg::doLayout()
{
    // The array must keep the order of kPlaces, as both are read with one index. With the corner
    // at (10, 20) the third service button goes to (53, 272). Widths and heights stay as the
    // children have them.
    const GPoint corner = backgroundCorner();
    GcComponent* children[8] = {m_services[0], m_services[1], m_services[2], m_serviceImage,
                                m_upgrade,     m_manual,      m_close,       m_check};
    for (int i = 0; i < 8; ++i)
        children[i]->setBounds(corner.x + kPlaces[i].x, corner.y + kPlaces[i].y, children[i]->getWidth(),
                               children[i]->getHeight());
}

void GcPromotionDlg::paint(GCanvas& canvas)
{
    // The colour comes first: it fills what the picture leaves uncovered, and the whole panel when
    // there is none.
    canvas.fillRect(GRect(0, 0, getWidth(), getHeight()), GColor(189, 194, 200, 255));
    if (GBitmap* picture = background())
        canvas.drawBitmap(backgroundCorner(), *picture);
}

void GcPromotionDlg::openAddress(const GString& key)
{
    if (!theCore)
        return;
    std::unique_ptr<GIniFile> cfg(theCore->openInstallCfg());
    if (!cfg)
        return;
    const GString address = cfg->readString(kSection, key, "");
    // The address is outside input: only a web address goes to the shell.
    if (isWebAddress(address))
        shellOpen(address);
}

void GcPromotionDlg::openManual()
{
    openAddress("ManualLink");
}

void GcPromotionDlg::serviceClicked(GcButton* button)
{
    // The tag becomes an array index, so a value outside the table is ignored.
    const int i = button->getTagValue();
    if (i >= 0 && i < 3)
        openAddress(kServices[i].link);
}

void GcPromotionDlg::serviceEntered(GcButton* button)
{
    const int i = button->getTagValue();
    GSkin* skin = iconsSkin();
    if (i < 0 || i >= 3 || !skin)
        return;
    // A service without a picture in the skin leaves the one shown before.
    if (GBitmap* picture = skin->getSnippet(kServices[i].picture)) {
        m_serviceImage->setPicture(picture);
        // The size has to follow the picture, since doLayout keeps whatever size the child has.
        // The position remains that of the last layout.
        m_serviceImage->setSize(picture->GetWidth(), picture->GetHeight());
        repaint();
    }
}

void GcPromotionDlg::upgradeClicked(GcButton*)
{
    startUpgradeOffer(0);
}

void GcPromotionDlg::manualClicked(GcButton*)
{
    openManual();
}

void GcPromotionDlg::closeClicked(GcButton*)
{
    hide();
    // What lay under the panel shows again at once.
    if (GcContainer* parent = getParent())
        if (XCustomControl* window = parent->getNativeWindow(); window && window->HandleAllocated())
            RedrawWindow(window->GetHandle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (!theCore)
        return;
    // Written on each click of the close button, so a released check button stores false over an
    // earlier true. Hiding the panel through close() stores nothing.
    std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
    if (ini)
        ini->writeBool("Statistics", "HidePromoDlg", m_check->isDown());
}
