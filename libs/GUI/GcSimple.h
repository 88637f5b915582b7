#pragma once
// Small members of the component library: a hosted VCL form, a picture, a
// colour patch and the main window's status bar with its progress bar.

#include "ColorVCL.h"
#include "GFileName.h"
#include "GcContainer.h"

class GBitmap;
class TForm;
class TProgressBar;
class TStatusBar;

// One whole VCL form filling the container.
class GcForm : public GcContainer {
public:
    // The form is owned from now on; its size is the preferred size.
    GcForm(GcContainer* owner, TForm* form);
    ~GcForm() override;

    // Shown, one pixel smaller both ways and then at full size again, so
    // that the form aligns its controls anew even at an unchanged size.
    void forceResize();
    void doLayout() override;

    TForm* getForm() const { return m_form; }

private:
    TForm* m_form;
};

// A picture at (0, 0) at its own size. A picture given by a caller stays the
// caller's; one the image loaded itself is its own and freed with it.
class GcImage : public GcComponent {
public:
    // Shows the picture (null allowed) without owning it, at its size.
    GcImage(GcContainer* owner, GBitmap* picture);
    ~GcImage() override;

    // Null leaves the image empty at its size; otherwise the picture's size
    // becomes the fixed size.
    void setPicture(GBitmap* picture);
    // Through the loader service; a file that does not load changes nothing.
    void loadFile(const GFileName& fileName);

    GBitmap* getPicture() const { return m_picture; }
    bool ownsPicture() const { return m_ownsPicture; }
    const GFileName& getFileName() const { return m_fileName; }

    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    // The common attributes, then "file".
    bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names) override;
    // The picture covers the component: no background.
    void paintBackground(TCanvas*) override {}
    void paint(GCanvas& canvas) override;

private:
    void show(GBitmap* picture, bool owned);

    GBitmap* m_picture;
    bool m_ownsPicture = false;
    GFileName m_fileName;
};

// A patch of one colour, black at first.
class GcPipette : public GcComponent {
public:
    explicit GcPipette(GcContainer* owner) : GcComponent(owner) {}
    ~GcPipette() override;

    void setColor(const GColor& color);
    const ColorVCL& getColor() const { return m_color; }
    void paint(GCanvas& canvas) override;

private:
    ColorVCL m_color;
};

// A VCL status bar with one text and a progress bar inside it, made by
// createBars once the window they live on exists.
class GcStatusBar : public GcContainer {
public:
    explicit GcStatusBar(GcContainer* owner);
    ~GcStatusBar() override;

    void createBars();
    // done of total as a percentage: outside 1 to 99 the bar hides; showing
    // it clears the status text. A total of 0 or less only hides the bar.
    void setProgress(int done, int total);
    void clearText() { setText(""); }
    // The status text, painted at once.
    void setText(const GString& text) override;
    void doLayout() override;

    TStatusBar* getStatusBar() const { return m_statusBar; }
    TProgressBar* getProgressBar() const { return m_progressBar; }

private:
    TStatusBar* m_statusBar = nullptr;
    TProgressBar* m_progressBar = nullptr;
};
