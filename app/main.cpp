#include "AppMain.h"
#include "PlatDesktop.h"

int main(int argc, char** argv)
{
    // A person starting the program from a desktop sees its windows there;
    // the tests and tools that run its code in-process stay headless.
    plat::showDesktopOnXByDefault();
    return glimmerhausMain(argc, argv);
}
