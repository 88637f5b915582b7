#include "AppMain.h"

int main(int argc, char** argv)
{
    return glimmerhausMain(argc, argv);
}
