#pragma once
// Printers: the virtual printers of "printers.ini" in the Windows folder,
// the device and name records that describe a printer setup, printer DCs
// over a page raster at the printer's resolution, and the spooler that turns
// each document into one PDF file in the printer's folder. Our own
// declarations with the meanings the printing interface defines; only what
// our code uses.
//
// "printers.ini" is read on every call. Each section is a printer named
// after it, with the keys Paper (A4, A5, Letter), Dpi, Default (1: the
// default printer; else the first section is), Folder (where its PDF files
// go; GLIMMERHAUS_SPOOL_DIR overrides it for every printer; default the
// folder "Drucker" below the Windows folder), FailStartDoc and FailStartPage
// (1: StartDoc or StartPage fails). Without the file there is one printer,
// "PDF-Drucker" (A4, 300 dpi); a file without sections means no printer.
//
// A document goes into a temporary file in the printer's folder, page by
// page as EndPage ends each; EndDoc completes it and gives it the document's
// name (characters a file name cannot hold replaced by '_', " (2)", " (3)"
// ... added when the name is taken). AbortDoc, a failure, or deleting the DC
// with the document open leave no file.

#include <string>
#include <vector>

#include "PlatGdiTypes.h"

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// The fields of a device mode that a printer setup uses.
struct DEVMODEA {
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;  // tenths of a millimetre
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;  // dots per inch
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    char dmFormName[CCHFORMNAME];
};

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr WORD DM_SPECVERSION = 0x0401;
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMCOLOR_COLOR = 2;
constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_A4 = 9;
constexpr SHORT DMPAPER_A5 = 11;

// Driver, device and output names follow the record; the offsets count
// characters from its start.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;    // ignored: the printer's folder holds the file
    LPCSTR lpszDatatype;  // ignored
    DWORD fwType;
};

constexpr int SP_ERROR = -1;

constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// A DC of the printer named device (driver and output are not needed), at
// the paper of the device mode when it has DM_PAPERSIZE; 0 for no printer of
// that name or when the page raster cannot be made. The raster is white.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
// A job number above 0; SP_ERROR for a DC that is no printer's, a document
// already open, a printer switched to fail, or a folder that cannot hold the
// file (then nothing is made).
int StartDocA(HDC hdc, const DOCINFOA* info);
// Each page starts white; above 0 on success, SP_ERROR otherwise.
int StartPage(HDC hdc);
// Writes the page raster into the document.
int EndPage(HDC hdc);
// Completes the file and gives it its name; SP_ERROR when the document
// failed or holds no page (no file is left then).
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

namespace plat {

// One virtual printer as "printers.ini" describes it.
struct PrinterSetup {
    std::string name;
    SHORT paper = DMPAPER_A4;
    int dpi = 300;
    bool isDefault = false;
    std::string folder;  // where its PDF files go
    bool failStartDoc = false;
    bool failStartPage = false;
};

// The printers in file order; read on every call.
std::vector<PrinterSetup> printerList();
// The printers a text of "printers.ini" describes: at most one of them the
// default (exactly one when there are any), names distinct without regard
// to ASCII case, papers and resolutions the ones supported.
std::vector<PrinterSetup> printersFromText(const std::string& text);
// The default printer; false when there is none.
bool defaultPrinter(PrinterSetup& printer);
// The printer of that name (ASCII case ignored); false for none.
bool findPrinter(const std::string& name, PrinterSetup& printer);
// "printers.ini" in the Windows folder; "" without one.
std::string printersIniPath();

// Paper sizes: the name ("A4", "A5", "Letter"), the size in millimetres and
// the page in pixels at dpi, round(mm * dpi / 25.4). False for a paper of
// none of them.
bool paperByName(const std::string& name, SHORT& paper);
std::string paperName(SHORT paper);
bool paperSizeMm(SHORT paper, double& widthMm, double& heightMm);
int pagePixels(double mm, int dpi);

// The PDF file the last EndDoc of this process completed ("" for none).
std::string lastPrintedFile();

}  // namespace plat
