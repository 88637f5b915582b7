#include "EffectBrowser.h"

#include <algorithm>

// Docked in the main window: no title bar, no border.
FXBrowser::FXBrowser(TComponent* owner) : ScrollSkinForm(owner)
{
    hasBorder = false;
    hasTitleBar = false;
    refreshFrame();
    setHeight(146);
}

FXBrowser::~FXBrowser() = default;

// Docked in the main window: no title bar, no border.
PicBrowser::PicBrowser(TComponent* owner) : ScrollSkinForm(owner)
{
    hasBorder = false;
    hasTitleBar = false;
    refreshFrame();
    setHeight(100);
    SetColor(TColor(RGB(218, 219, 224)));
}

PicBrowser::~PicBrowser() = default;

void PicBrowser::addPicture(GH::Picture* picture)
{
    if (!picture)
        return;
    if (std::find(m_pictures.begin(), m_pictures.end(), picture) == m_pictures.end())
        m_pictures.push_back(picture);
    m_selected = picture;
}

void PicBrowser::updateName(GH::Picture*) {}

void PicBrowser::removePicture(GH::Picture* picture)
{
    m_pictures.erase(std::remove(m_pictures.begin(), m_pictures.end(), picture), m_pictures.end());
    if (m_selected == picture)
        m_selected = nullptr;
}

void PicBrowser::selectPicture(GH::Picture* picture)
{
    const bool listed = std::find(m_pictures.begin(), m_pictures.end(), picture) != m_pictures.end();
    m_selected = listed ? picture : nullptr;
}
