// The text block's segments and wrapping, the text link's hover and click,
// and the label's picture.

#include "GcTextBlock.h"
#include "GcTextLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GcEnv.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// The form that the hostWindow hook hands out. It sits at namespace scope because the hook is a
// lambda without captures. SetUp points it at the fixture's host and TearDown clears it, so it is
// null between tests.
TForm* g_host = nullptr;

// Gives each test two forms: form is shown and takes the painted and clicked components, while
// host is never shown and only adopts components that were built without a parent.
class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 300, 200);
        form.Show();
        Application->ProcessMessages();
        host.SetBounds(0, 0, 10, 10);
        g_host = &host;
        // The copy has to come before the hook is replaced. Taken afterwards, it would hold the
        // test's own hook, and TearDown would restore that instead of the earlier environment.
        saved = gcEnv();
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_host); };
    }
    void TearDown() override
    {
        gcEnv() = saved;
        g_host = nullptr;
    }
    // The block's measure of a word.
    static int widthOf(const char* word)
    {
        // The probe is built without a parent and relies on the hook, so call this only after
        // SetUp. The word must be one non-empty word without blanks: an empty text yields no
        // segments and index 0 would not exist.
        GcTextBlock probe(nullptr);
        probe.setText(word);
        return probe.getSegments()[0]->width;
    }
    // Flattens the segments into strings that compare and print easily. Words get quotes, so an
    // empty word shows as '' and cannot be mistaken for a break: "a  b" becomes 'a', '', 'b', |.
    static std::vector<std::string> kinds(const GcTextBlock& b)
    {
        std::vector<std::string> out;
        for (const TextSegment* s : b.getSegments())
            out.push_back(s->kind == TextSegment::Break ? "|" : "'" + std::string(s->text.c_str()) + "'");
        return out;
    }
    TForm form{nullptr};
    TForm host{nullptr};
    GcEnv saved;
};

using Strings = std::vector<std::string>;

TEST_F(TextFixture, SegmentsFollowTheSplitRulesAndEveryLineEndsInABreak)
{
    struct Case {
        const char* text;
        Strings segments;
    };
    // Each blank closes a piece, even an empty one, so two blanks in a row leave '' between the
    // words. An empty line has no piece at all, only its break.
    const Case cases[] = {
        {"", {}},
        {"a", {"'a'", "|"}},
        {"a b", {"'a'", "'b'", "|"}},
        {"a  b", {"'a'", "''", "'b'", "|"}},
        {" a", {"''", "'a'", "|"}},
        // A trailing separator gives no empty last piece, of a line or of the text.
        {"a ", {"'a'", "|"}},
        {"a\n", {"'a'", "|"}},
        {"a\n\nb", {"'a'", "|", "|", "'b'", "|"}},
        {"\n", {"|"}},
        {" ", {"''", "|"}},
    };
    GcTextBlock b(nullptr);
    // Built with a null parent, the block ends up on the window the hook returned.
    EXPECT_EQ(b.getNativeWindow()->GetParent(), &host);
    for (const Case& c : cases) {
        b.setText(c.text);
        EXPECT_EQ(kinds(b), c.segments) << '"' << c.text << '"';
        // The text comes back as it was set, including trailing separators that left no trace in
        // the segments.
        EXPECT_EQ(b.getText(), GString(c.text));
    }
    // Rebuilt on every text, measured in the size-10 font.
    b.setText("wide");
    // An assertion, since the next lines index both the word and its break.
    ASSERT_EQ(b.getSegments().size(), 2u);
    EXPECT_GT(b.getSegments()[0]->width, 0);
    EXPECT_GT(b.getSegments()[0]->height, 0);
    EXPECT_EQ(b.getSegments()[1]->width, 0);
    EXPECT_EQ(b.getNativeWindow()->GetCanvas()->GetFont()->GetSize(), 10);
}

TEST_F(TextFixture, WrapsWordsAndNeverMovesTheFirstWordOfALine)
{
    GcTextBlock b(nullptr);
    const int s = b.spaceWidth();
    ASSERT_GT(s, 0);
    // Measured in separate probes, so the expected places follow the real font instead of fixed
    // pixel counts, and b keeps its own segments.
    const int wa = widthOf("a"), wb = widthOf("bb");
    b.setText("a");
    // One line height serves for all the words below, so every expected y is a multiple of it.
    const int lh = b.getSegments()[0]->height;
    // Sets the text, wraps it and returns the word positions with the total height. Breaks get no
    // place: "a\nbb" has four segments but two places.
    auto placesFor = [&](const char* text, int width) {
        b.setText(text);
        std::vector<TextPlace> places;
        const int height = b.wrap(width, &places);
        std::vector<std::pair<int, int>> xy;
        for (const TextPlace& p : places)
            xy.emplace_back(p.x, p.y);
        return std::make_pair(xy, height);
    };
    using XY = std::vector<std::pair<int, int>>;
    struct Case {
        const char* text;
        int width;
        XY places;
        int height;
    };
    // A word that ends exactly at the width still fits. In "ccc bb a" with room for "bb", a blank
    // and "a", "bb" no longer fits behind "ccc" and starts line two, where "a" lands at wb + s.
    const Case cases[] = {
        {"", 100, {}, 0},
        {"a bb", wa + s + wb, {{0, 0}, {wa + s, 0}}, lh},
        // Just wide enough for "a": "bb" goes to the second line.
        {"a bb", wa, {{0, 0}, {0, lh}}, 2 * lh},
        // Narrower than "a": "a" still stays on the first line.
        {"a bb", 1, {{0, 0}, {0, lh}}, 2 * lh},
        // The second wraps and the third does not fit behind it.
        {"a bb ccc", wa + s + wb - 1, {{0, 0}, {0, lh}, {0, 2 * lh}}, 3 * lh},
        {"ccc bb a", wb + s + wa, {{0, 0}, {0, lh}, {wb + s, lh}}, 2 * lh},
        // Two blanks: the empty word makes the gap two blank widths wide.
        {"a  bb", 1000, {{0, 0}, {wa + s, 0}, {wa + 2 * s, 0}}, lh},
        // An empty line adds no height.
        {"a\n\nbb", 1000, {{0, 0}, {0, lh}}, 2 * lh},
        {"a\nbb", 1000, {{0, 0}, {0, lh}}, 2 * lh},
        {"\n\n", 1000, {}, 0},
    };
    for (const Case& c : cases) {
        const auto [places, height] = placesFor(c.text, c.width);
        EXPECT_EQ(places, c.places) << '"' << c.text << "\" " << c.width;
        EXPECT_EQ(height, c.height) << '"' << c.text << "\" " << c.width;
        // The height query has to agree with the wrap that also collects places, or a layout would
        // reserve the wrong room.
        EXPECT_EQ(b.heightForWidth(c.width), c.height) << '"' << c.text << "\" " << c.width;
    }
    EXPECT_TRUE(b.hasHeightForWidth());
    for (int h : {0, 10, 1000})
        EXPECT_EQ(b.widthForHeight(h), 230);
}

TEST_F(TextFixture, BlockPaintsItsWordsOverItsBackground)
{
    GcTextBlock b(nullptr);
    b.setBackgroundColor(GColor(0, 128, 0, 255));
    b.setText("a bb\nccc");
    // The height is asked for the same width of 80 that the block gets, so the wrapping matches.
    // The 4 extra pixels leave rows under the last line for the check at the bottom.
    b.setBounds(10, 10, 80, b.heightForWidth(80) + 4);
    b.setNativeParent(&form);
    b.repaint();
    Application->ProcessMessages();
    const HWND h = b.getNativeWindow()->GetHandle();
    const HDC dc = GetDC(h);
    int background = 0, ink = 0;
    // Whatever is not exactly the background counts as ink, so blended letter edges count too.
    // Only green is set, so 0x008000 reads the same in either byte order.
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < 80; ++x)
            ++((GetPixel(dc, x, y) & 0xFFFFFF) == 0x008000 ? background : ink);
    // Nothing below the last line but background.
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(GetPixel(dc, x, b.getHeight() - 1) & 0xFFFFFF, 0x008000u) << x;
    ReleaseDC(h, dc);
    EXPECT_GT(background, 0);
    EXPECT_GT(ink, 0);
    // The block dies at the end of the test, while the form lives on in the fixture, so it is
    // taken off the form first.
    b.setNativeParent(nullptr);
}

struct LinkClicks {
    int count = 0;
    void clicked(GcTextLink*) { ++count; }
};

// Plays a mouse through posted input events. Presses and releases happen at the last point moved
// to, so a move must come first. Points are in screen coordinates.
class Pointer {
public:
    void move(const TPoint& p)
    {
        m_at = p;
        post(plat::InputEvent::Type::Move, 600);
    }
    void down() { post(plat::InputEvent::Type::ButtonDown, 600); }
    void up() { post(plat::InputEvent::Type::ButtonUp, 50); }

private:
    void post(plat::InputEvent::Type type, uint32_t after)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = m_at.x;
        e.y = m_at.y;
        // The clock advances before it is stamped, so times strictly increase. In the link test
        // the two presses carry 21800 and 23650.
        e.time = (m_time += after);
        plat::postInput(e);
        // Handles the event before returning, so a test can check its effect on the next line.
        Application->ProcessMessages();
    }
    TPoint m_at;
    uint32_t m_time = 20000;
};

TEST_F(TextFixture, LinkShowsHoverOnlyWhileOverItAndClicksOnReleaseOverIt)
{
    GcTextLink link(nullptr);
    link.setText("Weiter");
    EXPECT_EQ(link.getCursor(), -4);
    link.setNativeParent(&form);
    const GSize preferred = link.getPreferredSize();
    {
        // Arial 9 bold.
        TBitmap probe;
        TFont* f = probe.GetCanvas()->GetFont();
        f->SetName("Arial");
        f->SetSize(9);
        TFontStyles bold;
        bold << fsBold;
        f->SetStyle(bold);
        const TSize e = probe.GetCanvas()->TextExtent("Weiter");
        // The preferred size is the bare text extent, without any margin.
        EXPECT_EQ(preferred, GSize(e.cx, e.cy));
    }
    LinkClicks clicks;
    link.setOnClick(new GFunctor1_void<LinkClicks, GcTextLink*>(&clicks, &LinkClicks::clicked));
    // Covers (25, 25) but not (5, 5) of the form, the two points the pointer visits. The added
    // width and height keep the lower right corner, which fill reads, clear of letters.
    link.setBounds(20, 20, preferred.width + 20, preferred.height + 4);
    // Repaints, then reads one pixel two in from the lower right corner, which tells the hover
    // colour from the normal one.
    auto fill = [&link] {
        link.repaint();
        Application->ProcessMessages();
        const HWND h = link.getNativeWindow()->GetHandle();
        const HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, link.getWidth() - 2, link.getHeight() - 2) & 0xFFFFFF;
        ReleaseDC(h, dc);
        return c;
    };
    // A COLORREF keeps red in the lowest byte, so 177, 180, 185 becomes 0xB9B4B1.
    const COLORREF back = 248 | 248 << 8 | 248 << 16, hover = 177 | 180 << 8 | 185 << 16;
    Pointer pointer;
    pointer.move(form.ClientToScreen(TPoint(5, 5)));
    EXPECT_EQ(fill(), back);
    pointer.move(form.ClientToScreen(TPoint(25, 25)));
    EXPECT_TRUE(link.isHovered());
    EXPECT_EQ(fill(), hover);
    // Pressed over it, released outside: no click.
    pointer.down();
    pointer.move(form.ClientToScreen(TPoint(5, 5)));
    pointer.up();
    EXPECT_EQ(clicks.count, 0);
    EXPECT_EQ(fill(), back);
    // Pressed and released over it: one click.
    pointer.move(form.ClientToScreen(TPoint(25, 25)));
    pointer.down();
    pointer.up();
    EXPECT_EQ(clicks.count, 1);
    pointer.move(form.ClientToScreen(TPoint(5, 5)));
    EXPECT_EQ(fill(), back);
    link.setNativeParent(nullptr);
}

TEST_F(TextFixture, LabelKeepsOnePictureSizedToItsLastText)
{
    GcLabel label(nullptr);
    // There is no picture until a text has been set.
    EXPECT_EQ(label.getPicture(), nullptr);
    label.setText("Eine lange Beschriftung");
    const TBitmap* first = label.getPicture();
    ASSERT_NE(first, nullptr);
    const int longWidth = label.getWidth();
    label.setText("Kurz");
    const TBitmap* second = label.getPicture();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(label.getLabelText(), GString("Kurz"));
    TBitmap probe;
    TFont* f = probe.GetCanvas()->GetFont();
    f->SetName("Arial");
    // A negative height asks for the height of the characters themselves, without the internal
    // leading of the line.
    f->SetHeight(-11);
    TFontStyles bold;
    bold << fsBold;
    f->SetStyle(bold);
    const TSize e = probe.GetCanvas()->TextExtent("Kurz");
    // Three pixels of margin on the left and right, none above or below.
    EXPECT_EQ(label.getSize(), GSize(e.cx + 6, e.cy));
    EXPECT_LT(label.getWidth(), longWidth);
    EXPECT_EQ(second->GetWidth(), e.cx + 6);
    EXPECT_EQ(second->GetHeight(), e.cy);
    // The const is cast away only to reach the canvas; the picture is read, not drawn on.
    TCanvas* c = const_cast<TBitmap*>(second)->GetCanvas();
    EXPECT_EQ(c->GetPixel(0, 0) & 0xFFFFFF, 230 | 233 << 8 | 240 << 16);
    EXPECT_EQ(c->GetPixel(e.cx + 5, e.cy - 1) & 0xFFFFFF, 230 | 233 << 8 | 240 << 16);
    bool ink = false;
    // Searches between the two margins for one pixel in the pure text colour. One is enough,
    // because letter edges may be blended.
    for (int y = 0; y < e.cy; ++y)
        for (int x = 3; x < e.cx + 3; ++x)
            ink = ink || (c->GetPixel(x, y) & 0xFFFFFF) == (68 | 74 << 8 | 96 << 16);
    EXPECT_TRUE(ink);
}

}  // namespace
