/*
 * Cuts a text into measured words and line breaks once, when it is set, and then places them anew
 * for each width asked about. The height query and the painting run the same wrapping, so the
 * height given to the layout matches what is drawn. Measuring goes through the native window's
 * canvas, and painting copies that canvas's font to keep the widths valid.
 */
#include "GcTextBlock.h"

#include "GcContainer.h"
#include "GcEnv.h"

namespace {

AnsiString ansi(const GString& s)
{
    return AnsiString(s.c_str(), std::size_t(s.length()));
}

}  // namespace

GcTextBlock::GcTextBlock(GcContainer* owner) : GcComponent(owner)
{
    setDoubleBuffered(true);
    setNativeParent(gcHostWindow());
}

// The size is set on each call, so a measurement does not depend on the size the font was left at.
TCanvas* GcTextBlock::measuringCanvas()
{
    TCanvas* canvas = getNativeWindow()->GetCanvas();
    canvas->GetFont()->SetSize(10);
    return canvas;
}

int GcTextBlock::spaceWidth()
{
    return measuringCanvas()->TextWidth(" ");
}

void GcTextBlock::setText(const GString& text)
{
    TCanvas* canvas = measuringCanvas();
    m_segments.clear();
    for (const GString& line : text.split("\n")) {
        // The empty piece between two blanks is a word too, so the gap is
        // then two blank widths wide; an empty line has no word at all.
        for (const GString& piece : line.split(" ")) {
            auto* word = new TextSegment;
            word->kind = TextSegment::Word;
            word->text = piece;
            const TSize extent = canvas->TextExtent(ansi(piece));
            word->width = extent.cx;
            word->height = extent.cy;
            m_segments.push_back(word);
        }
        auto* lineBreak = new TextSegment;
        lineBreak->kind = TextSegment::Break;
        m_segments.push_back(lineBreak);
    }
    GcComponent::setText(text);
    // Asked for last, because the layout may query the height, which needs the new segments.
    // Without a parent there is no layout to ask.
    if (getParent())
        getParent()->relayout();
}

// The blank after a word counts towards the next word's position but not towards the fit. With
// blanks of 3 and a width of 50, three words of 20 go to 0, 23 and, as 46 + 20 is over 50, to 0 on
// the next line. The places point at the block's own segments and are valid only until the next
// setText.
int GcTextBlock::wrap(int width, std::vector<TextPlace>* places)
{
    const int space = spaceWidth();
    int x = 0, y = 0, lineHeight = 0;
    bool lineHasWord = false;
    for (const TextSegment* s : m_segments) {
        if (s->kind == TextSegment::Break) {
            // A line is as tall as its tallest word, so one without words adds no height.
            y += lineHeight;
            lineHeight = 0;
            x = 0;
            lineHasWord = false;
            continue;
        }
        // The first word of a line stays, however wide it is.
        if (lineHasWord && x + s->width > width) {
            y += lineHeight;
            lineHeight = 0;
            x = 0;
        }
        if (places)
            places->push_back(TextPlace{s, x, y});
        lineHasWord = true;
        if (s->height > lineHeight)
            lineHeight = s->height;
        x += s->width + space;
    }
    return y + lineHeight;
}

int GcTextBlock::heightForWidth(int width)
{
    return wrap(width, nullptr);
}

void GcTextBlock::paintBackground(TCanvas* canvas)
{
    TFont* font = measuringCanvas()->GetFont();
    // The words were measured in this font; drawn in another they would overlap or leave gaps at
    // the computed places.
    canvas->GetFont()->Assign(font);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(TColor(getBackgroundColor().getColorRef()));
    canvas->FillRect(TRect(0, 0, getWidth(), getHeight()));
    std::vector<TextPlace> places;
    wrap(getWidth(), &places);
    for (const TextPlace& p : places)
        canvas->TextOut(p.x, p.y, ansi(p.segment->text));
}
