#pragma once
// GH::Picture: the document a picture window shows. It owns its layer list
// (entry 0 the background, then the objects from bottom to top), the
// selection, file name and format, resolution, EXIF data and edit sidecar,
// the brush-stroke path, the modified flag, two change listeners and its
// stack of modal sessions.
//
// The picture record (little-endian), only read back within the same run:
//     0  4  layer count n (at least 1)
//     4  4  index of the active layer; 0 when no object is active
//     8  1  modified flag
//     9  …  the Selection record (the background's size)
//   then n times, background first: the layer's type byte (1 object,
//   100 text layer) and its record.
//
// The snapshot (a temporary backup of whole-picture operations; sizes and
// rectangles 32-bit big-endian, points little-endian):
//   picture size (8), selection bounds (16), the selection rows (W x H);
//   then for each layer from the top of the list down to the background:
//   its size (8), its image rows (w x h x 4, bytes B, G, R, A), its
//   position (8), its Deformation record (225), a byte 1 when a
//   deformation-base pixel-map record follows, else 0, and that record.
// It stores no layer count: it is restored onto the same picture.

#include <cstdint>

#include "BrushStroke.h"
#include "GColor.h"
#include "GContainers.h"
#include "GFileName.h"
#include "GFunctor.h"
#include "GGeometry.h"
#include "GString.h"
#include "Layer.h"
#include "PictureInterfaces.h"

class GStream;
class GradientToolModeDlg;
class PixChannel;
class Selection;
struct TextTag;
struct WandTolerance;

// Value classes of the text layout: the text layer keeps its character
// boxes in ShapeRectVector lists, which the picture lists for its view.
class Shape {
public:
    Shape() = default;
    Shape(int32_t px, int32_t py) : x(px), y(py) {}
    virtual ~Shape() = default;
    int32_t x = 0;
    int32_t y = 0;
};

class ShapeRect : public Shape {
public:
    ShapeRect(const GPoint& position, const GSize& size)
        : Shape(position.x, position.y), width(size.width), height(size.height)
    {
    }
    int32_t width = 0;
    int32_t height = 0;
};

using ShapeRectVector = GPtrOwnerVector<ShapeRect>;
// The picture does not own the lists it is given.
using ShapeRectVectors = GVector<ShapeRectVector*>;

// 0 a plain picture; the pictures opened for other programs have their own.
using PictureKind = uint8_t;

struct UndoSettings {
    uint8_t allowUndo = 1;
    uint8_t allowRedo = 1;
    uint8_t stepLimitOn = 0;
    uint8_t sizeLimitOn = 0;
    int32_t maxSteps = 0;
    int32_t maxMB = 0;
};

namespace GH {

using LayerVector = GVector<Layer*>;
using CbOnPictureChanged = GFunctorBase1_void<Picture*>;
using CbOnPictureChangedByAction = GFunctorBase2_void<Picture*, PictureAction*>;

class Picture {
public:
    // A new empty layer of type 100 (the text layer) for the record reader;
    // the tools folder registers it. Without one, type 100 is refused.
    using TextLayerFactory = Layer* (*)();
    static TextLayerFactory setTextLayerFactory(TextLayerFactory factory);

    // An empty selection of the size and a background of the size named
    // "Hintergrund" (string 49567). Throws GExNoMemory.
    explicit Picture(const GSize& size);
    // Selection, undo settings and counters, format, modified flag, file
    // name and resolution; every layer cloned. No active layer, sidecar,
    // EXIF data, listeners or sessions. Throws GExNoMemory.
    Picture(const Picture& other);
    Picture& operator=(const Picture&) = delete;
    virtual ~Picture();

    // A new copy, or none when memory runs out.
    Picture* clone() const;

    virtual bool write(GStream& stream) const;
    // Reads a record into temporaries and takes them only when all of it
    // read: at least one layer, a selection of the background's size. An
    // active index outside the objects means no active layer. False, with
    // the picture as it was, otherwise.
    virtual bool read(GStream& stream);
    // The file name.
    virtual GString title() const;
    virtual PictureKind kind() const { return 0; }

    // The background's size; 1 x 1 while the destructor runs.
    GSize size() const;
    int32_t width() const { return size().width; }
    int32_t height() const { return size().height; }
    ClipRect backgroundRect() const;
    double resolutionX() const { return m_resolutionX; }
    double resolutionY() const { return m_resolutionY; }
    void setResolution(double x, double y);

    int layerCount() const { return m_layers.count(); }
    // 0 .. count - 1, else none.
    Layer* layer(int index) const;
    // 1 .. count - 1, else none.
    Layer* objectLayer(int index) const;
    Layer* background() const { return m_background; }
    // -1 when not in the list; 0 for none.
    int indexOf(const Layer* layer) const;
    // Takes the layer and becomes its owner: before the entry at index
    // (1 .. count; index 0 would displace the background and inserts at 1),
    // else on top. False for none.
    bool insertLayer(Layer* layer, int index);
    // Objects only (1 .. count - 1): the background is never removed.
    bool removeLayer(int index, bool deleteIt);
    bool removeLayer(Layer* layer, bool deleteIt);
    // Objects only: both indices 1 .. count - 1; the entry at from goes to
    // to in the shortened list.
    bool moveLayerInList(int from, int to);
    // Every visible object blended into the background, then all objects
    // removed; true.
    bool flatten();
    // base, a blank and one more than the number after base and a blank in
    // the last layer so named (1 when none is).
    GString uniqueLayerName(const GString& base) const;

    Layer* activeLayer() const { return m_activeLayer; }
    Layer* activeLayerOrBackground() const { return m_activeLayer ? m_activeLayer : m_background; }
    int activeLayerIndex() const;
    // 0 for none; notifies only on a change. False outside 0 .. count - 1.
    bool setActiveLayer(int index);

    // The topmost visible object whose opaque (non-zero alpha) pixel is under
    // the point; else the active object when the background is hidden.
    Layer* layerAt(const GPoint& point) const;
    int layerIndexAt(const GPoint& point) const;
    // Every visible layer whose rectangle holds the point, topmost first.
    LayerVector layersAt(const GPoint& point) const;
    GColor colorAt(const GPoint& point, bool fromBackground) const;
    GColor averageColor(const ClipRect& rect, bool fromBackground) const;

    Selection* selection(bool snapshot = false) const { return snapshot ? m_selectionSnapshot : m_selection; }
    bool hasSelection() const;
    bool takeSelectionSnapshot();
    void dropSelectionSnapshot();
    // The bounds (big-endian rectangle, which the reader passes over: the
    // bounds are recomputed from the bytes), then the mask bytes of rect.
    bool readSelectionRect(GStream& stream, const ClipRect& rect);
    bool writeSelectionRect(GStream& stream, const ClipRect& rect, bool fromSnapshot) const;
    // The rows of rect (picture coordinates) of a layer's current image, or
    // for the writer with image 1 of its unaltered copy. Both row routines
    // the flag chooses between move the same bytes, so it picks nothing here.
    bool readLayerRect(GStream& stream, int index, const ClipRect& rect, bool flag);
    bool writeLayerRect(GStream& stream, int index, const ClipRect& rect, bool flag, int image) const;

    bool isModified() const { return m_modified != 0; }
    void setModified(bool modified) { m_modified = modified ? 1 : 0; }
    // Grows the changed rectangle, which the picture window reads and clears.
    void invalidate(const ClipRect& rect) { m_dirtyRect.unite(rect); }
    const ClipRect& dirtyRect() const { return m_dirtyRect; }
    void clearDirtyRect() { m_dirtyRect.clear(); }

    const GFileName& fileName() const { return m_fileName; }
    void setFileName(const GFileName& name) { m_fileName = name; }
    uint8_t format() const { return m_format; }
    void setFormat(uint8_t format) { m_format = format; }
    PictureExifData* exifTags() const { return m_exifTags; }
    // Takes the tags (or none), deleting the old ones.
    void setExifTags(PictureExifData* tags);
    PictureSidecar* jpx() const { return m_jpx; }
    // Deletes the old sidecar when it is another object, keeps the new one.
    void setJpx(PictureSidecar* jpx);
    PictureView* view() const { return m_view; }
    BrushStroke& brushStroke() { return m_brushStroke; }
    ShapeRectVectors& shapeRects() { return m_shapeRects; }
    const UndoSettings& undoSettings() const { return m_undoSettings; }
    int32_t undoSteps() const { return m_undoSteps; }
    int32_t undoBytes() const { return m_undoBytes; }
    ModalSessionVector& sessions() { return m_sessions; }

    // Undo and redo (PictureUndo.cpp). The history is one pair of lists per
    // modal session; undo and redo act on the top (current) session's lists.
    // Executes a new action and owns it in every case.
    bool executeAction(PictureAction* action);
    // When the action changes pixels, puts a wrapper that backs up the
    // deformation bases in its place; false when wrapping failed.
    bool wrapDeformationBaseBackup(PictureAction*& action);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    GString undoName() const;
    GString redoName() const;
    bool setUndoSettings(const UndoSettings& settings);
    // Drops the oldest entries, bottom session first, while the history is
    // over its limits. The step count is the number of entries on the undo
    // lists of all sessions.
    void trimHistory();
    ModalSession* currentModalSession() const;
    ModalSession* findModalSession(uint8_t typeId) const;
    // Owns the session in every case.
    bool beginModalSession(ModalSession* session);
    bool beginDefaultSession();
    // 0 ask the session's question, 1 keep, 2 discard; false only when the
    // question was cancelled.
    bool endModalSession(int mode);

    // The undoable commands (PictureCommands.cpp): each builds its action
    // from the arguments and answers what executeAction answers. Indices
    // are list indices (0 the background); rectangles of a layer are in its
    // own coordinates.
    //
    // addLayer and addShadow take the layer when they answer true; when
    // they answer false (no history, a refused insert, an action that could
    // not be made) the layer is still the caller's, who deletes it. With
    // clamp the place is pulled into the picture (a layer wider or taller
    // than the picture keeps its left or top at 0); index -1 means on top.
    bool addLayer(Layer* layer, bool clamp, const GPoint& position, int32_t index);
    // The shadow (from createShadowLayer) goes in below the layer at index.
    bool addShadow(Layer* shadow, int32_t index);
    bool changeTextLayer(Layer* layer, const TextTag* oldText, const TextTag* newText);
    bool warp(int32_t index, TWarpForm* warpForm);
    // The plug-in filter of the number over the rectangle.
    bool applyPlugin(int32_t index, int32_t plugin, const ClipRect& rect);
    bool scaleWithUndo(const GSize& size, uint8_t interpolation);
    bool resizeCanvas(const GSize& size, uint8_t anchor, const GColor& colour);
    bool crop(const ClipRect& rect);
    bool rotate(bool crop, uint8_t interpolation, double angle);
    bool rotateLeft();
    bool rotateRight();
    bool rotate180();
    bool flipHorizontally();
    bool flipVertically();
    // On the active layer (the background when none is), all of it.
    bool autoContrast();
    bool autoColor();
    bool selectAll();
    bool clearSelection();
    bool invertSelection();
    bool vignetteSelection(int32_t size);
    // Grows for 1 pixel or more, shrinks otherwise.
    bool growSelection(int32_t pixels);
    bool loadSelection(const GString& fileName);
    // Mode 0 replace, 1 add, 2 subtract.
    bool selectRectangle(uint8_t mode, const ClipRect& rect, int32_t feather);
    bool selectEllipse(uint8_t mode, const ClipRect& rect, int32_t feather);
    bool selectByColor(uint8_t mode, const GPoint& point, const WandTolerance& params);
    bool paintSelection(int32_t layerIndex, const BrushStroke& strokePath, ::Brush* brush, uint8_t flag);
    bool selectionFromLayer(int32_t index);
    // The overlay is the deformation tool's and must outlive the action.
    bool moveRefPoint(DeformationOvOb* overlay, uint8_t oldSnap, const P2D& oldPoint, uint8_t newSnap,
                      const P2D& newPoint);
    bool deformLayer(int32_t index, const GString& name, const Deformation& oldDef, const Deformation& newDef);
    // The object's quad turned about the centre of its rectangle, or
    // mirrored about its own middle, through deformLayer; false for no
    // object.
    bool rotateLayerLeft(int32_t index);
    bool rotateLayerRight(int32_t index);
    bool rotateLayer180(int32_t index);
    bool flipLayerHorizontally(int32_t index);
    bool flipLayerVertically(int32_t index);
    // The selected part of the background becomes an object above the
    // active layer.
    bool createObjectFromSelection();
    bool createObjectFromBackground();
    bool duplicateLayer(int32_t index);
    // The object's quad now, and the same quad moved by to - from.
    bool moveLayer(int32_t index, const GPoint& from, const GPoint& to);
    bool vignetteLayerCentered(int32_t index, int32_t size);
    bool setLayerMixOp(int32_t index, MixOp mixOp);
    bool setLayerTransparency(int32_t index, int32_t oldTransparency, int32_t newTransparency);
    bool setEffectMixOp(int32_t index, MixOp mixOp);
    bool setEffectTransparency(int32_t index, int32_t oldTransparency, int32_t newTransparency);
    bool setEffectPaintMode(int32_t index, uint8_t mode);
    bool removeLayerWithUndo(Layer* layer);
    bool cut();
    // how: 0 to the top, 1 just above the background, 2 one up, 3 one down,
    // another value the index itself; a target outside the objects answers
    // true and executes nothing.
    bool changeLayerOrder(int32_t index, int how);
    // The object laid onto the background.
    bool mergeLayer(Layer* layer);
    bool mergeAllLayers();
    // The layer under the picture point (the background when none is) is
    // filled from the point in its own coordinates.
    bool floodFill(bool enabled, const GPoint& point, const WandTolerance& params, MixOp mixOp,
                   int32_t transparency);
    bool fillGradient(int32_t layerIndex, uint8_t effectId, uint8_t inEffectSession, const GPoint& start,
                      const GPoint& end, const GradientToolModeDlg* panel, MixOp effectMixOp,
                      int32_t effectTransparency);

    // Take the listener (or none), deleting the old one.
    void setOnPictureChanged(CbOnPictureChanged* listener);
    void setOnPictureChangedByAction(CbOnPictureChangedByAction* listener);
    void notifyActiveLayerChanged();
    void notifyAction(PictureAction* action);
    void notifyPictureChanged(bool sizeChanged);
    void notifyLayersChanged() { notifyPictureChanged(false); }

    // The immediate edits (PictureEdit.cpp): they change the picture at
    // once, record nothing and leave the modified flag alone. The whole-
    // picture ones carry the objects along (position and deformation) and
    // answer false with the picture as it was when the selection or the
    // background cannot follow.
    // The rectangle is clamped into the picture; the objects move by minus
    // its clamped top-left corner.
    bool cropNoUndo(const ClipRect& rect);
    // The anchor 0..8 (column anchor / 3, row anchor % 3) places the old
    // content; the objects move by that offset (none for another anchor).
    bool resizeCanvasNoUndo(const GSize& size, int anchor, const GColor& colour);
    // Selection and background together (interpolation 0 none, 1 linear,
    // 2 cubic); each object by the same factors, at least 1 x 1, its place
    // truncated toward zero. The current size answers true at once.
    bool scale(const GSize& size, int interpolation);
    // A free turn about the centre, clockwise on the screen for a positive
    // angle (radians; 0 answers true at once): the background and the
    // selection by the bilinear rotation, the uncovered corners opaque
    // black, to the bounding size or with crop to the largest rectangle of
    // the same aspect inside. Each object's quad turns about the old centre
    // and moves with it to the new background's centre; the object is
    // rendered from it (bilinear) and placed at its bounding rectangle. The
    // interpolation byte is handed on and not used.
    bool rotateNoUndo(bool crop, uint8_t interpolation, double angle);
    bool rotateLeftNoUndo();
    bool rotateRightNoUndo();
    bool rotate180NoUndo();
    bool flipHorizontallyNoUndo();
    bool flipVerticallyNoUndo();
    // The immediate edits that run one picture operation directly: the
    // selection cleared, or combined with a rectangle (mode 0 replace, 1 add,
    // 2 subtract; feather a radius); an object moved from its current place
    // (with flag its quad too; false for no object); an object rendered
    // quickly (nearest neighbour) from newDef.
    bool clearSelectionNoUndo();
    bool selectRectangleNoUndo(int mode, const ClipRect& rect, int feather);
    bool moveLayerNoUndo(int index, bool flag, const GPoint& position);
    bool deformLayerNoUndo(int index, const Deformation& oldDef, const Deformation& newDef);
    // One brush segment on the active layer (the background when none is),
    // kind the segment's mode (0 paint mask, 1 erase from it, 2 add to the
    // selection, 3 take from it); value is the tools' and not used by the
    // segment. While an effect session is open only the selection kinds or
    // a layer in paint mode paint. A painted segment is recorded in the
    // stroke path: its start too when the path is empty (a new stroke), its
    // end flagged when the brush had no last point.
    bool paintLine(const GPoint& from, const GPoint& to, ::Brush* brush, uint8_t kind, int value);
    // Layer::applyDeformation on an object (quality 0 quick, else bilinear).
    bool setLayerDeformationNoUndo(int index, const Deformation& deformation, uint8_t quality);
    // The object's alpha, at its place, becomes the selection.
    bool selectionFromLayerNoUndo(int index);
    // The paint colour laid into a layer where the wand's region from the
    // point (layer coordinates) is: on the background through a selection
    // that holds the point (one that does not: nothing, true), or through
    // the wand's region in the selection, which is cleared again after.
    bool floodFillNoUndo(bool enabled, int index, const GPoint& point, const WandTolerance& params, MixOp mixOp,
                         int32_t transparency);
    // The paint effect attached to the layer, applied over it through the
    // mask with the mix and transparency and detached keeping the result.
    bool fillThroughMask(int index, const PixChannel* mask, MixOp mixOp, int32_t transparency);
    // New objects of this picture, not in its list: the selected part of
    // the background with the selection as alpha; a copy of the background,
    // or of an object moved 10 pixels towards the centre; a shadow of a
    // layer in the colour (0x00RRGGBB) with the layer's alpha, widened and
    // softened by softness and placed by distance and angle (degrees, 0
    // straight above, 90 to the right). None when memory or input is missing.
    Object* copySelectionToObject();
    Object* copyLayerToObject(int index);
    static Object* createShadowLayer(const Layer* layer, int distance, int angle, int32_t transparency,
                                     uint32_t colour, int softness);

    bool writeLayer(GStream& stream, int index) const;
    // A new layer of the type byte's class that read its record, not in the
    // list; none for another type, a short read or a refused record.
    static Layer* readLayer(GStream& stream);
    bool writeSnapshot(GStream& stream) const;
    bool restoreSnapshot(GStream& stream);

private:
    // Counts the entries of every session's undo list into m_undoSteps.
    void recountUndoSteps();

    // Quarter turns: 1 clockwise, -1 counter-clockwise, 2 the half turn.
    bool turnNoUndo(int quarters);
    bool flipNoUndo(bool vertical);

    LayerVector m_layers;
    Layer* m_background = nullptr;
    GFileName m_fileName;
    Selection* m_selection = nullptr;
    Selection* m_selectionSnapshot = nullptr;
    PictureView* m_view = nullptr;
    uint8_t m_modified = 0;
    Layer* m_activeLayer = nullptr;
    uint8_t m_destroying = 0;
    ClipRect m_dirtyRect;
    BrushStroke m_brushStroke;
    PictureSidecar* m_jpx = nullptr;
    double m_resolutionX = 72.0;
    double m_resolutionY = 72.0;
    uint8_t m_format = 0;
    CbOnPictureChanged* m_onPictureChanged = nullptr;
    CbOnPictureChangedByAction* m_onPictureChangedByAction = nullptr;
    ShapeRectVectors m_shapeRects;
    PictureExifData* m_exifTags = nullptr;
    UndoSettings m_undoSettings;
    int32_t m_undoSteps = 0;
    int32_t m_undoBytes = 0;
    ModalSessionVector m_sessions;
};

}  // namespace GH
