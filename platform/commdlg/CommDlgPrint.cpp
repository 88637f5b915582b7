// The print dialog and the setup records.

#include "CommDlgPrint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CommDlgControls_p.h"
#include "PlatAscii.h"
#include "VclForm.h"

namespace plat {

namespace {

// Provides the printer setup: it makes and reads the DEVMODEA and DEVNAMES blocks, opens a printer
// DC from them and runs the setup dialog. PrintDlgA picks a starting printer and paper, from the
// default printer or from the caller's blocks, and lets TPrintSetupForm change them unless only
// the default is wanted. It then builds both new blocks, and a DC if asked, before it touches the
// record. The old blocks are freed only after everything has succeeded, so a cancel or a failure
// leaves the caller with its own setup.
const char kDriver[] = "winspool";
const char kOutput[] = "PDF:";

// A NUL-terminated text at offset of a block of size bytes.
bool textAt(const char* block, std::size_t size, std::size_t offset, std::string& text)
{
    // An offset into the header itself or past the end marks a block that is no DEVNAMES.
    if (offset < sizeof(DEVNAMES) || offset >= size)
        return false;
    // The closing NUL must lie inside the block, or copying the text would run past its end.
    const void* end = std::memchr(block + offset, 0, size - offset);
    if (!end)
        return false;
    text.assign(block + offset, static_cast<const char*>(end));
    return true;
}

}  // namespace

// The names are copied out before the block is unlocked. When a later name fails, the earlier
// strings have already been overwritten, so they mean nothing after false.
bool readDevNames(HGLOBAL devNames, std::string& driver, std::string& device, std::string& output)
{
    const std::size_t size = GlobalSize(devNames);
    if (size < sizeof(DEVNAMES))
        return false;
    const char* block = static_cast<const char*>(GlobalLock(devNames));
    if (!block)
        return false;
    DEVNAMES names;
    std::memcpy(&names, block, sizeof names);
    const bool ok = textAt(block, size, names.wDriverOffset, driver) &&
                    textAt(block, size, names.wDeviceOffset, device) &&
                    textAt(block, size, names.wOutputOffset, output);
    GlobalUnlock(devNames);
    return ok;
}

HGLOBAL makeDevMode(const PrinterSetup& printer, SHORT paper)
{
    // A paper without a known name, such as 0, is replaced by the printer's own.
    if (paperName(paper).empty())
        paper = printer.paper;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    DEVMODEA* mode = static_cast<DEVMODEA*>(GlobalLock(block));
    // Covers a failed allocation as well as a failed lock.
    if (!mode) {
        GlobalFree(block);
        return 0;
    }
    // The record holds 31 bytes of the name; DEVNAMES keeps all of it.
    std::strncpy(mode->dmDeviceName, printer.name.c_str(), CCHDEVICENAME - 1);
    mode->dmSpecVersion = DM_SPECVERSION;
    mode->dmSize = WORD(sizeof(DEVMODEA));
    mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                     DM_COLOR | DM_YRESOLUTION;
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmPaperSize = paper;
    double w = 0, h = 0;
    paperSizeMm(paper, w, h);
    // The record counts tenths of a millimetre; adding 0.5 rounds to the nearest, so a width of
    // 215.9 mm gives 2159.
    mode->dmPaperWidth = SHORT(w * 10 + 0.5);
    mode->dmPaperLength = SHORT(h * 10 + 0.5);
    mode->dmScale = 100;
    mode->dmCopies = 1;
    mode->dmPrintQuality = SHORT(printer.dpi);
    mode->dmYResolution = SHORT(printer.dpi);
    mode->dmColor = DMCOLOR_COLOR;
    GlobalUnlock(block);
    return block;
}

HGLOBAL makeDevNames(const PrinterSetup& printer)
{
    // The header comes first, then the three texts, each with its NUL. With an 8-byte header and
    // the name "Laser", the driver is at 8, the device at 17 and the output at 23, 28 bytes in
    // all.
    const std::size_t driverAt = sizeof(DEVNAMES);
    const std::size_t deviceAt = driverAt + sizeof kDriver;
    const std::size_t outputAt = deviceAt + printer.name.size() + 1;
    const std::size_t size = outputAt + sizeof kOutput;
    // The offsets are stored as 16-bit words, so a larger block could not be described.
    if (size > 0xFFFF)
        return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    char* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    const DEVNAMES names{WORD(driverAt), WORD(deviceAt), WORD(outputAt), WORD(printer.isDefault ? DN_DEFAULTPRN : 0)};
    std::memcpy(p, &names, sizeof names);
    std::memcpy(p + driverAt, kDriver, sizeof kDriver);
    std::memcpy(p + deviceAt, printer.name.c_str(), printer.name.size() + 1);
    std::memcpy(p + outputAt, kOutput, sizeof kOutput);
    GlobalUnlock(block);
    return block;
}

namespace {

// The device mode of a block, or false when it holds none.
bool readDevMode(HGLOBAL devMode, DEVMODEA& mode)
{
    if (!devMode || GlobalSize(devMode) < sizeof(DEVMODEA))
        return false;
    const void* p = GlobalLock(devMode);
    if (!p)
        return false;
    std::memcpy(&mode, p, sizeof mode);
    GlobalUnlock(devMode);
    return true;
}

}  // namespace

// The names are required, but the mode is optional: without a readable one the DC is made with a
// null mode. The caller owns the returned DC.
HDC createDCFromSetup(HGLOBAL devNames, HGLOBAL devMode)
{
    std::string driver, device, output;
    if (!readDevNames(devNames, driver, device, output))
        return 0;
    DEVMODEA mode{};
    const bool haveMode = readDevMode(devMode, mode);
    return CreateDCA(driver.c_str(), device.c_str(), output.c_str(), haveMode ? &mode : nullptr);
}

namespace commdlg {
namespace {

// The setup dialog: the printer and its paper.
class TPrintSetupForm : public TForm {
public:
    // Expects printer to be an index into printers, as the list is filled in the same order and
    // printer() returns its index.
    TPrintSetupForm(const std::vector<PrinterSetup>& printers, std::size_t printer, SHORT paper)
        : TForm(nullptr), m_printers(printers)
    {
        SetCaption("Druckereinrichtung");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        // The frame is known once the window is there.
        GetHandle();
        SetClientWidth(320);
        SetClientHeight(120);
        label("Drucker:", 12, 16);
        m_printer = new TIdComboBox(this, IDC_PRINTER_NAME);
        m_printer->SetParent(this);
        m_printer->SetStyle(csDropDownList);
        m_printer->SetBounds(100, 12, 208, 22);
        for (const PrinterSetup& p : printers)
            m_printer->GetItems()->Add(p.name.c_str());
        m_printer->SetItemIndex(int(printer));
        // Connected after the first selection, because printerChanged() uses m_paper, which does
        // not exist yet.
        m_printer->OnChange = TNotifyEvent(this, &TPrintSetupForm::printerChanged);
        label("Papierformat:", 12, 48);
        m_paper = new TIdComboBox(this, IDC_PRINTER_PAPER);
        m_paper->SetParent(this);
        m_paper->SetStyle(csDropDownList);
        m_paper->SetBounds(100, 44, 208, 22);
        // Only these three papers are offered.
        for (SHORT p : {DMPAPER_A4, DMPAPER_A5, DMPAPER_LETTER})
            m_paper->GetItems()->Add(paperName(p).c_str());
        selectPaper(paper);
        button("OK", IDOK, mrOk, 148);
        button("Abbrechen", IDCANCEL, mrCancel, 232);
    }

    // No selection counts as the first printer, which keeps the index usable as long as the list
    // is not empty.
    std::size_t printer() const { return std::size_t(std::max(0, m_printer->GetItemIndex())); }
    SHORT paper() const
    {
        // A4 is the fallback when the selected text sets no other paper.
        SHORT p = DMPAPER_A4;
        paperByName(m_paper->GetText().c_str(), p);
        return p;
    }

private:
    void label(const char* text, int x, int y)
    {
        TLabel* l = new TLabel(this);
        l->SetParent(this);
        l->SetCaption(text);
        l->SetLeft(x);
        l->SetTop(y);
    }
    void button(const char* text, int id, TModalResult result, int x)
    {
        auto* b = new TIdControl<TButton>(this, id);
        b->SetParent(this);
        b->SetCaption(text);
        b->SetBounds(x, 84, 76, 25);
        b->SetModalResult(result);
        b->SetDefault(id == IDOK);
        b->SetCancel(id == IDCANCEL);
    }
    void selectPaper(SHORT paper) { m_paper->SetItemIndex(m_paper->indexOf(paperName(paper))); }
    // Another printer starts with its own paper.
    void printerChanged(TObject*) { selectPaper(m_printers[printer()].paper); }

    // Own copy, in the order of the printer list, so that printerChanged() can look up the paper
    // by index.
    std::vector<PrinterSetup> m_printers;
    TIdComboBox* m_printer = nullptr;
    TIdComboBox* m_paper = nullptr;
};

}  // namespace
}  // namespace commdlg

}  // namespace plat

BOOL PrintDlgA(PRINTDLGA* dialog)
{
    using namespace plat;
    setCommDlgError(0);
    if (!dialog || dialog->lStructSize != sizeof(PRINTDLGA)) {
        setCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    const std::vector<PrinterSetup> printers = printerList();
    if (printers.empty()) {
        setCommDlgError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    // Without a printer marked as default, the first one is taken.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (printers[i].isDefault)
            chosen = i;
    SHORT paper = printers[chosen].paper;

    if (dialog->Flags & PD_RETURNDEFAULT) {
        // The default setup is returned in new blocks, so the caller must not pass any of its own.
        if (dialog->hDevMode || dialog->hDevNames) {
            setCommDlgError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
    } else {
        // The setup given chooses where the dialog starts.
        std::string driver, device, output;
        // The printer is matched by name without regard to case; one that is no longer listed
        // leaves the default printer chosen.
        if (dialog->hDevNames && readDevNames(dialog->hDevNames, driver, device, output))
            for (std::size_t i = 0; i < printers.size(); ++i)
                if (equalNoCase(printers[i].name, device))
                    chosen = i, paper = printers[i].paper;
        DEVMODEA mode{};
        // Comes after the printer, so the mode's paper wins over the printer's own: a printer set
        // to A4 with a mode for A5 starts at A5. The paper counts only if the mode marks it as
        // valid and its name is known.
        if (readDevMode(dialog->hDevMode, mode) && (mode.dmFields & DM_PAPERSIZE) && !paperName(mode.dmPaperSize).empty())
            paper = mode.dmPaperSize;
        commdlg::TPrintSetupForm form(printers, chosen, paper);
        if (form.ShowModal() != mrOk)
            return FALSE;
        chosen = form.printer();
        paper = form.paper();
    }

    const HGLOBAL devMode = makeDevMode(printers[chosen], paper);
    const HGLOBAL devNames = makeDevNames(printers[chosen]);
    // Either block may have failed alone, so both are released.
    if (!devMode || !devNames) {
        GlobalFree(devMode);
        GlobalFree(devNames);
        setCommDlgError(CDERR_MEMALLOCFAILURE);
        return FALSE;
    }
    HDC dc = 0;
    if (dialog->Flags & PD_RETURNDC) {
        dc = createDCFromSetup(devNames, devMode);
        if (!dc) {
            GlobalFree(devMode);
            GlobalFree(devNames);
            setCommDlgError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    // Nothing can fail from here on, so the caller's old blocks can go; freeing them earlier would
    // leave dangling handles in the record after an error.
    if (dialog->hDevMode)
        GlobalFree(dialog->hDevMode);
    if (dialog->hDevNames)
        GlobalFree(dialog->hDevNames);
    dialog->hDevMode = devMode;
    dialog->hDevNames = devNames;
    // Set to 0 when no DC was asked for.
    dialog->hDC = dc;
    if (!(dialog->Flags & PD_RETURNDEFAULT))
        dialog->nCopies = 1;
    return TRUE;
}
