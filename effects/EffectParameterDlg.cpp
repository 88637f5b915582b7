/*
 * Shows and edits the effect attached to one layer, with setObject() as the entry: it unhooks the
 * previous layer, hooks the new one and brings in the effect's own parameter panel. Edits of blend
 * mode and transparency go to the layer or its picture, and listeners on the layer bring its
 * values back to the controls. The quick preview works on a copy of the effect, whose parameters
 * are taken over only when it closes accepted. The layer and the effect's panel belong to others
 * and may go first, so layerGone() and PanelWatch drop the pointers to them.
 */
#include "EffectParameterDlg.h"

#include <exception>

#include "GResString.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcEnv.h"
#include "GcTrackBar.h"
#include "Layer.h"
#include "Picture.h"
#include "PreviewBoxDlg.h"

namespace {

constexpr int kTextMixOps = 49810;
constexpr int kTextBlendHint = 50726;
constexpr int kTextTransparencyHint = 50091;
constexpr int kTextFastPreview = 50725;
constexpr int kTextReset = 50727;
constexpr int kTextPaint = 50728;
constexpr int kTextApply = 49232;
constexpr int kTextCancel = 49185;
constexpr int kGap = 5;

}  // namespace

// Told when the shown panel is destroyed: its effect went away and took it
// along, and the panel forgets it before touching it again.
class TEffectParameterDlg::PanelWatch : public TComponent {
public:
    explicit PanelWatch(TEffectParameterDlg* dlg) : TComponent(nullptr), m_dlg(dlg) {}

protected:
    // Runs while the panel is being destroyed, so only the pointer is dropped; Hide() or
    // SetParent() on it would come too late. The test against m_shownPanel ignores the removal of
    // other components.
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == m_dlg->m_shownPanel)
            m_dlg->m_shownPanel = nullptr;
    }

private:
    TEffectParameterDlg* m_dlg;
};

TEffectParameterDlg::TEffectParameterDlg(GcContainer* owner, EffectPanelHost* host)
    : GcContainer(owner, nullptr), m_host(host), m_panelWatch(new PanelWatch(this))
{
    setBackgroundColor(GColor(gcFormColor()));
    GSkin* icons = m_host ? m_host->iconsSkin() : nullptr;

    blendBox = new GcComboBox(this);
    blendBox->setItemsText(LoadRStrG(kTextMixOps));
    blendBox->setDropDownCount(19);
    blendBox->setItemHeight(13);
    blendBox->setItemIndex(0, false);
    blendBox->setHint(LoadRStrG(kTextBlendHint));
    blendBox->setBounds(5, 5, 110, 21);
    blendBox->setOnChange(
        new GFunctor1_void<TEffectParameterDlg, GcComboBox*>(this, &TEffectParameterDlg::blendBoxChange));
    add(blendBox);
    blendBox->attachToComponent();

    transparencyBar = new GcTrackBar(this);
    transparencyBar->setMin(0);
    transparencyBar->setMax(100);
    transparencyBar->setPosition(0, false);
    transparencyBar->setGradientThumb(true);
    transparencyBar->setHint(LoadRStrG(kTextTransparencyHint));
    transparencyBar->setBounds(120, 5, 81, 20);
    transparencyBar->setOnChange(
        new GFunctor2_void<TEffectParameterDlg, GcTrackBar*, bool>(this, &TEffectParameterDlg::transparencyChange));
    add(transparencyBar);

    auto button = [this](void (TEffectParameterDlg::*click)(GcButton*)) {
        auto* b = new GcButton(this);
        b->setOnClick(new GFunctor1_void<TEffectParameterDlg, GcButton*>(this, click));
        add(b);
        return b;
    };
    fastPreviewButton = button(&TEffectParameterDlg::fastPreviewClicked);
    fastPreviewButton->setHint(LoadRStrG(kTextFastPreview));
    resetButton = button(&TEffectParameterDlg::resetClicked);
    resetButton->setHint(LoadRStrG(kTextReset));
    // Without a skin, or without the picture in it, the button still needs a size, since
    // layoutControls() places the reset button by the width of the fast preview one.
    for (auto face : {std::make_pair(fastPreviewButton, "FastPreview"), std::make_pair(resetButton, "ResetParams")}) {
        GButtonPhases* phases = icons ? icons->getButtonPhases(face.second) : nullptr;
        if (phases)
            face.first->setPhases(phases);
        else
            face.first->setSize(24, 24);
    }
    paintButton = button(&TEffectParameterDlg::paintClicked);
    paintButton->setToggle(true);
    paintButton->setSize(89, 25);
    paintButton->setText(LoadRStrG(kTextPaint));
    if (GBitmap* brush = icons ? icons->getSnippet("PaintBrush") : nullptr)
        paintButton->setIcon(brush);
    applyButton = button(&TEffectParameterDlg::applyClicked);
    applyButton->setSize(89, 25);
    applyButton->setText(LoadRStrG(kTextApply));
    cancelButton = button(&TEffectParameterDlg::cancelClicked);
    cancelButton->setSize(89, 25);
    cancelButton->setText(LoadRStrG(kTextCancel));
    // No layer is set yet, so the panel starts disabled. The layout has to follow the sizing of
    // the buttons, as it centres them by their widths.
    setEnabled(false);
    layoutControls();
    updateSize();
}

TEffectParameterDlg::~TEffectParameterDlg()
{
    if (m_quickPreview) {
        delete m_quickPreview;
        m_quickPreview = nullptr;
    }
    if (m_object) {
        clearListeners(m_object);
        if (m_goneListener)
            m_object->removeDestroyListener(m_goneListener);
    }
    // The watch must outlive this call: hidePanel() takes it off the effect panel's notification
    // list, which would otherwise keep a pointer to a deleted object.
    hidePanel();
    delete m_panelWatch;
}

void TEffectParameterDlg::showPanel(InternEffectPanel* panel)
{
    m_shownPanel = panel;
    panel->FreeNotification(m_panelWatch);
    panel->SetParent(getNativeWindow());
}

void TEffectParameterDlg::hidePanel()
{
    InternEffectPanel* panel = m_shownPanel;
    if (!panel)
        return;
    // Cleared first, so that nothing called from here on finds the panel still shown. The panel is
    // unparented and not deleted, because its effect frees it.
    m_shownPanel = nullptr;
    panel->RemoveFreeNotification(m_panelWatch);
    panel->Hide();
    panel->SetParent(nullptr);
}

GH::Effect* TEffectParameterDlg::currentEffect() const
{
    return m_object ? static_cast<GH::Effect*>(m_object->effect()) : nullptr;
}

// Leaves out the destroy listener, which has to stay when setObject() is called again for the same
// layer.
void TEffectParameterDlg::clearListeners(GH::Layer* layer)
{
    layer->setEffectMixOpListener(nullptr);
    layer->setEffectTransparencyListener(nullptr);
    layer->setPaintModeListener(nullptr);
}

// May be called again with the same layer, for instance once its effect has changed: the three
// effect listeners and the panel are then set up anew, while the destroy listener and an open
// quick preview stay.
void TEffectParameterDlg::setObject(GH::Layer* layer)
{
    // A new object while the quick preview is open reads another layer's
    // images: the preview ends as cancelled first.
    if (m_quickPreview && layer != m_object) {
        delete m_quickPreview;
        m_quickPreview = nullptr;
        if (m_host)
            m_host->setMainWindowEnabled(true);
        enableButtons(true);
    }
    GH::Layer* previous = m_object;
    if (previous) {
        // The panel of the effect the object still carries (an effect gone
        // since took its panel along, and the watch forgot it).
        hidePanel();
        clearListeners(previous);
        if (m_goneListener && previous != layer) {
            previous->removeDestroyListener(m_goneListener);
            m_goneListener = nullptr;
        }
    }
    m_object = layer;
    if (!layer) {
        setEnabled(false);
        layoutControls();
        updateSize();
        return;
    }
    // A layer without an effect returns below before its own values are read, so the controls must
    // not keep those of the previous layer.
    if (layer != previous) {
        blendBox->setItemIndex(0, false);
        transparencyBar->setPosition(0, false);
    }
    // Needed for a layer without an effect too, since m_object points to it either way. For an
    // unchanged layer the listener is still in place and isn't added twice.
    if (!m_goneListener) {
        m_goneListener = new GFunctor1_void<TEffectParameterDlg, GH::Layer*>(this, &TEffectParameterDlg::layerGone);
        layer->addDestroyListener(m_goneListener);
    }
    GH::Effect* effect = currentEffect();
    if (!effect) {
        setEnabled(false);
        layoutControls();
        updateSize();
        return;
    }
    setEnabled(true);
    layer->setEffectMixOpListener(
        new GFunctor1_void<TEffectParameterDlg, GH::Layer*>(this, &TEffectParameterDlg::mixOpChanged));
    layer->setEffectTransparencyListener(
        new GFunctor1_void<TEffectParameterDlg, GH::Layer*>(this, &TEffectParameterDlg::transparencyChanged));
    layer->setPaintModeListener(
        new GFunctor1_void<TEffectParameterDlg, GH::Layer*>(this, &TEffectParameterDlg::paintModeChanged));
    paintButton->setDown(layer->paintMode() != 0);
    blendBox->setItemIndex(layer->effectMixOp(), false);
    transparencyBar->setPosition(layer->effectTransparency(), false);
    setText(effect->name());
    if (InternEffectPanel* panel = effect->panel())
        showPanel(panel);
    layoutControls();
    if (m_shownPanel) {
        m_shownPanel->SetEnabled(true);
        m_shownPanel->Show();
    }
    updateSize();
    enableButtons(true);
    repaint();
}

// Stacks the effect panel, the paint row and the Apply row, centred by the widths of Apply and
// Cancel. At width 212 with 89-wide buttons x0 is (212 - 89 - 5 - 89) / 2 = 14. With a 21-high
// blend box and a 100-high effect panel, that panel sits at 31, the paint row at 136 and, below a
// 25-high paint button, Apply at 166.
void TEffectParameterDlg::layoutControls()
{
    const int W = getWidth() > 0 ? getWidth() : 212;
    const int x0 = (W - applyButton->getWidth() - kGap - cancelButton->getWidth()) / 2;
    int y = blendBox->getHeight() + 10;
    GH::Effect* effect = currentEffect();
    InternEffectPanel* panel = m_shownPanel;
    const bool params = panel && effect && effect->hasParams();
    if (panel) {
        panel->SetBounds((W - panel->GetWidth()) / 2, y, panel->GetWidth(), panel->GetHeight());
        y += panel->GetHeight() + kGap;
    }
    fastPreviewButton->setVisible(params);
    resetButton->setVisible(params);
    paintButton->setPosition(x0, y);
    fastPreviewButton->setPosition(x0 + paintButton->getWidth() + kGap, y);
    resetButton->setPosition(fastPreviewButton->getLeft() + fastPreviewButton->getWidth() + kGap, y);
    applyButton->setPosition(x0, y + paintButton->getHeight() + kGap);
    cancelButton->setPosition(x0 + applyButton->getWidth() + kGap, y + paintButton->getHeight() + kGap);
    paintButton->show();
    applyButton->show();
    cancelButton->show();
}

// Must stay in step with layoutControls(): 15 is its 10 for the blend box plus the gap under the
// panel, and 35 covers a gap, a 25-high Apply row and 5 of margin. A 21-high box, a 100-high panel
// and a 25-high paint button give 196, 5 below the end of Apply at 191.
void TEffectParameterDlg::updateSize()
{
    const int panel = m_shownPanel ? m_shownPanel->GetHeight() + 15 : 10;
    setPreferredSize(GSize(212, blendBox->getHeight() + panel + paintButton->getHeight() + 35));
}

void TEffectParameterDlg::enableButtons(bool on)
{
    for (GcButton* b : {paintButton, fastPreviewButton, resetButton, applyButton, cancelButton})
        b->setEnabled(on);
}

void TEffectParameterDlg::refreshPreview()
{
    // Changes reported while resetParams() restores the values are dropped, not queued; it asks
    // for one refresh itself at the end.
    if (m_refreshSuspended)
        return;
    if (m_quickPreview)
        m_quickPreview->refreshPreview();
    else if (m_host)
        m_host->restartPreviewTimer();
}

void TEffectParameterDlg::resetParams()
{
    GH::Effect* effect = currentEffect();
    if (!effect)
        return;
    m_refreshSuspended = true;
    effect->restoreParams();
    m_refreshSuspended = false;
    refreshPreview();
}

void TEffectParameterDlg::openQuickPreview()
{
    GH::Effect* effect = currentEffect();
    if (!effect || !m_host || m_quickPreview)
        return;
    // These tell the handler how far the work got. copy is cleared once the dialog has it, so the
    // handler deletes the effect itself only if no dialog was made, and disabled keeps it from
    // enabling a main window that wasn't disabled here.
    GH::Effect* copy = nullptr;
    TPreviewBoxDlg* dialog = nullptr;
    bool disabled = false;
    try {
        copy = m_host->createEffect(effect->id());
        if (!copy)
            return;
        copy->copyParamsFrom(*effect);
        copy->updatePanel();
        GH::Layer* layer = m_host->previewLayer();
        if (!layer) {
            delete copy;
            return;
        }
        dialog = new TPreviewBoxDlg(m_host->mainWindow(), this, copy, layer);
        copy = nullptr;  // the dialog has it
        enableButtons(false);
        m_host->setMainWindowEnabled(false);
        disabled = true;
        m_quickPreview = dialog;
        dialog->Show();
    } catch (const std::exception&) {
        // What was made goes; the main window and the buttons work again.
        m_quickPreview = nullptr;
        delete dialog;
        delete copy;
        if (disabled)
            m_host->setMainWindowEnabled(true);
        enableButtons(true);
    }
}

// The parameters are taken over before the delete, since the dialog holds the edited copy. A
// second call finds no dialog and does nothing.
void TEffectParameterDlg::quickPreviewClosed(bool accepted)
{
    TPreviewBoxDlg* dialog = m_quickPreview;
    if (!dialog)
        return;
    GH::Effect* effect = currentEffect();
    if (accepted && effect && dialog->effect()) {
        effect->copyParamsFrom(*dialog->effect());
        // Mend: the panel shows the values taken over, not those it had.
        effect->updatePanel();
        // refreshPreview() would still go to the closing dialog, as m_quickPreview is set, so the
        // timer is restarted directly.
        if (m_host)
            m_host->restartPreviewTimer();
    }
    dialog->Hide();
    m_quickPreview = nullptr;
    delete dialog;
    if (m_host)
        m_host->setMainWindowEnabled(true);
    enableButtons(true);
}

void TEffectParameterDlg::blendBoxChange(GcComboBox* box)
{
    if (!m_object || !m_object->picture())
        return;
    const int index = box->getItemIndex();
    if (index < 0)
        return;
    // The cast holds only while the items of the box stand in the order of the MixOp values. Usage
    // is counted only when the picture returns true.
    if (m_object->picture()->setEffectMixOp(m_object->index(), MixOp(index)) && m_host)
        m_host->countUsage("FxPaintModeChanged");
}

// While dragging, the layer is changed directly and its area redrawn; the final position goes
// through the picture. By then the layer already holds the dragged value, so the press position is
// passed along with the new one: a drag from 20 to 60 ends as (index, 20, 60).
void TEffectParameterDlg::transparencyChange(GcTrackBar* bar, bool tracking)
{
    if (!m_object)
        return;
    if (tracking) {
        m_object->setEffectTransparency(bar->getPosition());
        if (m_host)
            m_host->invalidateEffectArea(m_object);
        return;
    }
    if (m_object->picture() &&
        m_object->picture()->setEffectTransparency(m_object->index(), bar->getPressPosition(), bar->getPosition()) &&
        m_host)
        m_host->countUsage("FxPaintModeTranspChanged");
}

void TEffectParameterDlg::paintClicked(GcButton* button)
{
    if (m_host)
        m_host->setEffectPaintMode(button->isDown());
}

void TEffectParameterDlg::fastPreviewClicked(GcButton*)
{
    openQuickPreview();
}

void TEffectParameterDlg::resetClicked(GcButton*)
{
    resetParams();
}

void TEffectParameterDlg::applyClicked(GcButton*)
{
    if (m_host)
        m_host->applyEffect();
}

void TEffectParameterDlg::cancelClicked(GcButton*)
{
    if (m_host)
        m_host->closeEffect();
}

// The layer's mode serves directly as an item index, the reverse of the cast in blendBoxChange().
void TEffectParameterDlg::mixOpChanged(GH::Layer* layer)
{
    blendBox->setItemIndex(layer->effectMixOp(), false);
}

void TEffectParameterDlg::transparencyChanged(GH::Layer* layer)
{
    transparencyBar->setPosition(layer->effectTransparency(), false);
}

void TEffectParameterDlg::paintModeChanged(GH::Layer* layer)
{
    paintButton->setDown(layer->paintMode() != 0);
}

void TEffectParameterDlg::layerGone(GH::Layer* layer)
{
    if (layer != m_object)
        return;
    // The layer frees its listeners: forget ours before anything else.
    m_goneListener = nullptr;
    if (m_quickPreview) {
        delete m_quickPreview;
        m_quickPreview = nullptr;
        if (m_host)
            m_host->setMainWindowEnabled(true);
        enableButtons(true);
    }
    hidePanel();
    // Cleared before the layout, where currentEffect() would otherwise ask the dying layer for its
    // effect.
    m_object = nullptr;
    setEnabled(false);
    layoutControls();
    updateSize();
}
