#pragma once
// The printer object of the class library: the installed printers (the
// virtual printers of PlatPrinter.h), the chosen one, its DC and canvas, the
// page size and a document of pages. Printer() is the one object of the
// process, made on first use.

#include "PlatPrinter.h"
#include "VclGraphics.h"
#include "VclStrings.h"
#include "VclSysUtils.h"

VCL_EXCEPTION(EPrinter, Exception);

class TPrinter : public TObject {
    VCL_CLASS(TPrinter, TObject)

public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printers' names, read again at every call; empty without printers.
    TStrings* GetPrinters();
    // The chosen printer; -1 chooses the default one. EPrinter for an index
    // outside the list.
    int GetPrinterIndex();
    void SetPrinterIndex(int index);
    // The chosen printer's DC, made on first use; EPrinter without printers.
    HDC GetHandle();
    TCanvas* GetCanvas();
    int GetPageWidth();
    int GetPageHeight();
    const AnsiString& GetTitle() const { return m_title; }
    void SetTitle(const AnsiString& title) { m_title = title; }
    bool GetPrinting() const { return m_printing; }
    bool GetAborted() const { return m_aborted; }
    int GetPageNumber() const { return m_pageNumber; }

    // A document named Title with its first page; EPrinter when the printer
    // refuses.
    void BeginDoc();
    void NewPage();
    // Ends the page and the document: the file is written.
    void EndDoc();
    // Drops the document: no file is left.
    void Abort();

private:
    void releaseDC();
    void requirePrinting(const char* what) const;

    TStringList* m_printers;
    TCanvas* m_canvas;
    int m_index = -1;  // -1: not chosen yet
    HDC m_dc = 0;
    AnsiString m_title;
    bool m_printing = false;
    bool m_aborted = false;
    int m_pageNumber = 0;
};

TPrinter* Printer();
