/*
 * Implements the modal sessions laid over a picture: wizard pages, effects, paint strokes, text
 * edits and crops. begin makes a backup, attaches an effect or shows buttons as the session needs,
 * and makeResultAction later takes that set-up down and turns kept work into one action, or none.
 * Page and effect sessions read a backup stream back on discard, strokes leave their pixels to the
 * layer, and a crop touches the picture only when kept. Tools, panels and counters are reached
 * through one core pointer and windows through the session shell, and either may be null.
 */
#include "SessionFamily.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>

#include "ActnFamily.h"
#include "ActnSessionResult.h"
#include "Brush.h"
#include "BrushStroke.h"
#include "GFileStream.h"
#include "GResString.h"
#include "GStream.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "Selection.h"

namespace GH {

namespace {

constexpr int kTutorNameId = 49241;  // "Aufgaben-Assistent"
constexpr int kCropNameId = 49300;   // "Bild beschneiden"

// Not owned; null until setSessionCore installs one, so users test it first.
SessionCore* g_core = nullptr;

bool in(int id, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& r : ranges)
        if (id >= r.first && id <= r.second)
            return true;
    return false;
}

GString counterName(const char* base, int value)
{
    char digits[16];
    // Pads to three digits, so "Tutor" and 5 give "Tutor005". Longer numbers are not cut, and the
    // buffer has room for any 32-bit value.
    std::snprintf(digits, sizeof digits, "%03d", value);
    return GString(base) + digits;
}

void count(const GString& name)
{
    if (g_core)
        g_core->increment(name);
}

// Prepares the action and, with execute, does it; none (the action deleted)
// when either fails.
PictureAction* prepared(PictureAction* action, bool execute)
{
    // With execute false the work is already in the picture, so the action is only prepared; with
    // true, toggle carries it out here. A null action falls through to the delete, which does
    // nothing, and returns null.
    if (action && action->prepare() && (!execute || action->toggle()))
        return action;
    delete action;
    return nullptr;
}

}  // namespace

SessionCore* setSessionCore(SessionCore* core)
{
    SessionCore* previous = g_core;
    g_core = core;
    return previous;
}

SessionCore* sessionCore()
{
    return g_core;
}

// TutorSession

bool TutorSession::tutorDisables(ControlID id)
{
    return in(id, {{28, 31}, {34, 34}, {37, 37}, {46, 46}, {50, 56}, {64, 97}, {104, 105}, {107, 115}, {117, 119},
                   {121, 121}});
}

bool TutorSession::tutorHides(ControlID id)
{
    return id == 29 || in(id, {{34, 37}});
}

// TutorPageModalSession

TutorPageModalSession::TutorPageModalSession(Picture* picture, int page, Tutor* panel)
    : ModalSession(picture), m_page(page >= 0 && page <= 255 ? uint8_t(page) : 0), m_panel(panel)
{
}

TutorPageModalSession::~TutorPageModalSession()
{
    // Still set only if the session goes away without makeResultAction, which hands the stream
    // over or deletes it and clears the pointer.
    delete m_pictureBackup;
}

GString TutorPageModalSession::name() const
{
    return LoadRStrG(kTutorNameId);
}

bool TutorPageModalSession::disablesControl(ControlID id) const
{
    // Adds the page's own ids to the shared tutor list: 63 is blocked here, 64 to 97 by
    // tutorDisables.
    return in(id, {{0, 4}, {7, 8}, {42, 45}, {47, 49}, {61, 63}, {106, 106}, {116, 116}, {120, 120}}) ||
           tutorDisables(id);
}

bool TutorPageModalSession::hidesControl(ControlID id) const
{
    return id == 33 || id == 38 || id == 41 || id == 123 || tutorHides(id);
}

bool TutorPageModalSession::begin()
{
    // The constructor stores a page outside 0 to 255 as 0, so 300 is refused here instead of
    // wrapping round to 44.
    if (m_page < 1 || m_page > 19)
        return false;
    SessionShell* shell = sessionShell();
    if (!shell || !shell->maximizeActivePictureWindow())
        return false;
    // The picture is written before startPage can change it, and the stream is rewound for a later
    // read. startPage stands last in the chain, so a failed backup means the page's tool or effect
    // is never started.
    m_pictureBackup = newActionBackupStream();
    if (!m_pictureBackup || !picture()->write(*m_pictureBackup) || !m_pictureBackup->seek(0, GStream::OriginBegin) ||
        !startPage()) {
        delete m_pictureBackup;
        // Cleared so that the destructor does not delete the stream a second time.
        m_pictureBackup = nullptr;
        return false;
    }
    // The panel is optional. Pages 18 and 19 start from the picture's present size, and endPage
    // reads the size back from the panel.
    if (m_panel) {
        m_panel->showPage(m_page);
        if (m_page == 12)
            m_panel->setPageEffect(picture()->activeLayerOrBackground()->effect());
        else if (m_page == 18 || m_page == 19)
            m_panel->setPageSize(picture()->size());
    }
    count(counterName("Tutor", m_page));
    return true;
}

bool TutorPageModalSession::startPage()
{
    SessionCore* core = g_core;
    SessionShell* shell = sessionShell();
    // A missing core counts as failure, so begin refuses the page instead of opening it without
    // its effect.
    auto effect = [core](EffectId id, int tool, int preset) {
        return core && core->startEffect(tool, id, preset);
    };
    auto tool = [core](int id) { return core && core->selectToolMode(id, false); };
    switch (m_page) {
    case 1: return tool(kToolRedEye);
    case 2: return effect(41, kToolRectEllipse, -1);
    case 3: return effect(9, kToolRectEllipse, -1);
    case 4: return effect(13, kToolRectEllipse, -1);
    case 5:
        // Only borrowed: the main window owns the dialog until hideTutorPageForm, and a null one
        // refuses the page.
        m_mergeDialog = shell ? shell->showMergeDialog() : nullptr;
        return m_mergeDialog != nullptr;
    case 6:
        if (!tool(kToolLasso))
            return false;
        core->setLassoMagnetic(false);
        return true;
    case 7: return effect(6, kToolPaintBrush, 1);
    case 8: return effect(22, kToolPaintBrush, -1);
    case 9: return tool(kToolText);
    case 10: return tool(kToolClone);
    case 11:
        m_warpForm = shell ? shell->showWarpForm(picture(), picture()->activeLayerOrBackground()) : nullptr;
        return m_warpForm != nullptr;
    case 12: return effect(47, kToolRectEllipse, -1);
    case 13: return effect(18, kToolRectEllipse, -1);
    case 14: return effect(46, kToolRectEllipse, -1);
    case 15:
    case 16: return tool(kToolZoom);
    case 17: return tool(kToolCrop);
    case 18:
    case 19: return true;
    // Pages 18 and 19 have nothing to start; their change is made in endPage from the panel's
    // values.
    default: return false;
    }
}

void TutorPageModalSession::endPage(bool keep)
{
    SessionShell* shell = sessionShell();
    Picture* p = picture();
    switch (m_page) {
    case 5:
        if (m_mergeDialog) {
            if (keep)
                m_mergeDialog->confirm();
            else
                m_mergeDialog->cancel();
            // Cancel leaves the pictures as they are: only a kept page merges.
            if (keep) {
                // Reads the elements and crop box out of the dialog, so it must come before
                // hideTutorPageForm deletes that dialog.
                Picture* panorama = mergePictures(m_mergeDialog->elements(), m_mergeDialog->cropBox());
                if (panorama) {
                    if (shell && shell->openPictureWindow(panorama)) {
                        shell->maximizePictureWindow(panorama);
                        count("PanoramasCreated");
                    } else {
                        // The window takes the panorama only when it answers true; otherwise it
                        // still belongs to this method.
                        delete panorama;
                    }
                }
            }
        }
        // Forgotten before the main window deletes the form, so no stale pointer stays behind.
        m_mergeDialog = nullptr;
        if (shell)
            shell->hideTutorPageForm();
        break;
    case 6:
        // Layer and tool change only once the object exists; without a selection the page ends and
        // leaves both alone.
        if (keep && p->hasSelection() && p->createObjectFromSelection()) {
            p->setActiveLayer(1);
            if (g_core)
                g_core->selectToolMode(kToolSelect, false);
        }
        break;
    case 11:
        // The form must apply its warp while it still exists, as hideTutorPageForm deletes it.
        if (keep && m_warpForm)
            m_warpForm->apply();
        m_warpForm = nullptr;
        if (shell)
            shell->hideTutorPageForm();
        break;
    case 18:
        if (keep && m_panel) {
            p->scale(m_panel->pageSize(), 2);
            if (shell)
                shell->viewAll();
        }
        break;
    case 19:
        // A discarded page reads the old picture back below.
        if (m_panel) {
            p->resizeCanvasNoUndo(m_panel->pageSize(), m_panel->pagePlacement(),
                                  g_core ? g_core->canvasFillColour() : GColor(0, 0, 0, 255));
            if (shell)
                shell->viewAll();
        }
        break;
    default:
        break;
    }
}

PictureAction* TutorPageModalSession::makeResultAction(bool keep, bool)
{
    // endPage comes first because it reads size and placement from the panel, which showPage(0)
    // then takes off this page. The caption is fetched before that call for the same reason.
    endPage(keep);
    GString caption;
    if (m_panel) {
        caption = m_panel->pageCaption();
        m_panel->showPage(0);
    }
    PictureAction* result = nullptr;
    if (keep) {
        // Preparation takes the backup over: the picture as the page found it.
        GTmpFileStream* backup = m_pictureBackup;
        m_pictureBackup = nullptr;
        // Only prepared, not toggled, since the page's work is already in the picture. The step is
        // named after the page caption with the session name in brackets.
        result = prepared(new ActnModalSessionResult(picture(), backup, caption + " (" + name() + ")"), false);
    } else {
        // Reading the whole picture back undoes whatever the page did to it, including the canvas
        // change that endPage makes even on discard.
        if (m_pictureBackup && m_pictureBackup->seek(0, GStream::OriginBegin))
            picture()->read(*m_pictureBackup);
        delete m_pictureBackup;
        m_pictureBackup = nullptr;
    }
    return result;
}

// EffectModalSession

EffectModalSession::EffectModalSession(Picture* picture, Layer* layer, bool paintMode, EffectId effectId,
                                       int32_t preset)
    : ModalSession(picture), m_layer(layer), m_paintMode(paintMode), m_effectId(effectId), m_preset(preset)
{
}

EffectModalSession::~EffectModalSession()
{
    delete m_selectionBackup;
}

bool EffectModalSession::disablesControl(ControlID id) const
{
    if (in(id, {{0, 4},    {7, 9},    {15, 22},   {28, 28},   {30, 30},   {35, 35},   {38, 38},  {42, 56},
                {61, 85},  {89, 89},  {97, 97},   {104, 106}, {116, 116}, {119, 121}}))
        return true;
    // Further ids are blocked only on layers above index 0: 86 is vetoed on layer 2 but not on
    // layer 0.
    return m_layer && m_layer->index() != 0 && in(id, {{11, 14}, {86, 88}, {90, 94}});
}

bool EffectModalSession::begin()
{
    EffectSrv* service = effectSrv();
    // Without a service or a layer no effect is made, and begin refuses before a backup exists.
    Effect* effect = service && m_layer ? service->createEffect(m_effectId, m_preset) : nullptr;
    if (!effect)
        return false;
    // Holds the selection only; the layer's own pixels are left to detachEffect when the session
    // ends.
    m_selectionBackup = newActionBackupStream();
    const bool backedUp = m_selectionBackup && picture()->selection()->write(*m_selectionBackup) &&
                          m_selectionBackup->seek(0, GStream::OriginBegin);
    if (!backedUp) {
        // Not attached yet, so the effect is still this method's to delete.
        delete effect;
    } else if (m_layer->attachEffect(effect, m_paintMode ? 1 : 0)) {
        if (SessionShell* shell = sessionShell())
            shell->updateCaption();
        // A neutral effect is attached but not rendered; any other is applied once over the whole
        // layer.
        if (!effect->isNeutral())
            m_layer->applyEffect(ClipRect(0, 0, m_layer->width(), m_layer->height()));
        return true;
    }
    // A refused attach has deleted the effect.
    delete m_selectionBackup;
    m_selectionBackup = nullptr;
    return false;
}

PictureAction* EffectModalSession::makeResultAction(bool keep, bool undoAllowed)
{
    PictureAction* result = nullptr;
    if (keep) {
        // The result has to be prepared while the effect is still attached and the backup still
        // open, as both are given up further down. Without undoAllowed the work is kept but no
        // action comes back.
        if (undoAllowed && m_selectionBackup && m_selectionBackup->seek(0, GStream::OriginBegin))
            result = prepared(new ActnEffectModalSessionResult(picture(), m_layer->index(), *this, m_selectionBackup),
                              false);
        // The session's own effect counts, whichever layer is active now.
        if (const Effect* effect = m_layer->effect()) {
            // Read before detachEffect. Effect 47 counts twice: once as "FxApplied047" and once
            // under the index of its preset.
            count(counterName("FxApplied", effect->id()));
            if (effect->id() == 47 && g_core)
                count(counterName("ViredevApplied", g_core->painterlyPresetIndex(*effect)));
        }
    } else if (m_selectionBackup && m_selectionBackup->seek(0, GStream::OriginBegin)) {
        // Discarding restores the selection here; the layer gets its turn through detachEffect
        // with keep false.
        picture()->selection()->read(*m_selectionBackup);
    }
    delete m_selectionBackup;
    m_selectionBackup = nullptr;
    // The panel lets go of the effect before the layer drops it.
    if (g_core)
        g_core->detachEffectPanel();
    m_layer->detachEffect(keep, m_keepMask, true);
    if (SessionShell* shell = sessionShell())
        shell->updateCaption();
    if (g_core)
        g_core->restoreToolMode();
    return result;
}

// PaintModalSession

PaintModalSession::PaintModalSession(Picture* picture, Layer* layer, EffectId effectId, ::Brush* brush,
                                     const GString& name, MixOp mixOp, int32_t transparency)
    : ModalSession(picture),
      m_layer(layer),
      m_effectId(effectId),
      m_brush(brush),
      m_name(name),
      m_mixOp(mixOp),
      m_transparency(transparency)
{
}

bool PaintModalSession::begin()
{
    if (!m_layer)
        return false;
    // Inside an open effect session the stroke uses the effect already on the layer and only takes
    // a snapshot. m_ownsEffect remembers which way was taken, so that makeResultAction reverses
    // the right one.
    if (isEffectSessionOpen()) {
        m_ownsEffect = false;
        m_layer->beginStrokeSnapshot();
        return true;
    }
    m_ownsEffect = true;
    EffectSrv* service = effectSrv();
    Effect* effect = service ? service->createEffect(m_effectId, -1) : nullptr;
    // No clean-up on failure: there is either no effect at all, or the refused attach has already
    // deleted it.
    if (!effect || !m_layer->attachEffect(effect, 1))
        return false;
    // Set only after a successful attach, so a refused session does not touch the layer's mix
    // settings.
    m_layer->setEffectMixOp(m_mixOp);
    m_layer->setEffectTransparency(m_transparency);
    return true;
}

PictureAction* PaintModalSession::makeResultAction(bool keep, bool undoAllowed)
{
    PictureAction* result = nullptr;
    BrushStroke& stroke = picture()->brushStroke();
    // A discarded stroke leaves no step (its pixels go back below); its path
    // is emptied all the same.
    if (keep && undoAllowed && m_brush) {
        // The bounds depend on the stroke and on the attached effect, so they are taken before
        // clear and detachEffect. A stroke wholly outside the layer clips to an empty rectangle
        // and leaves no undo step.
        const ClipRect rect = stroke.bounds(m_brush, m_layer->effect()).intersected(m_layer->rect());
        if (!rect.isEmpty())
            result = prepared(
                new ActnPaintModalSessionResult(picture(), picture()->activeLayerIndex(), rect, m_name), false);
    }
    stroke.clear();
    if (m_ownsEffect) {
        if (g_core)
            g_core->detachEffectPanel();
        m_layer->detachEffect(keep, false, true);
    } else {
        // Matches beginStrokeSnapshot; the effect stays on the layer for the session that owns it.
        m_layer->endStrokeSnapshot();
    }
    return result;
}

// ToolModalSession and the tool sessions

bool ToolModalSession::disablesControl(ControlID id) const
{
    // The list names what stays allowed, and all other ids are vetoed: 100 passes, 104 does not.
    return !in(id, {{32, 33}, {57, 57}, {98, 103}, {125, 125}});
}

bool TextToolModalSession::begin()
{
    if (g_core)
        g_core->showOkCancel("Textbearbeitung bestätigen", "Textbearbeitung abbrechen");
    return true;
}

bool TextToolModalSession::disablesControl(ControlID id) const
{
    // The same list as ToolModalSession but without 125, which is therefore blocked during text
    // editing.
    return !in(id, {{32, 33}, {57, 57}, {98, 103}});
}

PictureAction* TextToolModalSession::makeResultAction(bool keep, bool)
{
    if (!g_core)
        return nullptr;
    g_core->hideOkCancel();
    TextToolMode* tool = g_core->textToolMode();
    // endEdit is called on discard too, so that the tool leaves its editing state. An action it
    // returns is carried out here by toggle; if it returns none, prepared passes the null on.
    return tool ? prepared(tool->endEdit(keep), true) : nullptr;
}

bool CropModalSession::begin()
{
    if (g_core)
        g_core->showOkCancel("Freistellungsvorgang bestätigen", "Freistellungsvorgang abbrechen");
    return true;
}

GString CropModalSession::name() const
{
    return LoadRStrG(kCropNameId);
}

PictureAction* CropModalSession::makeResultAction(bool keep, bool)
{
    if (g_core)
        g_core->hideOkCancel();
    // The overlays come off on keep and discard alike, and before the crop changes the picture
    // beneath them.
    if (m_tool)
        m_tool->removeOverlays(picture());
    if (!keep || !m_tool)
        return nullptr;
    // The frame may reach past the picture: on a 100 by 80 background, a frame from (-10, 0) to
    // (50, 90) becomes (0, 0) to (50, 80). One wholly outside is empty and crops nothing.
    const ClipRect rect = m_tool->cropRect().intersected(picture()->backgroundRect());
    if (rect.isEmpty())
        return nullptr;
    // Nothing has been cropped up to this point, so the action is executed as well as prepared; if
    // either step fails, the session ends without a result.
    return prepared(new ActnCropPicture(picture(), rect), true);
}

}  // namespace GH
