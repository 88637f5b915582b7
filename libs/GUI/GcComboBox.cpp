/*
 * Wraps a native combo box and turns its events into one change callback. Which event counts
 * depends on the box's style: a plain list reports through vclChanged, an editable box through
 * vclSelected or the Enter key, and all three end in notifyChange. Items, text and selection are
 * held by the native box alone, so the accessors read and write it directly. The box starts under
 * the host window and moves to the component's own window in attachToComponent.
 */
#include "GcComboBox.h"

#include "GcContainer.h"
#include "GcEnv.h"

GcComboBox::GcComboBox(GcContainer* owner) : GcComponent(owner), m_vclComboBox(new XComboBox(nullptr))
{
    m_vclComboBox->SetStyle(csDropDownList);
    m_vclComboBox->SetDropDownCount(20);
    m_vclComboBox->OnChange = TNotifyEvent(this, &GcComboBox::vclChanged);
    m_vclComboBox->OnSelect = TNotifyEvent(this, &GcComboBox::vclSelected);
    m_vclComboBox->OnKeyDown = TKeyEvent(this, &GcComboBox::vclKeyDown);
    parkInHolderWindow();
}

GcComboBox::~GcComboBox()
{
    if (GcContainer* parent = getParent())
        parent->remove(this);
    // The handlers go before the box does, so nothing raised while it is destroyed reaches this
    // object or the callback deleted below.
    m_vclComboBox->OnChange = TNotifyEvent();
    m_vclComboBox->OnSelect = TNotifyEvent();
    m_vclComboBox->OnKeyDown = TKeyEvent();
    delete m_vclComboBox;
    m_vclComboBox = nullptr;
    delete m_onChange;
    m_onChange = nullptr;
}

// Asked of the native style each time, so setEditable also switches which events lead to the
// callback.
bool GcComboBox::isEditable() const { return m_vclComboBox->GetStyle() == csDropDown; }

void GcComboBox::notifyChange()
{
    if (m_onChange && !m_suppressChange)
        m_onChange->invoke(this);
}

// The list's choice, and in the editable box each edit of the text.
void GcComboBox::vclChanged(TObject*)
{
    if (!isEditable())
        notifyChange();
}

// An item taken from the list (the click, the arrow keys).
void GcComboBox::vclSelected(TObject*)
{
    // The opposite test to the one in vclChanged, so a single choice is not announced by both
    // handlers.
    if (isEditable())
        notifyChange();
}

void GcComboBox::vclKeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_RETURN && isEditable())
        notifyChange();
}

void GcComboBox::setOnChange(CbGcComboBox* callback)
{
    // Setting the held callback again must not delete it, or the member would point to freed
    // memory.
    if (callback == m_onChange)
        return;
    delete m_onChange;
    m_onChange = callback;
}

GString GcComboBox::getItemsText() const
{
    return GString(m_vclComboBox->GetItems()->GetText().c_str());
}

void GcComboBox::setItemsText(const GString& text)
{
    m_vclComboBox->GetItems()->SetText(AnsiString(text.c_str(), std::size_t(text.length())));
}

void GcComboBox::addItem(const GString& item)
{
    m_vclComboBox->GetItems()->Add(AnsiString(item.c_str(), std::size_t(item.length())));
}

void GcComboBox::deleteItem(int index)
{
    // With three items, 0 to 2 are deleted, while -1 and 3 are ignored.
    if (index >= 0 && index < getItemCount())
        m_vclComboBox->GetItems()->Delete(index);
}

void GcComboBox::clearItems()
{
    m_vclComboBox->GetItems()->Clear();
}

int GcComboBox::getItemCount() const
{
    return m_vclComboBox->GetItems()->GetCount();
}

int GcComboBox::getItemIndex() const
{
    return m_vclComboBox->GetItemIndex();
}

void GcComboBox::setItemIndex(int index, bool notify)
{
    // Silences only what the box reports during the call below; the flag is cleared afterwards so
    // later choices are heard.
    m_suppressChange = !notify;
    m_vclComboBox->SetItemIndex(index);
    m_suppressChange = false;
}

GString GcComboBox::getText() const
{
    return GString(m_vclComboBox->GetText().c_str());
}

void GcComboBox::setText(const GString& text)
{
    if (isEditable()) {
        m_vclComboBox->SetText(AnsiString(text.c_str(), std::size_t(text.length())));
        return;
    }
    TStrings* items = m_vclComboBox->GetItems();
    const std::string wanted(text.c_str(), std::size_t(text.length()));
    for (int i = 0; i < items->GetCount(); ++i) {
        // Case counts, and the first of several equal items wins: with "50%" and "100%" listed,
        // "100%" selects index 1.
        if (items->Get(i).std() == wanted) {
            setItemIndex(i, true);
            return;
        }
    }
}

void GcComboBox::resized()
{
    m_vclComboBox->SetBounds(0, 0, getWidth(), getHeight());
}

void GcComboBox::enabledChanged()
{
    m_vclComboBox->SetEnabled(isEnabled());
}

void GcComboBox::setAutoComplete(bool on)
{
    m_vclComboBox->SetAutoComplete(on);
}

void GcComboBox::setAutoDropDown(bool on)
{
    m_vclComboBox->SetAutoDropDown(on);
}

void GcComboBox::setSorted(bool on)
{
    m_vclComboBox->SetSorted(on);
}

void GcComboBox::setEditable(bool on)
{
    m_vclComboBox->SetStyle(on ? csDropDown : csDropDownList);
}

void GcComboBox::setDropDownCount(int count)
{
    m_vclComboBox->SetDropDownCount(count);
}

void GcComboBox::setItemHeight(int height)
{
    m_vclComboBox->SetItemHeight(height);
}

void GcComboBox::parkInHolderWindow()
{
    m_vclComboBox->SetParent(gcHostWindow());
}

void GcComboBox::attachToComponent()
{
    if (m_vclComboBox->GetParent() != getNativeWindow())
        m_vclComboBox->SetParent(getNativeWindow());
}
