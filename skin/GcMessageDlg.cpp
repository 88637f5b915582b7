/*
 * Lays out the dialog once in the constructor, starting from the measured height of the text, and
 * runs it modally in execute. A click turns the button's kind into a modal result, which ends the
 * modal run, and execute turns that result into the answer. Each call opens the program settings
 * for itself and lets them go on return. The dialog keeps plain pointers to its controls and
 * deletes them in its destructor.
 */
#include "GcMessageDlg.h"

#include <algorithm>
#include <memory>

#include "GBitmap.h"
#include "GIniFile.h"
#include "GResString.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcEnv.h"
#include "GcSimple.h"
#include "GcTextBlock.h"
#include "VclGraphics.h"

namespace {

const char kSection[] = "MessageDlgResult";
constexpr int kStringDontShowAgain = 50385;

// The cast makes the id a number and not a character: id 7 gives the key "7".
GString keyOf(uint8_t answerId)
{
    return GString(int(answerId));
}

// The settings' form background colour as an opaque colour.
GColor formBackground()
{
    return GColor(int(0xFF000000u | ColorToRGB(TColor(gcFormColor()))));
}

// Null for kinds other than 1, and when the hook or the skin is missing; the constructor then lays
// out without an icon.
GBitmap* warningIcon(int iconKind)
{
    if (iconKind != 1)
        return nullptr;
    GSkin* skin = gcEnv().controlsSkin ? gcEnv().controlsSkin() : nullptr;
    return skin ? skin->getSnippet("IconExclamation") : nullptr;
}

}  // namespace

GcMessageDlg::GcMessageDlg(TComponent* owner, const GString& text, uint8_t id, int iconKind,
                           const GcMsgButtonVector& buttonList)
    : DialogSkinForm(owner), answerId(id)
{
    const GColor background = formBackground();

    GBitmap* icon = warningIcon(iconKind);
    const int iw = icon ? icon->getSize().width : 0;
    const int ih = icon ? icon->getSize().height : 0;
    // The icon's share of width and height already holds its distance to the text, and both are 0
    // without an icon.
    const int iconW = icon ? iw + kMargin : 0;
    const int iconH = icon ? ih + kGap : 0;

    const int n = int(buttonList.size());
    // Two buttons need 3 * 20 + 2 * 100 = 260, so the minimum of 350 holds; three need 380 and
    // widen the dialog.
    const int rowW = (n + 1) * kMargin + n * kButtonWidth;
    const int clientW = std::max(kMinClientWidth, rowW);

    if (icon) {
        iconImage = new GcImage(nullptr, icon);
        iconImage->setNativeParent(this);
        iconImage->setBounds(kMargin, kGap, iw, ih);
    }

    // On the form first: the block measures its words in its window's font.
    textBlock = new GcTextBlock(nullptr);
    textBlock->setNativeParent(this);
    textBlock->setText(text);
    textBlock->setBackgroundColor(background);
    // With an icon 32 wide in 350 the text gets 350 - 52 - 40 = 258, from 72 to 330, and keeps the
    // margin of 20 on the right.
    const int tw = clientW - iconW - 2 * kMargin;
    const int th = textBlock->heightForWidth(tw);
    textBlock->setBounds(icon ? iw + 2 * kMargin : kMargin, kGap, tw, th);

    if (answerId != 0) {
        checkBox = new GcCheckBox(nullptr);
        checkBox->setNativeParent(this);
        checkBox->setText(LoadRStr(kStringDontShowAgain));
        checkBox->setBackgroundColor(background);
    }

    // The three gaps lie above the text, above the buttons and below them. A text 40 high gives 40
    // + 30 + 25 = 95, and 128 with the check box.
    const int clientH = std::max(kMinClientHeight, std::max(th, iconH) + 3 * kGap + kButtonHeight +
                                                       (checkBox ? kCheckBoxHeight + kGap : 0));

    const int buttonY = clientH - kGap - kButtonHeight;
    // The loop's step adds 2 * kGap, which must stay equal to kMargin for the row to fill rowW.
    // Two buttons in 350 start at 65 and 185 and leave 65 on the right.
    int x = (clientW - rowW) / 2 + kMargin;
    for (const GcMsgButton& b : buttonList) {
        auto* button = new GcButton(nullptr);
        button->setNativeParent(this);
        button->setText(b.caption);
        button->tag = b.kind;
        button->setBounds(x, buttonY, kButtonWidth, kButtonHeight);
        button->setOnClick(new GFunctor1_void<GcMessageDlg, GcButton*>(this, &GcMessageDlg::buttonClicked));
        buttons.push_back(button);
        x += kButtonWidth + 2 * kGap;
    }

    if (checkBox) {
        checkBox->setBounds(kMargin, buttonY - kCheckBoxHeight - kGap, clientW - 2 * kMargin, kCheckBoxHeight);
    }

    // The window's size includes the frame, so the insets are added to the client size.
    setSize(GSize(clientW + getNonClientWidth(false), clientH + getNonClientHeight(false)));
    // The base centred the dialog at the size it had before.
    centreOnMainWindow();
    // After the window exists: making it sets the caption from its (empty)
    // window text.
    setCaption(gcProgramTitle());
}

GcMessageDlg::~GcMessageDlg()
{
    delete textBlock;
    textBlock = nullptr;
    delete iconImage;
    iconImage = nullptr;
    delete checkBox;
    checkBox = nullptr;
    for (GcComponent* b : buttons)
        delete b;
    buttons.clear();
}

// A kind whose low byte is unknown sets no result, so the dialog stays open.
void GcMessageDlg::buttonClicked(GcButton* button)
{
    switch (button->tag & 0xFF) {
    case 1: SetModalResult(mrOk); break;
    case 2: SetModalResult(mrCancel); break;
    case 3: SetModalResult(mrYes); break;
    case 4: SetModalResult(mrNo); break;
    default: break;
    }
}

int GcMessageDlg::execute()
{
    std::unique_ptr<GIniFile> ini(gcOpenProgramIni());
    // Id 0 remembers nothing. Only the four answers count as remembered: a
    // hand-edited value or one of another version is no answer a caller
    // knows, so the dialog asks.
    if (ini && answerId != 0) {
        const int stored = ini->readInt(kSection, keyOf(answerId), 0);
        if (stored >= 1 && stored <= 4)
            return stored;
    }
    int answer = 0;
    switch (showModal()) {
    case mrOk: answer = 1; break;
    case mrCancel: answer = 2; break;
    case mrYes: answer = 3; break;
    case mrNo: answer = 4; break;
    default: answer = 0; break;
    }
    // A ticked box stores Cancel as well, so later calls return 2 unasked. A stored 0 fails the
    // range test above, and the dialog asks again.
    if (ini && checkBox && checkBox->isChecked())
        ini->writeInt(kSection, keyOf(answerId), answer);
    return answer;
}

// Returns the stored number as it is, without the range test of execute.
int GcMessageDlg::getStoredAnswer(uint8_t answerId)
{
    std::unique_ptr<GIniFile> ini(gcOpenProgramIni());
    return ini ? ini->readInt(kSection, keyOf(answerId), 0) : 0;
}

// Storing 0 makes execute ask again.
void GcMessageDlg::setStoredAnswer(uint8_t answerId, int answer)
{
    std::unique_ptr<GIniFile> ini(gcOpenProgramIni());
    if (ini)
        ini->writeInt(kSection, keyOf(answerId), answer);
}
