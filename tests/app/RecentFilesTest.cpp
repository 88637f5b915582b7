// The recent-file list: the keys of the settings file and the menu built
// from them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "GIniFile.h"
#include "MainForm.h"
#include "SkinFormEnv.h"
#include "VclApplication.h"
#include "VclMenu.h"

namespace {

using coretest::ProgramFolder;

// The settings file has to be written before open(), since the main window reads it while it is
// built. Afterwards keys() shows the file and captions() the menu.
class RecentFiles : public ::testing::Test {
protected:
    // The configuration is global, so each test starts it from its defaults.
    void SetUp() override { theConfig = Config(); }
    void TearDown() override
    {
        // The form goes first, while the Core and the environment it was built with are still
        // there. Deleting a null form does nothing.
        delete m_form;
        skinFormEnv() = m_env;
        theCore = nullptr;
        m_core.reset();
    }

    // Writes the list before the main window reads it.
    void writeList(int number, const std::vector<std::string>& files)
    {
        // Emptying the file first removes the keys of an earlier, longer list.
        m_folder.dir().write("glimmerhaus.ini", "");
        GIniFile ini((m_folder.path() + "glimmerhaus.ini").c_str());
        ini.writeInt("RecentFiles", "RecentFilesNumber", number);
        for (size_t i = 0; i < files.size(); ++i)
            ini.writeString("RecentFiles", ("File" + std::to_string(i + 1)).c_str(), files[i].c_str());
    }

    TMainForm& open()
    {
        m_core = coretest::startCore();
        // Saved before the form is built, so that TearDown() can put the environment back as it
        // was.
        m_env = skinFormEnv();
        m_form = new TMainForm(Application);
        return *m_form;
    }

    std::vector<std::string> keys(int upTo = 31)
    {
        // Reads one key more than the 30 a list can have. Missing keys are trimmed only at the
        // end, so an entry that is present but empty remains visible as "".
        GIniFile ini((m_folder.path() + "glimmerhaus.ini").c_str());
        std::vector<std::string> out;
        for (int i = 1; i <= upTo; ++i)
            out.push_back(ini.readString("RecentFiles", ("File" + std::to_string(i)).c_str(), "<none>").c_str());
        while (!out.empty() && out.back() == "<none>")
            out.pop_back();
        return out;
    }

    std::vector<std::string> captions()
    {
        TMenuItem* menu = Published<TMenuItem>(m_form, "MRUFilesMI");
        std::vector<std::string> out;
        for (int i = 0; i < menu->GetCount(); ++i) {
            // substr(1) skips the ampersand and stoi() stops at the space, so "&3 b" must carry
            // tag 3.
            EXPECT_EQ(menu->GetItem(i)->GetTag(), std::stoi(std::string(menu->GetItem(i)->GetCaption().c_str()).substr(1)));
            out.push_back(menu->GetItem(i)->GetCaption().c_str());
        }
        return out;
    }

    ProgramFolder m_folder;
    std::unique_ptr<Core> m_core;
    TMainForm* m_form = nullptr;
    SkinFormEnv m_env;
};

TEST_F(RecentFiles, AddMovesAnEntryToTheFrontOrDropsTheLast)
{
    writeList(5, {"a", "b", "c", "d", "e"});
    TMainForm& form = open();
    form.updateRecentFileList("c", false);
    EXPECT_EQ(keys(), (std::vector<std::string>{"c", "a", "b", "d", "e"}));
    form.updateRecentFileList("c", false);
    EXPECT_EQ(keys(), (std::vector<std::string>{"c", "a", "b", "d", "e"}));
    // Exact comparison: another case is another file.
    form.updateRecentFileList("C", false);
    EXPECT_EQ(keys(), (std::vector<std::string>{"C", "c", "a", "b", "d"}));
    // With true the entry is removed: the later ones move up and the last slot becomes empty
    // rather than deleted. Removing a name that is not in the list changes nothing.
    form.updateRecentFileList("a", true);
    EXPECT_EQ(keys(), (std::vector<std::string>{"C", "c", "b", "d", ""}));
    form.updateRecentFileList("zz", true);
    EXPECT_EQ(keys(), (std::vector<std::string>{"C", "c", "b", "d", ""}));
    EXPECT_EQ(captions(), (std::vector<std::string>{"&1 C", "&2 c", "&3 b", "&4 d"}));
}

TEST_F(RecentFiles, AFullListOfTenDropsItsLast)
{
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("p" + std::to_string(i));
    writeList(10, ten);
    TMainForm& form = open();
    form.updateRecentFileList("new", false);
    std::vector<std::string> want{"new"};
    want.insert(want.end(), ten.begin(), ten.end() - 1);
    // The new file and p1 to p9; p10 falls off the end.
    EXPECT_EQ(keys(), want);
    EXPECT_EQ(captions().size(), 10u);
}

TEST_F(RecentFiles, ShorteningDeletesTheKeysBeyond)
{
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("p" + std::to_string(i));
    writeList(10, ten);
    TMainForm& form = open();
    // The arguments are the new and the old count, and the result is the new one brought into 0 to
    // 30. Keys from the new count up to the old one are deleted.
    EXPECT_EQ(form.updateRecentFiles(4, 10), 4);
    EXPECT_EQ(keys(), (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    EXPECT_EQ(form.updateRecentFiles(-3, 4), 0);
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(form.updateRecentFiles(99, 0), 30);
}

TEST_F(RecentFiles, AmpersandsShowSingleAndOpenTheNamedFile)
{
    // The empty second entry gets no menu item, yet the third keeps its number 3. Ampersands are
    // doubled in the caption, while a click hands over the path as stored.
    writeList(3, {"/x/Tom & Jerry.jpg", "", "/y/a&&b.png"});
    TMainForm& form = open();
    EXPECT_EQ(captions(), (std::vector<std::string>{"&1 /x/Tom && Jerry.jpg", "&3 /y/a&&&&b.png"}));
    EXPECT_TRUE(Published<TMenuItem>(&form, "MRUFilesMI")->GetVisible());
    std::vector<std::string> opened;
    form.openRecentFile = [&](const GString& path) { opened.push_back(path.c_str()); };
    TMenuItem* menu = Published<TMenuItem>(&form, "MRUFilesMI");
    for (int i = 0; i < menu->GetCount(); ++i)
        menu->GetItem(i)->Click();
    EXPECT_EQ(opened, (std::vector<std::string>{"/x/Tom & Jerry.jpg", "/y/a&&b.png"}));
}

TEST_F(RecentFiles, AnEmptyListHidesTheMenuAndAHugeNumberIsWalkedAsThirty)
{
    writeList(0, {"a"});
    {
        TMainForm& form = open();
        EXPECT_FALSE(Published<TMenuItem>(&form, "MRUFilesMI")->GetVisible());
        // Takes down the first window and Core by hand, because the second open() overwrites both
        // members. The null pointer keeps the form from being deleted twice.
        delete m_form;
        m_form = nullptr;
        theCore = nullptr;
        m_core.reset();
    }
    std::vector<std::string> many(31, "f");
    many[29] = "thirty";
    many[30] = "thirty-one";
    writeList(2000000000, many);
    open();
    // The configuration keeps the number as it was read; only the walk over the keys stops at 30,
    // so the thirty-first entry is not shown.
    EXPECT_EQ(theConfig.recentFilesNumber, 2000000000);
    const std::vector<std::string> shown = captions();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown.back(), "&30 thirty");
}

}  // namespace
