/*
 * Drives the folder browser with scripted answers against a scratch directory tree and checks the
 * chosen path, display name and error lines. The fixture points the home and desktop variables
 * into the scratch directory and captures the dialog output in m_output. Its browse() feeds one
 * answer to one SHBrowseForFolderA call and turns the returned item list into a string the tests
 * can compare. The root test calls the browser directly, because browse() leaves pidlRoot null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../support/ScratchDir.h"
#include "CommDlgFile.h"
#include "CommDlgFolder.h"
#include "PlatModal.h"
#include "PlatShellInfo.h"

namespace {

using plat::ModalAction;

// A home without a desktop folder and a tree of folders to browse.
class CommDlgFolder : public ::testing::Test {
protected:
    CommDlgFolder() : m_home("HOME", m_dir / "home"), m_desktop("XDG_DESKTOP_DIR", m_dir / "home")
    {
        std::filesystem::create_directories(m_dir / "home");
        std::filesystem::create_directories(m_dir / "D/sub/tief");
        // The sink captures this, so it must not outlive the fixture; the one it replaces is kept
        // for the destructor.
        m_previous = plat::setCommonDialogOutput([this](const std::string& line) { m_output.push_back(line); });
    }
    // Runs before the members are destroyed, so no line can reach m_output after it is gone.
    ~CommDlgFolder() override { plat::setCommonDialogOutput(std::move(m_previous)); }

    // Runs the browser answered by the steps; the chosen path ("" for none,
    // the display name for a virtual folder) and the display name.
    std::string browse(UINT flags, const std::vector<std::string>& steps, std::string* displayName = nullptr)
    {
        plat::ModalAnswer answer;
        for (const std::string& s : steps)
            answer.push_back(ModalAction::step(s));
        // Filled beforehand so that a test can tell a name the browser wrote from a buffer it left
        // alone.
        char name[MAX_PATH] = "unberührt";
        BROWSEINFOA info{};
        info.pszDisplayName = name;
        info.lpszTitle = "Ordner wählen";
        info.ulFlags = flags;
        LPITEMIDLIST chosen = nullptr;
        {
            // The inner block ends the script right after the one call it answers.
            plat::ScopedModalScript script({answer});
            chosen = SHBrowseForFolderA(&info);
        }
        if (displayName)
            *displayName = name;
        if (!chosen)
            return "";
        char path[MAX_PATH] = {};
        // The path has to be read before the item list is freed; a virtual folder has none and
        // yields FALSE.
        const bool fileSystem = SHGetPathFromIDList(chosen, path) != FALSE;
        IMalloc* malloc = nullptr;
        EXPECT_EQ(SHGetMalloc(&malloc), S_OK);
        malloc->Free(chosen);
        malloc->Release();
        return fileSystem ? std::string(path) : std::string("virtual:") + name;
    }

    // Declared first because the initialisers of m_home and m_desktop build their values from it.
    ghtest::ScratchDir m_dir;
    ghtest::ScopedEnv m_home, m_desktop;
    std::vector<std::string> m_output;
    plat::DialogOutput m_previous;
};

TEST_F(CommDlgFolder, ChoosesTheFolderTheTreeWasOpenedTo)
{
    std::string name;
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, {"folder " + (m_dir / "D/sub"), "ok"}, &name),
              m_dir / "D/sub");
    EXPECT_EQ(name, "sub");
    EXPECT_TRUE(m_output.empty());
}

TEST_F(CommDlgFolder, CancelAndCloseBoxChooseNothing)
{
    // A folder is selected before either end, so an empty result shows that the selection was
    // dropped.
    for (const char* end : {"cancel", "close"}) {
        std::string name;
        EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS, {"folder " + (m_dir / "D"), end}, &name), "") << end;
        EXPECT_EQ(name, "unberührt") << end;
    }
}

TEST_F(CommDlgFolder, OnlyFileSystemFoldersRefusesAVirtualFolder)
{
    // OK on "Arbeitsplatz" is refused and the browser stays; the next
    // choice is a real folder.
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS, {"folder Arbeitsplatz", "ok", "folder " + (m_dir / "D"), "ok"}),
              m_dir / "D");
    // Had the first OK been accepted, the result would be "virtual:Arbeitsplatz" instead of empty.
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS, {"folder Arbeitsplatz", "ok", "cancel"}), "");
    // Without the flag the virtual folder is a choice.
    EXPECT_EQ(browse(0, {"folder Arbeitsplatz", "ok"}), "virtual:Arbeitsplatz");
}

TEST_F(CommDlgFolder, NewFolderMakesAFreeNameAndSelectsIt)
{
    // Occupies the plain name, so the new folder has to take the suffix (2).
    std::filesystem::create_directories(m_dir / "D/Neuer Ordner");
    // No folder step follows "new", so OK returns the new folder only if it became the selection.
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, {"folder " + (m_dir / "D"), "new", "ok"}),
              m_dir / "D/Neuer Ordner (2)");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "D/Neuer Ordner (2)"));
    // The old style has no such button.
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS, {"folder " + (m_dir / "D"), "new", "ok"}), m_dir / "D");
    // (2) exists from the first run, so a further folder would have been named (3).
    EXPECT_FALSE(std::filesystem::exists(m_dir / "D/Neuer Ordner (3)"));
}

TEST_F(CommDlgFolder, AFolderOutsideTheTreeIsReported)
{
    EXPECT_EQ(browse(BIF_RETURNONLYFSDIRS, {"folder " + (m_dir / "fehlt"), "cancel"}), "");
    ASSERT_EQ(m_output.size(), 1u);
    EXPECT_EQ(m_output[0], "error no folder " + (m_dir / "fehlt"));
}

TEST_F(CommDlgFolder, ARootLimitsTheTree)
{
    LPITEMIDLIST root = plat::pidlFromPath(m_dir / "D");
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.pidlRoot = root;
    info.pszDisplayName = name;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = nullptr;
    {
        // The home folder exists on disk but lies outside the root D, so its error comes from the
        // root; the next step shows that the browser is still open.
        plat::ScopedModalScript script(
            {{ModalAction::step("folder " + (m_dir / "home")), ModalAction::step("folder " + (m_dir / "D/sub/tief")),
              ModalAction::step("ok")}});
        chosen = SHBrowseForFolderA(&info);
    }
    // Freed before the assertion, which would leave the test early on failure.
    ILFree(root);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
    EXPECT_EQ(std::string(path), m_dir / "D/sub/tief");
    ILFree(chosen);
    ASSERT_EQ(m_output.size(), 1u);
    EXPECT_EQ(m_output[0], "error no folder " + (m_dir / "home"));
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
}

}  // namespace
