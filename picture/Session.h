#pragma once
// Sessions: interaction states of the application. The session service keeps
// one stack of them for the whole program and asks it whether each command of
// the main window is enabled and visible. A modal session is also bound to
// one picture: while it is the picture's top session it holds the picture's
// undo and redo lists, and when it ends it hands its work on as one result
// action to the session below.

#include <cstdint>

#include "Action.h"
#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"

namespace GH {

class Picture;

using SessionType = uint8_t;
// A command, tool-bar button, panel or tool window of the main window, 0..127.
using ControlID = int8_t;

constexpr SessionType kSessionDefault = 0;
constexpr SessionType kSessionFullScreen = 2;
constexpr SessionType kSessionTutorMenu = 3;
constexpr SessionType kSessionDefaultModal = 4;
constexpr SessionType kSessionTutorPage = 5;
constexpr SessionType kSessionEffect = 6;
constexpr SessionType kSessionPaint = 7;
constexpr SessionType kSessionTextTool = 8;
constexpr SessionType kSessionLassoTool = 9;
constexpr SessionType kSessionCrop = 11;
constexpr SessionType kSessionTool = 12;

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session() = default;
    virtual bool isModal() const { return false; }
    virtual SessionType typeId() const = 0;
    // False refuses the session.
    virtual bool begin() = 0;
    // Takes back what begin set up.
    virtual void end() = 0;
    // True forces the command on / vetoes it.
    virtual bool enablesControl(ControlID) const { return false; }
    virtual bool disablesControl(ControlID) const { return false; }
    // True forces the item visible / hides it.
    virtual bool showsControl(ControlID) const { return false; }
    virtual bool hidesControl(ControlID) const { return false; }
};

using SessionVector = GVector<Session*>;

class ModalSession : public Session {
public:
    explicit ModalSession(Picture* picture) : m_picture(picture) {}
    // Deletes every action left on both lists.
    ~ModalSession() override;
    bool isModal() const override { return true; }
    void end() override {}
    virtual GString name() const = 0;
    // The action recording the session's work for the session below, or none.
    virtual PictureAction* makeResultAction(bool keep, bool undoAllowed) = 0;
    // Empty: ending needs no question.
    virtual GString endQuestion() const { return GString(); }
    // How the session ends when its picture window stops being the active
    // one: 1 keep, 2 discard.
    virtual int styleCode() const { return 2; }

    // The union of the selection targets / of the layer targets of the
    // actions' operation rectangles; the layer union leaves out the changes
    // of an effect's paint mode, which alone repaint nothing of the layer.
    static ClipRect selectionChangeRect(const PictureActionVector& actions);
    static ClipRect layerChangeRect(const PictureActionVector& actions);

    // The lists own their actions; the last entry is the newest.
    PictureActionVector& undoList() { return m_undoList; }
    PictureActionVector& redoList() { return m_redoList; }
    const PictureActionVector& undoList() const { return m_undoList; }
    const PictureActionVector& redoList() const { return m_redoList; }
    // Deletes the redo list's actions.
    void clearRedoList();
    const GSize& startSize() const { return m_startSize; }
    void setStartSize(const GSize& size) { m_startSize = size; }
    Picture* picture() const { return m_picture; }

private:
    PictureActionVector m_undoList;
    PictureActionVector m_redoList;
    GSize m_startSize;
    Picture* m_picture;
};

// The bottom session every picture gets when its window opens.
class DefaultModalSession : public ModalSession {
public:
    explicit DefaultModalSession(Picture* picture) : ModalSession(picture) {}
    SessionType typeId() const override { return kSessionDefaultModal; }
    bool begin() override { return true; }
    GString name() const override { return GString(); }
    // Nothing lies below the bottom session.
    PictureAction* makeResultAction(bool, bool) override { return nullptr; }
};

// The program's stack of sessions, bottom first. It owns the sessions pushed
// with push; modal sessions belong to their pictures and leave through detach.
class SessionSrv {
public:
    SessionSrv() = default;
    SessionSrv(const SessionSrv&) = delete;
    SessionSrv& operator=(const SessionSrv&) = delete;
    // Deletes the sessions it owns, bottom first.
    ~SessionSrv();

    // The installed service, or a process-wide default until one is.
    static SessionSrv& current();
    // Installs a service (not owned; null restores the default), returns the
    // one installed before.
    static SessionSrv* install(SessionSrv* srv);

    // False for none or a refusing begin (the caller keeps the session).
    bool push(Session* session);
    // Ends, takes off and deletes a plain session.
    bool remove(Session* session);
    // A session begun by its picture, put on top without begin.
    void pushStarted(Session* session);
    // Takes the first occurrence off without end and without deleting.
    void detach(Session* session);
    Session* find(SessionType type) const;
    bool hasSession(SessionType type) const { return find(type) != nullptr; }
    bool isEnabled(ControlID id) const;
    bool isVisible(ControlID id) const;
    // Has the main window update its command states.
    void refreshControls();

    const SessionVector& stack() const { return m_stack; }
    Session* defaultSession() const { return m_defaultSession; }

private:
    SessionVector m_stack;
    Session* m_defaultSession = nullptr;
};

}  // namespace GH

class TWarpForm;

namespace GH {

class Layer;
class TMergeImagesDialog;

// What the sessions need of the main window, which the shell implements:
// its active picture, its clipboard and its full-screen switch.
class SessionShell {
public:
    virtual ~SessionShell() = default;
    // The picture of the active picture window, or none.
    virtual Picture* activePicture() const = 0;
    // Nothing pastable on the clipboard.
    virtual bool clipboardIsEmpty() const = 0;
    // 0 normal, 1 maximized, 2 minimized.
    virtual uint8_t windowState() const = 0;
    virtual void setWindowState(uint8_t state) = 0;
    virtual void setFullScreen(bool on) = 0;

    // What the modal sessions ask of the main window. The defaults are those
    // of a main window without picture windows.
    // Maximizes the active picture window; false when there is none.
    virtual bool maximizeActivePictureWindow() { return false; }
    // The active picture window's caption set again (the effect's name).
    virtual void updateCaption() {}
    // The panorama dialog, made, reset and shown in place of the picture
    // windows; or the warp form of the layer, made and shown there. The main
    // window owns either until hideTutorPageForm. None when it cannot be made.
    virtual TMergeImagesDialog* showMergeDialog() { return nullptr; }
    virtual TWarpForm* showWarpForm(Picture* /*picture*/, Layer* /*layer*/) { return nullptr; }
    // Deletes the hosted form and shows the picture windows again.
    virtual void hideTutorPageForm() {}
    // A window for the picture, which takes it when it answers true.
    virtual bool openPictureWindow(Picture* /*picture*/) { return false; }
    virtual void maximizePictureWindow(Picture* /*picture*/) {}
    // The active picture window zoomed to show the whole picture.
    virtual void viewAll() {}
    // The stack changed: the main window recomputes its command states.
    virtual void refreshControlStates() {}
};

// Installs the shell (not owned; null for none), returns the previous one.
SessionShell* setSessionShell(SessionShell* shell);
SessionShell* sessionShell();

using ControlVisibilityMap = GMap<ControlID, bool>;

// The bottom of the service's stack: disables commands that need a picture,
// a selection, an active layer or a clipboard, and hides what the main
// window recorded as hidden.
class DefaultSession : public Session {
public:
    SessionType typeId() const override { return kSessionDefault; }
    bool begin() override { return true; }
    void end() override {}
    bool disablesControl(ControlID id) const override;
    bool hidesControl(ControlID id) const override;
    void setControlState(ControlID id, bool visible) { m_visibility[id] = visible; }

private:
    ControlVisibilityMap m_visibility;
};

class FullScreenSession : public Session {
public:
    SessionType typeId() const override { return kSessionFullScreen; }
    bool begin() override;
    void end() override;
    bool hidesControl(ControlID id) const override { return id == 39; }

private:
    uint8_t m_savedWindowState = 0;
};

}  // namespace GH
