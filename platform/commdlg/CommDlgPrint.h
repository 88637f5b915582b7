#pragma once
// The print dialog: the default printer's setup without a window, and the
// printer setup dialog (printer, paper, OK, Abbrechen) on the layer's
// controls, answered like every modal loop. Our own declarations with the
// meanings the dialog interface defines; only what our code uses.
//
// A setup is a DEVMODEA and a DEVNAMES record, each in a movable global
// memory block that the caller owns and frees (GlobalFree). Given to the
// dialog, they choose the printer and paper it starts with; on OK they are
// freed and replaced by new ones.

#include <string>

#include "CommDlgError.h"
#include "PlatGlobalMemory.h"
#include "PlatPrinter.h"
#include "PlatResource.h"
#include "PlatWinMessages.h"

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;  // out with PD_RETURNDC; the caller deletes it
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;

// The control ids of the setup dialog.
constexpr int IDC_PRINTER_NAME = 1136;
constexpr int IDC_PRINTER_PAPER = 1137;

// TRUE on OK (or with PD_RETURNDEFAULT when there is a default printer).
// FALSE on cancel (CommDlgExtendedError 0) and on failure: PDERR_NODEFAULTPRN
// without printers, PDERR_RETDEFFAILURE for PD_RETURNDEFAULT with handles
// given, PDERR_CREATEICFAILURE when the DC cannot be made, CDERR_STRUCTSIZE,
// CDERR_MEMALLOCFAILURE.
BOOL PrintDlgA(PRINTDLGA* dialog);

namespace plat {

// The three names of a DEVNAMES block, checked against the block's size;
// false for a block that is none.
bool readDevNames(HGLOBAL devNames, std::string& driver, std::string& device, std::string& output);
// New blocks describing a printer at a paper (0 for its own); 0 when memory
// runs out.
HGLOBAL makeDevMode(const PrinterSetup& printer, SHORT paper);
HGLOBAL makeDevNames(const PrinterSetup& printer);
// A printer DC from a setup's blocks (devMode may be 0); 0 when they name no
// printer.
HDC createDCFromSetup(HGLOBAL devNames, HGLOBAL devMode);

}  // namespace plat
