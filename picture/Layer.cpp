/*
 * Carries out a layer's life cycle and edits by handing pixel work to its image and then bringing
 * position and quad back in line. After a successful crop or canvas change, control passes through
 * resetQuad to setDeformation, which tells the geometry listener. Turns and flips stop at the
 * image, so their caller must still move the quad. Deformations are rendered from a source image
 * kept since the first one, not from the current pixels. Loading fills local values and touches
 * the layer only at the end, and soft edges are built on resizeCanvas.
 */
#include "Layer.h"

#include <algorithm>
#include <cstdint>

#include "GParamSet.h"
#include "GResString.h"
#include "GStream.h"
#include "LayerRecord_p.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "ProgressListener.h"
#include "Selection.h"
#include "SubPixChannel.h"

namespace GH {

using namespace layerrecord;

namespace {

constexpr int kObjectNameId = 49816;  // "Objekt"

}  // namespace

Layer::Layer(const GPoint& position, const GSize& size, Picture* picture)
    : m_owner(picture), m_image(new PixMapARGB32(size)), m_position(position)
{
    // Set in the body because rect() reads both the image size and m_position, which must be
    // initialised first.
    m_deformation.setRect(rect());
}

Layer::Layer(const Layer& other)
    : m_image(new PixMapARGB32(*other.m_image)),
      m_name(other.m_name),
      m_visible(other.m_visible),
      m_position(other.m_position),
      m_mixOp(other.m_mixOp),
      m_transparency(other.m_transparency),
      m_effectMixOp(other.m_effectMixOp),
      m_effectTransparency(other.m_effectTransparency)
{
    // A quad has meaning only together with the image it deforms. With a base both are copied, so
    // the copy can be deformed further; without one the quad restarts as the plain rectangle,
    // whatever the source's quad was.
    if (other.m_deformationBase) {
        m_deformationBase = new PixMapARGB32(*other.m_deformationBase);
        m_deformation = other.m_deformation;
    } else {
        m_deformation.setRect(rect());
    }
}

Layer::Layer() : m_image(new PixMapARGB32(GSize(1, 1)))
{
    m_deformation.setRect(rect());
}

Layer::~Layer()
{
    // Listeners run first, while the images and masks still exist. The derived part is already
    // gone by then, so a listener must not call typeId or clone, which are pure virtual at this
    // level.
    for (CbLayer* listener : m_destroyListeners)
        listener->invoke(this);
    delete m_effectMixOpListener;
    delete m_effectTransparencyListener;
    delete m_paintModeListener;
    m_image.reset();
    delete m_deformationBase;
    delete m_unaltered;
    delete m_effectImage;
    delete m_effectImageSnapshot;
    delete m_paintMask;
    delete m_paintMaskSnapshot;
    delete m_geometryListener;
    m_destroyListeners.clear();
    // m_effect is not deleted here; detachEffect with deleteEffect is the way to free it through
    // the layer.
    delete m_effectParams;
}

int32_t Layer::width() const
{
    return m_image->width();
}

int32_t Layer::height() const
{
    return m_image->height();
}

GSize Layer::size() const
{
    return m_image->size();
}

void Layer::setVisible(bool visible)
{
    const uint8_t v = visible ? 1 : 0;
    // Comparing first keeps a repeated call from marking an unchanged picture as modified.
    if (v == m_visible)
        return;
    m_visible = v;
    if (m_owner)
        m_owner->setModified(true);
}

PixMapARGB32* Layer::image(bool unaltered) const
{
    // The layer keeps ownership. A pointer to the current image dies when read succeeds, since
    // that swaps in a new image object.
    return unaltered ? m_unaltered : m_image.get();
}

int Layer::index() const
{
    return m_owner ? m_owner->indexOf(this) : -1;
}

void Layer::setDeformationBase(PixMapARGB32* base)
{
    replaceOwned(m_deformationBase, base);
}

void Layer::addDestroyListener(CbLayer* listener)
{
    if (listener)
        m_destroyListeners.append(listener);
}

bool Layer::removeDestroyListener(CbLayer* listener)
{
    return m_destroyListeners.remove(listener);
}

void Layer::setGeometryListener(CbLayer* listener)
{
    replaceOwned(m_geometryListener, listener);
}

void Layer::resetQuad()
{
    // Going through setDeformation means the geometry listener is called, but only if the quad
    // really differs from the layer rectangle.
    Deformation d;
    d.setRect(rect());
    setDeformation(d);
}

bool Layer::setSize(const GSize& size)
{
    if (!m_image->setSize(size))
        return false;
    resetQuad();
    return true;
}

bool Layer::crop(const ClipRect& rect)
{
    if (!m_image->crop(rect))
        return false;
    resetQuad();
    return true;
}

bool Layer::resizeCanvas(const GSize& size, int anchor, const GColor& colour)
{
    if (!m_image->resizeCanvas(size, anchor, colour))
        return false;
    resetQuad();
    return true;
}

bool Layer::resample(const GSize& size, int interpolation, GProgressListener* progress)
{
    bool ok = true;
    // At an equal size both the scaling and the quad reset are skipped, so an existing deformation
    // survives.
    if (size != this->size()) {
        ok = m_image->scale(size, interpolation, progress);
        if (ok)
            resetQuad();
    }
    showProgress(0, 1);
    return ok;
}

bool Layer::rotate(bool innerCrop, uint8_t /*interpolation*/, double angle, const GColor& fill, PixChannel* channel)
{
    if (angle == 0.0)
        return true;
    const bool ok = m_image->rotate(innerCrop, angle, 0, 100, fill, channel);
    showProgress(0, 1);
    return ok;
}

bool Layer::rotateLeft()
{
    return m_image->rotate90();
}

bool Layer::rotateRight()
{
    // Both flips and a quarter turn counter-clockwise, in one new block.
    return m_image->rotateClockwise();
}

bool Layer::rotate180()
{
    return m_image->rotate180();
}

bool Layer::flipHorizontal()
{
    return m_image->flipHorizontal();
}

bool Layer::flipVertical()
{
    return m_image->flipVertical();
}

void Layer::fill(const GColor& colour)
{
    m_image->fill(colour);
}

void Layer::copyImageFrom(const Layer& other)
{
    // The whole source image is offered at the origin; this layer's size is not adapted to it
    // first.
    m_image->blit(*other.m_image, ClipRect(other.size()), GPoint(0, 0));
}

GColor Layer::pixelColor(const GPoint& point) const
{
    return m_image->colorAt(point);
}

GColor Layer::averageColor(const ClipRect& rect) const
{
    return m_image->averageColor(rect);
}

bool Layer::mergeFrom(const Layer& other)
{
    // The other layer's visibility is not consulted, so a caller that wants hidden layers left out
    // must skip them itself.
    m_image->stamp(*other.m_image, other.m_position, other.m_transparency, other.m_mixOp);
    return true;
}

bool Layer::cropToContent()
{
    const ClipRect content = m_image->channel(3)->boundingRect();
    if (content.isEmpty())
        return false;
    if (!m_image->crop(content))
        return false;
    // The content rectangle is in image coordinates, so adding its corner keeps the remaining
    // pixels where they were: a layer at (10, 20) with content from (3, 5) moves to (13, 25). This
    // must precede resetQuad, which builds the quad from the position.
    m_position = m_position + GPoint(content.left, content.top);
    resetQuad();
    return true;
}

void Layer::setPosition(const GPoint& position, bool moveQuad)
{
    if (position == m_position)
        return;
    const GPoint offset = position - m_position;
    m_position = position;
    // Without moveQuad the quad stays put. That suits a layer being moved to a deformation already
    // applied, whose quad lies at its destination and would otherwise be shifted twice.
    if (!moveQuad)
        return;
    m_deformation.translate(P2D(offset.x, offset.y));
    if (m_geometryListener)
        m_geometryListener->invoke(this);
}

void Layer::setDeformation(const Deformation& deformation)
{
    if (!(deformation != m_deformation))
        return;
    m_deformation = deformation;
    if (m_geometryListener)
        m_geometryListener->invoke(this);
}

bool Layer::applyDeformation(const Deformation& deformation, bool quick)
{
    // The base is taken once, so each further deformation starts from the undeformed pixels and
    // resampling losses do not add up.
    if (!m_deformationBase) {
        m_deformationBase = m_image->clone();
        if (!m_deformationBase)
            return false;
    }
    const GSize bounds = deformation.boundingRect().size();
    // A quad collapsed to a line or point has a side of 0; the image still gets at least one pixel
    // there.
    const GSize size(std::max(bounds.width, 1), std::max(bounds.height, 1));
    if (!m_image->setSize(size))
        return false;
    deformation.render(*m_image, *m_deformationBase, quick ? Deformation::Nearest : Deformation::Bilinear);
    // Stored after rendering, so the geometry listener finds the finished image.
    setDeformation(deformation);
    return true;
}

bool Layer::write(GStream& stream) const
{
    // The owner token is 0: the picture that reads the record takes the
    // layer in and becomes its owner.
    if (!writeLE32(stream, 0) || !m_name.write(stream) || !writeByte(stream, m_visible) ||
        !m_position.write(stream) || !writeByte(stream, m_mixOp) ||
        !writeLE32(stream, uint32_t(m_transparency)) || !m_deformation.write(stream) || !m_image->write(stream) ||
        !writeByte(stream, m_deformationBase ? 1 : 0))
        return false;
    return !m_deformationBase || m_deformationBase->write(stream);
}

bool Layer::read(GStream& stream)
{
    // All fields go into locals first, so that a record failing halfway leaves the layer
    // unchanged.
    uint32_t token = 0, transparency = 0;
    GString name;
    uint8_t visible = 0, mixOp = 0, hasBase = 0;
    GPoint position;
    Deformation deformation;
    if (!readLE32(stream, token) || !name.read(stream) || !readByte(stream, visible) || !position.read(stream) ||
        !readByte(stream, mixOp) || !readLE32(stream, transparency) || !deformation.read(stream))
        return false;
    std::unique_ptr<PixMapARGB32> image(new PixMapARGB32(GSize(1, 1)));
    if (!image->read(stream) || !readByte(stream, hasBase))
        return false;
    // The layer rectangle (position + size) must be a 32-bit rectangle.
    if (int64_t(position.x) + image->width() > INT32_MAX || int64_t(position.y) + image->height() > INT32_MAX)
        return false;
    std::unique_ptr<PixMapARGB32> base;
    if (!readBase(stream, hasBase, base))
        return false;
    // Nothing can be refused from here on. The quad is assigned directly, so loading does not call
    // the geometry listener, and the owner stays as it was.
    m_name = name;
    m_visible = visible ? 1 : 0;
    m_position = position;
    m_mixOp = mixOp;
    m_transparency = int32_t(transparency);
    m_deformation = deformation;
    m_image = std::move(image);
    setDeformationBase(base.release());
    return true;
}

Object::Object(const GPoint& position, const GSize& size, Picture* picture) : Layer(position, size, picture)
{
    const GString base = LoadRStr(kObjectNameId);
    setName(picture ? picture->uniqueLayerName(base) : base + " 1");
}

bool Object::extendEdges(int radius)
{
    if (radius <= 0)
        return true;
    // The margin rounds down: radius 8 gives 6, while radius 1 gives 0, which leaves the canvas
    // alone but still blurs the alpha below.
    const int b = edgeWidth(radius);
    const GSize old = size();
    if (b > 0) {
        if (!resizeCanvas(GSize(old.width + 2 * b, old.height + 2 * b), 4, GColor(0, 0, 0, 255)))
            return false;
        PixMapARGB32& img = *image();
        const int w = img.width(), h = img.height();
        uint32_t* px = img.argb();
        auto at = [&](int x, int y) -> uint32_t& { return px[int64_t(y) * w + x]; };
        if (old.width > 0 && old.height > 0) {
            // The border takes the colour of the nearest old edge pixel, alpha 0;
            // clamping a border position into the old area finds that pixel
            // for the side bands and the corners alike.
            for (int y = 0; y < h; ++y) {
                // With an old width of 10 and b = 6 the new width is 22 and the old columns are 6
                // to 15; column 2 then reads column 6, and column 20 reads column 15.
                const int sy = std::clamp(y, b, h - b - 1);
                for (int x = 0; x < w; ++x) {
                    if (x >= b && x < w - b && y >= b && y < h - b) {
                        // Jumps over the old area to its last column; the loop's increment then
                        // lands on the right border. Old pixels are thus never written and remain
                        // valid sources.
                        x = w - b - 1;
                        continue;
                    }
                    const int sx = std::clamp(x, b, w - b - 1);
                    // The colour matters although alpha is 0: the blur raises alpha in the border,
                    // and the fill's black would then show through.
                    at(x, y) = at(sx, sy) & 0x00FFFFFFu;
                }
            }
        } else {
            // With an empty old area the clamp's upper limit, h - b - 1 or w - b - 1, would fall
            // below b, which std::clamp does not allow, and there is no edge pixel to copy.
            img.fill(GColor(0, 0, 0, 0));
        }
    }
    return image()->channel(3)->blur(radius, false);
}

}  // namespace GH
