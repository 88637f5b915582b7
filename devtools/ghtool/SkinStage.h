#pragma once
// What the ghtool commands over skinned dialogs set up first: the class
// library started, the built skins through the skin service, the dialogs'
// frame skin and the skins by name in the hooks, the program title; all
// hooks are given back in the destructor.

#include <memory>
#include <string>

#include "GcEnv.h"
#include "LoaderSrv.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"

namespace ghtool {

struct SkinStage {
    LoaderSrv loader;
    std::unique_ptr<SkinSrv> service;
    GcEnv savedGc;
    SkinFormEnv savedForms;

    bool open(std::string& error);
    ~SkinStage();
};

}  // namespace ghtool
