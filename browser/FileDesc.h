#pragma once
// The entries of the image browser's file and thumbnail list: what one item
// knows of its file (attributes, times, size, shell texts), its column
// texts and hint, its image information and thumbnail, and how it sorts
// against another item. FileDesc stands for a shell file or folder,
// EditorFileDesc for a picture open in the editor (the layout printing lists
// open pictures this way).

#include <cstdint>

#include "GString.h"
#include "LoaderSrv.h"
#include "PlatFindFile.h"
#include "PlatGdiTypes.h"
#include "PlatGlobalMemory.h"
#include "PlatShellInfo.h"

class DescriptION;
class ExifTagMap;
namespace GH {
class Picture;
}

enum GFileSortCriterion : int {
    scrNone = 0,
    scrName = 1,
    scrFileSize = 2,
    scrType = 3,
    scrDate = 4,
    scrMedia = 5,
    scrImgWidth = 6,
    scrImgHeigth = 7,
    scrImgSize = 8,
    scrImgBPP = 9,
    scrDesc = 10,
};

// The colour count of a depth: 1 "2", 2 "4", 4 "16", 8 "256", 15 "32k",
// 16 "64k", 24 and 32 "16M", any other "?".
GString depthName(int bitsPerPixel);
// The size column's format, string 50265 ("%d KB"), loaded once.
const GString& sizeFormat();
// sizeFormat with its number as a 64-bit count.
GString sizeTextOf(int64_t kilobytes);

// The image browser's descriptions, read by the entries' refresh; null
// until the browser makes its own.
DescriptION* imageBrowserDescription();
void setImageBrowserDescription(DescriptION* descriptions);

class FileDescBase {
public:
    FileDescBase() = default;
    FileDescBase(const FileDescBase&) = delete;
    FileDescBase& operator=(const FileDescBase&) = delete;

    virtual ~FileDescBase();
    virtual void refresh() {}
    virtual bool loadThumbnail(int boxWidth, int boxHeight);
    virtual bool drawThumbnail(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc);
    virtual GString sizeText() { return GString(); }
    virtual GString typeText() { return GString(); }
    virtual GString dateText() { return GString(); }
    virtual GString mediaText() { return GString(); }
    virtual GString descriptionText() { return GString(); }
    virtual GString infoText() { return GString(); }
    // 1 when this entry sorts after other, -1 before, 0 equal: ".." first,
    // folders before files, then by key (reverse negates all but "..").
    virtual int compare(FileDescBase* other, GFileSortCriterion key, bool reverse);

    uint32_t attributes = 0;
    FILETIME creationTime{};
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    SHFILEINFOA shellInfo{};
    void* thumbBits = nullptr;
    HBITMAP thumbBitmap = 0;
    BITMAPINFOHEADER* thumbHeader = nullptr;
    HGLOBAL thumbHeaderMemory = 0;
    HDC deviceContext = 0;
    LPITEMIDLIST absoluteIdList = nullptr;
    LPITEMIDLIST relativeIdList = nullptr;
    GString name;
    GString formatName;
    GString dateString;
    GString sizeString;
    GString description;
    int32_t iconIndex = 0;
    bool notRead = true;
    bool hasImageInfo = false;
    bool isJpeg = false;
    bool isFolder = false;

    int64_t fileSize() const { return int64_t(uint64_t(sizeHigh) << 32 | sizeLow); }

protected:
    // The thumbnail record of the entry; null for the base.
    virtual const Thumbnail* imageInfo() const { return nullptr; }
    // An empty 32-bit top-down DIB section of the box size in thumbBitmap,
    // thumbBits, thumbHeader and thumbHeaderMemory; false (nothing kept)
    // when any part cannot be made.
    bool makeThumbSection(int boxWidth, int boxHeight);
    void freeThumbSection();
    // The preview of previewWidth x previewHeight from the section centred
    // in the rectangle (12 pixels lower with showMedia) with its frame, and
    // the caption of width x height x depth with showMedia.
    bool drawSection(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc,
                     int previewWidth, int previewHeight, const GString& caption);
};

class FileDesc : public FileDescBase {
public:
    // Takes over relative; parent stays the caller's.
    FileDesc(HDC dc, LPCITEMIDLIST parent, LPITEMIDLIST relative);
    ~FileDesc() override;

    void refresh() override;
    bool loadThumbnail(int boxWidth, int boxHeight) override;
    bool drawThumbnail(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc) override;
    GString sizeText() override { return sizeString; }
    GString typeText() override { return GString(shellInfo.szTypeName); }
    GString dateText() override { return dateString; }
    GString mediaText() override;
    GString descriptionText() override { return description; }
    GString infoText() override;

    // The file data, texts and image information of path.
    void readFileInfo(const GString& path);

    Thumbnail thumbnail;
    GString exifSummary;

protected:
    const Thumbnail* imageInfo() const override { return &thumbnail; }

private:
    GString m_path;
};

class EditorFileDesc : public FileDescBase {
public:
    explicit EditorFileDesc(HDC dc);
    ~EditorFileDesc() override;

    void refresh() override;
    bool loadThumbnail(int boxWidth, int boxHeight) override;
    bool drawThumbnail(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc) override;
    GString mediaText() override;
    GString descriptionText() override { return description; }
    GString infoText() override;

    GH::Picture* picture = nullptr;
    Thumbnail thumbnail;

protected:
    const Thumbnail* imageInfo() const override { return &thumbnail; }
};

// Item id lists over the shell allocator.
UINT itemIdListSize(LPCITEMIDLIST list);
// size bytes of the shell allocator, the first 4 zeroed; null on failure.
void* shellAlloc(std::size_t size);
LPITEMIDLIST concatItemIdLists(LPCITEMIDLIST parent, LPCITEMIDLIST relative);
LPITEMIDLIST cloneItemIdList(LPCITEMIDLIST list);
void freeItemIdList(LPITEMIDLIST list);

// The EXIF lines of the information text from a tag map, in its order:
// "\n", name, ": ", value for Make, Model, Software, DateTime, ExposureTime,
// FNumber, ISOSpeedRatings, ExposureBiasValue, MeteringMode, Flash and
// FocalLength always, for ImageDescription, Artist and Copyright only with
// a value.
GString exifSummaryOf(const ExifTagMap& tags);

// The resolution line: "%.2f; %.2f dpi" with a point as the decimal point.
GString resolutionText(double x, double y);
