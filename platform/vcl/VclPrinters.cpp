// The printer object.

#include "VclPrinters.h"

#include "PlatGdi.h"

TPrinter::TPrinter() : m_printers(new TStringList), m_canvas(new TCanvas) {}

TPrinter::~TPrinter()
{
    // A document still open is aborted first, because releaseDC deletes the DC its job runs on.
    if (m_printing)
        AbortDoc(m_dc);
    // This comes before the canvas is deleted, since releaseDC still detaches the DC from it.
    releaseDC();
    delete m_canvas;
    delete m_printers;
}

TStrings* TPrinter::GetPrinters()
{
    m_printers->Clear();
    for (const plat::PrinterSetup& p : plat::printerList())
        m_printers->Add(p.name.c_str());
    return m_printers;
}

int TPrinter::GetPrinterIndex()
{
    const std::vector<plat::PrinterSetup> printers = plat::printerList();
    // An index the list no longer covers counts as not chosen: with m_index 2 and two printers
    // left, 2 < 2 fails and the default printer is looked up. m_index itself is kept.
    if (m_index >= 0 && std::size_t(m_index) < printers.size())
        return m_index;
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (printers[i].isDefault)
            return int(i);
    return -1;
}

void TPrinter::SetPrinterIndex(int index)
{
    if (m_printing)
        throw EPrinter("Während des Druckens kann der Drucker nicht gewechselt werden");
    const int count = GetPrinters()->GetCount();
    if (index < -1 || index >= count)
        throw EPrinter("Der gewählte Drucker ist ungültig");
    // The DC belongs to the printer chosen before; without it GetHandle opens a new one for the
    // new choice.
    if (index != m_index)
        releaseDC();
    m_index = index;
}

HDC TPrinter::GetHandle()
{
    // The DC is kept until releaseDC, so the printer list is not read again while one is open.
    if (m_dc)
        return m_dc;
    const int index = GetPrinterIndex();
    TStrings* names = GetPrinters();
    if (index < 0 || index >= names->GetCount())
        throw EPrinter("Der gewählte Drucker ist ungültig");
    m_dc = CreateDCA("winspool", names->Get(index).c_str(), nullptr, nullptr);
    if (!m_dc)
        throw EPrinter("Der gewählte Drucker ist ungültig");
    m_canvas->SetHandle(m_dc);
    return m_dc;
}

TCanvas* TPrinter::GetCanvas()
{
    // Called for its effect: it opens the DC and attaches it to the canvas.
    GetHandle();
    return m_canvas;
}

int TPrinter::GetPageWidth()
{
    return GetDeviceCaps(GetHandle(), HORZRES);
}

int TPrinter::GetPageHeight()
{
    return GetDeviceCaps(GetHandle(), VERTRES);
}

void TPrinter::requirePrinting(const char* what) const
{
    if (!m_printing)
        throw EPrinter(AnsiString(what) + ": Drucker druckt gerade nicht");
}

void TPrinter::BeginDoc()
{
    if (m_printing)
        throw EPrinter("Drucken läuft bereits");
    const HDC dc = GetHandle();
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = m_title.c_str();
    if (StartDocA(dc, &info) <= 0)
        throw EPrinter("Der Druckauftrag kann nicht begonnen werden");
    // The job has started here but m_printing is still false, so Abort would throw in
    // requirePrinting; AbortDoc is called directly.
    if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        throw EPrinter("Die Seite kann nicht begonnen werden");
    }
    m_printing = true;
    m_aborted = false;
    m_pageNumber = 1;
}

void TPrinter::NewPage()
{
    requirePrinting("NewPage");
    if (EndPage(m_dc) <= 0 || StartPage(m_dc) <= 0) {
        // Abort needs m_printing still set; it clears it and marks the document as aborted before
        // the exception leaves.
        Abort();
        throw EPrinter("Die Seite kann nicht gedruckt werden");
    }
    ++m_pageNumber;
}

void TPrinter::EndDoc()
{
    requirePrinting("EndDoc");
    // Cleared before the calls that can fail, so that a new BeginDoc is possible after either
    // exception.
    m_printing = false;
    const bool pageOk = EndPage(m_dc) > 0;
    if (!pageOk) {
        AbortDoc(m_dc);
        throw EPrinter("Die Seite kann nicht gedruckt werden");
    }
    if (::EndDoc(m_dc) <= 0)
        throw EPrinter("Der Druckauftrag kann nicht abgeschlossen werden");
}

void TPrinter::Abort()
{
    requirePrinting("Abort");
    AbortDoc(m_dc);
    m_printing = false;
    m_aborted = true;
}

void TPrinter::releaseDC()
{
    if (!m_dc)
        return;
    // The canvas lets go of the DC before it is deleted and so never holds a dead handle.
    m_canvas->SetHandle(0);
    DeleteDC(m_dc);
    m_dc = 0;
}

TPrinter* Printer()
{
    static TPrinter* printer = new TPrinter;
    return printer;
}
