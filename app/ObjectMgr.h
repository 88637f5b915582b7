#pragma once
// The object manager tool window: the layers of the shown picture, topmost
// first and the background last, each row with the layer's eye, a small
// thumbnail and its name. A click chooses the active layer or shows and
// hides a layer; the mix operation and the transparency of the selected
// object are set below the list. The grid, the list, the labels and the eye
// images come from the form resource "TOBJECTMANAGER"; the transparency
// edit and slider are made by the constructor.

#include "GGeometry.h"
#include "GString.h"
#include "VclForm.h"
#include "VclGrids.h"
#include "VclImageList.h"
#include "VclNumEdits.h"

class GCanvas;
class GcTrackBar;
class TPicFrame;

namespace GH {
class Layer;
class Picture;
class PictureView;
}  // namespace GH

// What the object manager asks of the main window.
class ObjectManagerHost {
public:
    virtual ~ObjectManagerHost() = default;
    virtual GH::Picture* activePicture() const = 0;
    virtual TPicFrame* activePictureFrame() const = 0;
    // Shows or hides the layer and redraws the active picture window.
    virtual void setLayerVisible(GH::Layer* layer, bool visible) = 0;
    // The active picture window's context menu at a screen point.
    virtual void showContextMenu(const GPoint& screenPoint) = 0;
};

// The program's main window (theMainForm) as the host.
ObjectManagerHost& mainWindowObjectManagerHost();

class TObjectManager : public TForm {
    VCL_CLASS(TObjectManager, TForm)

public:
    // --- the form resource ---
    TStringGrid* ObjectGrid = Published<TStringGrid>(this, "ObjectGrid");
    TComboBox* ModeBox = Published<TComboBox>(this, "ModeBox");
    TLabel* Label1 = Published<TLabel>(this, "Label1");
    TLabel* Label2 = Published<TLabel>(this, "Label2");
    TImageList* ObjImageList = Published<TImageList>(this, "ObjImageList");

    static constexpr int kDesignClientWidth = 189;
    static constexpr int kDesignClientHeight = 244;
    static constexpr int kEyeColumnWidth = 18;
    static constexpr int kLayerColumnWidth = 162;
    // The strip that holds the thumbnail at the left of the second column.
    static constexpr int kThumbStripWidth = 40;

    explicit TObjectManager(TComponent* owner);
    ~TObjectManager() override;

    static const TMethodTable& methods();

    // The host (not owned); the main window until another is set.
    void setHost(ObjectManagerHost* host) { m_host = host; }
    ObjectManagerHost* getHost() const { return m_host; }

    // The picture to list (not owned), or none; the selection becomes its
    // active layer.
    void setPicture(GH::Picture* picture);
    GH::Picture* getPicture() const { return m_picture; }
    // Lists the picture again.
    void refresh() { setPicture(m_picture); }
    // A layer changed: the list is made anew when the layer count differs
    // from the rows; then the layer's thumbnail, or its whole row, is drawn
    // again.
    void layerChanged(int layerIndex, bool thumbnailOnly);
    // Moves the highlight to the layer's row; nothing when it is there.
    void select(int layerIndex);
    int selectedIndex() const { return m_selected; }
    // The controls show the selected layer's mix operation and transparency;
    // they are enabled for an object of a shown picture, not the background.
    void updateControls();

    TIntEdit* transEdit() const { return m_transEdit; }
    GcTrackBar* transSlider() const { return m_transSlider; }

    // The box a thumbnail of the picture fills: 32 wide (h * 32 / w high)
    // from a ratio of 1.6, else 20 high (w * 20 / h wide); both at least 1.
    static GSize thumbnailBox(const GSize& pictureSize);
    // The longest prefix of text that fits available with "..." after it;
    // the whole text when it fits or when nothing is available.
    static GString shortenedName(TCanvas* canvas, const GString& text, int available);

    // Where a grid row's parts go, in grid client coordinates.
    struct RowLayout {
        int layerIndex = -1;
        TRect eyeCell, layerCell;
        GPoint eye;
        GRect thumbnail;
        // The thumbnail widened by one pixel: the inner frame line.
        GRect frame;
        GPoint namePosition;
        int nameAvailable = 0;
    };
    RowLayout rowLayout(int row) const;
    int rowOfLayer(int layerIndex) const;
    int layerOfRow(int row) const;

    // --- form events ---
    void FormShow(TObject* sender);
    void FormSize(TObject* sender);
    void ObjectGridDrawCell(TObject* sender, int col, int row, TRect rect, TGridDrawState state);
    void ObjectGridMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ObjectGridSelectCell(TObject* sender, int col, int row, bool& canSelect);
    void ObjectGridDblClick(TObject* sender);
    void ModeBoxChange(TObject* sender);
    void TransEditChange(TObject* sender);
    void transSliderChanged(GcTrackBar* slider, bool tracking);

private:
    void drawThumbnail(TCanvas* canvas, const RowLayout& layout);
    void drawFrame(TCanvas* canvas, const RowLayout& layout, bool selected);
    void invalidateRow(int row);
    void invalidateRect(const GRect& rect);
    // The hidden layer's click: the current layer gives the selection to the
    // lowest other visible one first; false (after the box) when none is.
    bool toggleVisibility(int layerIndex);
    // Selects the layer and makes it the active picture's active layer.
    void activate(int layerIndex);
    void count(const char* name);

    ObjectManagerHost* m_host;
    GH::Picture* m_picture = nullptr;
    int m_selected = -1;
    GH::PictureView* m_view = nullptr;
    TIntEdit* m_transEdit = nullptr;
    GcTrackBar* m_transSlider = nullptr;
    // The layer's transparency before the slider's drag began; -1 outside one.
    int m_dragFrom = -1;
};
