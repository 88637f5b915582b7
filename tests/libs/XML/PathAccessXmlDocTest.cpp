#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../support/ScratchDir.h"
#include "GString.h"
#include "PathAccessXmlDoc.h"
#include "PlatMessage.h"

namespace {

const char kSkin[] =
    "<?xml version=\"1.0\"?>\n"
    "<skin>\n"
    "  <window width=\"300\" flag=\"TRUE\" answer=\"yes\" size=\"12px\" big=\"99999999999\">\n"
    "    <title>Main</title>\n"
    "    <empty/>\n"
    "    <nested><inner>x</inner></nested>\n"
    "  </window>\n"
    "  <Window width=\"1\"/>\n"
    "  <umlaut>&#228;</umlaut>\n"
    "</skin>\n";

// The window element is never closed: the parser stops at line 3, column 1.
const char kBroken[] = "<skin>\n  <window>\n</skin>\n";
const char kBrokenMessage[] = "Error reading end tag. line: 3 row: 1";

struct PathCase {
    const char* path;
    const char* value;  // null: does not resolve
};

const PathCase kPathCases[] = {
    {"skin:window.width", "300"},
    {"skin:window:title", "Main"},
    {"skin:window.height", nullptr},
    {"skin:door", nullptr},
    {"skin:window:empty", nullptr},           // an element without children
    {"skin:window:nested", "inner"},          // first child is an element: its name
    {"skin", "window"},
    {"skin:Window.width", "1"},               // case matters
    {"skin:WINDOW.width", nullptr},
    {"skin:window.width.x", nullptr},         // two dots in the last step
    {"skin:window:title.lang", nullptr},      // missing attribute
    {"skin:window:nested:inner", "x"},
    {"skin:umlaut", "\xc3\xa4"},              // UTF-8, not one Latin-1 byte
    {"window", nullptr},                      // the first step is a child of the document
    {"skin:door:title", nullptr},
    {"", nullptr},
};

void expectResolves(const PathAccessXmlDoc& doc)
{
    for (const PathCase& c : kPathCases) {
        GString value;
        bool resolved = doc.getValue(c.path, value, "dflt");
        EXPECT_EQ(resolved, c.value != nullptr) << c.path;
        EXPECT_EQ(std::string(value.c_str()), c.value ? c.value : "dflt") << c.path;
        EXPECT_EQ(std::string(doc.getString(c.path, "dflt").c_str()), c.value ? c.value : "dflt") << c.path;
    }
}

// The source line of the debug message, from "file (line)\n\n...".
int messageLine(const std::string& text)
{
    size_t open = text.find(" (");
    return open == std::string::npos ? -1 : std::atoi(text.c_str() + open + 2);
}

}  // namespace

TEST(PathAccessXmlDoc, ResolvesPathsInText)
{
    PathAccessXmlDoc doc(kSkin);
    expectResolves(doc);
}

TEST(PathAccessXmlDoc, ResolvesPathsInFile)
{
    ghtest::ScratchDir folder;
    PathAccessXmlDoc doc(GString(folder.write("skin.xml", kSkin).c_str()));
    expectResolves(doc);
}

TEST(PathAccessXmlDoc, CharacterReferencesBecomeUtf8WithoutADeclaration)
{
    // A declaration naming no encoding already selects UTF-8; without one the
    // parser would otherwise guess.
    const char text[] = "<a><b>&#228;&#x20AC;</b></a>";
    ghtest::ScratchDir folder;
    PathAccessXmlDoc fromText(text);
    PathAccessXmlDoc fromFile(GString(folder.write("a.xml", text).c_str()));
    EXPECT_STREQ(fromText.getString("a:b", "").c_str(), "\xc3\xa4\xe2\x82\xac");
    EXPECT_STREQ(fromFile.getString("a:b", "").c_str(), "\xc3\xa4\xe2\x82\xac");
}

TEST(PathAccessXmlDoc, GetInt)
{
    PathAccessXmlDoc doc(kSkin);
    struct {
        const char* path;
        bool resolved;
        int value;
    } cases[] = {
        {"skin:window.width", true, 300},
        {"skin:window.size", true, 12},         // the leading number of "12px"
        {"skin:window:title", true, 0},         // no number at all
        {"skin:window.big", true, 2147483647},  // held to the range of an int
        {"skin:window.depth", false, -5},       // the default
    };
    for (const auto& c : cases) {
        int value = 1234;
        EXPECT_EQ(doc.getInt(c.path, value, -5), c.resolved) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
        EXPECT_EQ(doc.getInt(c.path, -5), c.value) << c.path;
    }
}

TEST(PathAccessXmlDoc, GetBool)
{
    PathAccessXmlDoc doc(kSkin);
    struct {
        const char* path;
        bool fallback;
        bool resolved;
        bool value;
    } cases[] = {
        {"skin:window.flag", false, true, true},     // "TRUE" in any case
        {"skin:window.answer", true, true, false},   // "yes" is not true
        {"skin:window.missing", true, false, true},  // the default
        {"skin:window.missing", false, false, false},
    };
    for (const auto& c : cases) {
        bool value = !c.value;
        EXPECT_EQ(doc.getBool(c.path, value, c.fallback), c.resolved) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
        EXPECT_EQ(doc.getBool(c.path, c.fallback), c.value) << c.path;
    }
}

TEST(PathAccessXmlDoc, BrokenTextShowsLineAndColumnAndThrows)
{
    plat::ScopedMessageRecorder recorder;
    EXPECT_THROW(PathAccessXmlDoc doc(kBroken), ExPathAccessXmlDoc);
    auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Debug message");
    EXPECT_EQ(messages[0].text.rfind("libs/XML/PathAccessXmlDoc.cpp (", 0), 0u) << messages[0].text;
    EXPECT_EQ(messages[0].text.substr(messages[0].text.find("\n\n") + 2), kBrokenMessage);
}

TEST(PathAccessXmlDoc, BrokenOrMissingFileShowsTheErrorAndThrows)
{
    ghtest::ScratchDir folder;
    plat::ScopedMessageRecorder recorder;
    EXPECT_THROW(PathAccessXmlDoc doc(GString(folder.write("broken.xml", kBroken).c_str())), ExPathAccessXmlDoc);
    EXPECT_THROW(PathAccessXmlDoc doc(GString("/nonexistent/gh/skin.xml")), ExPathAccessXmlDoc);
    EXPECT_THROW(PathAccessXmlDoc doc(""), ExPathAccessXmlDoc);
    auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].text.find(std::string("\n\n") + kBrokenMessage), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[1].text.find("\n\nFailed to open file line: "), std::string::npos) << messages[1].text;
    // The file load and the text parse report different source lines.
    EXPECT_NE(messageLine(messages[0].text), messageLine(messages[2].text));
}

TEST(PathAccessXmlDoc, FileLineEndsCountAsTheParserCountsThem)
{
    // The file is read by us (so that the parser gets padded text): CR LF and
    // a lone CR are one line end each, as in the parser's own file loading.
    ghtest::ScratchDir folder;
    plat::ScopedMessageRecorder recorder;
    PathAccessXmlDoc crlf(GString(folder.write("crlf.xml", "<a>\r\n<b>x</b>\r<c>y</c></a>").c_str()));
    EXPECT_EQ(crlf.getString("a:b", ""), "x");
    EXPECT_EQ(crlf.getString("a:c", ""), "y");
    EXPECT_THROW(PathAccessXmlDoc(GString(folder.write("crlf-broken.xml", "<a>\r\n\r<b></a>").c_str())),
                 ExPathAccessXmlDoc);
    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(" line: 3 row: "), std::string::npos) << messages[0].text;
}
