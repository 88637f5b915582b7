#pragma once
// GImage: the loaded-image record between the loader service and the format
// loaders. A loader's open fills the header (layer descriptors, resolution,
// the file's pixel format); the caller then points every descriptor at pixel
// memory of its size, sets its pixelFormat to 32 and calls readPixels. For a
// save the caller picks the format, adds one descriptor per layer with its
// pixels and calls save.

#include <cstdint>
#include <memory>

#include "GColor.h"
#include "GContainers.h"
#include "GImageFormat.h"
#include "GString.h"

class ExifTags;
class GCxRaster;
class GImageLoader;
class GImageLoaderPool;
class GParamSet;
class GProgressListener;
class GStream;

// The result of every loader operation and of GImage's own: one byte, 0 is
// success. The loader service tells 15 apart and reports every other code
// as a failed load.
enum GImageResult : uint8_t {
    kResultOk = 0,
    kResultIOError = 1,          // the stream failed or ended early, or an exception was caught
    kResultNoDecodedImage = 2,   // readPixels found no decoded raster (kit loaders)
    kResultCannotRead = 3,       // default of readPixels
    kResultCannotSave = 4,       // default of save
    kResultCannotOpen = 5,       // default of open
    kResultLayerCount = 6,       // save: not the layers the writer needs
    kResultPixelFormat = 7,      // save: a layer's pixelFormat is not 32
    kResultBadHeader = 10,       // inconsistent or out-of-range header or data
    kResultCodecFailed = 11,     // the codec library failed or could not open the file
    kResultNoMemory = 12,
    kResultNotThisFormat = 13,   // signature mismatch
    kResultUnsupportedVariant = 15,
    kResultNoPixelBuffer = 16,   // save: a layer without pixels
    kResultNoSuchResolution = 17,
    kResultKitWriteFailed = 19,
    kResultNotStreamLoader = 20, // stream access asked of a file loader
    kResultNoLoader = 30,
};

// The most memory the decode of one file may take for its picture (every
// layer's 32-bit pixels, and what a codec library buffers besides): a file
// that declares more is refused before anything is allocated for it. By
// default the smaller of 4 GiB and half the machine's memory; a setting
// may lower or raise it (0 goes back to the default).
int64_t pictureMemoryLimit();
void setPictureMemoryLimit(int64_t bytes);
int64_t defaultPictureMemoryLimit();
// What was set: 0 while the default holds.
int64_t pictureMemoryLimitSetting();

// One layer of a loaded image. A fresh descriptor has all numbers 0,
// visible false, an empty name and no pixels.
struct GLayerDesc {
    int32_t width = 0;
    int32_t height = 0;
    GString name;  // empty for the background and single-layer formats
    bool visible = false;
    int32_t x = 0;  // top-left corner in picture coordinates
    int32_t y = 0;
    int32_t transparency = 0;  // percent: 0 opaque, 100 fully transparent
    uint8_t mixOp = 0;         // the layer's MixOp
    PixelFormat pixelFormat = 0;  // 0 after open; 32 once the caller supplies pixels
    // Not owned: width * height pixels of 4 bytes blue, green, red, alpha,
    // rows top to bottom without padding.
    uint8_t* pixels = nullptr;
};

using GLayerDescs = GVector<GLayerDesc>;

// A scaled preview wanted from open: the loader fits the image into the box
// (never enlarging) and writes it into the top-left corner of pixels, whose
// rows are boxWidth pixels apart.
struct GPreviewRequest {
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    uint8_t* pixels = nullptr;  // caller-owned, boxWidth * boxHeight 32-bit pixels
    int32_t previewWidth = 0;   // set by the loader
    int32_t previewHeight = 0;
};

// A limitation of a format that the saver tells the user about.
struct GEncodingLimit {
    enum Kind : uint8_t {
        kOneLayer = 0,      // objects and the mask are lost
        kGreyLevels = 1,    // only 256 grey levels
        kColours = 2,       // only 256 colours
        kIconSize = 3,      // at most 255 pixels wide and high
    };
    uint8_t kind = 0;
    uint8_t warnOnly = 0;  // 1: only warn; 0: the saver adapts a copy to the limit
};

using GEncodingLimits = GVector<GEncodingLimit>;

class GImage {
public:
    explicit GImage(GImageLoaderPool* pool);
    GImage(const GImage&) = delete;
    GImage& operator=(const GImage&) = delete;
    virtual ~GImage();

    // Chooses the loader by the file's extension; a claimed extension is never
    // tried with another loader. Without a claim every prototype but WMF tries
    // the content in ascending id, the image emptied before each attempt, and
    // the first to answer 0 wins. 30 when none does; 1 when the file cannot be
    // opened or a loader throws (no further attempt).
    uint8_t open(const GString& path, GPreviewRequest* preview);
    // 30 when the pool has no loader of the format, 20 for a file loader.
    uint8_t openStream(GStream& stream, GImageFormat format, GPreviewRequest* preview);
    // The current loader fills the pixels of every descriptor; formats that
    // keep no alpha come back opaque. 30 without a current loader.
    uint8_t readPixels(const GString& path);
    uint8_t readPixelsFromStream(GStream& stream);
    // Writes into a new file beside the target, renamed over it only when the
    // loader answered 0; a failed save leaves the old file as it was. A target
    // reached through a symbolic link stays a link.
    uint8_t save(const GString& path);
    // After a failed save: the errno of what the file system refused (the
    // target not writable, a full disk, a size limit), 0 when the failure
    // was not the file system's.
    int saveError = 0;

    // A fresh loader of the format from the pool in place of the current one;
    // 0 leaves none.
    void setFormat(GImageFormat format);
    GImageFormat format() const;
    GImageLoader* loader() const { return m_loader.get(); }
    GImageLoaderPool* pool() const { return m_pool; }

    // The current loader's sets when it says it has such parameters, else null.
    GParamSet* decodeParams();
    GParamSet* encodeParams();
    // Appends the save limitations of the current loader; nothing without one.
    void encodingLimits(GEncodingLimits& limits) const;

    void addLayer(const GLayerDesc& layer) { layers.append(layer); }

    // Back to the header of a fresh image: no layers, no resolution, no file
    // pixel format, no decoded raster. Reading switches, the EXIF tags and
    // the progress listener stay.
    void clearHeader();

    // The record's fields, filled by the loaders.
    PixelFormat pixelFormat = 0;  // the file's as stored (32, 101, 104, 108 ...)
    GLayerDescs layers;           // element 0 the background, then objects bottom first
    uint32_t xResolution = 0;     // dots per inch; 0 unknown
    uint32_t yResolution = 0;
    // Set by a loader whose readPixels wrote alpha 255 into every pixel it
    // filled, which spares the pass that makes them opaque; cleared before
    // each readPixels.
    bool pixelsOpaque = false;
    bool readExif = false;
    ExifTags* exifTags = nullptr;         // not owned
    GProgressListener* progress = nullptr;  // not owned; ended after readPixels and save
    std::unique_ptr<GCxRaster> cxImage;   // the kit loaders' decoded raster, owned

private:
    void forceOpaque();
    void endProgress();
    void replaceLoader(GImageLoader* loader);

    GImageLoaderPool* m_pool;
    std::unique_ptr<GImageLoader> m_loader;
};
