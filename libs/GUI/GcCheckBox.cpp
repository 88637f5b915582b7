/*
 * Wraps a native check box and keeps its state in step with the cached m_checkedState and, once
 * bound, with an observable flag. A click enters through vclClicked, which refreshes the cache,
 * runs the callback and then writes the flag. A change of the flag returns through the observer
 * and flagChanged, where a comparison with the cache ends the round trip.
 */
#include "GcCheckBox.h"

#include "GObsBool.h"
#include "GcContainer.h"

namespace {

// The bound flag's observer.
class CheckBoxObserver : public CbObsBool {
public:
    explicit CheckBoxObserver(std::shared_ptr<GcCheckBox*> link) : m_link(std::move(link)) {}
    void invoke(bool value) override;
    bool equals(const CbObsBool* other) const override { return other == this; }

private:
    std::shared_ptr<GcCheckBox*> m_link;
};

}  // namespace

GcCheckBox::GcCheckBox(GcContainer* owner)
    : GcComponent(owner), m_vclCheckBox(new TCheckBox(nullptr)), m_link(std::make_shared<GcCheckBox*>(this))
{
    m_vclCheckBox->SetColor(TColor(0xE3D1CA));  // (202, 209, 227)
    m_vclCheckBox->SetCaption("");
    m_vclCheckBox->OnClick = TNotifyEvent(this, &GcCheckBox::vclClicked);
    m_vclCheckBox->SetParent(getNativeWindow());
}

GcCheckBox::~GcCheckBox()
{
    *m_link = nullptr;
    if (GcContainer* parent = getParent())
        parent->remove(this);
    // Unhooked before the delete, so the native box cannot call into a component being destroyed.
    m_vclCheckBox->OnClick = TNotifyEvent();
    delete m_vclCheckBox;
    m_vclCheckBox = nullptr;
    delete m_onClick;
    m_onClick = nullptr;
}

void CheckBoxObserver::invoke(bool value)
{
    if (GcCheckBox* box = *m_link)
        box->flagChanged(value);
}

void GcCheckBox::flagChanged(bool value)
{
    // After a click from false to true the cache already holds true when the flag reports true, so
    // the echo stops here.
    if (value == m_checkedState)
        return;
    m_checkedState = value;
    m_vclCheckBox->SetChecked(value);
}

void GcCheckBox::setChecked(bool checked)
{
    m_checkedState = checked;
    m_vclCheckBox->SetChecked(checked);
}

void GcCheckBox::setOnClick(CbGcCheckBox* callback)
{
    if (callback == m_onClick)
        return;
    delete m_onClick;
    m_onClick = callback;
}

void GcCheckBox::bind(GObsBool* flag)
{
    m_boundFlag = flag;
    if (!flag)
        return;
    flag->addObserver(new CheckBoxObserver(m_link));
    setChecked(flag->get());
}

void GcCheckBox::vclClicked(TObject*)
{
    m_checkedState = m_vclCheckBox->GetChecked();
    if (m_onClick)
        m_onClick->invoke(this);
    // Written after the callback and read from the box again, so a callback that changes the check
    // mark decides what the flag receives.
    if (m_boundFlag)
        m_boundFlag->setValue(m_vclCheckBox->GetChecked());
}

void GcCheckBox::setText(const GString& text)
{
    m_vclCheckBox->SetColor(TColor(getBackgroundColor().getColorRef()));
    m_vclCheckBox->SetCaption(AnsiString(text.c_str(), std::size_t(text.length())));
    GcComponent::setText(text);
}

void GcCheckBox::setBackgroundColor(const GColor& color)
{
    GcComponent::setBackgroundColor(color);
    m_vclCheckBox->SetColor(TColor(getBackgroundColor().getColorRef()));
}

void GcCheckBox::resized()
{
    m_vclCheckBox->SetColor(TColor(getBackgroundColor().getColorRef()));
    m_vclCheckBox->SetBounds(0, 0, getWidth(), getHeight());
}

void GcCheckBox::enabledChanged()
{
    m_vclCheckBox->SetEnabled(isEnabled());
}
