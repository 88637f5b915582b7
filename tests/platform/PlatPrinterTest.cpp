/*
 * Exercises the printer device context from the printer table to the finished PDF. A typical test
 * writes printers.ini, or leaves it out to get the built-in printer, opens a DC on a section by
 * name, draws on its page raster with ordinary GDI calls and ends the document, which must turn up
 * as one PDF in the spool folder. The calls have a fixed order: StartDocA, then StartPage and
 * EndPage for each page, then EndDoc; AbortDoc or deleting the DC gives the document up. The last
 * test covers the writer's number format alone.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "PlatBitmap.h"
#include "PlatDir.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatPdfWriter.h"
#include "PlatPrinter.h"
#include "PlatText.h"

namespace {

// Keeps data and spool folder of a test inside its own scratch folder. dir is declared first
// because the two variables are built from it; members are destroyed in reverse, so the variables
// go before the folder does.
class PlatPrinter : public ::testing::Test {
protected:
    ghtest::ScratchDir dir;
    ghtest::ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    ghtest::ScopedEnv spool{"GLIMMERHAUS_SPOOL_DIR", dir / "spool"};

    void writeIni(const std::string& text) const
    {
        std::ofstream(plat::windowsDir() + "/printers.ini", std::ios::binary) << text;
    }
    std::string spoolListing() const
    {
        return std::filesystem::exists(dir / "spool") ? ghtest::folderListing(dir / "spool") : "";
    }
    // Prints one page of the DC and ends the document; the job's answer.
    static int printPage(HDC dc, const char* name)
    {
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = name;
        // The first failing call ends the chain, so no page is started without a document; a
        // document already open then stays open on the DC.
        if (StartDocA(dc, &info) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0)
            return SP_ERROR;
        return EndDoc(dc);
    }
};

// The pixels of the raster rows [y0, y1) that are not white, as their rows.
std::vector<int> inkRows(HDC dc, int x0, int x1, int y0, int y1)
{
    // A row is entered once, at its first inked pixel, so front() and back() are the topmost and
    // lowest inked rows. A pixel outside the raster reads CLR_INVALID, which the mask turns into
    // white.
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(PlatPrinter, PrinterTableComesFromTheIniOrIsTheBuiltInOne)
{
    // Without the file: one default printer, A4 at 300 dpi, spooling below
    // the variable's folder.
    std::vector<plat::PrinterSetup> list = plat::printerList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "PDF-Drucker");
    EXPECT_TRUE(list[0].isDefault);
    EXPECT_EQ(list[0].paper, DMPAPER_A4);
    EXPECT_EQ(list[0].dpi, 300);
    EXPECT_EQ(list[0].folder, dir / "spool");

    // The sections mix good and bad values: a5 in small letters is still known, Dpi=5000 is not
    // taken, and two sections claim to be the default.
    writeIni("[Erster]\nPaper=Letter\nDpi=150\n\n[Zweiter]\nPaper=a5\nDefault=1\nFailStartPage=1\n"
             "[Dritter]\nPaper=A3\nDpi=5000\nDefault=1\nFailStartDoc=1\n");
    list = plat::printerList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].paper, DMPAPER_LETTER);
    EXPECT_EQ(list[0].dpi, 150);
    EXPECT_FALSE(list[0].isDefault);
    EXPECT_EQ(list[1].paper, DMPAPER_A5);
    EXPECT_TRUE(list[1].isDefault);
    EXPECT_TRUE(list[1].failStartPage);
    // Unknown paper and an out-of-range dpi fall back; only the first
    // Default counts.
    EXPECT_EQ(list[2].paper, DMPAPER_A4);
    EXPECT_EQ(list[2].dpi, 300);
    EXPECT_FALSE(list[2].isDefault);
    EXPECT_TRUE(list[2].failStartDoc);
    plat::PrinterSetup p;
    ASSERT_TRUE(plat::defaultPrinter(p));
    EXPECT_EQ(p.name, "Zweiter");
    // dritter finds [Dritter]: case does not matter in a name.
    EXPECT_TRUE(plat::findPrinter("dritter", p));
    EXPECT_FALSE(plat::findPrinter("Vierter", p));

    // Without a Default key the first section is the default.
    writeIni("[A]\n[B]\n");
    ASSERT_TRUE(plat::defaultPrinter(p));
    EXPECT_EQ(p.name, "A");

    // A file with no section means no printer at all.
    writeIni("; keine Drucker\n");
    EXPECT_TRUE(plat::printerList().empty());
    EXPECT_FALSE(plat::defaultPrinter(p));
    // The built-in printer stands in only for a missing file, so its name opens nothing here.
    EXPECT_EQ(CreateDCA("winspool", "PDF-Drucker", nullptr, nullptr), 0u);
}

TEST_F(PlatPrinter, FolderKeyAppliesWithoutTheSpoolVariable)
{
    // Overrides the fixture's variable until the end of the test, so that the Folder key decides.
    ghtest::ScopedEnv none("GLIMMERHAUS_SPOOL_DIR", "");
    writeIni("[Eigen]\nFolder=" + (dir / "own") + "\n[Relativ]\nFolder=Ablage\n[Ohne]\n");
    const std::vector<plat::PrinterSetup> list = plat::printerList();
    ASSERT_EQ(list.size(), 3u);
    // An absolute folder is taken as it is, a relative one lies below windowsDir(), and without
    // the key the folder is Drucker there.
    EXPECT_EQ(list[0].folder, dir / "own");
    EXPECT_EQ(list[1].folder, plat::windowsDir() + "/Ablage");
    EXPECT_EQ(list[2].folder, plat::windowsDir() + "/Drucker");
}

TEST_F(PlatPrinter, DeviceCapsDescribeThePageRaster)
{
    writeIni("[PDF-Drucker]\n[Klein]\nPaper=A5\n[Brief]\nPaper=Letter\nDpi=150\n");
    // Pixels are the paper size times the dpi, rounded: A4 is 210 x 297 mm, and 297 / 25.4 * 300 =
    // 3507.9 gives 3508. Letter at 150 dpi is 8.5 * 150 = 1275 by 11 * 150 = 1650.
    const struct {
        const char* device;
        int width, height, dpi;
    } cases[] = {{"PDF-Drucker", 2480, 3508, 300}, {"Klein", 1748, 2480, 300}, {"Brief", 1275, 1650, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const HDC dc = CreateDCA("winspool", c.device, nullptr, nullptr);
        ASSERT_NE(dc, 0u);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height);
        // The printable area is the whole sheet, so physical and printable sizes agree and the
        // offsets are 0.
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 0);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
        const int caps = GetDeviceCaps(dc, RASTERCAPS);
        EXPECT_TRUE((caps & RC_STRETCHDIB) && (caps & RC_BITBLT));
        // White at every corner before anything is drawn.
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, c.width - 1, c.height - 1), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, c.width, 0), CLR_INVALID);
        DeleteDC(dc);
    }
    // A device mode's paper wins over the printer's own; one it does not
    // know is ignored.
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // dmPaperSize counts only when dmFields names it.
    mode.dmFields = DM_PAPERSIZE;
    mode.dmPaperSize = DMPAPER_A5;
    HDC dc = CreateDCA(nullptr, "PDF-Drucker", nullptr, &mode);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1748);
    DeleteDC(dc);
    mode.dmPaperSize = 123;
    dc = CreateDCA(nullptr, "PDF-Drucker", nullptr, &mode);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
    DeleteDC(dc);
    EXPECT_EQ(CreateDCA("winspool", "Gibt es nicht", nullptr, nullptr), 0u);
    EXPECT_EQ(CreateDCA("winspool", nullptr, nullptr, nullptr), 0u);
}

TEST_F(PlatPrinter, CompatibleBitmapIsA32BitDibAndDeletingFreesEverything)
{
    // Taken before the DC exists, so the final comparison also covers the raster the DC owns.
    const std::size_t objects = plat::gdiObjectCount();
    const HDC dc = CreateDCA("winspool", "PDF-Drucker", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    const HBITMAP band = CreateCompatibleBitmap(dc, 1000, 16);
    DIBSECTION section{};
    // GetObjectA fills a whole DIBSECTION only for a DIB section; for another bitmap it would
    // return the smaller BITMAP size.
    ASSERT_EQ(GetObjectA(band, sizeof section, &section), int(sizeof section));
    EXPECT_NE(section.dsBm.bmBits, nullptr);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(section.dsBmih.biWidth, 1000);
    EXPECT_EQ(section.dsBmih.biHeight, 16);
    // The raster is the printer's own: it cannot be selected elsewhere.
    EXPECT_EQ(SelectObject(dc, band), 0u);
    DeleteObject(band);
    DeleteDC(dc);
    EXPECT_EQ(plat::gdiObjectCount(), objects);
}

TEST_F(PlatPrinter, FontAtThePrintersResolutionDrawsAsTallAsItsMetrics)
{
    const HDC dc = CreateDCA("winspool", "PDF-Drucker", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    LOGFONTA lf{};
    // Ten points at 300 dpi: 10 * 300 / 72 = 41.67, rounded by MulDiv to 42. A negative height
    // asks for the character height, without the internal leading, which the metrics check below
    // relies on.
    lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ASSERT_EQ(lf.lfHeight, -42);
    std::strcpy(lf.lfFaceName, "Arial");
    const HFONT font = CreateFontIndirectA(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 42);
    SetBkMode(dc, TRANSPARENT);
    const int x = 300, y = 500;
    ASSERT_TRUE(TextOutA(dc, x, y, "Hg", 2));
    const std::vector<int> rows = inkRows(dc, x, x + 200, y - 20, y + tm.tmHeight + 20);
    ASSERT_FALSE(rows.empty());
    // The ink stays inside the cell the metrics give and spans from the cap
    // height down into the descent.
    EXPECT_GE(rows.front(), y);
    EXPECT_LT(rows.back(), y + tm.tmHeight);
    // H has to start within 42 / 4 = 10 rows below the internal leading, while g has to reach
    // below the baseline at tmAscent.
    EXPECT_LE(rows.front(), y + tm.tmInternalLeading + 42 / 4);
    EXPECT_GT(rows.back(), y + tm.tmAscent);
    EXPECT_GE(rows.back() - rows.front() + 1, 42 * 8 / 10);
    // A font still selected into a DC must not be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST_F(PlatPrinter, HalftoneBandUnderAnisotropicMappingAveragesBlocks)
{
    const HDC dc = CreateDCA("winspool", "PDF-Drucker", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    // A 4 x 2 band of known pixels, shrunk to 2 x 1 by a mapping of half.
    const HBITMAP band = CreateCompatibleBitmap(dc, 4, 2);
    DIBSECTION section{};
    GetObjectA(band, sizeof section, &section);
    uint32_t* bits = static_cast<uint32_t*>(section.dsBm.bmBits);
    // Bottom-up: memory row 1 is the top row.
    const uint32_t top[4] = {0x000000, 0x0000FF, 0xFF0000, 0xFF0000};
    const uint32_t bottom[4] = {0x000003, 0x0000FF, 0x00FF00, 0x00FF00};
    std::memcpy(bits + 4, top, sizeof top);
    std::memcpy(bits, bottom, sizeof bottom);
    const HDC src = CreateCompatibleDC(dc);
    SelectObject(src, band);
    // HALFTONE asks for the mean of the covered source pixels.
    SetStretchBltMode(dc, HALFTONE);
    SetMapMode(dc, MM_ANISOTROPIC);
    // 300 logical units map to 150 pixels, so the device corner (10, 20) is (20, 40) in logical
    // units and the 4 x 2 blit lands on 2 x 1 pixels.
    SetWindowExtEx(dc, 300, 300, nullptr);
    SetViewportExtEx(dc, 150, 150, nullptr);
    POINT corner{10, 20};
    DPtoLP(dc, &corner, 1);
    EXPECT_EQ(corner.x, 20);
    EXPECT_EQ(corner.y, 40);
    ASSERT_TRUE(BitBlt(dc, corner.x, corner.y, 4, 2, src, 0, 0, SRCCOPY));
    SetMapMode(dc, MM_TEXT);
    // Left block: blue (0 + 255 + 3 + 255) / 4 rounded = 128.
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(0, 0, 128));
    // Red and green are each (255 + 255 + 0 + 0) / 4 = 127.5, rounded up to 128.
    EXPECT_EQ(GetPixel(dc, 11, 20), RGB(128, 128, 0));
    EXPECT_EQ(GetPixel(dc, 12, 20), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 10, 21), RGB(255, 255, 255));
    DeleteDC(src);
    DeleteObject(band);
    DeleteDC(dc);
}

// The first image stream of a PDF file, inflated; empty when there is none.
std::string firstImage(const std::string& pdf, std::string& dict)
{
    const std::size_t at = pdf.find("/Subtype /Image");
    const std::size_t open = pdf.rfind("<<", at);
    const std::size_t close = pdf.find(">>", at);
    if (at == std::string::npos || open == std::string::npos || close == std::string::npos)
        return "";
    dict = pdf.substr(open, close + 2 - open);
    // The length is an object of its own, written after the stream.
    const std::size_t ref = dict.find("/Length ");
    // Turns a reference such as /Length 7 0 R into the object header 7 0 obj, to read the number
    // that follows it.
    const std::string lengthObj = dict.substr(ref + 8, dict.find(' ', ref + 8) - ref - 8) + " 0 obj\n";
    const std::size_t lengthAt = pdf.find(lengthObj);
    if (lengthAt == std::string::npos)
        return "";
    const std::size_t length = std::stoul(pdf.substr(lengthAt + lengthObj.size()));
    const std::size_t data = pdf.find("stream\n", close) + 7;
    // uncompress takes the buffer's capacity in size and leaves the real length there; an image
    // above 16 MiB would fail to inflate.
    std::string out(16u << 20, '\0');
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(pdf.data() + data),
                   uLong(length)) != Z_OK)
        return "";
    out.resize(size);
    return out;
}

TEST_F(PlatPrinter, DocumentBecomesOnePdfHoldingTheRasterWithoutLoss)
{
    writeIni("[Grob]\nPaper=A5\nDpi=72\n");
    const HDC dc = CreateDCA("winspool", "Grob", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    // A5 is 148 x 210 mm: at 72 dpi 419.53 x 595.28, rounded to 420 x 595. The MediaBox below
    // keeps the unrounded points.
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 595);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Urlaub";
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    const RECT r{10, 20, 30, 25};
    const HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    FillRect(dc, &r, red);
    SetPixel(dc, w - 1, h - 1, RGB(1, 2, 3));
    ASSERT_GT(EndPage(dc), 0);
    // The second page starts white again.
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(GetPixel(dc, 15, 22), RGB(255, 255, 255));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteObject(red);
    DeleteDC(dc);

    EXPECT_EQ(spoolListing(), "Urlaub.pdf");
    EXPECT_EQ(plat::lastPrintedFile(), dir / "spool/Urlaub.pdf");
    const std::string pdf = ghtest::readWhole(dir / "spool/Urlaub.pdf");
    EXPECT_EQ(pdf.compare(0, 8, "%PDF-1.4"), 0);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 419.53 595.28]"), std::string::npos);
    EXPECT_EQ(pdf.compare(pdf.size() - 6, 6, "%%EOF\n"), 0);
    std::string dict;
    const std::string image = firstImage(pdf, dict);
    EXPECT_NE(dict.find("/Width 420 /Height 595 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
              std::string::npos);
    ASSERT_EQ(image.size(), std::size_t(w) * h * 3);
    // Three bytes a pixel, top row first and without padding: (10, 20) starts at (20 * 420 + 10) *
    // 3 = 25230.
    auto rgb = [&](int x, int y) {
        const std::size_t i = (std::size_t(y) * w + x) * 3;
        return RGB(BYTE(image[i]), BYTE(image[i + 1]), BYTE(image[i + 2]));
    };
    EXPECT_EQ(rgb(10, 20), RGB(200, 10, 20));
    // Right and bottom of FillRect are exclusive, so (29, 24) is the last red pixel.
    EXPECT_EQ(rgb(29, 24), RGB(200, 10, 20));
    EXPECT_EQ(rgb(30, 24), RGB(255, 255, 255));
    EXPECT_EQ(rgb(w - 1, h - 1), RGB(1, 2, 3));
    // The cross-reference table points at every object.
    const std::size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    // The table starts with xref, a line break and 0, so the object count begins 7 bytes on.
    const std::size_t count = std::stoul(pdf.substr(xref + 7));
    // Entry 0 is the head of the free list and names no object. Each entry takes 20 bytes, its
    // first 10 being the offset.
    for (std::size_t n = 1; n < count; ++n) {
        const std::size_t offset = std::stoul(pdf.substr(xref + 7 + std::to_string(count).size() + 1 + n * 20, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
    }
}

TEST_F(PlatPrinter, FileNamesAreMadeSafeAndNeverReplaceAFile)
{
    writeIni("[Grob]\nDpi=72\n");
    const HDC dc = CreateDCA("winspool", "Grob", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    // The cases build on each other: the second Brief finds the first one's file and becomes Brief
    // (2). In the third, the leading dot and each of / : * ? turn into an underscore, while the
    // inner dot stays.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Brief", "Brief.pdf"},
                 {"Brief", "Brief (2).pdf"},
                 {"../a/b:c*?", "_._a_b_c__.pdf"},
                 {"", "Dokument.pdf"},
                 {".versteckt", "_versteckt.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(printPage(dc, c.name), 0);
        EXPECT_EQ(plat::lastPrintedFile(), dir / "spool/" + c.file);
    }
    EXPECT_EQ(spoolListing(), "Brief (2).pdf Brief.pdf Dokument.pdf _._a_b_c__.pdf _versteckt.pdf");
    DeleteDC(dc);
}

TEST_F(PlatPrinter, AbortFailuresAndMisuseLeaveNoFile)
{
    writeIni("[Grob]\nDpi=72\n[DocFehler]\nDpi=72\nFailStartDoc=1\n[SeitenFehler]\nDpi=72\nFailStartPage=1\n");
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Weg";
    const HDC dc = CreateDCA("winspool", "Grob", nullptr, nullptr);
    // Out of order.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    // AbortDoc drops the document, its temporary file included.
    ASSERT_GT(StartDocA(dc, &info), 0);
    // A refused second StartDocA leaves the open document usable, as the page started next shows.
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(spoolListing(), "");
    // A document without pages is no file.
    ASSERT_GT(StartDocA(dc, &info), 0);
    // The failed EndDoc still closes the document: the next StartDocA succeeds.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(spoolListing(), "");
    // Deleting the DC with a document open drops it too.
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(spoolListing(), "");
    // Not a printer's DC.
    const HDC memory = CreateCompatibleDC(0);
    EXPECT_EQ(StartDocA(memory, &info), SP_ERROR);
    DeleteDC(memory);

    // The failure switches.
    const HDC failDoc = CreateDCA("winspool", "DocFehler", nullptr, nullptr);
    EXPECT_EQ(StartDocA(failDoc, &info), SP_ERROR);
    EXPECT_EQ(StartPage(failDoc), SP_ERROR);
    DeleteDC(failDoc);
    EXPECT_FALSE(std::filesystem::exists(dir / "spool/Weg.pdf"));
    const HDC failPage = CreateDCA("winspool", "SeitenFehler", nullptr, nullptr);
    ASSERT_GT(StartDocA(failPage, &info), 0);
    EXPECT_EQ(StartPage(failPage), SP_ERROR);
    // The document opened but never got a page, so it ends like the empty one above.
    EXPECT_EQ(EndDoc(failPage), SP_ERROR);
    DeleteDC(failPage);
    EXPECT_EQ(spoolListing(), "");
}

TEST_F(PlatPrinter, FolderThatCannotHoldTheFileFailsStartDoc)
{
    // A plain file where a parent folder is needed, so the spool folder cannot be created.
    const std::string blocker = dir.write("eine-datei", "x");
    ghtest::ScopedEnv into("GLIMMERHAUS_SPOOL_DIR", blocker + "/drunter");
    const HDC dc = CreateDCA("winspool", "PDF-Drucker", nullptr, nullptr);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Nichts";
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
    DeleteDC(dc);
}

TEST(PlatPdfWriter, NumbersIgnoreTheLocaleAndKeepTwoDecimals)
{
    // Two decimals at most, rounded, with trailing zeros and a bare point dropped: 0.004 becomes
    // 0.00 and then 0.
    const struct {
        double value;
        const char* text;
    } cases[] = {{595.2756, "595.28"}, {841.8898, "841.89"}, {612, "612"}, {0.5, "0.5"}, {-3.25, "-3.25"},
                 {0.004, "0"}};
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed the call changes nothing, and the cases still run under
    // the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases)
        EXPECT_EQ(plat::PdfWriter::number(c.value), c.text) << c.value;
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
