// ghtool subcommands over file names, directory scans and file streams.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GDirScan.h"
#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "GStream.h"
#include "GString.h"
#include "GhTool.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

void printLine(const GString& s)
{
    // The length comes from the string and not from a closing NUL, so a GString with a NUL inside
    // would still be printed whole. The other commands print paths and names through here, one to
    // a line.
    std::fwrite(s.data(), 1, static_cast<size_t>(s.length()), stdout);
    std::fputc('\n', stdout);
}

int cmdStrWrite(const Args& args)
{
    if (args.size() != 2)
        return usage("str-write");
    // The stream form in memory first, then saved whole, so a full disk
    // leaves the old file as it was.
    const GString text(args[0].c_str());
    // Four bytes for the length and then the bytes of the text, with no closing NUL: "abc" needs a
    // block of 7 bytes, an empty text one of 4. The whole block is saved, so its size must match
    // the record exactly.
    std::vector<uint8_t> record(4 + std::size_t(text.length()));
    GMemStream out(record.data(), int(record.size()), GStream::AccessWrite);
    if (!text.write(out))
        return fail("cannot form the record of the text");
    std::string error;
    return writeWholeFile(args[1], record, error) ? 0 : fail(error);
}

int cmdTmpStreamHold(const Args& args)
{
    long long seconds = 0;
    if (args.size() != 1)
        return usage("tmpstream-hold");
    // The upper bound of an hour keeps a mistyped number from blocking the tool for days; 0
    // creates the stream and destroys it at once.
    if (!parseInt(args[0], seconds) || seconds < 0 || seconds > 3600)
        return fail("SECONDS must be a count from 0 to 3600");
    try {
        // The stream lives to the end of the try block, so the file is held through the sleep and
        // the destructor has run before the command returns 0.
        GTmpFileStream stream;
        printLine(stream.fileName());
        // Output to a pipe is buffered in blocks. Without the flush a waiting script would learn
        // the path only when the hold is over.
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } catch (const GExFileStreamError&) {
        return fail("cannot create a temporary file stream (temporary folder: '" +
                    std::string(getTempDir().c_str()) + "')");
    }
    return 0;
}

int cmdTmpClean(const Args& args)
{
    if (!args.empty())
        return usage("tmp-clean");
    GTmpFileStream::deleteStaleFiles();
    return 0;
}

int cmdDirScan(const Args& args)
{
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--skip-dots"))
        return usage("dirscan");
    // The constructor already stands on the first match, so hasEntry() is asked before the first
    // findNext(). A pattern without a match prints nothing and still returns 0.
    for (GDirScan scan(args[0].c_str(), args.size() == 2); scan.hasEntry(); scan.findNext())
        printLine(scan.fileName() + (scan.isDirectory() ? "/" : ""));
    return 0;
}

struct PathOp {
    const char* name;
    bool takesArg;
    // The path comes by value, so the set operations change their own copy and return it.
    // Operations with takesArg false get an empty arg and ignore it.
    GString (*run)(GFileName path, const GString& arg);
};

// cmdPath searches this table from the top by name. The lambdas capture nothing, as they must to
// become plain function pointers, and each has to return exactly GString, hence the return types
// written out.
const PathOp kPathOps[] = {
    {"path", false, [](GFileName p, const GString&) -> GString { return p.getPath(); }},
    {"name", false, [](GFileName p, const GString&) -> GString { return p.getName(true); }},
    {"name-noext", false, [](GFileName p, const GString&) -> GString { return p.getName(false); }},
    {"ext", false, [](GFileName p, const GString&) { return p.getExtension(); }},
    {"set-ext", true, [](GFileName p, const GString& a) -> GString { p.setExtension(a); return p; }},
    {"set-name", true, [](GFileName p, const GString& a) -> GString { p.setName(a, false); return p; }},
    {"set-name-keep", true, [](GFileName p, const GString& a) -> GString { p.setName(a, true); return p; }},
};

int cmdPath(const Args& args)
{
    if (args.size() < 2)
        return usage("path");
    for (const PathOp& op : kPathOps) {
        if (args[0] != op.name)
            continue;
        // The operation and the path make 2 arguments, an operand makes 3: "set-ext a.jpg png"
        // passes, "ext a.jpg png" gets the usage text.
        if (args.size() != (op.takesArg ? 3u : 2u))
            return usage("path");
        printLine(op.run(GFileName(args[1].c_str()), op.takesArg ? GString(args[2].c_str()) : GString()));
        return 0;
    }
    return fail("unknown path operation '" + args[0] +
                "' (path, name, name-noext, ext, set-ext, set-name, set-name-keep)");
}

const Command kCommands[] = {
    {"str-write", "TEXT FILE", "write GString's stream form of TEXT (length, then bytes) to FILE", cmdStrWrite},
    {"tmpstream-hold", "SECONDS",
     "create a GTmpFileStream, print its path, hold it open for SECONDS, then destroy it", cmdTmpStreamHold},
    {"tmp-clean", "", "delete the stale temporary files in the temporary folder", cmdTmpClean},
    {"dirscan", "PATTERN [--skip-dots]", "print each matching entry, folders with a trailing '/'", cmdDirScan},
    {"path", "OP PATH [ARG]",
     "print a GFileName operation's result; OP: path, name, name-noext, ext, set-ext EXT, set-name NAME, "
     "set-name-keep NAME",
     cmdPath},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
