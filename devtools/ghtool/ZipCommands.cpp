// ghtool subcommands over GZip.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "GZip.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// Options may stand anywhere among the arguments; what remains is read by position as archive,
// base, level and then the files. Returns 2 for wrong usage, 1 for a failure or a refused file,
// otherwise 0.
int cmdZip(const Args& args)
{
    bool flatten = false;
    bool append = false;
    bool noBase = false;
    Args positional;
    for (const std::string& a : args) {
        if (a == "--flatten")
            flatten = true;
        else if (a == "--append")
            append = true;
        else if (a == "--no-base")
            noBase = true;
        else
            positional.push_back(a);
    }
    // BASE must be given even with --no-base, because the later arguments are found by position.
    if (positional.size() < 4)
        return usage("zip");
    long long level = 0;
    // The range is tested before the cast to uint8_t, which would turn 256 into 0. Values from 10
    // to 254 pass here and are left to setLevel.
    if (!parseInt(positional[2], level) || level < 0 || level > 255)
        return fail("LEVEL must be 0 to 9, or 255 for the library's default");

    GZip zip;
    if (!zip.setLevel(static_cast<uint8_t>(level)))
        return fail("LEVEL must be 0 to 9, or 255 for the library's default");
    // --no-base wins over BASE and gives an empty string, while "-" gives a null pointer.
    const char* base = noBase ? "" : positional[1] == "-" ? nullptr : positional[1].c_str();
    if (!zip.open(positional[0].c_str(), base, append))
        return fail("cannot open archive " + positional[0] +
                    (zip.archiveError() ? std::string(": ") + std::strerror(zip.archiveError()) : std::string()));
    int refused = 0;
    for (size_t i = 3; i < positional.size(); ++i) {
        if (!zip.addFile(positional[i].c_str(), flatten)) {
            // A failed write to the archive (a full disk) is no fault of the
            // source: say so and stop, the archive is lost anyway.
            if (zip.archiveError())
                break;
            std::fprintf(stderr, "ghtool: refused %s\n", positional[i].c_str());
            ++refused;
        }
    }
    std::printf("%d files, %lld bytes\n", zip.filesAdded(), static_cast<long long>(zip.bytesAdded()));
    // Reached after a failed write too, so that error is reported here, after the counts. EIO
    // stands in when no error number was kept, since strerror(0) would describe no error.
    if (!zip.close())
        return fail("cannot write archive " + positional[0] + ": " +
                    std::strerror(zip.archiveError() ? zip.archiveError() : EIO) + " (the old file stays)");
    return refused ? 1 : 0;
}

const Command kCommands[] = {
    {"zip", "ARCHIVE BASE LEVEL FILE... [--flatten] [--append] [--no-base]",
     "write the files into ARCHIVE with GZip under names relative to BASE ('-' for the archive's folder, "
     "--no-base for none); LEVEL 0-9 or 255; print the counts; exit 1 when a file is refused",
     cmdZip},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
