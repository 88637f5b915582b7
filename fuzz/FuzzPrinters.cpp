// The printer table over arbitrary bytes: "printers.ini" is a file the user
// edits. Checks the promises of the table: one default when there are
// printers, distinct non-empty names, supported papers and resolutions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PlatAscii.h"
#include "PlatPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With a spool folder named, the table never makes the Windows folder.
    static const bool spoolNamed = ::setenv("GLIMMERHAUS_SPOOL_DIR", "/tmp/gh-fuzz-spool", 1) == 0;
    (void)spoolNamed;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<plat::PrinterSetup> list = plat::printersFromText(text);
    int defaults = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const plat::PrinterSetup& p = list[i];
        defaults += p.isDefault ? 1 : 0;
        double w = 0, h = 0;
        if (p.name.empty() || !plat::paperSizeMm(p.paper, w, h) || p.dpi < 72 || p.dpi > 600)
            __builtin_trap();
        for (std::size_t j = 0; j < i; ++j)
            if (plat::equalNoCase(list[j].name, p.name))
                __builtin_trap();
    }
    if (defaults != (list.empty() ? 0 : 1))
        __builtin_trap();
    return 0;
}
