// ghtool bevel-presets: the presets of the bevel effect in a preset file,
// through the list class the bevel panel uses: loaded, changed (a preset
// added from an effect with its defaults and the given parameters, or one
// deleted, then saved as the panel's buttons do) and listed one a line.

#include <cstdio>
#include <string>

#include "BevelPresets.h"
#include "FxHighlight.h"
#include "GParamSet.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// NAME<TAB>USERDEFINED<TAB>EDGE<TAB>the ten integers in file order.
void printPreset(const BevelPresets::Record& record)
{
    std::string values;
    for (int i = 0; i < BevelPresets::kValues; ++i)
        values += (i ? "," : "") + std::to_string(record.value(i));
    std::printf("%s\t%d\t%d\t%s\n", record.name().c_str(), record.userdefined() ? 1 : 0, record.edge() ? 1 : 0,
                values.c_str());
}

int cmdBevelPresets(const Args& args)
{
    const bool del = args.size() == 3 && args[1] == "--delete";
    const bool add = args.size() >= 3 && args[1] == "--add";
    if (args.size() != 1 && !del && !add)
        return usage("bevel-presets");
    BevelPresets list(GFileName(args[0].c_str()));
    list.loadPresets();
    bool saved = true;
    if (del) {
        long long index = 0;
        if (!parseInt(args[2], index) || index < INT32_MIN || index > INT32_MAX)
            return fail("--delete wants an index, not '" + args[2] + "'");
        saved = list.deletePreset(int(index));
    } else if (add) {
        FxHighlight fx;
        GParamSet params;
        fx.exportParams(params);
        std::string error;
        for (std::size_t i = 3; i < args.size(); ++i) {
            const std::size_t eq = args[i].find('=');
            if (eq == std::string::npos || eq == 0)
                return fail("--add wants KEY=VALUE, not '" + args[i] + "'");
            if (!setEffectParam(params, args[i].substr(0, eq), args[i].substr(eq + 1), error))
                return fail(error);
        }
        fx.importParams(params);
        saved = list.addPreset(GString(args[2].c_str()), fx);
    }
    if (!saved)
        return fail("cannot save " + args[0]);
    for (const BevelPresets::Record& record : list.presets)
        printPreset(record);
    return 0;
}

const Command kCommands[] = {
    {"bevel-presets", "FILE [--add NAME KEY=VALUE... | --delete INDEX]",
     "list the presets of a bevel preset file (NAME, USERDEFINED, EDGE, the ten integers a line), after adding "
     "or deleting one and saving",
     cmdBevelPresets},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
