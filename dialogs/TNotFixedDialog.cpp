/*
 * Turns an effect's name and two flags into a filled layout table for the base dialog, then ties
 * the check box to the caller's bool. The table has to be complete before the base constructor
 * runs, so a static and a free function build it in the initializer list. The show and close
 * handlers then copy the bool into the box and back.
 */
#include "TNotFixedDialog.h"

#include "GResString.h"

namespace {

constexpr int kCaption = 49190;        // "Achtung!"
constexpr int kPaintedQuestion = 50197;  // "... aufgemalten Effekt %s fixieren?"
constexpr int kPlainQuestion = 50198;    // "... Effekt %s anwenden?"
constexpr int kCheckBox = 49713;       // "Malebene übernehmen"
constexpr int kCheckBoxHint = 49382;
constexpr int kYes = 49615;
constexpr int kNo = 49789;
constexpr int kCancel = 49185;

StandInLayout notFixedLayout(const GString& question, bool showCheckBox)
{
    StandInLayout layout;
    layout.caption = LoadRStr(kCaption);
    layout.text = question;
    layout.clientWidth = 286;
    StandInField box;
    box.kind = StandInField::CheckBox;
    box.name = "CheckBox";
    box.label = LoadRStr(kCheckBox);
    box.hint = LoadRStr(kCheckBoxHint);
    // The field goes into the table even when it is to be hidden, because FormShow and FormClose
    // both look it up by name and dereference the result.
    box.visible = showCheckBox;
    layout.fields.push_back(box);
    layout.buttons = {
        {"YesButton", LoadRStr(kYes), mrYes},
        {"NoButton", LoadRStr(kNo), mrNo},
        {"CancelButton", LoadRStr(kCancel), mrCancel},
    };
    return layout;
}

}  // namespace

GString TNotFixedDialog::question(const GString& effectName, bool painted)
{
    const GString format = LoadRStr(painted ? kPaintedQuestion : kPlainQuestion);
    const GString quoted = GString("'") + effectName + "'";
    const int at = format.find("%s");
    if (at < 0)
        return format;
    // The two characters of %s are skipped: in "Effekt %s anwenden?" it stands at 7, so the tail
    // starts at offset 9.
    return format.left(at) + quoted + GString(format.c_str() + at + 2);
}

TNotFixedDialog::TNotFixedDialog(TComponent* owner, const GString& effectName, bool painted, bool showCheckBox,
                                 bool& keepPaintLayer)
    : StandInDialog(owner, notFixedLayout(question(effectName, painted), showCheckBox)),
      m_keepPaintLayer(keepPaintLayer)
{
    // The close handler writes through the stored reference, so the caller's bool has to outlive
    // the dialog.
    OnShow = TNotifyEvent(this, &TNotFixedDialog::FormShow);
    OnClose = TCloseEvent(this, &TNotFixedDialog::FormClose);
}

void TNotFixedDialog::FormShow(TObject*) { checkBox("CheckBox")->SetChecked(m_keepPaintLayer); }

void TNotFixedDialog::FormClose(TObject*, TCloseAction&) { m_keepPaintLayer = checkBox("CheckBox")->GetChecked(); }
