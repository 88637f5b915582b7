/*
 * Wraps a native edit control in a skinned frame and builds a numeric field on it. XEdit replaces
 * its window procedure to offer key messages to keyDown, keyPress and keyUp first, while text
 * changes come back through OnChange to textChanged. In GcNumEdit, setValue, typing and the arrow
 * keys clamp into m_value and call writeText, and m_updating keeps that write from being taken for
 * typing. The callback runs after typing and arrow keys, not after setValue.
 */
#include "GcEdit.h"

#include <cstdio>

#include "GCanvas.h"
#include "GSkin.h"
#include "GcContainer.h"
#include "GcEnv.h"
#include "PlatInput.h"
#include "PlatMessageBox.h"
#include "VclSysUtils.h"

// --- XEdit -----------------------------------------------------------------------

XEdit::XEdit(GcEdit* edit) : TEdit(nullptr), m_edit(edit)
{
    SetAutoSelect(false);
    SetBorderStyle(bsNone);
    m_oldWindowProc = GetWindowProc();
    SetWindowProc(TWndMethod(this, &XEdit::keyWindowProc));
}

XEdit::~XEdit()
{
    SetWindowProc(m_oldWindowProc);
    m_edit = nullptr;
}

void XEdit::keyWindowProc(TMessage& message)
{
    if (m_edit) {
        bool taken = false;
        switch (message.Msg) {
        case WM_KEYDOWN: taken = m_edit->keyDown(WORD(message.WParam)); break;
        case WM_CHAR: taken = m_edit->keyPress(char32_t(message.WParam)); break;
        case WM_KEYUP: taken = m_edit->keyUp(WORD(message.WParam)); break;
        default: break;
        }
        // A taken key does not reach the native edit, so an arrow key used as a step does not move
        // the caret as well.
        if (taken) {
            message.Result = 0;
            return;
        }
    }
    m_oldWindowProc(message);
}

// --- GcEdit ----------------------------------------------------------------------

GcEdit::GcEdit(GcContainer* owner) : GcComponent(owner), m_vclEdit(new XEdit(this))
{
    m_vclEdit->OnChange = TNotifyEvent(this, &GcEdit::vclChanged);
    m_vclEdit->SetParent(getNativeWindow());
    setSize(30, 23);
}

GcEdit::~GcEdit()
{
    // Leaves the parent while the native edit still exists, because a relayout on the way may call
    // resized, which uses m_vclEdit.
    if (GcContainer* parent = getParent())
        parent->remove(this);
    m_vclEdit->OnChange = TNotifyEvent();
    delete m_vclEdit;
    m_vclEdit = nullptr;
}

void GcEdit::vclChanged(TObject*)
{
    textChanged();
}

// The text goes to the native edit and not to the base's m_text, so it is read back with
// getEditText, not getText.
void GcEdit::setText(const GString& text)
{
    m_vclEdit->SetModified(true);
    m_vclEdit->SetText(AnsiString(text.c_str(), std::size_t(text.length())));
}

GString GcEdit::getEditText() const
{
    return GString(m_vclEdit->GetText().c_str());
}

void GcEdit::paint(GCanvas& canvas)
{
    const int w = getWidth(), h = getHeight();
    GSkin* skin = gcEnv().controlsSkin ? gcEnv().controlsSkin() : nullptr;
    auto normal = [](const GButtonPhases* phases) { return phases ? phases->normal : nullptr; };
    if (skin) {
        if (const GBitmap* left = normal(skin->getButtonPhases("NeSoloLeft")))
            canvas.drawBitmap(GPoint(0, 0), *left);
        if (const GBitmap* right = normal(skin->getButtonPhases("NeSoloRight")))
            canvas.drawBitmap(GPoint(w - 3, 0), *right);
        // The edge strips take the colour of each row's first pixel across
        // the width between the corners.
        auto strip = [&](const GBitmap* bitmap, int top) {
            if (!bitmap)
                return;
            const GSize size = bitmap->getSize();
            for (int j = 0; j < size.height; ++j) {
                const uint8_t* p = bitmap->pixels() + std::size_t(j) * std::size_t(size.width) * 4;
                canvas.fillRect(GRect(3, top + j, w - 3, top + j + 1), GColor(p[2], p[1], p[0], 255));
            }
        };
        strip(normal(skin->getButtonPhases("NeSoloGrdTop")), 0);
        strip(normal(skin->getButtonPhases("NeSoloGrdBottom")), h - 3);
    }
    canvas.fillRect(GRect(3, 3, w - 3, h - 3), GColor(255, 255, 255, 255));
}

void GcEdit::resized()
{
    // At the initial 30 by 23 this gives a 20 by 13 edit with 5 pixels around it; the height stays
    // 13 in a taller component.
    m_vclEdit->SetBounds(5, 5, getWidth() - 10, 13);
}

// --- GcNumEdit -------------------------------------------------------------------

GcNumEdit::GcNumEdit(GcContainer* owner) : GcEdit(owner)
{
    setValue(0);
}

GcNumEdit::~GcNumEdit()
{
    delete m_onChange;
    m_onChange = nullptr;
}

bool GcNumEdit::setValue(double value)
{
    const double clamped = clamp(value);
    m_value = clamped;
    writeText();
    return clamped == value;
}

// The value and text already there are not clamped again; the new limits act from the next change
// on.
void GcNumEdit::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void GcNumEdit::setOnChange(CbGcNumEdit* callback)
{
    // Without this check, setting the same callback again would delete the one to keep.
    if (callback == m_onChange)
        return;
    delete m_onChange;
    m_onChange = callback;
}

bool GcNumEdit::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    const bool ok = GcComponent::loadFromXml(element, names);
    readDoubleAttribute(element, "Min", m_minimum);
    readDoubleAttribute(element, "Max", m_maximum);
    return ok;
}

void GcNumEdit::enabledChanged()
{
    getVclEdit()->SetEnabled(isEnabled());
}

void GcNumEdit::writeText()
{
    char text[64];
    // %G shows up to six significant digits, 1234567 as 1.23457E+06, while m_value keeps the full
    // number.
    std::snprintf(text, sizeof text, "%G", m_value);
    // A text the edit already shows stays, and so does the caret in it:
    // rewriting it would put the caret in front of what is typed next.
    if (getVclEdit()->GetText().std() == text)
        return;
    m_updating = true;
    try {
        GcEdit::setText(text);
        getVclEdit()->Update();
    } catch (...) {
        // Left set, the flag would make textChanged ignore what is typed next.
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void GcNumEdit::notify()
{
    if (m_onChange)
        m_onChange->invoke(this);
}

void GcNumEdit::textChanged()
{
    if (m_updating)
        return;
    const std::string text = getVclEdit()->GetText().std();
    int number = 0;
    if (text.empty() || text == "-" || text == "-0")
        number = 0;
    else if (!plat::tryStrToInt(text, number))
        return;
    // With a minimum of 5, emptying the edit gives 0, which clamps to 5 and is written back into
    // it.
    m_value = clamp(double(number));
    writeText();
    notify();
}

bool GcNumEdit::keyDown(WORD key)
{
    double delta = 0;
    if (key == VK_UP)
        delta = m_step;
    else if (key == VK_DOWN)
        delta = -m_step;
    else
        return false;
    double multiplier = 1;
    if (GetKeyState(VK_CONTROL) < 0) {
        multiplier = 100;
    } else if (GetKeyState(VK_SHIFT) < 0) {
        multiplier = 10;
    } else {
        ++m_repeatCount;
        // Without Ctrl or Shift a held key speeds up tenfold every 50 repeats: counts 1 to 49 move
        // by m_step, 50 to 99 by 10 times and 100 to 149 by 100 times that, until keyUp clears the
        // count.
        for (int i = m_repeatCount / 50; i > 0; --i)
            multiplier *= 10;
    }
    m_value = clamp(multiplier * delta + m_value);
    writeText();
    notify();
    return true;
}

bool GcNumEdit::keyPress(char32_t c)
{
    // Digits, backspace and the control characters of Ctrl+C, Ctrl+V and Ctrl+X go on to the edit.
    // A minus sign is refused with a beep, so a negative number comes in by pasting, the arrow
    // keys or setValue.
    if ((c >= U'0' && c <= U'9') || c == 8 || c == 3 || c == 22 || c == 24)
        return false;
    MessageBeep(MB_OK);
    return true;
}

bool GcNumEdit::keyUp(WORD key)
{
    if (key != VK_UP && key != VK_DOWN)
        return false;
    m_repeatCount = 0;
    return true;
}
