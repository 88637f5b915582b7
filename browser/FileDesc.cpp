/*
 * Models browser entries: shell identity, file data, texts, preview bitmap and sort order. A
 * FileDesc starts with little more than its id lists; refresh fills in shell texts, file data, the
 * image header and the description, and only then does loadThumbnail have a size and path to work
 * from. The preview lives in a DIB section that the base class creates, draws and frees, while the
 * derived classes decide what goes into it. An EditorFileDesc takes its texts from an open picture
 * and reads no file. The id list functions share the shell allocator, so lists made here must be
 * freed here.
 */
#include "FileDesc.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "DescriptION.h"
#include "DisplayGamma.h"
#include "ExifTags.h"
#include "GFileStream.h"
#include "GResString.h"
#include "GcEnv.h"
#include "Picture.h"
#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatLocale.h"
#include "PlatText.h"

namespace {

// Borrowed, never deleted here. While it is null, refresh leaves the entries' descriptions alone.
DescriptION* g_descriptions = nullptr;

// The EXIF tags of the summary, always shown or only with a value text.
bool alwaysShown(uint16_t tag)
{
    switch (tag) {
    case 271: case 272: case 305: case 306: case 33434: case 33437:
    case 34855: case 37380: case 37383: case 37385: case 37386:
        return true;
    default:
        return false;
    }
}

bool shownWithValue(uint16_t tag)
{
    return tag == 270 || tag == 315 || tag == 33432;
}

// Gives 1 when mine is the smaller: 100 against 200 gives 1, 200 against 100 gives -1, equal
// values 0. It needs only operator<.
template <typename T>
int ascending(const T& mine, const T& theirs)
{
    return mine < theirs ? 1 : theirs < mine ? -1 : 0;
}

// Compares without regard to case and with the same signs as ascending: "a" against "B" gives 1.
int byText(const GString& mine, const GString& theirs)
{
    const int c = std::strcmp(mine.toLower().c_str(), theirs.toLower().c_str());
    return c < 0 ? 1 : c > 0 ? -1 : 0;
}

// Joins both halves so that two times compare as one number; comparing the low halves alone would
// go wrong whenever the high halves differ.
uint64_t fileTimeValue(const FILETIME& t)
{
    return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

}  // namespace

GString depthName(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return "2";
    case 2: return "4";
    case 4: return "16";
    case 8: return "256";
    case 15: return "32k";
    case 16: return "64k";
    case 24:
    case 32: return "16M";
    default: return "?";
    }
}

const GString& sizeFormat()
{
    // Loaded on the first call and kept until the program ends, so a later change of the string
    // resources does not show.
    static const GString format = LoadRStr(50265);
    return format;
}

GString sizeTextOf(int64_t kilobytes)
{
    // The format's number is written in 64 bits, so that sizes of 2 TiB and
    // more do not turn negative.
    const std::string format = sizeFormat().c_str();
    const std::string number = std::to_string(static_cast<long long>(kilobytes));
    // The number takes the place of the two characters "%d": "%d KB" with 1536 gives "1536 KB". A
    // format without "%d" is returned unchanged.
    const std::size_t at = format.find("%d");
    if (at == std::string::npos)
        return GString(format.c_str());
    return GString((format.substr(0, at) + number + format.substr(at + 2)).c_str());
}

DescriptION* imageBrowserDescription()
{
    return g_descriptions;
}

void setImageBrowserDescription(DescriptION* descriptions)
{
    // Only the pointer is kept, so the store must outlive its use here or be replaced by null
    // first.
    g_descriptions = descriptions;
}

GString exifSummaryOf(const ExifTagMap& tags)
{
    GString summary;
    for (const auto& entry : tags) {
        const ExifTag* tag = entry.second;
        // Each line brings its own leading line break, so a summary that is not empty starts with
        // one.
        if (alwaysShown(tag->id) || (shownWithValue(tag->id) && !tag->value.isEmpty()))
            summary += GString("\n") + tag->name + ": " + tag->value;
    }
    return summary;
}

GString resolutionText(double x, double y)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.2f; %.2f ", x, y);
    // snprintf follows the C locale and may write a decimal comma. The two numbers are parted by a
    // semicolon, so only decimal commas are changed.
    for (char* p = buffer; *p; ++p)
        if (*p == ',')
            *p = '.';
    return GString(buffer) + LoadRStr(50371);
}

// --- id lists ---------------------------------------------------------------

UINT itemIdListSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    UINT size = 0;
    const auto* item = reinterpret_cast<const uint8_t*>(list);
    for (;;) {
        // Each item starts with its own 16-bit length, which counts itself. Items may lie at odd
        // addresses, hence the memcpy.
        USHORT cb;
        std::memcpy(&cb, item + size, sizeof cb);
        // A zero length ends the list, and its two bytes are counted: items of 20 and 30 bytes
        // give 52, an empty list 2. A null list gives 0, so callers that subtract the terminator
        // must test for null first.
        if (cb == 0)
            return size + 2;
        size += cb;
    }
}

void* shellAlloc(std::size_t size)
{
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) != S_OK || !malloc)
        return nullptr;
    // An empty list needs only 2 bytes; the minimum of 4 keeps the clearing below inside the
    // block. The cleared start also makes the new block a valid empty list.
    void* memory = malloc->Alloc(size < 4 ? 4 : size);
    // This gives back the allocator interface, not the memory just taken from it.
    malloc->Release();
    if (memory)
        std::memset(memory, 0, 4);
    return memory;
}

LPITEMIDLIST concatItemIdLists(LPCITEMIDLIST parent, LPCITEMIDLIST relative)
{
    // The parent loses its terminator and the relative list's terminator ends the result: 22 and
    // 32 bytes give 20 + 32 = 52. A null parent adds nothing, a null relative adds just a
    // terminator, and two nulls give an empty list, not null. The caller owns the result.
    const UINT parentSize = parent ? itemIdListSize(parent) - 2 : 0;
    const UINT relativeSize = relative ? itemIdListSize(relative) : 2;
    auto* out = static_cast<uint8_t*>(shellAlloc(parentSize + relativeSize));
    if (!out)
        return nullptr;
    if (parentSize)
        std::memcpy(out, parent, parentSize);
    if (relative)
        std::memcpy(out + parentSize, relative, relativeSize);
    else
        std::memset(out + parentSize, 0, 2);
    return reinterpret_cast<LPITEMIDLIST>(out);
}

LPITEMIDLIST cloneItemIdList(LPCITEMIDLIST list)
{
    // Null comes back both for a null list and for a failed allocation.
    if (!list)
        return nullptr;
    const UINT size = itemIdListSize(list);
    void* out = shellAlloc(size);
    if (out)
        std::memcpy(out, list, size);
    return static_cast<LPITEMIDLIST>(out);
}

void freeItemIdList(LPITEMIDLIST list)
{
    if (!list)
        return;
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) == S_OK && malloc) {
        // Must be the allocator that shellAlloc used. The caller's pointer is not reset.
        malloc->Free(list);
        malloc->Release();
    }
}

// --- FileDescBase -----------------------------------------------------------

FileDescBase::~FileDescBase() = default;

bool FileDescBase::loadThumbnail(int, int)
{
    return false;
}

bool FileDescBase::drawThumbnail(int, int, int, int, bool, bool, HDC)
{
    return false;
}

int FileDescBase::compare(FileDescBase* other, GFileSortCriterion key, bool reverse)
{
    if (name == "..")
        return -1;
    if (!other)
        return 0;
    int result = 0;
    // A folder against a file is decided without looking at the key, but the result still passes
    // through reverse at the end.
    if (isFolder != other->isFolder) {
        result = isFolder ? -1 : 1;
    } else {
        const Thumbnail* mine = imageInfo();
        const Thumbnail* theirs = other->imageInfo();
        // Image sizes and depths compare only between entries of one class.
        const bool sameClass = typeid(*this) == typeid(*other) && mine && theirs;
        switch (key) {
        case scrName: result = byText(name, other->name); break;
        case scrFileSize: result = ascending(fileSize(), other->fileSize()); break;
        case scrType: result = byText(typeText(), other->typeText()); break;
        case scrDate: result = ascending(fileTimeValue(lastWriteTime), fileTimeValue(other->lastWriteTime)); break;
        case scrMedia: result = byText(mediaText(), other->mediaText()); break;
        case scrImgWidth: result = sameClass ? ascending(mine->width, theirs->width) : 0; break;
        case scrImgHeigth: result = sameClass ? ascending(mine->height, theirs->height) : 0; break;
        case scrImgSize:
            // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, more than a 32-bit
            // int holds.
            result = sameClass ? ascending(int64_t(mine->width) * mine->height, int64_t(theirs->width) * theirs->height)
                               : 0;
            break;
        case scrImgBPP: result = sameClass ? ascending(mine->bitsPerPixel, theirs->bitsPerPixel) : 0; break;
        case scrDesc: result = byText(descriptionText(), other->descriptionText()); break;
        default: return 0;
        }
    }
    return reverse ? -result : result;
}

bool FileDescBase::makeThumbSection(int boxWidth, int boxHeight)
{
    if (boxWidth < 1 || boxHeight < 1)
        return false;
    // The zeroed block leaves the header fields not set below at 0. It stays locked as long as the
    // section exists, because thumbHeader points into it.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    if (!memory)
        return false;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    if (!header) {
        GlobalFree(memory);
        return false;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = boxWidth;
    // A negative height makes the rows run from the top down, so row y starts at y * width * 4
    // bytes: in a box 100 wide, row 3 starts at 1200. loadThumbnail's pixel loop relies on this.
    header->biHeight = -boxHeight;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap =
        CreateDIBSection(deviceContext, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, &bits, 0, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        GlobalUnlock(memory);
        GlobalFree(memory);
        return false;
    }
    // The members are set only once everything has succeeded. They are overwritten without
    // freeing, so an earlier section must be gone by now; the loadThumbnail methods check
    // thumbBitmap for that.
    thumbHeaderMemory = memory;
    thumbHeader = header;
    thumbBitmap = bitmap;
    thumbBits = bits;
    return true;
}

// Clears every handle and pointer, so calling it again or without a section does no harm.
// thumbBits needs no freeing of its own, as the pixels belong to the bitmap.
void FileDescBase::freeThumbSection()
{
    if (thumbBitmap)
        DeleteObject(thumbBitmap);
    if (thumbHeaderMemory) {
        GlobalUnlock(thumbHeaderMemory);
        GlobalFree(thumbHeaderMemory);
    }
    thumbBitmap = 0;
    thumbBits = nullptr;
    thumbHeader = nullptr;
    thumbHeaderMemory = 0;
}

bool FileDescBase::drawSection(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc,
                               int previewWidth, int previewHeight, const GString& caption)
{
    if (!thumbBits || !thumbBitmap)
        return false;
    const int topEdge = showMedia ? top + 12 : top;
    // Never more than the section holds, whatever the preview size says.
    const int w = thumbHeader && previewWidth > thumbHeader->biWidth ? thumbHeader->biWidth : previewWidth;
    // biHeight is negative for the top-down section, hence the minus signs.
    const int h = thumbHeader && previewHeight > -thumbHeader->biHeight ? -thumbHeader->biHeight : previewHeight;
    const int x = left + (right - left - w) / 2;
    // Centred in what the caption strip leaves: top 0, bottom 112 and a height of 80 with
    // showMedia give 12 + (100 - 80) / 2 = 22.
    const int y = topEdge + (bottom - topEdge - h) / 2;
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ oldBitmap = SelectObject(source, thumbBitmap);
    BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
    // The bitmap must leave the DC before the DC is deleted; GDI does not delete a bitmap that is
    // still selected, which freeThumbSection would run into later.
    SelectObject(source, oldBitmap);
    DeleteDC(source);

    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The frame runs one pixel outside the preview, black above and left, white below and right,
    // which looks sunken. Each LineTo starts where the last one ended and leaves out its own end
    // point, so the order of the lines matters.
    MoveToEx(dc, x + w, y - 1, nullptr);
    LineTo(dc, x - 1, y - 1);
    LineTo(dc, x - 1, y + h);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    LineTo(dc, x + w, y + h);
    LineTo(dc, x + w, y - 1);
    SelectObject(dc, oldPen);

    if (showMedia) {
        // The caption gets the 11 rows from top + 1 up to top + 12, just above the area the
        // preview is centred in.
        RECT box{left + 1, top + 1, right - 1, top + 12};
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = 0;
        // Only the text colour follows the selection; the background is not painted here, and the
        // DC gets its old colour and mode back.
        if (selected)
            oldColour = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawTextA(dc, caption.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
        if (selected)
            SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    return true;
}

// --- FileDesc ---------------------------------------------------------------

FileDesc::FileDesc(HDC dc, LPCITEMIDLIST parent, LPITEMIDLIST relative)
{
    deviceContext = dc;
    relativeIdList = relative;
    // The absolute list is a fresh copy, independent of parent and relative, so the destructor
    // frees both lists separately.
    absoluteIdList = concatItemIdLists(parent, relative);
}

FileDesc::~FileDesc()
{
    // Has to happen in the derived destructor, since the base destructor frees nothing.
    freeThumbSection();
    freeItemIdList(relativeIdList);
    freeItemIdList(absoluteIdList);
    relativeIdList = absoluteIdList = nullptr;
}

void FileDesc::refresh()
{
    // With SHGFI_PIDL the first argument is an id list passed in place of a path, which explains
    // the cast.
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(absoluteIdList), 0, &shellInfo, sizeof shellInfo,
                   SHGFI_PIDL | SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_SYSICONINDEX);
    iconIndex = shellInfo.iIcon;
    char path[MAX_PATH] = {0};
    SHGetPathFromIDList(absoluteIdList, path);
    readFileInfo(path);
    if (DescriptION* descriptions = imageBrowserDescription())
        description = descriptions->getDescription(path);
    // Until this is cleared, infoText gives just the name.
    notRead = false;
}

void FileDesc::readFileInfo(const GString& path)
{
    // Kept for loadThumbnail, which opens the file again later.
    m_path = path;
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    // One call brings attributes, times and size without opening the file. The path names a single
    // entry, so the search handle is closed at once.
    const HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // The file went between the listing and now: no file data to show.
        attributes = 0;
        creationTime = lastAccessTime = lastWriteTime = FILETIME{};
        sizeHigh = sizeLow = 0;
        dateString = GString();
        sizeString = GString();
        isFolder = false;
        // The old preview and image data go too, so that nothing of the vanished file is still
        // drawn or sorted by.
        freeThumbSection();
        thumbnail.clear();
        hasImageInfo = false;
        isJpeg = false;
        formatName = GString();
        return;
    }
    FindClose(find);

    dateString = GString();
    // A zero time counts as unknown and leaves the date text empty, as does any conversion below
    // that fails.
    if (data.ftLastWriteTime.dwLowDateTime != 0 || data.ftLastWriteTime.dwHighDateTime != 0) {
        FILETIME local{};
        SYSTEMTIME st{};
        char date[40];
        char time[20];
        if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &st) &&
            GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, int(sizeof date)) &&
            GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, int(sizeof time)))
            dateString = GString(date) + " " + time;
    }

    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
        sizeString = GString();
    } else {
        const uint64_t bytes = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        // Whole kilobytes, rounded down, except that a small file does not show as 0: 0 bytes give
        // 0, 1 to 1023 give 1, and 2047 still give 1.
        const int64_t kilobytes = bytes >= 1 && bytes < 1024 ? 1 : int64_t(bytes >> 10);
        sizeString = sizeTextOf(kilobytes);
    }
    attributes = data.dwFileAttributes;
    sizeHigh = data.nFileSizeHigh;
    sizeLow = data.nFileSizeLow;
    creationTime = data.ftCreationTime;
    lastAccessTime = data.ftLastAccessTime;
    lastWriteTime = data.ftLastWriteTime;
    isFolder = folder;

    if (folder)
        return;
    LoaderSrv* service = gcEnv().loader ? gcEnv().loader() : nullptr;
    if (!service)
        return;
    // The old pixels go before the new header is read, as they may belong to earlier contents.
    // This also lets loadThumbnail run again, since it refuses while a bitmap exists.
    freeThumbSection();
    thumbnail.clear();
    // Called without a box or a pixel buffer; the preview itself is left to loadThumbnail, which
    // passes both.
    if (service->readImageInfo(path, thumbnail, false, nullptr, nullptr)) {
        formatName = service->formatName(thumbnail.format);
        hasImageInfo = true;
        isJpeg = thumbnail.format == kFormatJPG;
    }
}

bool FileDesc::loadThumbnail(int boxWidth, int boxHeight)
{
    // Width 0 means that readFileInfo got no image data. False also comes back when a preview is
    // already there, so repeated calls cost little.
    if (thumbnail.width == 0 || thumbBitmap)
        return false;
    if (!makeThumbSection(boxWidth, boxHeight))
        return false;
    LoaderSrv* service = gcEnv().loader ? gcEnv().loader() : nullptr;
    const GSize box(boxWidth, boxHeight);
    // The loader writes straight into the section's pixels and fills in the preview size that
    // drawThumbnail uses later.
    if (service && service->readImageInfo(m_path, thumbnail, true, &box, static_cast<unsigned*>(thumbBits))) {
        // Only the box is ours to walk, whatever preview size the loader says.
        const int w = thumbnail.previewWidth < boxWidth ? thumbnail.previewWidth : boxWidth;
        const int h = thumbnail.previewHeight < boxHeight ? thumbnail.previewHeight : boxHeight;
        const uint8_t* tables = GH::displayGammaTables;
        for (int y = 0; y < h; ++y) {
            // The row length is that of the box, not of the preview, which may be narrower.
            uint8_t* p = static_cast<uint8_t*>(thumbBits) + int64_t(y) * boxWidth * 4;
            for (int x = 0; x < w; ++x, p += 4) {
                // The bytes lie in the order blue, green, red, while the tables follow each other
                // as red, green, blue with 256 entries each. A blue value of 10 is looked up at
                // 522, a red one at 10. The fourth byte is left alone.
                p[0] = tables[512 + p[0]];
                p[1] = tables[256 + p[1]];
                p[2] = tables[p[2]];
            }
        }
    }
    // The EXIF data is read apart from the preview, so an exception here does not cost the
    // thumbnail already made.
    try {
        GFileStream in(m_path, GFileStream::OpenExisting, GStream::AccessRead);
        ExifTags tags;
        if (tags.parse(in))
            exifSummary = exifSummaryOf(tags.mainTags);
    } catch (const std::exception&) {
        // The summary stays as it was.
    }
    // True says that a section now exists, even if the loader or the EXIF part brought nothing.
    return true;
}

bool FileDesc::drawThumbnail(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc)
{
    GString caption;
    // Gives for example "640x480x16M" for 24 bits. It is always built, but drawSection shows it
    // only with showMedia.
    caption.format("%dx%dx%s", thumbnail.width, thumbnail.height, depthName(thumbnail.bitsPerPixel).c_str());
    return drawSection(left, top, right, bottom, selected, showMedia, dc, thumbnail.previewWidth,
                       thumbnail.previewHeight, caption);
}

GString FileDesc::mediaText()
{
    // Entries without image data get an empty text, so they compare as equal when sorted by media.
    if (thumbnail.width == 0)
        return GString();
    GString text;
    text.format("%dx%dx%s %s", thumbnail.width, thumbnail.height, depthName(thumbnail.bitsPerPixel).c_str(),
                formatName.c_str());
    return text;
}

GString FileDesc::infoText()
{
    GString text = name;
    // Before the first refresh the remaining members hold no file data yet.
    if (notRead)
        return text;
    // An entry whose file went keeps an empty size text and shows no line for it.
    if (!isFolder && !sizeString.isEmpty())
        text += GString("\n") + sizeText();
    if (thumbnail.width != 0)
        text += GString("\n") + mediaText();
    if (thumbnail.xResolution != 0)
        text += GString("\n") + resolutionText(thumbnail.xResolution, thumbnail.yResolution);
    if (!description.isEmpty())
        text += GString("\n") + description;
    if (!exifSummary.isEmpty())
        text += GString("\n") + exifSummary;
    return text;
}

// --- EditorFileDesc ---------------------------------------------------------

EditorFileDesc::EditorFileDesc(HDC dc)
{
    deviceContext = dc;
}

EditorFileDesc::~EditorFileDesc()
{
    // The picture is not deleted; the entry only points to it.
    freeThumbSection();
}

void EditorFileDesc::refresh()
{
    iconIndex = 0;
    dateString = GString();
    sizeString = GString();
    isFolder = false;
    // Set without reading anything, since the entry stands for an open picture. Clearing notRead
    // below is what lets infoText give more than the name.
    hasImageInfo = true;
    isJpeg = false;
    notRead = false;
}

bool EditorFileDesc::loadThumbnail(int boxWidth, int boxHeight)
{
    if (thumbBitmap)
        return false;
    // Only makes the section; no pixels are written to it here.
    return makeThumbSection(boxWidth, boxHeight);
}

bool EditorFileDesc::drawThumbnail(int left, int top, int right, int bottom, bool selected, bool showMedia, HDC dc)
{
    GString caption;
    caption.format("%dx%dx16M", thumbnail.width, thumbnail.height);
    return drawSection(left, top, right, bottom, selected, showMedia, dc, thumbnail.previewWidth,
                       thumbnail.previewHeight, caption);
}

GString EditorFileDesc::mediaText()
{
    // The size comes from the picture itself, whereas the caption in drawThumbnail uses the
    // thumbnail record.
    if (!picture)
        return GString();
    GString text;
    text.format("%dx%dx16M", picture->width(), picture->height());
    return text;
}

GString EditorFileDesc::infoText()
{
    GString text = name;
    if (notRead)
        return text;
    text += "\n [ Geöffnet ]";
    if (thumbnail.width != 0)
        text += GString("\n") + mediaText();
    if (picture)
        text += GString("\n") + resolutionText(picture->resolutionX(), picture->resolutionY());
    return text;
}
