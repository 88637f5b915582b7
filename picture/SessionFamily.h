#pragma once
// The concrete sessions: the tutorial menu and its pages, an effect being
// applied, a brush stroke, the tool sessions (text edit, crop). Each says
// which commands it vetoes or hides while it runs and, for the modal ones,
// what it sets up when it begins and which undoable action it leaves
// behind when it ends.
//
// What the sessions reach above the picture model (the core's effect and
// tool functions, the usage log, the tool bar, the text and crop tools, the
// tutorial panel, the panorama dialog and the warp form) is declared here as
// small interfaces that their folders implement; the main window's part is
// SessionShell (Session.h).

#include <cstdint>

#include "Effect.h"
#include "GColor.h"
#include "GGeometry.h"
#include "GString.h"
#include "MixOp.h"
#include "PictureMerge.h"
#include "Session.h"

class GTmpFileStream;
class TWarpForm;

class Brush;

namespace GH {

class Layer;

// The tool ids the sessions name.
constexpr int kToolSelect = 1;
constexpr int kToolZoom = 3;
constexpr int kToolRectEllipse = 4;
constexpr int kToolLasso = 5;
constexpr int kToolCrop = 8;
constexpr int kToolText = 9;
constexpr int kToolPaintBrush = 11;
constexpr int kToolRedEye = 101;
constexpr int kToolClone = 104;

// The crop tool: its frame's bounding rectangle in picture coordinates, and
// the frame with the dimming of the outside taken off the picture's view.
class CropToolMode {
public:
    virtual ~CropToolMode() = default;
    virtual ClipRect cropRect() const = 0;
    virtual void removeOverlays(Picture* picture) = 0;
};

// The text tool's end of an edit: keeping answers the action recording it
// (or none), discarding takes the edit back.
class TextToolMode {
public:
    virtual ~TextToolMode() = default;
    virtual PictureAction* endEdit(bool keep) = 0;
};

// The panorama dialog hosted in place of the picture windows.
class TMergeImagesDialog {
public:
    virtual ~TMergeImagesDialog() = default;
    virtual void confirm() = 0;
    virtual void cancel() = 0;
    virtual MergeElemList& elements() = 0;
    // The dialog's crop box: cut the panorama to the rows all entries share.
    virtual bool cropBox() const = 0;
};

// The tutorial panel.
class Tutor {
public:
    virtual ~Tutor() = default;
    // 1..19 builds the page, 0 shows none.
    virtual void showPage(int page) = 0;
    // The text of the current page component (its caption).
    virtual GString pageCaption() const = 0;
    // The painterly page takes the active layer's effect.
    virtual void setPageEffect(::Effect* effect) = 0;
    // The picture-size and canvas-size pages take the picture's size and
    // give back the new one; the canvas page also an anchor 0..8.
    virtual void setPageSize(const GSize& size) = 0;
    virtual GSize pageSize() const = 0;
    virtual int pagePlacement() const = 0;
};

// The core object's side of the sessions: its effect and tool functions,
// the usage log, the effect parameter panel and the tool parameter bar.
class SessionCore {
public:
    virtual ~SessionCore() = default;
    // Makes the tool current unless it is (or when forced); whether it now is.
    virtual bool selectToolMode(int toolId, bool force) = 0;
    // Opens an effect session on the active picture's layer with the tool.
    virtual bool startEffect(int toolId, EffectId effectId, int preset) = 0;
    virtual void restoreToolMode() = 0;
    // The lasso tool switched to the magnetic or the free lasso.
    virtual void setLassoMagnetic(bool on) = 0;
    // The text tool (id 9), or none.
    virtual TextToolMode* textToolMode() = 0;
    // The usage counter of the name raised by one.
    virtual void increment(const GString& name) = 0;
    // The effect parameter panel let go of its object.
    virtual void detachEffectPanel() = 0;
    // The preset-list index chosen in the painterly effect's panel, -1 none.
    virtual int painterlyPresetIndex(const ::Effect& effect) const = 0;
    // The OK and Cancel buttons of the tool parameter bar.
    virtual void showOkCancel(const GString& okTip, const GString& cancelTip) = 0;
    virtual void hideOkCancel() = 0;
    // The fill colour the canvas-size page resizes with.
    virtual GColor canvasFillColour() const = 0;
};

// Installs the core (not owned; null for none), returns the previous one.
// Without a core the sessions start no tools or effects, count nothing and
// find no text tool.
SessionCore* setSessionCore(SessionCore* core);
SessionCore* sessionCore();

// The three rules both tutorial sessions share: the tutorial panel (40)
// forced visible, 29 and 34-37 hidden, and a set of commands disabled.
class TutorSession {
public:
    virtual ~TutorSession() = default;
    static bool tutorDisables(ControlID id);
    static bool tutorHides(ControlID id);
    static bool tutorShows(ControlID id) { return id == 40; }
};

class TutorMenuSession : public Session, public TutorSession {
public:
    SessionType typeId() const override { return kSessionTutorMenu; }
    bool begin() override { return true; }
    void end() override {}
    bool disablesControl(ControlID id) const override { return tutorDisables(id); }
    bool hidesControl(ControlID id) const override { return tutorHides(id); }
    bool showsControl(ControlID id) const override { return tutorShows(id); }
};

// A task page of the tutorial panel on one picture. Begin writes the whole
// picture into a backup stream and starts the page's tool or effect; keeping
// records everything done on the page as one step, discarding reads the
// picture back.
class TutorPageModalSession : public ModalSession, public TutorSession {
public:
    TutorPageModalSession(Picture* picture, int page, Tutor* panel);
    ~TutorPageModalSession() override;
    SessionType typeId() const override { return kSessionTutorPage; }
    bool begin() override;
    GString name() const override;
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;
    bool disablesControl(ControlID id) const override;
    bool hidesControl(ControlID id) const override;
    bool showsControl(ControlID id) const override { return tutorShows(id); }

    int page() const { return m_page; }

private:
    // The page's tool or effect; false when it could not be started.
    bool startPage();
    // What ending does for the page itself, before the result is made.
    void endPage(bool keep);

    uint8_t m_page;
    Tutor* m_panel;
    GTmpFileStream* m_pictureBackup = nullptr;
    TMergeImagesDialog* m_mergeDialog = nullptr;  // the main window's
    TWarpForm* m_warpForm = nullptr;              // the main window's
};

// An effect attached to one layer while its parameters are chosen. Begin
// backs up the selection and applies the effect once; keeping leaves its
// result as one step, discarding puts the layer and the selection back.
class EffectModalSession : public ModalSession {
public:
    EffectModalSession(Picture* picture, Layer* layer, bool paintMode, EffectId effectId, int32_t preset);
    ~EffectModalSession() override;
    SessionType typeId() const override { return kSessionEffect; }
    bool begin() override;
    GString name() const override { return "Effekt anwenden"; }
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;
    bool disablesControl(ControlID id) const override;
    bool hidesControl(ControlID id) const override { return id == 41; }
    bool showsControl(ControlID id) const override { return id == 36; }

    Layer* layer() const { return m_layer; }
    EffectId effectId() const { return m_effectId; }
    int32_t preset() const { return m_preset; }
    bool paintMode() const { return m_paintMode; }
    void setKeepMask(bool keep) { m_keepMask = keep; }
    bool keepMask() const { return m_keepMask; }

private:
    Layer* m_layer;
    bool m_paintMode;
    EffectId m_effectId;
    int32_t m_preset;
    bool m_keepMask = false;
    GTmpFileStream* m_selectionBackup = nullptr;
};

// One brush stroke, painted through the layer's effect: an effect session
// that is open already, or the paint effect the session attaches itself.
class PaintModalSession : public ModalSession {
public:
    PaintModalSession(Picture* picture, Layer* layer, EffectId effectId, ::Brush* brush, const GString& name,
                      MixOp mixOp, int32_t transparency);
    SessionType typeId() const override { return kSessionPaint; }
    bool begin() override;
    GString name() const override { return GString(); }
    // Only a kept stroke leaves a step; the stroke path is emptied either way.
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;
    bool disablesControl(ControlID id) const override { return id == 124 || id == 125; }

    bool ownsEffect() const { return m_ownsEffect; }

private:
    Layer* m_layer;
    EffectId m_effectId;
    ::Brush* m_brush;
    GString m_name;
    MixOp m_mixOp;
    int32_t m_transparency;
    bool m_ownsEffect = false;
};

// The base of the tool sessions: every command is vetoed except the view
// and tool ones (32-33, 57, 98-103) and 125.
class ToolModalSession : public ModalSession {
public:
    ToolModalSession(Picture* picture, const GString& displayName)
        : ModalSession(picture), m_displayName(displayName)
    {
    }
    SessionType typeId() const override { return kSessionTool; }
    bool begin() override { return true; }
    GString name() const override { return m_displayName; }
    PictureAction* makeResultAction(bool, bool) override { return nullptr; }
    bool disablesControl(ControlID id) const override;

private:
    GString m_displayName;
};

class TextToolModalSession : public ToolModalSession {
public:
    explicit TextToolModalSession(Picture* picture) : ToolModalSession(picture, GString()) {}
    SessionType typeId() const override { return kSessionTextTool; }
    bool begin() override;
    GString name() const override { return "Textbearbeitung"; }
    // The text tool's action, prepared and done here, or none.
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;
    // Leaving the picture window keeps a text edit.
    int styleCode() const override { return 1; }
    bool disablesControl(ControlID id) const override;
};

class CropModalSession : public ToolModalSession {
public:
    CropModalSession(Picture* picture, CropToolMode* tool) : ToolModalSession(picture, GString()), m_tool(tool) {}
    SessionType typeId() const override { return kSessionCrop; }
    bool begin() override;
    GString name() const override;
    GString endQuestion() const override { return "Möchten Sie das Objekt freistellen?"; }
    // The crop of the frame within the background, prepared and done here;
    // none when discarded or when the frame lies outside the background.
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;

private:
    CropToolMode* m_tool;
};

}  // namespace GH
