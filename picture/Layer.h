#pragma once
// GH::Layer: one layer of a picture: its pixels and how they are placed
// (position, Deformation with the undeformed source image) and combined
// (MixOp, transparency, visibility), with its name. GH::Object is the
// concrete layer that pictures create (type id 1): a numbered default name
// and the soft edge of shadows and vignettes. Index 0 of a picture's list is
// the background, every further layer an object floating over it.
//
// The layer record (all integers little-endian unless noted; n the name's
// length, m the length of the image record):
//     0        4  owner token, written as 0; the reader ignores it (the
//                 picture that takes the layer in becomes its owner)
//     4        4  name length n (the GString stream form)
//     8        n  name bytes
//     8 + n    1  visible, 0 or 1
//     9 + n    8  position x, y (signed 32-bit each)
//    17 + n    1  mixOp
//    18 + n    4  transparency, signed 32-bit
//    22 + n  225  the Deformation record
//   247 + n    m  the image as a pixel-map record (size big-endian)
//   247+n+m    1  1 when a deformation-base pixel-map record follows, else 0
// The attached effect, its settings and images and the listeners are not
// part of the record.

#include <cstdint>
#include <memory>

#include "Deformation.h"
#include "GColor.h"
#include "GContainers.h"
#include "GFunctor.h"
#include "GGeometry.h"
#include "GString.h"
#include "MixOp.h"

class Effect;
class GParamSet;
class GradientToolModeDlg;
class GProgressListener;
class GStream;
class PixChannel;
class PixMapARGB32;
class Selection;

class Brush;

namespace GH {

class Layer;
class Picture;

// A layer callback: destroy listeners, the geometry listener and the
// attached effect's listeners are called with the layer.
using CbLayer = GFunctorBase1_void<Layer*>;

class Layer {
public:
    // Layer type ids of the picture record.
    static constexpr uint8_t kObjectType = 1;
    static constexpr uint8_t kTextObjectType = 100;

    // A new image of the size (pixels undefined until the caller fills
    // them) at the position, owned by picture (or none); visible, normal,
    // opaque, unnamed, the quad its rectangle. Throws GExNoMemory.
    Layer(const GPoint& position, const GSize& size, Picture* picture);
    // Image, position, visible, mixOp, transparency, the effect's mix and
    // transparency and name; the deformation base and the deformation as
    // they are when the source has a base, else the quad of this rectangle.
    // The copy belongs to no picture and has no effect, working images,
    // masks or listeners. Throws GExNoMemory.
    Layer(const Layer& other);
    // A 1 x 1 layer at (0, 0) of no picture, for reading a record into.
    Layer();
    Layer& operator=(const Layer&) = delete;
    // Calls every destroy listener with the layer (in order of
    // registration), then deletes the images, masks and listeners.
    virtual ~Layer();

    virtual bool write(GStream& stream) const;
    // Reads a record into the layer; false, with the layer as it was, when
    // the record is short, its image or base is refused, or its rectangle
    // (position + size) does not fit 32 bits.
    virtual bool read(GStream& stream);
    virtual uint8_t typeId() const = 0;
    // A new layer of the same class, by the copy constructor.
    virtual Layer* clone() const = 0;

    int32_t width() const;
    int32_t height() const;
    GSize size() const;
    bool isVisible() const { return m_visible != 0; }
    // A change marks the owning picture modified.
    void setVisible(bool visible);
    GString name() const { return m_name; }
    void setName(const GString& name) { m_name = name; }
    const GPoint& position() const { return m_position; }
    ClipRect rect() const { return ClipRect(m_position, size()); }
    MixOp mixOp() const { return m_mixOp; }
    void setMixOp(MixOp mixOp) { m_mixOp = mixOp; }
    int32_t transparency() const { return m_transparency; }
    void setTransparency(int32_t percent) { m_transparency = percent; }
    // The current image, or with the flag the unaltered copy kept while an
    // effect is attached (null without one).
    PixMapARGB32* image(bool unaltered = false) const;
    Picture* picture() const { return m_owner; }
    void setPicture(Picture* picture) { m_owner = picture; }
    // The index in the owner's list; -1 without owner.
    int index() const;
    const Deformation& deformation() const { return m_deformation; }
    PixMapARGB32* deformationBase() const { return m_deformationBase; }
    // Takes the image (or none), deleting the old base.
    void setDeformationBase(PixMapARGB32* base);
    // The attached effect, or none, and its paint mode flag.
    Effect* effect() const { return m_effect; }
    uint8_t paintMode() const { return m_paintMode; }

    // The attached effect (LayerEffect.cpp). While one is attached the layer
    // keeps its unaltered pixels, the effect's result image and an 8-bit
    // paint mask of its size; what the image shows is always the effect
    // image mixed over the unaltered copy through a mask with the effect's
    // mix and transparency.
    //
    // Takes the effect: copies of the image become the unaltered copy and
    // the effect image, a cleared paint mask is made unless one is kept, and
    // the effect's parameters are stored. Nothing is applied yet. False,
    // with the effect deleted and the layer as it was, when an effect is
    // attached already, none is given or memory runs out.
    bool attachEffect(Effect* effect, uint8_t paintMode);
    // Without keepResult the unaltered pixels are copied back; the paint
    // mask goes unless keepMask; the working images and snapshots go, the
    // effect too with deleteEffect. The settings keep their values.
    void detachEffect(bool keepResult, bool keepMask, bool deleteEffect);
    // The mask the effect image is mixed through: the paint mask in paint
    // mode; none for an object layer; for the background the picture's
    // selection when it is not empty, else none.
    Selection* effectMask() const;
    // Layer coordinates: the whole layer for an object; for the background
    // the effect mask's bounds, or the whole layer without mask.
    ClipRect effectRect() const;
    // The whole layer for an object; for the background the paint mask's
    // bounds (moved by the position) united with the selection's bounds, or
    // the whole picture when the selection is empty.
    ClipRect paintModeRect() const;
    // The effect's current parameters into the set, when one is attached; true.
    bool getEffectParams(GParamSet& params) const;
    // The parameters last stored for the effect, or none.
    const GParamSet* effectParams() const { return m_effectParams; }
    // False without effect or for the stored parameters; otherwise the
    // effect takes them, shows them, is applied to effectRect through
    // effectMask, and they are stored.
    bool setEffectParams(const GParamSet& params);
    MixOp effectMixOp() const { return m_effectMixOp; }
    int32_t effectTransparency() const { return m_effectTransparency; }
    // A new value is stored, effectRect is mixed again (the effect is not
    // run) and the listener called; the current value does nothing. True.
    bool setEffectMixOp(MixOp mixOp);
    bool setEffectTransparency(int32_t percent);
    // Stores the mode, applies the effect to paintModeRect through the new
    // effect mask and calls the listener.
    void setPaintMode(uint8_t paintMode);
    // Take the listener (or none), deleting the previous one.
    void setEffectMixOpListener(CbLayer* listener);
    void setEffectTransparencyListener(CbLayer* listener);
    void setPaintModeListener(CbLayer* listener);
    // Through effectMask.
    void applyEffect(const ClipRect& rect);
    // The rectangle, grown by the effect's margin and clipped to the layer:
    // the effect runs from the unaltered copy into the effect image (the
    // paint effect outside paint mode fills the paint colour instead, and
    // in paint mode computes nothing), then the rectangle is mixed. The mask
    // is one byte a pixel of the layer's size, or none. Nothing without an
    // attached effect.
    void applyEffect(const ClipRect& rect, const PixChannel* mask);
    void applyEffectToWholeLayer();
    // image := the effect image mixed over the unaltered copy in the
    // rectangle, through the mask, with the effect's transparency and mix.
    void mixEffect(const ClipRect& rect, const PixChannel* mask);
    // The paint colour's high bytes into the effect image in the rectangle:
    // (R, G, B) without mask, ((255 - m) * u + m * c) / 255 through a mask
    // value m over the unaltered pixel u; alpha 255.
    void fillEffectColor(const ClipRect& rect, const PixChannel* mask);
    void fillEffectColorAndMix(const ClipRect& rect, const PixChannel* mask);
    // Only while an effect session is open: the unaltered pixels back into
    // the image, and the picture's rectangle marked for repainting.
    void restoreUnaltered();
    // A copy of the paint mask, and for the paint effect of the effect
    // image, taken at the start of a paint stroke; false (and no snapshot)
    // when either cannot be made or the effect is another one.
    bool beginStrokeSnapshot();
    bool endStrokeSnapshot();
    // The working object, or with the flag its snapshot.
    Selection* paintMask(bool snapshot = false) const { return snapshot ? m_paintMaskSnapshot : m_paintMask; }
    PixMapARGB32* effectImage(bool snapshot = false) const
    {
        return snapshot ? m_effectImageSnapshot : m_effectImage;
    }
    // One brush segment between two tip centres in picture coordinates;
    // the paint colour goes into the effect image too when the attached
    // effect is the paint effect. False without brush.
    bool drawLine(const GPoint& from, const GPoint& to, ::Brush* brush, uint8_t mode);
    // Lays the current gradient into the paint mask from start to end
    // (layer coordinates) as the panel says, with paintEffect into the
    // effect image too. False without a current gradient, without a paint
    // mask or without memory for the colour table; a line of length 0
    // paints nothing and answers true.
    bool fillGradient(const GPoint& start, const GPoint& end, const GradientToolModeDlg& settings,
                      bool paintEffect);

    // Tools add their own destroy callbacks and take them away again; the
    // layer owns them, and removing deletes the callback.
    void addDestroyListener(CbLayer* listener);
    bool removeDestroyListener(CbLayer* listener);
    // Called after the position moved with the quad and after the
    // deformation changed; takes the callback (or none), deleting the old one.
    void setGeometryListener(CbLayer* listener);

    // Pixel operations over the image. Those that change its size set the
    // quad to the layer rectangle afterwards; each answers false, with the
    // layer as it was, when the image operation fails.
    bool setSize(const GSize& size);
    bool crop(const ClipRect& rect);
    bool resizeCanvas(const GSize& size, int anchor, const GColor& colour);
    // An unchanged size rescales nothing. Hides the progress bar.
    bool resample(const GSize& size, int interpolation, GProgressListener* progress);
    // About the centre, progress 0..100; an angle of exactly 0 answers true
    // at once. The interpolation byte is handed on by callers and not used
    // by the bilinear rotation. The quad is left to the picture, which turns
    // all of them.
    bool rotate(bool innerCrop, uint8_t interpolation, double angle, const GColor& fill, PixChannel* channel);
    // Quarter turns and flips; the quads are left to the picture.
    bool rotateLeft();
    bool rotateRight();
    bool rotate180();
    bool flipHorizontal();
    bool flipVertical();
    void fill(const GColor& colour);
    // The other's image into this one at the origin.
    void copyImageFrom(const Layer& other);
    // Opaque black outside the image.
    GColor pixelColor(const GPoint& point) const;
    GColor averageColor(const ClipRect& rect) const;
    // Lays the other layer's image onto this one at the other's position
    // (as coordinates of this image: this is the background) with its
    // transparency and mix; true.
    bool mergeFrom(const Layer& other);
    // Crops to the bounding rectangle of the non-zero alpha and moves the
    // position by its top-left (the quad follows). False, and the layer
    // untouched, when the image is fully transparent or cropping fails.
    bool cropToContent();

    // Nothing when equal; the quad moves along (translate) and the geometry
    // listener is called only with moveQuad.
    void setPosition(const GPoint& position, bool moveQuad);
    // Nothing when equal (corners and size); otherwise takes everything of
    // the deformation and calls the geometry listener.
    void setDeformation(const Deformation& deformation);
    // Keeps the current image as base the first time, sizes the image to
    // the deformation's bounding rectangle (each side at least 1) and
    // renders the base into it, nearest when quick, else bilinear; then
    // stores the deformation. The caller moves the layer to the bounding
    // rectangle's top-left. False when memory runs out.
    bool applyDeformation(const Deformation& deformation, bool quick);

protected:
    // The quad of the layer rectangle, through setDeformation.
    void resetQuad();

private:
    Picture* m_owner = nullptr;
    std::unique_ptr<PixMapARGB32> m_image;
    // The attached effect's working images and masks (LayerEffect.cpp).
    PixMapARGB32* m_unaltered = nullptr;
    PixMapARGB32* m_effectImage = nullptr;
    PixMapARGB32* m_effectImageSnapshot = nullptr;
    Selection* m_paintMask = nullptr;
    Selection* m_paintMaskSnapshot = nullptr;
    Deformation m_deformation;
    PixMapARGB32* m_deformationBase = nullptr;
    GString m_name;
    uint8_t m_visible = 1;
    GPoint m_position;
    MixOp m_mixOp = mixop::Normal;
    int32_t m_transparency = 0;
    uint8_t m_paintMode = 0;
    // Taken by attachEffect; deleted on a refused attach and by
    // detachEffect when asked, else the caller's.
    Effect* m_effect = nullptr;
    GParamSet* m_effectParams = nullptr;
    MixOp m_effectMixOp = mixop::Normal;
    int32_t m_effectTransparency = 0;
    GPtrOwnerVector<CbLayer> m_destroyListeners;
    CbLayer* m_effectMixOpListener = nullptr;
    CbLayer* m_effectTransparencyListener = nullptr;
    CbLayer* m_paintModeListener = nullptr;
    CbLayer* m_geometryListener = nullptr;
};

class Object : public Layer {
public:
    // As the first layer constructor, named by the picture's
    // uniqueLayerName of "Objekt" (string 49816); "Objekt 1" without picture.
    Object(const GPoint& position, const GSize& size, Picture* picture);
    explicit Object(const Layer& other) : Layer(other) {}
    Object(const Object& other) : Layer(other) {}
    Object() = default;

    uint8_t typeId() const override { return kObjectType; }
    Layer* clone() const override { return new Object(*this); }

    // The margin the soft edge adds on every side: radius * 3 / 4, 0 for a
    // radius of 0 or less (which adds no edge).
    static int edgeWidth(int radius) { return radius > 0 ? radius * 3 / 4 : 0; }
    // The soft edge of shadows and vignettes: grows the canvas by
    // b = edgeWidth(radius) on every side (centred, the position kept), gives
    // the new border the colour of the nearest old edge pixel with alpha 0,
    // then blurs the alpha with the radius. 0 does nothing; false when
    // memory runs out.
    bool extendEdges(int radius);
};

}  // namespace GH
