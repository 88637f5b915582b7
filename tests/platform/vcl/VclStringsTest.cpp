/*
 * Checks the string list: sorting and duplicates, conversion to and from text, change events,
 * attached objects and files. The lists are compared as plain vectors made by one helper, so a
 * failure shows all lines at once. Each test builds its own lists, and only the last one touches
 * the disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "VclStrings.h"

namespace {

std::vector<std::string> lines(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list[i].std());
    return out;
}

TEST(VclStringList, SortedIsCaseInsensitiveStableAndAppliesDuplicates)
{
    const char* input[] = {"beta", "Alpha", "BETA", "alpha", "gamma", "Beta"};
    struct {
        TDuplicates dup;
        std::vector<std::string> expected;
    } cases[] = {
        {dupIgnore, {"Alpha", "beta", "gamma"}},
        {dupAccept, {"Alpha", "alpha", "beta", "BETA", "Beta", "gamma"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetDuplicates(c.dup);
        list.SetSorted(true);
        for (const char* s : input)
            list.Add(s);
        EXPECT_EQ(lines(list), c.expected) << c.dup;
        EXPECT_EQ(list.IndexOf("GAMMA"), int(c.expected.size()) - 1);
    }
    TStringList strict;
    strict.SetDuplicates(dupError);
    strict.SetSorted(true);
    strict.Add("x");
    EXPECT_THROW(strict.Add("X"), EStringListError);
    // A sorted list chooses the place itself, so inserting at a given index is an error.
    EXPECT_THROW(strict.Insert(0, "a"), EStringListError);
    // Sorting an existing list later keeps equal lines in order too.
    TStringList late;
    for (const char* s : input)
        late.Add(s);
    late.SetSorted(true);
    EXPECT_EQ(lines(late), (std::vector<std::string>{"Alpha", "alpha", "beta", "BETA", "Beta", "gamma"}));
}

TEST(VclStringList, TextAndCommaText)
{
    TStringList list;
    list.SetText("eins\r\nzwei\ndrei\rvier");
    EXPECT_EQ(lines(list), (std::vector<std::string>{"eins", "zwei", "drei", "vier"}));
    // All three kinds of line break are read, but CRLF is written, also after the last line.
    EXPECT_EQ(list.GetText().std(), "eins\r\nzwei\r\ndrei\r\nvier\r\n");
    list.Clear();
    list.Add("a b");
    list.Add("plain");
    list.Add("say \"hi\"");
    list.Add("");
    list.Add("x,y");
    const std::string comma = list.GetCommaText().std();
    // Blanks, commas, quotes and empty lines force quoting, and a quote inside is doubled; "plain"
    // needs none.
    EXPECT_EQ(comma, "\"a b\",plain,\"say \"\"hi\"\"\",\"\",\"x,y\"");
    TStringList back;
    back.SetCommaText(comma);
    EXPECT_EQ(lines(back), lines(list));
    back.SetCommaText("one two, three,");
    // A blank separates like a comma, and the comma at the end leaves an empty last line.
    EXPECT_EQ(lines(back), (std::vector<std::string>{"one", "two", "three", ""}));
}

TEST(VclStringList, ChangeEventsObjectsAndIndexErrors)
{
    struct Counter {
        int n = 0;
        void changed(TObject*) { ++n; }
    } counter;
    TStringList list;
    list.OnChange = TNotifyEvent(&counter, &Counter::changed);
    list.Add("a");
    EXPECT_EQ(counter.n, 1);
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    // The inner EndUpdate is silent; the outer one reports three changes as a single event.
    EXPECT_EQ(counter.n, 1);
    list.EndUpdate();
    EXPECT_EQ(counter.n, 2);
    TObject marker;
    list.AddObject("d", &marker);
    EXPECT_EQ(list.GetObject(2), &marker);
    EXPECT_EQ(list.IndexOfObject(&marker), 2);
    EXPECT_EQ(list.IndexOf("B"), 0);
    EXPECT_THROW(list.Get(3), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(VclStringList, SaveAndLoadFile)
{
    const std::string path = testing::TempDir() + "vcl_strings.txt";
    TStringList list;
    list.Add("Zeile 1");
    list.Add("Zeile ä");
    list.SaveToFile(path.c_str());
    // Binary mode, so that the line ends are compared as they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "Zeile 1\r\nZeile ä\r\n");
    TStringList back;
    back.LoadFromFile(path.c_str());
    EXPECT_EQ(lines(back), lines(list));
    std::remove(path.c_str());
    EXPECT_THROW(back.LoadFromFile((path + ".missing").c_str()), EFOpenError);
}

}  // namespace
