#pragma once
// The quick-preview dialog ("Schnelle Vorschau"): the before/after preview box
// on the left and a second parameter panel on the right, working on a copy of
// the current effect. OK hands the copy's parameters back; Cancel, Escape and
// the frame's close button discard them.
//
// The dialog tells its listener how it ended once, after the handler that
// ended it has returned (a posted call, as TForm::Release posts), so that a
// listener that frees the dialog never frees it under a running handler; a
// second ending before the listener acted is ignored.

#include <memory>

#include "PreviewBoxDlgListener.h"
#include "SkinFormKinds.h"

class EffectProvider;
class GcButton;
class TPreviewBoxEx3;

namespace GH {
class Effect;
class Layer;
}  // namespace GH

class TPreviewBoxDlg : public ResizeSkinForm {
    VCL_CLASS(TPreviewBoxDlg, ResizeSkinForm)

public:
    // Takes the effect over (and with it its panel); listener and layer are
    // lent. The layer must carry an attached effect (its unaltered image,
    // mask, transparency and blend mode are previewed).
    TPreviewBoxDlg(TComponent* owner, PreviewBoxDlgListener* listener, GH::Effect* effect, GH::Layer* layer);
    // The box (and its worker) first, then provider, effect, buttons.
    ~TPreviewBoxDlg() override;

    // The preview renders the after view again.
    void refreshPreview();

    GcSizeRange getSizeRange() override;
    void paintClient(GCanvas& canvas) override;

    // Handlers.
    void FormClose(TObject* sender, TCloseAction& action);
    void FormResize(TObject* sender);
    void OnShortCutHandler(TWMKey& message, bool& handled);
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);

    TPreviewBoxEx3* previewBox() const { return m_box; }
    GH::Effect* effect() const { return m_effect; }
    GcButton* okButton() const { return m_ok; }
    GcButton* cancelButton() const { return m_cancel; }
    // Whether the ending has been decided (the listener is told, or about to be).
    bool ended() const { return m_ended; }

    static const TMethodTable& methods();

private:
    void end(bool accepted);

    TPreviewBoxEx3* m_box = nullptr;
    PreviewBoxDlgListener* m_listener;
    GH::Effect* m_effect;
    EffectProvider* m_provider = nullptr;
    GH::Layer* m_layer;
    GcButton* m_ok = nullptr;
    GcButton* m_cancel = nullptr;
    bool m_ended = false;
    // Lets a posted ending see whether the dialog still exists.
    std::shared_ptr<bool> m_alive;
};
