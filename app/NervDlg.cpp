/*
 * Builds the splash form and paints its border. The builder registered as TNERVDIALOG sets the
 * fixed properties; the constructor then loads the bitmap, fits the client area to it and centres
 * the window. Dispatch paints the ring whenever the window's frame is painted.
 */
#include "NervDlg.h"

#include "GModule.h"
#include "PlatGdi.h"
#include "PlatPaint.h"
#include "VclApplication.h"
#include "VclGraphics.h"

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
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    bitmap->LoadFromResourceName(HINSTANCE(getAppInstance()), "BMP_SPLASH");
    // The bitmap's size replaces the builder's 135 by 62, before the centring below reads the
    // outer size.
    SetClientWidth(bitmap->GetWidth());
    SetClientHeight(bitmap->GetHeight());
    image->SetBounds(0, 0, GetClientWidth(), GetClientHeight());
    // Centred on the whole screen, task strip included, not on the work
    // area that the forms' own centring uses.
    SetPosition(poDesigned);
    SetBounds((Screen->GetWidth() - GetWidth()) / 2, (Screen->GetHeight() - GetHeight()) / 2, GetWidth(),
              GetHeight());
}

TNervDialog::~TNervDialog() = default;

void TNervDialog::Dispatch(TMessage& message)
{
    // The inherited handling comes first, as it could otherwise paint over the ring.
    inherited::Dispatch(message);
    if (message.Msg == WM_NCPAINT)
        paintBorder();
}

void TNervDialog::paintBorder()
{
    const int b = GetBorderWidth();
    if (b <= 0 || !HandleAllocated())
        return;
    RECT window{};
    GetWindowRect(GetHandle(), &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    const HDC dc = GetWindowDC(GetHandle());
    if (!dc)
        return;
    const HBRUSH brush = CreateSolidBrush(ColorToRGB(GetColor()));
    // Relative to the window's own corner. With b = 1 and a window of 200 by 100, the side strips
    // run from y 1 to 99, since the top and bottom strips already cover the corners.
    const RECT sides[] = {{0, 0, w, b}, {0, h - b, w, h}, {0, b, b, h - b}, {w - b, b, w, h - b}};
    for (const RECT& side : sides)
        FillRect(dc, &side, brush);
    DeleteObject(brush);
    ReleaseDC(GetHandle(), dc);
}
