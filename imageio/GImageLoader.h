#pragma once
// The loader interface: GImageLoader, the abstract base of every format
// loader, and its two flavours. GFileImageLoader reads and writes through a
// file name (for libraries that want the file itself); GStreamImageLoader
// through a GStream positioned at the start of the image data.
//
// A loader's description of itself (its row of the pool's table) is a
// GLoaderTraits that its constructor hands to the base; the answers below
// come from it unless a loader overrides them.

#include <cstdint>

#include "GImage.h"
#include "GImageFormat.h"
#include "GParamSet.h"
#include "GString.h"

class GStream;

struct GLoaderTraits {
    GImageFormat format;
    const char* name;        // display name
    const char* extensions;  // lower case, ";"-separated, the default first
    bool keepsAlpha;         // read pixels carry a real alpha channel
    bool supportsLayers;     // the format stores several layers
    bool canSave;
    bool hasDecodeParams;
    bool hasEncodeParams;    // the loader service offers an options dialog
};

class GImageLoader {
public:
    GImageLoader(const GImageLoader&) = delete;
    GImageLoader& operator=(const GImageLoader&) = delete;
    virtual ~GImageLoader();

    virtual GImageFormat format() const;
    virtual GString name() const;
    virtual GString extensions() const;
    virtual bool keepsAlpha() const;
    virtual bool supportsLayers() const;
    // True only in the BMP loader; nothing asks it.
    virtual bool isBmp() const { return false; }
    virtual bool isStreamLoader() const = 0;
    // True in every loader; nothing asks it.
    virtual bool isUsable() const = 0;
    virtual bool canLoad() const { return true; }
    virtual bool hasDecodeParams() const;
    virtual bool canSave() const;
    virtual bool hasEncodeParams() const;
    // The format's own save limitations for the image; none by default.
    virtual void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const;

    // Whether one element of extensions() equals ext exactly (callers pass
    // the lower-cased extension).
    bool handlesExtension(const GString& ext) const;
    // The loader's own limits, then {kOneLayer, 0} when the format keeps no
    // layers and the image has two or more.
    void collectEncodingLimits(const GImage& image, GEncodingLimits& limits) const;

    const GLoaderTraits& traits() const { return m_traits; }

    GString lastError;       // text of the last decoding error
    GParamSet decodeParams;  // filled with the format's defaults by its constructor
    GParamSet encodeParams;

protected:
    // traits must outlive the loader (a constant of the loader's source).
    explicit GImageLoader(const GLoaderTraits& traits) : m_traits(traits) {}

private:
    const GLoaderTraits& m_traits;
};

class GFileImageLoader : public GImageLoader {
public:
    bool isStreamLoader() const final { return false; }
    bool isUsable() const override { return true; }

    // Defaults: 5, 3 and 4 (not supported).
    virtual uint8_t open(const GString& path, GImage& image, GPreviewRequest* preview);
    virtual uint8_t readPixels(const GString& path, GImage& image);
    virtual uint8_t save(const GString& path, GImage& image);

protected:
    using GImageLoader::GImageLoader;
};

class GStreamImageLoader : public GImageLoader {
public:
    bool isStreamLoader() const final { return true; }
    bool isUsable() const override { return true; }

    // Defaults: 5, 3 and 4 (not supported). A loader may seek within the stream.
    virtual uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview);
    virtual uint8_t readPixels(GStream& stream, GImage& image);
    virtual uint8_t save(GStream& stream, GImage& image);

protected:
    using GImageLoader::GImageLoader;
};
