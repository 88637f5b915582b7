/*
 * Runs the loading and saving of one picture: it picks a loader, calls it through its stream or
 * file interface and turns exceptions from it into kResultIOError. open or openStream sets the
 * current loader and the header; the read methods then need that loader and the caller's pixel
 * buffers, and make the result opaque where the format keeps no alpha. save needs a loader too,
 * usually set by setFormat, and replaces the target only after a complete write. The picture
 * memory limit is separate, process-wide state.
 */
#include "GImage.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "GCxImageLoader.h"
#include "GFileStream.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"
#include "ProgressListener.h"

namespace {

int64_t g_pictureMemoryLimit = 0;

// One attempt of a loader's open on a file: a stream loader gets a file
// stream of its own, closed after the attempt; a file loader the path.
uint8_t openWith(GImageLoader& loader, const GString& path, GImage& image, GPreviewRequest* preview)
{
    if (auto* streamLoader = dynamic_cast<GStreamImageLoader*>(&loader)) {
        GFileStream stream(path, GFileStream::OpenExisting, GStream::AccessRead);
        return streamLoader->open(stream, image, preview);
    }
    if (auto* fileLoader = dynamic_cast<GFileImageLoader*>(&loader))
        return fileLoader->open(path, image, preview);
    // Reached only by a loader that implements neither interface.
    return kResultNoLoader;
}

// A failed attempt's preview size must not pass for the winner's.
void clearPreview(GPreviewRequest* preview)
{
    if (preview) {
        preview->previewWidth = 0;
        preview->previewHeight = 0;
    }
}

}  // namespace

int64_t defaultPictureMemoryLimit()
{
    // With 1048576 pages of 4096 bytes the machine has 4 GiB, so the default is 2 GiB; from 8 GiB
    // upwards this cap of 4 GiB holds. It also stands in when sysconf cannot tell, which it
    // reports as -1.
    constexpr int64_t kMost = int64_t(4) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMost;
    const int64_t half = int64_t(pages) * int64_t(pageSize) / 2;
    return half < kMost ? half : kMost;
}

int64_t pictureMemoryLimit()
{
    return g_pictureMemoryLimit > 0 ? g_pictureMemoryLimit : defaultPictureMemoryLimit();
}

int64_t pictureMemoryLimitSetting()
{
    return g_pictureMemoryLimit;
}

// Zero and negative values are both stored as 0, which pictureMemoryLimit reads as "use the
// default".
void setPictureMemoryLimit(int64_t bytes)
{
    g_pictureMemoryLimit = bytes > 0 ? bytes : 0;
}

GImage::GImage(GImageLoaderPool* pool) : m_pool(pool)
{
}

// Defined here because the header only forward-declares GCxRaster and GImageLoader, and the
// unique_ptr members need the complete types to delete them.
GImage::~GImage() = default;

void GImage::clearHeader()
{
    pixelFormat = 0;
    layers.clear();
    xResolution = 0;
    yResolution = 0;
    cxImage.reset();
}

void GImage::replaceLoader(GImageLoader* loader)
{
    m_loader.reset(loader);
}

uint8_t GImage::open(const GString& path, GPreviewRequest* preview)
{
    // The old loader goes first, so a search that finds nothing leaves the image without one. A
    // loader claimed by the extension stays current even if its open fails.
    replaceLoader(nullptr);
    if (!m_pool)
        return kResultNoLoader;
    replaceLoader(m_pool->loaderForFile(path));
    try {
        if (m_loader) {
            // A claimed extension decides, even when its loader fails.
            clearHeader();
            clearPreview(preview);
            return openWith(*m_loader, path, *this, preview);
        }
        for (const auto& entry : m_pool->prototypes()) {
            // Metafiles are only ever opened through their extensions.
            if (entry.first == kFormatWMF)
                continue;
            // Layers or a raster left by the previous attempt would otherwise mix with what this
            // loader adds.
            clearHeader();
            clearPreview(preview);
            if (openWith(*entry.second, path, *this, preview) == kResultOk) {
                // The prototype belongs to the pool, so the image gets a loader of its own. What
                // open found out has to be in the image by now, since this new loader never saw
                // the file.
                replaceLoader(m_pool->createLoader(entry.first));
                return kResultOk;
            }
        }
    } catch (...) {
        // The file could not be opened, or a loader threw: no further attempt.
        return kResultIOError;
    }
    return kResultNoLoader;
}

// The format is checked before anything changes: when the pool does not know it or it has a file
// loader, the current loader and header stay as they were.
uint8_t GImage::openStream(GStream& stream, GImageFormat format, GPreviewRequest* preview)
{
    bool streamLoader = false;
    if (!m_pool || !m_pool->isStreamLoader(format, streamLoader))
        return kResultNoLoader;
    if (!streamLoader)
        return kResultNotStreamLoader;
    replaceLoader(m_pool->createLoader(format));
    auto* loader = dynamic_cast<GStreamImageLoader*>(m_loader.get());
    if (!loader)
        return kResultNoLoader;
    clearHeader();
    clearPreview(preview);
    try {
        return loader->open(stream, *this, preview);
    } catch (...) {
        return kResultIOError;
    }
}

uint8_t GImage::readPixels(const GString& path)
{
    if (!m_loader)
        return kResultNoLoader;
    uint8_t result;
    // A flag left from an earlier read would make forceOpaque skip the new pixels.
    pixelsOpaque = false;
    try {
        if (auto* streamLoader = dynamic_cast<GStreamImageLoader*>(m_loader.get())) {
            GFileStream stream(path, GFileStream::OpenExisting, GStream::AccessRead);
            result = streamLoader->readPixels(stream, *this);
        } else if (auto* fileLoader = dynamic_cast<GFileImageLoader*>(m_loader.get())) {
            result = fileLoader->readPixels(path, *this);
        } else {
            return kResultNoLoader;
        }
    } catch (...) {
        return kResultIOError;
    }
    // Runs whatever code the loader returned, so pixels from a read that failed partway become
    // opaque too.
    forceOpaque();
    endProgress();
    return result;
}

uint8_t GImage::readPixelsFromStream(GStream& stream)
{
    if (!m_loader)
        return kResultNoLoader;
    auto* loader = dynamic_cast<GStreamImageLoader*>(m_loader.get());
    if (!loader)
        return kResultNotStreamLoader;
    uint8_t result;
    pixelsOpaque = false;
    try {
        result = loader->readPixels(stream, *this);
    } catch (...) {
        return kResultIOError;
    }
    forceOpaque();
    endProgress();
    return result;
}

uint8_t GImage::save(const GString& path)
{
    saveError = 0;
    if (!m_loader)
        return kResultNoLoader;
    auto* streamLoader = dynamic_cast<GStreamImageLoader*>(m_loader.get());
    auto* fileLoader = dynamic_cast<GFileImageLoader*>(m_loader.get());
    if (!streamLoader && !fileLoader)
        return kResultNoLoader;
    // The new content goes to a file for the target that replaces it only
    // once complete; through a symbolic link the file it points to is replaced.
    const std::string target = plat::saveTargetOf(path.c_str());
    if (!plat::saveTargetWritable(target, &saveError))
        return kResultIOError;
    plat::SafeSave file(target);
    if (!file.begun()) {
        saveError = file.error();
        return kResultIOError;
    }
    // Forgets errors of earlier writes, so that lastWriteError further down speaks only of this
    // save.
    plat::clearWriteError();
    uint8_t result = kResultIOError;
    try {
        if (streamLoader) {
            GFileStream stream(file.writePath().c_str(), GFileStream::OpenAlwaysTruncate, GStream::AccessReadWrite);
            result = streamLoader->save(stream, *this);
            // Closing can still fail after every write seemed to succeed. That turns a success
            // into an I/O error, but a failure code from the loader is kept.
            if (!stream.close() && result == kResultOk)
                result = kResultIOError;
        } else {
            result = fileLoader->save(file.writePath().c_str(), *this);
        }
    } catch (...) {
        result = kResultIOError;
    }
    endProgress();
    // A writer that went on past a failed write must not replace the old file
    // with the part that got out.
    if (result == kResultOk && plat::lastWriteError() != 0)
        result = kResultIOError;
    // commit runs only for a successful result, after the stream's scope has ended. If commit
    // fails, the reason comes from file; for an earlier failure it is the last write error, which
    // is 0 when the loader refused the picture without any write failing.
    if (result == kResultOk && !file.commit()) {
        result = kResultIOError;
        saveError = file.error();
    } else if (result != kResultOk) {
        saveError = plat::lastWriteError();
    }
    return result;
}

// Layers and header stay untouched, so the format can be chosen before or after the layers are
// added.
void GImage::setFormat(GImageFormat format)
{
    replaceLoader(nullptr);
    if (format != kFormatNone && m_pool)
        replaceLoader(m_pool->createLoader(format));
}

GImageFormat GImage::format() const
{
    return m_loader ? m_loader->format() : kFormatNone;
}

// The set is a member of the current loader, so the pointer must not be kept across an open,
// openStream or setFormat that replaces the loader.
GParamSet* GImage::decodeParams()
{
    return m_loader && m_loader->hasDecodeParams() ? &m_loader->decodeParams : nullptr;
}

GParamSet* GImage::encodeParams()
{
    return m_loader && m_loader->hasEncodeParams() ? &m_loader->encodeParams : nullptr;
}

void GImage::encodingLimits(GEncodingLimits& limits) const
{
    if (m_loader)
        m_loader->collectEncodingLimits(*this, limits);
}

// Relies on each layer's buffer really holding width * height pixels of 4 bytes; layers without a
// buffer or with an empty size are passed over.
void GImage::forceOpaque()
{
    if (!m_loader || m_loader->keepsAlpha() || pixelsOpaque)
        return;
    for (GLayerDesc& layer : layers) {
        if (!layer.pixels || layer.width <= 0 || layer.height <= 0)
            continue;
        const int64_t count = int64_t(layer.width) * layer.height;
        // Alpha is the fourth byte of a pixel: a layer of 2 x 2 gets 255 at the offsets 3, 7, 11
        // and 15.
        uint8_t* p = layer.pixels + 3;
        for (int64_t i = 0; i < count; ++i, p += 4)
            *p = 255;
    }
}

void GImage::endProgress()
{
    if (progress)
        progress->end();
}
