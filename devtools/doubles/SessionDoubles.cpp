/*
 * Implements the shell, core and tutorial doubles, which answer from settable fields and record
 * the calls they get. The shell owns the dialog and warp form it makes until the tutorial page is
 * hidden or another form replaces them. InstalledSessionDoubles puts shell, core and effect
 * service into their global slots for its lifetime.
 */
#include "SessionDoubles.h"

#include "Picture.h"

namespace doubles {

Effect* TestEffectSrv::createEffect(EffectId id, int preset)
{
    if (id == 1)
        return new TestEffect;
    if (id == kFxPaintId)
        return new EffectDouble(id, preset == -1 ? 0 : preset);
    return nullptr;
}

// The list holds plain pointers, so entries handed over by showMergeDialog are deleted here.
MergeDialogDouble::~MergeDialogDouble()
{
    for (MergeElem* e : list)
        delete e;
}

bool SessionShellDouble::maximizeActivePictureWindow()
{
    if (!picture)
        return false;
    state = 1;
    return true;
}

GH::TMergeImagesDialog* SessionShellDouble::showMergeDialog()
{
    if (!canMakeForms)
        return nullptr;
    // Replacing a dialog that is still open deletes it without adding its log to formLog.
    mergeDialog.reset(new MergeDialogDouble);
    for (MergeElem* e : mergeEntries)
        mergeDialog->list.append(e);
    // The dialog owns the entries now; keeping them here would hand the same pointers to the next
    // dialog and delete them twice.
    mergeEntries.clear();
    return mergeDialog.get();
}

TWarpForm* SessionShellDouble::showWarpForm(GH::Picture*, GH::Layer* layer)
{
    if (!canMakeForms)
        return nullptr;
    warpForm.reset(new WarpFormDouble(layer));
    return warpForm.get();
}

void SessionShellDouble::hideTutorPageForm()
{
    ++hidden;
    // The log has to be copied before the reset below destroys the dialog holding it.
    if (mergeDialog)
        formLog += mergeDialog->log;
    mergeDialog.reset();
    warpForm.reset();
}

bool SessionShellDouble::openPictureWindow(GH::Picture* p)
{
    // Takes ownership: the picture lives until the shell's list is cleared or destroyed, so the
    // caller must not delete it.
    opened.emplace_back(p);
    return true;
}

bool SessionCoreDouble::selectToolMode(int toolId, bool)
{
    log.push_back("tool " + std::to_string(toolId));
    return toolsSucceed;
}

bool SessionCoreDouble::startEffect(int toolId, EffectId effectId, int preset)
{
    log.push_back("effect " + std::to_string(toolId) + "," + std::to_string(effectId) + "," + std::to_string(preset));
    return effectsSucceed;
}

void SessionCoreDouble::showOkCancel(const GString& ok, const GString& cancel)
{
    log.push_back(std::string("show ") + ok.c_str() + " / " + cancel.c_str());
}

void TutorDouble::showPage(int page)
{
    current = page;
    shown.push_back(page);
}

GString TutorDouble::pageCaption() const
{
    return GString("Seite ") + std::to_string(current).c_str();
}

// The effect slot is the one InstalledServices also uses. When both exist, the later one is in
// force and must be destroyed first.
InstalledSessionDoubles::InstalledSessionDoubles()
    : m_oldShell(GH::setSessionShell(&shell)), m_oldCore(GH::setSessionCore(&core)), m_oldEffects(setEffectSrv(&effects))
{
}

InstalledSessionDoubles::~InstalledSessionDoubles()
{
    GH::setSessionShell(m_oldShell);
    GH::setSessionCore(m_oldCore);
    setEffectSrv(m_oldEffects);
}

}  // namespace doubles
