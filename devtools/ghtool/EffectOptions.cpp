/*
 * Reads the command words of the effect commands and carries their KEY=VALUE pairs into an effect.
 * walkOptions passes each option to the caller's callback, where optionNumber and addKeyValue can
 * check and store the value; importEffectParams then takes the collected pairs. Failures come back
 * as false with a message in error, and nothing is printed here.
 */
#include "EffectOptions.h"

#include <algorithm>

#include "EffectModel.h"
#include "GParamSet.h"

namespace ghtool {

bool walkOptions(const Args& args, const std::vector<std::string>& flags, std::vector<std::string>& positional,
                 const std::function<bool(const std::string& name, const std::string& value, std::string& error)>& option,
                 std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            if (!option(a, std::string(), error))
                return false;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // The next word is taken whatever it looks like, so a value may itself begin with "--".
        if (!option(a, args[++i], error))
            return false;
    }
    return true;
}

bool optionNumber(const std::string& name, const std::string& value, long long lo, long long hi, int& out,
                  std::string& error)
{
    long long n = 0;
    if (!parseInt(value, n) || n < lo || n > hi) {
        error = name + " wants a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out = int(n);
    return true;
}

bool addKeyValue(const std::string& name, const std::string& value, KeyValues& out, std::string& error)
{
    // Only the first '=' divides: "a=b=c" gives the key "a" and the value "b=c", and "a=" gives an
    // empty value.
    const std::size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = name + " wants KEY=VALUE";
        return false;
    }
    out.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    return true;
}

bool importEffectParams(GH::Effect& effect, const KeyValues& params, std::string& error)
{
    if (params.empty())
        return true;
    GParamSet set;
    effect.exportParams(set);
    for (const auto& kv : params)
        if (!setEffectParam(set, kv.first, kv.second, error))
            return false;
    effect.importParams(set);
    return true;
}

}  // namespace ghtool
