// ghtool controls-gallery: one form with the flat controls of the class
// library in their states (normal, checked, grayed, down, disabled,
// focused), for a person to look at; a script drives some of them through
// the input path and their states are printed at the end.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclButtons.h"
#include "VclComCtrls.h"
#include "VclExtCtrls.h"
#include "VclGrids.h"
#include "VclListView.h"
#include "VclScrollBox.h"
#include "VclTreeView.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

// A 32-bit bitmap of w x h: colour bands across, a grey ramp down, and the
// bottom-left pixel in key (the transparent colour of glyphs).
TBitmap* makePicture(int w, int h, COLORREF key)
{
    // The caller owns the bitmap and deletes it.
    auto* b = new TBitmap();
    b->SetPixelFormat(pf32bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Splits the width into three bands by integer division: with w = 48, columns 0 to 15
            // give 0, 16 to 31 give 1 and 32 to 47 give 2.
            const int band = x * 3 / w;
            // The bytes of a pixel run blue, green, red, alpha. Each band holds one of the colours
            // fixed while the other two follow the ramp: with h = 32 that is 40 in the top row and
            // 40 + 31 * 150 / 32 = 185 in the bottom one.
            row[x * 4 + 0] = uint8_t(band == 0 ? 200 : 40 + y * 150 / h);
            row[x * 4 + 1] = uint8_t(band == 1 ? 180 : 40 + y * 150 / h);
            row[x * 4 + 2] = uint8_t(band == 2 ? 220 : 40 + y * 150 / h);
            row[x * 4 + 3] = 255;
        }
    }
    // Overwrites the first pixel of the bottom row after the fill; its alpha byte keeps the 255
    // set above.
    auto* last = static_cast<uint8_t*>(b->GetScanLine(h - 1));
    last[0] = GetBValue(key);
    last[1] = GetGValue(key);
    last[2] = GetRValue(key);
    return b;
}

// A 16 x 16 glyph: a filled diamond in colour on the key colour.
TBitmap* makeGlyph(COLORREF colour)
{
    // Must stay equal to the mask colour that build passes to AddMasked, or the background of the
    // tool bar images would show.
    const COLORREF key = RGB(255, 0, 255);
    auto* b = new TBitmap();
    b->SetPixelFormat(pf32bit);
    b->SetSize(16, 16);
    for (int y = 0; y < 16; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int x = 0; x < 16; ++x) {
            // All points at most 6 steps from (7, 7), counted along rows and columns: row 7 is
            // filled from x = 1 to 13, row 1 only at x = 7. The bottom-left pixel thus keeps the
            // key colour.
            const bool in = std::abs(x - 7) + std::abs(y - 7) <= 6;
            const COLORREF c = in ? colour : key;
            row[x * 4 + 0] = GetBValue(c);
            row[x * 4 + 1] = GetGValue(c);
            row[x * 4 + 2] = GetRValue(c);
            row[x * 4 + 3] = 255;
        }
    }
    return b;
}

// Builds all its controls in the constructor. The form owns each of them, so deleting it frees
// them, and their names are how the script and the final printout find them.
class TGalleryForm : public TForm {
    VCL_CLASS(TGalleryForm, TForm)

public:
    explicit TGalleryForm(TComponent* owner) : TForm(owner) { build(); }

    // The owner is the form even when the parent is a group box, a tab sheet or another control.
    // FindComponent on the form therefore finds nested controls too.
    template <class T>
    T* add(const char* name, TWinControl* parent, int x, int y, int w, int h)
    {
        auto* c = new T(this);
        c->SetName(name);
        c->SetParent(parent);
        c->SetBounds(x, y, w, h);
        return c;
    }

    // The cast is unchecked, so this handler may be attached only to a TPaintBox.
    void paintBox(TObject* sender)
    {
        auto* box = static_cast<TPaintBox*>(sender);
        TCanvas* c = box->GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, box->GetWidth(), box->GetHeight()));
        c->GetPen()->SetColor(clNavy);
        c->MoveTo(0, 0);
        c->LineTo(box->GetWidth(), box->GetHeight());
        c->MoveTo(box->GetWidth() - 1, 0);
        // LineTo leaves out its end point, so aiming at -1, one step past the corner, lets the
        // diagonal reach the bottom-left pixel.
        c->LineTo(-1, box->GetHeight());
    }

private:
    void build()
    {
        SetCaption("Steuerelemente");
        SetBorderStyle(bsSingle);
        SetColor(clBtnFace);
        SetBounds(20, 20, 800, 600);

        auto* images = new TImageList(this);
        images->SetName("ImageList1");
        // The order sets the image indexes 0 red, 1 green and 2 blue that the tool buttons refer
        // to. AddMasked copies the picture, so each glyph can be deleted at once.
        for (COLORREF c : {RGB(200, 0, 0), RGB(0, 140, 0), RGB(0, 0, 200)}) {
            TBitmap* g = makeGlyph(c);
            images->AddMasked(g, TColor(RGB(255, 0, 255)));
            delete g;
        }
        auto* tools = add<TToolBar>("ToolBar1", this, 0, 0, 800, 29);
        tools->SetImages(images);
        tools->SetFlat(true);
        // The separator has no picture, hence image index -1.
        const struct {
            const char* name;
            TToolButtonStyle style;
            int image;
            bool down;
        } buttons[] = {{"ToolButton1", tbsButton, 0, false}, {"ToolButton2", tbsButton, 1, false},
                       {"ToolButton3", tbsSeparator, -1, false}, {"ToolButton4", tbsCheck, 2, true},
                       {"ToolButton5", tbsCheck, 0, false}};
        for (const auto& b : buttons) {
            auto* t = new TToolButton(this);
            t->SetName(b.name);
            t->SetStyle(b.style);
            t->SetImageIndex(b.image);
            // The two check buttons stand side by side and are both grouped, so they exclude each
            // other; ToolButton4 starts as the one that is down.
            if (b.style == tbsCheck)
                t->SetGrouped(true);
            t->SetParent(tools);
            t->SetDown(b.down);
        }

        // Row 1: labels, buttons, check boxes, radio buttons.
        auto* label = add<TLabel>("Label1", this, 10, 40, 80, 17);
        label->SetCaption("&Name:");
        auto* button1 = add<TButton>("Button1", this, 100, 36, 75, 25);
        button1->SetCaption("&Weiter");
        button1->SetDefault(true);
        // Links the accelerator of the label to the button: Alt+N moves the focus to Button1.
        label->SetFocusControl(button1);
        auto* button2 = add<TButton>("Button2", this, 180, 36, 75, 25);
        button2->SetCaption("Gesperrt");
        button2->SetEnabled(false);
        auto* bitBtn = add<TBitBtn>("BitBtn1", this, 260, 36, 90, 25);
        bitBtn->SetKind(bkOK);
        TBitmap* okGlyph = makeGlyph(RGB(0, 128, 0));
        // Comes after SetKind so that this glyph replaces the one that belongs to the kind.
        bitBtn->SetGlyph(okGlyph);
        delete okGlyph;
        auto* bitBtn2 = add<TBitBtn>("BitBtn2", this, 355, 36, 100, 25);
        bitBtn2->SetKind(bkCancel);

        add<TCheckBox>("CheckBox1", this, 470, 36, 100, 17)->SetCaption("Normal");
        auto* checked = add<TCheckBox>("CheckBox2", this, 470, 54, 100, 17);
        checked->SetCaption("Markiert");
        checked->SetChecked(true);
        auto* grayed = add<TCheckBox>("CheckBox3", this, 580, 36, 100, 17);
        grayed->SetCaption("Grau");
        // Lets clicks pass through the grayed state as well, not only between checked and
        // unchecked.
        grayed->SetAllowGrayed(true);
        grayed->SetState(cbGrayed);
        auto* off = add<TCheckBox>("CheckBox4", this, 580, 54, 100, 17);
        off->SetCaption("Gesperrt");
        off->SetChecked(true);
        off->SetEnabled(false);
        auto* left = add<TCheckBox>("CheckBox5", this, 690, 36, 100, 17);
        left->SetCaption("Links");
        left->SetAlignment(taLeftJustify);

        auto* group = add<TGroupBox>("GroupBox1", this, 10, 80, 150, 75);
        group->SetCaption("Gruppe");
        // The group box is the parent of both radio buttons, so they exclude only each other and
        // not buttons elsewhere on the form.
        auto* r1 = add<TRadioButton>("RadioButton1", group, 10, 20, 120, 17);
        r1->SetCaption("Erste");
        r1->SetChecked(true);
        add<TRadioButton>("RadioButton2", group, 10, 40, 120, 17)->SetCaption("Zweite");

        auto* radios = add<TRadioGroup>("RadioGroup1", this, 170, 80, 170, 75);
        radios->SetCaption("Auswahl");
        radios->GetItems()->Add("Eins");
        radios->GetItems()->Add("Zwei");
        radios->GetItems()->Add("Drei");
        // Set after the items are added, since index 2 exists only once there are three.
        radios->SetItemIndex(2);

        auto* panel1 = add<TPanel>("Panel1", this, 350, 80, 130, 35);
        panel1->SetCaption("Erhaben");
        auto* panel2 = add<TPanel>("Panel2", this, 350, 120, 130, 35);
        panel2->SetCaption("Vertieft");
        panel2->SetBevelOuter(bvLowered);
        panel2->SetAlignment(taLeftJustify);
        auto* panel3 = add<TPanel>("Panel3", this, 490, 80, 130, 75);
        panel3->SetCaption("Doppelt");
        panel3->SetBevelInner(bvLowered);
        panel3->SetBevelWidth(2);
        panel3->SetBorderStyle(bsSingle);

        // Row 2: speed buttons, bevels, shapes, image, paint box.
        TBitmap* red = makeGlyph(RGB(200, 0, 0));
        TBitmap* blue = makeGlyph(RGB(0, 0, 200));
        auto* sb1 = add<TSpeedButton>("SpeedButton1", this, 10, 170, 25, 25);
        auto* sb2 = add<TSpeedButton>("SpeedButton2", this, 35, 170, 25, 25);
        auto* sb3 = add<TSpeedButton>("SpeedButton3", this, 70, 170, 25, 25);
        auto* sb4 = add<TSpeedButton>("SpeedButton4", this, 95, 170, 60, 25);
        // The shared non-zero group index makes the two buttons exclude each other: a click on
        // SpeedButton2 releases SpeedButton1, which the two lines printed at the end show.
        for (TSpeedButton* b : {sb1, sb2}) {
            b->SetFlat(true);
            b->SetGroupIndex(1);
            b->SetGlyph(b == sb1 ? red : blue);
        }
        sb1->SetDown(true);
        sb3->SetGlyph(red);
        sb3->SetEnabled(false);
        sb4->SetGlyph(blue);
        sb4->SetCaption("Text");
        // Each SetGlyph copied the bitmap, so one glyph can serve two buttons and be deleted here.
        delete red;
        delete blue;
        add<TBevel>("Bevel1", this, 160, 168, 2, 30)->SetShape(bsLeftLine);

        const struct {
            const char* name;
            TBevelShape shape;
            TBevelStyle style;
        } bevels[] = {{"Bevel2", bsBox, bsLowered}, {"Bevel3", bsBox, bsRaised}, {"Bevel4", bsFrame, bsLowered},
                      {"Bevel5", bsTopLine, bsLowered}, {"Bevel6", bsBottomLine, bsRaised}};
        // Each bevel is 30 wide and the step is 36, which leaves gaps of 6. The shapes below do
        // the same with 40 and 46; the last one ends at 360 + 3 * 46 + 40 = 538, before the image
        // at 550.
        int bx = 170;
        for (const auto& b : bevels) {
            auto* bevel = add<TBevel>(b.name, this, bx, 170, 30, 25);
            bevel->SetShape(b.shape);
            bevel->SetStyle(b.style);
            bx += 36;
        }
        const struct {
            const char* name;
            TShapeType type;
            TColor brush;
        } shapes[] = {{"Shape1", stRectangle, clYellow}, {"Shape2", stEllipse, clAqua},
                      {"Shape3", stRoundRect, clLime}, {"Shape4", stCircle, clFuchsia}};
        int sx = 360;
        for (const auto& s : shapes) {
            auto* shape = add<TShape>(s.name, this, sx, 165, 40, 35);
            shape->SetShape(s.type);
            shape->GetBrush()->SetColor(s.brush);
            sx += 46;
        }
        auto* image1 = add<TImage>("Image1", this, 550, 165, 48, 32);
        // One bitmap feeds both images, which keep copies of their own. Image2 shows the 48 x 32
        // picture stretched to 96 x 40.
        TBitmap* picture = makePicture(48, 32, RGB(0, 0, 0));
        image1->GetPicture()->SetGraphic(picture);
        auto* image2 = add<TImage>("Image2", this, 605, 165, 96, 40);
        image2->GetPicture()->SetGraphic(picture);
        image2->SetStretch(true);
        delete picture;
        auto* paint = add<TPaintBox>("PaintBox1", this, 710, 165, 40, 35);
        paint->OnPaint = TNotifyEvent(this, &TGalleryForm::paintBox);

        // Row 3: scroll bars, track bars, up-down, progress bars.
        auto* hbar = add<TScrollBar>("ScrollBar1", this, 10, 215, 200, 17);
        hbar->SetParams(30, 0, 100);
        hbar->SetPageSize(20);
        auto* vbar = add<TScrollBar>("ScrollBar2", this, 220, 215, 17, 90);
        vbar->SetKind(sbVertical);
        // Set again because changing the kind swaps width and height; without this the bar would
        // not keep its 17 x 90. The vertical track bar below repeats its bounds for the same
        // reason.
        vbar->SetBounds(220, 215, 17, 90);
        vbar->SetPosition(70);
        auto* track = add<TTrackBar>("TrackBar1", this, 250, 210, 200, 40);
        track->SetMax(10);
        track->SetPosition(5);
        track->SetSelStart(2);
        track->SetSelEnd(6);
        auto* track2 = add<TTrackBar>("TrackBar2", this, 460, 210, 40, 100);
        track2->SetOrientation(trVertical);
        track2->SetBounds(460, 210, 40, 100);
        track2->SetMax(4);
        track2->SetPosition(1);
        track2->SetEnabled(false);
        auto* shown = add<TPanel>("UpDownText", this, 10, 245, 60, 22);
        shown->SetBevelOuter(bvLowered);
        shown->SetColor(clWindow);
        shown->SetAlignment(taLeftJustify);
        // The position 0, 0 does not matter, since SetAssociate moves the control to the side of
        // its panel and shows the position as the panel's text.
        auto* upDown = add<TUpDown>("UpDown1", this, 0, 0, 17, 22);
        upDown->SetMax(5);
        upDown->SetPosition(5);
        upDown->SetAssociate(shown);
        auto* progress1 = add<TProgressBar>("ProgressBar1", this, 250, 260, 200, 16);
        progress1->SetPosition(60);
        auto* progress2 = add<TProgressBar>("ProgressBar2", this, 250, 285, 200, 16);
        progress2->SetSmooth(true);
        progress2->SetPosition(35);

        // Row 4: page control, string grid, scroll box.
        auto* pages = add<TPageControl>("PageControl1", this, 10, 320, 250, 160);
        const char* sheets[] = {"Allgemein", "Details", "Versteckt", "Extras"};
        for (int i = 0; i < 4; ++i) {
            auto* sheet = new TTabSheet(this);
            // The names count from 1 while page indexes count from 0, so TabSheet2 is page 1.
            sheet->SetName(std::string("TabSheet") + std::to_string(i + 1));
            sheet->SetCaption(sheets[i]);
            sheet->SetPageControl(pages);
            // Hides the tab "Versteckt" but leaves the sheet in the page list, so the index of
            // "Extras" remains 3.
            if (i == 2)
                sheet->SetTabVisible(false);
        }
        // The sheets must exist before this, as the label's parent is page 1. That page is made
        // active below so that its controls can be seen.
        auto* onPage = add<TLabel>("Label2", pages->GetPage(1), 10, 10, 100, 17);
        onPage->SetCaption("Seite zwei");
        add<TCheckBox>("CheckBox6", pages->GetPage(1), 10, 35, 120, 17)->SetCaption("Auf der Seite");
        pages->SetActivePageIndex(1);

        auto* grid = add<TStringGrid>("StringGrid1", this, 270, 320, 300, 160);
        grid->SetColCount(4);
        grid->SetRowCount(6);
        grid->SetDefaultRowHeight(20);
        grid->SetColWidth(0, 40);
        // Adds editing to the options already set and does not replace them.
        grid->SetOptions(grid->GetOptions() << goEditing);
        const char* heads[] = {"", "Name", "Wert", "Einheit"};
        for (int c = 0; c < 4; ++c)
            grid->SetCell(c, 0, heads[c]);
        // Starts at 1 because row 0 holds the headings, as column 0 holds the row numbers.
        for (int r = 1; r < 6; ++r) {
            grid->SetCell(0, r, IntToStr(r));
            grid->SetCell(1, r, "Zeile " + IntToStr(r));
            grid->SetCell(2, r, IntToStr(r * 25));
            grid->SetCell(3, r, "px");
        }

        auto* box = add<TScrollBox>("ScrollBox1", this, 580, 320, 200, 160);
        for (int i = 0; i < 6; ++i) {
            // Lays the panels out in two columns and three rows: for i = 5 the position is 10 +
            // 150 = 160 across and 10 + 2 * 80 = 170 down.
            auto* p = add<TPanel>(("BoxPanel" + std::to_string(i + 1)).c_str(), box, 10 + (i % 2) * 150,
                                  10 + (i / 2) * 80, 140, 70);
            p->SetCaption("Inhalt " + IntToStr(i + 1));
        }
        // The last panel ends at 300 across and 240 down, so these ranges leave a margin of 10.
        // Both exceed the box of 200 x 160, which makes both bars appear.
        box->GetHorzScrollBar()->SetRange(310);
        box->GetVertScrollBar()->SetRange(250);
        // Comes after SetRange, because the position is limited by the range.
        box->GetVertScrollBar()->SetPosition(30);

        auto* status = add<TStatusBar>("StatusBar1", this, 0, 550, 800, 19);
        const struct {
            const char* text;
            int width;
        } panels[] = {{"Bereit", 120}, {"100 %", 80}, {"800 x 600", 200}};
        for (const auto& p : panels) {
            TStatusPanel* sp = status->GetPanels()->Add();
            sp->SetText(p.text);
            sp->SetWidth(p.width);
        }
        auto* status2 = add<TStatusBar>("StatusBar2", this, 0, 530, 800, 19);
        status2->SetSimplePanel(true);
        status2->SetSimpleText("Einfacher Text in der Statuszeile");
        auto* inside = add<TProgressBar>("ProgressBar3", status2, 300, 1, 200, 17);
        inside->SetSmooth(true);
        inside->SetPosition(80);
        // Removes only the sunken edge and keeps the other extended styles, so the bar lies flat
        // in the status bar.
        SetWindowLongA(inside->GetHandle(), GWL_EXSTYLE,
                       LONG(DWORD(GetWindowLongA(inside->GetHandle(), GWL_EXSTYLE)) & ~WS_EX_STATICEDGE));

        SetActiveControl(button1);
    }
};

// Splits at any run of white space, so extra blanks in a step do no harm and an empty step gives
// an empty list.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Takes screen coordinates. Every event is stamped 600 ms after the one before, starting at 1600,
// so that two clicks in a row are further apart than the usual double-click time of 500 ms.
void feedMouse(plat::InputEvent::Type type, const TPoint& p)
{
    static uint32_t time = 1000;
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.time = (time += 600);
    plat::postInput(e);
}

// Where a drag starts: the thumb of a bar, else the middle.
TPoint dragStart(TControl* c)
{
    // Works in the control's own coordinates; the caller converts to the screen. The thumb matters
    // because a press elsewhere on a bar would page it and not drag it.
    TRect r(0, 0, c->GetWidth(), c->GetHeight());
    if (auto* t = dynamic_cast<TTrackBar*>(c))
        r = t->GetThumbRect();
    else if (auto* s = dynamic_cast<TScrollBar*>(c))
        r = s->GetThumbRect();
    return TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
}

// Shows the form, plays the script one step at a time, then takes the picture and prints the
// states, so both show the result of the whole script.
int cmdControlsGallery(const Args& args)
{
    std::string script, shot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size())
            script = args[++i];
        else if (args[i] == "--shot" && i + 1 < args.size())
            shot = args[++i];
        else
            return usage("controls-gallery");
    }
    TGalleryForm* form = nullptr;
    Application->Initialize();
    Application->CreateForm(form);
    form->Show();
    Application->ProcessMessages();

    const plat::ModalLoop noLoop;
    for (const std::string& step : scriptSteps(script)) {
        const std::vector<std::string> w = words(step);
        // The second word of a step is always the control's name. A step of fewer words leaves
        // target null and ends in the "unknown step" branch, so the other branches can use target
        // unchecked.
        TControl* target = w.size() >= 2 ? dynamic_cast<TControl*>(form->FindComponent(w[1].c_str())) : nullptr;
        if (w.size() >= 2 && !target)
            return fail("no control named '" + w[1] + "'");
        if (w.size() == 3 && w[0] == "drag") {
            long long dx = 0;
            if (!parseInt(w[2], dx) || dx < -10000 || dx > 10000)
                return fail("drag takes NAME DX");
            // Fixed once before the drag. The later points are offsets from it, so they do not
            // shift as the thumb moves.
            const TPoint from = target->ClientToScreen(dragStart(target));
            feedMouse(plat::InputEvent::Type::Move, from);
            feedMouse(plat::InputEvent::Type::ButtonDown, from);
            // In steps, as a hand moves it.
            for (int k = 1; k <= 4; ++k) {
                // Integer quarters of the way: dx = 10 moves to 2, 5, 7 and 10. The last step
                // lands exactly on dx, where the button is then released.
                feedMouse(plat::InputEvent::Type::Move, TPoint(from.x + int(dx * k / 4), from.y));
                // Lets the control handle each move by itself before the next one is fed.
                Application->ProcessMessages();
            }
            feedMouse(plat::InputEvent::Type::ButtonUp, TPoint(from.x + int(dx), from.y));
        } else if ((w.size() == 2 || w.size() == 3) && w[0] == "click") {
            // The middle, or a quarter or three quarters of the way down. On UpDown1, 22 high,
            // "top" gives y = 5 on the upper arrow and "bottom" gives 16 on the lower one; the
            // middle would fall between them.
            int y = target->GetHeight() / 2;
            if (w.size() == 3 && w[2] == "top")
                y = target->GetHeight() / 4;
            else if (w.size() == 3 && w[2] == "bottom")
                y = target->GetHeight() * 3 / 4;
            else if (w.size() == 3)
                return fail("click takes NAME [top|bottom]");
            const TPoint p = target->ClientToScreen(TPoint(target->GetWidth() / 2, y));
            feedMouse(plat::InputEvent::Type::Move, p);
            feedMouse(plat::InputEvent::Type::ButtonDown, p);
            feedMouse(plat::InputEvent::Type::ButtonUp, p);
        } else if (w.size() == 3 && w[0] == "key") {
            UINT vk = 0, mods = 0;
            if (!plat::parseKeyName(w[2], &vk, &mods))
                return fail("unknown key '" + w[2] + "'");
            auto* win = dynamic_cast<TWinControl*>(target);
            // Keys go to the focused window, so the target has to be able to take the focus and
            // gets it before the key is sent.
            if (!win || !win->CanFocus())
                return fail("'" + w[1] + "' cannot take the focus");
            win->SetFocus();
            Application->ProcessMessages();
            plat::performModalAction(noLoop, plat::ModalAction::key(vk, mods));
        } else {
            return fail("unknown step '" + step + "'");
        }
        // Each step is handled completely before the next one looks up its control and position.
        Application->ProcessMessages();
    }

    if (!shot.empty()) {
        std::string error;
        if (!writeWindowShot(form->GetHandle(), shot, error))
            return fail(error);
    }
    auto* track = Published<TTrackBar>(form, "TrackBar1");
    auto* upDown = Published<TUpDown>(form, "UpDown1");
    auto* radios = Published<TRadioGroup>(form, "RadioGroup1");
    int checked = 0;
    // Counts the checked buttons one by one, so that the output shows whether the buttons agree
    // with ItemIndex: a working group gives 1.
    for (int i = 0; i < radios->GetButtonCount(); ++i)
        checked += radios->GetButton(i)->GetChecked() ? 1 : 0;
    std::printf("TrackBar1=%d\n", track->GetPosition());
    std::printf("UpDown1=%d\n", upDown->GetPosition());
    std::printf("RadioGroup1=%d checked=%d\n", radios->GetItemIndex(), checked);
    std::printf("SpeedButton1=%d\n", Published<TSpeedButton>(form, "SpeedButton1")->GetDown() ? 1 : 0);
    std::printf("SpeedButton2=%d\n", Published<TSpeedButton>(form, "SpeedButton2")->GetDown() ? 1 : 0);
    delete form;
    return 0;
}

// --- views-demo ---------------------------------------------------------------
// A tree of three levels whose second level is filled when first expanded,
// and a report list of N items whose captions come from OnData on demand.
struct ViewsDemo : TObject {
    int count = 0;
    void onExpanding(TObject*, TTreeNode* node, bool&)
    {
        // A node that already has children is left alone. This fills each node only once and also
        // skips the top node, whose children are added by hand.
        if (node->getFirstChild())
            return;
        std::printf("fill %s\n", node->GetText().c_str());
        for (int i = 0; i < 3; ++i)
            node->GetOwner()->AddChild(node, AnsiString(("Unterordner " + std::to_string(i + 1)).c_str()));
    }
};

// Skips the five characters of "Bild " and reads the rest: "Bild 14" gives 14. Captions of another
// form would make substr or stoi throw.
int captionNumber(TListItem* item) { return std::stoi(item->GetCaption().std().substr(5)); }

// Compares by number, as text order would put "Bild 10" before "Bild 2". For 2 and 10 the result
// is -1 with direction 1 and 1 with direction -1; equal numbers give 0 either way.
int compareCaptionNumbers(TListItem* a, TListItem* b, long direction)
{
    const int x = captionNumber(a), y = captionNumber(b);
    return x == y ? 0 : ((x < y) == (direction > 0) ? -1 : 1);
}

// The names are indexed by the enum value, so their order must follow THitTest from htAbove to
// htToRight. There is no range check; the caller loops over just that range.
const char* hitName(THitTest kind)
{
    static const char* const names[] = {"htAbove",  "htBelow",   "htNowhere", "htOnItem",      "htOnButton", "htOnIcon",
                                        "htOnIndent", "htOnLabel", "htOnRight", "htOnStateIcon", "htToLeft",   "htToRight"};
    return names[kind];
}

int cmdViewsDemo(const Args& args)
{
    std::string shot, sort;
    long long items = 20;
    std::vector<TPoint> hits;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--shot" && i + 1 < args.size()) {
            shot = args[++i];
        } else if (args[i] == "--items" && i + 1 < args.size()) {
            // At least 1, because the count is the divisor when the item numbers are made.
            if (!parseInt(args[++i], items) || items < 1 || items > 100000)
                return fail("--items takes 1 to 100000");
        } else if (args[i] == "--sort" && i + 1 < args.size()) {
            sort = args[++i];
            if (sort != "asc" && sort != "desc")
                return fail("--sort takes asc or desc");
        } else if (args[i] == "--hit" && i + 1 < args.size()) {
            long long x = 0, y = 0;
            const std::string& v = args[++i];
            const std::size_t comma = v.find(',');
            if (comma == std::string::npos || !parseInt(v.substr(0, comma), x) || !parseInt(v.substr(comma + 1), y) ||
                x < -10000 || x > 10000 || y < -10000 || y > 10000)
                return fail("--hit takes X,Y");
            // --hit may be repeated; the points are tested in the order given.
            hits.emplace_back(int(x), int(y));
        } else {
            return usage("views-demo");
        }
    }
    Application->Initialize();
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 620, 320);
    form->SetColor(clBtnFace);
    // Lives on the stack while the tree holds a pointer to it for OnExpanding, so no expanding may
    // happen after this function ends.
    ViewsDemo demo;
    demo.count = int(items);

    auto* images = new TImageList(form);
    auto* picture = makePicture(16, 16, RGB(255, 0, 255));
    images->AddMasked(picture, TColor(RGB(255, 0, 255)));
    delete picture;
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 300);
    tree->SetImages(images);
    tree->OnExpanding = TTVExpandingEvent(&demo, &ViewsDemo::onExpanding);
    TTreeNodes* nodes = tree->GetItems();
    TTreeNode* top = nodes->Add(nullptr, "Arbeitsplatz");
    top->SetImageIndex(0);
    for (const char* name : {"Bilder", "Dokumente", "Musik"}) {
        TTreeNode* child = nodes->AddChild(top, name);
        child->SetImageIndex(0);
        // Shows the expand button although the node has no children yet; they are made by
        // onExpanding when it is first opened.
        child->SetHasChildren(true);
    }
    // Expands one level only. The top node is passed over by onExpanding, while expanding its
    // first child in the next line fills it and prints "fill Bilder".
    top->Expand(false);
    top->getFirstChild()->Expand(false);

    auto* list = new TListView(form);
    list->SetParent(form);
    list->SetBounds(220, 10, 390, 300);
    list->SetViewStyle(vsReport);
    const char* captions[] = {"Dateiname", "Nummer"};
    for (int i = 0; i < 2; ++i) {
        TListColumn* c = list->GetColumns()->Add();
        c->SetCaption(captions[i]);
        c->SetWidth(i == 0 ? 180 : 90);
    }
    list->GetColumns()->GetItem(1)->SetAlignment(taRightJustify);
    // Holds back repainting while the items, up to 100000 of them, are added.
    list->GetItems()->BeginUpdate();
    for (int i = 0; i < demo.count; ++i) {
        TListItem* item = list->GetItems()->Add();
        // Mixes the numbers so that sorting has something to do: with 20 items they run 0, 7, 14,
        // 1, 8, 15 and so on, each once. If the count is a multiple of 7, numbers repeat: 21 items
        // give only 0, 7 and 14.
        const int n = int(7LL * i % demo.count);
        item->SetCaption(AnsiString(("Bild " + std::to_string(n)).c_str()));
        item->GetSubItems()->Add(AnsiString(std::to_string(n).c_str()));
    }
    list->GetItems()->EndUpdate();
    // The third argument of the comparison carries the direction, so one function serves both
    // orders.
    if (!sort.empty())
        list->CustomSort(compareCaptionNumbers, sort == "asc" ? 1 : -1);
    form->Show();
    Application->ProcessMessages();

    TTreeNode* first = top->getFirstChild();
    // Read after the form is shown and its messages are processed. The true asks for the rectangle
    // of the text alone, not of the whole row.
    const TRect icon = tree->GetIconRect(first), label = first->DisplayRect(true);
    std::printf("icon=%d,%d,%d,%d label=%d,%d,%d,%d\n", icon.Left, icon.Top, icon.Right, icon.Bottom, label.Left,
                label.Top, label.Right, label.Bottom);
    for (const TPoint& p : hits) {
        const THitTests kinds = tree->GetHitTestInfoAt(p.x, p.y);
        std::string joined;
        // A point can match several kinds at once; their names are joined with '|' in enum order.
        for (int k = htAbove; k <= htToRight; ++k)
            if (kinds.Contains(THitTest(k)))
                joined += (joined.empty() ? "" : "|") + std::string(hitName(THitTest(k)));
        std::printf("hit %d,%d %s\n", p.x, p.y, joined.c_str());
    }
    // Without --sort the captions are not printed, which keeps the output short for long lists.
    if (!sort.empty())
        for (int i = 0; i < list->GetItems()->GetCount(); ++i)
            std::printf("%s\n", list->GetItems()->GetItem(i)->GetCaption().c_str());
    if (!shot.empty()) {
        std::string error;
        if (!writeWindowShot(form->GetHandle(), shot, error))
            return fail(error);
    }
    delete form;
    return 0;
}

const Command kCommands[] = {
    {"controls-gallery", "[--shot F.ppm] [--script S]",
     "a form with every flat control in its states; runs S's steps (drag NAME DX; click NAME [top|bottom]; key "
     "NAME KEY) through the input path, prints the states of TrackBar1, UpDown1, RadioGroup1, SpeedButton1 and "
     "SpeedButton2",
     cmdControlsGallery},
    {"views-demo", "[--shot F.ppm] [--items N] [--sort asc|desc] [--hit X,Y]...",
     "a tree of three levels (prints 'fill NODE' when a node is filled on expanding) and a report list of N items; "
     "prints the tree's first child's icon and label rectangles, the hit-test kinds at each X,Y and, with --sort, "
     "the list's captions after sorting by their number",
     cmdViewsDemo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
