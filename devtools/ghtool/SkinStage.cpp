/*
 * Starts the class library, builds the skin service and points the shared hooks at it through
 * g_service. The hooks look that pointer up at each call, so the destructor clears it before
 * freeing the service.
 */
#include "SkinStage.h"

#include <exception>

#include "GModule.h"
#include "GResString.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

SkinSrv* g_service = nullptr;

GString programTitle()
{
    return LoadRStr(50286) + " Glimmerhaus";
}

}  // namespace

bool SkinStage::open(std::string& error)
{
    initAppModule(plat::programInstance());
    Application->Initialize();
    // Saved before the load can fail, so that after a false return the destructor still puts the
    // earlier hooks back.
    savedGc = gcEnv();
    savedForms = skinFormEnv();
    try {
        service = std::make_unique<SkinSrv>(getModuleFileName().getPath(), loader);
    } catch (const std::exception& e) {
        error = std::string("the skins do not load: ") + e.what();
        return false;
    }
    g_service = service.get();
    skinFormEnv().formSkin = [](int) { return g_service ? g_service->dialogSkin : nullptr; };
    gcEnv().skinByName = [](const GString& name) { return g_service ? g_service->getSkinByName(name) : nullptr; };
    gcEnv().programTitle = &programTitle;
    return true;
}

SkinStage::~SkinStage()
{
    g_service = nullptr;
    service.reset();
    gcEnv() = savedGc;
    skinFormEnv() = savedForms;
}

}  // namespace ghtool
