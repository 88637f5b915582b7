/*
 * Keeps a picture's layer list, selection and owned helpers consistent with each other and carries
 * them to and from streams. Entry 0 of the list is the background, which m_background also points
 * to, while a null m_activeLayer stands for the background. Inserting and removing layers notifies
 * the action listener once the list is in its new state. Copying and reading build the new
 * contents aside and swap them in, so a failure half way leaves no partly filled list behind. The
 * record creates new layers, whereas the snapshot refills the existing ones and therefore needs
 * the same layers in the same order.
 */
#include "Picture.h"

#include <memory>

#include "Action.h"
#include "GException.h"
#include "GResString.h"
#include "GStream.h"
#include "LayerRecord_p.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "Session.h"

using namespace layerrecord;

namespace {

constexpr int kBackgroundNameId = 49567;  // "Hintergrund"

// Both factories are shared by all pictures. Without a view factory a picture has a null view;
// without a text factory a text layer cannot be read.
PictureViewFactory g_viewFactory = nullptr;
GH::Picture::TextLayerFactory g_textLayerFactory = nullptr;

// A size read from a stream: not negative, and no larger than the bytes the
// stream still holds when it can tell.
bool plausibleSize(GStream& stream, const GSize& size, int bytesPerPixel)
{
    if (size.width < 0 || size.height < 0)
        return false;
    // A negative answer means the stream cannot tell its length, and the size is then accepted.
    // Otherwise a 100 x 100 image at 4 bytes per pixel needs 40000 bytes still to come.
    const int64_t left = stream.bytesLeft();
    return left < 0 || int64_t(size.width) * size.height * bytesPerPixel <= left;
}

// Deletes the layers of a list that was not taken.
struct LayerListGuard {
    // A reference, so the guard deletes whatever the vector holds when the scope ends. Swapping an
    // empty list into it is what releases the layers from the guard.
    GH::LayerVector& layers;
    ~LayerListGuard()
    {
        for (GH::Layer* l : layers)
            delete l;
    }
};

}  // namespace

PictureViewFactory setPictureViewFactory(PictureViewFactory factory)
{
    PictureViewFactory old = g_viewFactory;
    g_viewFactory = factory;
    return old;
}

namespace GH {

Picture::TextLayerFactory Picture::setTextLayerFactory(TextLayerFactory factory)
{
    TextLayerFactory old = g_textLayerFactory;
    g_textLayerFactory = factory;
    return old;
}

Picture::Picture(const GSize& size)
{
    // Both objects stay in smart pointers until the list has taken the background: a constructor
    // that throws does not run the destructor, so raw members would leak.
    std::unique_ptr<Selection> selection(new Selection(size));
    std::unique_ptr<Layer> background(new Object(GPoint(0, 0), size, this));
    background->setName(LoadRStr(kBackgroundNameId));
    m_layers.append(background.get());
    m_background = background.release();
    m_selection = selection.release();
    m_view = g_viewFactory ? g_viewFactory(this) : nullptr;
}

Picture::Picture(const Picture& other)
    : m_fileName(other.m_fileName),
      m_modified(other.m_modified),
      m_resolutionX(other.m_resolutionX),
      m_resolutionY(other.m_resolutionY),
      m_format(other.m_format),
      m_undoSettings(other.m_undoSettings),
      m_undoSteps(other.m_undoSteps),
      m_undoBytes(other.m_undoBytes)
{
    std::unique_ptr<Selection> selection(new Selection(*other.m_selection));
    LayerVector layers;
    LayerListGuard guard{layers};
    for (const Layer* l : other.m_layers) {
        // The slot is made before the clone. If growing the list throws, no clone exists yet to
        // leak; if cloning throws, the guard meets a null, which delete ignores.
        layers.append(nullptr);
        layers.back() = l->clone();
        layers.back()->setPicture(this);
    }
    // The new picture's list is still empty, so the guard is left with nothing to delete.
    m_layers.swap(layers);
    m_background = m_layers.front();
    m_selection = selection.release();
    m_view = g_viewFactory ? g_viewFactory(this) : nullptr;
}

Picture* Picture::clone() const
{
    try {
        return new Picture(*this);
    } catch (const GExNoMemory&) {
        // Only running out of memory becomes a null result; any other exception passes on to the
        // caller.
        return nullptr;
    }
}

Picture::~Picture()
{
    // The listeners go first and are set to null, so notifications raised while sessions end or
    // layers are deleted find nobody to call.
    delete m_onPictureChanged;
    m_onPictureChanged = nullptr;
    delete m_onPictureChangedByAction;
    m_onPictureChangedByAction = nullptr;
    // Every session still open is discarded, top first.
    while (!m_sessions.empty())
        endModalSession(2);
    delete m_view;
    delete m_jpx;
    // Destroy listeners of the layers may still ask the picture its size.
    m_destroying = 1;
    m_activeLayer = nullptr;
    for (Layer* l : m_layers)
        delete l;
    m_layers.clear();
    delete m_exifTags;
    delete m_selection;
    delete m_selectionSnapshot;
}

GString Picture::title() const
{
    return m_fileName;
}

GSize Picture::size() const
{
    // The background is the first layer the destructor deletes, so during the rest of that loop
    // m_background must not be followed.
    return m_destroying ? GSize(1, 1) : m_background->size();
}

ClipRect Picture::backgroundRect() const
{
    return m_background->rect();
}

void Picture::setResolution(double x, double y)
{
    m_resolutionX = x;
    m_resolutionY = y;
}

Layer* Picture::layer(int index) const
{
    return index >= 0 && index < layerCount() ? m_layers[size_t(index)] : nullptr;
}

Layer* Picture::objectLayer(int index) const
{
    return index >= 1 ? layer(index) : nullptr;
}

int Picture::indexOf(const Layer* layer) const
{
    // Null maps to 0 because a null active layer means the background. Removing a null layer thus
    // becomes removing index 0, which is refused, as is the -1 of a layer not in the list.
    if (!layer)
        return 0;
    for (int i = 0; i < layerCount(); ++i)
        if (m_layers[size_t(i)] == layer)
            return i;
    return -1;
}

bool Picture::insertLayer(Layer* layer, int index)
{
    if (!layer)
        return false;
    layer->setPicture(this);
    // Index 0 would put the object under the background.
    if (index == 0)
        index = 1;
    // With 3 layers, index 3 inserts behind the last one, which is the same as on top; 7 or -1
    // reach the append below.
    if (index >= 1 && index <= layerCount())
        m_layers.insert(m_layers.begin() + index, layer);
    else
        m_layers.append(layer);
    notifyLayersChanged();
    return true;
}

bool Picture::removeLayer(int index, bool deleteIt)
{
    Layer* l = objectLayer(index);
    if (!l)
        return false;
    // The active layer must be given up while the layer is still listed and alive, or
    // m_activeLayer would point to a layer no longer in the list.
    if (l == m_activeLayer)
        setActiveLayer(0);
    m_layers.eraseAt(size_t(index));
    if (deleteIt)
        delete l;
    // Sent after the deletion, so a listener sees the shortened list and must not expect the old
    // layer.
    notifyLayersChanged();
    return true;
}

bool Picture::removeLayer(Layer* layer, bool deleteIt)
{
    return removeLayer(indexOf(layer), deleteIt);
}

bool Picture::moveLayerInList(int from, int to)
{
    if (!objectLayer(from) || !objectLayer(to))
        return false;
    Layer* l = m_layers[size_t(from)];
    m_layers.eraseAt(size_t(from));
    // The index applies after the removal. With entries B, a, b, c, moving 1 to 3 first leaves B,
    // b, c and then gives B, b, c, a. The largest allowed target equals the shortened count, so
    // the insert stays within the list. No listener is told.
    m_layers.insert(m_layers.begin() + to, l);
    return true;
}

bool Picture::flatten()
{
    setActiveLayer(0);
    while (layerCount() > 1) {
        // Each removal moves the next object down to index 1, so the objects are blended from
        // bottom to top as they are stacked. Hidden ones are removed without being blended.
        Layer* l = m_layers[1];
        if (l->isVisible())
            m_background->mergeFrom(*l);
        removeLayer(1, true);
    }
    return true;
}

GString Picture::uniqueLayerName(const GString& base) const
{
    int n = 1;
    const GString marker = base + " ";
    for (const Layer* l : m_layers) {
        // A name that starts with the marker and holds it once splits into an empty part and the
        // rest: "Text 4" with base "Text" gives "" and "4", so n becomes 5. "My Text 4" has a
        // first part that is not empty and is passed over. Later layers in the list overwrite the
        // number of earlier ones.
        const GStringVector parts = l->name().split(marker);
        if (parts.size() == 2 && parts[0].isEmpty()) {
            int v = 0;
            parts[1].toInt(v);
            n = v + 1;
        }
    }
    GString number;
    number.format("%d", n);
    return marker + number;
}

int Picture::activeLayerIndex() const
{
    return m_activeLayer ? indexOf(m_activeLayer) : 0;
}

bool Picture::setActiveLayer(int index)
{
    if (index < 0 || index >= layerCount())
        return false;
    // The background is stored as null, so choosing index 0 when no object is active counts as no
    // change and notifies nobody.
    Layer* wanted = index == 0 ? nullptr : m_layers[size_t(index)];
    if (wanted != m_activeLayer) {
        m_activeLayer = wanted;
        notifyActiveLayerChanged();
    }
    return true;
}

Layer* Picture::layerAt(const GPoint& point) const
{
    if (layerCount() <= 1)
        return nullptr;
    for (int i = layerCount() - 1; i >= 1; --i) {
        const Layer* l = m_layers[size_t(i)];
        // The rectangle is tested first so that the alpha is read only at a point inside the
        // layer. For an object at (10, 20) the picture point (15, 22) becomes (5, 2) in the layer.
        if (l->isVisible() && l->rect().contains(point) && l->image()->alphaAt(point - l->position()) != 0)
            return m_layers[size_t(i)];
    }
    // A null result tells the callers to use the background. The active object returned here need
    // not lie under the point.
    return m_activeLayer && !m_background->isVisible() ? m_activeLayer : nullptr;
}

int Picture::layerIndexAt(const GPoint& point) const
{
    const Layer* l = layerAt(point);
    return l ? indexOf(l) : 0;
}

LayerVector Picture::layersAt(const GPoint& point) const
{
    LayerVector found;
    for (int i = layerCount() - 1; i >= 0; --i) {
        Layer* l = m_layers[size_t(i)];
        // Unlike layerAt, this ignores alpha and includes the background, so a fully transparent
        // spot of an object still counts.
        if (l->isVisible() && l->rect().contains(point))
            found.append(l);
    }
    return found;
}

GColor Picture::colorAt(const GPoint& point, bool fromBackground) const
{
    const Layer* l = fromBackground ? nullptr : layerAt(point);
    if (!l)
        l = m_background;
    return l->pixelColor(point - l->position());
}

GColor Picture::averageColor(const ClipRect& rect, bool fromBackground) const
{
    // The top-left corner alone picks the layer; the average is then taken from that layer even
    // where the rectangle reaches over others.
    const Layer* l = fromBackground ? nullptr : layerAt(GPoint(rect.left, rect.top));
    if (!l)
        l = m_background;
    return l->averageColor(rect - l->position());
}

bool Picture::hasSelection() const
{
    return !m_selection->isEmpty();
}

bool Picture::takeSelectionSnapshot()
{
    // The copy is made before the old snapshot is deleted, so a failed copy leaves the old one in
    // place.
    Selection* copy = m_selection->clone();
    if (!copy)
        return false;
    delete m_selectionSnapshot;
    m_selectionSnapshot = copy;
    return true;
}

void Picture::dropSelectionSnapshot()
{
    delete m_selectionSnapshot;
    m_selectionSnapshot = nullptr;
}

bool Picture::readSelectionRect(GStream& stream, const ClipRect& rect)
{
    // Read only to move the stream on to the mask bytes; the value is dropped.
    ClipRect bounds;
    if (!bounds.readBE(stream))
        return false;
    const bool ok = m_selection->readRect(stream, rect);
    // Done even after a failed read, since some of the rows may have been replaced by then.
    m_selection->recomputeBounds();
    return ok;
}

bool Picture::writeSelectionRect(GStream& stream, const ClipRect& rect, bool fromSnapshot) const
{
    // Asking for the snapshot when none was taken gives null, and the write then answers false.
    const Selection* s = selection(fromSnapshot);
    return s && s->bounds().writeBE(stream) && s->writeRect(stream, rect);
}

bool Picture::readLayerRect(GStream& stream, int index, const ClipRect& rect, bool /*flag*/)
{
    Layer* l = layer(index);
    return l && l->image()->readRect(stream, rect - l->position());
}

bool Picture::writeLayerRect(GStream& stream, int index, const ClipRect& rect, bool /*flag*/, int image) const
{
    const Layer* l = layer(index);
    const PixMapARGB32* map = l ? l->image(image == 1) : nullptr;
    return map && map->writeRect(stream, rect - l->position());
}

void Picture::setExifTags(PictureExifData* tags)
{
    replaceOwned(m_exifTags, tags);
}

void Picture::setJpx(PictureSidecar* jpx)
{
    replaceOwned(m_jpx, jpx);
}

void Picture::setOnPictureChanged(CbOnPictureChanged* listener)
{
    replaceOwned(m_onPictureChanged, listener);
}

void Picture::setOnPictureChangedByAction(CbOnPictureChangedByAction* listener)
{
    replaceOwned(m_onPictureChangedByAction, listener);
}

void Picture::notifyActiveLayerChanged()
{
    if (m_onPictureChanged)
        m_onPictureChanged->invoke(this);
}

void Picture::notifyAction(PictureAction* action)
{
    if (m_onPictureChangedByAction)
        m_onPictureChangedByAction->invoke(this, action);
}

void Picture::notifyPictureChanged(bool sizeChanged)
{
    if (!m_onPictureChangedByAction)
        return;
    // The action lives on the stack for this one call, so a listener must not keep its pointer.
    ActnPictureChanged action(this, sizeChanged);
    notifyAction(&action);
}

bool Picture::write(GStream& stream) const
{
    const uint8_t modified = m_modified;
    if (!writeLE32(stream, uint32_t(layerCount())) || !writeLE32(stream, uint32_t(activeLayerIndex())) ||
        stream.write(&modified, 1) != 1 || !m_selection->write(stream))
        return false;
    for (int i = 0; i < layerCount(); ++i)
        if (!writeLayer(stream, i))
            return false;
    return true;
}

bool Picture::read(GStream& stream)
{
    uint32_t count = 0, active = 0;
    uint8_t modified = 0;
    if (!readLE32(stream, count) || !readLE32(stream, active) || stream.read(&modified, 1) != 1)
        return false;
    bool ok = false;
    std::unique_ptr<Selection> selection(new Selection(stream, ok));
    // The count is checked as a signed number, so 0xFFFFFFFF becomes -1 and is refused along with
    // 0.
    if (!ok || int32_t(count) < 1)
        return false;
    LayerVector layers;
    // Every early return below deletes the layers read so far.
    LayerListGuard guard{layers};
    for (uint32_t i = 0; i < count; ++i) {
        Layer* l = readLayer(stream);
        if (!l)
            return false;
        layers.append(l);
    }
    // The selection mask has to cover the background exactly, one size for both.
    if (selection->size() != layers.front()->size())
        return false;

    // Up to here the picture is untouched, so any failure above leaves it as it was; the checks
    // are all done before the old layers go.
    m_activeLayer = nullptr;
    for (Layer* l : m_layers)
        delete l;
    // Clearing before the swap matters: otherwise the guard would receive the deleted layers and
    // delete them again.
    m_layers.clear();
    m_layers.swap(layers);
    for (Layer* l : m_layers)
        l->setPicture(this);
    m_background = m_layers.front();
    delete m_selection;
    m_selection = selection.release();
    m_modified = modified;
    // Index 0, and any index that names no object, mean no active layer.
    const int32_t index = int32_t(active);
    m_activeLayer = index >= 1 && index < layerCount() ? m_layers[size_t(index)] : nullptr;
    return true;
}

bool Picture::writeLayer(GStream& stream, int index) const
{
    const Layer* l = layer(index);
    if (!l)
        return false;
    // The type byte comes first because readLayer must know which class to create before that
    // object can read its own record.
    const uint8_t type = l->typeId();
    return stream.write(&type, 1) == 1 && l->write(stream);
}

Layer* Picture::readLayer(GStream& stream)
{
    uint8_t type = 0;
    if (stream.read(&type, 1) != 1)
        return nullptr;
    std::unique_ptr<Layer> l;
    if (type == Layer::kObjectType)
        l.reset(new Object());
    else if (type == Layer::kTextObjectType && g_textLayerFactory)
        l.reset(g_textLayerFactory());
    // An unknown type, or a text layer without a factory, leaves the pointer null and ends here; a
    // layer whose record fails is deleted by the smart pointer.
    if (!l || !l->read(stream))
        return nullptr;
    return l.release();
}

bool Picture::writeSnapshot(GStream& stream) const
{
    // The field order must match restoreSnapshot step by step. The size comes first so the
    // selection can be resized before its rows arrive.
    if (!size().writeBE(stream) || !writeSelectionRect(stream, ClipRect(m_selection->size()), false))
        return false;
    for (int i = layerCount() - 1; i >= 0; --i) {
        const Layer* l = m_layers[size_t(i)];
        const uint8_t hasBase = l->deformationBase() ? 1 : 0;
        if (!l->size().writeBE(stream) || !writeLayerRect(stream, i, l->rect(), false, 0) ||
            !l->position().write(stream) || !l->deformation().write(stream) || stream.write(&hasBase, 1) != 1 ||
            (hasBase && !l->deformationBase()->write(stream)))
            return false;
    }
    return true;
}

bool Picture::restoreSnapshot(GStream& stream)
{
    GSize size;
    // The size is checked against the remaining bytes before anything is resized to it, at 1 byte
    // per mask pixel here and 4 per image pixel below. The restore works in place, so a false
    // answer part way leaves the earlier pieces already replaced.
    if (!size.readBE(stream) || !plausibleSize(stream, size, 1) || !m_selection->setSize(size) ||
        !readSelectionRect(stream, ClipRect(size)))
        return false;
    for (int i = layerCount() - 1; i >= 0; --i) {
        Layer* l = m_layers[size_t(i)];
        GSize layerSize;
        // The resize comes before rect() is asked, so the rectangle spans the new size. The layer
        // still has its old position, which does no harm because readLayerRect subtracts the same
        // position again.
        if (!layerSize.readBE(stream) || !plausibleSize(stream, layerSize, 4) || !l->setSize(layerSize) ||
            !readLayerRect(stream, i, l->rect(), false))
            return false;
        GPoint position;
        Deformation deformation;
        uint8_t hasBase = 0;
        if (!position.read(stream) || !deformation.read(stream) || stream.read(&hasBase, 1) != 1)
            return false;
        // Position, deformation and base are all read before the layer takes any of them; a failed
        // read frees the base.
        std::unique_ptr<PixMapARGB32> base;
        if (!readBase(stream, hasBase, base))
            return false;
        l->setPosition(position, false);
        l->setDeformation(deformation);
        l->setDeformationBase(base.release());
    }
    return true;
}

}  // namespace GH
