#pragma once
// TImageList over the drawing layer's image lists: pictures of Width x
// Height with masks, drawn plainly, transparently or blended for focus.
// The list is made on first use; changing Width or Height empties it. With
// ShareImages the list belongs to someone else (the system's lists) and is
// never destroyed here.

#include "PlatImageList.h"
#include "VclGraphics.h"

enum TDrawingStyle { dsFocus, dsNormal, dsTransparent };

class TImageList : public TComponent {
    VCL_CLASS(TImageList, TComponent)

public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;

    int GetWidth() const { return m_width; }
    void SetWidth(int width);
    int GetHeight() const { return m_height; }
    void SetHeight(int height);
    int GetCount();
    TDrawingStyle GetDrawingStyle() const { return m_style; }
    void SetDrawingStyle(TDrawingStyle style) { m_style = style; }
    bool GetShareImages() const { return m_share; }
    void SetShareImages(bool share) { m_share = share; }

    HIMAGELIST GetHandle();
    // Takes a list over (its pictures keep this list's Width and Height).
    void SetHandle(HIMAGELIST list);
    bool HandleAllocated() const { return m_list != 0; }

    // Every Width-wide piece of image becomes a picture; mask (white:
    // transparent) may be null. The index of the first one, -1 on failure.
    int Add(TBitmap* image, TBitmap* mask);
    // The pixels of maskColor are transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    void Clear();
    // The picture at (x, y) in the drawing style.
    void Draw(TCanvas* canvas, int x, int y, int index);

    TNotifyEvent OnChange;

private:
    void freeList();
    void changed();

    HIMAGELIST m_list = 0;
    int m_width = 16;
    int m_height = 16;
    TDrawingStyle m_style = dsNormal;
    bool m_share = false;
};
