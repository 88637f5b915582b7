// ghtool subcommands over GIniFile.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "GIniFile.h"
#include "GString.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// Reads, writes and lists entries of an ini file from the command line, with the value's type
// named by an option. Reading and writing share parseIniArgs, which turns the five arguments into
// an IniArgs; its Kind then selects the GIniFile method to call. The same typed text is the
// default when reading and the new value when writing. Listing the keys needs no type and takes
// its own short path.
enum class Kind { Int, Bool, Double, String };

bool parseKind(const std::string& option, Kind& kind)
{
    static const struct {
        const char* option;
        Kind kind;
    } kKinds[] = {{"--int", Kind::Int}, {"--bool", Kind::Bool}, {"--double", Kind::Double}, {"--string", Kind::String}};
    // kind is set only on a match, so an unknown option leaves the caller's value alone.
    for (const auto& k : kKinds)
        if (option == k.option) {
            kind = k.kind;
            return true;
        }
    return false;
}

void printText(const GString& text)
{
    // Written by length and not as a format string, so percent signs and embedded zero bytes come
    // out unchanged.
    std::fwrite(text.data(), 1, static_cast<size_t>(text.length()), stdout);
    std::fputc('\n', stdout);
}

// FILE SECTION KEY --KIND TEXT, with TEXT checked against the kind.
struct IniArgs {
    GString section;
    GString key;
    Kind kind = Kind::String;
    std::string text;
    // Carries the value for both Int and Bool. For Bool any nonzero number means true, so "--bool
    // 7" acts as 1.
    int integer = 0;
    double number = 0;
};

// 0 when parsed; otherwise the exit code, the reason printed.
int parseIniArgs(const Args& args, const char* command, IniArgs& out)
{
    // The count is tested first, which makes args[3] and the other indexed arguments valid from
    // here on.
    if (args.size() != 5 || !parseKind(args[3], out.kind))
        return usage(command);
    out.section = args[1].c_str();
    out.key = args[2].c_str();
    out.text = args[4];
    // Stays 0 for Double and String. For the integer kinds the range test makes the later cast to
    // int exact: 2147483647 passes and 2147483648 is refused.
    long long i = 0;
    if ((out.kind == Kind::Int || out.kind == Kind::Bool) &&
        (!parseInt(out.text, i) || i < INT32_MIN || i > INT32_MAX))
        return fail(args[3] + " needs an integer");
    if (out.kind == Kind::Double && !parseDouble(out.text, out.number))
        return fail(args[3] + " needs a number");
    out.integer = static_cast<int>(i);
    return 0;
}

int cmdIniRead(const Args& args)
{
    IniArgs a;
    if (int rc = parseIniArgs(args, "ini-read", a))
        return rc;
    GIniFile ini(args[0].c_str());
    switch (a.kind) {
    case Kind::Int:
        std::printf("%d\n", ini.readInt(a.section, a.key, a.integer));
        break;
    case Kind::Bool:
        std::printf("%d\n", ini.readBool(a.section, a.key, a.integer != 0) ? 1 : 0);
        break;
    case Kind::Double:
        // Seventeen significant digits are enough to restore a double exactly; 0.1 therefore
        // prints as 0.10000000000000001.
        std::printf("%.17g\n", ini.readDouble(a.section, a.key, a.number));
        break;
    case Kind::String:
        printText(ini.readString(a.section, a.key, a.text.c_str()));
        break;
    }
    return 0;
}

int cmdIniWrite(const Args& args)
{
    IniArgs a;
    if (int rc = parseIniArgs(args, "ini-write", a))
        return rc;
    GIniFile ini(args[0].c_str());
    bool ok = false;
    // Cleared before the write, so that an error left by an earlier call is not taken for the
    // cause of this one.
    errno = 0;
    switch (a.kind) {
    case Kind::Int:
        ok = ini.writeInt(a.section, a.key, a.integer);
        break;
    case Kind::Bool:
        ok = ini.writeBool(a.section, a.key, a.integer != 0);
        break;
    case Kind::Double:
        ok = ini.writeDouble(a.section, a.key, a.number);
        break;
    case Kind::String:
        ok = ini.writeString(a.section, a.key, a.text.c_str());
        break;
    }
    if (ok)
        return 0;
    // The cause as the profile layer left it in errno.
    const int cause = errno;
    // EINVAL is worded separately because it concerns the arguments and not the file. The code is
    // tested from a saved copy, since building the message may itself change errno.
    if (cause == EINVAL)
        return fail(args[0] + ": the section, key or value is refused");
    // If the write failed without setting errno, EIO stands in, so the message never gives
    // "Success" as its reason.
    return fail(args[0] + ": cannot write: " + std::strerror(cause ? cause : EIO));
}

int cmdIniKeys(const Args& args)
{
    if (args.size() != 2)
        return usage("ini-keys");
    GStringVector keys;
    // The temporary GIniFile lasts for this statement only; the keys stay in the local vector. If
    // none are delivered, nothing is printed and the exit code is 0.
    GIniFile(args[0].c_str()).getKeys(args[1].c_str(), keys);
    for (const GString& key : keys)
        printText(key);
    return 0;
}

const Command kCommands[] = {
    {"ini-read", "FILE SECTION KEY --int D | --bool D | --double D | --string D",
     "print the value GIniFile reads (integers decimal, booleans 1/0, doubles %.17g)", cmdIniRead},
    {"ini-write", "FILE SECTION KEY --int V | --bool V | --double V | --string V",
     "write a value with GIniFile; exit 1 when refused", cmdIniWrite},
    {"ini-keys", "FILE SECTION", "print the keys of a section in file order", cmdIniKeys},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
