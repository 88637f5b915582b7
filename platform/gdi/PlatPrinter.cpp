// Printers: the printer table, printer DCs over a page raster and the
// spooler that writes each document as one PDF file.

#include "PlatPrinter.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatAscii.h"
#include "PlatBitmap.h"
#include "PlatDir.h"
#include "PlatGdi.h"
#include "PlatGdi_p.h"
#include "PlatPdfWriter.h"
#include "PlatProfile.h"

namespace plat::gdi {

// Carries print calls from a printer's setup to a finished PDF. CreateDCA looks the printer up by
// name and hangs a PrinterDevice on a DC that draws into a page-sized bitmap. StartDocA opens a
// temporary file, StartPage whitens the bitmap, EndPage feeds its rows to the PdfWriter and EndDoc
// moves the file to its final name. The state field enforces that order, and a failed page makes
// EndDoc discard the document through dropDocument, which AbortDoc and releasePrinterDevice use
// too. The document calls hold lock() throughout, and EndDoc calls EndPage while holding it, so
// the lock has to allow nesting.
struct PrinterDevice {
    // A copy taken when the DC is made; later edits of printers.ini do not reach this device.
    PrinterSetup setup;
    int width = 0, height = 0;  // the page in pixels
    double widthMm = 0, heightMm = 0;
    // Owned by the device and deleted in releasePrinterDevice, since the struct has no destructor
    // of its own.
    HBITMAP raster = 0;
    // Document means a document is open but no page is; StartPage and EndPage switch between
    // Document and Page.
    enum class State { Idle, Document, Page } state = State::Idle;
    // Set when a page cannot be started or written. It stays set until the document is dropped, so
    // no further page starts and EndDoc cannot succeed.
    bool failed = false;
    std::string docName;
    std::string folder;
    // Non-empty only while there is an unfinished file that dropDocument has to delete.
    std::string tempPath;
    PdfWriter writer;
    int job = 0;
};

namespace {

// Allocated once and never freed, so no destructor runs at process exit. Callers hold lock() while
// they read or write it.
std::string& lastFile()
{
    static std::string* path = new std::string;
    return *path;
}

std::string trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// Returns false for a file that cannot be opened or measured or is over the size limit;
// printerList then acts as if there were no file.
bool readWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || std::size_t(size) > kMaxProfileFileSize)
        return false;
    in.seekg(0);
    std::ostringstream out;
    // With an empty file this insertion sets failbit on out, but str() still gives "" and the
    // result is true: a file without sections, not a missing one.
    out << in.rdbuf();
    text = out.str();
    return true;
}

// The section names of a profile text in file order, each once.
std::vector<std::string> sectionNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string t = trim(line);
        if (t.size() < 2 || t[0] != '[')
            continue;
        // The first ']' ends the name and the rest of the line is ignored: "[ Lab ] x" gives
        // "Lab".
        const std::size_t close = t.find(']');
        if (close == std::string::npos)
            continue;
        const std::string name = trim(t.substr(1, close - 1));
        if (name.empty())
            continue;
        // The first spelling wins: "[Office]" followed by "[OFFICE]" yields only "Office".
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || equalNoCase(n, name);
        if (!seen)
            names.push_back(name);
    }
    return names;
}

// True for a value that starts with a non-zero decimal number: "1" and "2x" count, while "0",
// "yes" and a missing key do not.
bool flag(const ProfileDocument& doc, const std::string& section, const char* key)
{
    std::string v;
    if (!doc.read(section, key, v))
        return false;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return end != v.c_str() && n != 0;
}

// An unset or empty variable falls through to the Windows folder. With neither, the result is ""
// and StartDocA refuses to open a document.
std::string defaultFolder()
{
    if (const char* spool = std::getenv("GLIMMERHAUS_SPOOL_DIR"))
        if (*spool)
            return spool;
    const std::string windows = windowsDir();
    return windows.empty() ? std::string() : windows + "/Drucker";
}

// Paper and resolution stay at the defaults of PrinterSetup, A4 at 300 dpi.
PrinterSetup builtInPrinter()
{
    PrinterSetup p;
    p.name = "PDF-Drucker";
    p.isDefault = true;
    p.folder = defaultFolder();
    return p;
}

}  // namespace

int printerDeviceCaps(const PrinterDevice& d, int index)
{
    switch (index) {
    // The whole sheet counts as printable, so the physical size equals the drawable size and both
    // offsets are 0.
    case HORZRES: case PHYSICALWIDTH: return d.width;
    case VERTRES: case PHYSICALHEIGHT: return d.height;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    // 24 although the raster holds 32 bits per pixel: EndPage writes only the three colour bytes.
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return d.setup.dpi;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DIBTODEV | RC_DI_BITMAP;
    default: return 0;
    }
}

namespace {

// Ends the document without a result and makes the device ready for another StartDocA. With no
// document open there is no path to unlink, so releasePrinterDevice can call it in any state.
void dropDocument(PrinterDevice& d)
{
    d.writer.close();
    if (!d.tempPath.empty())
        ::unlink(d.tempPath.c_str());
    d.tempPath.clear();
    d.state = PrinterDevice::State::Idle;
    d.failed = false;
}

}  // namespace

// Takes over the pointer that CreateDCA released into the DC. An open document is dropped first,
// which removes its temporary file.
void releasePrinterDevice(PrinterDevice* d)
{
    dropDocument(*d);
    DeleteObject(d->raster);
    delete d;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace plat {

std::string printersIniPath()
{
    const std::string windows = windowsDir();
    return windows.empty() ? std::string() : windows + "/printers.ini";
}

std::vector<PrinterSetup> printerList()
{
    const std::string path = printersIniPath();
    std::string text;
    if (path.empty() || !readWhole(path, text))
        return {builtInPrinter()};
    return printersFromText(text);
}

std::vector<PrinterSetup> printersFromText(const std::string& text)
{
    const ProfileDocument doc(text);
    std::vector<PrinterSetup> out;
    const std::string spoolFolder = defaultFolder();
    for (const std::string& name : sectionNames(text)) {
        PrinterSetup p;
        p.name = name;
        std::string v;
        if (doc.read(name, "Paper", v) && !paperByName(v, p.paper))
            p.paper = DMPAPER_A4;
        if (doc.read(name, "Dpi", v)) {
            char* end = nullptr;
            // The whole value must be a number in range: "150" is taken, while "150dpi" and "1200"
            // leave the default of 300.
            const long dpi = std::strtol(v.c_str(), &end, 10);
            // Beyond 600 dpi one page raster would take hundreds of MB.
            if (end != v.c_str() && *end == 0 && dpi >= 72 && dpi <= 600)
                p.dpi = int(dpi);
        }
        p.isDefault = flag(doc, name, "Default");
        p.failStartDoc = flag(doc, name, "FailStartDoc");
        p.failStartPage = flag(doc, name, "FailStartPage");
        // A non-empty variable wins over the Folder key; spoolFolder already holds its value then.
        const char* spool = std::getenv("GLIMMERHAUS_SPOOL_DIR");
        if ((!spool || !*spool) && doc.read(name, "Folder", v) && !v.empty())
            p.folder = v[0] == '/' || windowsDir().empty() ? v : windowsDir() + "/" + v;
        else
            p.folder = spoolFolder;
        out.push_back(p);
    }
    bool haveDefault = false;
    for (PrinterSetup& p : out) {
        // Only the first flagged printer keeps the flag: 0, 1, 1 becomes 0, 1, 0.
        p.isDefault = p.isDefault && !haveDefault;
        haveDefault = haveDefault || p.isDefault;
    }
    if (!haveDefault && !out.empty())
        out.front().isDefault = true;
    return out;
}

bool defaultPrinter(PrinterSetup& printer)
{
    for (const PrinterSetup& p : printerList())
        if (p.isDefault) {
            printer = p;
            return true;
        }
    return false;
}

bool findPrinter(const std::string& name, PrinterSetup& printer)
{
    for (const PrinterSetup& p : printerList())
        if (equalNoCase(p.name, name)) {
            printer = p;
            return true;
        }
    return false;
}

// Leaves paper untouched when the name is unknown, so a caller's preset value survives.
bool paperByName(const std::string& name, SHORT& paper)
{
    const std::string t = trim(name);
    if (equalNoCase(t, "A4"))
        paper = DMPAPER_A4;
    else if (equalNoCase(t, "A5"))
        paper = DMPAPER_A5;
    else if (equalNoCase(t, "Letter"))
        paper = DMPAPER_LETTER;
    else
        return false;
    return true;
}

std::string paperName(SHORT paper)
{
    switch (paper) {
    case DMPAPER_A4: return "A4";
    case DMPAPER_A5: return "A5";
    case DMPAPER_LETTER: return "Letter";
    default: return "";
    }
}

bool paperSizeMm(SHORT paper, double& widthMm, double& heightMm)
{
    switch (paper) {
    case DMPAPER_A4: widthMm = 210, heightMm = 297; return true;
    case DMPAPER_A5: widthMm = 148, heightMm = 210; return true;
    case DMPAPER_LETTER: widthMm = 215.9, heightMm = 279.4; return true;
    default: return false;
    }
}

// A4 at 300 dpi: 210 mm gives 2480.3, so 2480 pixels, and 297 mm gives 3507.9, so 3508.
int pagePixels(double mm, int dpi)
{
    return int(std::lround(mm * dpi / 25.4));
}

std::string lastPrintedFile()
{
    auto guard = lock();
    return lastFile();
}

}  // namespace plat

namespace {

// Null both for an unknown handle and for a DC that belongs to no printer.
PrinterDevice* printerOf(HDC hdc)
{
    DC* dc = findDC(hdc);
    return dc ? dc->printer : nullptr;
}

// The document's name as a file name: no folder separators, control or
// reserved characters, no leading dot, at most 200 bytes.
std::string fileNameFor(const std::string& docName)
{
    std::string out;
    for (char c : docName) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of UTF-8 sequences are 128 or more and pass unchanged; "Plan 3/4" becomes "Plan
        // 3_4".
        out += u < 32 || u == 127 || std::strchr("/\\:*?\"<>|", c) ? '_' : c;
    }
    if (out.size() > 200) {
        out.resize(200);
        // Not in the middle of a UTF-8 sequence.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();
        // Drops the lead byte whose continuation bytes the loop removed. A character of several
        // bytes that ended exactly at byte 200 is lost as well.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
    }
    // Trimming follows the cut, which may leave a blank at the end, and precedes the dot test, so
    // " .x" becomes "_x".
    out = trim(out);
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out.empty() ? "Dokument" : out;
}

// Creates each missing level in turn: "/a/b" tries "/a", then "/a/b". EEXIST is accepted even
// where a plain file has the name, so the final stat decides whether the path is a folder.
bool makeFolders(const std::string& path)
{
    std::string sofar;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        sofar = path.substr(0, next);
        pos = next + 1;
        if (sofar.empty())
            continue;
        if (::mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Renames from to to unless to exists (errno EEXIST then); where the file
// system cannot rename that way, through a hard link.
bool moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean the call or its flag is not supported. Any other, EEXIST included, is
    // left in errno for EndDoc to judge.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link also fails with EEXIST when the target exists, so the fallback keeps the same promise.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// One count for all printers, starting at 1. The counter has no locking of its own; StartDocA
// calls this under lock().
int nextJob()
{
    static int job = 0;
    return ++job;
}

}  // namespace

HDC CreateDCA(LPCSTR, LPCSTR device, LPCSTR, const DEVMODEA* mode)
{
    if (!device)
        return 0;
    plat::PrinterSetup setup;
    if (!plat::findPrinter(device, setup))
        return 0;
    // A paper size that paperName does not know is ignored and the printer's own paper stays. This
    // also means paperSizeMm below always finds a size.
    if (mode && (mode->dmFields & DM_PAPERSIZE) && !plat::paperName(mode->dmPaperSize).empty())
        setup.paper = mode->dmPaperSize;
    auto device_ = std::make_unique<PrinterDevice>();
    PrinterDevice& d = *device_;
    d.setup = setup;
    plat::paperSizeMm(setup.paper, d.widthMm, d.heightMm);
    d.width = plat::pagePixels(d.widthMm, setup.dpi);
    d.height = plat::pagePixels(d.heightMm, setup.dpi);
    auto guard = lock();
    // Four bytes per pixel: A4 at 600 dpi is 4961 x 7016 pixels, about 139 MB.
    d.raster = CreateBitmap(d.width, d.height, 1, 32, nullptr);
    if (!d.raster)
        return 0;
    const HDC hdc = plat::createSurfaceDC(d.raster, POINT{0, 0}, 0);
    DC* dc = findDC(hdc);
    if (!dc) {
        DeleteObject(d.raster);
        return 0;
    }
    Bitmap* b = findBitmap(d.raster);
    for (int32_t y = 0; y < b->height; ++y)
        std::fill(b->surface.row(y), b->surface.row(y) + b->width, 0x00FFFFFFu);
    // Ownership passes to the DC only after the last failure exit; until then the unique_ptr frees
    // the device.
    dc->printer = device_.release();
    return hdc;
}

int StartDocA(HDC hdc, const DOCINFOA* info)
{
    auto guard = lock();
    PrinterDevice* d = printerOf(hdc);
    if (!d || d->state != PrinterDevice::State::Idle || d->setup.failStartDoc)
        return SP_ERROR;
    if (d->setup.folder.empty() || !makeFolders(d->setup.folder))
        return SP_ERROR;
    d->docName = info && info->lpszDocName ? info->lpszDocName : "";
    d->folder = d->setup.folder;
    // The temporary file sits in the target folder so that EndDoc can rename or link it within one
    // file system.
    std::string temp = d->folder + "/.spool-XXXXXX";
    // mkostemp writes the chosen name into its argument, so it needs a writable buffer ending in a
    // zero byte.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return SP_ERROR;
    // A finished document is readable like any other file the user saves.
    ::fchmod(fd, 0644);
    // Stored before the writer starts, so that dropDocument can delete the file if that fails.
    d->tempPath = name.data();
    if (!d->writer.start(fd)) {
        dropDocument(*d);
        return SP_ERROR;
    }
    d->state = PrinterDevice::State::Document;
    d->failed = false;
    d->job = nextJob();
    return d->job;
}

int StartPage(HDC hdc)
{
    auto guard = lock();
    PrinterDevice* d = printerOf(hdc);
    if (!d || d->state != PrinterDevice::State::Document || d->failed)
        return SP_ERROR;
    // The simulated failure spoils the whole document: EndDoc will return SP_ERROR and leave no
    // file.
    if (d->setup.failStartPage) {
        d->failed = true;
        return SP_ERROR;
    }
    // The raster is reused for each page, so the previous page's drawing must be painted over.
    Bitmap* b = findBitmap(d->raster);
    for (int32_t y = 0; y < b->height; ++y)
        std::fill(b->surface.row(y), b->surface.row(y) + b->width, 0x00FFFFFFu);
    d->state = PrinterDevice::State::Page;
    return 1;
}

int EndPage(HDC hdc)
{
    auto guard = lock();
    PrinterDevice* d = printerOf(hdc);
    if (!d || d->state != PrinterDevice::State::Page)
        return SP_ERROR;
    // Set before the write, so the page counts as ended even when addPage fails.
    d->state = PrinterDevice::State::Document;
    const Bitmap* b = findBitmap(d->raster);
    // Supplies one row on request, turning 0x00RRGGBB pixels into R, G, B bytes: 0x00FF8000 gives
    // FF 80 00.
    const auto rows = [b](int32_t y, uint8_t* rgb) {
        const uint32_t* p = b->surface.row(y);
        for (int32_t x = 0; x < b->width; ++x, rgb += 3) {
            rgb[0] = uint8_t(p[x] >> 16);
            rgb[1] = uint8_t(p[x] >> 8);
            rgb[2] = uint8_t(p[x]);
        }
    };
    // PDF points per millimetre. The page size comes from the paper, not the rounded pixels: 210
    // mm is about 595.3 points at any dpi.
    const double pt = 72.0 / 25.4;
    if (!d->writer.addPage(d->widthMm * pt, d->heightMm * pt, b->width, b->height, rows)) {
        d->failed = true;
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC hdc)
{
    auto guard = lock();
    PrinterDevice* d = printerOf(hdc);
    if (!d || d->state == PrinterDevice::State::Idle)
        return SP_ERROR;
    // A page still open is written as if EndPage had been called; a failure shows up in d->failed,
    // tested next.
    if (d->state == PrinterDevice::State::Page && !d->failed)
        EndPage(hdc);
    if (d->failed || d->writer.pageCount() == 0 || !d->writer.finish()) {
        dropDocument(*d);
        return SP_ERROR;
    }
    // The move never replaces a file of that name: the first free one wins.
    const std::string base = d->folder + "/" + fileNameFor(d->docName);
    // Tries "Name.pdf", "Name (2).pdf" and so on up to 9999.
    for (int n = 1; n < 10000; ++n) {
        const std::string path = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        if (moveWithoutReplacing(d->tempPath, path)) {
            d->tempPath.clear();
            d->state = PrinterDevice::State::Idle;
            lastFile() = path;
            return d->job;
        }
        // Only a taken name is worth another try; other errors would not go away with a new
        // number.
        if (errno != EEXIST)
            break;
    }
    dropDocument(*d);
    return SP_ERROR;
}

int AbortDoc(HDC hdc)
{
    auto guard = lock();
    PrinterDevice* d = printerOf(hdc);
    if (!d || d->state == PrinterDevice::State::Idle)
        return SP_ERROR;
    dropDocument(*d);
    return 1;
}
