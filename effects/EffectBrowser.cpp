/*
 * Keeps one thumbnail item per open picture, laid out in rows that wrap at the client width, with
 * at most one item marked as selected. PicBrowser holds two parallel lists, the lent pictures and
 * the items it owns, and adding or removing a picture must change both. Each such change ends in
 * layoutItems, which places the items and adjusts the scroll bar. An item paints itself from its
 * picture on demand, reading size, view and file name each time, so a changed picture needs only a
 * repaint. FXBrowser just sets up its frame and height.
 */
#include "EffectBrowser.h"

#include <algorithm>

#include "GCanvas.h"
#include "GFileName.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "SkinScrollBar.h"
#include "ViewRecords.h"

namespace {

const GColor kItemBackground(218, 219, 224, 255);
const GColor kSelectionMark(67, 120, 251, 255);
const GColor kFrame(255, 255, 255, 255);
const GColor kCaption(68, 74, 96, 255);
constexpr int kSpacing = 5;
// The standard hand cursor.
constexpr GMouseCursorIcon kHandCursor = -4;

// The longest prefix of the text that, followed by "...", is not wider than
// width; the whole text when it is narrower than limit.
GString fittedCaption(const GCanvas& canvas, const GString& text, int limit, int width)
{
    if (canvas.textWidth(text) < limit)
        return text;
    std::string prefix(text.c_str());
    // The text is measured again after each byte dropped. When nothing fits, the result is "..."
    // alone, even if that is wider than width.
    while (!prefix.empty() && canvas.textWidth(GString((prefix + "...").c_str())) > width)
        prefix.pop_back();
    return GString((prefix + "...").c_str());
}

}  // namespace

// --- PicThumbBrowserItem ------------------------------------------------------

PicThumbBrowserItem::PicThumbBrowserItem(GcContainer* owner, GH::Picture* picture)
    : GcComponent(owner), m_picture(picture)
{
    setSize(kWidth, kHeight);
    setCursor(kHandCursor);
}

GSize PicThumbBrowserItem::fittedSize(int w, int h, int pictureWidth, int pictureHeight)
{
    // Border and gap are taken off on both sides and the caption off the height: an item of 120 x
    // 90 leaves 108 x 63.
    const int aw = w - 2 * kBorder - 2 * kGap;
    const int ah = h - 2 * kBorder - 2 * kGap - kCaptionHeight;
    // An empty picture counts as 1 x 1, which keeps the divisions below away from zero.
    const int64_t pw = std::max(pictureWidth, 1), ph = std::max(pictureHeight, 1);
    int64_t fw = aw, fh = ah;
    // aw / ah > pw / ph, without the divisions' rounding.
    if (int64_t(aw) * ph > pw * int64_t(ah))
        fw = pw * ah / ph;
    else
        fh = int64_t(aw) * ph / pw;
    // The lower bound matters for extreme shapes: 10000 x 10 would get a height of 108 * 10 /
    // 10000 = 0 and is raised to 1.
    auto limit = [](int64_t v, int room) { return int(std::max<int64_t>(std::min<int64_t>(v, room), 1)); };
    return GSize(limit(fw, aw), limit(fh, ah));
}

void PicThumbBrowserItem::setSelected(bool selected)
{
    // selectPicture calls this for each item, so the early return limits repainting to the items
    // whose mark changes.
    if (m_selected == selected)
        return;
    m_selected = selected;
    repaint();
}

void PicThumbBrowserItem::paint(GCanvas& canvas)
{
    const int W = getWidth(), H = getHeight();
    const int b = kBorder, g = kGap;
    const int aw = W - 2 * b - 2 * g;
    const int ah = H - 2 * b - 2 * g - kCaptionHeight;
    canvas.fillRect(GRect(0, 0, W, H), kItemBackground);
    if (!m_picture)
        return;
    const GSize size = fittedSize(W, H, m_picture->width(), m_picture->height());
    // Half the spare room goes before the mark; frame and picture then nest inward by g and b.
    // With a fitted width of 84, x is 12, the frame starts at 15 and the picture at 18.
    const int x = (aw - size.width) / 2, y = (ah - size.height) / 2;
    if (m_selected)
        canvas.fillRect(GRect(x, y, x + size.width + 2 * b + 2 * g, y + size.height + 2 * b + 2 * g), kSelectionMark);
    canvas.fillRect(GRect(x + g, y + g, x + g + size.width + 2 * b, y + g + size.height + 2 * b), kFrame);
    // Without a view the frame stays empty, but the caption is still drawn.
    if (PictureView* view = m_picture->view()) {
        RenderRequest request;
        request.picture = m_picture;
        request.canvas = &canvas;
        request.origin = GPoint(x + g + b, y + g + b);
        request.boxWidth = size.width;
        request.boxHeight = size.height;
        request.clipRect = GRect(request.origin.x, request.origin.y, request.origin.x + size.width,
                                 request.origin.y + size.height);
        view->renderThumbnail(request);
    }
    const GString caption = fittedCaption(canvas, m_picture->fileName().getName(true), W - 10, W);
    const int textWidth = canvas.textWidth(caption);
    canvas.drawText(caption, GPoint(std::max((W - textWidth) / 2, 0), H - kCaptionHeight), kCaption);
}

// --- the browsers --------------------------------------------------------------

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

PicBrowser::~PicBrowser()
{
    // Only the items are freed; the pictures belong to others.
    for (PicThumbBrowserItem* item : m_items)
        delete item;
}

PicThumbBrowserItem* PicBrowser::itemOf(const GH::Picture* picture) const
{
    for (PicThumbBrowserItem* item : m_items)
        if (item->picture() == picture)
            return item;
    return nullptr;
}

void PicBrowser::addPicture(GH::Picture* picture)
{
    if (!picture)
        return;
    // Both lists grow together, so a picture found in one has its item in the other. That is why
    // the itemOf result at the end is used without a null check.
    if (std::find(m_pictures.begin(), m_pictures.end(), picture) == m_pictures.end()) {
        auto* item = new PicThumbBrowserItem(nullptr, picture);
        // Hidden until layoutItems has given it a place.
        item->setVisible(false);
        addComponent(item);
        item->setHint(picture->title());
        m_pictures.push_back(picture);
        m_items.push_back(item);
    }
    selectPicture(picture);
    layoutItems();
    itemOf(picture)->setVisible(true);
}

void PicBrowser::updateName(GH::Picture* picture)
{
    if (PicThumbBrowserItem* item = itemOf(picture)) {
        // Only the hint is a stored copy; paint reads the caption from the picture.
        item->setHint(picture->title());
        item->repaint();
    }
}

void PicBrowser::removePicture(GH::Picture* picture)
{
    if (PicThumbBrowserItem* item = itemOf(picture)) {
        // The item leaves the list before it is deleted, so the layout below never meets a
        // dangling pointer.
        m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
        delete item;
    }
    m_pictures.erase(std::remove(m_pictures.begin(), m_pictures.end(), picture), m_pictures.end());
    // No neighbour takes over the selection.
    if (m_selected == picture)
        m_selected = nullptr;
    layoutItems();
}

void PicBrowser::selectPicture(GH::Picture* picture)
{
    const bool listed = std::find(m_pictures.begin(), m_pictures.end(), picture) != m_pictures.end();
    // Items are never made for a null picture, so a null selection matches none of them and clears
    // every mark.
    m_selected = listed ? picture : nullptr;
    for (PicThumbBrowserItem* item : m_items)
        item->setSelected(item->picture() == m_selected);
}

void PicBrowser::layoutItems()
{
    const int itemWidth = PicThumbBrowserItem::kWidth, itemHeight = PicThumbBrowserItem::kHeight;
    const int clientWidth = getClientWidth();
    int x = kSpacing, y = kSpacing;
    for (PicThumbBrowserItem* item : m_items) {
        // Columns are 130 pixels apart. A client width of 400 gives a limit of 265, so items stand
        // at 5, 135 and 265, and the fourth, at 395, wraps to y = 105.
        if (clientWidth - itemWidth - 15 < x) {
            x = kSpacing;
            y += 2 * kSpacing + itemHeight;
        }
        item->setBounds(x, y, itemWidth, itemHeight);
        x += 2 * kSpacing + itemWidth;
    }
    if (SkinScrollBar* bar = getVertScrollBar()) {
        // y has not moved, so everything fits in one row and there is nothing to scroll. Otherwise
        // the extent is the bottom of the last row, 195 for two rows, and the scroll position is
        // passed on unchanged.
        if (y == kSpacing) {
            bar->setEnabled(false);
        } else {
            bar->setEnabled(true);
            bar->setExtent(y + itemHeight, bar->getPosition());
        }
    }
}

void PicBrowser::Resize()
{
    ScrollSkinForm::Resize();
    // The number of columns depends on the client width.
    layoutItems();
}
