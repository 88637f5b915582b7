#pragma once
// GImageLoaderPool: the one registry of image formats. It owns one prototype
// loader per format, keyed by GImageFormat so that every walk runs in
// ascending id, answers every question about a format, finds the loader for
// a file name and makes a fresh loader for each job. Prototypes only answer
// and keep the remembered parameter sets: a fresh loader starts with copies
// of its prototype's sets.

#include <functional>
#include <vector>

#include "GContainers.h"
#include "GImageFormat.h"
#include "GString.h"

class GImage;
class GImageLoader;
class GParamSet;

class GImageLoaderPool {
public:
    using LoaderMap = GPtrOwnerMap<GImageFormat, GImageLoader>;
    // Makes a new loader; the caller owns it.
    using LoaderFactory = std::function<GImageLoader*()>;

    // The 18 format loaders.
    GImageLoaderPool();
    // A pool of other loaders, each stored under the id its format() gives
    // (a later one with the same id replaces an earlier one); for tests.
    explicit GImageLoaderPool(const std::vector<LoaderFactory>& factories);
    GImageLoaderPool(const GImageLoaderPool&) = delete;
    GImageLoaderPool& operator=(const GImageLoaderPool&) = delete;
    ~GImageLoaderPool();

    // A new loader of the format with copies of the prototype's two sets;
    // null for a format the pool does not have.
    GImageLoader* createLoader(GImageFormat format) const;
    // A new loader for the file's lower-cased extension (the text after the
    // last dot), the first in ascending id that lists it; null when none does.
    GImageLoader* loaderForFile(const GString& path) const;
    // A new empty image bound to this pool; the caller owns it.
    GImage* newImage();

    // The prototype itself (owned by the pool), or null.
    GImageLoader* prototype(GImageFormat format) const;
    bool hasFormat(GImageFormat format) const;
    // Every id, ascending.
    ImageFormatVector formats() const;
    const LoaderMap& prototypes() const { return m_prototypes; }

    // The prototype's own sets (live: a change becomes the default of every
    // later createLoader), or null.
    GParamSet* decodeParams(GImageFormat format) const;
    GParamSet* encodeParams(GImageFormat format) const;

    // True and the prototype's text; false and "Unknown" without a prototype.
    bool formatName(GImageFormat format, GString& name) const;
    bool formatExtensions(GImageFormat format, GString& extensions) const;
    // True and the prototype's answer; false and out false without a prototype.
    bool canLoad(GImageFormat format, bool& out) const;
    bool canSave(GImageFormat format, bool& out) const;
    bool hasEncodeParams(GImageFormat format, bool& out) const;
    bool supportsLayers(GImageFormat format, bool& out) const;
    // As above, but without a prototype out stays untouched.
    bool isStreamLoader(GImageFormat format, bool& out) const;

private:
    void addPrototypes(const std::vector<LoaderFactory>& factories);
    bool ask(GImageFormat format, bool& out, bool (GImageLoader::*question)() const) const;

    LoaderMap m_prototypes;
    GMap<GImageFormat, LoaderFactory> m_factories;
};
