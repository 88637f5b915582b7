#pragma once
// Edits for a number clamped into a range, for forms: TIntEdit (an int) and
// TFloatEdit (a single-precision float shown with two decimals).
//
// Both read their text on every change (CM_CHANGED): a number there becomes
// Position, one outside [Min, Max] is replaced by the bound it passed, and
// text that is no number is replaced by the Position it had. The texts "",
// "-" and "-0", which typing a negative number passes through, are left
// alone. Setting Position, Min or Max rewrites the text.
//
// Their OnChange is their own. TIntEdit calls it for the user's changes
// only, never for its own writes; TFloatEdit calls it for every change of
// its text, its own writes (Position set by code, a clamp) included.

#include "VclStdCtrls.h"

class TIntEdit : public TCustomEdit {
    VCL_CLASS(TIntEdit, TCustomEdit)

public:
    explicit TIntEdit(TComponent* owner);

    int GetPosition() const { return m_position; }
    void SetPosition(int v);
    int GetMax() const { return m_max; }
    // Never below Min; a Position above it comes down to it.
    void SetMax(int v);
    int GetMin() const { return m_min; }
    // Never above Max; a Position below it comes up to it.
    void SetMin(int v);

    TNotifyEvent OnChange;

protected:
    void Dispatch(TMessage& message) override;

private:
    void writeText();
    void textChanged();

    bool m_updating = false;
    int m_position = 0;
    int m_max = 100;
    int m_min = 0;
};

class TFloatEdit : public TCustomEdit {
    VCL_CLASS(TFloatEdit, TCustomEdit)

public:
    explicit TFloatEdit(TComponent* owner);

    float GetPosition() const { return m_position; }
    void SetPosition(float v);
    float GetMax() const { return m_max; }
    void SetMax(float v);
    float GetMin() const { return m_min; }
    void SetMin(float v);

    TNotifyEvent OnChange;

protected:
    void Dispatch(TMessage& message) override;

private:
    void writeText(bool markModified);
    void textChanged();

    // While the edit writes its own text, that text stands for Position and
    // is not read back: the two decimals shown would round it.
    bool m_writing = false;
    float m_position = 0;
    float m_max = 100;
    float m_min = 0;
};
