/*
 * Builds skins from an XML descriptor and a JPEG, and compares the bitmaps cut from it with a
 * separate libjpeg decode of the same bytes. The fixture encodes and decodes the image once for
 * the suite, and its helper parses a descriptor, wraps the image in a memory stream and constructs
 * the skin. Most cases are tables of entry texts with the rectangles they should yield, or the
 * fact that they are dropped. Further tests cover the number matcher below those texts, the form
 * skin's metrics and turned pieces, and the cloning of button bitmaps.
 */
#include "../../support/PatternJpeg.h"
#include "GSkin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "../../support/ScratchDir.h"
#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatMessage.h"

namespace {

// The tables below use these sizes as limits: a right edge of 96 or a bottom edge of 64 still
// fits, 97 or 65 does not.
constexpr int kW = 96;
constexpr int kH = 64;

std::vector<uint8_t> skinJpeg()
{
    return ghtest::patternJpeg(kW, kH);
}

// The image as libjpeg itself decodes it: RGB, rows top to bottom.
std::vector<uint8_t> referenceRgb(const std::vector<uint8_t>& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler has to be in place before the decompressor is created, since creating it
    // can already report an error. The standard handler ends the process on a fatal error, so this
    // function is only for images that decode.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this buffer without copying it, so the bytes must stay alive
    // until decoding is finished.
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output colour space, so this must come after it, and
    // before decompression starts, which settles the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is known only once decompression has started. Three bytes per pixel, no row
    // padding.
    std::vector<uint8_t> rgb(std::size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each read advances output_scanline by the row it delivered, which both places the next
        // row and ends the loop.
        JSAMPROW row = &rgb[std::size_t(cinfo.output_scanline) * cinfo.output_width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgb;
}

// Origin and size, while snippet texts give right and bottom instead: "(3,5,11,9)" is the crop {3,
// 5, 8, 4}.
struct Crop {
    int x, y, w, h;
};

class GSkinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Tests only read these two buffers. A test that needs a damaged image changes a copy.
        jpeg = new std::vector<uint8_t>(skinJpeg());
        reference = new std::vector<uint8_t>(referenceRgb(*jpeg));
    }
    static void TearDownTestSuite()
    {
        delete jpeg;
        delete reference;
    }

    // The default image is evaluated at each call, so it is read only after the suite has been set
    // up. Descriptor, stream and image bytes all end with this function, so the skin must take
    // everything it needs from them while it is being constructed.
    template <typename Skin = GSkin>
    std::unique_ptr<Skin> make(const std::string& xml, std::vector<uint8_t> image = *jpeg)
    {
        GSkinDescriptor descriptor(xml.c_str());
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        return std::make_unique<Skin>(descriptor, stream, loader);
    }

    // Whether the bitmap holds exactly the reference pixels of r.
    static ::testing::AssertionResult isCrop(const GBitmap* b, const Crop& r)
    {
        // A missing bitmap is reported as a failure instead of being dereferenced.
        if (!b)
            return ::testing::AssertionFailure() << "null bitmap";
        // The sizes must agree before the loop, which indexes the bitmap by the size of r.
        if (b->getSize() != GSize(r.w, r.h))
            return ::testing::AssertionFailure()
                   << "size " << b->getSize().width << "x" << b->getSize().height << " not " << r.w << "x" << r.h;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                // The bitmap has four bytes per pixel in the order blue, green, red, and the
                // fourth is not compared. The reference has three in the order red, green, blue,
                // so the indices cross. For pixel (1, 2) of the crop {3, 5, 8, 4} the offsets are
                // (2 * 8 + 1) * 4 = 68 and (7 * 96 + 4) * 3 = 2028. The reference index is
                // unchecked, so r must lie inside the image.
                const uint8_t* got = b->pixels() + (std::size_t(y) * r.w + x) * 4;
                const uint8_t* want = &(*reference)[(std::size_t(r.y + y) * kW + r.x + x) * 3];
                if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of crop at " << r.x << ","
                                                         << r.y;
            }
        return ::testing::AssertionSuccess();
    }

    static std::vector<uint8_t>* jpeg;
    static std::vector<uint8_t>* reference;
    // As a member it outlives the skins that a test body holds.
    LoaderSrv loader;
};

std::vector<uint8_t>* GSkinTest::jpeg = nullptr;
std::vector<uint8_t>* GSkinTest::reference = nullptr;

// Wraps one entry, named E, in the given section. The value goes in unescaped, so it must not
// contain XML markup characters.
std::string section(const char* name, const std::string& value)
{
    return std::string("<") + name + "><E>" + value + "</E></" + name + ">";
}

}  // namespace

// Matching runs from the left and stops at the first difference. The result is the count of
// numbers stored up to then, so a partial match still yields its leading numbers.
TEST(SkinText, MatchesLikeScanfFormats)
{
    struct Case {
        const char* text;
        const char* format;
        std::vector<int> numbers;
    };
    // A sign must be followed directly by a digit, so "- 2" ends the match after the 1. In "(0x10"
    // the number is 0, and the x then fails to match the comma. A blank before a comma, colon or
    // bracket ends the match too, because literal characters must match exactly.
    const Case cases[] = {
        {"(1,2,3,4)", "(%d,%d,%d,%d)", {1, 2, 3, 4}},
        {"(1,2,3,4,5)", "(%d,%d,%d,%d)", {1, 2, 3, 4}},  // the rest is never looked at
        {"( 1,\t2,\n3, 4)", "(%d,%d,%d,%d)", {1, 2, 3, 4}},
        {"(1 ,2,3,4)", "(%d,%d,%d,%d)", {1}},  // blanks only before numbers
        {" (1,2,3,4)", "(%d,%d,%d,%d)", {}},   // the text must begin with "("
        {"(+1,-2,-0,4)", "(%d,%d,%d,%d)", {1, -2, 0, 4}},
        {"(1,- 2,3,4)", "(%d,%d,%d,%d)", {1}},
        {"(0x10,2,3,4)", "(%d,%d,%d,%d)", {0}},
        {"(1,2", "(%d,%d,%d,%d)", {1, 2}},
        {"", "(%d,%d,%d,%d)", {}},
        {"(2147483647,-2147483648,3,4)", "(%d,%d,%d,%d)", {INT_MAX, INT_MIN, 3, 4}},
        {"(2147483648,1,2,3)", "(%d,%d,%d,%d)", {}},  // past 32 bits ends the match
        {"(1,-2147483649,2,3)", "(%d,%d,%d,%d)", {1}},
        {"(1,99999999999999999999999,2,3)", "(%d,%d,%d,%d)", {1}},
        {"(4,4):(37,82)(37,82)(37,82)", "(%d,%d):(%d,%d)(%d,%d)(%d,%d)(%d,%d)(%d,%d)", {4, 4, 37, 82, 37, 82, 37, 82}},
        {"(4,4):(1,2)(3", "(%d,%d):(%d,%d)(%d,%d)(%d,%d)(%d,%d)(%d,%d)", {4, 4, 1, 2, 3}},
        {"(4,4) :(1,2)", "(%d,%d):(%d,%d)(%d,%d)", {4, 4}},
        {"(4,4):(1,2) (3,4)", "(%d,%d):(%d,%d)(%d,%d)", {4, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        // Twelve slots hold the longest format used here: two numbers for the size and two for
        // each of five positions.
        int numbers[12] = {};
        const int count = skintext::matchNumbers(c.text, c.format, numbers, 12);
        EXPECT_EQ(std::vector<int>(numbers, numbers + count), c.numbers) << c.text;
    }
    int two[2];
    // A full array ends the match as well: the text has four numbers, but only two are counted.
    EXPECT_EQ(skintext::matchNumbers("(1,2,3,4)", "(%d,%d,%d,%d)", two, 2), 2);
}

TEST_F(GSkinTest, SnippetsInsideTheImageAreCutAndOthersSkipped)
{
    struct Case {
        const char* text;
        bool kept;
        Crop rect;
    };
    // The numbers are left, top, right and bottom, the last two exclusive: 11 - 3 = 8 wide and 9 -
    // 5 = 4 high. An empty or reversed rectangle is dropped, and one that sticks out is dropped
    // whole rather than clipped. 4294967300 is 2^32 + 4, so wrapping it to 32 bits would turn it
    // into a valid right edge of 4.
    const Case cases[] = {
        {"(3,5,11,9)", true, {3, 5, 8, 4}},
        {"(3,5,11,9,77)", true, {3, 5, 8, 4}},  // a fifth number is never read
        {"(0,0,96,64)", true, {0, 0, kW, kH}},
        {"( 90, 60, 96, 64)", true, {90, 60, 6, 4}},
        {"(3,5,3,9)", false, {}},  // left equal to right
        {"(3,5,11,5)", false, {}},
        {"(11,5,3,9)", false, {}},
        {"(3,5,11)", false, {}},
        {"3,5,11,9", false, {}},
        {"(-1,0,4,4)", false, {}},  // reaching outside
        {"(0,-1,4,4)", false, {}},
        {"(90,0,97,4)", false, {}},
        {"(0,60,4,65)", false, {}},
        {"(0,0,4294967300,4)", false, {}},  // past 32 bits: too few numbers
    };
    for (const Case& c : cases) {
        auto skin = make(section("Snippets", c.text));
        // The map size shows that a dropped entry leaves nothing behind, not even a null bitmap
        // under its name.
        EXPECT_EQ(skin->snippetMap().size(), c.kept ? 1u : 0u) << c.text;
        if (c.kept)
            EXPECT_TRUE(isCrop(skin->getSnippet("E"), c.rect)) << c.text;
        else
            EXPECT_EQ(skin->getSnippet("E"), nullptr) << c.text;
    }
}

TEST_F(GSkinTest, ButtonPhasesGiveFiveBitmapsMissingPositionsAtTheOrigin)
{
    struct Case {
        const char* text;
        bool kept;
        int w, h;
        std::vector<std::pair<int, int>> at;  // five positions when kept
    };
    // The text is a size, then up to five positions, and at least one complete position is
    // required. Positions that are absent count as (0,0), but half a position drops the entry, as
    // does any read position whose piece leaves the image: 90 + 7 = 97 is past 96, and 62 + 3 = 65
    // is past 64. With the largest sizes, 1 + 2147483647 does not fit 32 bits, so the bounds check
    // must not wrap. 4294967296 would wrap to a valid 0.
    const Case cases[] = {
        {"(4,4):(37,42)(37,42)(37,42)", true, 4, 4, {{37, 42}, {37, 42}, {37, 42}, {0, 0}, {0, 0}}},
        {"(5,3):(1,2)", true, 5, 3, {{1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"(5,3):(1,2)(10,2)(20,2)(30,2)(40,2)", true, 5, 3, {{1, 2}, {10, 2}, {20, 2}, {30, 2}, {40, 2}}},
        // A sixth position is never read, even one outside the image.
        {"(5,3):(1,2)(10,2)(20,2)(30,2)(40,2)(500,500)", true, 5, 3, {{1, 2}, {10, 2}, {20, 2}, {30, 2}, {40, 2}}},
        {"(6,4):(90,60)", true, 6, 4, {{90, 60}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"(5,3):(1,2)(3", false, 0, 0, {}},  // a lone number
        {"(5,3)", false, 0, 0, {}},          // a size alone
        {"(5,3):", false, 0, 0, {}},
        {"(0,3):(1,2)", false, 0, 0, {}},  // sizes 0 and negative
        {"(5,0):(1,2)", false, 0, 0, {}},
        {"(-5,3):(10,2)", false, 0, 0, {}},
        {"(7,4):(90,60)", false, 0, 0, {}},  // reaching outside
        {"(5,3):(1,2)(-1,0)", false, 0, 0, {}},
        {"(5,3):(1,2)(10,62)", false, 0, 0, {}},
        {"(2147483647,2147483647):(1,1)", false, 0, 0, {}},
        {"(5,3):(4294967296,0)", false, 0, 0, {}},  // past 32 bits
    };
    for (const Case& c : cases) {
        auto skin = make(section("ButtonPhases", c.text));
        const GButtonPhases* p = skin->getButtonPhases("E");
        // Stopping here matters: a dropped case has no positions, so going on with an unexpected
        // result would index an empty vector.
        ASSERT_EQ(p != nullptr, c.kept) << c.text;
        if (!p)
            continue;
        // This is the order in which the positions of the text are assigned.
        const GBitmap* bitmaps[5] = {p->normal, p->hot, p->pressed, p->disabled, p->down};
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(isCrop(bitmaps[i], {c.at[i].first, c.at[i].second, c.w, c.h})) << c.text << " phase " << i;
    }
}

TEST_F(GSkinTest, BorderPhasesTakeOneOrTwoPositions)
{
    struct Case {
        const char* text;
        bool kept;
        Crop active, inactive;
    };
    // Same notation as for buttons, but with two positions: active, then inactive. An absent
    // second one is cut at the origin, and a third is ignored even outside the image. At (94,40) a
    // piece 3 wide would end at 97, so the whole entry goes, its good first position included.
    const Case cases[] = {
        {"(3,2):(1,1)", true, {1, 1, 3, 2}, {0, 0, 3, 2}},
        {"(3,2):(1,1)(50,40)", true, {1, 1, 3, 2}, {50, 40, 3, 2}},
        {"(3,2):(1,1)(50,40)(500,500)", true, {1, 1, 3, 2}, {50, 40, 3, 2}},
        {"(3,2):(1,1)(50", false, {}, {}},
        {"(3,2)", false, {}, {}},
        {"(3,2):(1,1)(94,40)", false, {}, {}},
        {"(0,0):(1,1)", false, {}, {}},
    };
    for (const Case& c : cases) {
        auto skin = make(section("BorderPhases", c.text));
        const GBorderPhases* p = skin->getBorderPhases("E");
        ASSERT_EQ(p != nullptr, c.kept) << c.text;
        if (!p)
            continue;
        EXPECT_TRUE(isCrop(p->active, c.active)) << c.text;
        EXPECT_TRUE(isCrop(p->inactive, c.inactive)) << c.text;
    }
}

TEST_F(GSkinTest, IntValuesReadLikeAtolAndClampTo32Bits)
{
    // Parsing skips leading blanks and stops at the first character that is no digit, so B yields
    // the 0 before its x and C yields -7. H contains only a child element and so has no text of
    // its own.
    auto skin = make("<IntValues><A>12</A><B>0x3f3f3f</B><C>  -7px</C><D>abc</D><E>99999999999</E>"
                     "<F>-99999999999</F><G/><H><I>3</I></H></IntValues>");
    const std::pair<const char*, int> expected[] = {{"A", 12},      {"B", 0},       {"C", -7}, {"D", 0},
                                                    {"E", INT_MAX}, {"F", INT_MIN}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(skin->getIntValue(name), value) << name;
    // Entries without text are skipped.
    EXPECT_EQ(skin->intValueMap().size(), 6u);
    EXPECT_EQ(skin->intValueMap().count("G"), 0u);
    EXPECT_EQ(skin->intValueMap().count("H"), 0u);
    // A missing name reads as 0, the same as a stored 0 such as B, so only the map tells the two
    // apart.
    EXPECT_EQ(skin->getIntValue("Missing"), 0);
}

TEST_F(GSkinTest, LaterEntriesReplaceEarlierOnesAcrossRepeatedSections)
{
    // The third S has no width or height and is dropped, leaving (10,10,13,12), which is 3 wide
    // and 2 high. The second P is valid and replaces both size and position of the first.
    auto skin = make("<IntValues><A>1</A><A>2</A></IntValues>"
                     "<Snippets><S>(0,0,2,2)</S><S>(10,10,13,12)</S><S>(5,5,5,5)</S></Snippets>"
                     "<ButtonPhases><P>(2,2):(1,1)</P><P>(3,3):(20,20)</P></ButtonPhases>");
    EXPECT_EQ(skin->getIntValue("A"), 2);
    // A malformed later entry leaves the earlier one.
    EXPECT_TRUE(isCrop(skin->getSnippet("S"), {10, 10, 3, 2}));
    EXPECT_TRUE(isCrop(skin->getButtonPhases("P")->normal, {20, 20, 3, 3}));
    // Only the first element of a section name is read.
    auto twice = make("<Snippets><S>(0,0,2,2)</S></Snippets><Snippets><T>(0,0,2,2)</T></Snippets>");
    EXPECT_NE(twice->getSnippet("S"), nullptr);
    EXPECT_EQ(twice->getSnippet("T"), nullptr);
}

TEST_F(GSkinTest, LookupsThatMissAreLoggedOncePerSkinAndNameInDebugBuilds)
{
    auto first = make("<Snippets><S>(0,0,2,2)</S></Snippets><IntValues><N>1</N></IntValues>");
    ::testing::internal::CaptureStderr();
    {
        // The inner scope destroys this skin before the third is made, so the third may get the
        // same address. A record of logged misses kept by address alone would then swallow its
        // message.
        auto second = make("<Snippets/>");
        // These two lookups succeed and must not add to the log.
        first->getSnippet("S");
        first->getIntValue("N");
        // Each miss happens twice but is logged once. The name T is missed in three kinds of
        // lookup, and each kind reports it separately.
        for (int i = 0; i < 2; ++i) {
            first->getSnippet("T");
            first->getButtonPhases("T");
            first->getBorderPhases("T");
            first->getIntValue("M");
        }
        second->getSnippet("T");
    }
    // A skin made where a freed one stood logs its own misses again.
    auto third = make("<Snippets/>");
    third->getSnippet("T");
    const std::string log = ::testing::internal::GetCapturedStderr();
#ifdef NDEBUG
    EXPECT_EQ(log, "");
#else
    // Four lines come from the first skin, then one each from the second and the third, although
    // all three miss the same snippet T.
    EXPECT_EQ(log,
              "[GSkin] missing snippet \"T\"\n[GSkin] missing phases \"T\"\n[GSkin] missing border \"T\"\n"
              "[GSkin] missing int \"M\"\n[GSkin] missing snippet \"T\"\n[GSkin] missing snippet \"T\"\n");
#endif
}

TEST_F(GSkinTest, AnImageThatDoesNotDecodeGivesAnEmptySkinSilently)
{
    const std::string xml = "<IntValues><A>1</A></IntValues><Snippets><S>(0,0,2,2)</S></Snippets>"
                            "<ButtonPhases><Close>(2,2):(1,1)</Close></ButtonPhases>"
                            "<BorderPhases><Top>(2,2):(1,1)</Top></BorderPhases>"
                            "<TitleBar Height=\"30\"/>";
    std::vector<uint8_t> broken = *jpeg;
    // Twenty bytes still begin like a JPEG but end long before any image data could be complete.
    broken.resize(20);
    const std::vector<std::vector<uint8_t>> images = {{}, {'n', 'o'}, broken};
    for (const auto& image : images) {
        // The recorder must exist before the skin is built to catch a message shown during
        // construction. A new one for each image keeps the counts apart.
        plat::ScopedMessageRecorder recorder;
        auto skin = make<GFormSkin>(xml, image);
        // Integer values are dropped together with the bitmaps, although they need no image.
        EXPECT_TRUE(skin->intValueMap().empty());
        EXPECT_EQ(skin->getIntValue("A"), 0);
        EXPECT_EQ(skin->getSnippet("S"), nullptr);
        EXPECT_EQ(skin->getButtonPhases("Close"), nullptr);
        EXPECT_EQ(skin->getBorderPhases("Top"), nullptr);
        EXPECT_EQ(skin->closeButton, nullptr);
        EXPECT_EQ(skin->getCloseButtonWidth(), 0);
        EXPECT_EQ(skin->titleBarHeight, 30);  // metrics still come from the descriptor
        EXPECT_TRUE(recorder.messages().empty());
    }
}

TEST_F(GSkinTest, DescriptorsThatDoNotParseShowTheErrorAndThrow)
{
    plat::ScopedMessageRecorder recorder;
    // A plain character pointer is taken as XML text, while a GString is taken as the path of a
    // file. Here the S element is never closed.
    EXPECT_THROW(GSkinDescriptor("<Snippets><S>(0,0,2,2)</Snippets>"), ExPathAccessXmlDoc);
    ghtest::ScratchDir dir;
    EXPECT_THROW(GSkinDescriptor(GString((dir.path() + "/missing.skin").c_str())), ExPathAccessXmlDoc);
    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 2u);
    // The first message belongs to the text that failed to parse, and it has to tell the position
    // of the error.
    EXPECT_NE(messages[0].text.find(" line: 1 row: "), std::string::npos) << messages[0].text;

    const std::string file = dir.path() + "/a.skin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the descriptor opens it. It has two top-level elements and no common root, which the
    // descriptor accepts.
    std::ofstream(file) << "<General><SkinImage>a.jpg</SkinImage></General>\n<IntValues><A>5</A></IntValues>\n";
    GSkinDescriptor fromFile(GString(file.c_str()));
    // A colon separates the levels of a path, and the second argument is returned when nothing is
    // found.
    EXPECT_EQ(fromFile.getString("General:SkinImage", ""), "a.jpg");
    EXPECT_EQ(fromFile.getInt("IntValues:A", 0), 5);
}

TEST_F(GSkinTest, FormSkinMetricsTakeTheirDefaultsWhereTheDescriptorIsSilent)
{
    auto silent = make<GFormSkin>("<General/>");
    const GFormSkin& s = *silent;
    // The names serve only the failure messages. All four arrays in this test are matched by
    // index, so a new metric must go to the same place in each.
    const std::pair<const char*, int> ints[] = {
        {"borderLeft", s.borderLeft},
        {"borderTop", s.borderTop},
        {"borderRight", s.borderRight},
        {"borderBottom", s.borderBottom},
        {"menuBarHeight", s.menuBarHeight},
        {"titleBarHeight", s.titleBarHeight},
        {"titleButtonGap", s.titleButtonGap},
        {"titleButtonOffsetTop", s.titleButtonOffsetTop},
        {"titleButtonOffsetRight", s.titleButtonOffsetRight},
        {"captionShow", s.captionShow},
        {"captionFontHeight", s.captionFontHeight},
        {"captionFontColor", s.captionFontColor},
        {"captionOffsetY", s.captionOffsetY},
        {"logoShow", s.logoShow},
        {"logoCenter", s.logoCenter},
        {"logoOffsetY", s.logoOffsetY},
        {"rightLogoShow", s.rightLogoShow},
        {"rightLogoOffsetY", s.rightLogoOffsetY},
        {"iconOffsetY", s.iconOffsetY},
        {"scrollBarSize", s.scrollBarSize},
        {"scrollButtonWidth", s.scrollButtonWidth},
        {"scrollButtonHeight", s.scrollButtonHeight},
        {"scrollEndPartSize", s.scrollEndPartSize},
        {"scrollGripperEndSize", s.scrollGripperEndSize},
    };
    const int defaults[] = {4, 4, 4, 4, 16, 18, 4, 8, 4, 1, 11, 0, 0, 1, 0, 0, 0, 0, 4, 15, 19, 11, 1, 1};
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(ints[i].second, defaults[i]) << ints[i].first;
    EXPECT_EQ(s.captionFontFamily, "Arial");
    EXPECT_EQ(s.getCloseButtonWidth(), 0);

    // Flags ignore case: "False" and "no" give 0, "TRUE" and "tRuE" give 1. The colour is read as
    // a decimal number, so "0x3f3f3f" yields 0.
    auto given = make<GFormSkin>(
        "<BorderSize Left=\"1\" Top=\"2\" Right=\"3\" Bottom=\"5\"/><MenuBar Height=\"20\"/>"
        "<TitleBar Height=\"22\" ButtonGap=\"1\" ButtonOffsetTop=\"2\" ButtonOffsetRight=\"3\" IconOffsetY=\"6\">"
        "<Caption Show=\"False\" OffsetY=\"-2\"><Font Family=\"Tahoma\" Height=\"13\" Color=\"0x3f3f3f\"/></Caption>"
        "<Logo Show=\"no\" Center=\"TRUE\" OffsetY=\"7\"/><RightLogo Show=\"tRuE\" OffsetY=\"5\"/></TitleBar>"
        "<ScrollBar Size=\"17\" ButtonWidth=\"21\" ButtonHeight=\"12\" EndPartSize=\"2\" GripperEndSize=\"3\"/>");
    const GFormSkin& g = *given;
    const int got[] = {g.borderLeft,        g.borderTop,         g.borderRight,          g.borderBottom,
                       g.menuBarHeight,     g.titleBarHeight,    g.titleButtonGap,       g.titleButtonOffsetTop,
                       g.titleButtonOffsetRight, g.captionShow,  g.captionFontHeight,    g.captionFontColor,
                       g.captionOffsetY,    g.logoShow,          g.logoCenter,           g.logoOffsetY,
                       g.rightLogoShow,     g.rightLogoOffsetY,  g.iconOffsetY,          g.scrollBarSize,
                       g.scrollButtonWidth, g.scrollButtonHeight, g.scrollEndPartSize,   g.scrollGripperEndSize};
    const int want[] = {1, 2, 3, 5, 20, 22, 1, 2, 3, 0, 13, 0, -2, 0, 1, 7, 1, 5, 6, 17, 21, 12, 2, 3};
    for (std::size_t i = 0; i < std::size(got); ++i)
        EXPECT_EQ(got[i], want[i]) << ints[i].first;
    EXPECT_EQ(g.captionFontFamily, "Tahoma");
}

TEST_F(GSkinTest, FormSkinPicksPiecesByNameAndTurnsTheScrollBarPieces)
{
    auto skin = make<GFormSkin>(
        "<ButtonPhases><Close>(7,5):(1,1)(10,1)(20,1)(30,1)(40,1)</Close><ArrowRight>(4,3):(2,30)(8,30)(14,30)"
        "</ArrowRight><GripperCenter>(5,2):(50,50)</GripperCenter></ButtonPhases>"
        "<BorderPhases><Top>(3,2):(60,1)(70,1)</Top><Logo>(6,6):(80,10)</Logo></BorderPhases>"
        "<Snippets><ScrollBarLeft>(20,20,25,23)</ScrollBarLeft><MenuBarGradient>(0,40,1,48)</MenuBarGradient>"
        "</Snippets>");
    // Equal pointers show that the field refers to the bitmaps held under that name and not to a
    // second copy.
    EXPECT_EQ(skin->closeButton, skin->getButtonPhases("Close"));
    EXPECT_EQ(skin->getCloseButtonWidth(), 7);
    EXPECT_EQ(skin->topEdge, skin->getBorderPhases("Top"));
    EXPECT_EQ(skin->logo, skin->getBorderPhases("Logo"));
    EXPECT_EQ(skin->menuBarGradient, skin->getSnippet("MenuBarGradient"));
    EXPECT_EQ(skin->scrollBarLeft, skin->getSnippet("ScrollBarLeft"));
    // Pieces without an entry stay null, and so do turned ones such as vertGripperGradient, so
    // users of a form skin must check for null.
    EXPECT_EQ(skin->arrowLeft, nullptr);
    EXPECT_EQ(skin->arrowUp, nullptr);
    EXPECT_EQ(skin->gripperGradient, nullptr);
    EXPECT_EQ(skin->vertGripperGradient, nullptr);
    EXPECT_EQ(skin->scrollBarBottom, nullptr);

    // (x, y) of a w x h source lands at (h - 1 - y, x) of the turned copy.
    const auto turnedOf = [](const GBitmap* turned, const GBitmap* source) {
        // The turned copy has the source's height as its row length. ScrollBarLeft is 5 by 3, so
        // its copy is 3 by 5, and source pixel (4, 0), word 4, lands at (2, 4), which is word 4 *
        // 3 + 2 = 14.
        const GSize s = source->getSize();
        if (turned->getSize() != GSize(s.height, s.width))
            return false;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (std::memcmp(source->pixels() + (y * s.width + x) * 4,
                                turned->pixels() + (x * s.height + (s.height - 1 - y)) * 4, 4) != 0)
                    return false;
        return true;
    };
    // The lines below dereference the result, so a null must end the test here.
    ASSERT_NE(skin->arrowDown, nullptr);
    EXPECT_TRUE(turnedOf(skin->arrowDown->normal, skin->arrowRight->normal));
    EXPECT_TRUE(turnedOf(skin->arrowDown->hot, skin->arrowRight->hot));
    EXPECT_TRUE(turnedOf(skin->arrowDown->pressed, skin->arrowRight->pressed));
    // Only the first three phases are turned. ArrowRight itself has all five, its last two cut at
    // the origin, so code drawing arrowDown cannot rely on a disabled or down bitmap.
    EXPECT_EQ(skin->arrowDown->disabled, nullptr);
    EXPECT_EQ(skin->arrowDown->down, nullptr);
    ASSERT_NE(skin->vertGripperCenter, nullptr);
    EXPECT_TRUE(turnedOf(skin->vertGripperCenter->normal, skin->gripperCenter->normal));
    // A snippet is a single bitmap without phases, so its turned copy is compared directly.
    ASSERT_NE(skin->scrollBarTop, nullptr);
    EXPECT_TRUE(turnedOf(skin->scrollBarTop, skin->scrollBarLeft));
}

TEST(GButtonPhases, CloneCopiesEveryBitmap)
{
    GBitmap a(2, 3), b(1, 1);
    // 2 by 3 pixels of 4 bytes are 24 bytes, the whole bitmap.
    std::memset(a.pixels(), 7, 24);
    // The arguments are normal, hot, pressed, disabled and down. The constructor copies what it is
    // given, so the local bitmaps stay with the caller and may be passed twice, as a is here.
    GButtonPhases phases(&a, nullptr, &b, nullptr, &a);
    EXPECT_NE(phases.normal, &a);
    std::unique_ptr<GButtonPhases> copy(phases.clone());
    EXPECT_NE(copy->normal, phases.normal);
    EXPECT_EQ(copy->normal->getSize(), GSize(2, 3));
    EXPECT_EQ(std::memcmp(copy->normal->pixels(), a.pixels(), 24), 0);
    // A phase without a bitmap stays null in the copy instead of becoming an empty bitmap.
    EXPECT_EQ(copy->hot, nullptr);
    EXPECT_EQ(copy->pressed->getSize(), GSize(1, 1));
    EXPECT_EQ(copy->disabled, nullptr);
    EXPECT_NE(copy->down, nullptr);
}
