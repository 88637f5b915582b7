/*
 * Connects the effect panel to the main window. Commands from the panel are passed straight to the
 * form, while the picture, the frame and the services are looked up afresh on each call, so a
 * missing one gives null or no action. The host keeps only a plain pointer to the form, which must
 * therefore outlive it.
 */
#include "MainFormEffectPanel.h"

#include "Core.h"
#include "EffectParameterDlg.h"
#include "EffectSrv.h"
#include "MainForm.h"
#include "Layer.h"
#include "PicFrame.h"
#include "Picture.h"
#include "SkinSrv.h"
#include "UserLogSrv.h"

namespace {

class MainEffectPanelHost : public EffectPanelHost {
public:
    explicit MainEffectPanelHost(TMainForm* form) : m_form(form) {}

    void restartPreviewTimer() override { m_form->restartPreviewTimer(); }
    void applyEffect() override { m_form->applyEffect(); }
    void closeEffect() override { m_form->closeEffect(); }
    void setEffectPaintMode(bool on) override { m_form->setEffectPaintMode(on ? 1 : 0); }
    TComponent* mainWindow() override { return m_form; }
    void setMainWindowEnabled(bool on) override { m_form->SetEnabled(on); }
    GH::Layer* previewLayer() override
    {
        GH::Picture* picture = m_form->getActivePicture();
        return picture ? picture->activeLayerOrBackground() : nullptr;
    }
    void invalidateEffectArea(GH::Layer* layer) override
    {
        TPicFrame* frame = m_form->getActivePictureFrame();
        if (!frame || !layer)
            return;
        // The effect's rectangle is relative to its layer. Adding the layer's position gives
        // picture coordinates, so left 5 in a layer at 20 becomes 25, before the frame converts
        // them to window coordinates.
        const GRect area = layer->effectRect() + layer->position();
        frame->invalidate(frame->pictureToClient(area, true));
    }
    void countUsage(const char* counter) override
    {
        if (theCore && theCore->userLogSrv)
            theCore->userLogSrv->increment(counter);
    }
    GH::Effect* createEffect(EffectId id) override
    {
        return theCore && theCore->effectSrv ? theCore->effectSrv->createEffect(id, -1) : nullptr;
    }
    GSkin* iconsSkin() override { return theCore && theCore->skinSrv ? theCore->skinSrv->iconsSkin : nullptr; }

private:
    TMainForm* m_form;
};

}  // namespace

EffectPanelHost* newMainEffectPanelHost(TMainForm* form)
{
    return new MainEffectPanelHost(form);
}
