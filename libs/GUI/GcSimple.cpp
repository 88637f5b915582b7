/*
 * Implements four small components, each wrapping one thing to show: a VCL form, a bitmap, a
 * colour, or a status bar with a progress bar. The wrapped VCL controls are registered with the
 * container and must be taken out of it before they are deleted. The image tracks whether it owns
 * its bitmap, and the status bar ignores texts, progress and layout until createBars has run.
 */
#include "GcSimple.h"

#include <tinyxml.h>

#include "GBitmap.h"
#include "GCanvas.h"
#include "GcEnv.h"
#include "LoaderSrv.h"
#include "PictureKinds.h"
#include "VclComCtrls.h"
#include "VclForm.h"

// --- GcForm ----------------------------------------------------------------------

GcForm::GcForm(GcContainer* owner, TForm* form) : GcContainer(owner, nullptr), m_form(form)
{
    m_form->SetAlign(alClient);
    setPreferredSize(GSize(m_form->GetWidth(), m_form->GetHeight()));
    addWinControl(m_form);
}

GcForm::~GcForm()
{
    // The container must let go of the form first, or it would be left holding a pointer to a
    // deleted control.
    removeWinControl(m_form);
    delete m_form;
    m_form = nullptr;
}

void GcForm::doLayout()
{
    m_form->Show();
    m_form->SetBounds(0, 0, getWidth(), getHeight());
}

void GcForm::forceResize()
{
    m_form->Show();
    m_form->SetBounds(0, 0, getWidth() - 1, getHeight() - 1);
    m_form->SetBounds(0, 0, getWidth(), getHeight());
}

// --- GcImage ---------------------------------------------------------------------

GcImage::GcImage(GcContainer* owner, GBitmap* picture) : GcComponent(owner), m_picture(picture)
{
    if (picture)
        setSize(picture->getSize());
}

GcImage::~GcImage()
{
    if (m_ownsPicture)
        delete m_picture;
    m_picture = nullptr;
}

// The one place where the picture changes after construction. It frees a picture owned so far when
// another replaces it, and records whether the destructor has to free the new one; null is never
// recorded as owned.
void GcImage::show(GBitmap* picture, bool owned)
{
    if (m_ownsPicture && picture != m_picture)
        delete m_picture;
    m_picture = picture;
    m_ownsPicture = owned && picture;
    if (!picture)
        return;
    setFixedSize(picture->getSize());
    invalidate();
}

void GcImage::setPicture(GBitmap* picture)
{
    show(picture, false);
}

void GcImage::loadFile(const GFileName& fileName)
{
    // Stored before anything can fail, so getFileName names the file last asked for even when the
    // picture shown is still the earlier one.
    m_fileName = fileName;
    LoaderSrv* loader = gcEnv().loader ? gcEnv().loader() : nullptr;
    if (!loader)
        return;
    GH::Picture* loaded = nullptr;
    const int result = loader->loadPicture(fileName, &loaded, pickind::Plain, false, false, nullptr);
    if (result != loadersrv::kOk || !loaded) {
        // Covers a loader that reports failure yet has handed out a picture; deleting null does
        // nothing.
        delete loaded;
        return;
    }
    GBitmap* picture = nullptr;
    // The loaded picture is only a source for the bitmap, so it is freed on both paths, also when
    // building the bitmap throws.
    try {
        picture = new GBitmap(*loaded);
    } catch (...) {
        delete loaded;
        throw;
    }
    delete loaded;
    show(picture, true);
}

bool GcImage::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    // The common attributes come first, so the picture's size is applied after them. The result
    // speaks for them alone: a missing or unloadable file does not make it false.
    const bool ok = GcComponent::loadFromXml(element, names);
    if (const char* file = element->Attribute("file"))
        loadFile(GFileName(file));
    return ok;
}

void GcImage::paint(GCanvas& canvas)
{
    if (m_picture)
        canvas.drawBitmap(GPoint(0, 0), *m_picture);
}

// --- GcPipette -------------------------------------------------------------------

GcPipette::~GcPipette() = default;

void GcPipette::setColor(const GColor& color)
{
    m_color = ColorVCL(color);
    repaint();
}

void GcPipette::paint(GCanvas& canvas)
{
    canvas.fillRect(getClientRect(), m_color);
}

// --- GcStatusBar -----------------------------------------------------------------

GcStatusBar::GcStatusBar(GcContainer* owner) : GcContainer(owner, nullptr)
{
    setPreferredSize(GSize(0, 19));
}

GcStatusBar::~GcStatusBar()
{
    if (m_statusBar) {
        removeWinControl(m_statusBar);
        // Both bars were made without a VCL owner, so nothing else frees them; the progress bar
        // goes first because the status bar is its parent.
        delete m_progressBar;
        m_progressBar = nullptr;
        delete m_statusBar;
        m_statusBar = nullptr;
    }
}

// Needs the native window to exist, since the status bar takes it as parent. Further calls do
// nothing.
void GcStatusBar::createBars()
{
    if (m_statusBar)
        return;
    m_statusBar = new TStatusBar(nullptr);
    m_statusBar->SetParent(getNativeWindow());
    m_statusBar->SetColor(TColor(gcFormColor()));
    m_statusBar->SetSimplePanel(true);
    addWinControl(m_statusBar);
    m_progressBar = new TProgressBar(nullptr);
    // Must come before GetHandle below: a child control can create its window only inside a
    // parent's.
    m_progressBar->SetParent(m_statusBar);
    m_progressBar->Hide();
    m_progressBar->SetDoubleBuffered(true);
    m_progressBar->SetSmooth(true);
    m_progressBar->SetTop(1);
    m_progressBar->SetLeft(2);
    // The bar sits flat inside the status bar.
    const HWND bar = m_progressBar->GetHandle();
    SetWindowLongA(bar, GWL_EXSTYLE, GetWindowLongA(bar, GWL_EXSTYLE) & ~LONG(WS_EX_STATICEDGE));
    doLayout();
}

void GcStatusBar::doLayout()
{
    if (!m_statusBar)
        return;
    m_statusBar->SetBounds(0, 0, getWidth(), getHeight());
    // With a client height of 19 the bar is 17 high from row 1, leaving one pixel free above and
    // below. Across, 2 pixels stay free on the left and 6 on the right.
    m_progressBar->SetHeight(m_statusBar->GetClientHeight() - 2);
    m_progressBar->SetWidth(m_statusBar->GetClientWidth() - 8);
}

void GcStatusBar::setProgress(int done, int total)
{
    if (!m_progressBar)
        return;
    // Callers reach this from everywhere through the progress sink; a total
    // that is no total has no percentage.
    if (total <= 0) {
        m_progressBar->Hide();
        return;
    }
    // Multiplied in 64 bits, because done times 100 passes the int range from about 21.5 million
    // on. The division truncates: 1 of 200 gives 0 and keeps the bar hidden, 199 of 200 gives 99
    // and still shows it.
    const int percent = int(int64_t(done) * 100 / total);
    // Steps smaller than one percent end here and cost no repaint.
    if (percent == m_progressBar->GetPosition())
        return;
    m_progressBar->SetPosition(percent);
    if (percent < 1 || percent > 99) {
        m_progressBar->Hide();
    } else {
        // The text is cleared only at the moment the bar appears, so a text set while it is
        // running stays.
        if (!m_progressBar->GetVisible()) {
            m_progressBar->Show();
            clearText();
        }
    }
}

void GcStatusBar::setText(const GString& text)
{
    if (!m_statusBar)
        return;
    m_statusBar->SetSimpleText(AnsiString(text.c_str(), std::size_t(text.length())));
    // Paints now instead of with the next paint message, so the text shows even while the caller
    // is busy and handles no messages.
    m_statusBar->Update();
}
