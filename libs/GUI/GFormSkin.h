#pragma once
// A skin of a window frame: the pieces of the frame picked out of the skin by
// their fixed names, the frame metrics (attributes of the descriptor, each
// with a default) and turned copies of the horizontal scroll-bar pieces for
// the vertical scroll bar.

#include "GSkin.h"

class GFormSkin : public GSkin {
public:
    GFormSkin(const GSkinDescriptor& descriptor, GStream& image, LoaderSrv& loader);
    ~GFormSkin() override;

    // The width of the pressed picture of the "Close" button, 0 without one.
    int getCloseButtonWidth() const;

    // Pieces of the base maps (not owned); null when the skin lacks them.
    GBorderPhases* logo = nullptr;
    GBorderPhases* rightLogo = nullptr;
    GBorderPhases* gradientTitleBar = nullptr;
    GBorderPhases* topLeft = nullptr;
    GBorderPhases* topRight = nullptr;
    GBorderPhases* bottomLeft = nullptr;
    GBorderPhases* bottomRight = nullptr;
    GBorderPhases* leftEdge = nullptr;
    GBorderPhases* topEdge = nullptr;
    GBorderPhases* rightEdge = nullptr;
    GBorderPhases* bottomEdge = nullptr;
    GBorderPhases* resizeGripper = nullptr;
    GButtonPhases* iconButton = nullptr;
    GButtonPhases* minimizeButton = nullptr;
    GButtonPhases* maximizeButton = nullptr;
    GButtonPhases* restoreButton = nullptr;
    GButtonPhases* closeButton = nullptr;
    GButtonPhases* maxChildMinimizeButton = nullptr;
    GButtonPhases* maxChildRestoreButton = nullptr;
    GButtonPhases* maxChildCloseButton = nullptr;

    int borderLeft = 4;
    int borderTop = 4;
    int borderRight = 4;
    int borderBottom = 4;
    int menuBarHeight = 16;
    GBitmap* menuBarGradient = nullptr;
    int titleBarHeight = 18;
    int titleButtonGap = 4;
    int titleButtonOffsetTop = 8;
    int titleButtonOffsetRight = 4;
    bool captionShow = true;
    GString captionFontFamily = "Arial";
    int captionFontHeight = 11;
    int captionFontColor = 0;  // a COLORREF: 0x00BBGGRR
    int captionOffsetY = 0;
    bool logoShow = true;
    bool logoCenter = false;
    int logoOffsetY = 0;
    bool rightLogoShow = false;
    int rightLogoOffsetY = 0;
    int iconOffsetY = 4;
    int scrollBarSize = 15;
    int scrollButtonWidth = 19;
    int scrollButtonHeight = 11;
    int scrollEndPartSize = 1;
    int scrollGripperEndSize = 1;

    GButtonPhases* arrowLeft = nullptr;
    GButtonPhases* arrowRight = nullptr;
    GButtonPhases* gripperGradient = nullptr;
    GButtonPhases* gripperLeft = nullptr;
    GButtonPhases* gripperCenter = nullptr;
    GButtonPhases* gripperRight = nullptr;
    GBitmap* scrollBarGradient = nullptr;
    GBitmap* scrollBarLeft = nullptr;
    GBitmap* scrollBarRight = nullptr;

    // Owned turned copies (90 degrees clockwise) of the pieces above; null
    // when the source is null. A turned button holds the normal, hot and
    // pressed pictures only.
    GButtonPhases* arrowUp = nullptr;
    GButtonPhases* arrowDown = nullptr;
    GButtonPhases* vertGripperGradient = nullptr;
    GButtonPhases* gripperTop = nullptr;
    GButtonPhases* vertGripperCenter = nullptr;
    GButtonPhases* gripperBottom = nullptr;
    GBitmap* vertScrollBarGradient = nullptr;
    GBitmap* scrollBarTop = nullptr;
    GBitmap* scrollBarBottom = nullptr;

private:
    void deleteTurned();
};
