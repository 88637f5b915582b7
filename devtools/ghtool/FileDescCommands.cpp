// ghtool file-desc: the image browser's list entries of files, folders and
// an open picture, with their texts, thumbnails, drawing and sort order.

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "DescriptION.h"
#include "DisplayGamma.h"
#include "FileDesc.h"
#include "FileDescEntry.h"
#include "GImageLoaderPool.h"
#include "GcEnv.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PictureKinds.h"
#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatShellFolder.h"

namespace ghtool {
namespace {

// The loader callback in GcEnv is a plain function pointer, so its lambda cannot capture the
// service that is local to cmdFileDesc. It reaches it through this pointer instead.
LoaderSrv* g_service = nullptr;

// Keeps each text on one output line and its end recognisable: line breaks become \n and \r, and
// quotes and backslashes get a backslash in front, so a"b is printed as "a\"b". Other bytes pass
// unchanged.
std::string quoted(const GString& text)
{
    std::string out = "\"";
    for (const char* p = text.c_str(); *p; ++p) {
        if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else if (*p == '"' || *p == '\\')
            out += std::string("\\") + *p;
        else
            out += *p;
    }
    return out + "\"";
}

void printEntry(FileDescBase& entry)
{
    // The thumbnail is a field of each derived class and is not reached through the base, so the
    // class must be known first. Whatever is not an EditorFileDesc is taken for a FileDesc without
    // a check; a third class of entry would need its own branch here.
    const bool editor = dynamic_cast<EditorFileDesc*>(&entry) != nullptr;
    const Thumbnail* info = editor ? &static_cast<EditorFileDesc&>(entry).thumbnail
                                   : &static_cast<FileDesc&>(entry).thumbnail;
    // Joins the two 32-bit halves of the file time. The high half is widened before the shift, as
    // a 32-bit value cannot be shifted by 32: high 1 and low 2 give 4294967298.
    const unsigned long long write =
        uint64_t(entry.lastWriteTime.dwHighDateTime) << 32 | entry.lastWriteTime.dwLowDateTime;
    std::printf("entry %s class=%s folder=%d notread=%d info=%d jpeg=%d attrs=%X bytes=%lld write=%llu width=%d "
                "height=%d bpp=%d size=%s date=%s type=%s media=%s descr=%s\n",
                entry.name.c_str(), editor ? "EditorFileDesc" : "FileDesc", int(entry.isFolder), int(entry.notRead),
                int(entry.hasImageInfo), int(entry.isJpeg), entry.attributes, (long long)entry.fileSize(), write,
                info->width, info->height, info->bitsPerPixel, quoted(entry.sizeText()).c_str(),
                quoted(entry.dateText()).c_str(), quoted(entry.typeText()).c_str(),
                quoted(entry.mediaText()).c_str(), quoted(entry.descriptionText()).c_str());
    std::printf("infotext %s\n", quoted(entry.infoText()).c_str());
}

// A 32-bit top-down DIB section in a memory DC; the caller frees both.
struct Canvas {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    // The bitmap the DC held when it was created, kept so that the destructor can put it back.
    HGDIOBJ old = 0;
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;

    // Call it once per Canvas, as a second call would overwrite the handles. After a failure the
    // handles made so far stay in the fields and the destructor frees them; bits, width and height
    // are set only on success.
    bool make(int w, int h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // A negative height makes the section top-down, so bits starts with the top row, the order
        // in which writeBits hands the rows on.
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(0);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &p, 0, 0);
        if (!dc || !bitmap || !p)
            return false;
        old = SelectObject(dc, bitmap);
        bits = static_cast<uint8_t*>(p);
        width = w;
        height = h;
        return true;
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while it is selected into a DC. The old one therefore goes
        // back first, then the bitmap is deleted, then the DC.
        if (dc && old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
};

bool writeBits(const std::string& path, const void* bits, int width, int height, std::string& error)
{
    // GDI may batch its drawing calls. They must be finished before the memory of the section is
    // read directly, or the saved picture could lack the last of them.
    GdiFlush();
    PixMapARGB32 map(bits, width, height);
    return savePPM(path, map, error);
}

}  // namespace

// Builds the entry from two item lists, the parent folder's and the item's own. It is not
// refreshed yet: cmdFileDesc does that afterwards, once it has applied the names from the command
// line.
std::unique_ptr<FileDesc> entryFor(HDC dc, std::string path)
{
    // A relative path is put under the current directory, so "a.png" in /tmp becomes "/tmp/a.png".
    // If the directory cannot be read, the path stays as given.
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    std::string folder = path;
    // Trailing slashes would leave an empty leaf. The size test keeps the root "/" from being
    // stripped to nothing.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    const std::string leaf = slash == std::string::npos ? folder : folder.substr(slash + 1);
    // "/a/b/" has become "/a/b" by now and splits into folder "/a" and leaf "b". For "/b" the
    // slash is at 0, and the parent is "/" and not an empty string.
    folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
    LPITEMIDLIST parent = plat::pidlFromPath(folder);
    LPITEMIDLIST whole = plat::pidlFromPath(path);
    // The item's own list: the last item of the whole one.
    LPITEMIDLIST relative = nullptr;
    if (whole) {
        LPCITEMIDLIST last = whole;
        // An item list ends with an item of zero bytes. The walk stops when the next item is that
        // end mark, which leaves last on the final real item.
        for (LPCITEMIDLIST next = ILNext(last); ILItemBytes(next); next = ILNext(next))
            last = next;
        // last points into whole, which is freed below, so the entry needs a copy of its own.
        relative = cloneItemIdList(last);
    }
    auto entry = std::make_unique<FileDesc>(dc, parent, relative);
    // Only the lists of the folder and of the whole path are freed here; relative has been handed
    // to the entry.
    ILFree(parent);
    ILFree(whole);
    SHFILEINFOA shell{};
    // With SHGFI_PIDL the first argument is an item list and not a path, hence the cast. Without a
    // list, or when the shell gives no name, the last part of the path serves as the name.
    if (entry->absoluteIdList &&
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(entry->absoluteIdList), 0, &shell, sizeof shell,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME))
        entry->name = shell.szDisplayName;
    else
        entry->name = leaf.c_str();
    return entry;
}

namespace {

// Works in fixed stages: read the arguments, set up the loader and descriptions, make and refresh
// the entries, load and draw the first thumbnail, print, compare, tear down. Entries stand in the
// order of the paths, with the editor entry last.
int cmdFileDesc(const Args& args)
{
    std::vector<std::string> paths;
    std::vector<std::pair<long long, std::string>> names;
    bool descript = false;
    bool thumb = false;
    int thumbW = 0, thumbH = 0;
    std::string thumbOut;
    bool draw = false;
    std::vector<int32_t> drawRect;
    bool selected = false, media = false;
    std::string drawOut;
    long long compareKey = -1;
    bool reverse = false;
    std::string editorFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The number of arguments after this one. An option with too few values fails its test and
        // falls through to the "--" branch, which prints the usage.
        const std::size_t left = args.size() - i - 1;
        if (a == "--name" && left >= 2) {
            long long index = 0;
            if (!parseInt(args[i + 1], index) || index < 0)
                return usage("file-desc");
            names.emplace_back(index, args[i + 2]);
            i += 2;
        } else if (a == "--descript") {
            descript = true;
        } else if (a == "--thumb" && left >= 2) {
            std::vector<int32_t> size;
            if (!parseInt32List(args[i + 1], ',', 2, size) || size[0] < 1 || size[1] < 1 || size[0] > 4096 ||
                size[1] > 4096)
                return usage("file-desc");
            thumb = true;
            thumbW = size[0];
            thumbH = size[1];
            thumbOut = args[i + 2];
            i += 2;
        } else if (a == "--draw" && left >= 2) {
            if (!parseInt32List(args[i + 1], ',', 4, drawRect))
                return usage("file-desc");
            draw = true;
            std::size_t k = i + 2;
            // The flags stand between the rectangle and the output file, and the first argument
            // that is neither flag is the file. In "--draw 0,0,64,64 --selected out.ppm" with i =
            // 0, k goes from 2 to 3 and args[3] is the output; i = k then resumes behind it.
            for (; k < args.size(); ++k) {
                if (args[k] == "--selected")
                    selected = true;
                else if (args[k] == "--media")
                    media = true;
                else
                    break;
            }
            if (k >= args.size())
                return usage("file-desc");
            drawOut = args[k];
            i = k;
        } else if (a == "--compare" && left >= 1) {
            if (!parseInt(args[++i], compareKey))
                return usage("file-desc");
            // --reverse counts only directly behind the key; anywhere else it ends in the usage
            // text.
            if (i + 1 < args.size() && args[i + 1] == "--reverse") {
                reverse = true;
                ++i;
            }
        } else if (a == "--editor" && left >= 1) {
            editorFile = args[++i];
        } else if (a.compare(0, 2, "--") == 0) {
            return usage("file-desc");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty() && editorFile.empty())
        return usage("file-desc");
    // Drawing is nested in the thumbnail step below, so --draw alone would otherwise be ignored
    // without a word.
    if (draw && !thumb)
        return fail("file-desc: --draw needs --thumb");

    GH::buildMonitorGammaTables(GH::MonitorGamma());
    LoaderHost host;
    LoaderSrv service(new GImageLoaderPool(), &host);
    g_service = &service;
    GcEnv& env = gcEnv();
    // Kept so that the callback can be put back at the end, when the local service is about to go.
    LoaderSrv* (*const previousLoader)() = env.loader;
    env.loader = [] { return g_service; };
    DescriptION descriptions;
    // The image browser is given the address of a local object, so it is set back to null before
    // this function ends normally.
    if (descript)
        setImageBrowserDescription(&descriptions);

    // One memory DC shared by the entries. It has to outlive them, so it is deleted only after
    // entries.clear().
    const HDC dc = CreateCompatibleDC(0);
    std::vector<std::unique_ptr<FileDescBase>> entries;
    for (const std::string& path : paths)
        entries.push_back(entryFor(dc, path));
    // The index counts the paths from 0, and one past the end is skipped silently. The names are
    // set before the refresh, and before the editor entry is added, which therefore cannot be
    // renamed.
    for (const auto& named : names)
        if (named.first < (long long)entries.size())
            entries[std::size_t(named.first)]->name = named.second.c_str();
    for (auto& entry : entries) {
        // Up to this point the list holds only what entryFor made, so the cast to FileDesc holds.
        // The editor entry is appended later and refreshed separately.
        auto* file = static_cast<FileDesc*>(entry.get());
        if (file->absoluteIdList)
            file->refresh();
        else {
            file->readFileInfo(file->name);  // no list for it: the path as given
            file->notRead = false;
        }
    }
    // Owns the opened picture, to which the editor entry keeps only a plain pointer. As it is
    // declared after entries it would be destroyed before them, one more reason for the explicit
    // entries.clear() at the end.
    std::unique_ptr<GH::Picture> picture;
    if (!editorFile.empty()) {
        GH::Picture* loaded = nullptr;
        if (service.loadPicture(editorFile.c_str(), &loaded, pickind::Plain, false, false, nullptr) != 0 || !loaded)
            return fail("file-desc: cannot open " + editorFile);
        picture.reset(loaded);
        auto editor = std::make_unique<EditorFileDesc>(dc);
        const std::size_t slash = editorFile.rfind('/');
        editor->name = (slash == std::string::npos ? editorFile : editorFile.substr(slash + 1)).c_str();
        editor->picture = picture.get();
        editor->refresh();
        // Filled in from the open picture after refresh(), so that these values stand whatever the
        // refresh has set.
        editor->thumbnail.width = picture->width();
        editor->thumbnail.height = picture->height();
        editor->thumbnail.bitsPerPixel = 32;
        editor->thumbnail.xResolution = picture->resolutionX();
        editor->thumbnail.yResolution = picture->resolutionY();
        entries.push_back(std::move(editor));
    }

    int rc = 0;
    if (thumb && !entries.empty()) {
        // The editor entry comes first only when no path was given, so --editor with --thumb and
        // no path shows the thumbnail of the open picture.
        FileDescBase& first = *entries[0];
        const bool ok = first.loadThumbnail(thumbW, thumbH);
        const Thumbnail* info = dynamic_cast<FileDesc*>(&first) ? &static_cast<FileDesc&>(first).thumbnail
                                                                 : &static_cast<EditorFileDesc&>(first).thumbnail;
        std::printf("thumb=%d preview=%d,%d\n", int(ok), info->previewWidth, info->previewHeight);
        std::string error;
        // A successful load may still leave thumbBits null; then no file is written and the exit
        // code stays 0. The bits are read as thumbW x thumbH pixels, the size that was asked for.
        if (ok && first.thumbBits && !writeBits(thumbOut, first.thumbBits, thumbW, thumbH, error))
            rc = fail("file-desc: " + error);
        if (draw) {
            Canvas canvas;
            if (!canvas.make(200, 150))
                return fail("file-desc: no canvas");
            // A row of 200 pixels of 4 bytes needs no padding, so one counter covers all 30000
            // pixels. The even grey makes visible what the drawing touches.
            for (int k = 0; k < 200 * 150; ++k) {
                canvas.bits[k * 4] = canvas.bits[k * 4 + 1] = canvas.bits[k * 4 + 2] = 128;
                canvas.bits[k * 4 + 3] = 0;
            }
            // Runs even when the thumbnail failed to load, and the canvas is saved whether or not
            // anything was drawn, so the picture shows that case too.
            const bool drawn = first.drawThumbnail(drawRect[0], drawRect[1], drawRect[2], drawRect[3], selected,
                                                   media, canvas.dc);
            std::printf("draw=%d\n", int(drawn));
            if (!writeBits(drawOut, canvas.bits, 200, 150, error))
                rc = fail("file-desc: " + error);
        }
    }
    for (auto& entry : entries)
        printEntry(*entry);
    // -1 stands for no comparison. Both directions of a pair are printed, so 3 entries give 6
    // lines and an order that contradicts itself can be seen.
    if (compareKey >= 0)
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = 0; j < entries.size(); ++j)
                if (i != j)
                    std::printf("compare %zu %zu %d\n", i, j,
                                entries[i]->compare(entries[j].get(), GFileSortCriterion(compareKey), reverse));
    // The entries go first, while their DC, the open picture and the loader service still exist.
    // The globals are reset before the local objects behind them are destroyed.
    entries.clear();
    DeleteDC(dc);
    setImageBrowserDescription(nullptr);
    env.loader = previousLoader;
    g_service = nullptr;
    return rc;
}

const Command kCommands[] = {
    {"file-desc",
     "PATH... [--name I TEXT] [--descript] [--thumb W,H OUT.ppm] [--draw L,T,R,B [--selected] [--media] OUT.ppm] "
     "[--compare KEY [--reverse]] [--editor FILE]",
     "the image browser's list entries of the paths, refreshed (--descript with the descriptions), their texts "
     "and information text; --thumb loads the first entry's thumbnail into a W x H section, --draw draws it into "
     "a 200 x 150 grey map, --compare prints every ordered pair's order under KEY, --editor adds the entry of "
     "that picture opened",
     cmdFileDesc},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
