// The folder browser helper over the shell's browser, answered through the
// modal hook.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../support/ScratchDir.h"
#include "GcFolderBrowser.h"
#include "PlatModal.h"
#include "VclApplication.h"

namespace {

// What browse gives for the steps; "<cancel>" when it answers false.
std::string browseWith(const std::vector<std::string>& steps, GString start = "unberührt")
{
    plat::ModalAnswer answer;
    for (const std::string& s : steps)
        answer.push_back(plat::ModalAction::step(s));
    // Closes a dialog that the given steps left open, so such a run ends as a cancel instead of
    // waiting in the modal loop.
    answer.push_back(plat::ModalAction::step("cancel"));
    Application->Initialize();
    GcFolderBrowser browser(Application->GetHandle(), "Zielordner auswählen:");
    GString folder = start;
    bool chosen = false;
    {
        // The script is installed for the browse call alone; the checks below run with it gone.
        plat::ScopedModalScript script({answer});
        chosen = browser.browse(folder);
    }
    if (!chosen) {
        EXPECT_EQ(std::string(folder.c_str()), std::string(start.c_str())) << "a cancel leaves the text";
        return "<cancel>";
    }
    return folder.c_str();
}

TEST(GcFolderBrowser, TheChosenFolderEndsWithOneSeparator)
{
    ghtest::ScratchDir dir;
    // Both variables lead into the scratch directory, so a start folder taken from them does not
    // depend on the machine's real home.
    ghtest::ScopedEnv home("HOME", dir.path());
    ghtest::ScopedEnv desktop("XDG_DESKTOP_DIR", dir.path());
    std::string deep = dir / "tief";
    // Each round adds 28 characters, so the path ends between 300 and 327: past the classic 260 of
    // MAX_PATH, while each single name stays short enough for the file system.
    while (deep.size() < 300)
        deep += "/ein-recht-langer-ordnername";
    std::filesystem::create_directories(deep);
    std::filesystem::create_directories(dir / "mit Leerzeichen");
    struct Case {
        std::string answer;
        std::string want;
    };
    const Case cases[] = {
        {dir / "mit Leerzeichen", dir / "mit Leerzeichen/"},
        {"/", "/"},  // the root keeps its single separator
        {deep, deep + "/"},  // past the short buffers, whole
    };
    // The quotes keep the folder with a space together as one argument of the step.
    for (const Case& c : cases)
        EXPECT_EQ(browseWith({"folder \"" + c.answer + "\"", "ok"}), c.want) << c.answer;
    EXPECT_EQ(browseWith({"cancel"}), "<cancel>");
    EXPECT_EQ(browseWith({"close"}), "<cancel>");
}

}  // namespace
