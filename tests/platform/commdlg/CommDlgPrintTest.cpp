/*
 * Checks the print dialog, the setup blocks it hands out, the printer object and the font dialog.
 * Print tests describe their printers through a printers.ini written by writeIni() and collect
 * output in a spool folder under a scratch directory. PrintSetup owns the handles that PrintDlgA
 * returns and can carry them from one call into the next. Font tests fill one LOGFONTA and
 * CHOOSEFONTA pair in SetUp(), and run() scripts the dialog that changes them. Expected pixel
 * sizes follow from paper or point size and resolution.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/ScratchDir.h"
#include "CommDlgFont.h"
#include "CommDlgPrint.h"
#include "PlatDialog.h"
#include "PlatDir.h"
#include "PlatGdi.h"
#include "PlatModal.h"
#include "VclPrinters.h"

namespace {

class PrinterEnv : public ::testing::Test {
protected:
    // Must stay the first member, since data and spool take their paths from it.
    ghtest::ScratchDir dir;
    ghtest::ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    ghtest::ScopedEnv spool{"GLIMMERHAUS_SPOOL_DIR", dir / "spool"};

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is written before the next call looks for printers.
    void writeIni(const std::string& text) const
    {
        std::ofstream(plat::windowsDir() + "/printers.ini", std::ios::binary) << text;
    }
};

class CommDlgPrint : public PrinterEnv {};

// Frees what a print dialog handed out.
struct PrintSetup {
    // Zeroed, so a dialog that fails leaves null handles for the destructor and for the tests to
    // check.
    PRINTDLGA pd{};
    explicit PrintSetup(DWORD flags)
    {
        pd.lStructSize = sizeof pd;
        pd.Flags = flags;
    }
    ~PrintSetup()
    {
        if (pd.hDC)
            DeleteDC(pd.hDC);
        GlobalFree(pd.hDevMode);
        GlobalFree(pd.hDevNames);
    }
    // Copies the record out while the block is locked, so the result stays valid after the unlock.
    // Needs an hDevMode that a successful call has filled.
    DEVMODEA mode() const
    {
        DEVMODEA m{};
        std::memcpy(&m, GlobalLock(pd.hDevMode), sizeof m);
        GlobalUnlock(pd.hDevMode);
        return m;
    }
};

TEST_F(CommDlgPrint, ReturnDefaultGivesTheDefaultPrintersSetupAndDC)
{
    // Taken before the setup exists; the inner block destroys it before the second count, so a
    // block left behind would show as a difference.
    const std::size_t blocks = plat::globalMemoryBlockCount();
    {
        PrintSetup s(PD_RETURNDEFAULT | PD_RETURNDC);
        ASSERT_TRUE(PrintDlgA(&s.pd));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // DEVNAMES: three offsets that name driver, printer and output.
        ASSERT_GE(GlobalSize(s.pd.hDevNames), sizeof(DEVNAMES));
        // The offsets count from the start of the block, so the strings are read through this
        // pointer while the lock is held.
        const char* names = static_cast<const char*>(GlobalLock(s.pd.hDevNames));
        DEVNAMES dn;
        std::memcpy(&dn, names, sizeof dn);
        EXPECT_STREQ(names + dn.wDeviceOffset, "PDF-Drucker");
        EXPECT_STREQ(names + dn.wDriverOffset, "winspool");
        EXPECT_STREQ(names + dn.wOutputOffset, "PDF:");
        EXPECT_EQ(dn.wDefault, DN_DEFAULTPRN);
        GlobalUnlock(s.pd.hDevNames);
        const DEVMODEA m = s.mode();
        EXPECT_STREQ(m.dmDeviceName, "PDF-Drucker");
        EXPECT_EQ(m.dmSize, sizeof(DEVMODEA));
        EXPECT_EQ(m.dmPaperSize, DMPAPER_A4);
        EXPECT_EQ(m.dmPrintQuality, 300);
        EXPECT_EQ(m.dmYResolution, 300);
        EXPECT_TRUE(m.dmFields & DM_PAPERSIZE);
        EXPECT_EQ(GetDeviceCaps(s.pd.hDC, LOGPIXELSY), 300);
        // A4 is 210 x 297 mm: 210 / 25.4 * 300 gives 2480 dots and 297 / 25.4 * 300 rounds to
        // 3508.
        EXPECT_EQ(GetDeviceCaps(s.pd.hDC, HORZRES), 2480);
        EXPECT_EQ(GetDeviceCaps(s.pd.hDC, VERTRES), 3508);
        // The kept setup makes the same DC again.
        const HDC again = plat::createDCFromSetup(s.pd.hDevNames, s.pd.hDevMode);
        EXPECT_EQ(GetDeviceCaps(again, VERTRES), 3508);
        DeleteDC(again);
    }
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocks);
}

TEST_F(CommDlgPrint, FailuresSayWhyAndHandOutNothing)
{
    {
        // Handles given with PD_RETURNDEFAULT are refused.
        PrintSetup s(PD_RETURNDEFAULT);
        // The destructor of s frees this block, as it does with handles from a dialog.
        s.pd.hDevNames = GlobalAlloc(GMEM_MOVEABLE, 16);
        EXPECT_FALSE(PrintDlgA(&s.pd));
        EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
    }
    {
        PrintSetup s(PD_RETURNDEFAULT);
        s.pd.lStructSize = 12;
        EXPECT_FALSE(PrintDlgA(&s.pd));
        EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    }
    // Without this file the test above got PDF-Drucker; a file that has no section defines no
    // printer.
    writeIni("; kein Drucker\n");
    // Covers the silent call and the one that would show a dialog. The second needs no script,
    // because the error comes before any answer is asked for.
    for (DWORD flags : {PD_RETURNDEFAULT | PD_RETURNDC, PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION}) {
        PrintSetup s(flags);
        EXPECT_FALSE(PrintDlgA(&s.pd));
        EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
        EXPECT_EQ(s.pd.hDevMode, 0u);
        EXPECT_EQ(s.pd.hDevNames, 0u);
        EXPECT_EQ(s.pd.hDC, 0u);
    }
}

TEST_F(CommDlgPrint, SetupDialogChoosesPrinterAndPaper)
{
    // Klein gives no Dpi and gets 300: A5, 148 x 210 mm, becomes 1748 x 2480 dots.
    writeIni("[PDF-Drucker]\nDefault=1\n[Klein]\nPaper=A5\n");
    PrintSetup s(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION);
    {
        // Another printer brings its own paper.
        plat::ScopedModalScript script(
            {{plat::ModalAction::typeText(IDC_PRINTER_NAME, "Klein"), plat::ModalAction::click(IDOK)}});
        ASSERT_TRUE(PrintDlgA(&s.pd));
        // Nothing left over proves that the dialog really ran and used up the answer.
        EXPECT_EQ(script.left(), 0u);
    }
    EXPECT_EQ(GetDeviceCaps(s.pd.hDC, HORZRES), 1748);
    EXPECT_EQ(GetDeviceCaps(s.pd.hDC, VERTRES), 2480);
    EXPECT_EQ(s.mode().dmPaperSize, DMPAPER_A5);
    // Set to 0 so that the destructor does not delete the DC a second time and the next call
    // starts without one.
    DeleteDC(std::exchange(s.pd.hDC, 0u));

    // Given the kept setup the dialog starts at it; a paper changed there
    // comes back, the printer stays.
    {
        // hDevMode and hDevNames still hold Klein from the first call, and only the paper is typed
        // here. Letter is 8.5 inches wide, 8.5 * 300 = 2550 dots.
        plat::ScopedModalScript script(
            {{plat::ModalAction::typeText(IDC_PRINTER_PAPER, "Letter"), plat::ModalAction::click(IDOK)}});
        ASSERT_TRUE(PrintDlgA(&s.pd));
    }
    std::string driver, device, output;
    ASSERT_TRUE(plat::readDevNames(s.pd.hDevNames, driver, device, output));
    EXPECT_EQ(device, "Klein");
    EXPECT_EQ(s.mode().dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(GetDeviceCaps(s.pd.hDC, HORZRES), 2550);
    DeleteDC(std::exchange(s.pd.hDC, 0u));

    // Cancel changes nothing; an unknown name chooses nothing.
    const HGLOBAL mode = s.pd.hDevMode, names = s.pd.hDevNames;
    {
        // The A4 typed here must not reach the kept DEVMODE, which is still Letter after the
        // cancel.
        plat::ScopedModalScript script({{plat::ModalAction::typeText(IDC_PRINTER_NAME, "Gibt es nicht"),
                                         plat::ModalAction::typeText(IDC_PRINTER_PAPER, "A4"),
                                         plat::ModalAction::click(IDCANCEL)}});
        EXPECT_FALSE(PrintDlgA(&s.pd));
    }
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Same handles and, below, same paper: neither the blocks nor their contents were replaced.
    EXPECT_EQ(s.pd.hDevMode, mode);
    EXPECT_EQ(s.pd.hDevNames, names);
    EXPECT_EQ(s.pd.hDC, 0u);
    EXPECT_EQ(s.mode().dmPaperSize, DMPAPER_LETTER);
}

TEST_F(CommDlgPrint, DevNamesAreCheckedAgainstTheirBlock)
{
    std::string a, b, c;
    EXPECT_FALSE(plat::readDevNames(0, a, b, c));
    // An offset past the block, and a name without its end.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    char* p = static_cast<char*>(GlobalLock(block));
    // The four words of DEVNAMES take 8 bytes, so strings can start at 8. Offsets 8 and 9 lie in
    // the zeroed rest and are valid; 200 is past the 16 bytes.
    const DEVNAMES outside{8, 9, 200, 0};
    std::memcpy(p, &outside, sizeof outside);
    EXPECT_FALSE(plat::readDevNames(block, a, b, c));
    // All three offsets are now inside, but bytes 8 to 15 are filled with x, so a reader looking
    // for the end would run out of the block.
    const DEVNAMES unterminated{8, 9, 10, 0};
    std::memcpy(p, &unterminated, sizeof unterminated);
    std::memset(p + 8, 'x', 8);
    EXPECT_FALSE(plat::readDevNames(block, a, b, c));
    // One zero in the last byte ends all three strings, which overlap: 7, 6 and 5 characters long.
    p[15] = 0;
    EXPECT_TRUE(plat::readDevNames(block, a, b, c));
    // Names that read well are not enough for a DC: these are just runs of x, and no DEVMODE comes
    // with them.
    EXPECT_EQ(plat::createDCFromSetup(block, 0), 0u);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(CommDlgPrint, PrinterObjectListsPrintersAndPrintsDocuments)
{
    // Without printers the list is empty, which is how the print commands
    // decide that there is none.
    writeIni("");
    TPrinter empty;
    EXPECT_EQ(empty.GetPrinters()->GetCount(), 0);
    EXPECT_EQ(empty.GetPrinterIndex(), -1);
    EXPECT_THROW(empty.GetHandle(), EPrinter);
    EXPECT_EQ(Printer()->GetPrinters()->GetCount(), 0);

    // Default=1 stands in the second section, hence index 1. At 72 dpi A5 is 148 / 25.4 * 72 = 420
    // dots wide and A4 is 595 x 842.
    writeIni("[Erster]\nDpi=72\n[Zweiter]\nDpi=72\nPaper=A5\nDefault=1\n");
    TPrinter printer;
    ASSERT_EQ(printer.GetPrinters()->GetCount(), 2);
    EXPECT_EQ(printer.GetPrinterIndex(), 1);
    EXPECT_EQ(printer.GetPageWidth(), 420);
    printer.SetPrinterIndex(0);
    EXPECT_EQ(printer.GetPageWidth(), 595);
    EXPECT_EQ(printer.GetPageHeight(), 842);
    // Two printers allow the indices 0 and 1, so the count itself is the first one refused.
    EXPECT_THROW(printer.SetPrinterIndex(2), EPrinter);

    printer.SetTitle("Zwei Seiten");
    printer.BeginDoc();
    printer.GetCanvas()->FillRect(TRect(0, 0, 10, 10));
    // BeginDoc opened page 1, so this makes page 2.
    printer.NewPage();
    EXPECT_EQ(printer.GetPageNumber(), 2);
    printer.EndDoc();
    // The title becomes the file name, and both pages end up in one file.
    EXPECT_EQ(ghtest::folderListing(dir / "spool"), "Zwei Seiten.pdf");

    printer.SetTitle("Verworfen");
    printer.BeginDoc();
    // Ends the document without output: the listing still shows just the earlier file, and EndDoc
    // then throws because no document is open.
    printer.Abort();
    EXPECT_TRUE(printer.GetAborted());
    EXPECT_EQ(ghtest::folderListing(dir / "spool"), "Zwei Seiten.pdf");
    EXPECT_THROW(printer.EndDoc(), EPrinter);

    // The printer exists and is found, but starting a document on it fails; the object must not
    // stay in the printing state afterwards.
    writeIni("[Erster]\nDpi=72\nFailStartDoc=1\n");
    TPrinter failing;
    EXPECT_THROW(failing.BeginDoc(), EPrinter);
    EXPECT_FALSE(failing.GetPrinting());
}

// ---- the font dialog ---------------------------------------------------------

class CommDlgFont : public ::testing::Test {
protected:
    LOGFONTA font{};
    CHOOSEFONTA cf{};

    // Also called by tests to start afresh. It assigns just the fields named here; others, such as
    // lfUnderline, rgbColors or the size limits, keep their values from the run before.
    void SetUp() override
    {
        // Negative heights give the character height in pixels; at 96 dpi, 13 pixels are 9.75
        // points.
        font.lfHeight = -13;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(font.lfFaceName, "Arial");
        cf.lStructSize = sizeof cf;
        cf.lpLogFont = &font;
        cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCALABLEONLY;
        cf.nFontType = SCREEN_FONTTYPE;
    }
    // The script lives until ChooseFontA has returned; results are read from font and cf, which
    // the dialog changes in place.
    BOOL run(plat::ModalAnswer steps)
    {
        plat::ScopedModalScript script({std::move(steps)});
        return ChooseFontA(&cf);
    }
};

TEST_F(CommDlgFont, OkGivesTheChosenFaceSizeAndEffects)
{
    ASSERT_TRUE(run({plat::ModalAction::typeText(IDC_FONT_FACE, "Arial Black"),
                     plat::ModalAction::typeText(IDC_FONT_SIZE, "12"), plat::ModalAction::click(IDC_FONT_UNDERLINE),
                     plat::ModalAction::typeText(IDC_FONT_COLOR, "Rot"), plat::ModalAction::click(IDOK)}));
    EXPECT_STREQ(font.lfFaceName, "Arial Black");
    // 12 points * 96 / 72 = 16 pixels, while iPointSize below counts tenths of a point and gives
    // 120.
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | REGULAR_FONTTYPE);
}

TEST_F(CommDlgFont, StartsFromTheLogFontAndCancelChangesNothing)
{
    font.lfHeight = -20;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    font.lfStrikeOut = 1;
    // Lower case on purpose: the face is matched regardless of case and comes back in the spelling
    // of the font list.
    std::strcpy(font.lfFaceName, "times new roman");
    cf.rgbColors = RGB(0, 0, 128);
    const LOGFONTA before = font;
    // Both entries differ from the starting font, so a dialog that wrote before OK would be
    // noticed.
    ASSERT_FALSE(run({plat::ModalAction::typeText(IDC_FONT_SIZE, "30"),
                      plat::ModalAction::typeText(IDC_FONT_STYLE, "Standard"), plat::ModalAction::click(IDCANCEL)}));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Compares the whole record, including the bytes behind the end of the face name.
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 128));

    // OK straight away gives the font it started with.
    ASSERT_TRUE(run({plat::ModalAction::click(IDOK)}));
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfStrikeOut, 1);
    // 20 pixels * 72 / 96 = 15 points, in tenths 150.
    EXPECT_EQ(cf.iPointSize, 150);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 128));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

TEST_F(CommDlgFont, SizesOutsideTheRulesAndOddColoursAreKept)
{
    const struct {
        const char* typed;
        DWORD extraFlags;
        // "10,5" uses a decimal comma: 10.5 * 96 / 72 = 14. Text that is no size, and 0, keep the
        // starting 13 pixels. 40 exceeds nSizeMax and is cut to 12 points, 16 pixels.
        LONG height;
    } cases[] = {{"10,5", 0, -14}, {"abc", 0, -13}, {"", 0, -13}, {"0", 0, -13}, {"40", CF_LIMITSIZE, -16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous pass changed the height and perhaps added CF_LIMITSIZE; both are reset
        // here. The limits set below have no effect without that flag.
        SetUp();
        cf.Flags |= c.extraFlags;
        cf.nSizeMin = 8;
        cf.nSizeMax = 12;
        ASSERT_TRUE(run({plat::ModalAction::typeText(IDC_FONT_SIZE, c.typed), plat::ModalAction::click(IDOK)}));
        EXPECT_EQ(font.lfHeight, c.height);
    }
    // A colour of none of the sixteen survives OK.
    SetUp();
    cf.rgbColors = RGB(12, 34, 56);
    ASSERT_TRUE(run({plat::ModalAction::click(IDOK)}));
    EXPECT_EQ(cf.rgbColors, RGB(12, 34, 56));
    // Without CF_EFFECTS neither colour nor underline is given.
    SetUp();
    cf.Flags &= ~CF_EFFECTS;
    // Set beforehand so that the 0 after OK shows the dialog cleared it, while the colour keeps
    // its value.
    font.lfUnderline = 1;
    cf.rgbColors = RGB(1, 2, 3);
    ASSERT_TRUE(run({plat::ModalAction::click(IDOK)}));
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(cf.rgbColors, RGB(1, 2, 3));
}

TEST_F(CommDlgFont, RefusesARecordWithoutItsFont)
{
    // Each half spoils one field and leaves the other right, so the error code can be traced to
    // it. No script is needed, as both calls fail before a dialog opens.
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    cf.lpLogFont = &font;
    cf.lStructSize = 4;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

}  // namespace
