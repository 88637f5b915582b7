// The clamped number edits: their text read on every change and written
// back from Position when clamped or refused.

#include "VclNumEdits.h"

#include "VclSysUtils.h"

namespace {

// What typing a number passes through before it is one.
bool unfinished(const std::string& text)
{
    // Position keeps its last value while one of these stands. Without this test a lone "-" would
    // fail to parse and be overwritten before its first digit, and "-0" can still grow into
    // "-0.5".
    return text.empty() || text == "-" || text == "-0";
}

}  // namespace

// --- TIntEdit ----------------------------------------------------------------
TIntEdit::TIntEdit(TComponent* owner) : TCustomEdit(owner)
{
    writeText();
    // writeText marks the text as modified, so the flag is reset after it.
    SetModified(false);
}

void TIntEdit::writeText()
{
    // Covers the whole write, so that a textChanged reached from SetText makes no OnChange call.
    // It is cleared on a throw too, or the edit would never report a change again.
    m_updating = true;
    try {
        SetText(IntToStr(m_position));
        SetModified(true);
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TIntEdit::SetPosition(int v)
{
    m_position = v < m_min ? m_min : v > m_max ? m_max : v;
    writeText();
}

void TIntEdit::SetMax(int v)
{
    // The bounds cannot cross: with Min 10, SetMax(5) gives Max 10. To move the range from 0..100
    // to 200..300, set Max first; SetMin(200) called first would stop at 100.
    m_max = v > m_min ? v : m_min;
    if (m_position > m_max) {
        m_position = m_max;
        writeText();
    }
}

void TIntEdit::SetMin(int v)
{
    m_min = v < m_max ? v : m_max;
    if (m_position < m_min) {
        m_position = m_min;
        writeText();
    }
}

void TIntEdit::textChanged()
{
    int value = 0;
    if (plat::tryStrToInt(GetText().std(), value)) {
        m_position = value;
        // Typing 250 into 0..100 stores 100 and rewrites the text. By then writeText has cleared
        // m_updating, so the OnChange below reports the change with the clamped value.
        if (value < m_min || value > m_max) {
            m_position = value < m_min ? m_min : m_max;
            writeText();
        }
    } else {
        writeText();
    }
    if (OnChange && !m_updating)
        OnChange(this);
}

void TIntEdit::Dispatch(TMessage& m)
{
    if (m.Msg == CM_CHANGED) {
        // An unfinished text ends the message here: Position stays, OnChange is not called and the
        // base class does not get the message either.
        if (unfinished(GetText().std()))
            return;
        textChanged();
    }
    TCustomEdit::Dispatch(m);
}

// --- TFloatEdit --------------------------------------------------------------
TFloatEdit::TFloatEdit(TComponent* owner) : TCustomEdit(owner)
{
    writeText(false);
}

void TFloatEdit::writeText(bool markModified)
{
    m_writing = true;
    try {
        SetText(FloatToStrF(double(m_position), ffFixed, 4, 2));
        if (markModified)
            SetModified(true);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
}

void TFloatEdit::SetPosition(float v)
{
    m_position = v < m_min ? m_min : v > m_max ? m_max : v;
    writeText(false);
}

void TFloatEdit::SetMax(float v)
{
    m_max = v > m_min ? v : m_min;
    if (m_position > m_max) {
        m_position = m_max;
        writeText(false);
    }
}

void TFloatEdit::SetMin(float v)
{
    m_min = v < m_max ? v : m_max;
    if (m_position < m_min) {
        m_position = m_min;
        writeText(false);
    }
}

void TFloatEdit::textChanged()
{
    double value = 0;
    if (m_writing) {
        // Our own text: Position stands as it is.
    } else if (plat::tryStrToFloat(GetText().std(), value)) {
        // Narrowed to float before the comparison, so that text and bounds are compared in the
        // same precision.
        m_position = float(value);
        if (m_position < m_min || m_position > m_max) {
            m_position = m_position < m_min ? m_min : m_max;
            writeText(true);
        }
    } else {
        writeText(true);
    }
    if (OnChange)
        OnChange(this);
}

void TFloatEdit::Dispatch(TMessage& m)
{
    if (m.Msg == CM_CHANGED) {
        if (unfinished(GetText().std()))
            return;
        textChanged();
    }
    TCustomEdit::Dispatch(m);
}
