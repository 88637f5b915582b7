#pragma once
// The check box of the component library, which can be bound both ways to
// an observable flag: a click writes the flag, a change of the flag moves
// the box.

#include <memory>

#include "GFunctor.h"
#include "GcComponent.h"
#include "VclStdCtrls.h"

class GObsBool;
class GcCheckBox;

using CbGcCheckBox = GFunctorBase1_void<GcCheckBox*>;

class GcCheckBox : public GcComponent {
public:
    explicit GcCheckBox(GcContainer* owner);
    ~GcCheckBox() override;

    // A change of state runs the click handling as a user's click does.
    void setChecked(bool checked);
    bool isChecked() const { return m_checkedState; }
    // Deletes the callback held so far and owns the new one (null allowed).
    void setOnClick(CbGcCheckBox* callback);
    // Keeps box and flag in step from now on and shows the flag's value.
    void bind(GObsBool* flag);

    void setText(const GString& text) override;
    void setBackgroundColor(const GColor& color) override;
    void resized() override;
    void enabledChanged() override;

    TCheckBox* getVclCheckBox() const { return m_vclCheckBox; }
    // The bound flag's observer: a value other than the box's moves it.
    void flagChanged(bool value);

private:
    void vclClicked(TObject* sender);

    bool m_checkedState = false;
    TCheckBox* m_vclCheckBox;
    GObsBool* m_boundFlag = nullptr;
    CbGcCheckBox* m_onClick = nullptr;
    // The flag owns its observer and cannot drop it; the observer reaches
    // the box through this link, which the box clears when it goes, so a
    // flag outliving its box calls no one.
    std::shared_ptr<GcCheckBox*> m_link;
};
