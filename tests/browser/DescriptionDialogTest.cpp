// The description dialog and the image browser's use of it: the layout,
// Enter inserting nothing, and what descript.ion holds after OK (line breaks
// as blanks, an emptied memo as the name and one blank), Abbrechen and a
// store that fails.

#include "DescriptionDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "DescriptION.h"
#include "FileDesc.h"
#include "PlatModal.h"
#include "PlatShellFolder.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace {

// Turns step texts into one dialog's answer and appends a close action, so {"type neu", "press
// OK"} becomes three actions.
plat::ModalAnswer stepsOf(const std::vector<std::string>& steps)
{
    plat::ModalAnswer answer;
    for (const std::string& step : steps)
        answer.push_back(plat::ModalAction::step(step));
    answer.push_back(plat::ModalAction::close());
    return answer;
}

// Binary mode keeps each \r\n as two bytes, which the comparisons with descript.ion rely on.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Both helpers work on the one description store of the fixture; gtest makes a new fixture, and so
// a new store and folder, for each test.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }

    std::unique_ptr<FileDesc> entry(const std::string& path)
    {
        const std::string folder = path.substr(0, path.rfind('/'));
        LPITEMIDLIST parent = plat::pidlFromPath(folder);
        LPITEMIDLIST whole = plat::pidlFromPath(path);
        // Walks to the last item of the path's id list. The loop looks one item ahead and stops at
        // the zero-sized terminator, so last stays on the file's own item.
        LPCITEMIDLIST last = whole;
        for (LPCITEMIDLIST next = ILNext(last); ILItemBytes(next); next = ILNext(next))
            last = next;
        // last points into whole, so it has to be cloned before whole is freed below.
        auto e = std::make_unique<FileDesc>(0, parent, cloneItemIdList(last));
        ILFree(parent);
        ILFree(whole);
        e->name = path.substr(path.rfind('/') + 1).c_str();
        // refresh looks the description up in this global store. It is reset at once so that no
        // pointer to the fixture's member stays behind after the test.
        setImageBrowserDescription(&descriptions);
        e->refresh();
        setImageBrowserDescription(nullptr);
        return e;
    }
    // describeEntry on path's entry answered by the steps (and then OK
    // for any box); the entry's description after.
    std::string describe(const std::string& path, const std::vector<std::string>& steps, bool* changed = nullptr,
                         int boxes = 0)
    {
        std::unique_ptr<FileDesc> e = entry(path);
        std::vector<plat::ModalAnswer> answers = {stepsOf(steps)};
        for (int i = 0; i < boxes; ++i)
            answers.push_back({plat::ModalAction::clickCaption("OK")});
        // The answers must be in place before describeEntry, which runs the dialog modally. The
        // first answer serves the dialog, the others the message boxes after it, in that order.
        plat::ScopedModalScript script(answers);
        const bool c = describeEntry(nullptr, e.get(), descriptions);
        if (changed)
            *changed = c;
        return e->description.c_str();
    }

    ghtest::ScratchDir dir;
    DescriptION descriptions;
};

TEST_F(Dialogs, DescriptionLayout)
{
    TDescriptionDialog d(nullptr);
    d.setText("Ein Text");
    EXPECT_STREQ(d.getCaption().c_str(), "Beschreibung");
    EXPECT_EQ(d.getClientWidth(), 285);
    EXPECT_EQ(d.getClientHeight(), 173);
    TMemo* memo = d.memo();
    // The memo leaves a margin of 4 on both sides: 4 + 277 + 4 is the client width of 285.
    EXPECT_EQ(memo->GetLeft(), 4);
    EXPECT_EQ(memo->GetTop(), 4);
    EXPECT_EQ(memo->GetWidth(), 277);
    EXPECT_EQ(memo->GetHeight(), 133);
    EXPECT_EQ(memo->GetScrollBars(), ssVertical);
    EXPECT_FALSE(memo->GetWantReturns());
    EXPECT_STREQ(d.getText().c_str(), "Ein Text");
    d.selectAll();
    // "Ein Text" has eight characters, so everything is selected.
    EXPECT_EQ(memo->GetSelLength(), 8);
}

TEST_F(Dialogs, DescriptionStoredAfterOk)
{
    const std::string file = dir.write("a.png", "x");
    dir.write("descript.ion", "a.png Alt\r\nb.png Bleibt\r\n");
    // No step selects or removes the old text, yet none of it is left in the results: the dialog
    // opens with its text selected, and the first input replaces it. The two characters of \r\n
    // become two blanks.
    const struct {
        std::vector<std::string> steps;
        const char* shown;
        const char* line;
    } cases[] = {
        {{"paste Zeile1\\r\\nZeile2", "press OK"}, "Zeile1  Zeile2", "a.png Zeile1  Zeile2\r\n"},
        {{"key Delete", "press OK"}, "", "a.png \r\n"},
        {{"type ab", "key Return", "type cd", "press OK"}, "abcd", "a.png abcd\r\n"},
    };
    // The cases build on each other, since each one opens with what the one before stored; the
    // third starts from an empty description. The line of b.png must survive every rewrite.
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(describe(file, c.steps, &changed), c.shown) << c.steps[0];
        EXPECT_TRUE(changed);
        EXPECT_EQ(readAll(dir / "descript.ion"), std::string(c.line) + "b.png Bleibt\r\n") << c.steps[0];
    }
}

TEST_F(Dialogs, DescriptionCancelAndFailedStore)
{
    const std::string file = dir.write("a.png", "x");
    dir.write("descript.ion", "a.png Alt\r\n");
    // Starts as true so that the check below proves describeEntry's result was false.
    bool changed = true;
    EXPECT_EQ(describe(file, {"type neu", "press Abbrechen"}, &changed), "Alt");
    EXPECT_FALSE(changed);
    EXPECT_EQ(readAll(dir / "descript.ion"), "a.png Alt\r\n");

    // descript.ion's place taken by a folder: nothing stored, a box, the
    // entry as it was.
    ghtest::ScratchDir other;
    const std::string taken = other.write("a.png", "x");
    ASSERT_EQ(mkdir((other / "descript.ion").c_str(), 0755), 0);
    // One box is expected, so one extra OK is scripted. The entry must keep its empty description
    // and not show "neu", which was not stored.
    EXPECT_EQ(describe(taken, {"type neu", "press OK"}, &changed, 1), "");
    EXPECT_FALSE(changed);
}

}  // namespace
