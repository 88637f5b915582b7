#pragma once
// The panorama engine: entries laid side by side from left to right, each
// overlapping the one before by some columns and shifted up or down, joined
// row by row with a soft blend across each overlap.
//
// Zoom z of a view: 0 is 1:1, z > 0 magnifies 2z times, z < 0 reduces -2z
// times. Divisions truncate towards zero.

#include <cstdint>
#include <vector>

#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"

namespace GH {
class Picture;
}

// One entry of the panorama dialog's list (the dialog adds its own fields).
struct MergeElem {
    GH::Picture* picture = nullptr;  // not owned
    int32_t width = 0;               // of the pixel buffer
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // width x height 0xAARRGGBB, row by row
    int32_t overlap = 0;           // columns over the entry before; the first entry's is not used
    int32_t verticalShift = 0;     // rows below the entry before (negative: above)
    int32_t blendWidth = 100;      // percent of the overlap
    int32_t blendPosition = 0;     // percent of the overlap the transition leaves
    uint8_t fromPicture = 0;       // 1: picture (background and visible objects); 0: pixels
    int32_t x = 0;                 // computed by computeMergeLayout
    int32_t y = 0;
};

using MergeElemList = GVector<MergeElem*>;

// The state mergeRow works with: a buffer of one u32 per column of the view
// row, the first view column, the row offset and the zoom.
struct MergeRowContext {
    uint32_t* buffer = nullptr;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t zoom = 0;
};

// The progress dialog (the dialogs folder implements it): shown modeless
// while a panorama is built. Without one installed nothing is shown.
class MergeProgressDialog {
public:
    virtual ~MergeProgressDialog() = default;
    virtual void show(const GString& title) = 0;
    virtual void setProgress(int64_t done, int64_t total) = 0;
    virtual void close() = 0;
};

// Installs a dialog (not owned; null for none) and returns the previous one.
MergeProgressDialog* setMergeProgressDialog(MergeProgressDialog* dialog);

// View coordinate to the joined image and back.
int32_t mergeToSource(int32_t v, int32_t zoom);
int32_t mergeToView(int32_t v, int32_t zoom);
// A length of the joined image in the view.
inline int32_t mergeScale(int32_t v, int32_t zoom)
{
    return mergeToView(v, zoom);
}

// The entry's size: its picture's when fromPicture is set (0 x 0 without a
// picture), else width x height.
GSize mergeElemSize(const MergeElem& elem);

// Sets x and y of every entry; the joined image's size, 0 x 0 when empty.
GSize computeMergeLayout(MergeElemList& list);

// length pixels of view row `row` from the view column context.x0 into out
// (the context's buffer holds at least length pixels). Stores the clamped
// blend values back into the entries. Alpha of out is 0xFF.
void mergeRow(MergeElemList& list, int32_t row, const MergeRowContext& context, uint32_t* out, int32_t length);

// The joined picture, cropped to the rows all entries share when asked (when
// at least 10 rows); none for an empty list or size, or when memory runs out.
// Modified, named "Panorama" and the next picture number.
GH::Picture* mergePictures(MergeElemList& list, bool cropToCommonHeight);
