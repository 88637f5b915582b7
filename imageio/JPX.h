#pragma once
// JPX: the edit sidecar, an ini file beside an image with the image's name
// and the extension "jpx", written by other programs. It records a crop, a
// rotation, colour corrections and a comment; the system applies it to a
// picture when loading (apply) and to the pixel buffers of thumbnails and
// previews (render). The system never writes sidecars.
//
// Order of application: the detail rectangle's crop, the rotation, the
// colour pipeline (applyColors: red-eye, palette, levels, white balance,
// blur or sharpen, gamma, contrast, brightness, colour correction) and, for
// pictures, the comment as a text layer.

#include <cstdint>

#include "GContainers.h"
#include "GFileName.h"
#include "GGeometry.h"
#include "GString.h"
#include "PictureInterfaces.h"
#include "TextSettings.h"

class Bitmap24;

namespace GH {
class Layer;
class Picture;
}  // namespace GH

// The maker of text layers (the tools folder): the sidecar's comment becomes
// a text layer through it. Without one installed no text layer is made.
class SidecarTextLayers {
public:
    virtual ~SidecarTextLayers();
    // A new text layer of the picture at the position, not yet inserted, or
    // null; a negative size is a character height in pixels.
    virtual GH::Layer* makeTextLayer(const TextSettings& settings, const GString& text, const GString& fontName,
                                     int size, const GPoint& position, GH::Picture* picture) = 0;
    // Moves the text layer to the point and lays its text out again.
    virtual void moveTo(GH::Layer& layer, const GPoint& point) = 0;
};
// Installs the maker (not owned; null for none) and returns the previous one.
SidecarTextLayers* setSidecarTextLayers(SidecarTextLayers* maker);

namespace jpx {
// The palette kinds.
constexpr uint8_t kPaletteNone = 0;
constexpr uint8_t kPaletteBlackWhite = 1;
constexpr uint8_t kPaletteSepia = 2;
// The sepia gradient: 768 pixels of three bytes (blue, green, red), from
// light at 0 to dark at 767.
const uint8_t* sepiaGradient();
}  // namespace jpx

// The red-eye rectangles: left, top, right, bottom in picture pixels.
using RectVector = GPtrOwnerVector<ClipRect>;

class JPX : public PictureSidecar {
public:
    // The sidecar of the image: its path with the extension "jpx".
    explicit JPX(const GString& imagePath);
    JPX(const JPX&) = delete;
    JPX& operator=(const JPX&) = delete;
    ~JPX() override;

    // False when the file does not exist (nothing read); otherwise every key,
    // absent ones taking their defaults.
    bool read();
    // A freshly loaded picture: geometry, the colours of the background and,
    // with withDescription ("JPXImportDescription"), the comment as a text
    // layer. True.
    bool apply(GH::Picture* picture, bool withDescription);
    // A caller's buffer of 4-byte pixels, rows top-down. A crop or rotation
    // replaces size and pixels by a new block from std::calloc that the
    // caller frees with std::free (the old block stays the caller's). False,
    // with size and pixels as they were, only when memory runs out.
    bool render(GSize& size, unsigned*& pixels);

    void applyColors(Bitmap24& bitmap) const;

    // The detail rectangle for a W x H image, or false when no crop is due.
    bool detailRect(int width, int height, ClipRect& rect) const;
    // The angle brought into 0 <= a < 360 (the picture path) or into
    // 0 <= a <= 360 (the buffer path, where 360 stays 360); false for an
    // angle that is not finite.
    bool pictureAngle(double& angle) const;
    bool bufferAngle(double& angle) const;
    // The text layer's placement pieces, for the tests.
    TextSettings textSettings() const;
    int textSize(int pictureWidth) const;

    int32_t gamma = 0;
    int32_t contrast = 0;
    int32_t brightness = 0;
    int32_t selBrightnessType = 0;
    int32_t ccAngle = 0;
    int32_t ccStrength = 0;
    double detailLeft = 0;
    double detailTop = 0;
    double detailRight = 0;
    double detailBottom = 0;
    double rotation = 0;
    RectVector redEyeRects;
    GString comment;
    GString fontName;
    uint32_t textColor = 0x28A0FF;
    int32_t fontSize = 160;
    int32_t textEffects = 1;
    bool useShadow = false;
    uint32_t shadowColor = 0;
    int32_t shadowOffsetX = 1;
    int32_t shadowOffsetY = 1;
    double posX = 0.5;
    double posY = 0.0;
    bool useColorPalette = false;
    uint8_t paletteKind = jpx::kPaletteNone;
    bool useAutoLevel = false;
    bool useAutoContrast = false;
    int32_t alBMin = 0;
    int32_t alBMax = 255;
    int32_t alGMin = 0;
    int32_t alGMax = 255;
    int32_t alRMin = 0;
    int32_t alRMax = 255;
    bool doBlurSharp = false;
    int32_t blurSharpParam = 0;
    bool doWhiteBalance = false;
    uint32_t whiteBalanceTarget = 0xFFFFFF;
    GFileName path;

private:
    void applyGeometry(GH::Picture& picture) const;
    // False when memory runs out.
    bool applyGeometryToBuffer(GSize& size, unsigned*& pixels) const;
    void addTextLayer(GH::Picture& picture) const;
};
