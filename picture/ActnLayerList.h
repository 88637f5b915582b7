#pragma once
// The actions that change a picture without picture operations and toggle
// by themselves: inserting a layer (a plain one, a shadow, a new text
// layer), removing one, replacing the text of a text layer and moving the
// deformation overlay's rotation reference point. None of them runs
// without a history: run answers false (and changes nothing), except for
// the text change.
//
// The backup file of a removed layer: the list index (4 bytes, little-
// endian), then the layer as Picture::writeLayer writes it (its type byte
// and its record). It is written once, at preparation; every undo reads it
// again from the start.

#include <cstdint>

#include "Action.h"
#include "GGeometry.h"

class DeformationOvOb;
class GTmpFileStream;
struct TextTag;

namespace GH {

class Layer;

class ActnAddLayer : public PictureAction {
public:
    // The layer is the action's while the action is not done, the
    // picture's while it is done: an action deleted undone deletes it. An
    // action told to give the layer back before its first successful do
    // leaves it with the caller instead when it is deleted without ever
    // having been done (a refused execution); once done, the layer goes
    // with the action as before. The adds nested in compound actions are
    // not told so: their layer goes with the compound.
    ActnAddLayer(Picture* picture, Layer* layer, int32_t insertIndex, int32_t restoreActiveIndex);
    ~ActnAddLayer() override;
    GString name() const override;
    bool prepare() override;
    // Do: the layer goes in at the insert index and becomes active. Undo:
    // the layer at the insert index comes out (not deleted) and the restore
    // index becomes active. A failed second step takes the first back, so
    // the layer never has two owners.
    bool toggle() override;
    bool run(bool) override { return false; }
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

    void giveLayerBackUntilDone() { m_givesLayerBack = 1; }

    Layer* layer() const { return m_layer; }
    int32_t insertIndex() const { return m_insertIndex; }
    int32_t restoreActiveIndex() const { return m_restoreActiveIndex; }

protected:
    Layer* m_layer;
    ClipRect m_layerRect;
    int32_t m_insertIndex;
    int32_t m_restoreActiveIndex;
    uint8_t m_givesLayerBack = 0;
};

// A shadow goes in below the layer at the index, which becomes active again
// on undo.
class ActnAddShadow : public ActnAddLayer {
public:
    ActnAddShadow(Picture* picture, Layer* shadow, int32_t index) : ActnAddLayer(picture, shadow, index, index) {}
    GString name() const override;
};

// A new text layer on top of all layers; undo makes the layer active that
// was active at construction.
class ActnAddTextLayer : public ActnAddLayer {
public:
    ActnAddTextLayer(Picture* picture, Layer* textLayer);
    GString name() const override;
};

class ActnRemoveLayer : public PictureAction {
public:
    ActnRemoveLayer(Picture* picture, int32_t layerIndex) : PictureAction(picture), m_layerIndex(layerIndex) {}
    ~ActnRemoveLayer() override;
    GString name() const override;
    // Writes the backup file; false when there is no such layer or the file
    // cannot be made or written.
    bool prepare() override;
    // Do: the layer is removed and deleted. Undo: a new layer read from the
    // backup file goes in at the index read and becomes active.
    bool toggle() override;
    bool run(bool) override { return false; }
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

    int32_t layerIndex() const { return m_layerIndex; }
    GTmpFileStream* backup() const { return m_backup; }

private:
    GTmpFileStream* m_backup = nullptr;
    int32_t m_layerIndex;
    ClipRect m_layerRect;
};

// The text of a text layer (GH::TextLayer) before and after a change, as
// deep copies of its tag lists owned by the action.
class ActnChangeTextLayer : public PictureAction {
public:
    ActnChangeTextLayer(Picture* picture, int32_t layerIndex, const TextTag* before, const TextTag* after);
    ~ActnChangeTextLayer() override;
    GString name() const override;
    // True when both copies exist.
    bool prepare() override;
    bool toggle() override;
    // The layer gets the text before when reversing, else the text after;
    // false when the layer is not a text layer.
    bool run(bool reverse) override;
    OperationTargetRects operationTargetRects() const override;
    // The layer's pixels changed over the whole background.
    LayersChanges layersChanges() const override;
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

private:
    int32_t m_layerIndex;
    TextTag* m_oldTags;
    TextTag* m_newTags;
};

// The overlay is the deformation tool's, which keeps it alive while the
// action can be toggled.
class ActnObjDefMoveRefPoint : public PictureAction {
public:
    ActnObjDefMoveRefPoint(Picture* picture, DeformationOvOb* overlay, uint8_t oldSnap, const P2D& oldPoint,
                           uint8_t newSnap, const P2D& newPoint)
        : PictureAction(picture), m_overlay(overlay), m_oldSnap(oldSnap), m_oldPoint(oldPoint), m_newSnap(newSnap),
          m_newPoint(newPoint)
    {
    }
    GString name() const override;
    bool prepare() override { return true; }
    bool toggle() override;
    bool run(bool) override { return false; }
    // The overlay's current quad's bounds as the overlay target.
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

private:
    DeformationOvOb* m_overlay;
    uint8_t m_oldSnap;
    P2D m_oldPoint;
    uint8_t m_newSnap;
    P2D m_newPoint;
};

}  // namespace GH
