#pragma once
// LoaderSrv: the service through which the system reads and writes image
// files. It owns the loader pool, turns a loaded image into a picture (the
// background plus one object per further layer), writes pictures after
// asking about the format's limitations, answers format questions and loads
// and saves selection masks in the mask file:
//
//     0  4  "PAMF"
//     4  2  width W, unsigned, big-endian
//     6  2  height H, unsigned, big-endian
//     8  1  0 (not checked on reading)
//     9  W x H mask bytes, rows top to bottom, no padding
//
// What the service needs of the shell (option dialogs, settings, usage
// counters) goes through LoaderHost; its Yes/No questions
// and error boxes go through the platform's message sink.

#include <cstdint>
#include <memory>

#include "GFileName.h"
#include "GGeometry.h"
#include "GImage.h"
#include "GImageFormat.h"
#include "GString.h"
#include "Picture.h"
#include "ProgressListener.h"

class GImageLoaderPool;
class GParamSet;
class GStream;

// The image information record of the file lists.
struct Thumbnail {
    int32_t width = 0;
    int32_t height = 0;
    double xResolution = 0;  // dots per inch
    double yResolution = 0;
    int32_t bitsPerPixel = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    GImageFormat format = kFormatNone;

    void clear() { *this = Thumbnail(); }
};

// The shell's side of the service. The defaults answer as a user who
// changes nothing would: dialogs OK, settings on, no counting.
class LoaderHost {
public:
    virtual ~LoaderHost();
    // Shows the option dialog of that class modally on params (PNM dialogs
    // get flag 0 for colour, 1 for grey levels); the modal result, 1 OK.
    virtual int showOptionsDialog(const char* dialogClass, GParamSet& params, int flag);
    // "ReadExif" of section "Misc", "JPX" and "JPXImportDescription" of
    // section "Dialogs".
    virtual bool readExifSetting() const { return true; }
    virtual bool jpxSetting() const { return true; }
    virtual bool jpxImportDescriptionSetting() const { return true; }
    virtual void incrementUsage(const GString& counter);
    // Ends with '/'.
    virtual GString programFolder() const;
};

namespace loadersrv {
enum Result : int { kOk = 0, kUnsupported = 1, kFailed = 2, kCancelled = 3 };
constexpr int kTextOneLayer = 49854;
constexpr int kTextGreyLevels = 50317;
constexpr int kTextColours = 50319;
constexpr int kTextIconSize = 50320;
constexpr int kTextContinue = 50318;
constexpr int kTextLoadFailed = 49490;
constexpr int kTextMaskUnknown = 49491;
constexpr int kMaskHeaderSize = 9;
}  // namespace loadersrv

class LoaderSrv {
public:
    // The 18 format loaders; with a pool (taken) and a host (not owned), for tests.
    LoaderSrv();
    LoaderSrv(GImageLoaderPool* pool, LoaderHost* host);
    LoaderSrv(const LoaderSrv&) = delete;
    LoaderSrv& operator=(const LoaderSrv&) = delete;
    ~LoaderSrv();

    int loadPicture(const GString& path, GH::Picture** out, PictureKind kind, bool withExif, bool withProgress,
                    GParamSet* decodeParams);
    // Flattened, no EXIF, sidecar, file name, counting or progress.
    int loadPictureFromStream(GStream& stream, GImageFormat format, GH::Picture** out);
    bool readImageInfo(const GString& path, Thumbnail& info, bool withPreview, const GSize* box, unsigned* pixels);
    int savePicture(const GString& path, GH::Picture* picture, GImageFormat format, GParamSet* encodeParams);
    // The same file, written for another purpose (the wallpaper, the
    // Internet export): the picture keeps its modified flag.
    int saveCopy(const GString& path, GH::Picture* picture, GImageFormat format, GParamSet* encodeParams);
    // A new image for saving; the caller deletes it.
    GImage* makeImage(const GString& path, GH::Picture* picture, GImageFormat format, bool backgroundOnly);

    ImageFormatVector formats() const;
    GString formatName(GImageFormat format) const;
    GString extensions(GImageFormat format) const;
    GString defaultExtension(GImageFormat format) const;
    bool canLoad(GImageFormat format) const;
    bool canSave(GImageFormat format) const;
    bool hasEncodeOptions(GImageFormat format) const;
    bool supportsLayers(GImageFormat format) const;
    // The prototype's live set, or null.
    GParamSet* encodeParams(GImageFormat format) const;
    bool editEncodeParams(GImageFormat format);

    bool loadSelection(const GString& path, GH::Picture* picture);
    // Replaces the extension by "pam". Pictures wider or higher than 65535
    // are refused: the header could not state their size.
    bool saveSelection(GFileName path, GH::Picture* picture);

    // Why the last load or save failed, where more is known than the
    // result: "cannot write NAME: REASON" for a save the file system
    // refused, the memory a picture above the limit would need. Empty
    // after a success or without a reason.
    const GString& lastError() const { return m_lastError; }

    GImageLoaderPool* pool() const { return m_pool.get(); }
    LoaderHost& host() const { return *m_host; }

private:
    int save(const GString& path, GH::Picture* picture, GImageFormat format, GParamSet* encodeParams,
             bool ofPicture);
    GH::Picture* buildPicture(GImage& image, PictureKind kind);
    static bool addObjects(GImage& image, GH::Picture& picture);
    // False (and the reason kept) when the image's layers would take more
    // than the picture memory limit.
    bool withinMemoryLimit(const GImage& image);

    std::unique_ptr<GImageLoaderPool> m_pool;
    ProgressListener m_progressListener;
    LoaderHost m_defaultHost;
    LoaderHost* m_host;
    GString m_lastError;
};
