// Controls of the common dialogs.

#include "CommDlgControls_p.h"

#include "PlatAscii.h"

namespace plat::commdlg {

int TIdComboBox::indexOf(const std::string& text)
{
    TStrings* items = GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (equalNoCase(items->Get(i).c_str(), text))
            return i;
    return -1;
}

void TIdComboBox::WndProc(TMessage& message)
{
    if (message.Msg != WM_SETTEXT) {
        TIdControl<TComboBox>::WndProc(message);
        return;
    }
    const char* text = reinterpret_cast<const char*>(message.LParam);
    const int index = text ? indexOf(text) : -1;
    // Choosing the item that is already current answers TRUE as well, but raises no event.
    message.Result = index >= 0 ? TRUE : FALSE;
    if (index < 0 || index == GetItemIndex())
        return;
    // Setting the index from code raises no event by itself, so the handlers are called here as
    // after a pick with the mouse, OnSelect before OnChange.
    SetItemIndex(index);
    if (OnSelect)
        OnSelect(this);
    if (OnChange)
        OnChange(this);
}

}  // namespace plat::commdlg
