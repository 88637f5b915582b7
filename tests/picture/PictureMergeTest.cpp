/*
 * Lays picture entries side by side, blends them row by row and checks the joined pixels.
 * computeMergeLayout writes each entry's place into the entry; mergeRow then works from those
 * places, so a layout has to come first, while mergePictures does the whole job and hands its
 * caller a new picture. Progress goes to one globally set dialog, which some tests replace with a
 * recording one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Layer.h"
#include "MixOp.h"
#include "Picture.h"
#include "PictureMerge.h"
#include "PixMapARGB32.h"
#include "PlatGlobalMemory.h"
#include "PlatMemory.h"

namespace {

struct Entries {
    std::vector<std::unique_ptr<MergeElem>> elems;
    MergeElemList list;
    // elems owns the entry and list holds a plain pointer. The returned reference survives later
    // calls, because a growing elems moves the unique_ptrs and not the entries.
    MergeElem& add(int w, int h, uint32_t colour, int overlap = 0, int shift = 0)
    {
        auto e = std::make_unique<MergeElem>();
        e->width = w;
        e->height = h;
        e->pixels.assign(size_t(w) * h, colour);
        e->overlap = overlap;
        e->verticalShift = shift;
        list.append(e.get());
        elems.push_back(std::move(e));
        return *elems.back();
    }
};

class RecordingDialog : public MergeProgressDialog {
public:
    // Must be constructed before the merge under test, and nested instances must end in reverse
    // order, or the wrong dialog is put back.
    RecordingDialog() : m_previous(setMergeProgressDialog(this)) {}
    ~RecordingDialog() override { setMergeProgressDialog(m_previous); }
    void show(const GString& title) override { titles.push_back(title.c_str()); ++open; }
    void setProgress(int64_t done, int64_t t) override { last = done; total = t; }
    void close() override { --open; ++closed; }
    std::vector<std::string> titles;
    int open = 0, closed = 0;
    int64_t last = 0, total = 0;

private:
    MergeProgressDialog* m_previous;
};

}  // namespace

TEST(PictureMerge, ZoomMapsBothWays)
{
    // A positive z divides by 2 to the power z on the way to the source and multiplies on the way
    // to the view; a negative z swaps the two. Fractions drop towards zero: -7 at z 1 gives -3,
    // not -4.
    struct {
        int32_t v, z, source, view;
    } cases[] = {{7, 0, 7, 7}, {7, 1, 3, 14}, {-7, 1, -3, -14}, {7, 2, 1, 28}, {7, -1, 14, 3}, {-7, -2, -28, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(mergeToSource(c.v, c.z), c.source) << c.v << " " << c.z;
        EXPECT_EQ(mergeToView(c.v, c.z), c.view) << c.v << " " << c.z;
        EXPECT_EQ(mergeScale(c.v, c.z), c.view);
    }
}

TEST(PictureMerge, Layouts)
{
    Entries two;
    two.add(100, 50, 0);
    two.add(100, 50, 0, 20);
    EXPECT_EQ(computeMergeLayout(two.list), GSize(180, 50));
    EXPECT_EQ(two.list[1]->x, 80);

    Entries three;
    three.add(10, 40, 0, 0, 0);
    three.add(10, 40, 0, 0, -30);
    three.add(10, 40, 0, 0, 10);
    // Each vertical shift counts from the entry before: 0, -30, 10 add up to 0, -30, -20. Moving
    // the highest to row 0 gives tops of 30, 0, 10 and a height of 30 + 40.
    EXPECT_EQ(computeMergeLayout(three.list), GSize(30, 70));
    EXPECT_EQ(three.list[0]->y, 30);
    EXPECT_EQ(three.list[1]->y, 0);
    EXPECT_EQ(three.list[2]->y, 10);

    MergeElemList empty;
    EXPECT_EQ(computeMergeLayout(empty), GSize(0, 0));
    EXPECT_EQ(mergePictures(empty, false), nullptr);
}

TEST(PictureMerge, BlendWeightsAcrossTheOverlapAndClamping)
{
    // Black left, white-ish right: the blue byte of out shows the weight.
    Entries e;
    e.add(100, 1, 0xFF000000u);
    MergeElem& right = e.add(100, 1, 0xFF0000FFu, 20);
    right.blendWidth = 150;
    GSize size = computeMergeLayout(e.list);
    std::vector<uint32_t> buffer(size_t(size.width)), out(size_t(size.width));
    MergeRowContext ctx{buffer.data(), 0, 0, 0};
    mergeRow(e.list, 0, ctx, out.data(), size.width);
    EXPECT_EQ(right.blendWidth, 100);
    EXPECT_EQ(out[80] & 0xFF, 0u);         // offset 0: weight 0
    EXPECT_EQ(out[90] & 0xFF, 255u * 128 / 256);  // offset 10: weight 128
    EXPECT_EQ(out[100], 0xFF0000FFu);      // offset 20: weight 256
    EXPECT_EQ(out[179], 0xFF0000FFu);

    // Half of the 20 shared columns makes a transition of 10, with 5 columns left on either side.
    // Column 86 is one step in, 256 / 10 = 25; column 94 is nine steps in, 2304 / 10 = 230.
    right.blendWidth = 50;
    right.blendPosition = 50;
    mergeRow(e.list, 0, ctx, out.data(), size.width);
    EXPECT_EQ(out[84] & 0xFF, 0u);
    EXPECT_EQ(out[85] & 0xFF, 0u);  // offset 5: weight 0, the start of the transition
    EXPECT_EQ(out[86] & 0xFF, 255u * 25 / 256);
    EXPECT_EQ(out[94] & 0xFF, 255u * 230 / 256);
    EXPECT_EQ(out[95] & 0xFF, 255u);
}

TEST(PictureMerge, UncoveredColumnsStayWhiteAndCropKeepsTenRows)
{
    Entries e;
    e.add(4, 20, 0xFF102030u);
    e.add(4, 20, 0xFF405060u, -2, 15);  // a gap of 2 columns, 5 rows in common
    std::unique_ptr<GH::Picture> full(mergePictures(e.list, true));
    ASSERT_NE(full, nullptr);
    // 4 + 2 + 4 columns and 15 + 20 rows. Cropping was asked for, but 5 common rows are too few
    // for it, so the full height stays.
    EXPECT_EQ(full->size(), GSize(10, 35));
    const uint32_t* p = full->background()->image()->argb();
    EXPECT_EQ(p[4], 0xFFFFFFFFu);
    EXPECT_EQ(p[6], 0xFFFFFFFFu);  // row 0 of the second entry's columns: it starts at row 15
    EXPECT_EQ(p[0], 0xFF102030u);
    EXPECT_EQ(p[int64_t(34) * 10 + 7], 0xFF405060u);
    EXPECT_TRUE(full->isModified());

    e.list[1]->verticalShift = 8;  // 12 rows in common
    std::unique_ptr<GH::Picture> cropped(mergePictures(e.list, true));
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->size(), GSize(10, 12));
    EXPECT_EQ(cropped->background()->image()->argb()[7], 0xFF405060u);
}

TEST(PictureMerge, PictureEntriesComposeVisibleObjects)
{
    GH::Picture picture(GSize(4, 3));
    picture.background()->fill(GColor(0x10, 0x20, 0x30, 0xFF));
    auto* object = new GH::Object(GPoint(1, 1), GSize(2, 1), &picture);
    object->image()->argb()[0] = 0x80FF0000u;
    object->image()->argb()[1] = 0x00FFFFFFu;  // alpha 0: left alone
    object->setMixOp(mixop::Normal);
    object->setTransparency(25);
    ASSERT_TRUE(picture.insertLayer(object, 1));
    auto* hidden = new GH::Object(GPoint(0, 0), GSize(4, 3), &picture);
    hidden->fill(GColor(0, 0, 0, 0xFF));
    hidden->setVisible(false);
    ASSERT_TRUE(picture.insertLayer(hidden, 2));

    Entries e;
    auto elem = std::make_unique<MergeElem>();
    elem->picture = &picture;
    // The entry is given no width or height; index 5 = 1 * 4 + 1 below finds the object only if
    // the width of 4 comes from the picture.
    elem->fromPicture = 1;
    e.list.append(elem.get());
    std::unique_ptr<GH::Picture> merged(mergePictures(e.list, false));
    ASSERT_NE(merged, nullptr);
    const uint32_t* p = merged->background()->image()->argb();
    const uint32_t bg = picture.background()->image()->argb()[0];
    EXPECT_EQ(p[0], 0xFF000000u | bg);
    EXPECT_EQ(p[5], 0xFF000000u | (mixColors(bg & 0x00FFFFFFu, 0x80FF0000u, mixop::Normal, 25) & 0x00FFFFFFu));
    EXPECT_EQ(p[6], 0xFF000000u | bg);
}

TEST(PictureMerge, StripsGiveTheSameRowsAsOnePass)
{
    Entries e;
    for (int i = 0; i < 5; ++i) {
        // Five times 300 columns less four overlaps of 40 make 1340. The scrambled pixels differ
        // per entry, so a misplaced row or column shows.
        MergeElem& m = e.add(300, 7, 0);
        for (size_t k = 0; k < m.pixels.size(); ++k)
            m.pixels[k] = 0xFF000000u | uint32_t(k * 2654435761u + uint32_t(i)) >> 8;
        m.overlap = i ? 40 : 0;
        m.verticalShift = i % 2 ? -2 : 1;
    }
    RecordingDialog dialog;
    std::unique_ptr<GH::Picture> strips(mergePictures(e.list, false));
    ASSERT_NE(strips, nullptr);
    ASSERT_GT(strips->width(), 1000);
    EXPECT_EQ(dialog.titles, std::vector<std::string>({"Bilder zusammenfügen"}));
    EXPECT_EQ(dialog.open, 0);
    EXPECT_EQ(dialog.total, int64_t(strips->height()) * 4);
    EXPECT_EQ(dialog.last, dialog.total);
    EXPECT_EQ(std::string(strips->fileName().c_str()).rfind("Panorama", 0), 0u);

    std::vector<uint32_t> buffer(size_t(strips->width())), row(size_t(strips->width()));
    MergeRowContext ctx{buffer.data(), 0, 0, 0};
    for (int r = 0; r < strips->height(); ++r) {
        // The entries still hold the places mergePictures gave them, so no new layout is needed
        // here.
        mergeRow(e.list, r, ctx, row.data(), strips->width());
        ASSERT_EQ(0, memcmp(row.data(), strips->background()->image()->argb() + int64_t(r) * strips->width(),
                            row.size() * 4))
            << r;
    }
}

TEST(PictureMerge, AFailedRowBufferAnswersNone)
{
    Entries e;
    e.add(5, 5, 0xFF000000u);
    RecordingDialog dialog;
    // Counted before the failing merge, so a block left behind on the error path shows as a
    // difference.
    const size_t blocks = plat::globalMemoryBlockCount();
    {
        plat::ScopedGlobalAllocFailure failing;
        EXPECT_EQ(mergePictures(e.list, false), nullptr);
    }
    EXPECT_EQ(dialog.closed, 1);
    EXPECT_EQ(dialog.open, 0);
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocks);
}
