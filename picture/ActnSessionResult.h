#pragma once
// The actions a modal session leaves on the undo list of the session below
// when its work is kept. The change is in the picture already: preparation
// records the state from before the session and leaves the action done;
// every undo and redo swaps the affected area with that record through a
// temporary file (BackupPictureAction).
//
// The backup stream of the effect result (rectangles in picture
// coordinates, 32-bit big-endian left, top, right, bottom):
//     layer rectangle (16), selection rectangle (16);
//     the layer's rows over the layer rectangle, 4 bytes a pixel, when it
//     is not empty;
//     the selection's bounds (16) and its bytes over the selection
//     rectangle, one a pixel, when that is not empty.

#include <cstdint>

#include "Action.h"
#include "GGeometry.h"
#include "GString.h"

class GStream;
class GTmpFileStream;

namespace GH {

class ModalSession;

// The whole picture: the session's stream holds the picture record written
// when the session began. The stream is the session's until preparation
// and the action's from then on.
class ActnModalSessionResult : public BackupPictureAction {
public:
    ActnModalSessionResult(Picture* picture, GTmpFileStream* sessionBackup, const GString& name)
        : BackupPictureAction(picture), m_sessionBackup(sessionBackup), m_name(name)
    {
    }
    GString name() const override { return m_name; }
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return true; }
    bool touchesPaintMask() const override { return false; }
    // Hands the session's stream over (once).
    GTmpFileStream* preparedBackup() override;
    // Reached only without a session stream: there is no state from before
    // the session to record, so preparation fails.
    bool writeInitialBackup(GStream*) override { return false; }
    bool writeBackup(GStream* stream) override;
    bool restoreBackup(GStream* stream) override;

private:
    GTmpFileStream* m_sessionBackup;
    GString m_name;
};

// A rectangle (picture coordinates) of one layer, recorded from the
// unaltered copy the layer keeps while its effect is attached.
class ActnPaintModalSessionResult : public BackupPictureAction {
public:
    ActnPaintModalSessionResult(Picture* picture, int32_t layerIndex, const ClipRect& rect, const GString& name)
        : BackupPictureAction(picture), m_layerIndex(layerIndex), m_rect(rect), m_name(name)
    {
    }
    GString name() const override { return m_name; }
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override;
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }
    bool writeInitialBackup(GStream* stream) override;
    bool writeBackup(GStream* stream) override;
    bool restoreBackup(GStream* stream) override;

private:
    int32_t m_layerIndex;
    ClipRect m_rect;
    GString m_name;
};

// The layer area and the selection area an effect session changed. The
// constructor takes the name (the effect's, then "(Effekt)") and both
// rectangles from the layer and the session's undo list: the selection
// area is the union of the selection targets; the layer area the union of
// the layer targets when the layer paints its effect with the brush, else
// the object's rectangle, or for the background the selection's bounds (the
// whole background without a selection). The selection stream holds the
// selection record written when the session began; it is read only by
// preparation and not owned.
class ActnEffectModalSessionResult : public BackupPictureAction {
public:
    ActnEffectModalSessionResult(Picture* picture, int32_t layerIndex, const ModalSession& session,
                                 GStream* selectionAtStart);
    GString name() const override { return m_name; }
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override;
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }
    bool writeInitialBackup(GStream* stream) override;
    bool writeBackup(GStream* stream) override;
    bool restoreBackup(GStream* stream) override;

    const ClipRect& layerRect() const { return m_layerRect; }
    const ClipRect& selectionRect() const { return m_selectionRect; }

private:
    // Both rectangles, then the layer rows of the image (1 the unaltered
    // copy) when the layer rectangle is not empty.
    bool writeHeadAndLayer(GStream& stream, int image) const;

    int32_t m_layerIndex;
    GStream* m_selectionAtStart;
    GString m_name;
    ClipRect m_layerRect;
    ClipRect m_selectionRect;
};

}  // namespace GH
