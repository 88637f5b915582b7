#include "NervDlg.h"

namespace {

void buildNervDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsNone);
    form->SetBorderIcons(TBorderIcons());
    form->SetBorderWidth(1);
    form->SetColor(clWhite);
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poScreenCenter);
    form->SetScaled(false);
    form->SetClientWidth(135);
    form->SetClientHeight(62);
}

const TFormBuilderRegistration g_registration("TNERVDIALOG", buildNervDialog, nullptr);

}  // namespace

TNervDialog::TNervDialog(TComponent* owner) : TForm(owner, "TNERVDIALOG")
{
    hostPanel = new TPanel(this);
    hostPanel->SetParent(this);
    hostPanel->Hide();
    image = new TImage(this);
    image->SetParent(this);
    image->SetBounds(0, 0, GetClientWidth(), GetClientHeight());
}

TNervDialog::~TNervDialog() = default;
