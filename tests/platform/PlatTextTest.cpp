// Fonts and text: decoding, face resolution, the size rules, the glyph cache
// and the rasteriser.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatFont.h"
#include "PlatText.h"

namespace {

// Goes through the same two steps as a caller: the name and style pick a face, then the face and
// size pick a shared instance. The same ppem is passed for both directions, so the glyphs are not
// stretched.
std::shared_ptr<plat::FontInstance> arial(int ppem, bool bold = false, bool italic = false)
{
    return plat::fontInstance(plat::resolveFace("Arial", bold, italic), ppem, ppem);
}

// Gives the bare file name, so that the tables hold no install folder. With no slash in the path,
// npos + 1 wraps to 0 and the whole path is returned; a choice without a face gives an empty
// string.
std::string fileName(const plat::FaceChoice& c)
{
    return c.face ? c.face->path.substr(c.face->path.rfind('/') + 1) : std::string();
}

// The two vectors run in parallel, one entry per decoded character. The lengths count source
// bytes, so they add up to the length of the text.
struct DecodeCase {
    const char* text;
    std::vector<uint32_t> codePoints;
    std::vector<uint32_t> lengths;
};

// A byte that does not start a well-formed UTF-8 sequence becomes one CP1252 character, and
// decoding goes on at the very next byte. So E2 82 'x' gives three characters, with 82 read as
// U+201A. Bytes that CP1252 leaves undefined, such as 81, keep their own value as the code point.
TEST(PlatTextDecode, Utf8WithCp1252ForBytesThatAreNotUtf8)
{
    const DecodeCase cases[] = {
        {"Ab", {'A', 'b'}, {1, 1}},
        {"\xC3\x84pfel", {0xC4, 'p', 'f', 'e', 'l'}, {2, 1, 1, 1, 1}},
        {"\xC4pfel", {0xC4, 'p', 'f', 'e', 'l'}, {1, 1, 1, 1, 1}},  // the same word in CP1252
        {"\xE2\x82\xAC\x80", {0x20AC, 0x20AC}, {3, 1}},             // euro in UTF-8, then in CP1252
        {"\xF0\x9F\x98\x80", {0x1F600}, {4}},
        {"\xC0\xAF", {0xC0, 0xAF}, {1, 1}},                        // overlong '/'
        {"\xE0\x80\xAF", {0xE0, 0x20AC, 0xAF}, {1, 1, 1}},         // overlong, three bytes
        {"\xED\xA0\x80", {0xED, 0xA0, 0x20AC}, {1, 1, 1}},         // a surrogate
        {"\xF4\x90\x80\x80", {0xF4, 0x0090, 0x20AC, 0x20AC}, {1, 1, 1, 1}},  // past U+10FFFF
        {"\xC3", {0xC3}, {1}},                                     // cut short at the end
        {"\xE2\x82x", {0xE2, 0x201A, 'x'}, {1, 1, 1}},
        {"\x81\x8D\x8F\x90\x9D\x9F", {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x178}, {1, 1, 1, 1, 1, 1}},
    };
    for (const DecodeCase& c : cases) {
        std::vector<plat::TextChar> chars;
        plat::decodeText(c.text, std::strlen(c.text), chars);
        // A fatal check, because the loop below indexes the expected vectors with the decoded
        // count.
        ASSERT_EQ(chars.size(), c.codePoints.size()) << c.text;
        // The running sum of the lengths is where the next character must start, so a gap or an
        // overlap between characters shows up as a wrong byteStart.
        uint32_t start = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            EXPECT_EQ(chars[i].codePoint, c.codePoints[i]) << c.text << " #" << i;
            EXPECT_EQ(chars[i].byteLength, c.lengths[i]) << c.text << " #" << i;
            EXPECT_EQ(chars[i].byteStart, start) << c.text << " #" << i;
            start += chars[i].byteLength;
        }
    }
}

// One request (face, bold, italic) and its expected answer. The synthetic flags mark a style that
// the chosen file lacks and that has to be imitated when drawing; answered is the name reported
// back, which for an alias differs from the family in the file name.
struct ResolveCase {
    const char* face;
    bool bold, italic;
    const char* file;
    bool syntheticBold, syntheticItalic;
    const char* answered;
};

// Names match without regard to case, and an alias is answered in its listed spelling: "aRiAl"
// gives "Arial" although a Liberation Sans file draws it. An unknown name answers with the
// fallback family itself. Each style is settled separately: bold italic Verdana takes a real bold
// file and imitates just the slant.
TEST(PlatTextFont, FaceNamesResolveToTheAdmittedFiles)
{
    ASSERT_FALSE(plat::fontFaces().empty());
    const ResolveCase cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf", false, false, "Arial"},
        {"aRiAl", true, true, "LiberationSans-BoldItalic.ttf", false, false, "Arial"},
        {"MS Sans Serif", false, false, "LiberationSans-Regular.ttf", false, false, "MS Sans Serif"},
        {"Arial Black", false, false, "LiberationSans-Bold.ttf", false, false, "Arial Black"},
        {"Times New Roman", false, true, "LiberationSerif-Italic.ttf", false, false, "Times New Roman"},
        {"courier new", true, false, "LiberationMono-Bold.ttf", false, false, "Courier New"},
        {"Tahoma", false, false, "DejaVuSans.ttf", false, false, "Tahoma"},
        {"Verdana", true, true, "DejaVuSans-Bold.ttf", false, true, "Verdana"},
        {"DejaVu Sans", false, true, "DejaVuSans.ttf", false, true, "DejaVu Sans"},
        {"dejavu sans mono", true, false, "DejaVuSansMono-Bold.ttf", false, false, "DejaVu Sans Mono"},
        {"Comic Sans MS", false, false, "ComicNeue-Regular.otf", false, false, "Comic Sans MS"},
        {"Comic Neue", true, true, "ComicNeue-BoldItalic.otf", false, false, "Comic Neue"},
        {"Wingdings", false, false, "LiberationSans-Regular.ttf", false, false, "Liberation Sans"},
        {"", true, false, "LiberationSans-Bold.ttf", false, false, "Liberation Sans"},
        // Only the face names of the packages count: an oblique face that
        // another package puts beside DejaVu Sans is never taken.
        {"DejaVu Sans Condensed", false, false, "LiberationSans-Regular.ttf", false, false, "Liberation Sans"},
    };
    for (const ResolveCase& c : cases) {
        const plat::FaceChoice choice = plat::resolveFace(c.face, c.bold, c.italic);
        EXPECT_EQ(fileName(choice), c.file) << c.face;
        EXPECT_EQ(choice.syntheticBold, c.syntheticBold) << c.face;
        EXPECT_EQ(choice.syntheticItalic, c.syntheticItalic) << c.face;
        EXPECT_EQ(choice.faceName, c.answered) << c.face;
    }

    // The weight is reduced to bold or not bold. FW_SEMIBOLD (600) picks the bold file and
    // FW_MEDIUM (500) does not, so the limit lies above 500 and at 600 at the latest.
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = FW_SEMIBOLD;
    // 16 bytes are the 15 letters and blanks plus the terminating zero.
    std::memcpy(font.lfFaceName, "Times New Roman", 16);
    EXPECT_EQ(fileName(plat::resolveFont(font)), "LiberationSerif-Bold.ttf");
    font.lfWeight = FW_MEDIUM;
    font.lfItalic = 1;
    EXPECT_EQ(fileName(plat::resolveFont(font)), "LiberationSerif-Italic.ttf");
    // A face name that fills the array without a terminator.
    std::memset(font.lfFaceName, 'A', LF_FACESIZE);
    // The name has to be read with LF_FACESIZE as its limit, since a search for the terminator
    // would run into memory behind the array. The resulting row of 'A's is no known face, so the
    // fallback answers.
    EXPECT_EQ(plat::resolveFont(font).faceName, "Liberation Sans");
}

// The list offers aliases next to real families, because programs ask for fonts by either kind of
// name.
TEST(PlatTextFont, FontListHoldsTheFamiliesAndAliasesSortedOnce)
{
    const std::vector<std::string> list = plat::fontFamilyList();
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // In a sorted list equal names are neighbours, so looking at adjacent pairs is enough to find
    // a duplicate.
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    for (const char* name : {"Arial", "Arial Black", "MS Sans Serif", "Times New Roman", "Courier New",
                             "Comic Sans MS", "Tahoma", "Verdana", "Liberation Sans", "DejaVu Sans",
                             "Comic Neue"})
        EXPECT_NE(std::find(list.begin(), list.end(), name), list.end()) << name;
    // These names must stay out even on a machine that has such fonts installed, so that the list
    // does not depend on the machine.
    for (const char* name : {"DejaVu Sans Condensed", "DejaVu Serif Condensed", "Comic Neue Light"})
        EXPECT_EQ(std::find(list.begin(), list.end(), name), list.end()) << name;
    for (const plat::FontFace& face : plat::fontFaces())
        EXPECT_TRUE(face.package == "fonts-liberation2" || face.package == "fonts-dejavu-core"
                    || face.package == "fonts-comic-neue")
            << face.path;
}

TEST(PlatTextFont, SizeAndMetricRules)
{
    // Liberation Sans: 2048 units per em, winAscent 1854, winDescent 434.
    const plat::FaceUnits u = plat::faceUnits(*plat::resolveFace("Arial", false, false).face);
    // The expected numbers below are worked out from these three units. Another font version would
    // fail here first, instead of in a row of puzzling size mismatches.
    ASSERT_EQ(u.unitsPerEm, 2048);
    ASSERT_EQ(u.winAscent, 1854);
    ASSERT_EQ(u.winDescent, 434);
    // A negative height is the em size in pixels. A positive one is the height of the whole cell
    // and is converted through winAscent + winDescent, here 1854 + 434 = 2288. Ascent and descent
    // are then scaled from the rounded ppem, not from the height asked for.
    struct Case {
        LONG height;
        int ppem, ascent, descent;
    } cases[] = {
        {-24, 24, 22, 5},   // 21.73 and 5.09
        {0, 11, 10, 2},     // 0 counts as -11: 9.96 and 2.33
        {-11, 11, 10, 2},
        {30, 27, 24, 6},    // 30 * 2048 / 2288 = 26.85; 24.44, 5.72
        {1, 1, 1, 0},       // 0.895 rounds up to one pixel per em
        {-1, 1, 1, 0},
        {-2048, 2048, 1854, 434},
    };
    for (const Case& c : cases) {
        const int ppem = plat::ppemForHeight(c.height, u);
        EXPECT_EQ(ppem, c.ppem) << c.height;
        const plat::FontMetrics m = plat::metricsFor(u, ppem, ppem);
        EXPECT_EQ(m.ascent, c.ascent) << c.height;
        EXPECT_EQ(m.descent, c.descent) << c.height;
        // The cell is the sum of the two rounded parts, not a rounded total. For -24 that is 22 +
        // 5 = 27, which leaves an internal leading of 27 - 24 = 3.
        EXPECT_EQ(m.height, c.ascent + c.descent) << c.height;
        EXPECT_EQ(m.internalLeading, c.ascent + c.descent - c.ppem) << c.height;
    }
    // Half rounds up, for negative numerators too.
    EXPECT_EQ(plat::roundHalfUp(5, 2), 3);
    // Half goes towards the larger number: -2.5 gives -2 and -3.5 gives -3. Rounding half away
    // from zero, as std::round does, would give -3 and -4.
    EXPECT_EQ(plat::roundHalfUp(-5, 2), -2);
    EXPECT_EQ(plat::roundHalfUp(-7, 2), -3);
    EXPECT_EQ(plat::roundHalfUp(-1, 3), 0);

    // Underline below the baseline, strike-out above it, both at least a row.
    const plat::FontMetrics m = arial(24)->metrics();
    // The offsets count downwards from the baseline, so the underline has a positive top and the
    // strike-out a negative one.
    EXPECT_GT(m.underlineTop, 0);
    EXPECT_LT(m.strikeoutTop, 0);
    EXPECT_GE(m.underlineThickness, 1);
    EXPECT_GE(m.strikeoutThickness, 1);
}

// Callers may compare instances by address and keep references to glyphs, so the cache must
// neither build a second instance for the same key nor move a glyph once it has been handed out.
TEST(PlatTextFont, GlyphCacheKeepsOneInstanceAndGlyphPerFaceSizeAndStyle)
{
    auto a = arial(17);
    auto b = arial(17);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(arial(18).get(), a.get());
    EXPECT_NE(arial(17, true).get(), a.get());
    // The address is what matters here. Asking for 736 code points (0x20 up to 0x2FF) makes the
    // cache grow, and 'g' must still be found in the same place afterwards.
    const plat::Glyph* first = &a->glyph('g');
    for (uint32_t c = 0x20; c < 0x300; ++c)
        a->glyph(c);  // the cache grows; glyphs already handed out stay put
    EXPECT_EQ(&a->glyph('g'), first);
    EXPECT_GT(first->rows, 0);
    // Coverage holds one byte per pixel, row after row without padding, so a row starts at its
    // number times the width.
    EXPECT_EQ(first->coverage.size(), static_cast<std::size_t>(first->width) * first->rows);

    // Code points without a glyph draw the .notdef glyph (a box in these faces).
    const plat::Glyph& missing = a->glyph(0xE000);
    EXPECT_EQ(&missing, &a->glyph(0x10FFFD));
    EXPECT_GT(missing.advance, 0);
    EXPECT_GT(missing.rows, 0);

    // Far beyond any size drawn: clamped, not refused.
    auto huge = plat::fontInstance(plat::resolveFace("Arial", false, false), 1 << 30, 1 << 30);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->metrics().ppemY, plat::kMaxPpem);
}

// A style without a file of its own is drawn from the regular outlines: sheared for italic,
// thickened for bold. The checks compare boxes and ink instead of exact pixels, so they do not
// hang on details of the rasteriser.
TEST(PlatTextFont, MissingBoldAndItalicAreSynthesised)
{
    auto regular = plat::fontInstance(plat::resolveFace("DejaVu Serif", false, false), 40, 40);
    auto italic = plat::fontInstance(plat::resolveFace("DejaVu Serif", false, true), 40, 40);
    auto real = plat::fontInstance(plat::resolveFace("Liberation Serif", true, false), 40, 40);
    auto sansRegular = plat::fontInstance(plat::resolveFace("Liberation Sans", false, false), 40, 40);
    ASSERT_TRUE(regular && italic && real && sansRegular);
    // Same face object, two instances: the imitated slant is part of the cache key and not a
    // property of the file.
    EXPECT_EQ(&italic->face(), &regular->face());
    // The shear leans the glyph right: its box starts further right at the
    // top, so the whole box grows.
    const plat::Glyph& up = regular->glyph('l');
    const plat::Glyph& leaning = italic->glyph('l');
    EXPECT_GT(leaning.width, up.width);
    // The shear must leave the advance alone, so that text keeps its length when it is set in
    // imitated italic.
    EXPECT_EQ(leaning.advance, up.advance);

    // DejaVu Sans Mono has a bold face; Comic Neue all four: no synthesis.
    // Emboldening a face without one: the ink grows.
    auto mono = plat::fontInstance(plat::resolveFace("DejaVu Sans Mono", false, false), 40, 40);
    // The family has a real bold file, so asking for bold would not exercise the synthesis. The
    // regular face is resolved and the flag is set by hand.
    plat::FaceChoice fake = plat::resolveFace("DejaVu Sans Mono", false, false);
    fake.syntheticBold = true;
    auto emboldened = plat::fontInstance(fake, 40, 40);
    ASSERT_TRUE(mono && emboldened);
    // Sums the coverage, so partly covered edge pixels count by their share. A box comparison
    // could miss strokes that grow by less than a pixel.
    auto ink = [](const plat::Glyph& g) {
        long sum = 0;
        for (uint8_t v : g.coverage)
            sum += v;
        return sum;
    };
    // Asks for more than a tenth of extra ink, so that small rounding differences cannot pass for
    // emboldening.
    EXPECT_GT(ink(emboldened->glyph('i')), ink(mono->glyph('i')) * 11 / 10);
}

TEST(PlatTextDraw, BlendsGlyphByGlyphAndWritesAlphaZero)
{
    auto font = arial(20);
    ASSERT_TRUE(font);
    const std::string text = "W\xC3\xA4";
    plat::GlyphRun run;
    plat::layoutText(*font, text.data(), text.size(), run);
    ASSERT_EQ(run.chars.size(), 2u);
    const int w = run.advance, h = font->metrics().height;
    // Four bytes per pixel. The three colour bytes get different values, so a swapped channel
    // shows, and the fourth gets 0x77, so that a written zero can be told from an untouched byte.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 10;
        pixels[i + 1] = 200;
        pixels[i + 2] = 90;
        pixels[i + 3] = 0x77;
    }
    const std::vector<uint8_t> before = pixels;
    const plat::TextSurface surface{pixels.data(), w, h, w * 4, 4};
    const plat::TextColour colour{250, 0, 128};
    // The y argument is the baseline, not the top: passing the ascent puts the top of the cell at
    // row 0.
    plat::drawGlyphRun(surface, plat::TextBox{0, 0, w, h}, run, 0, font->metrics().ascent, colour);

    // The coverage rasteriser of the same text: the blend formula on the
    // coverage of each pixel (the two glyphs do not overlap).
    const plat::Coverage cov = plat::rasteriseText(*font, text.data(), text.size());
    ASSERT_EQ(cov.width, run.advance);
    ASSERT_EQ(cov.height, h);
    long covered = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            const uint8_t* q = &before[(static_cast<std::size_t>(y) * w + x) * 4];
            const unsigned a = cov.pixels[static_cast<std::size_t>(y) * cov.width + x];
            // A pixel without coverage must keep all four bytes, the 0x77 included. The alpha byte
            // is cleared just where ink lands.
            if (a == 0) {
                EXPECT_EQ(std::memcmp(p, q, 4), 0) << x << "," << y;
                continue;
            }
            ++covered;
            EXPECT_EQ(p[3], 0);
            // Adding 127 before the division rounds to the nearest value. With a = 128: 250 * 128
            // + 10 * 127 = 33270, plus 127 is 33397, and divided by 255 gives 130. Full coverage
            // gives the text colour exactly and zero coverage the background.
            EXPECT_EQ(p[0], (250 * a + 10 * (255 - a) + 127) / 255) << x << "," << y;
            EXPECT_EQ(p[1], (0 * a + 200 * (255 - a) + 127) / 255) << x << "," << y;
            EXPECT_EQ(p[2], (128 * a + 90 * (255 - a) + 127) / 255) << x << "," << y;
        }
    }
    // Without this the loop would also pass for a renderer that draws nothing, as it skips pixels
    // with zero coverage.
    EXPECT_GT(covered, 50);
}

// Callers that place pieces of text side by side by their extents rely on this. The advance is the
// sum of the characters' own advances, with no correction at the joint and no rounding of the
// total.
TEST(PlatTextDraw, ExtentIsThePenTravel)
{
    // Without kerning, a text drawn at 0 and again at its own extent is the
    // doubled text drawn at 0.
    auto font = arial(23);
    ASSERT_TRUE(font);
    // The euro sign's literal is split because a hex escape takes in as many hex digits as follow:
    // "\xAC1" would be read as one escape.
    for (const std::string text : {"AV", "To\xC3\x9F", "f j", "\xE2\x82\xAC" "1"}) {
        plat::GlyphRun once, twice;
        plat::layoutText(*font, text.data(), text.size(), once);
        const std::string doubled = text + text;
        plat::layoutText(*font, doubled.data(), doubled.size(), twice);
        EXPECT_EQ(twice.advance, 2 * once.advance) << text;
        // Eight spare columns leave room for ink that reaches past the last pen position, such as
        // the overhang of an 'f'.
        const int w = twice.advance + 8, h = font->metrics().height, base = font->metrics().ascent;
        std::vector<uint8_t> a(static_cast<std::size_t>(w) * h, 0), b = a;
        const plat::TextSurface sa{a.data(), w, h, w, 1}, sb{b.data(), w, h, w, 1};
        const plat::TextBox all{0, 0, w, h};
        plat::drawGlyphRun(sa, all, once, 0, base, plat::TextColour{255, 0, 0});
        plat::drawGlyphRun(sa, all, once, once.advance, base, plat::TextColour{255, 0, 0});
        plat::drawGlyphRun(sb, all, twice, 0, base, plat::TextColour{255, 0, 0});
        // Compares whole buffers, so the joint counts too. Where ink of neighbouring glyphs
        // overlaps, both ways blend the glyphs in the same order and so reach the same bytes.
        EXPECT_EQ(a, b) << text;
    }
}

TEST(PlatTextDraw, ClipsToTheBoxAndTheSurface)
{
    auto font = arial(30);
    ASSERT_TRUE(font);
    const std::string text = "Mg";
    plat::GlyphRun run;
    plat::layoutText(*font, text.data(), text.size(), run);
    const int w = 40, h = 40;
    std::vector<uint8_t> pixels(w * h, 0);
    const plat::TextSurface surface{pixels.data(), w, h, w, 1};
    // The box is half open like a RECT: columns 5 to 19 and rows 6 to 24. It lies well inside the
    // 40 by 40 surface, so a stray write leaves a trace in the buffer.
    const plat::TextBox clip{5, 6, 20, 25};
    // Far outside, partly outside at every edge: never a write outside the box.
    for (int x : {-1000000000, -20, 0, 10, 35, 1000000000})
        for (int y : {-1000000000, -5, 20, 45, 1000000000})
            plat::drawGlyphRun(surface, clip, run, x, y, plat::TextColour{255, 0, 0});
    // Rows 30 to 199 lie below the clip box, which ends at row 25, so this fill must change
    // nothing, although part of it lies on the surface.
    plat::fillTextBox(surface, clip, plat::TextBox{-100, 30, 100, 200}, plat::TextColour{255, 0, 0});
    long inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (!in)
                EXPECT_EQ(pixels[y * w + x], 0) << x << "," << y;
            else
                inside += pixels[y * w + x] != 0;
        }
    // Guards against passing by drawing nothing: positions such as (0, 20) do put ink into the
    // box.
    EXPECT_GT(inside, 0);
}

}  // namespace

namespace {

// DrawText's layout with every character 10 units wide ('i' 4) and lines 12
// high, so that the table reads in whole numbers.
plat::DrawTextMeasure fixedMeasure()
{
    plat::DrawTextMeasure m;
    m.lineHeight = 12;
    // The result has one entry per byte, not per character: the pen position after the character
    // that the byte belongs to. "i\xC3\xA4" gives 4, 14, 14. The layout can thus look up the width
    // at a byte offset without decoding again, and a cut must fall where a character ends.
    m.extents = [](const char* text, std::size_t length, std::vector<int>& out) {
        std::vector<plat::TextChar> chars;
        plat::decodeText(text, length, chars);
        out.assign(length, 0);
        int x = 0;
        for (const plat::TextChar& c : chars) {
            x += c.codePoint == 'i' ? 4 : 10;
            for (uint32_t b = 0; b < c.byteLength; ++b)
                out[c.byteStart + b] = x;
        }
    };
    return m;
}

// The text is what gets drawn, after prefix signs are removed and dots are added. The underlined
// entries are byte offsets into that text: "B&\xC3\xA4r &x" becomes B, a-umlaut, r, blank, x and
// gives 1 and 5, as the umlaut takes two bytes.
struct LayoutLine {
    const char* text;
    int x, y, width;
    std::vector<uint32_t> underlined;
};

// One text is laid out twice. The lines and result belong to the drawing pass; calc is the
// rectangle of the second pass with DT_CALCRECT. The two may differ: three wrapped lines in 30
// rows give a result of 24 but a calc bottom of 36.
struct LayoutCase {
    const char* what;
    const char* text;
    plat::TextBox rect;
    UINT format;
    std::vector<LayoutLine> lines;
    plat::TextBox calc;
    int result;
};

// The result is measured from the top of the rectangle to the bottom of the last shown line, so
// vertical centring adds its offset: (31 - 12) / 2 = 9, and 9 + 12 = 21. DT_CALCRECT keeps left
// and top where they were and takes the widest line as its width, even for centred text. A break
// at the end of the text adds no empty line, while two in a row do, and empty text still takes one
// line.
TEST(PlatTextDrawText, LayoutTable)
{
    const UINT wb = DT_WORDBREAK, ec = DT_EDITCONTROL, el = DT_END_ELLIPSIS;
    // Centring drops the half: (45 - 20) / 2 gives 12. For the ellipsis the dots take 30 of the 65
    // units, and the remaining 35 hold three characters, so "abc..." is 60 wide. With
    // DT_EDITCONTROL a last line that would be cut at the bottom is left out: lines end at 12, 24
    // and 36, and 30 rows hold two. If dots are asked for as well, the last shown line gets them
    // although it fits, because text is missing after it: "b..." is 40, "bb..." would be 50 and
    // exceed 45.
    const LayoutCase cases[] = {
        {"one line", "abc", {5, 7, 105, 57}, DT_LEFT, {{"abc", 5, 7, 30, {}}}, {5, 7, 35, 19}, 12},
        {"centre and right", "ab", {0, 0, 45, 20}, DT_CENTER, {{"ab", 12, 0, 20, {}}}, {0, 0, 20, 12}, 12},
        {"right", "ab", {0, 0, 45, 20}, DT_RIGHT, {{"ab", 25, 0, 20, {}}}, {0, 0, 20, 12}, 12},
        {"vcentre", "ab", {0, 0, 100, 31}, DT_SINGLELINE | DT_VCENTER, {{"ab", 0, 9, 20, {}}}, {0, 0, 20, 12}, 21},
        {"vcentre needs a single line", "ab", {0, 0, 100, 31}, DT_VCENTER, {{"ab", 0, 0, 20, {}}}, {0, 0, 20, 12}, 12},
        {"line breaks", "ab\r\ncd\ne\rf\n", {0, 0, 100, 100}, DT_LEFT,
         {{"ab", 0, 0, 20, {}}, {"cd", 0, 12, 20, {}}, {"e", 0, 24, 10, {}}, {"f", 0, 36, 10, {}}}, {0, 0, 20, 48}, 48},
        {"single line keeps breaks", "ab\ncd", {0, 0, 100, 100}, DT_SINGLELINE,
         {{"ab\ncd", 0, 0, 50, {}}}, {0, 0, 50, 12}, 12},
        {"empty text", "", {0, 0, 100, 100}, DT_LEFT, {{"", 0, 0, 0, {}}}, {0, 0, 0, 12}, 12},
        {"word break at blanks", "aa bb cc dd", {0, 0, 55, 100}, wb,
         {{"aa bb", 0, 0, 50, {}}, {"cc dd", 0, 12, 50, {}}}, {0, 0, 50, 24}, 24},
        {"blanks at a break are dropped", "aaa   bbb  ", {0, 0, 45, 100}, wb,
         {{"aaa", 0, 0, 30, {}}, {"bbb", 0, 12, 30, {}}}, {0, 0, 30, 24}, 24},
        {"a word longer than the line stands alone", "a bbbbbbbb c", {0, 0, 35, 100}, wb,
         {{"a", 0, 0, 10, {}}, {"bbbbbbbb", 0, 12, 80, {}}, {"c", 0, 24, 10, {}}}, {0, 0, 80, 36}, 36},
        {"edit control breaks it between characters", "a bbbbbbbb c", {0, 0, 35, 100}, wb | ec,
         {{"a", 0, 0, 10, {}}, {"bbb", 0, 12, 30, {}}, {"bbb", 0, 24, 30, {}}, {"bb", 0, 36, 20, {}},
          {"c", 0, 48, 10, {}}},
         {0, 0, 30, 60}, 60},
        {"edit control: one character at least", "\xC3\xA4\xC3\xA4", {0, 0, 5, 100}, wb | ec,
         {{"\xC3\xA4", 0, 0, 10, {}}, {"\xC3\xA4", 0, 12, 10, {}}}, {0, 0, 10, 24}, 24},
        {"wrapped paragraphs keep their empty lines", "ab cd\n\nef", {0, 0, 25, 100}, wb,
         {{"ab", 0, 0, 20, {}}, {"cd", 0, 12, 20, {}}, {"", 0, 24, 0, {}}, {"ef", 0, 36, 20, {}}}, {0, 0, 20, 48}, 48},
        {"centred wrapped lines", "iiii aaa", {10, 0, 50, 100}, wb | DT_CENTER,
         {{"iiii", 22, 0, 16, {}}, {"aaa", 15, 12, 30, {}}}, {10, 0, 40, 24}, 24},
        {"end ellipsis", "abcdefgh", {0, 0, 65, 20}, el, {{"abc...", 0, 0, 60, {}}}, {0, 0, 80, 12}, 12},
        {"end ellipsis, nothing cut when it fits", "abcdef", {0, 0, 65, 20}, el, {{"abcdef", 0, 0, 60, {}}},
         {0, 0, 60, 12}, 12},
        {"end ellipsis, only the dots fit", "abcdefgh", {0, 0, 32, 20}, el, {{"...", 0, 0, 30, {}}}, {0, 0, 80, 12}, 12},
        {"end ellipsis on a long word", "a bbbbbbbb", {0, 0, 65, 100}, wb | el,
         {{"a", 0, 0, 10, {}}, {"bbb...", 0, 12, 60, {}}}, {0, 0, 80, 24}, 24},
        {"edit control hides a cut last line", "aa bb cc", {0, 0, 25, 30}, wb | ec,
         {{"aa", 0, 0, 20, {}}, {"bb", 0, 12, 20, {}}}, {0, 0, 20, 36}, 24},
        {"and ends the last shown one with dots", "aa bb cc", {0, 0, 45, 30}, wb | ec | el,
         {{"aa", 0, 0, 20, {}}, {"b...", 0, 12, 40, {}}}, {0, 0, 20, 36}, 24},
        {"prefixes", "&Datei && mehr&", {0, 0, 200, 20}, DT_LEFT, {{"Datei & mehr", 0, 0, 114, {0}}},
         {0, 0, 114, 12}, 12},
        {"prefix of a wide character, and a second one", "B&\xC3\xA4r &x", {0, 0, 200, 20}, DT_LEFT,
         {{"B\xC3\xA4r x", 0, 0, 50, {1, 5}}}, {0, 0, 50, 12}, 12},
        {"prefixes on wrapped lines", "&ab &cd", {0, 0, 25, 100}, wb,
         {{"ab", 0, 0, 20, {0}}, {"cd", 0, 12, 20, {0}}}, {0, 0, 20, 24}, 24},
        {"no prefix", "a&&b", {0, 0, 200, 20}, DT_NOPREFIX, {{"a&&b", 0, 0, 40, {}}}, {0, 0, 40, 12}, 12},
        {"ellipsis drops a cut underline", "abcd&efgh", {0, 0, 65, 20}, el, {{"abc...", 0, 0, 60, {}}},
         {0, 0, 80, 12}, 12},
    };
    const plat::DrawTextMeasure measure = fixedMeasure();
    for (const LayoutCase& c : cases) {
        plat::DrawTextLayout layout;
        plat::layoutDrawText(measure, c.text, std::strlen(c.text), c.rect, c.format, layout);
        // Fatal, because the loop indexes both line lists with the expected count. The message
        // shows the last line laid out, which usually tells where the breaking went wrong.
        ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.what << ": " << (layout.lines.empty() ? "" : layout.lines.back().text);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const plat::DrawTextLine& got = layout.lines[i];
            const LayoutLine& want = c.lines[i];
            EXPECT_EQ(got.text, want.text) << c.what << " line " << i;
            EXPECT_EQ(got.x, want.x) << c.what << " line " << i;
            EXPECT_EQ(got.y, want.y) << c.what << " line " << i;
            EXPECT_EQ(got.width, want.width) << c.what << " line " << i;
            EXPECT_EQ(got.underlined, want.underlined) << c.what << " line " << i;
        }
        EXPECT_EQ(layout.result, c.result) << c.what;

        // DT_CALCRECT: the whole text, uncut.
        plat::DrawTextLayout calc;
        // The same text, rectangle and format with one bit added. Ellipsis and hidden lines must
        // not shrink the measured rectangle: "abcdefgh" measures 80 although the drawn line is 60.
        plat::layoutDrawText(measure, c.text, std::strlen(c.text), c.rect, c.format | DT_CALCRECT, calc);
        EXPECT_EQ(calc.rect.left, c.calc.left) << c.what;
        EXPECT_EQ(calc.rect.top, c.calc.top) << c.what;
        EXPECT_EQ(calc.rect.right, c.calc.right) << c.what;
        EXPECT_EQ(calc.rect.bottom, c.calc.bottom) << c.what;
    }
}

}  // namespace

#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatRegion.h"

namespace {

// A white 32-bit DIB section selected into a memory DC.
class Page {
public:
    // A negative biHeight makes the section top-down, so stored row 0 is the top row of the
    // picture; bottomUp stores the rows the other way round. At 32 bits a row needs no padding,
    // which is why the accessors can multiply by the plain width.
    Page(int width, int height, bool bottomUp = false) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, width, bottomUp ? height : -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // The section allocates the pixel memory and sets m_bits to it. The pointer is good until
        // the bitmap is deleted, so clear() and the accessors depend on m_bitmap staying alive.
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        m_dc = CreateCompatibleDC(0);
        m_old = SelectObject(m_dc, m_bitmap);
        clear();
        // A new DC starts in OPAQUE mode, which would fill the text cell with the background
        // colour. The tests compare bare ink and switch OPAQUE on where they need it.
        SetBkMode(m_dc, TRANSPARENT);
    }
    ~Page()
    {
        // A selected object cannot be deleted, so the bitmap and font found in the DC go back in
        // first. Then the DC is deleted, and the page's own objects last.
        SelectObject(m_dc, m_old);
        if (m_font)
            SelectObject(m_dc, m_oldFont);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
        DeleteObject(m_font);
    }
    // White with 0xFF in the fourth byte as well. Drawing writes zero there, so a pixel that was
    // drawn on can be told from an untouched one even if its colour is white.
    void clear() { std::memset(m_bits, 0xFF, std::size_t(m_width) * m_height * 4); }
    void font(const char* face, int height, int weight = FW_NORMAL, DWORD underline = 0)
    {
        // Selects the new font before deleting the previous one, which is refused deletion while
        // it is still in the DC. Just the first call stores the font it replaced: that is the DC's
        // original one, which the destructor needs.
        HFONT f = CreateFontA(height, 0, 0, 0, weight, 0, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(m_dc, f);
        if (m_font) {
            DeleteObject(m_font);
        } else {
            m_oldFont = old;
        }
        m_font = f;
    }
    HDC dc() const { return m_dc; }
    // Pixels as stored, rows top first for a top-down page.
    std::vector<uint32_t> pixels() const
    {
        const auto* p = static_cast<const uint32_t*>(m_bits);
        return std::vector<uint32_t>(p, p + std::size_t(m_width) * m_height);
    }
    // Counts rows as stored, so on a bottom-up page y = 0 is the bottom row. There is no range
    // check; callers must stay inside the page.
    uint32_t at(int x, int y) const { return static_cast<const uint32_t*>(m_bits)[std::size_t(y) * m_width + x]; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    int m_width, m_height;
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0, m_oldFont = 0;
    HFONT m_font = 0;
    void* m_bits = nullptr;
};

// Follows one font through its life: created, selected, held by a saved state, released, deleted,
// stale. The order matters, since each later check depends on the state that the steps before it
// left in the DC.
TEST(PlatTextDC, FontsAreObjectsOfTheDrawingTable)
{
    HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ stock = GetCurrentObject(dc, OBJ_FONT);
    EXPECT_EQ(stock, GetStockObject(SYSTEM_FONT));
    EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), 0u);
    char face[LF_FACESIZE];
    // The returned count includes the terminator: 13 characters plus one. A null buffer asks for
    // the size alone, and a buffer of 3 receives "MS" and a zero.
    EXPECT_EQ(GetTextFaceA(dc, LF_FACESIZE, face), 14);
    EXPECT_STREQ(face, "MS Sans Serif");
    EXPECT_EQ(GetTextFaceA(dc, 0, nullptr), 14);
    EXPECT_EQ(GetTextFaceA(dc, 3, face), 3);
    EXPECT_STREQ(face, "MS");

    HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "times new roman");
    ASSERT_NE(font, 0u);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(font, sizeof(back), &back), int(sizeof(LOGFONTA)));
    EXPECT_EQ(back.lfHeight, -20);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    // The object gives back the name as it was passed in. The proper spelling appears when the
    // selected font is asked for its face, as below.
    EXPECT_STREQ(back.lfFaceName, "times new roman");

    EXPECT_EQ(SelectObject(dc, font), stock);
    EXPECT_EQ(GetTextFaceA(dc, LF_FACESIZE, face), 16);
    EXPECT_STREQ(face, "Times New Roman");
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmItalic, 1);
    // A negative height asks for the em size, which is the cell height less the internal leading.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

    // Selected, now or in a saved state: not deleted.
    EXPECT_FALSE(DeleteObject(font));
    // The saved state keeps its own hold on the font. After the stock font is selected the current
    // state no longer uses the font, yet deleting it must still fail, or RestoreDC would bring
    // back a dead handle.
    const int level = SaveDC(dc);
    EXPECT_EQ(SelectObject(dc, stock), font);
    EXPECT_FALSE(DeleteObject(font));
    // Changes a second attribute, so that the restore is seen to bring back the alignment together
    // with the font.
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    ASSERT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    SelectObject(dc, stock);
    // RestoreDC has removed the saved level and the stock font is selected, so nothing holds the
    // font any more and the same call now succeeds.
    EXPECT_TRUE(DeleteObject(font));

    // Stale and wrong-kind handles fail like invalid ones.
    EXPECT_EQ(SelectObject(dc, font), 0u);
    EXPECT_EQ(GetObjectA(font, sizeof(back), &back), 0);
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_FALSE(GetTextMetricsA(font, &tm));
    // The failure value differs by function: zero or FALSE for the others here, GDI_ERROR for
    // SetTextAlign, where zero is a valid alignment (TA_LEFT | TA_TOP).
    EXPECT_EQ(SetTextAlign(font, TA_RIGHT), UINT(GDI_ERROR));
    EXPECT_FALSE(TextOutA(font, 0, 0, "x", 1));
    // Stock fonts ignore deletion and stay usable.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetObjectA(stock, sizeof(back), &back), int(sizeof(LOGFONTA)));
    EXPECT_EQ(back.lfHeight, -11);
    DeleteDC(dc);
}

TEST(PlatTextDC, EnumFontFamiliesListsTheScreenFonts)
{
    HDC dc = CreateCompatibleDC(0);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    // Travels through the LPARAM, because the callback has to be a plain function pointer and so
    // its lambda cannot capture.
    struct Seen {
        std::vector<std::string> names;
        int stopAfter = 1000;
    } seen;
    auto proc = [](const LOGFONTA* font, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
        auto* s = reinterpret_cast<Seen*>(data);
        // The LOGFONTA is the first member of the larger structure, so the same address serves for
        // both.
        const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
        EXPECT_STREQ(reinterpret_cast<const char*>(full->elfFullName), font->lfFaceName);
        EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        EXPECT_GT(tm->tmHeight, 0);
        s->names.push_back(font->lfFaceName);
        // Zero ends the enumeration, and the call then returns the callback's last value. With
        // stopAfter = 3 the third name makes 3 < 3 false, so three names are stored and the result
        // is 0.
        return int(s->names.size()) < s->stopAfter ? 1 : 0;
    };
    EXPECT_EQ(EnumFontFamiliesExA(dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_EQ(seen.names, plat::fontFamilyList());

    seen = Seen{};
    std::strcpy(all.lfFaceName, "arial black");
    // A given name limits the list to that one family, matched without regard to case and reported
    // in its proper spelling.
    EXPECT_EQ(EnumFontFamiliesExA(dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_EQ(seen.names, std::vector<std::string>{"Arial Black"});
    std::strcpy(all.lfFaceName, "No Such Face");
    // With no match the callback does not run, and the result is 0 as for a stopped enumeration. A
    // caller cannot tell the two apart by the result alone.
    EXPECT_EQ(EnumFontFamiliesExA(dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 0);

    seen = Seen{};
    seen.stopAfter = 3;
    // A zero first character clears the filter, so the enumeration has more than three families to
    // offer and the stop is a real one.
    all.lfFaceName[0] = 0;
    EXPECT_EQ(EnumFontFamiliesExA(dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 0);
    EXPECT_EQ(seen.names.size(), 3u);
    EXPECT_EQ(EnumFontFamiliesExA(0, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 0);
    DeleteDC(dc);
}

// The same rule as for the plain rasteriser, now through the DC calls: the extent reported for a
// text is where the following text must start to continue it without a seam.
TEST(PlatTextDC, ExtentIsThePenTravelOfDrawing)
{
    Page a(300, 40), b(300, 40);
    a.font("Arial", -21);
    b.font("Arial", -21);
    for (const std::string text : {"Wolke", "f\xC3\xA4llt", "AVAV"}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(a.dc(), text.data(), int(text.size()), &size));
        TEXTMETRICA tm{};
        GetTextMetricsA(a.dc(), &tm);
        EXPECT_EQ(size.cy, tm.tmHeight);
        a.clear();
        b.clear();
        TextOutA(a.dc(), 3, 2, text.data(), int(text.size()));
        // The second copy starts where the measured width says the first one ends.
        TextOutA(a.dc(), 3 + size.cx, 2, text.data(), int(text.size()));
        const std::string twice = text + text;
        TextOutA(b.dc(), 3, 2, twice.data(), int(twice.size()));
        EXPECT_EQ(a.pixels(), b.pixels()) << text;

        // The alignments place the same pixels.
        b.clear();
        SetTextAlign(b.dc(), TA_RIGHT | TA_BASELINE);
        // With TA_RIGHT the point is the right edge, so it moves by the doubled width, 2 * cx.
        // With TA_BASELINE it lies on the baseline, one ascent below the top at 2.
        TextOutA(b.dc(), 3 + 2 * size.cx, 2 + tm.tmAscent, twice.data(), int(twice.size()));
        // Puts the alignment back, because page b draws left and top aligned again below and in
        // the next round.
        SetTextAlign(b.dc(), TA_LEFT | TA_TOP);
        EXPECT_EQ(a.pixels(), b.pixels()) << text << " right, baseline";
        b.clear();
        SetTextAlign(b.dc(), TA_CENTER);
        // The doubled text is 2 * cx wide, so its middle lies cx to the right of the left edge at
        // 3.
        TextOutA(b.dc(), 3 + size.cx, 2, twice.data(), int(twice.size()));
        SetTextAlign(b.dc(), TA_LEFT);
        EXPECT_EQ(a.pixels(), b.pixels()) << text << " centre";
    }
}

TEST(PlatTextDC, PartialExtentsAndFitCountBytes)
{
    Page page(10, 10);
    // With one fixed advance the expected extents are plain multiples of 12.
    page.font("Courier New", -20);  // every advance 12 pixels
    // Four characters in seven bytes: one, two, one and three. The literal is split so that the
    // 'b' is not read as part of the hex escape.
    const std::string text = "a\xC3\xA4" "b\xE2\x82\xAC";
    int dx[8] = {};
    int fit = -1;
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointA(page.dc(), text.data(), int(text.size()), 30, &fit, dx, &size));
    // The size covers the whole text, 4 * 12, although the limit of 30 lets just two characters
    // fit.
    EXPECT_EQ(size.cx, 48);
    // Each byte gets the pen position after its character, so both bytes of the umlaut read 24 and
    // the three of the euro sign 48.
    const int want[7] = {12, 24, 24, 36, 48, 48, 48};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dx[i], want[i]) << i;
    // 24 is within 30 and 36 is not, so two characters fit. The count is in bytes and ends between
    // characters; cutting the text there leaves no broken sequence.
    EXPECT_EQ(fit, 3);  // "a" and both bytes of the a-umlaut
    ASSERT_TRUE(GetTextExtentExPointA(page.dc(), text.data(), int(text.size()), 11, &fit, nullptr, &size));
    EXPECT_EQ(fit, 0);
    // A limit equal to the width still fits, so the comparison includes the limit itself.
    ASSERT_TRUE(GetTextExtentExPointA(page.dc(), text.data(), int(text.size()), 48, &fit, nullptr, &size));
    EXPECT_EQ(fit, 7);
    EXPECT_FALSE(GetTextExtentExPointA(page.dc(), text.data(), -1, 48, &fit, nullptr, &size));
    ASSERT_TRUE(GetTextExtentPoint32A(page.dc(), "", 0, &size));
    EXPECT_EQ(size.cx, 0);
}

TEST(PlatTextDC, OpaqueFillsExactlyTheBoxAndClippedKeepsTheInkInside)
{
    Page page(60, 40);
    page.font("Arial", -30);
    SetBkColor(page.dc(), RGB(255, 0, 0));
    const RECT box{7, 5, 31, 22};
    // Empty text with ETO_OPAQUE is a plain way to fill a rectangle. The fill must not depend on
    // there being something to draw.
    ASSERT_TRUE(ExtTextOutA(page.dc(), 0, 0, ETO_OPAQUE, &box, "", 0, nullptr));
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            // RGB() puts red in the lowest byte, while a 32-bit DIB pixel holds it in bits 16 to
            // 23, so RGB(255, 0, 0) is read back as 0x00FF0000.
            EXPECT_EQ(page.at(x, y), in ? 0x00FF0000u : 0xFFFFFFFFu) << x << "," << y;
        }

    // Text larger than the box, clipped to it: nothing outside changes, the
    // box holds red background and black ink.
    page.clear();
    ASSERT_TRUE(ExtTextOutA(page.dc(), 2, 0, ETO_OPAQUE | ETO_CLIPPED, &box, "WW", 2, nullptr));
    long ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            if (!in)
                EXPECT_EQ(page.at(x, y), 0xFFFFFFFFu) << x << "," << y;
            else
                ink += page.at(x, y) == 0;
        }
    EXPECT_GT(ink, 10);

    // The OPAQUE background mode fills the text cell: its extent by its height.
    page.clear();
    SetBkMode(page.dc(), OPAQUE);
    SetBkColor(page.dc(), RGB(0, 0, 255));
    // Text and background share one colour, so a pixel of the cell has the same value whether ink
    // or background covers it, and the fill can be checked without knowing the glyph shapes.
    SetTextColor(page.dc(), RGB(0, 0, 255));
    SIZE size{};
    GetTextExtentPoint32A(page.dc(), "ab", 2, &size);
    TextOutA(page.dc(), 4, 3, "ab", 2);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool in = x >= 4 && x < 4 + size.cx && y >= 3 && y < 3 + size.cy;
            // Pixels outside are not compared, because glyph ink may reach past the cell.
            if (in) {
                EXPECT_EQ(page.at(x, y), 0x000000FFu) << x << "," << y;
            }
        }
}

TEST(PlatTextDC, AnisotropicMappingScalesTheFont)
{
    // Halving logical units: a font of height -40 draws with 20 pixels per
    // em, exactly as a font of -20 at the mapped point does.
    Page mapped(200, 60), plain(200, 60);
    mapped.font("Times New Roman", -40);
    plain.font("Times New Roman", -20);
    // The mapping mode comes first, since the extents are ignored while the DC is in MM_TEXT.
    SetMapMode(mapped.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(mapped.dc(), 2, 2, nullptr);
    SetViewportExtEx(mapped.dc(), 1, 1, nullptr);
    const std::string text = "Glimmer \xC3\x84";
    // Window 2 to viewport 1 halves coordinates, so (20, 14) lands on device pixel (10, 7), where
    // the plain page draws.
    ASSERT_TRUE(TextOutA(mapped.dc(), 20, 14, text.data(), int(text.size())));
    ASSERT_TRUE(TextOutA(plain.dc(), 10, 7, text.data(), int(text.size())));
    EXPECT_EQ(mapped.pixels(), plain.pixels());

    TEXTMETRICA m{}, p{};
    GetTextMetricsA(mapped.dc(), &m);
    GetTextMetricsA(plain.dc(), &p);
    // Metrics are answered in logical units: the font is measured at 20 device pixels per em and
    // scaled back by 2. That gives exact doubles, not the metrics of a font realised at 40.
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 40);
    EXPECT_EQ(m.tmAscent, 2 * p.tmAscent);
    EXPECT_EQ(m.tmDescent, 2 * p.tmDescent);
    SIZE ms{}, ps{};
    GetTextExtentPoint32A(mapped.dc(), text.data(), int(text.size()), &ms);
    GetTextExtentPoint32A(plain.dc(), text.data(), int(text.size()), &ps);
    EXPECT_EQ(ms.cx, 2 * ps.cx);
    EXPECT_EQ(ms.cy, 2 * ps.cy);
}

TEST(PlatTextDC, TextFollowsTheClipRegionAndTheSurfaceOrigin)
{
    Page page(80, 40), whole(80, 40);
    page.font("Arial", -24);
    whole.font("Arial", -24);
    TextOutA(whole.dc(), 2, 2, "Mond", 4);
    // Clip regions are in device units and half open, so columns 10 to 29 show the text. The cut
    // goes through glyphs, and what remains must equal the unclipped drawing pixel by pixel.
    HRGN clip = CreateRectRgn(10, 0, 30, 40);
    SelectClipRgn(page.dc(), clip);
    TextOutA(page.dc(), 2, 2, "Mond", 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ(page.at(x, y), (x >= 10 && x < 30) ? whole.at(x, y) : 0xFFFFFFFFu) << x << "," << y;
    // A null region removes the clip, so that the page can be used again below.
    SelectClipRgn(page.dc(), 0);
    DeleteObject(clip);

    // A DC over part of another surface: device (0, 0) is the surface's
    // (20, 10), and nothing leaves the visible region.
    page.clear();
    HRGN visible = CreateRectRgn(0, 0, 40, 20);
    // The visible region is given in the DC's own coordinates: 40 by 20 from its origin covers
    // columns 20 to 59 and rows 10 to 29 of the page.
    HDC part = plat::createSurfaceDC(page.bitmap(), POINT{20, 10}, visible);
    ASSERT_NE(part, 0u);
    HFONT font = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(part, font);
    SetBkMode(part, TRANSPARENT);
    // (-18, -8) plus the origin (20, 10) is (2, 2), where the text stands on the comparison page.
    // The two can therefore be compared at the same coordinates.
    TextOutA(part, -18, -8, "Mond", 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool in = x >= 20 && x < 60 && y >= 10 && y < 30;
            EXPECT_EQ(page.at(x, y), in ? whole.at(x, y) : 0xFFFFFFFFu) << x << "," << y;
        }
    SelectObject(part, old);
    DeleteDC(part);
    DeleteObject(font);
    DeleteObject(visible);

    // A bottom-up section shows the same picture.
    Page up(80, 40, true);
    up.font("Arial", -24);
    TextOutA(up.dc(), 2, 2, "Mond", 4);
    // Picture row y is stored as row 39 - y. The check is fatal, as one wrong row order would
    // otherwise report thousands of pixels.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(up.at(x, 39 - y), whole.at(x, y)) << x << "," << y;
}

TEST(PlatTextDC, DrawTextDrawsItsLayout)
{
    Page a(160, 60), b(160, 60);
    a.font("Arial", -13);
    b.font("Arial", -13);
    TEXTMETRICA tm{};
    GetTextMetricsA(a.dc(), &tm);

    // "&&" is one '&': the same pixels as the text itself.
    RECT r{5, 4, 160, 60};
    // A length of -1 means that the text ends at its zero byte. The return value is the height of
    // the text, here one line.
    EXPECT_EQ(DrawTextA(a.dc(), "Ja && Nein", -1, &r, DT_LEFT), tm.tmHeight);
    TextOutA(b.dc(), 5, 4, "Ja & Nein", 9);
    EXPECT_EQ(a.pixels(), b.pixels());

    // A prefix underlines its character: the same text plus a bar below the
    // baseline, under that character only.
    a.clear();
    b.clear();
    r = RECT{5, 4, 160, 60};
    DrawTextA(a.dc(), "J&a", -1, &r, DT_LEFT);
    TextOutA(b.dc(), 5, 4, "Ja", 2);
    SIZE j{}, ja{};
    // The extents of "J" and "Ja" bound the columns of the 'a', the one place where the bar may
    // appear.
    GetTextExtentPoint32A(b.dc(), "J", 1, &j);
    GetTextExtentPoint32A(b.dc(), "Ja", 2, &ja);
    long bar = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                // Page b has the same glyphs without the bar, so the pixels that differ are the
                // bar. They must be plain black, in the text colour.
                EXPECT_EQ(a.at(x, y), 0u) << x << "," << y;
                EXPECT_GE(x, 5 + j.cx);
                EXPECT_LT(x, 5 + ja.cx);
                EXPECT_GE(y, 4 + tm.tmAscent);
                ++bar;
            }
    EXPECT_GT(bar, 0);

    // Word breaks with the font: DT_CALCRECT gives the lines' rectangle, and
    // drawing stays inside the rectangle.
    a.clear();
    RECT calc{10, 10, 70, 20};
    const char* text = "Ein Wort und noch eins";
    // The rectangle goes in as the width to wrap at, and its right and bottom come back changed.
    // Its height of 10 does not limit the measuring: the bottom ends up at least two lines below
    // the top.
    const int height = DrawTextA(a.dc(), text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(height, 2 * tm.tmHeight);
    EXPECT_EQ(calc.bottom, 10 + height);
    EXPECT_LE(calc.right, 70);
    EXPECT_EQ(a.pixels(), std::vector<uint32_t>(160 * 60, 0xFFFFFFFFu));  // DT_CALCRECT draws nothing
    // The box is 10 rows high, less than one line of this font (12 + 3 rows), so the drawing must
    // be clipped even within the first line.
    RECT box{10, 10, 70, 20};
    DrawTextA(a.dc(), text, -1, &box, DT_WORDBREAK);
    long ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool in = x >= 10 && x < 70 && y >= 10 && y < 20;
            if (!in)
                EXPECT_EQ(a.at(x, y), 0xFFFFFFFFu) << x << "," << y;
            else
                ink += a.at(x, y) != 0xFFFFFFFFu;
        }
    // Shows that clipping kept part of the text, so the check outside the box did not pass on an
    // empty drawing.
    EXPECT_GT(ink, 0);
    // A null text or a null rectangle returns 0, the failure value of DrawText.
    EXPECT_EQ(DrawTextA(a.dc(), nullptr, 3, &box, 0), 0);
    EXPECT_EQ(DrawTextA(a.dc(), text, -1, nullptr, 0), 0);
}

}  // namespace
