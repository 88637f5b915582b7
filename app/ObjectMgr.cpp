/*
 * Shows a picture's layers as a grid, with an eye, a thumbnail and a name in each row, and edits
 * the active layer's mix operation and transparency. The form builder makes the controls and binds
 * their events by name; the constructor adds the transparency field and slider. Mouse presses in
 * the grid go through activate or toggleVisibility to the picture or the host, while setPicture,
 * layerChanged and select bring the picture's state back into the grid. Rows run opposite to layer
 * indices, so the two are converted by rowOfLayer and layerOfRow, which depend on the grid's
 * current row count.
 */
#include "ObjectMgr.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Config.h"
#include "Core.h"
#include "GCanvas.h"
#include "GModule.h"
#include "GResString.h"
#include "GcMessageBox.h"
#include "GcTrackBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureView.h"
#include "UserLogSrv.h"
#include "ViewRecords.h"

namespace {

constexpr int kTitle = 49855;
constexpr int kMixOpNames = 49810;
constexpr int kMixLabel = 50127;
constexpr int kTransparencyLabel = 50088;
constexpr int kSliderHint = 50091;
constexpr int kOneMustBeVisible = 49748;

// The order is the image index: ObjectGridDrawCell draws image 0 for a visible layer and 1 for a
// hidden one.
const char* const kEyeBitmaps[] = {"BMP_EYE_VISIBLE", "BMP_EYE_HIDDEN"};

void buildObjectManager(TCustomForm* form)
{
    form->SetCaption(LoadRStr(kTitle).c_str());
    form->SetBorderStyle(bsNone);
    form->SetColor(TColor(theConfig.formColor.getColorRef()));
    form->SetClientWidth(TObjectManager::kDesignClientWidth);
    form->SetClientHeight(TObjectManager::kDesignClientHeight);
    // The window docks: a press on the form itself starts dragging it.
    form->SetDragMode(dmAutomatic);
    form->SetVisible(false);

    auto* grid = new TStringGrid(form);
    grid->SetName("ObjectGrid");
    grid->SetParent(form);
    grid->SetColor(clWhite);
    grid->SetColCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    // Rows are chosen by their second column: the eyes cannot be selected.
    grid->SetCol(1);
    grid->SetColWidth(0, TObjectManager::kEyeColumnWidth);
    grid->SetColWidth(1, TObjectManager::kLayerColumnWidth);
    TGridOptions options = grid->GetOptions();
    grid->SetOptions(options << goRowSelect);
    grid->SetBounds(2, 2, TObjectManager::kDesignClientWidth - 4, TObjectManager::kDesignClientHeight - 64);
    grid->SetTabOrder(0);
    // Each name bound here must also stand in TObjectManager::methods(), the table registered
    // together with this builder.
    form->BindMethod("ObjectGridDrawCell", grid->OnDrawCell);
    form->BindMethod("ObjectGridMouseDown", grid->OnMouseDown);
    form->BindMethod("ObjectGridSelectCell", grid->OnSelectCell);
    form->BindMethod("ObjectGridDblClick", grid->OnDblClick);

    auto* modes = new TComboBox(form);
    modes->SetName("ModeBox");
    modes->SetParent(form);
    modes->SetStyle(csDropDownList);
    modes->SetDropDownCount(19);
    modes->SetTabOrder(1);
    form->BindMethod("ModeBoxChange", modes->OnChange);

    for (const char* name : {"Label1", "Label2"}) {
        auto* label = new TLabel(form);
        label->SetName(name);
        label->SetParent(form);
        label->SetAutoSize(false);
    }

    auto* eyes = new TImageList(form);
    eyes->SetName("ObjImageList");
    eyes->SetWidth(16);
    eyes->SetHeight(8);
    for (const char* name : kEyeBitmaps) {
        // The bitmap lasts for one turn of the loop only; the image list has to hold its own copy.
        TBitmap bitmap;
        bitmap.LoadFromResourceName(HINSTANCE(getAppInstance()), name);
        eyes->Add(&bitmap, nullptr);
    }
    form->BindMethod("FormShow", form->OnShow);
    form->BindMethod("FormSize", form->OnResize);
}

// The name must equal the one that the constructor passes to TForm, as it links the form to this
// builder.
const TFormBuilderRegistration g_registration("TOBJECTMANAGER", buildObjectManager, &TObjectManager::methods());

// The main window as it is when asked; nothing while there is none.
class MainWindowHost : public ObjectManagerHost {
public:
    GH::Picture* activePicture() const override { return theMainForm ? theMainForm->getActivePicture() : nullptr; }
    TPicFrame* activePictureFrame() const override
    {
        return theMainForm ? theMainForm->getActivePictureFrame() : nullptr;
    }
    void setLayerVisible(GH::Layer* layer, bool visible) override
    {
        if (theMainForm)
            theMainForm->setLayerVisible(layer, visible);
    }
    void showContextMenu(const GPoint& screenPoint) override
    {
        // Without an active picture frame no menu appears.
        if (TPicFrame* frame = activePictureFrame())
            frame->showContextMenu(screenPoint, true);
    }
};

GRect gridRect(const TRect& r)
{
    return GRect(r.Left, r.Top, r.Right, r.Bottom);
}

TRect cellRect(const GRect& r)
{
    return TRect(r.left, r.top, r.right, r.bottom);
}

// Where a UTF-8 text may be cut: before a byte that continues no sequence.
bool startsCodePoint(const std::string& text, std::size_t at)
{
    // Continuation bytes have the form 10xxxxxx. In "ü", stored as C3 BC, BC masked with C0 gives
    // 80, so no cut falls between the two bytes. The end of the text is a valid place too.
    return at >= text.size() || (uint8_t(text[at]) & 0xC0) != 0x80;
}

}  // namespace

ObjectManagerHost& mainWindowObjectManagerHost()
{
    static MainWindowHost host;
    return host;
}

const TMethodTable& TObjectManager::methods()
{
    // A local static, built at the first call, so the registration above can take its address
    // while the program's static objects are still being set up.
    static const TMethodTable table = TMethodTable()
                                          .Add("FormShow", &TObjectManager::FormShow)
                                          .Add("FormSize", &TObjectManager::FormSize)
                                          .Add("ObjectGridDrawCell", &TObjectManager::ObjectGridDrawCell)
                                          .Add("ObjectGridMouseDown", &TObjectManager::ObjectGridMouseDown)
                                          .Add("ObjectGridSelectCell", &TObjectManager::ObjectGridSelectCell)
                                          .Add("ObjectGridDblClick", &TObjectManager::ObjectGridDblClick)
                                          .Add("ModeBoxChange", &TObjectManager::ModeBoxChange);
    return table;
}

// The base constructor runs the registered builder, so the grid, the box and the labels exist when
// the body starts. The body fills in the texts, adds the two transparency controls and then lays
// everything out.
TObjectManager::TObjectManager(TComponent* owner)
    : TForm(owner, "TOBJECTMANAGER"), m_host(&mainWindowObjectManagerHost()), m_view(new GH::PictureView)
{
    // The item index is the mix operation's code.
    ModeBox->GetItems()->Clear();
    const std::string names = LoadRStr(kMixOpNames).c_str();
    std::size_t from = 0;
    // Splits at line feeds; without a further one, end is the text's length. An empty line still
    // adds an item, which keeps the later indices equal to their codes. For "A\nB" the parts start
    // at 0 and 2, and from = 4 ends the loop.
    while (from <= names.size()) {
        const std::size_t end = std::min(names.find('\n', from), names.size());
        ModeBox->GetItems()->Add(AnsiString(names.substr(from, end - from)));
        from = end + 1;
    }
    Label1->SetCaption(LoadRStr(kMixLabel).c_str());
    Label2->SetCaption((LoadRStr(kTransparencyLabel) + ":").c_str());

    m_transEdit = new TIntEdit(this);
    m_transEdit->SetName("TransEdit");
    m_transEdit->SetParent(this);
    m_transEdit->SetMin(0);
    m_transEdit->SetMax(100);
    m_transEdit->SetTabOrder(2);
    m_transEdit->OnChange = TNotifyEvent(this, &TObjectManager::TransEditChange);

    // Made without an owner, so the destructor has to delete it; the field above belongs to the
    // form.
    m_transSlider = new GcTrackBar(nullptr);
    m_transSlider->setMin(0);
    m_transSlider->setMax(100);
    m_transSlider->setHint(LoadRStr(kSliderHint));
    m_transSlider->setBackgroundColor(theConfig.formColor);
    m_transSlider->setNativeParent(this);
    m_transSlider->setOnChange(new GFunctor2_void<TObjectManager, GcTrackBar*, bool>(
        this, &TObjectManager::transSliderChanged));
    // Earlier size events returned at once for want of the slider, so the first real layout is
    // done here.
    FormSize(this);
    updateControls();
}

TObjectManager::~TObjectManager()
{
    // Detached while the form still exists, before the slider is deleted.
    m_transSlider->setNativeParent(nullptr);
    delete m_transSlider;
    m_transSlider = nullptr;
    delete m_view;
    m_view = nullptr;
}

// --- the list ---------------------------------------------------------------

void TObjectManager::setPicture(GH::Picture* picture)
{
    m_picture = picture;
    if (picture) {
        // m_selected is this window's own copy of the active index; select compares against it to
        // find out whether anything changed.
        m_selected = picture->activeLayerIndex();
        // The row count must be set before rowOfLayer is used, since that counts from the last
        // row. With 4 layers and layer 1 active, the row is 4 - 1 - 1 = 2.
        ObjectGrid->SetRowCount(picture->layerCount());
        ObjectGrid->SetRow(rowOfLayer(m_selected));
    } else {
        // The grid keeps one row at least; without a picture it draws none.
        ObjectGrid->SetRowCount(0);
    }
    ObjectGrid->Invalidate();
    updateControls();
}

// Repaints as little as the change needs: the thumbnail with its frame, or the whole row. Without
// a picture, or for an index with no row, nothing is repainted.
void TObjectManager::layerChanged(int layerIndex, bool thumbnailOnly)
{
    if (!m_picture)
        return;
    // A different number of layers shifts the rows, so this is dealt with before the row is worked
    // out.
    if (m_picture->layerCount() != ObjectGrid->GetRowCount())
        refresh();
    const int row = rowOfLayer(layerIndex);
    if (row < 0 || row >= ObjectGrid->GetRowCount())
        return;
    if (thumbnailOnly) {
        const RowLayout layout = rowLayout(row);
        // One pixel more on each side takes in the outer ring that drawFrame paints around
        // layout.frame.
        invalidateRect(GRect(layout.frame.left - 1, layout.frame.top - 1, layout.frame.right + 1,
                             layout.frame.bottom + 1));
    } else {
        invalidateRow(row);
        // An undone or redone change of the selected layer shows in the
        // controls too, not only in its row.
        if (layerIndex == m_selected)
            updateControls();
    }
}

// Moves the selection in this window only; activate is what also changes the picture. An index
// outside the picture is stored, but no row is chosen for it.
void TObjectManager::select(int layerIndex)
{
    if (layerIndex == m_selected)
        return;
    // The old row is marked while m_selected still names it, so that its red frame goes away.
    if (m_picture && m_selected >= 0 && m_selected < m_picture->layerCount())
        invalidateRow(rowOfLayer(m_selected));
    m_selected = layerIndex;
    if (m_picture && layerIndex >= 0 && layerIndex < m_picture->layerCount()) {
        const int row = rowOfLayer(layerIndex);
        // Read before SetRow, which may scroll the grid; the comparison below needs the old value.
        const int top = ObjectGrid->GetTopRow();
        ObjectGrid->SetRow(row);
        // A row scrolled into sight moves every row.
        if (ObjectGrid->GetTopRow() != top)
            ObjectGrid->Invalidate();
        else
            invalidateRow(row);
    }
    updateControls();
}

// Copies the selected layer's values into the controls. A hidden window is skipped, and FormShow
// calls refresh when it appears.
void TObjectManager::updateControls()
{
    if (!GetVisible())
        return;
    GH::Layer* layer = m_picture ? m_picture->layer(m_selected) : nullptr;
    if (layer) {
        // Rewriting the text the user is typing would move the caret.
        if (m_transEdit->GetPosition() != layer->transparency() || m_transEdit->GetText().IsEmpty())
            m_transEdit->SetPosition(layer->transparency());
        m_transSlider->setPosition(layer->transparency(), false);
        ModeBox->SetItemIndex(int(layer->mixOp()));
    }
    // Layer 0 shows its values, but they cannot be changed here.
    const bool enabled = m_picture && m_selected != 0;
    m_transEdit->SetEnabled(enabled);
    m_transSlider->setEnabled(enabled);
    ModeBox->SetEnabled(enabled);
    Label1->SetEnabled(enabled);
    Label2->SetEnabled(enabled);
}

// The highest layer index stands in the top row: with 3 rows, layer 2 is row 0 and layer 0 is row
// 2. An index outside the grid gives a row outside it, which layerChanged checks for.
int TObjectManager::rowOfLayer(int layerIndex) const
{
    return ObjectGrid->GetRowCount() - layerIndex - 1;
}

// The inverse of rowOfLayer, with the same formula.
int TObjectManager::layerOfRow(int row) const
{
    return ObjectGrid->GetRowCount() - row - 1;
}

// --- geometry -----------------------------------------------------------------

GSize TObjectManager::thumbnailBox(const GSize& pictureSize)
{
    // At least 1, so that an empty picture causes no division by zero; 64 bits keep the products
    // below from overflowing.
    const int64_t w = std::max<int64_t>(pictureSize.width, 1);
    const int64_t h = std::max<int64_t>(pictureSize.height, 1);
    int64_t bw = 0, bh = 0;
    // w / h >= 1.6 without rounding.
    if (5 * w >= 8 * h) {
        bw = 32;
        bh = h * 32 / w;
    } else {
        bh = 20;
        bw = w * 20 / h;
    }
    // A very long, thin picture would round to nothing: 10000 by 10 gives a height of 0, raised to
    // 1 here.
    return GSize(int32_t(std::max<int64_t>(bw, 1)), int32_t(std::max<int64_t>(bh, 1)));
}

// Returns the text unchanged if it fits or if there is no room at all; otherwise the longest
// prefix that fits together with the dots. With letters 6 pixels wide, dots of 9 and 40 available,
// 5 letters take 39 and a sixth would take 45, so "Background" becomes "Backg...".
GString TObjectManager::shortenedName(TCanvas* canvas, const GString& text, int available)
{
    if (available <= 0 || canvas->TextWidth(text.c_str()) <= available)
        return text;
    const std::string whole = text.c_str();
    const int dots = canvas->TextWidth("...");
    std::string best;
    for (std::size_t n = 1; n <= whole.size(); ++n) {
        if (!startsCodePoint(whole, n))
            continue;
        const std::string prefix = whole.substr(0, n);
        // Longer prefixes are taken to be wider, so the search stops at the first that does not
        // fit. If not even one character fits, only the dots remain.
        if (canvas->TextWidth(prefix.c_str()) + dots > available)
            break;
        best = prefix;
    }
    return GString((best + "...").c_str());
}

// The one source of a row's positions, shared by drawing and by the partial repaint in
// layerChanged, so that both mean the same pixels. It reads the grid's current cells, so a layout
// is outdated once the grid scrolls.
TObjectManager::RowLayout TObjectManager::rowLayout(int row) const
{
    RowLayout l;
    l.layerIndex = layerOfRow(row);
    l.eyeCell = ObjectGrid->CellRect(0, row);
    l.layerCell = ObjectGrid->CellRect(1, row);
    l.eye = GPoint(l.eyeCell.Left, l.eyeCell.Top + 7);
    const GSize box = thumbnailBox(m_picture ? m_picture->size() : GSize(1, 1));
    // Centres the box in a field of 32 by 20 that starts 4 pixels right of and 2 below the cell's
    // corner. A box 26 wide starts at (32 - 26) / 2 + 4 = 7.
    const int left = l.layerCell.Left + (32 - box.width) / 2 + 4;
    const int top = l.layerCell.Top + (20 - box.height) / 2 + 2;
    l.thumbnail = GRect(left, top, left + box.width, top + box.height);
    l.frame = GRect(left - 1, top - 1, left + box.width + 1, top + box.height + 1);
    const int stripRight = l.layerCell.Left + kThumbStripWidth;
    l.namePosition = GPoint(stripRight + 2, l.layerCell.Top + 4);
    l.nameAvailable = l.layerCell.Right - stripRight - 2;
    return l;
}

// --- drawing ------------------------------------------------------------------

void TObjectManager::ObjectGridDrawCell(TObject*, int col, int row, TRect rect, TGridDrawState)
{
    // The grid keeps a row even without a picture, so a drawn row need not have a layer.
    if (!m_picture || row >= m_picture->layerCount())
        return;
    const RowLayout layout = rowLayout(row);
    GH::Layer* layer = m_picture->layer(layout.layerIndex);
    if (!layer)
        return;
    TCanvas* canvas = ObjectGrid->GetCanvas();
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(clWhite);
    if (col == 0) {
        canvas->FillRect(rect);
        ObjImageList->Draw(canvas, layout.eye.x, layout.eye.y, layer->isVisible() ? 0 : 1);
        return;
    }
    const TRect strip(rect.Left, rect.Top, rect.Left + kThumbStripWidth, rect.Bottom);
    // The strip is cleared before the thumbnail is drawn on it; the rest of the cell is filled
    // afterwards, without touching the strip.
    canvas->FillRect(strip);
    drawThumbnail(canvas, layout);
    // Set again, because drawFrame leaves its own colour in the brush.
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(strip.Right, rect.Top, rect.Right, rect.Bottom));
    canvas->SetFont(ObjectGrid->GetFont());
    canvas->GetFont()->SetColor(clBlack);
    // A clear brush keeps TextOut from painting a background behind the letters; the solid style
    // is put back afterwards for the next fill.
    canvas->GetBrush()->SetStyle(bsClear);
    const GString shown = shortenedName(canvas, layer->name(), layout.nameAvailable);
    canvas->TextOut(layout.namePosition.x, layout.namePosition.y, shown.c_str());
    canvas->GetBrush()->SetStyle(bsSolid);
}

// Renders the one layer into the thumbnail's box through the grid's own device context. The frame
// comes last, and its colour follows the picture's active layer rather than m_selected.
void TObjectManager::drawThumbnail(TCanvas* canvas, const RowLayout& layout)
{
    GCanvas target(canvas->GetHandle());
    RenderRequest request;
    request.picture = m_picture;
    request.canvas = &target;
    request.clipRect = target.getClipBox();
    request.origin = GPoint(layout.thumbnail.left, layout.thumbnail.top);
    request.boxWidth = layout.thumbnail.size().width;
    request.boxHeight = layout.thumbnail.size().height;
    request.layerIndex = layout.layerIndex;
    m_view->renderThumbnail(request);
    drawFrame(canvas, layout, layout.layerIndex == m_picture->activeLayerIndex());
}

// Draws two rings, each one pixel wide. For the active layer both are red; otherwise the inner one
// is black and the outer white, which wipes out a red ring left from before.
void TObjectManager::drawFrame(TCanvas* canvas, const RowLayout& layout, bool selected)
{
    const GRect& f = layout.frame;
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(selected ? clRed : clBlack);
    canvas->FrameRect(cellRect(f));
    canvas->GetBrush()->SetColor(selected ? clRed : clWhite);
    canvas->FrameRect(TRect(f.left - 1, f.top - 1, f.right + 1, f.bottom + 1));
}

void TObjectManager::invalidateRow(int row)
{
    const TRect eye = ObjectGrid->CellRect(0, row);
    const TRect name = ObjectGrid->CellRect(1, row);
    // From the eye cell's top left to the name cell's bottom right, so one rectangle covers both
    // columns.
    invalidateRect(GRect(eye.Left, eye.Top, name.Right, name.Bottom));
}

// Skipped before the grid has a window, since asking for the handle would create one.
void TObjectManager::invalidateRect(const GRect& rect)
{
    if (rect.isEmpty() || !ObjectGrid->HandleAllocated())
        return;
    const RECT r = cellRect(rect).rect();
    // FALSE leaves the background unerased, as ObjectGridDrawCell fills its cells itself; this
    // avoids flicker.
    InvalidateRect(ObjectGrid->GetHandle(), &r, FALSE);
}

// --- the user's input -----------------------------------------------------------

void TObjectManager::ObjectGridSelectCell(TObject*, int col, int, bool& canSelect)
{
    canSelect = col != 0;
}

void TObjectManager::ObjectGridDblClick(TObject*) {}

// A right press opens the context menu in either column and leaves the selection as it is. A left
// press activates the layer in the second column and switches its visibility in the first.
void TObjectManager::ObjectGridMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    int col = 0, row = 0;
    if (!m_picture || !ObjectGrid->MouseToCell(x, y, col, row) || row >= m_picture->layerCount())
        return;
    const int index = layerOfRow(row);
    if (button == mbRight) {
        const TPoint screen = ObjectGrid->ClientToScreen(TPoint(x, y));
        m_host->showContextMenu(GPoint(screen.x, screen.y));
        return;
    }
    if (button != mbLeft)
        return;
    if (col == 1) {
        if (index != m_selected)
            activate(index);
        return;
    }
    if (toggleVisibility(index))
        invalidateRect(gridRect(ObjectGrid->CellRect(0, row)));
}

// Hiding the active layer first hands its role to another visible layer, the one with the lowest
// index; if there is none, a message appears and nothing changes. With layers 0 and 2 visible and
// 2 active, hiding 2 activates 0. False tells the caller that the eye needs no repaint.
bool TObjectManager::toggleVisibility(int index)
{
    GH::Layer* layer = m_picture->layer(index);
    if (!layer)
        return false;
    if (index == m_picture->activeLayerIndex() && layer->isVisible()) {
        int other = -1;
        for (int i = 0; i < m_picture->layerCount() && other < 0; ++i)
            if (i != index && m_picture->layer(i)->isVisible())
                other = i;
        if (other < 0) {
            showMessageBox(LoadRStr(kOneMustBeVisible), msgButtonsOk, msgIconWarning);
            return false;
        }
        activate(other);
    }
    m_host->setLayerVisible(layer, !layer->isVisible());
    return true;
}

// Updates this window first, then the picture that the host reports as active. select only marks
// rows for repainting; their frames are coloured from the picture's active layer when they are
// drawn.
void TObjectManager::activate(int index)
{
    select(index);
    if (GH::Picture* active = m_host->activePicture())
        active->setActiveLayer(index);
}

void TObjectManager::ModeBoxChange(TObject*)
{
    if (!m_picture)
        return;
    // The item index is cast straight to the operation, so the box's order must match the MixOp
    // codes. The usage counter rises only if the picture reports success.
    if (m_picture->setLayerMixOp(m_picture->activeLayerIndex(), MixOp(ModeBox->GetItemIndex())))
        count("ObjPaintModeChanged");
}

// Takes over what the user typed; text not marked as modified is left alone, so values written by
// the program do not come back as edits.
void TObjectManager::TransEditChange(TObject*)
{
    if (!m_transEdit->GetModified() || !m_picture)
        return;
    const int value = m_transEdit->GetPosition();
    m_transSlider->setPosition(value, false);
    GH::Layer* layer = m_picture->activeLayer();
    if (!layer)
        return;
    // Gets the old value along with the new one, as the slider's final call does.
    if (m_picture->setLayerTransparency(m_picture->activeLayerIndex(), layer->transparency(), value))
        count("ObjPaintModeTranspChanged");
}

// While the thumb is dragged, the layer is changed directly as a preview; the end of the gesture
// makes one change through setLayerTransparency. Dragging from 20 through 35 to 50 sets 35 and 50
// on the layer, then passes 20 and 50.
void TObjectManager::transSliderChanged(GcTrackBar* slider, bool tracking)
{
    m_transEdit->SetPosition(slider->getPosition());
    if (tracking) {
        TPicFrame* frame = m_host->activePictureFrame();
        GH::Picture* picture = frame ? frame->getPicture() : nullptr;
        if (!picture)
            return;
        GH::Layer* layer = picture->activeLayerOrBackground();
        // A negative m_dragFrom means that no drag is running. Only the first tracking call stores
        // the value, before the preview overwrites it.
        if (m_dragFrom < 0)
            m_dragFrom = layer->transparency();
        layer->setTransparency(slider->getPosition());
        // Only the layer's own area of the picture is repainted, which keeps the preview quick.
        frame->invalidateRect(frame->pictureToClient(GRect(layer->rect()), true));
        return;
    }
    // The press itself may have moved the thumb (it jumps to the pointer):
    // the change starts from what the layer had before the gesture, so that
    // undoing it gives that back.
    const int from = m_dragFrom >= 0 ? m_dragFrom : slider->getPressPosition();
    // Reset before the change is made, so that the next gesture stores its own start.
    m_dragFrom = -1;
    if (m_picture && from != slider->getPosition() &&
        m_picture->setLayerTransparency(m_picture->activeLayerIndex(), from, slider->getPosition()))
        count("ObjPaintModeTranspChanged");
}

// Does nothing while the core or its usage log does not exist.
void TObjectManager::count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// --- the form ---------------------------------------------------------------------

void TObjectManager::FormShow(TObject*)
{
    refresh();
}

// Gives the grid all but the lowest 64 pixels and ties the controls to the right and bottom edges.
// At a width of 200 the field covers x 95 to 124 and the slider 129 to 194.
void TObjectManager::FormSize(TObject*)
{
    // Sizes set while the resource is built come before the controls.
    if (!m_transSlider)
        return;
    const int w = GetWidth();
    const int h = GetHeight();
    ObjectGrid->SetBounds(2, 2, w - 4, h - 64);
    Label1->SetBounds(2, h - 53, w - 110, 13);
    ModeBox->SetBounds(w - 105, h - 55, 100, 21);
    Label2->SetBounds(2, h - 29, w - 110, 13);
    m_transEdit->SetBounds(w - 105, h - 31, 29, 21);
    m_transSlider->setBounds(w - 71, h - 31, 65, 21);
}
