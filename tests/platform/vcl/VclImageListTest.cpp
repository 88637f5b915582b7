/*
 * Checks that an image list cuts a strip into pictures, masks and blends them when drawing, and
 * leaves a shared native list to its creator. Results are read back as pixels from small bitmaps
 * that the tests own.
 */
#include <gtest/gtest.h>

#include "VclImageList.h"

namespace {

TBitmap* filled(int w, int h, TColor color)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

TEST(VclImageList, AddMaskedAndDrawWithTheStyles)
{
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    EXPECT_EQ(list.GetCount(), 0);
    std::unique_ptr<TBitmap> strip(filled(8, 4, clFuchsia));
    strip->GetCanvas()->GetBrush()->SetColor(clRed);
    strip->GetCanvas()->FillRect(TRect(5, 1, 7, 3));  // the second picture's centre
    // The strip is 8 wide and the list 4, so two pictures are added, and the result is the index
    // of the first.
    EXPECT_EQ(list.AddMasked(strip.get(), clFuchsia), 0);
    EXPECT_EQ(list.GetCount(), 2);

    std::unique_ptr<TBitmap> target(filled(6, 6, clBlue));
    // Draws picture 1 at (1, 1). Its red square starts at 5 - 4 = 1 within the picture, so it
    // begins at (2, 2).
    list.Draw(target->GetCanvas(), 1, 1, 1);
    EXPECT_EQ(target->GetCanvas()->GetPixel(2, 2), clRed);
    EXPECT_EQ(target->GetCanvas()->GetPixel(1, 1), clBlue) << "masked pixels are not drawn";
    // The focus style blends with the highlight colour.
    list.SetDrawingStyle(dsFocus);
    std::unique_ptr<TBitmap> focused(filled(6, 6, clBlue));
    list.Draw(focused->GetCanvas(), 1, 1, 1);
    // Two neighbours are read because a blend may be a pattern that leaves every other pixel
    // unchanged.
    const TColor a = focused->GetCanvas()->GetPixel(2, 2), b = focused->GetCanvas()->GetPixel(3, 2);
    EXPECT_TRUE(a != clRed || b != clRed);
    // A new size empties the list.
    list.SetWidth(8);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(VclImageList, SharedListsOutliveTheComponent)
{
    const HIMAGELIST shared = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    {
        TImageList list(nullptr);
        list.SetShareImages(true);
        list.SetHandle(shared);
        std::unique_ptr<TBitmap> one(filled(4, 4, clRed));
        EXPECT_EQ(list.Add(one.get(), nullptr), 0);
    }
    // ShareImages kept the component from destroying the list, so the test has to.
    EXPECT_EQ(ImageList_GetImageCount(shared), 1);
    EXPECT_TRUE(ImageList_Destroy(shared));
    {
        TImageList own(nullptr);
        own.GetHandle();
        EXPECT_TRUE(own.HandleAllocated());
    }
}

}  // namespace
