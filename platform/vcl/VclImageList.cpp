/*
 * Wraps a Windows image list that GetHandle creates on demand and that Add and AddMasked fill
 * through it. A size change or Clear drops the list through freeList and then reports through
 * changed, so the next Add starts with an empty list in the current size. SetHandle puts a given
 * list in the old one's place. Draw and GetCount leave a missing list uncreated.
 */
#include "VclImageList.h"

TImageList::TImageList(TComponent* owner) : inherited(owner) {}

TImageList::~TImageList()
{
    freeList();
}

void TImageList::freeList()
{
    // m_share is read at the moment of release, so it has to be set before a borrowed list is
    // dropped.
    if (m_list && !m_share)
        ImageList_Destroy(m_list);
    m_list = 0;
}

void TImageList::changed()
{
    if (OnChange)
        OnChange(this);
}

void TImageList::SetWidth(int width)
{
    if (width == m_width || width < 1)
        return;
    m_width = width;
    freeList();
    changed();
}

void TImageList::SetHeight(int height)
{
    if (height == m_height || height < 1)
        return;
    m_height = height;
    freeList();
    changed();
}

HIMAGELIST TImageList::GetHandle()
{
    if (!m_list) {
        m_list = ImageList_Create(m_width, m_height, ILC_COLOR32 | ILC_MASK, 4, 4);
        if (!m_list)
            throw EOutOfResources("Bildliste kann nicht angelegt werden");
    }
    return m_list;
}

void TImageList::SetHandle(HIMAGELIST list)
{
    if (list == m_list)
        return;
    freeList();
    m_list = list;
    changed();
}

int TImageList::GetCount()
{
    return m_list ? ImageList_GetImageCount(m_list) : 0;
}

int TImageList::Add(TBitmap* image, TBitmap* mask)
{
    if (!image || image->GetEmpty())
        return -1;
    // With m_width 16 a bitmap 48 pixels wide adds three pictures: in a list of 5, index is 5 and
    // the count becomes 8.
    const int index = ImageList_Add(GetHandle(), image->GetHandle(), mask ? mask->GetHandle() : 0);
    if (index >= 0)
        changed();
    return index;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (!image || image->GetEmpty())
        return -1;
    const int index = ImageList_AddMasked(GetHandle(), image->GetHandle(), ColorToRGB(maskColor));
    if (index >= 0)
        changed();
    return index;
}

void TImageList::Clear()
{
    freeList();
    changed();
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index)
{
    if (!m_list || !canvas)
        return;
    const UINT style = m_style == dsFocus ? ILD_FOCUS : m_style == dsTransparent ? ILD_TRANSPARENT : ILD_NORMAL;
    ImageList_Draw(m_list, index, canvas->GetHandle(), x, y, style);
}
