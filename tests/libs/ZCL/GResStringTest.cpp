/*
 * Checks string lookup by number, first on a small hand-made table, then on the compiled one, and
 * last by parsing the text source and comparing each entry with what the lookup returns. A message
 * recorder stands in each test, so that a failure message is captured and its presence or absence
 * can be asserted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GResString.h"
#include "GResString_p.h"
#include "PlatMessage.h"

namespace {

const std::string kLong(1500, 'L');
const GStringTableEntry kTable[] = {
    {10, 3, "XXX"},
    {11, 5, "Hallo"},
    {12, 1500, kLong.c_str()},
    {13, 4, "XXXX"},
};

TEST(GResString, RulesOverATable)
{
    plat::ScopedMessageRecorder recorder;
    // The exact text "XXX" marks an empty entry and counts as found, so no message appears; "XXXX"
    // below is ordinary text.
    EXPECT_EQ(loadResString(kTable, 4, 10, true), "");
    EXPECT_EQ(loadResString(kTable, 4, 11, true), "Hallo");
    // Results are cut to 1023 characters, here from 1500.
    EXPECT_EQ(loadResString(kTable, 4, 12, true), GString(kLong.substr(0, 1023).c_str()));
    EXPECT_EQ(loadResString(kTable, 4, 13, true), "XXXX");
    EXPECT_TRUE(recorder.messages().empty());

    EXPECT_EQ(loadResString(kTable, 4, 77, false), "");
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(loadResString(kTable, 4, 77, true), "");
    EXPECT_EQ(loadResString(kTable, 4, 9, true), "");
    auto shown = recorder.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "LoadRStr(77) failed!");
    EXPECT_EQ(shown[0].caption, "Fehler");
    EXPECT_EQ(shown[0].icon, plat::MessageIcon::Stop);
    EXPECT_EQ(shown[1].text, "LoadRStr(9) failed!");
}

TEST(GResString, CompiledTableHoldsTheProgramTexts)
{
    plat::ScopedMessageRecorder recorder;
    EXPECT_EQ(LoadRStr(49300), "Bild beschneiden");
    EXPECT_EQ(LoadRStrG(49567), "Hintergrund");
    // A list text: one item a line.
    GStringVector modes = LoadRStr(49810).split("\n");
    ASSERT_EQ(modes.count(), 19);
    EXPECT_EQ(modes[0], "Normal");
    EXPECT_EQ(modes[18], "Blau");
    EXPECT_EQ(LoadRStr(49548), "Größe der Ausgabedatei: \t %d Bytes, %.1f kB");
    EXPECT_TRUE(recorder.messages().empty());

    // Strictly rising ids also rule out duplicates.
    for (std::size_t i = 1; i < kGStringTableSize; ++i)
        ASSERT_LT(kGStringTable[i - 1].id, kGStringTable[i].id);
    const int unknown = 48000;
    // For an unknown id LoadRStrG stays silent, while LoadRStr records one message; both return an
    // empty string.
    EXPECT_EQ(LoadRStrG(unknown), "");
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(LoadRStr(unknown), "");
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "LoadRStr(48000) failed!");
}

TEST(GResString, EveryEntryOfTheSourceComesBack)
{
    std::ifstream in(GH_SOURCE_DIR "/resources/strings.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::string line;
    std::size_t entries = 0;
    plat::ScopedMessageRecorder recorder;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string text;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash followed by n or t becomes a newline or tab, and before another
            // character it just drops out. A backslash ending the line is kept.
            if (line[i] == '\\' && i + 1 < line.size()) {
                char c = line[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += line[i];
            }
        }
        if (text == "XXX")
            text.clear();
        int id = std::stoi(line.substr(0, tab));
        EXPECT_EQ(std::string(LoadRStr(id).c_str()), text) << id;
        ++entries;
    }
    // A table entry without a source line would make these counts differ.
    EXPECT_EQ(entries, kGStringTableSize);
    EXPECT_TRUE(recorder.messages().empty());
}

}  // namespace
