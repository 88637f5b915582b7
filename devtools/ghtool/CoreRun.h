#pragma once
// What the commands that make a real core share: the program folder moved
// for the run, and the boxes it shows printed instead of shown.

#include <cstdio>
#include <string>

#include "PlatMessage.h"
#include "PlatSystem.h"

namespace ghtool {

// "message TEXT" for every box shown; questions answer Cancel.
class PrintingSink : public plat::MessageSink {
public:
    PrintingSink() : m_previous(plat::setMessageSink(this)) {}
    ~PrintingSink() override { plat::setMessageSink(m_previous); }
    PrintingSink(const PrintingSink&) = delete;
    PrintingSink& operator=(const PrintingSink&) = delete;
    void show(const plat::Message& message) override { std::printf("message %s\n", message.text.c_str()); }

private:
    plat::MessageSink* m_previous;
};

// --data DIR: the program lies in DIR for the run.
class ProgramFolderForRun {
public:
    explicit ProgramFolderForRun(const std::string& folder)
    {
        if (!folder.empty())
            plat::setExecutablePathForRun(folder + (folder.back() == '/' ? "" : "/") + "glimmerhaus");
    }
    ~ProgramFolderForRun() { plat::setExecutablePathForRun(std::string()); }
    ProgramFolderForRun(const ProgramFolderForRun&) = delete;
    ProgramFolderForRun& operator=(const ProgramFolderForRun&) = delete;
};

}  // namespace ghtool
