#pragma once
// Test helper: shows a dialog modally and takes the scripted steps a person
// would, as ghtool dialog-run does.

#include <string>
#include <vector>

#include "PlatModal.h"
#include "SkinForm.h"

namespace dialogtest {

inline int runSteps(SkinForm& dialog, const std::vector<std::string>& steps)
{
    plat::ModalAnswer answer;
    for (const std::string& step : steps)
        answer.push_back(plat::ModalAction::step(step));
    answer.push_back(plat::ModalAction::close());
    plat::ScopedModalScript script({answer});
    return dialog.showModal();
}

}  // namespace dialogtest
