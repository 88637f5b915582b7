#pragma once
// A program folder for the core's tests: a scratch folder that links the
// build's data below it (skins, effects' data, gradients, brushes, Install.cfg,
// the bridge component)
// and stands in as the folder of the running program, so its settings file
// and usage log land in the scratch folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "Core.h"
#include "GModule.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "ScratchDir.h"
#include "SkinSrv.h"

namespace coretest {

class ProgramFolder {
public:
    explicit ProgramFolder(bool withBrushes = true)
    {
        initAppModule(plat::programInstance());
        for (const char* name : {"skins", "fx", "gradients", "Install.cfg", "Bridge.dll"})
            std::filesystem::create_symlink(std::string(GH_APP_FOLDER) + name, m_dir / name);
        if (withBrushes)
            std::filesystem::create_symlink(std::string(GH_APP_FOLDER) + "Brushes", m_dir / "Brushes");
        plat::setExecutablePathForRun(m_dir / "glimmerhaus");
    }
    ~ProgramFolder() { plat::setExecutablePathForRun(std::string()); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string path() const { return m_dir.path() + "/"; }
    const ghtest::ScratchDir& dir() const { return m_dir; }

private:
    ghtest::ScratchDir m_dir;
};

// A new core, started over the program folder of the run and made the
// running one; throws when it does not start.
inline std::unique_ptr<Core> startCore()
{
    auto core = std::make_unique<Core>();
    if (!core->init())
        throw std::runtime_error("the core did not start");
    theCore = core.get();
    return core;
}

// The running core's skins as the skinned forms ask for them by slot: 1 the
// main window's, 2 the picture windows', any other the dialogs'.
inline GFormSkin* coreFormSkin(int slot)
{
    SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    return s && slot == 1 ? s->mainSkin : s && slot == 2 ? s->picWinSkin : s ? s->dialogSkin : nullptr;
}

// A shell opener that writes down every address it is handed, one a line;
// GLIMMERHAUS_SHELL_OPEN names it while the recorder lives.
class RecordingOpener {
public:
    explicit RecordingOpener(const std::string& folder) : m_log(folder + "opened")
    {
        const std::string opener = folder + "opener";
        std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> " << m_log << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        m_env.emplace("GLIMMERHAUS_SHELL_OPEN", opener);
    }

    // The first address, waited for a while: the opener runs as a process
    // of its own. Empty when none came.
    std::string firstLine() const
    {
        std::string line;
        for (int i = 0; i < 500 && line.empty(); ++i) {
            std::ifstream in(m_log);
            std::getline(in, line);
            if (line.empty())
                ::usleep(10000);
        }
        return line;
    }
    // Everything written down so far.
    std::string all() const
    {
        std::ifstream in(m_log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_log;
    std::optional<ghtest::ScopedEnv> m_env;
};

}  // namespace coretest
