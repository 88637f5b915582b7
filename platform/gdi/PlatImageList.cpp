// Image lists over the drawing layer's table.

#include "PlatImageList.h"

#include <algorithm>
#include <vector>

#include "PlatCursor_p.h"
#include "PlatGdi.h"

namespace plat::gdi {
namespace {

// The images' pixels (BGRA, alpha cleared) and masks (1: transparent), one
// image after another, each cx x cy top-down.
struct ImageList : Object {
    // Both sides are set once by ImageList_Create, which admits 1 to 4096, so code here can divide
    // by cx and multiply cx by cy without a check.
    int32_t cx = 0;
    int32_t cy = 0;
    // Only the ILC_MASK bit is tested in this file; the colour depth bits are kept but change
    // nothing about how pixels are stored.
    UINT flags = 0;
    // Set by shareImageList and not cleared here; from then on ImageList_Destroy refuses the list.
    bool shared = false;
    // Parallel to masks: entry n of both belongs to image n, and both hold cx * cy elements. Even
    // a list without ILC_MASK gets a mask (all 0), so drawing can index it without asking. Add or
    // replace in both together.
    std::vector<std::vector<uint32_t>> images;
    std::vector<std::vector<uint8_t>> masks;

    bool masked() const { return (flags & ILC_MASK) != 0; }
};

// Call with the table's lock held and keep the pointer no longer than the lock; a null result
// means the handle is not a list.
ImageList* findList(HIMAGELIST h) { return Table::instance().get<ImageList>(h, Kind::ImageList); }

// Cuts the bitmap into images; isMasked(i) tells the mask bit of pixel i of
// the whole bitmap.
template <class MaskOf>
int addPieces(ImageList& list, const std::vector<uint32_t>& pixels, int32_t w, int32_t h, MaskOf maskOf)
{
    // Columns left over at the right are dropped: a bitmap 100 wide in a list with cx 32 gives 3
    // images and ignores 4 columns. One narrower than cx gives none and fails.
    const int32_t count = w / list.cx;
    if (count <= 0)
        return -1;
    const int first = int(list.images.size());
    for (int32_t k = 0; k < count; ++k) {
        // Starts black and unmasked, which is what remains below a bitmap shorter than cy. Rows
        // beyond cy are not read.
        std::vector<uint32_t> image(std::size_t(list.cx) * std::size_t(list.cy), 0);
        std::vector<uint8_t> mask(image.size(), 0);
        for (int32_t y = 0; y < std::min(h, list.cy); ++y)
            for (int32_t x = 0; x < list.cx; ++x) {
                // src counts through the whole bitmap, whose rows are w long. With w 48 and cx 16,
                // pixel (3, 1) of piece 2 is 48 + 35 = 83.
                const std::size_t src = std::size_t(y) * std::size_t(w) + std::size_t(k * list.cx + x);
                const std::size_t dst = std::size_t(y) * std::size_t(list.cx) + std::size_t(x);
                image[dst] = pixels[src] & 0x00FFFFFF;
                // Without ILC_MASK the rule is not even asked, and a pixel that matches it keeps
                // its colour.
                if (list.masked() && maskOf(src)) {
                    mask[dst] = 1;
                    image[dst] = 0;
                }
            }
        list.images.push_back(std::move(image));
        list.masks.push_back(std::move(mask));
    }
    return first;
}

// Mixes three parts of c with one part of h in each channel; the + 2 rounds to nearest. 0 with 255
// gives 257 / 4 = 64. The largest sum, 1022, still gives 255, so no channel spills into the next
// one.
inline uint32_t blend25(uint32_t c, uint32_t h)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = c >> shift & 0xFF, b = h >> shift & 0xFF;
        out |= ((3 * a + b + 2) / 4) << shift;
    }
    return out;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // The last two parameters are ignored, as the vectors grow when images are added.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return 0;
    auto guard = lock();
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return Table::instance().add(std::move(list), Kind::ImageList);
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask)
{
    auto guard = lock();
    ImageList* list = findList(handle);
    int32_t w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pixels, maskPixels;
    if (!list || !bitmapPixels(image, w, h, pixels))
        return -1;
    // A mask bitmap that cannot be read counts as no mask: the images are still added, fully
    // opaque.
    const bool haveMask = mask && bitmapPixels(mask, mw, mh, maskPixels);
    return addPieces(*list, pixels, w, h, [&](std::size_t i) {
        if (!haveMask)
            return false;
        // The index belongs to the image bitmap, and the mask may have another size, so it is
        // turned back into a position. Pixels outside the mask bitmap count as opaque.
        const std::size_t x = i % std::size_t(w), y = i / std::size_t(w);
        return x < std::size_t(mw) && y < std::size_t(mh) && (maskPixels[y * std::size_t(mw) + x] & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColour)
{
    auto guard = lock();
    ImageList* list = findList(handle);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!list || !bitmapPixels(image, w, h, pixels))
        return -1;
    // A COLORREF has red in its low byte while the pixels have blue there, so 0x0000FF (red)
    // becomes the key 0xFF0000.
    const uint32_t key =
        uint32_t(GetRValue(maskColour)) << 16 | uint32_t(GetGValue(maskColour)) << 8 | GetBValue(maskColour);
    return addPieces(*list, pixels, w, h, [&](std::size_t i) { return (pixels[i] & 0xFFFFFF) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON iconHandle)
{
    auto guard = lock();
    ImageList* list = findList(handle);
    const Icon* icon = findIcon(iconHandle);
    // An index equal to the image count is refused too; appending works only through -1.
    if (!list || !icon || index < -1 || index >= int(list->images.size()))
        return -1;
    std::vector<uint32_t> image(std::size_t(list->cx) * std::size_t(list->cy));
    std::vector<uint8_t> mask(image.size());
    // Nearest pixel, as a COLORONCOLOR stretch samples.
    for (int32_t y = 0; y < list->cy; ++y)
        for (int32_t x = 0; x < list->cx; ++x) {
            // Samples at the centre of the target pixel. From 32 down to 16, x = 0 reads column 32
            // / 32 = 1 and x = 15 reads 31. As 2x + 1 stays below 2 * cx, the result stays below
            // the icon's width.
            const int64_t sx = (2 * int64_t(x) + 1) * icon->width / (2 * int64_t(list->cx));
            const int64_t sy = (2 * int64_t(y) + 1) * icon->height / (2 * int64_t(list->cy));
            const std::size_t src = std::size_t(sy) * std::size_t(icon->width) + std::size_t(sx);
            const std::size_t dst = std::size_t(y) * std::size_t(list->cx) + std::size_t(x);
            // A masked pixel with colour would invert the target: it is shown as its colour.
            const bool clear = icon->mask[src] && !(icon->colour[src] & 0xFFFFFF);
            mask[dst] = list->masked() && clear ? 1 : 0;
            // In a list without masks a clear pixel therefore ends up as opaque black.
            image[dst] = clear ? 0 : icon->colour[src] & 0x00FFFFFF;
        }
    if (index == -1) {
        list->images.push_back(std::move(image));
        list->masks.push_back(std::move(mask));
        return int(list->images.size()) - 1;
    }
    list->images[std::size_t(index)] = std::move(image);
    list->masks[std::size_t(index)] = std::move(mask);
    return index;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    auto guard = lock();
    const ImageList* list = findList(handle);
    return list ? int(list->images.size()) : 0;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC hdc, int x, int y, UINT style)
{
    auto guard = lock();
    const ImageList* list = findList(handle);
    if (!list || index < 0 || index >= int(list->images.size()))
        return FALSE;
    // A copy, because the blend below must not alter the stored image. The mask is only read, so a
    // reference held under the lock is enough.
    std::vector<uint32_t> image = list->images[std::size_t(index)];
    const std::vector<uint8_t>& mask = list->masks[std::size_t(index)];
    if (style & ILD_BLEND25) {
        const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
        const uint32_t highlight = uint32_t(GetRValue(h)) << 16 | uint32_t(GetGValue(h)) << 8 | GetBValue(h);
        for (std::size_t i = 0; i < image.size(); ++i)
            if (!mask[i])
                image[i] = blend25(image[i], highlight);
    }
    return drawMasked(hdc, x, y, list->cx, list->cy, list->cx, list->cy, image, mask, true, true) ? TRUE : FALSE;
}

BOOL ImageList_Destroy(HIMAGELIST handle)
{
    auto guard = lock();
    const ImageList* list = findList(handle);
    if (!list || list->shared)
        return FALSE;
    Table::instance().remove(handle);
    return TRUE;
}

bool plat::shareImageList(HIMAGELIST handle)
{
    auto guard = lock();
    ImageList* list = findList(handle);
    if (!list)
        return false;
    list->shared = true;
    return true;
}
