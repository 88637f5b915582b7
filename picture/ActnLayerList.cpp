/*
 * Carries out list and tool changes that each keep their own record for going back: a layer
 * pointer with its index, a backup stream, two tag lists or two reference points. toggle() goes in
 * the direction m_state tells, 0 for not done and 1 for done, and flips it only after the step has
 * succeeded, so a refused step can be tried again the same way. prepare() has to come first, since
 * it notes the layer rectangle and, for a removal, writes the backup that toggle() insists on.
 */
#include "ActnLayerList.h"

#include <cstdint>

#include "Action_p.h"
#include "Deformation.h"
#include "GByteOrder.h"
#include "GFileStream.h"
#include "GResString.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "TextLayer.h"

namespace GH {

namespace {

constexpr int kAddLayerNameId = 49830;       // "Objekt einfügen"
constexpr int kAddShadowNameId = 49984;      // "Schatten unterlegen"
constexpr int kAddTextLayerNameId = 49805;   // "neues Textobjekt"
constexpr int kRemoveLayerNameId = 49836;    // "Objekt löschen"
constexpr int kChangeTextNameId = 50300;     // "Textobjekt geändert"
constexpr int kMoveRefPointNameId = 50376;   // "Drehzentrum verschieben"

// The layer's rectangle as the picture target, the background as the
// overlay target.
OperationTargetRects layerListTargets(const Picture* picture, const ClipRect& layerRect)
{
    OperationTargetRects rects;
    rects[kTargetPicture] = layerRect;
    rects[kTargetOverlay] = picture->backgroundRect();
    return rects;
}

}  // namespace

// ActnAddLayer

ActnAddLayer::ActnAddLayer(Picture* picture, Layer* layer, int32_t insertIndex, int32_t restoreActiveIndex)
    : PictureAction(picture), m_layer(layer), m_insertIndex(insertIndex), m_restoreActiveIndex(restoreActiveIndex)
{
}

// With m_state 0 the picture does not hold the layer, so it is freed here unless the caller was
// promised it back. With m_state 1 the picture owns it, and deleting it would leave the picture
// with a dangling pointer.
ActnAddLayer::~ActnAddLayer()
{
    if (m_state == 0 && !m_givesLayerBack)
        delete m_layer;
}

GString ActnAddLayer::name() const
{
    return LoadRStrG(kAddLayerNameId);
}

bool ActnAddLayer::prepare()
{
    if (!m_layer)
        return false;
    // Kept as a copy, so that operationTargetRects() needs no live layer.
    m_layerRect = m_layer->rect();
    return true;
}

bool ActnAddLayer::toggle()
{
    if (m_state == 0) {
        if (!m_layer || !m_picture->insertLayer(m_layer, m_insertIndex))
            return false;
        if (!m_picture->setActiveLayer(m_insertIndex)) {
            // False keeps the object alive. It falls back to this action, whose m_state is still
            // 0, so the destructor or another toggle() finds a valid pointer.
            m_picture->removeLayer(m_layer, false);
            return false;
        }
        m_givesLayerBack = 0;
    } else {
        // Fetched before the removal and stored in m_layer on success, because the object at this
        // index need not be the one inserted. If a layer added at 3 is removed and ActnRemoveLayer
        // undoes that, index 3 holds a fresh object and the old m_layer is deleted.
        Layer* layer = m_picture->objectLayer(m_insertIndex);
        // Read before anything changes, for the rollback below.
        const int active = m_picture->activeLayerIndex();
        if (!layer || !m_picture->removeLayer(m_insertIndex, false))
            return false;
        if (!m_picture->setActiveLayer(m_restoreActiveIndex)) {
            m_picture->insertLayer(layer, m_insertIndex);
            m_picture->setActiveLayer(active);
            return false;
        }
        m_layer = layer;
    }
    m_state = m_state ? 0 : 1;
    return true;
}

OperationTargetRects ActnAddLayer::operationTargetRects() const
{
    return layerListTargets(m_picture, m_layerRect);
}

GString ActnAddShadow::name() const
{
    return LoadRStrG(kAddShadowNameId);
}

// Both indices are read before the insertion: with layerCount() at 3 the new layer goes in at
// index 3.
ActnAddTextLayer::ActnAddTextLayer(Picture* picture, Layer* textLayer)
    : ActnAddLayer(picture, textLayer, picture->layerCount(), picture->activeLayerIndex())
{
}

GString ActnAddTextLayer::name() const
{
    return LoadRStrG(kAddTextLayerNameId);
}

// ActnRemoveLayer

ActnRemoveLayer::~ActnRemoveLayer()
{
    delete m_backup;
}

GString ActnRemoveLayer::name() const
{
    return LoadRStrG(kRemoveLayerNameId);
}

bool ActnRemoveLayer::prepare()
{
    const Layer* layer = m_picture->objectLayer(m_layerIndex);
    if (!layer)
        return false;
    m_layerRect = layer->rect();
    // A repeated prepare() replaces the earlier backup; on the first call the pointer is null and
    // delete does nothing.
    delete m_backup;
    m_backup = newActionBackupStream();
    if (!m_backup || !m_backup->good())
        return false;
    uint8_t index[4];
    // Index 258 becomes the bytes 02 01 00 00. They must precede the layer, as toggle() reads four
    // bytes and leaves the rest of the stream to Picture::readLayer.
    gbytes::putLE32(index, uint32_t(m_layerIndex));
    return guarded([&] { return m_backup->write(index, 4) == 4 && m_picture->writeLayer(*m_backup, m_layerIndex); });
}

bool ActnRemoveLayer::toggle()
{
    // Without a backup even the do is refused: it deletes the layer, and only the stream can
    // rebuild it.
    if (!m_backup)
        return false;
    if (m_state == 0) {
        if (!m_picture->removeLayer(m_layerIndex, true))
            return false;
    } else {
        uint8_t bytes[4];
        if (!m_backup->seek(0, GStream::OriginBegin) || m_backup->read(bytes, 4) != 4)
            return false;
        const int32_t index = int32_t(gbytes::getLE32(bytes));
        Layer* layer = nullptr;
        // The layer is rebuilt before the picture is touched, so a failed read leaves the picture
        // and m_state as they were.
        if (!guarded([&] { return (layer = Picture::readLayer(*m_backup)) != nullptr; }))
            return false;
        m_picture->insertLayer(layer, index);
        m_picture->setActiveLayer(index);
    }
    m_state = m_state ? 0 : 1;
    return true;
}

OperationTargetRects ActnRemoveLayer::operationTargetRects() const
{
    return layerListTargets(m_picture, m_layerRect);
}

// ActnChangeTextLayer

ActnChangeTextLayer::ActnChangeTextLayer(Picture* picture, int32_t layerIndex, const TextTag* before,
                                         const TextTag* after)
    : PictureAction(picture), m_layerIndex(layerIndex), m_oldTags(copyTextTags(before)),
      m_newTags(copyTextTags(after))
{
}

ActnChangeTextLayer::~ActnChangeTextLayer()
{
    freeTextTags(m_oldTags);
    freeTextTags(m_newTags);
}

GString ActnChangeTextLayer::name() const
{
    return LoadRStrG(kChangeTextNameId);
}

bool ActnChangeTextLayer::prepare()
{
    return m_oldTags && m_newTags;
}

bool ActnChangeTextLayer::run(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    // The type test must precede the static_cast, which checks nothing at run time.
    if (!layer || layer->typeId() != Layer::kTextObjectType || !m_oldTags || !m_newTags)
        return false;
    static_cast<TextLayer*>(layer)->setTags(reverse ? m_oldTags : m_newTags);
    return true;
}

bool ActnChangeTextLayer::toggle()
{
    // m_state 1 asks run() for the old tags, 0 for the new ones. run() leaves m_state alone, so a
    // direct call does not count as a toggle.
    if (!run(m_state != 0))
        return false;
    m_state = m_state ? 0 : 1;
    return true;
}

OperationTargetRects ActnChangeTextLayer::operationTargetRects() const
{
    OperationTargetRects rects;
    rects[kTargetLayer] = m_picture->backgroundRect();
    return rects;
}

LayersChanges ActnChangeTextLayer::layersChanges() const
{
    LayersChanges changes;
    LayerChanges& entry = changes[m_layerIndex];
    entry.rect = m_picture->backgroundRect();
    entry.pixelsChanged = true;
    return changes;
}

// ActnObjDefMoveRefPoint

GString ActnObjDefMoveRefPoint::name() const
{
    return LoadRStrG(kMoveRefPointNameId);
}

bool ActnObjDefMoveRefPoint::toggle()
{
    if (!m_overlay)
        return false;
    if (m_state == 1)
        m_overlay->setRefPoint(m_oldSnap, m_oldPoint);
    else
        m_overlay->setRefPoint(m_newSnap, m_newPoint);
    m_state = m_state ? 0 : 1;
    return true;
}

OperationTargetRects ActnObjDefMoveRefPoint::operationTargetRects() const
{
    OperationTargetRects rects;
    // Worked out at each call, so the answer follows the quad as it then stands; without an
    // overlay the result has no overlay entry.
    if (m_overlay)
        rects[kTargetOverlay] = m_overlay->deformation().boundingRect();
    return rects;
}

}  // namespace GH
