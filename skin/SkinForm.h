#pragma once
// The base of every skinned window: a VCL form that lets the platform draw
// nothing around its client area and draws its whole frame itself from a
// form skin (border, title bar with logo, caption and title buttons, the
// menu-bar strip, the scroll bars' place). It answers the non-client
// messages through its own window procedure, moves and resizes itself with
// the mouse, keeps its own window state and tells its subclasses about keys,
// activation, mouse presence and closing through virtual hooks. A hook that
// answers a bool reports "handled": true stops the default processing.

#include <cstdint>
#include <map>
#include <vector>

#include "GDragDrop.h"
#include "GGeometry.h"
#include "GString.h"
#include "GcComponent.h"
#include "NcButton.h"
#include "SkinScrollBar.h"
#include "VclForm.h"

class GCanvas;
class GComponent;
class GFormSkin;
class GTimer;
class SkinFramePanel;
class TMainMenu;
class TMenuItem;
class TPopupMenu;

// Menu items by their shortcut value.
using TMenuItemMap = std::map<unsigned short, TMenuItem*>;

// The key record handed to the key hooks.
struct FormKeyEvent {
    uint32_t keyCode = 0;  // the virtual key of the message
    uint8_t firstPress = 0;  // the key was up before (key-down only)
    TShiftState shift;
};

// Shift, Ctrl and Alt and the left, middle and right mouse buttons as the
// platform's key states have them now.
TShiftState currentShiftState();

class SkinForm : public TForm {
    VCL_CLASS(SkinForm, TForm)

public:
    // Frame zones: what lies under the mouse (the hit test records it).
    enum : uint8_t {
        ZoneNone = 0,
        ZoneTopLeft = 1,
        ZoneLeft = 2,
        ZoneTop = 3,
        ZoneTopRight = 4,
        ZoneRight = 5,
        ZoneBottomRight = 6,
        ZoneBottom = 7,
        ZoneBottomLeft = 8,
        ZoneClient = 9,
        ZoneHScrollBefore = 10,
        ZoneHScrollThumb = 11,
        ZoneHScrollAfter = 12,
        ZoneVScrollBefore = 13,
        ZoneVScrollThumb = 14,
        ZoneVScrollAfter = 15,
        ZoneSizeSquare = 17,
        ZoneTitle = 18,
        ZoneMenu = 19
    };
    enum : uint8_t {
        DragNone = 0,
        DragMove = 1,
        DragResize = 2,
        DragButton = 3,
        DragHorzThumb = 4,
        DragVertThumb = 5,
        DragPageLeft = 6,
        DragPageRight = 7,
        DragPageUp = 8,
        DragPageDown = 9
    };
    enum : uint8_t { StateNormal = 0, StateMaximized = 1, StateMinimized = 2 };

    explicit SkinForm(TComponent* owner);
    SkinForm(TComponent* owner, const char* resource);
    ~SkinForm() override;

    // --- the hooks, in this order -------------------------------------------
    virtual void setEnabled(bool enabled);
    virtual void disable();
    // Ignored while the window is destroyed; the platform's window text
    // stays (WM_SETTEXT changes both).
    virtual void setCaption(const GString& text);
    virtual GcSizeRange getSizeRange();
    virtual void paintClient(GCanvas& canvas);
    virtual bool captionDoubleClicked(TMessage& message);
    virtual bool moved(TMessage& message);
    virtual bool keyDown(const FormKeyEvent& event);
    virtual bool keyUp(const FormKeyEvent& event);
    virtual bool scrolling(int dx, int dy);
    virtual void scrolled();
    virtual void activated();
    virtual void deactivated();
    virtual void mouseEntered();
    virtual void mouseLeft();
    virtual void captureEnteredClient(TShiftState shift);
    virtual void captureLeftClient(TShiftState shift);
    virtual bool canClose();
    virtual void closing();
    // True for a window that belongs to no other window: it is made without
    // an owner, so it neither follows the application window's stacking nor
    // hides and disables with it. Windows placed inside a panel say so.
    virtual bool hasNoOwnerWindow();
    virtual void minimizeMaxChild();
    virtual void restoreMaxChild();
    virtual void closeMaxChild();
    virtual bool setsOwnCursor();
    // A scripted step of the form's own (the text of WM_MODALSTEP); true
    // when it is the form's. Steps it leaves go to runModalStep's own.
    virtual bool modalStep(const GString& step);

    // --- operations ---------------------------------------------------------
    // Takes one scripted step as a person would (see SkinFormSteps.cpp);
    // what it shows goes to the common dialogs' output. An unknown step
    // prints "step? STEP".
    void runModalStep(const std::string& step);
    // False for null, changing nothing.
    bool applyFormSkin(GFormSkin* skin);
    // Takes a window procedure a subclass installed out of the chain, in
    // front of the skin's or behind it: messages go to replacement instead.
    void unhookWindowProc(const TWndMethod& hooked, const TWndMethod& replacement);
    const GFormSkin* getFormSkin() const { return formSkin; }

    uint8_t getWindowState() const { return windowState; }
    void setWindowState(uint8_t state);
    bool isMaximized() const { return windowState == StateMaximized; }
    bool isMinimized() const { return windowState == StateMinimized; }
    void maximize() { setWindowState(StateMaximized); }
    void setFullScreen(bool on);
    void setActive(bool on);
    bool isActive() const { return active; }
    bool requestClose();

    int getNonClientWidth(bool withScrollBars = true) const;
    int getNonClientHeight(bool withScrollBars = true) const;
    int getClientWidth() const;
    int getClientHeight() const;
    GSize getClientSize() const { return GSize(getClientWidth(), getClientHeight()); }
    GRect getClientRect() const { return GRect(0, 0, getClientWidth(), getClientHeight()); }
    int getLeft() const { return GetLeft(); }
    int getTop() const { return GetTop(); }
    int getWidth() const { return GetWidth(); }
    int getHeight() const { return GetHeight(); }
    GPoint getPosition() const { return GPoint(GetLeft(), GetTop()); }
    GSize getSize() const { return GSize(GetWidth(), GetHeight()); }
    GRect getBoundsRect() const { return GRect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()); }
    GRect getWindowRect() const { return GRect(0, 0, GetWidth(), GetHeight()); }
    void setHeight(int height) { SetHeight(height); }
    const GString& getCaption() const { return caption; }

    void invalidate();
    void invalidateRect(const GRect& rect);
    void update();
    void repaint();
    bool isVisible() const { return GetVisible(); }
    void setVisible(bool visible) { SetVisible(visible); }
    void show() { Show(); }
    void hide() { Hide(); }
    int showModal() { return ShowModal(); }
    void setFocus();
    void setActiveControl(TWinControl* control) { SetActiveControl(control); }
    void bringToTop();

    bool captureMouse();
    bool releaseMouse();
    GPoint clientToScreen(const GPoint& p);
    GPoint screenToClient(const GPoint& p);
    bool addComponent(GcComponent* component);

    bool addDropSourceHandler(GDropSourceTypeHandler* handler) { return dropSource.addHandler(handler); }
    bool removeDropSourceHandler(GDropSourceTypeHandler* handler) { return dropSource.removeHandler(handler); }
    uint8_t dragOut(uint8_t& effect);
    bool addDropTargetHandler(GDropTargetTypeHandler* handler) { return dropTarget.addHandler(handler); }
    bool registerDropTarget() { return dropTarget.registerWindow(GetHandle()); }
    bool revokeDropTarget() { return dropTarget.revoke(); }

    SkinScrollBar* getHorzScrollBar() const { return horzScrollBar; }
    SkinScrollBar* getVertScrollBar() const { return vertScrollBar; }
    // Scrolls the virtual client area so that p is the scroll position.
    void scrollTo(const GPoint& p);
    // Moves the scroll positions by the amounts, clamped to the content;
    // the client pixels follow unless the scrolling hook takes them.
    void scrollBy(int dx, int dy);
    void setSizeAndScroll(const GSize& size, const GSize& contentSize, const GPoint& scrollPos);
    void setScroll(const GSize& contentSize, const GPoint& scrollPos);

    // The menu bar: one text button a visible top-level item, the sub-items
    // moved into popups owned by the form, the shortcuts dispatched by the
    // form itself.
    bool setMainMenu(TMainMenu* menu);
    // The root item of the popup behind the menu-bar button at index.
    TMenuItem* getMenuBarItem(int index) const;
    // The root item of the popup that holds the top-level item's sub-items
    // now, or null for an item the bar does not show.
    TMenuItem* menuBarPopupOf(const TMenuItem* topLevel) const;
    void setOwnShortcuts(bool on) { ownShortcuts = on; }
    bool hasOwnShortcuts() const { return ownShortcuts; }
    // The main window's child buttons show while both flags are set.
    void setChildMaximized(bool on);
    void setChildButtonsAllowed(bool on);
    bool areChildButtonsAllowed() const { return childButtonsAllowed; }

    // Geometry: corner, outer size clamped to the size range, the scroll
    // bars decided for it. Before the scroll bars exist (while the form
    // resource is read) the VCL bounds are set directly.
    void setBounds(int left, int top, int width, int height);
    void setBoundsRect(const GRect& rect) { setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }
    void setSize(const GSize& size) { setBounds(GetLeft(), GetTop(), size.width, size.height); }
    void setPosition(const GPoint& p) { setBounds(p.x, p.y, GetWidth(), GetHeight()); }
    void SetBounds(int left, int top, int width, int height) override;

    // Read access for the frame's users and tests.
    uint8_t getZone() const { return zone; }
    uint8_t getDragMode() const { return dragMode; }
    const GRect& getNormalBounds() const { return normalBounds; }
    bool isSkinApplied() const { return skinApplied; }
    bool isFrameless() const;
    int getInsetLeft() const { return insetLeft; }
    int getInsetTop() const { return insetTop; }
    int getInsetRight() const { return insetRight; }
    int getInsetBottom() const { return insetBottom; }
    const NcButtonVector& getNcButtons() const { return ncButtons; }
    NcButton* getHotButton() const { return hotButton; }
    NcButton* getPressedButton() const { return pressedButton; }
    NcGcButton* getTitleIconButton() const { return titleIconButton; }
    NcGcButton* getTitleMinimizeButton() const { return titleMinimizeButton; }
    NcGcButton* getTitleMaximizeButton() const { return titleMaximizeButton; }
    NcGcButton* getTitleCloseButton() const { return titleCloseButton; }
    NcGcButton* getLeftArrowButton() const { return leftArrowButton; }
    NcGcButton* getRightArrowButton() const { return rightArrowButton; }
    NcGcButton* getUpArrowButton() const { return upArrowButton; }
    NcGcButton* getDownArrowButton() const { return downArrowButton; }
    NcGcButton* getChildMinimizeButton() const { return childMinimizeButton; }
    NcGcButton* getChildRestoreButton() const { return childRestoreButton; }
    NcGcButton* getChildCloseButton() const { return childCloseButton; }
    const NcButtonVector& getMenuBarButtons() const { return menuBarButtons; }
    NcButton* getOpenMenuButton() const { return openMenuButton; }
    SkinScrollBar* getHotThumbBar() const { return hotThumbBar; }
    GTimer* getRepeatTimer() const { return repeatTimer; }
    GTimer* getMenuTimer() const { return menuTimer; }
    bool hasRegion() const { return region != 0; }

protected:
    void CreateParams(TCreateParams& params) override;
    // Takes the scripted steps (WM_MODALSTEP); the rest goes on.
    void WndProc(TMessage& message) override;

    // Configuration: set by the subclass constructors, or by a program form
    // right after its construction.
    uint8_t windowKind = 0;  // 0 plain, 1 main window, 2 picture window in the frame panel
    bool hasBorder = false;
    bool hasTitleBar = false;
    bool hasMenuBar = false;
    bool resizable = false;
    bool eraseBackground = false;
    bool fullScreen = false;
    bool hasIconButton = false;
    bool hasMinimizeButton = false;
    bool hasMaximizeButton = false;
    bool hasCloseButton = true;
    bool alwaysActiveLook = false;
    bool movable = true;
    bool captionDblClickMaximizes = false;
    bool scrollChildren = true;
    SkinFramePanel* framePanel = nullptr;

    // After a subclass changed the frame switches above once its skin was
    // applied: the frame is measured and drawn anew with the same skin.
    void refreshFrame();

public:
    uint8_t getWindowKind() const { return windowKind; }

private:
    void init();
    void skinWndProc(TMessage& message);
    void formPaint(TObject* sender);

    bool computeInsets();
    bool layoutScrollBars(int width, int height, int wantedX, int wantedY);
    void layoutBar(SkinScrollBar* bar, int width, int height);
    void frameChanged();
    void geometry(int left, int top, int width, int height, const GSize& contentSize, const GPoint& scrollPos);
    void geometry(int left, int top, int width, int height);
    void drawScrollBars();
    void drawScrollBar(SkinScrollBar* bar, HDC dc);
    void paintScrollBars(HDC dc);
    void arrowStep(const NcButton* arrow);
    bool isArrow(const NcButton* button) const;
    void followThumb(const GPoint& windowPoint);
    void setHotThumbBar(SkinScrollBar* bar);
    void applyChildButtons();
    void repaintMenuBar();
    void openMenu(NcButton* button);
    void fillShortcutMap(TMenuItem* item);

    void createButtons();
    void placeButtons();
    void updateMaximizePhases();
    void sizeHandling();
    void paintFrame(HDC dc);
    void paintTitleBar(HDC dc);
    void paintMenuBar(HDC dc);
    void paintBorder(HDC dc);
    void repaintTitleBar();
    void redrawFrame();
    bool activeLook() const { return active || alwaysActiveLook; }

    LRESULT hitTest(int screenX, int screenY);
    void mouseLeftNotice();
    void hoverTracking(const GPoint& windowPoint);
    void ncLeave();
    void framePress(const GPoint& windowPoint);
    void frameDoubleClick(TMessage& message);
    bool dragHandling(TMessage& message);
    bool buttonUp(TMessage& message);
    void confineCursor();
    void freeCursor();
    bool takeFrameCapture();
    void toggleMaximize();
    void systemCommand(TMessage& message, bool& goesOn);

    void buttonHitTest(const GPoint& windowPoint);
    void drawButton(NcButton* button);
    void pressButton();
    void followButton(const GPoint& windowPoint);
    void releaseButton();
    bool isTitleButton(const NcButton* button) const;

    void onMinimizeClick(NcButton*);
    void onMaximizeClick(NcButton*);
    void onCloseClick(NcButton*);
    void onIconClick(NcButton*);
    void onChildMinimizeClick(NcButton*);
    void onChildRestoreClick(NcButton*);
    void onChildCloseClick(NcButton*);
    void onRepeatTick(GTimer*);
    void onMenuTick(GTimer*);
    void onShortCut(TWMKey& message, bool& handled);

    GPoint windowPointOfScreen(LPARAM lParam) const;
    GSize windowSize() const;

    GDropSource dropSource;
    GDropTarget dropTarget;

    bool active = false;
    GFormSkin* formSkin = nullptr;  // the skin service's
    bool trackingNcLeave = false;
    bool cursorClipped = false;
    bool ownShortcuts = true;
    GString caption;
    HRGN region = 0;
    int thumbGrab = 0;
    int grabX = 0;
    int grabY = 0;
    uint8_t zone = ZoneNone;
    uint8_t dragMode = DragNone;
    SkinScrollBar* horzScrollBar = nullptr;
    SkinScrollBar* vertScrollBar = nullptr;
    SkinScrollBar* hotThumbBar = nullptr;
    NcGcButton* leftArrowButton = nullptr;
    NcGcButton* rightArrowButton = nullptr;
    NcGcButton* upArrowButton = nullptr;
    NcGcButton* downArrowButton = nullptr;
    int insetLeft = 0;
    int insetTop = 0;
    int insetRight = 0;
    int insetBottom = 0;
    TCanvas* frameCanvas = nullptr;
    TBitmap* titleBitmap = nullptr;
    TBitmap* menuBarBitmap = nullptr;
    NcButtonVector ncButtons{true};
    NcButtonVector menuBarButtons{false};
    NcButton* hotButton = nullptr;
    NcButton* pressedButton = nullptr;
    NcGcButton* titleIconButton = nullptr;
    NcGcButton* titleMinimizeButton = nullptr;
    NcGcButton* titleMaximizeButton = nullptr;
    NcGcButton* titleCloseButton = nullptr;
    NcGcButton* childMinimizeButton = nullptr;
    NcGcButton* childRestoreButton = nullptr;
    NcGcButton* childCloseButton = nullptr;
    TWndMethod previousWindowProc;
    GTimer* repeatTimer = nullptr;
    GTimer* menuTimer = nullptr;
    bool menuSwitch = false;
    uint8_t windowState = StateNormal;
    GRect normalBounds;
    bool hasNormalBounds = false;
    bool skinApplied = false;
    // A window shown only because its parent was shown gets no frame
    // message of its own; its first client paint draws the frame then.
    bool framePainted = false;
    bool childMaximized = false;
    bool childButtonsAllowed = true;
    bool captured = false;
    bool ncCapture = false;
    NcButton* openMenuButton = nullptr;
    bool mouseInside = false;
    bool captureInsideClient = false;
    bool destroying = false;
    TShortCutEvent previousShortCut;
    TMenuItemMap shortcutMap;
    // The top-level item behind each menu-bar button, in the buttons'
    // order: an item's tag is too narrow for a pointer.
    std::vector<TMenuItem*> menuBarItems;
    bool releaseOnButtonUp = false;
};
