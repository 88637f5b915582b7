#pragma once
// The skinned message dialog: a text, an optional warning icon from the
// controls skin, a row of OK/Cancel/Yes/No buttons with captions of their
// own and, when the dialog has an answer id, the check box "Meldung nicht
// mehr zeigen". A ticked box stores the answer in the program settings
// (section "MessageDlgResult", key the id in decimal), so that later calls
// give it without asking.

#include <cstdint>

#include "GContainers.h"
#include "GString.h"
#include "SkinFormKinds.h"

class GcButton;
class GcCheckBox;
class GcComponent;
class GcImage;
class GcTextBlock;

// One button of the dialog; only the low byte of kind counts: 1 OK,
// 2 Cancel, 3 Yes, 4 No.
struct GcMsgButton {
    int32_t kind = 0;
    GString caption;
};
using GcMsgButtonVector = GVector<GcMsgButton>;

class GcMessageDlg : public DialogSkinForm {
    VCL_CLASS(GcMessageDlg, DialogSkinForm)

public:
    // The layout's figures, in client pixels.
    static constexpr int kMargin = 20;
    static constexpr int kGap = 10;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 25;
    static constexpr int kMinClientWidth = 350;
    static constexpr int kMinClientHeight = 50;
    static constexpr int kCheckBoxHeight = 23;

    // Builds and lays out the dialog. Icon kind 1 is the warning icon (none
    // when the controls skin lacks it); answer id 0 has no check box and
    // remembers nothing. The buttons appear in the order given.
    GcMessageDlg(TComponent* owner, const GString& text, uint8_t answerId, int iconKind,
                 const GcMsgButtonVector& buttons);
    ~GcMessageDlg() override;

    // The answer: a remembered one (1 to 4) at once without showing the
    // dialog, else the button pressed (1 OK, 2 Cancel, 3 Yes, 4 No) or 0 for
    // any other end (the frame's close button gives Cancel, 2). With the box
    // ticked the answer is stored, 0 too.
    int execute();

    // The value stored under the id (0 when absent, or without settings).
    static int getStoredAnswer(uint8_t answerId);
    static void setStoredAnswer(uint8_t answerId, int answer);

    uint8_t getAnswerId() const { return answerId; }
    GcTextBlock* getTextBlock() const { return textBlock; }
    GcImage* getIconImage() const { return iconImage; }
    GcCheckBox* getCheckBox() const { return checkBox; }
    const GVector<GcComponent*>& getButtons() const { return buttons; }

private:
    void buttonClicked(GcButton* button);

    uint8_t answerId;
    GcTextBlock* textBlock = nullptr;
    GcImage* iconImage = nullptr;
    GcCheckBox* checkBox = nullptr;
    GVector<GcComponent*> buttons;
};
