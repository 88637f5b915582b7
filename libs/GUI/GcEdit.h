#pragma once
// The one-line edit of the component library, drawn inside a skinned frame,
// and the numeric edit built on it. The VCL edit offers its key messages to
// the component first: a key the component takes goes no further.

#include <cstdint>

#include "GFunctor.h"
#include "GcComponent.h"
#include "VclStdCtrls.h"

class GcEdit;
class GcNumEdit;

// The VCL edit of a GcEdit: no border, no selection on entry; its window
// procedure hands WM_KEYDOWN, WM_CHAR and WM_KEYUP to the component before
// the procedure it replaced.
class XEdit : public TEdit {
    VCL_CLASS(XEdit, TEdit)

public:
    explicit XEdit(GcEdit* edit);
    ~XEdit() override;

    GcEdit* getEdit() const { return m_edit; }

private:
    void keyWindowProc(TMessage& message);

    GcEdit* m_edit;
    TWndMethod m_oldWindowProc;
};

class GcEdit : public GcComponent {
public:
    explicit GcEdit(GcContainer* owner);
    ~GcEdit() override;

    // The VCL edit's change event, for the user's edits and set texts alike.
    virtual void textChanged() {}
    // True swallows the key or character.
    virtual bool keyDown(WORD) { return false; }
    virtual bool keyPress(char32_t) { return false; }
    virtual bool keyUp(WORD) { return false; }

    // Sets the edit's text (raising its change event); the component's own
    // text stays as it is.
    void setText(const GString& text) override;
    void paint(GCanvas& canvas) override;
    void resized() override;

    XEdit* getVclEdit() const { return m_vclEdit; }
    // The edit's current text.
    GString getEditText() const;

private:
    void vclChanged(TObject* sender);

    XEdit* m_vclEdit;
};

using CbGcNumEdit = GFunctorBase1_void<GcNumEdit*>;

// A number in a range, typed as digits or stepped with the arrow keys: Up
// and Down by the step, Shift ten and Ctrl a hundred times; a held key
// speeds up tenfold every 50 repeats until it is released.
class GcNumEdit : public GcEdit {
public:
    explicit GcNumEdit(GcContainer* owner);
    ~GcNumEdit() override;

    double getValue() const { return m_value; }
    int getIntValue() const { return int(m_value); }
    // Clamps into the range, rewrites the text; true when the value lay
    // inside. The change callback is not called.
    bool setValue(double value);
    void setRange(double minimum, double maximum);
    void setStep(double step) { m_step = step; }
    double getMinimum() const { return m_minimum; }
    double getMaximum() const { return m_maximum; }
    double getStep() const { return m_step; }
    int getRepeatCount() const { return m_repeatCount; }
    // Deletes the callback held so far and owns the new one (null allowed).
    void setOnChange(CbGcNumEdit* callback);

    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    // The common attributes, then "Min" and "Max"; the value is not clamped
    // again.
    bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names) override;
    void enabledChanged() override;
    void textChanged() override;
    bool keyDown(WORD key) override;
    bool keyPress(char32_t c) override;
    bool keyUp(WORD key) override;

private:
    double clamp(double v) const { return v < m_minimum ? m_minimum : v > m_maximum ? m_maximum : v; }
    void writeText();
    void notify();

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_step = 1;
    bool m_updating = false;
    CbGcNumEdit* m_onChange = nullptr;
    int32_t m_repeatCount = 0;
};
