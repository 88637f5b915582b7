#pragma once
// Forms: TCustomForm and TForm, top-level windows owned by the application
// window, with their border, placement, closing and the modal loop; and the
// form builders that stand for form resources.
//
// A form class passes its resource name to TCustomForm's constructor. The
// builder registered under that name runs inside that constructor with
// csLoading set, before any subclass constructor body: it makes the named
// components, sets their properties and binds events to the class's methods
// by name through the method table registered with it. The class then binds
// its published component pointers by name in its member initialisers:
//
//     class TMyForm : public TForm {
//         TButton* OkButton = Published<TButton>(this, "OkButton");
//     public:
//         explicit TMyForm(TComponent* owner) : TForm(owner, "TMYFORM") {}
//     };

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "VclControl.h"
#include "VclSysUtils.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon, biSystemMenu, biHelp>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TCloseEvent = Closure<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = Closure<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = Closure<void(TWMKey& Msg, bool& Handled)>;

// A scrolled control's scroll bar: whether it may show, the extent of the
// scrolled contents (Range, pixels) and the scrolled distance (Position,
// 0 ... Range less the visible part). A form keeps only Visible.
class TControlScrollBar : public TPersistent {
    VCL_CLASS(TControlScrollBar, TPersistent)

public:
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool v)
    {
        m_visible = v;
        changed();
    }
    int GetRange() const { return m_range; }
    void SetRange(int v)
    {
        m_range = v < 0 ? 0 : v;
        changed();
    }
    int GetPosition() const { return m_position; }
    void SetPosition(int v)
    {
        m_position = v;
        changed();
    }
    int GetIncrement() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v < 1 ? 1 : v; }
    // The control that owns the bar clamps Position and scrolls.
    TNotifyEvent OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange(this);
    }

    bool m_visible = true;
    int m_range = 0;
    int m_position = 0;
    int m_increment = 8;
};

// The methods of a form class that builders bind events to, by name.
class TMethodTable {
public:
    template <class C, class R, class... A>
    TMethodTable& Add(const char* name, R (C::*method)(A...))
    {
        static_assert(std::is_base_of_v<TObject, C>, "methods of the class tree only");
        // The member is kept as one of TObject, so a closure can be made on the
        // object while its constructor still runs; it is only called later.
        const auto base = static_cast<R (TObject::*)(A...)>(method);
        m_entries.push_back(Entry{name, std::type_index(typeid(Closure<R(A...)>)),
                                  [base](TObject* object, void* target) {
                                      *static_cast<Closure<R(A...)>*>(target) = Closure<R(A...)>(object, base);
                                  }});
        return *this;
    }

    // Sets target to the named method on object; false when the table has no
    // method of that name and type.
    template <class Sig>
    bool Bind(TObject* object, const std::string& name, Closure<Sig>& target) const
    {
        for (const Entry& e : m_entries) {
            if (e.name == name && e.type == std::type_index(typeid(Closure<Sig>))) {
                e.bind(object, &target);
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        std::string name;
        std::type_index type;
        std::function<void(TObject*, void*)> bind;
    };
    std::vector<Entry> m_entries;
};

class TCustomForm;
class TMainMenu;
using TFormBuilder = void (*)(TCustomForm* form);

// Registers the builder (and the class's method table, not owned) under a
// resource name; a later registration of the name replaces the earlier one.
void RegisterFormBuilder(const char* resource, TFormBuilder builder, const TMethodTable* methods);
struct TFormBuilderRegistration {
    TFormBuilderRegistration(const char* resource, TFormBuilder builder, const TMethodTable* methods)
    {
        RegisterFormBuilder(resource, builder, methods);
    }
};

VCL_EXCEPTION(EComponentError, Exception);

// The component named name that owner owns, as a T; raises EComponentError
// when there is none of that class.
template <class T>
T* Published(TComponent* owner, const char* name)
{
    T* t = dynamic_cast<T*>(owner->FindComponent(name));
    if (!t)
        throw EComponentError(AnsiString("Komponente ") + name + " fehlt in " + owner->ClassName());
    return t;
}

class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm, TWinControl)

public:
    // A form without a resource.
    explicit TCustomForm(TComponent* owner);
    // A form built by the builder of that resource; EResNotFound without one.
    TCustomForm(TComponent* owner, const char* resource);
    ~TCustomForm() override;

    // Binds an event to the named method of the form's class (the builder's
    // method table); EComponentError when it has none of that type.
    template <class Sig>
    void BindMethod(const char* name, Closure<Sig>& target)
    {
        if (!m_methods || !m_methods->Bind(this, name, target))
            throw EComponentError(AnsiString("Methode ") + name + " fehlt");
    }

    // Runs OnCreate once, after construction (CreateForm, Show, ShowModal).
    void AfterConstruction();

    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons GetBorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }
    TFormStyle GetFormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    TPosition GetPosition() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    TDefaultMonitor GetDefaultMonitor() const { return m_defaultMonitor; }
    void SetDefaultMonitor(TDefaultMonitor monitor) { m_defaultMonitor = monitor; }
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState state);
    bool GetKeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool v) { m_keyPreview = v; }
    bool GetScaled() const { return m_scaled; }
    void SetScaled(bool v) { m_scaled = v; }
    bool GetAutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool v) { m_autoScroll = v; }
    TControlScrollBar* GetHorzScrollBar() const { return m_horzScrollBar; }
    TControlScrollBar* GetVertScrollBar() const { return m_vertScrollBar; }
    bool GetAlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool v) { m_alphaBlend = v; }
    BYTE GetAlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(BYTE v) { m_alphaBlendValue = v; }

    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    // Also before the window exists: inside the frame its style will give.
    TRect GetClientRect() override;

    // Drawing on the form in OnPaint.
    TCanvas* GetCanvas() const { return m_canvas; }

    TWinControl* GetActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control) { FocusControl(control); }
    // Makes control the active one and focuses it when the form is active.
    void FocusControl(TWinControl* control);
    bool GetActive() const;

    TModalResult GetModalResult() const { return m_modalResult; }
    // While the form runs modally a value other than mrNone closes it (its
    // OnCloseQuery can refuse).
    void SetModalResult(TModalResult result);
    bool IsModal() const { return m_modalRunning; }

    void SetVisible(bool visible) override;
    bool Showing() const override;
    // Bounds the program sets before the first show win over the defaults
    // of the position (poDefault, poDefaultSizeOnly, poDefaultPosOnly).
    void SetBounds(int left, int top, int width, int height) override;
    void Show();
    void Hide() { SetVisible(false); }
    // OnCloseQuery, then OnClose with its action (caHide by default); a
    // modal form gets mrCancel instead.
    void Close();
    virtual bool CloseQuery();
    TModalResult ShowModal();
    // Frees the form once the messages queued before are handled.
    void Release();
    void BringToFront() override;

    // The main menu, whose shortcuts IsShortCut asks after OnShortCut. No
    // window shows it: the form gets no menu bar from it.
    TMainMenu* GetMenu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);

    // OnShortCut, then the menu's shortcuts; true when handled.
    virtual bool IsShortCut(TWMKey& message);
    // The form's key route for the focused control; true when handled.
    bool keyRoute(TWinControl* focused, TWMKey& message);
    void focusChanged(TWinControl* control);
    void controlRemoved(TWinControl* control);

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;
    // OnKeyDown, OnKeyPress, OnResize, OnMouseWheel: those of TControl.

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(HDC dc) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    void Notification(TComponent* component, TOperation operation) override;

private:
    void init();
    // Undoes init: the screen's entry and the owned helpers.
    void dropInit();
    void placeOnFirstShow();
    bool dialogKey(WORD key, TShiftState shift);
    void endModal();

    const TMethodTable* m_methods = nullptr;
    TControlCanvas* m_canvas;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    TDefaultMonitor m_defaultMonitor = dmActiveForm;
    TWindowState m_windowState = wsNormal;
    bool m_keyPreview = false;
    bool m_scaled = true;
    bool m_autoScroll = true;
    TControlScrollBar* m_horzScrollBar;
    TControlScrollBar* m_vertScrollBar;
    bool m_alphaBlend = false;
    BYTE m_alphaBlendValue = 255;
    TWinControl* m_activeControl = nullptr;
    TModalResult m_modalResult = mrNone;
    bool m_modalRunning = false;
    bool m_modalLoop = false;
    TCloseAction m_modalCloseAction = caHide;
    bool m_created = false;
    bool m_placed = false;
    bool m_placing = false;
    bool m_sizeGiven = false;
    bool m_placeGiven = false;
    TMainMenu* m_menu = nullptr;
};

class TForm : public TCustomForm {
    VCL_CLASS(TForm, TCustomForm)

public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
    TForm(TComponent* owner, const char* resource) : TCustomForm(owner, resource) {}
};
