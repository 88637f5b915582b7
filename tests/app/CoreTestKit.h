#pragma once
// A program folder for the core's tests: a scratch folder that links the
// build's data below it (skins, effects' data, gradients, brushes, Install.cfg,
// the bridge component)
// and stands in as the folder of the running program, so its settings file
// and usage log land in the scratch folder.

#include <filesystem>
#include <string>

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

// The running core's skins as the skinned forms ask for them by slot: 1 the
// main window's, 2 the picture windows', any other the dialogs'.
inline GFormSkin* coreFormSkin(int slot)
{
    SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    return s && slot == 1 ? s->mainSkin : s && slot == 2 ? s->picWinSkin : s ? s->dialogSkin : nullptr;
}

}  // namespace coretest
