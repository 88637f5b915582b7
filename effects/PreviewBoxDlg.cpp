/*
 * Shows an effect's parameter panel beside a before/after preview and reports to a listener
 * whether the user accepted. The constructor takes over the effect, gives the preview box a
 * provider built on it and starts the preview. FormResize then divides the client area, the box
 * getting the width the panel leaves. OK, Cancel, Escape and the close button all lead to end(),
 * which posts the outcome and leaves the form open.
 */
#include "PreviewBoxDlg.h"

#include "EffectModel.h"
#include "EffectProvider.h"
#include "GCanvas.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcEnv.h"
#include "Layer.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PreviewBox.h"
#include "Selection.h"

namespace {

constexpr int kTextCaption = 50725;
constexpr int kTextOk = 49860;
constexpr int kTextCancel = 49185;
constexpr int kButtonWidth = 73;
constexpr int kButtonHeight = 25;

void buildPreviewBoxDlg(TCustomForm* form)
{
    form->SetBorderStyle(bsSizeToolWin);
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poOwnerFormCenter);
    form->SetClientWidth(739);
    form->SetClientHeight(312);
    form->BindMethod("FormClose", form->OnClose);
    form->BindMethod("FormResize", form->OnResize);
    form->BindMethod("OnShortCut", form->OnShortCut);
}

const TFormBuilderRegistration g_registration("TPREVIEWBOXDLG", buildPreviewBoxDlg, &TPreviewBoxDlg::methods());

}  // namespace

const TMethodTable& TPreviewBoxDlg::methods()
{
    // The keys must match the names given to BindMethod in the form builder. A function-local
    // static is built on first use, so the registration object can ask for it during static
    // initialisation.
    static const TMethodTable table = TMethodTable()
                                          .Add("FormClose", &TPreviewBoxDlg::FormClose)
                                          .Add("FormResize", &TPreviewBoxDlg::FormResize)
                                          .Add("OnShortCut", &TPreviewBoxDlg::OnShortCutHandler);
    return table;
}

TPreviewBoxDlg::TPreviewBoxDlg(TComponent* owner, PreviewBoxDlgListener* listener, GH::Effect* effect,
                               GH::Layer* layer)
    : ResizeSkinForm(owner, "TPREVIEWBOXDLG"),
      m_listener(listener),
      m_effect(effect),
      m_layer(layer),
      m_alive(std::make_shared<bool>(true))
{
    SetPosition(poOwnerFormCenter);
    m_box = new TPreviewBoxEx3(this);
    m_box->SetParent(this);
    alwaysActiveLook = true;
    setCaption(LoadRStrG(kTextCaption));

    m_effect->disableProgress();
    // An effect may come without a panel; FormResize then treats its size as zero.
    if (InternEffectPanel* panel = m_effect->panel()) {
        panel->SetParent(this);
        panel->Show();
    }
    m_provider = new EffectProvider(*m_effect);

    m_ok = new GcButton(nullptr);
    m_ok->setText(LoadRStrG(kTextOk));
    // These bounds are provisional: the FormResize call that ends the constructor replaces them.
    m_ok->setBounds(46, 256, kButtonWidth, kButtonHeight);
    m_ok->setOnClick(new GFunctor1_void<TPreviewBoxDlg, GcButton*>(this, &TPreviewBoxDlg::okClicked));
    addComponent(m_ok);
    m_cancel = new GcButton(nullptr);
    m_cancel->setText(LoadRStrG(kTextCancel));
    m_cancel->setBounds(138, 256, kButtonWidth, kButtonHeight);
    m_cancel->setOnClick(new GFunctor1_void<TPreviewBoxDlg, GcButton*>(this, &TPreviewBoxDlg::cancelClicked));
    addComponent(m_cancel);

    m_box->startEffectPreview(ClipRect(0, 0, m_layer->width(), m_layer->height()), m_layer->image(true),
                              m_layer->effectMask(), m_layer->effectTransparency(), m_layer->effectMixOp(),
                              m_provider, getClientWidth(), getClientHeight(), 0, 0);
    FormResize(this);
}

TPreviewBoxDlg::~TPreviewBoxDlg()
{
    *m_alive = false;
    // The box is owned by this form, so without this delete it would last until the base
    // destructor, with its worker still able to call a deleted provider. Nulling the pointer also
    // makes refreshPreview and FormResize do nothing from here on.
    delete m_box;
    m_box = nullptr;
    delete m_provider;
    m_provider = nullptr;
    // The effect frees its panel, which is a child of this form until then.
    delete m_effect;
    m_effect = nullptr;
    delete m_ok;
    m_ok = nullptr;
    delete m_cancel;
    m_cancel = nullptr;
}

void TPreviewBoxDlg::refreshPreview()
{
    if (m_box)
        m_box->requestRender();
}

GcSizeRange TPreviewBoxDlg::getSizeRange()
{
    const GcSizeRange screen = ResizeSkinForm::getSizeRange();
    return GcSizeRange(700, 500, screen.maxWidth, screen.maxHeight);
}

void TPreviewBoxDlg::paintClient(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getClientWidth(), getClientHeight()), GColor(gcFormColor()));
}

void TPreviewBoxDlg::FormResize(TObject*)
{
    // A resize may arrive before the constructor has made all three children, hence its own call
    // at the end.
    if (!m_box || !m_ok || !m_cancel)
        return;
    const int cw = getClientWidth(), ch = getClientHeight();
    InternEffectPanel* panel = m_effect ? m_effect->panel() : nullptr;
    const int pw = panel ? panel->GetWidth() : 0, ph = panel ? panel->GetHeight() : 0;
    m_box->resize(cw - pw, ch);
    const int left = m_box->GetWidth();
    const int top = (ch + 5 - ph - kButtonHeight) / 2;
    if (panel)
        panel->SetBounds(left, top, pw, ph);
    // Centres the button pair under the panel. With a client width of 739 and a panel 200 wide, a
    // box of 539 gives 539 + (200 - 151) / 2 = 563 for OK and 641 for Cancel.
    const int okLeft = left + (pw - kButtonWidth - 5 - kButtonWidth) / 2;
    m_ok->setBounds(okLeft, top + ph + 5, kButtonWidth, kButtonHeight);
    m_cancel->setBounds(okLeft + kButtonWidth + 5, top + ph + 5, kButtonWidth, kButtonHeight);
}

void TPreviewBoxDlg::FormClose(TObject*, TCloseAction& action)
{
    // Keeps the form from hiding or freeing itself, since the listener has yet to be told.
    action = caNone;
    end(false);
}

void TPreviewBoxDlg::OnShortCutHandler(TWMKey& message, bool& handled)
{
    if (message.CharCode != VK_ESCAPE)
        return;
    handled = true;
    end(false);
}

void TPreviewBoxDlg::okClicked(GcButton*)
{
    end(true);
}

void TPreviewBoxDlg::cancelClicked(GcButton*)
{
    end(false);
}

void TPreviewBoxDlg::end(bool accepted)
{
    if (m_ended)
        return;
    m_ended = true;
    // The posted call captures copies and a weak pointer, not this, so it can run after the dialog
    // is gone: the flag is then expired or false and the listener is not called.
    std::weak_ptr<bool> alive = m_alive;
    PreviewBoxDlgListener* listener = m_listener;
    plat::EventLoop::current().post([alive, listener, accepted] {
        const std::shared_ptr<bool> still = alive.lock();
        if (still && *still && listener)
            listener->quickPreviewClosed(accepted);
    });
}
