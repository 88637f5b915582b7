#pragma once
// The base of the Gc components, the program's own widget set. Each
// component owns one native window, an XCustomControl, and routes its
// messages, mouse events and painting into its own virtual operations. On
// top of the class library it adds ownership of components by a component,
// a parent container that lays it out, a preferred size with a size range,
// an inherited background colour, hover tracking with enter and leave
// notifications, capture on press, a cursor code, optional double-buffered
// painting and the common attributes of a dialog template.
//
// Ownership and placement are separate: the owner deletes the components it
// owns; the parent container only lays its children out and detaches them.

#include <cstdint>

#include "GColor.h"
#include "GContainers.h"
#include "GGeometry.h"
#include "GMouseCursor.h"
#include "GString.h"
#include "VclControl.h"

class GBitmap;
class GCanvas;
class GcComponent;
class GcContainer;
class GDropTarget;
class TiXmlElement;

// The five places of a BorderLayout.
enum BorderLayoutRegion : uint8_t { brWest = 0, brNorth = 1, brEast = 2, brSouth = 3, brCenter = 4 };

// Minimum and maximum size of a component.
struct GcSizeRange {
    // 0..65536 both ways, a component's range after construction.
    GcSizeRange() = default;
    // Note the order: both minimums first, then both maximums.
    GcSizeRange(int minW, int minH, int maxW, int maxH) : minWidth(minW), maxWidth(maxW), minHeight(minH), maxHeight(maxH)
    {
    }
    GcSizeRange(const GSize& minimum, const GSize& maximum)
        : minWidth(minimum.width), maxWidth(maximum.width), minHeight(minimum.height), maxHeight(maximum.height)
    {
    }

    int clampWidth(int w) const { return w < minWidth ? minWidth : w > maxWidth ? maxWidth : w; }
    int clampHeight(int h) const { return h < minHeight ? minHeight : h > maxHeight ? maxHeight : h; }
    bool operator==(const GcSizeRange& o) const
    {
        return minWidth == o.minWidth && maxWidth == o.maxWidth && minHeight == o.minHeight && maxHeight == o.maxHeight;
    }
    bool operator!=(const GcSizeRange& o) const { return !(*this == o); }

    int32_t minWidth = 0;
    int32_t maxWidth = 65536;
    int32_t minHeight = 0;
    int32_t maxHeight = 65536;
};

// The components one component owns; deleted with the set.
class GcComponentSet : public GPtrOwnerSet<GcComponent> {
public:
    GcComponentSet() : GPtrOwnerSet<GcComponent>(true) {}
};

using GcComponentVector = GVector<GcComponent*>;
// A dialog's components by name.
using GDlgCompPtrMap = GMap<GString, GcComponent*>;

// The native window of a component: a custom control without automatic
// capture or dragging, with WS_CLIPCHILDREN and no class cursor, whose
// resize, mouse and paint events go to its component.
class XCustomControl : public TCustomControl {
    VCL_CLASS(XCustomControl, TCustomControl)

public:
    explicit XCustomControl(GcComponent* component);
    ~XCustomControl() override;

    GcComponent* getComponent() const { return m_component; }
    virtual void setText(const GString& text);

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;

private:
    void clearBindings();

    GcComponent* m_component;
};

class GcComponent {
public:
    explicit GcComponent(GcContainer* owner);
    virtual ~GcComponent();
    GcComponent(const GcComponent&) = delete;
    GcComponent& operator=(const GcComponent&) = delete;

    // --- virtual operations, in the order of the component library ---
    virtual void setEnabled(bool enabled);
    virtual void disable() { setEnabled(false); }
    virtual void setText(const GString& text);
    virtual bool canLoadFromXml(const TiXmlElement*) { return true; }
    // The common attributes of a template element; false for a name the map
    // already holds.
    virtual bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names);
    virtual GSize getPreferredSize() { return m_preferredSize; }
    virtual void setPreferredSize(const GSize& size);
    virtual bool hasHeightForWidth() { return false; }
    virtual int widthForHeight(int) { return 0; }
    virtual int heightForWidth(int) { return 0; }
    virtual GcSizeRange getSizeRange() { return m_sizeRange; }
    virtual void setSizeRange(const GcSizeRange& range);
    virtual void setFixedSize(const GSize& size);
    virtual void relayout() {}
    virtual void setBackgroundColor(const GColor& color);
    // True when the message is done; the native window's own procedure gets
    // every message left here.
    virtual bool handleMessage(TMessage&) { return false; }
    virtual void paintBackground(TCanvas* canvas);
    virtual void paint(GCanvas&) {}
    virtual void resized() {}
    virtual void mouseDown(TShiftState, const GPoint&) { captureMouse(); }
    virtual void mouseUp(TShiftState, const GPoint&) { releaseMouse(); }
    virtual void doubleClicked() {}
    virtual void mouseMove(TShiftState, const GPoint&) {}
    virtual void clicked(TShiftState, const GPoint&) {}
    virtual void mouseEntered() {}
    virtual void mouseLeft() { m_hovered = false; }
    virtual void visibilityChanged() {}
    virtual void enabledChanged() {}

    // --- ownership and placement ---
    GcComponent* getOwner() const { return m_owner; }
    void setOwner(GcComponent* owner);
    void addOwned(GcComponent* component) { m_ownedComponents.insert(component); }
    void removeOwned(GcComponent* component) { m_ownedComponents.take(component); }
    const GcComponentSet& getOwnedComponents() const { return m_ownedComponents; }
    GcContainer* getParent() const { return m_parent; }
    void setParent(GcContainer* parent);
    TWinControl* getNativeParent() const { return m_nativeParent; }
    void setNativeParent(TWinControl* nativeParent);
    XCustomControl* getNativeWindow() const { return m_nativeWindow; }
    void registerDropTarget(GDropTarget& target);

    // --- geometry; sizes are clamped into the size range ---
    void setBounds(int left, int top, int width, int height);
    void setPosition(int x, int y);
    void setPosition(const GPoint& p) { setPosition(p.x, p.y); }
    void setSize(int width, int height);
    void setSize(const GSize& size) { setSize(size.width, size.height); }
    void setWidth(int width);
    void moveUpBy(int n);
    GSize getSize() const;
    int getLeft() const;
    int getTop() const;
    int getWidth() const;
    int getHeight() const;
    GPoint getPosition() const { return GPoint(m_left, m_top); }
    // From the cached bounds.
    GRect getBounds() const { return GRect(m_left, m_top, m_left + m_width, m_top + m_height); }
    GRect getClientRect() const;
    GPoint clientToScreen(const GPoint& p) const;

    // --- appearance and state ---
    GString getText() const { return m_text; }
    const GString& getHint() const { return m_hint; }
    void setHint(const GString& hint);
    const GString& getName() const { return m_name; }
    // The name scripts and dumps know a code-made component by.
    void setName(const GString& name) { m_name = name; }
    bool isVisible() const { return m_visible; }
    bool isEnabled() const { return m_enabled; }
    bool isHovered() const { return m_hovered; }
    bool isMouseCaptured() const { return m_mouseCaptured; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    BorderLayoutRegion getLayoutRegion() const { return m_layoutRegion; }
    void setLayoutRegion(BorderLayoutRegion region);
    GColor getBackgroundColor() const;
    bool getParentColor() const { return m_parentColor; }
    void setParentColor(bool on) { m_parentColor = on; }
    bool isDoubleBuffered() const { return m_doubleBuffered; }
    TBitmap* getDoubleBuffer() const { return m_doubleBuffer; }
    void setDoubleBuffered(bool on);
    void invalidate();
    void update();
    void repaint();
    bool hasFocus() const;
    void setFocus();
    GMouseCursorIcon getCursor() const { return m_cursorCode; }
    bool isCursorActive() const { return m_cursorActive; }
    bool setCursor(GMouseCursorIcon code);
    GCanvas& getCanvas();
    // The first row (horizontal) or column of the line image as one-pixel
    // strips from `from` to `to`, starting at `start`.
    void drawStrips(bool horizontal, const GBitmap& line, int from, int to, int start);
    bool captureMouse();
    bool releaseMouse();
    bool hasPendingLeftClick() const;

    // --- template attribute readers: true when value was set ---
    static bool readBoolAttribute(const TiXmlElement* element, const char* name, bool& value);
    static bool readIntAttribute(const TiXmlElement* element, const char* name, int& value);
    static bool readDoubleAttribute(const TiXmlElement* element, const char* name, double& value);

    int32_t tag = 0;

private:
    friend class XCustomControl;
    void windowProc(TMessage& message);
    void paintDriver(TCanvas* nativeCanvas);
    void nativeResized(TObject* sender);
    void nativeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void nativeMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void nativeMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void nativeDoubleClick(TObject* sender);
    void requestLeave(bool cancel);
    void readNativeBounds();

    GcComponent* m_owner = nullptr;
    GcContainer* m_parent = nullptr;
    TWinControl* m_nativeParent = nullptr;
    GCanvas* m_canvas = nullptr;
    BorderLayoutRegion m_layoutRegion = brNorth;
    XCustomControl* m_nativeWindow = nullptr;
    bool m_enabled = true;
    bool m_visible = true;
    GString m_text;
    GString m_hint;
    int32_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TWndMethod m_oldWindowProc;
    bool m_mouseCaptured = false;
    GString m_name = "Unnamed";
    GSize m_preferredSize;
    GcSizeRange m_sizeRange;
    bool m_doubleBuffered = false;
    TBitmap* m_doubleBuffer = nullptr;
    bool m_hovered = false;
    bool m_leaveTracking = false;
    GcComponentSet m_ownedComponents;
    GColor m_backgroundColor = GColor(255, 255, 255, 255);
    bool m_parentColor = true;
    bool m_cursorActive = true;
    GMouseCursorIcon m_cursorCode = 0;
};
