// ghtool subcommands over GIniFile.

#include <cstdint>
#include <cstdio>
#include <string>

#include "GIniFile.h"
#include "GString.h"
#include "GhTool.h"

namespace ghtool {
namespace {

enum class Kind { Int, Bool, Double, String };

bool parseKind(const std::string& option, Kind& kind)
{
    static const struct {
        const char* option;
        Kind kind;
    } kKinds[] = {{"--int", Kind::Int}, {"--bool", Kind::Bool}, {"--double", Kind::Double}, {"--string", Kind::String}};
    for (const auto& k : kKinds)
        if (option == k.option) {
            kind = k.kind;
            return true;
        }
    return false;
}

void printText(const GString& text)
{
    std::fwrite(text.data(), 1, static_cast<size_t>(text.length()), stdout);
    std::fputc('\n', stdout);
}

int cmdIniRead(const Args& args)
{
    Kind kind;
    if (args.size() != 5 || !parseKind(args[3], kind))
        return usage("ini-read");
    GIniFile ini(args[0].c_str());
    GString section = args[1].c_str();
    GString key = args[2].c_str();
    const std::string& def = args[4];
    long long i = 0;
    double d = 0;
    switch (kind) {
    case Kind::Int:
    case Kind::Bool:
        if (!parseInt(def, i) || i < INT32_MIN || i > INT32_MAX)
            return fail("DEFAULT must be an integer");
        if (kind == Kind::Int)
            std::printf("%d\n", ini.readInt(section, key, static_cast<int>(i)));
        else
            std::printf("%d\n", ini.readBool(section, key, i != 0) ? 1 : 0);
        return 0;
    case Kind::Double:
        if (!parseDouble(def, d))
            return fail("DEFAULT must be a number");
        std::printf("%.17g\n", ini.readDouble(section, key, d));
        return 0;
    case Kind::String:
        printText(ini.readString(section, key, def.c_str()));
        return 0;
    }
    return 2;
}

int cmdIniWrite(const Args& args)
{
    Kind kind;
    if (args.size() != 5 || !parseKind(args[3], kind))
        return usage("ini-write");
    GIniFile ini(args[0].c_str());
    GString section = args[1].c_str();
    GString key = args[2].c_str();
    const std::string& value = args[4];
    long long i = 0;
    double d = 0;
    bool ok = false;
    switch (kind) {
    case Kind::Int:
    case Kind::Bool:
        if (!parseInt(value, i) || i < INT32_MIN || i > INT32_MAX)
            return fail("V must be an integer");
        ok = kind == Kind::Int ? ini.writeInt(section, key, static_cast<int>(i)) : ini.writeBool(section, key, i != 0);
        break;
    case Kind::Double:
        if (!parseDouble(value, d))
            return fail("V must be a number");
        ok = ini.writeDouble(section, key, d);
        break;
    case Kind::String:
        ok = ini.writeString(section, key, value.c_str());
        break;
    }
    return ok ? 0 : fail("write refused or failed: " + args[0]);
}

int cmdIniKeys(const Args& args)
{
    if (args.size() != 2)
        return usage("ini-keys");
    GStringVector keys;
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
