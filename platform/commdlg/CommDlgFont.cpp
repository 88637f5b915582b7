// The font dialog.

#include "CommDlgFont.h"

#include <algorithm>
#include <cstring>

#include "CommDlgControls_p.h"
#include "PlatAscii.h"
#include "VclExtCtrls.h"
#include "VclForm.h"

namespace plat {

// Runs the modal font dialog behind ChooseFontA and supplies the colour table and style names it
// offers. ChooseFontA checks the record, turns the LOGFONTA into a FontChoice and gives that to
// TFontForm. The form fills its controls from it, and choice() reads them back, both for the live
// sample and for the result after OK. Sizes travel as whole tenths of a point and become pixels
// only in the sample and in the LOGFONTA. The caller's record is written only after OK.
const std::vector<NamedColour>& fontDialogColours()
{
    // choice() uses the colour list's index as an index into this table, so the list must be
    // filled in exactly this order.
    static const std::vector<NamedColour> colours = {
        {"Schwarz", RGB(0, 0, 0)},        {"Kastanienbraun", RGB(128, 0, 0)}, {"Grün", RGB(0, 128, 0)},
        {"Oliv", RGB(128, 128, 0)},       {"Marineblau", RGB(0, 0, 128)},     {"Violett", RGB(128, 0, 128)},
        {"Blaugrün", RGB(0, 128, 128)},   {"Grau", RGB(128, 128, 128)},       {"Silber", RGB(192, 192, 192)},
        {"Rot", RGB(255, 0, 0)},          {"Hellgrün", RGB(0, 255, 0)},       {"Gelb", RGB(255, 255, 0)},
        {"Blau", RGB(0, 0, 255)},         {"Fuchsie", RGB(255, 0, 255)},      {"Aqua", RGB(0, 255, 255)},
        {"Weiß", RGB(255, 255, 255)}};
    return colours;
}

// The texts double as keys: the constructor finds the starting style by them and choice() compares
// the list's text with them, so the four must stay distinct.
std::string fontDialogStyle(bool bold, bool italic)
{
    return bold ? (italic ? "Fett Kursiv" : "Fett") : (italic ? "Kursiv" : "Standard");
}

namespace commdlg {
namespace {

// A size in tenths of a point from "12", "10,5" or "10.5"; -1 for no size.
int parseTenths(const std::string& text)
{
    // Blanks are dropped wherever they stand and a comma becomes a point, so "1 0,5" is read as
    // "10.5".
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c == ',' ? '.' : c;
    int whole = 0, tenth = 0, digits = 0;
    std::size_t i = 0;
    // The limit is tested after each digit, which keeps whole from overflowing: "12345" gives -1
    // at its fifth digit.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
        if ((whole = whole * 10 + (t[i] - '0')) > 9999)
            return -1;
    if (i < t.size() && t[i] == '.') {
        ++i;
        // Only the first decimal counts and the rest are skipped without rounding: "10,59" gives
        // 105, and "12," gives 120.
        if (i < t.size() && t[i] >= '0' && t[i] <= '9')
            tenth = t[i++] - '0';
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
    }
    // At least one digit must come first and the whole text must be used up, so ",5" and "12pt"
    // both give -1.
    return digits == 0 || i != t.size() ? -1 : whole * 10 + tenth;
}

// Writes what parseTenths reads: 105 becomes "10,5" and 120 becomes "12".
std::string tenthsText(int tenths)
{
    return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "");
}

// The dialog's state on the way in and out; the defaults stand for a caller that passes no
// starting font.
struct FontChoice {
    std::string face;
    int tenths = 100;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    COLORREF colour = 0;
};

// The form behind ChooseFontA. Its change handlers all end in updateSample(), which takes its
// values from choice(), so the sample shows what OK would return for face, size and style.
class TFontForm : public TForm {
public:
    TFontForm(const std::vector<std::string>& faces, const FontChoice& start, bool effects, int minTenths,
              int maxTenths)
        : TForm(nullptr), m_choice(start), m_min(minTenths), m_max(maxTenths)
    {
        SetCaption("Schriftart");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        // The frame is known once the window is there.
        GetHandle();
        SetClientWidth(430);
        SetClientHeight(effects ? 262 : 190);
        label("Schriftart:", 12, 8);
        m_face = combo(IDC_FONT_FACE, 12, 26, 190);
        for (const std::string& f : faces)
            m_face->GetItems()->Add(f.c_str());
        m_face->SetItemIndex(std::max(0, m_face->indexOf(start.face)));
        label("Schriftschnitt:", 212, 8);
        m_style = combo(IDC_FONT_STYLE, 212, 26, 120);
        // s runs through the styles with bold as its high bit and italic as its low bit: Standard,
        // Kursiv, Fett, Fett Kursiv.
        for (int s = 0; s < 4; ++s)
            m_style->GetItems()->Add(fontDialogStyle(s >= 2, s % 2 == 1).c_str());
        m_style->SetItemIndex(m_style->indexOf(fontDialogStyle(start.bold, start.italic)));
        label("Grad:", 342, 8);
        m_size = new TIdControl<TEdit>(this, IDC_FONT_SIZE);
        m_size->SetParent(this);
        m_size->SetBounds(342, 26, 76, 22);
        m_size->SetText(tenthsText(start.tenths).c_str());
        // Connected after the text is set, so filling in the starting size does not call the
        // handler.
        m_size->OnChange = TNotifyEvent(this, &TFontForm::changed);
        int y = 60;
        if (effects) {
            TGroupBox* group = new TGroupBox(this);
            group->SetParent(this);
            group->SetCaption("Darstellung");
            group->SetBounds(12, y, 190, 120);
            // The scripts reach the form's own children only: the windowed
            // controls lie over the group, the label is painted by it.
            m_strikeOut = check(IDC_FONT_STRIKEOUT, "Durchgestrichen", y + 22, start.strikeOut);
            m_underline = check(IDC_FONT_UNDERLINE, "Unterstrichen", y + 46, start.underline);
            label(group, "Farbe:", 12, 70);
            m_colour = combo(IDC_FONT_COLOR, 24, y + 88, 166);
            int chosen = -1;
            for (const NamedColour& c : fontDialogColours()) {
                // The item count before Add is the index this colour is about to get.
                if (c.colour == start.colour)
                    chosen = m_colour->GetItems()->GetCount();
                m_colour->GetItems()->Add(c.name);
            }
            if (chosen < 0) {
                // A colour of none of the sixteen stays choosable as it came.
                chosen = m_colour->GetItems()->GetCount();
                m_colour->GetItems()->Add("Benutzerdefiniert");
            }
            m_colour->SetItemIndex(chosen);
            y += 132;
        }
        TGroupBox* sampleBox = new TGroupBox(this);
        sampleBox->SetParent(this);
        sampleBox->SetCaption("Beispiel");
        sampleBox->SetBounds(212, 60, 206, 120);
        // From here on updateSample() does its work; every control that choice() reads exists by
        // now.
        m_sample = new TLabel(this);
        m_sample->SetParent(sampleBox);
        m_sample->SetAutoSize(false);
        m_sample->SetBounds(8, 20, 190, 92);
        m_sample->SetAlignment(taCenter);
        m_sample->SetLayout(tlCenter);
        m_sample->SetCaption("AaBbYyZz");
        button("OK", IDOK, mrOk, 258, y);
        button("Abbrechen", IDCANCEL, mrCancel, 342, y);
        updateSample();
    }

    // What the controls hold now.
    FontChoice choice()
    {
        // Starting from the initial choice keeps every value that the controls do not supply.
        FontChoice c = m_choice;
        c.face = m_face->GetText().c_str();
        const std::string style = m_style->GetText().c_str();
        c.bold = style == fontDialogStyle(true, false) || style == fontDialogStyle(true, true);
        c.italic = style == fontDialogStyle(false, true) || style == fontDialogStyle(true, true);
        // A size that is no number keeps the one the dialog started with.
        const int tenths = parseTenths(m_size->GetText().c_str());
        if (tenths > 0)
            c.tenths = std::clamp(tenths, m_min, m_max);
        // Without effects these controls were never made, and the three values stay as they
        // started.
        if (m_underline) {
            c.underline = m_underline->GetChecked();
            c.strikeOut = m_strikeOut->GetChecked();
            const int i = m_colour->GetItemIndex();
            // "Benutzerdefiniert" has index 16, just past the table, so selecting it keeps the
            // starting colour.
            if (i >= 0 && std::size_t(i) < fontDialogColours().size())
                c.colour = fontDialogColours()[std::size_t(i)].colour;
        }
        return c;
    }

private:
    void label(const char* text, int x, int y) { label(this, text, x, y); }
    void label(TWinControl* parent, const char* text, int x, int y)
    {
        TLabel* l = new TLabel(this);
        l->SetParent(parent);
        l->SetCaption(text);
        l->SetLeft(x);
        l->SetTop(y);
    }
    TIdComboBox* combo(int id, int x, int y, int width)
    {
        auto* c = new TIdComboBox(this, id);
        c->SetParent(this);
        c->SetStyle(csDropDownList);
        c->SetBounds(x, y, width, 22);
        c->OnChange = TNotifyEvent(this, &TFontForm::changed);
        return c;
    }
    TIdControl<TCheckBox>* check(int id, const char* text, int y, bool on)
    {
        auto* c = new TIdControl<TCheckBox>(this, id);
        c->SetParent(this);
        c->SetCaption(text);
        c->SetBounds(24, y, 166, 20);
        c->SetChecked(on);
        c->OnClick = TNotifyEvent(this, &TFontForm::changed);
        return c;
    }
    void button(const char* text, int id, TModalResult result, int x, int y)
    {
        auto* b = new TIdControl<TButton>(this, id);
        b->SetParent(this);
        b->SetCaption(text);
        b->SetBounds(x, y + 8, 76, 25);
        b->SetModalResult(result);
        b->SetDefault(id == IDOK);
        b->SetCancel(id == IDCANCEL);
    }
    void changed(TObject*) { updateSample(); }
    void updateSample()
    {
        // The combo handlers are connected while the form is still being built; without this test
        // an early call would reach choice() with controls still null.
        if (!m_sample)
            return;
        const FontChoice c = choice();
        TFont* font = m_sample->GetFont();
        font->SetName(c.face.c_str());
        // 720 tenths of a point and 96 pixels both make an inch, so 105 tenths give 14 pixels. The
        // minus sign asks for a character height, not a cell height.
        font->SetHeight(-MulDiv(c.tenths, 96, 720));
        TFontStyles styles;
        if (c.bold)
            styles << fsBold;
        if (c.italic)
            styles << fsItalic;
        if (c.underline)
            styles << fsUnderline;
        if (c.strikeOut)
            styles << fsStrikeOut;
        font->SetStyle(styles);
        font->SetColor(TColor(c.colour));
    }

    // The choice the dialog started with; it is not updated while the user works, as choice()
    // falls back on it.
    FontChoice m_choice;
    // Size limits in tenths of a point, applied by choice() and not while typing.
    int m_min, m_max;
    TIdComboBox* m_face = nullptr;
    TIdComboBox* m_style = nullptr;
    TIdControl<TEdit>* m_size = nullptr;
    // This, m_underline and m_colour stay null when the dialog has no effects.
    TIdControl<TCheckBox>* m_strikeOut = nullptr;
    TIdControl<TCheckBox>* m_underline = nullptr;
    TIdComboBox* m_colour = nullptr;
    TLabel* m_sample = nullptr;
};

}  // namespace
}  // namespace commdlg
}  // namespace plat

BOOL ChooseFontA(CHOOSEFONTA* dialog)
{
    using namespace plat;
    using namespace plat::commdlg;
    // Cleared first, so that a cancel, which also returns FALSE, can be told from a failure by its
    // error of 0.
    setCommDlgError(0);
    if (!dialog || dialog->lStructSize != sizeof(CHOOSEFONTA)) {
        setCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!dialog->lpLogFont) {
        setCommDlgError(CDERR_INITIALIZATION);
        return FALSE;
    }
    const std::vector<std::string> faces = fontFamilyList();
    if (faces.empty()) {
        setCommDlgError(CFERR_NOFONTS);
        return FALSE;
    }
    const bool effects = (dialog->Flags & CF_EFFECTS) != 0;
    int minTenths = 10, maxTenths = 9990;
    // Limits that are not positive or are in the wrong order are ignored. Valid ones become
    // tenths: 8 to 72 points give 80 to 720.
    if ((dialog->Flags & CF_LIMITSIZE) && dialog->nSizeMin > 0 && dialog->nSizeMax >= dialog->nSizeMin)
        minTenths = dialog->nSizeMin * 10, maxTenths = std::min(dialog->nSizeMax, 999) * 10;
    FontChoice start;
    start.face = faces.front();
    // Arial is the preferred start when listed; otherwise the first face stays.
    for (const std::string& f : faces)
        if (equalNoCase(f, "Arial"))
            start.face = f;
    const LOGFONTA& in = *dialog->lpLogFont;
    if (dialog->Flags & CF_INITTOLOGFONTSTRUCT) {
        // A name that is not listed leaves the default face. strnlen bounds the read because
        // lfFaceName may fill its array without a closing NUL.
        for (const std::string& f : faces)
            if (equalNoCase(f, std::string(in.lfFaceName, strnlen(in.lfFaceName, LF_FACESIZE))))
                start.face = f;
        // A character height (negative) or a cell height, both screen pixels.
        const LONG h = in.lfHeight < 0 ? -in.lfHeight : in.lfHeight == 0 ? 11 : in.lfHeight;
        // The way back from pixels rounds: 16 pixels give exactly 120 tenths, 13 pixels give 98
        // (9.8 points).
        start.tenths = std::clamp(MulDiv(h, 720, 96), minTenths, maxTenths);
        // The dialog knows two weights only, so a semibold font starts as bold and comes back as
        // FW_BOLD.
        start.bold = in.lfWeight >= FW_SEMIBOLD;
        start.italic = in.lfItalic != 0;
        start.underline = in.lfUnderline != 0;
        start.strikeOut = in.lfStrikeOut != 0;
    }
    // Keeps the three colour bytes only, so that the value can match an RGB entry of the table.
    if (effects)
        start.colour = dialog->rgbColors & 0xFFFFFF;
    TFontForm form(faces, start, effects, minTenths, maxTenths);
    if (form.ShowModal() != mrOk)
        return FALSE;
    const FontChoice c = form.choice();
    // A copy of the caller's font keeps the fields the dialog does not offer, such as the
    // character set; without a starting font they are zero.
    LOGFONTA out = (dialog->Flags & CF_INITTOLOGFONTSTRUCT) ? in : LOGFONTA{};
    out.lfHeight = -MulDiv(c.tenths, 96, 720);
    out.lfWidth = 0;
    out.lfEscapement = 0;
    out.lfOrientation = 0;
    out.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
    out.lfItalic = c.italic ? 1 : 0;
    out.lfUnderline = effects && c.underline ? 1 : 0;
    out.lfStrikeOut = effects && c.strikeOut ? 1 : 0;
    // Clearing the array and copying one byte less than its size keeps the name terminated, even
    // when it has to be cut.
    std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
    std::strncpy(out.lfFaceName, c.face.c_str(), LF_FACESIZE - 1);
    *dialog->lpLogFont = out;
    dialog->iPointSize = c.tenths;
    dialog->nFontType =
        WORD(SCREEN_FONTTYPE | (c.bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (c.italic ? ITALIC_FONTTYPE : 0));
    if (effects)
        dialog->rgbColors = c.colour;
    return TRUE;
}
