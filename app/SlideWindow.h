#pragma once
// The full-screen slideshow: the image files of a list one after another,
// each for a fixed interval, scaled and centred on black. The opener fills
// the list and the settings, shows the window modally and deletes it.
//
// Files are read straight into a 32-bit pixel buffer of the image's full
// size (blue, green, red, alpha; rows top-down); no picture is built. The
// window draws the buffer itself in 128 x 128 tiles through one reused DIB
// section, sampling the nearest source pixel in 4.12 fixed point.

#include <cstdint>

#include "GGeometry.h"
#include "GString.h"
#include "LoaderSrv.h"
#include "PlatGdi.h"
#include "VclForm.h"
#include "VclStrings.h"
#include "VclTimer.h"

class TSlideshowWindow : public TForm {
    VCL_CLASS(TSlideshowWindow, TForm)

public:
    // Display setting bits.
    static constexpr int kShrinkLarger = 1;
    static constexpr int kEnlargeSmaller = 2;
    static constexpr int kTileSize = 128;
    // Enlarging stops at this factor.
    static constexpr double kMaxEnlargement = 16.0;

    explicit TSlideshowWindow(TComponent* owner);
    ~TSlideshowWindow() override;

    TTimer* Timer = Published<TTimer>(this, "Timer");

    // Filled by the opener: full paths, the display bits, the milliseconds
    // between pictures and whether the end of the list starts it again.
    TStringList* fileList;
    int display = kShrinkLarger;
    unsigned interval = 2000;
    bool loop = false;

    // Reads through this service; the core's unless set.
    void setLoader(LoaderSrv* loader) { m_loader = loader; }

    int nextIndex() const { return m_nextIndex; }
    const Thumbnail& currentImage() const { return m_current; }
    const unsigned* currentPixels() const { return m_currentPixels; }

    // Where a w x h picture lands in a W x H window (left, top, right,
    // bottom) under the display bits.
    static GRect placement(int windowWidth, int windowHeight, int width, int height, int display);
    // That of the current picture in the client area.
    GRect pictureRect();

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormPaint(TObject* Sender);
    void TimerTimer(TObject* Sender);

    static const TMethodTable& methods();

protected:
    void CreateParams(TCreateParams& params) override;

    // The image facts of path (pixels null) or, into pixels, its pixels at
    // the full size the facts gave; false when the file cannot be read.
    virtual bool readImage(const GString& path, Thumbnail& info, unsigned* pixels);
    // After the picture of list entry index was painted.
    virtual void pictureShown(int index);

private:
    // Reads the file into the next image; true when it became the current one.
    bool showFile(int index);
    void restartTimerIfOff();
    void drawTile(HDC dc, int x, int y, int tileWidth, int tileHeight, int64_t ox, int64_t oy, int64_t stepX,
                  int64_t stepY);

    LoaderSrv* m_loader = nullptr;
    int m_nextIndex = 0;
    Thumbnail m_current;
    unsigned* m_currentPixels = nullptr;
    Thumbnail m_next;
    unsigned* m_nextPixels = nullptr;
    BITMAPINFO* m_tileInfo = nullptr;
    HBITMAP m_tile = 0;
    uint32_t* m_tileBits = nullptr;
};
