/*
 * Fills the public fields of a window-frame skin from what the base class has already cut out of
 * the image. The pieces are plain pointers into the base maps, the metrics come straight from the
 * descriptor, and the vertical scroll-bar pieces are made here by turning the horizontal ones.
 * Only the turned copies belong to this class, so they alone are freed here. The horizontal pieces
 * have to be looked up before the turning, which reads them from the fields.
 */
#include "GFormSkin.h"

#include "GSkinDescriptor.h"

namespace {

// The result is a new bitmap that the caller must delete; a null source is passed on as null, so
// an optional piece needs no test at the call.
GBitmap* turned(const GBitmap* source)
{
    return source ? source->makeRotatedCopy() : nullptr;
}

GButtonPhases* turned(const GButtonPhases* source)
{
    if (!source)
        return nullptr;
    // The pictures of a default-built object start as null, so at a failure halfway the catch
    // block can delete the copy with some of them still unset.
    auto* copy = new GButtonPhases();
    try {
        copy->normal = turned(source->normal);
        copy->hot = turned(source->hot);
        copy->pressed = turned(source->pressed);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

// Looked up without the debug note of a miss: most frame pieces are optional.
template <typename Map>
auto piece(const Map& map, const char* name) -> decltype(map.begin()->second.get())
{
    // Uses find because operator[] would insert an empty entry, which a const map does not allow.
    // A null result means that the skin has no such entry.
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

}  // namespace

// The base constructor runs first and fills the maps read here. If the image did not decode, those
// maps are empty and every piece and turned copy stays null, while the metrics are still read from
// the descriptor.
GFormSkin::GFormSkin(const GSkinDescriptor& d, GStream& image, LoaderSrv& loader) : GSkin(d, image, loader)
{
    logo = piece(borderPhasesMap(), "Logo");
    rightLogo = piece(borderPhasesMap(), "RightLogo");
    gradientTitleBar = piece(borderPhasesMap(), "GradientTitleBar");
    topLeft = piece(borderPhasesMap(), "TopLeft");
    topRight = piece(borderPhasesMap(), "TopRight");
    bottomLeft = piece(borderPhasesMap(), "BottomLeft");
    bottomRight = piece(borderPhasesMap(), "BottomRight");
    leftEdge = piece(borderPhasesMap(), "Left");
    topEdge = piece(borderPhasesMap(), "Top");
    rightEdge = piece(borderPhasesMap(), "Right");
    bottomEdge = piece(borderPhasesMap(), "Bottom");
    resizeGripper = piece(borderPhasesMap(), "ResizeGripper");
    iconButton = piece(buttonPhasesMap(), "Icon");
    minimizeButton = piece(buttonPhasesMap(), "Minimize");
    maximizeButton = piece(buttonPhasesMap(), "Maximize");
    restoreButton = piece(buttonPhasesMap(), "Restore");
    closeButton = piece(buttonPhasesMap(), "Close");
    maxChildMinimizeButton = piece(buttonPhasesMap(), "MaxChildMinimize");
    maxChildRestoreButton = piece(buttonPhasesMap(), "MaxChildRestore");
    maxChildCloseButton = piece(buttonPhasesMap(), "MaxChildClose");

    // These defaults repeat the member initialisers of the header and are the ones that count,
    // since each assignment overwrites the initialiser. Change both places together.
    borderLeft = d.getInt("BorderSize.Left", 4);
    borderTop = d.getInt("BorderSize.Top", 4);
    borderRight = d.getInt("BorderSize.Right", 4);
    borderBottom = d.getInt("BorderSize.Bottom", 4);
    menuBarHeight = d.getInt("MenuBar.Height", 16);
    // A snippet is a single bitmap, so unlike the border pieces it has no separate picture for an
    // inactive frame.
    menuBarGradient = piece(snippetMap(), "MenuBarGradient");
    titleBarHeight = d.getInt("TitleBar.Height", 18);
    titleButtonGap = d.getInt("TitleBar.ButtonGap", 4);
    titleButtonOffsetTop = d.getInt("TitleBar.ButtonOffsetTop", 8);
    titleButtonOffsetRight = d.getInt("TitleBar.ButtonOffsetRight", 4);
    captionShow = d.getBool("TitleBar:Caption.Show", true);
    captionFontFamily = d.getString("TitleBar:Caption:Font.Family", "Arial");
    captionFontHeight = d.getInt("TitleBar:Caption:Font.Height", 11);
    // The number is used as it stands, with red in the lowest byte: 255 is pure red, not blue.
    captionFontColor = d.getInt("TitleBar:Caption:Font.Color", 0);
    captionOffsetY = d.getInt("TitleBar:Caption.OffsetY", 0);
    logoShow = d.getBool("TitleBar:Logo.Show", true);
    logoCenter = d.getBool("TitleBar:Logo.Center", false);
    logoOffsetY = d.getInt("TitleBar:Logo.OffsetY", 0);
    rightLogoShow = d.getBool("TitleBar:RightLogo.Show", false);
    rightLogoOffsetY = d.getInt("TitleBar:RightLogo.OffsetY", 0);
    iconOffsetY = d.getInt("TitleBar.IconOffsetY", 4);
    scrollBarSize = d.getInt("ScrollBar.Size", 15);
    scrollButtonWidth = d.getInt("ScrollBar.ButtonWidth", 19);
    scrollButtonHeight = d.getInt("ScrollBar.ButtonHeight", 11);
    scrollEndPartSize = d.getInt("ScrollBar.EndPartSize", 1);
    scrollGripperEndSize = d.getInt("ScrollBar.GripperEndSize", 1);

    arrowLeft = piece(buttonPhasesMap(), "ArrowLeft");
    arrowRight = piece(buttonPhasesMap(), "ArrowRight");
    gripperGradient = piece(buttonPhasesMap(), "GripperGradient");
    gripperLeft = piece(buttonPhasesMap(), "GripperLeft");
    gripperCenter = piece(buttonPhasesMap(), "GripperCenter");
    gripperRight = piece(buttonPhasesMap(), "GripperRight");
    scrollBarGradient = piece(snippetMap(), "ScrollBarGradient");
    scrollBarLeft = piece(snippetMap(), "ScrollBarLeft");
    scrollBarRight = piece(snippetMap(), "ScrollBarRight");

    // The base part is complete here, so a failure below would not run this
    // destructor: free what was turned so far before passing it on.
    try {
        // A clockwise quarter turn takes the left end to the top and the right end to the bottom,
        // hence left to up and right to down. A 19 x 11 picture becomes 11 x 19.
        arrowUp = turned(arrowLeft);
        arrowDown = turned(arrowRight);
        vertGripperGradient = turned(gripperGradient);
        gripperTop = turned(gripperLeft);
        vertGripperCenter = turned(gripperCenter);
        gripperBottom = turned(gripperRight);
        vertScrollBarGradient = turned(scrollBarGradient);
        scrollBarTop = turned(scrollBarLeft);
        scrollBarBottom = turned(scrollBarRight);
    } catch (...) {
        deleteTurned();
        throw;
    }
}

// Runs once for each object, from the constructor's catch block or from the destructor, so the
// pointers are not reset. Copies not made yet are null, which delete ignores. The unturned pieces
// must not be added here: the base maps free them.
void GFormSkin::deleteTurned()
{
    delete arrowUp;
    delete arrowDown;
    delete vertGripperGradient;
    delete gripperTop;
    delete vertGripperCenter;
    delete gripperBottom;
    delete vertScrollBarGradient;
    delete scrollBarTop;
    delete scrollBarBottom;
}

GFormSkin::~GFormSkin()
{
    deleteTurned();
}

int GFormSkin::getCloseButtonWidth() const
{
    // Asks the map again instead of using the public closeButton field, so assigning another value
    // to that field does not change the answer.
    const GButtonPhases* close = piece(buttonPhasesMap(), "Close");
    return close && close->pressed ? close->pressed->getSize().width : 0;
}
