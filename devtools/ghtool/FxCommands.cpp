// ghtool subcommands over the effect library: run an effect on a picture,
// list its parameters, list the factory's effects and write a descriptor
// table. --data DIR names the program folder (default ghtool's own folder),
// which is current while an effect is constructed.

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EffectParamTable.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GException.h"
#include "GModule.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// The options shared by fx and fx-params, and the positional arguments.
struct FxOptions {
    // Stays false unless --rect parsed; runFx then works on the whole source picture.
    bool hasRect = false;
    ClipRect rect;
    // An empty string means the option was not given, so an option passed with an empty value
    // counts as absent.
    std::string mask, target, table, data;
    // -1 goes to createEffect when no --preset is given; cmdFxList passes the same value for its
    // probes.
    int preset = -1;
    // Order matters for a repeated key: prepareEffect applies the pairs front to back, so the last
    // one stands.
    std::vector<std::pair<std::string, std::string>> values;  // KEY=VALUE in order
    std::vector<std::string> positional;
};

// false with a reason for an option without its value or a bad value. The
// first `positionals` plain arguments are positional even when they hold a
// '=' (a file name may); later ones with a '=' are KEY=VALUE pairs.
bool parseOptions(const Args& args, std::size_t positionals, FxOptions& o, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--rect" || a == "--mask" || a == "--target" || a == "--preset" ||
                                a == "--table" || a == "--data";
        // The argument after such an option is its value whatever it looks like, so "--mask
        // --rect" names a mask called "--rect". An option given twice keeps the later value.
        if (takesValue) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--rect") {
                if (!parseRect(v, o.rect)) {
                    error = "--rect wants L,T,R,B, not '" + v + "'";
                    return false;
                }
                o.hasRect = true;
            } else if (a == "--preset") {
                long long n = 0;
                // parseInt yields a long long, so the range is checked here before the narrowing
                // to int below. Negative presets pass.
                if (!parseInt(v, n) || n < INT32_MIN || n > INT32_MAX) {
                    error = "--preset wants an integer, not '" + v + "'";
                    return false;
                }
                o.preset = int(n);
            } else {
                (a == "--mask" ? o.mask : a == "--target" ? o.target : a == "--table" ? o.table : o.data) = v;
            }
        } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            // Only arguments longer than two characters that start with "--" get here; a lone "--"
            // or "-x" falls through to the plain arguments.
            error = "unknown option " + a;
            return false;
        } else if (o.positional.size() >= positionals && a.find('=') != std::string::npos && a.find('=') > 0) {
            // The split is at the first '=', so the value may hold more of them: "k=a=b" gives key
            // "k" and value "a=b". An argument that starts with '=' has no key and becomes
            // positional instead.
            const std::size_t eq = a.find('=');
            o.values.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else {
            // Surplus plain arguments are collected too, not refused; each command compares the
            // count with what it needs and shows its usage.
            o.positional.push_back(a);
        }
    }
    return true;
}

GFileName programFolder(const std::string& data)
{
    if (data.empty())
        return getModuleFileName().getPath();
    // The folder is made to end in '/', so "data" and "data/" give the same result.
    GFileName folder(data.c_str());
    if (folder.right(1) != "/")
        folder += "/";
    return folder;
}

bool parseId(const std::string& text, EffectId& id)
{
    // Ids run from 0 to 255, the same range cmdFxList walks. id is left untouched on failure.
    long long v = 0;
    if (!parseInt(text, v) || v < 0 || v > 255)
        return false;
    id = EffectId(v);
    return true;
}

// Decimal, or 0x-hex as a 32-bit pattern.
bool parseInt32(const std::string& text, bool isUnsigned, uint32_t& out)
{
    // Needed because strtoll reads an empty text as 0 with no error and with end at the
    // terminator, which the checks below would accept.
    if (text.empty())
        return false;
    char* end = nullptr;
    // The strto functions set errno on overflow but never clear it, so an old value would look
    // like a failure here.
    errno = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Hex ignores isUnsigned: the digits are a bit pattern, so 0xFFFFFFFF is accepted for a
        // signed parameter and becomes -1 there.
        const unsigned long long v = std::strtoull(text.c_str() + 2, &end, 16);
        // strtoull itself skips blanks and takes a sign, so the isxdigit test on the first
        // character after the prefix is what refuses "0x+5".
        if (*end || errno || v > 0xFFFFFFFFull || !std::isxdigit(uint8_t(text[2])))
            return false;
        out = uint32_t(v);
        return true;
    }
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end || errno)
        return false;
    // The limits depend on the target type: 3000000000 passes as unsigned and fails as signed, -1
    // the other way round.
    if (isUnsigned ? (v < 0 || v > 0xFFFFFFFFll) : (v < INT32_MIN || v > INT32_MAX))
        return false;
    // A negative number is stored modulo 2^32, so -1 becomes 0xFFFFFFFF; setValue's signed case
    // casts it back through int32_t.
    out = uint32_t(int64_t(v));
    return true;
}

bool parseReal(const std::string& text, double& out)
{
    return parseDouble(text, out);
}

// The elements of an array value: comma-separated text, or @FILE of
// little-endian elements of elementSize bytes. count must match.
template <typename T, typename Parse>
bool arrayValues(const std::string& text, int count, std::size_t elementSize, Parse parse, std::vector<T>& out,
                 std::string& error)
{
    // After a failure out may hold the elements read so far, so callers must use it only when the
    // result is true.
    out.clear();
    if (!text.empty() && text[0] == '@') {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(text.substr(1), bytes, error))
            return false;
        // The exact size is required before any copy, which keeps the loop below inside the
        // buffer: 3 elements of 4 bytes need a file of 12 bytes.
        if (bytes.size() != std::size_t(count) * elementSize) {
            error = text.substr(1) + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                    std::to_string(count) + " elements of " + std::to_string(elementSize);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            T v;
            // elementSize must equal sizeof(T), as it does for the int, unsigned, char and double
            // callers. The bytes are copied as they are, so parse and its range checks are not
            // applied to a file, and the host must be little-endian.
            std::memcpy(&v, bytes.data() + std::size_t(i) * elementSize, elementSize);
            out.push_back(v);
        }
        return true;
    }
    for (const std::string& part : splitText(text, ',')) {
        T v;
        if (!parse(part, v)) {
            error = "'" + part + "' does not parse";
            return false;
        }
        out.push_back(v);
    }
    // The count is checked once the whole list is parsed, so a bad element is reported before a
    // wrong length.
    if (int(out.size()) != count) {
        error = std::to_string(out.size()) + " values for an array of " + std::to_string(count);
        return false;
    }
    return true;
}

template <class C>
int countOf(const GParam* p)
{
    // The cast is unchecked: p->type() must already have been tested to match C, as the switches
    // in setValue and typeAndValue do.
    return static_cast<const C*>(p)->count();
}

// Replaces the parameter of the key in the set by the value read by the
// parameter's type.
bool setValue(GParamSet& set, const std::string& key, const std::string& text, std::string& error)
{
    const GString name(key.c_str());
    // The key must already be in the set, because the existing parameter supplies both the type to
    // parse and the element count to match. A set filled by exportParams has them.
    const GParam* p = set.param(name);
    if (!p) {
        error = "unknown key '" + key + "'";
        return false;
    }
    // Prefix for the reasons below. A case that cannot read its text leaves the reason in error
    // and breaks out of the switch, and the end of the function joins the two.
    const std::string what = "value '" + text + "' for " + key + ": ";
    switch (p->type()) {
    case GParamType::Int: {
        std::vector<int> v;
        if (!arrayValues<int>(text, countOf<GParamInt>(p), 4,
                              [](const std::string& s, int& x) {
                                  uint32_t u = 0;
                                  if (!parseInt32(s, false, u))
                                      return false;
                                  // Turns the 32-bit pattern back into a signed number, so both
                                  // "-1" and "0xFFFFFFFF" give -1.
                                  x = int(int32_t(u));
                                  return true;
                              },
                              v, error))
            break;
        return set.setIntArray(name, v.data(), int(v.size()));
    }
    case GParamType::UInt: {
        std::vector<unsigned> v;
        if (!arrayValues<unsigned>(text, countOf<GParamUInt>(p), 4,
                                   [](const std::string& s, unsigned& x) {
                                       uint32_t u = 0;
                                       if (!parseInt32(s, true, u))
                                           return false;
                                       x = u;
                                       return true;
                                   },
                                   v, error))
            break;
        return set.setUIntArray(name, v.data(), int(v.size()));
    }
    case GParamType::UChar: {
        std::vector<char> v;
        if (!arrayValues<char>(text, countOf<GParamUChar>(p), 1,
                               [](const std::string& s, char& x) {
                                   uint32_t u = 0;
                                   // parseInt32 allows the full 32-bit range, so the byte limit is
                                   // enforced here.
                                   if (!parseInt32(s, true, u) || u > 255)
                                       return false;
                                   // The elements are stored as char, which may be signed: 200 can
                                   // be held as -56. typeAndValue goes back through uint8_t and
                                   // prints 200 again.
                                   x = char(uint8_t(u));
                                   return true;
                               },
                               v, error))
            break;
        return set.setUCharArray(name, v.data(), int(v.size()));
    }
    case GParamType::Double: {
        std::vector<double> v;
        if (!arrayValues<double>(text, countOf<GParamDouble>(p), 8, parseReal, v, error))
            break;
        return set.setDoubleArray(name, v.data(), int(v.size()));
    }
    case GParamType::Float: {
        // A float is a single number: the text is not split at commas and a leading '@' does not
        // name a file, unlike the array types above.
        double d = 0;
        if (!parseReal(text, d)) {
            error = "not a number";
            break;
        }
        return set.setFloat(name, float(d));
    }
    case GParamType::Bool: {
        if (text == "1" || text == "true")
            return set.setBool(name, true);
        if (text == "0" || text == "false")
            return set.setBool(name, false);
        error = "not 0, 1, true or false";
        break;
    }
    // The text is taken whole, commas and a leading '@' included, and "KEY=" sets an empty string.
    case GParamType::String: return set.setString(name, GString(text.c_str()));
    default: error = "a parameter of type " + std::string(p->typeName().c_str()) + " cannot be set"; break;
    }
    // Reached only by a break; the cases that call a setter return its answer directly.
    error = what + error;
    return false;
}

template <class C, typename Print>
std::string joinValues(const GParam* p, Print print)
{
    // The same unchecked cast as in countOf. A count of 0 gives an empty text, and the commas
    // match the list form that arrayValues reads.
    const C* c = static_cast<const C*>(p);
    std::string text;
    for (int i = 0; i < c->count(); ++i) {
        if (i)
            text += ",";
        text += print(c->values()[i]);
    }
    return text;
}

std::string printFloat(double v, int digits)
{
    // Large enough for the 17 digits used at most here, with sign, point and exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// "TYPE VALUE" of one parameter; a count other than 1 makes it an array.
std::string typeAndValue(const GParam* p)
{
    auto asInt = [](int v) { return std::to_string(v); };
    auto asUInt = [](unsigned v) { return std::to_string(v); };
    switch (p->type()) {
    case GParamType::Int:
        return (countOf<GParamInt>(p) == 1 ? "int " : "int[] ") + joinValues<GParamInt>(p, asInt);
    case GParamType::UInt:
        return (countOf<GParamUInt>(p) == 1 ? "uint " : "uint[] ") + joinValues<GParamUInt>(p, asUInt);
    case GParamType::UChar:
        // Bytes are labelled as an array even when there is just one.
        return "uchar[] " + joinValues<GParamUChar>(p, [](char v) { return std::to_string(unsigned(uint8_t(v))); });
    case GParamType::Double:
        // 17 significant digits are enough to read back the same double, at the price of texts
        // such as 0.10000000000000001 for 0.1.
        return (countOf<GParamDouble>(p) == 1 ? "double " : "double[] ") +
               joinValues<GParamDouble>(p, [](double v) { return printFloat(v, 17); });
    case GParamType::Float:
        // 9 significant digits do the same for a float; 0.1f prints as 0.100000001.
        return "float " + joinValues<GParamFloat>(p, [](float v) { return printFloat(v, 9); });
    case GParamType::Bool:
        return "bool " + joinValues<GParamBool>(p, [](bool v) { return std::string(v ? "1" : "0"); });
    case GParamType::String:
        return "string " + joinValues<GParamString>(p, [](const GString& v) { return std::string(v.c_str()); });
    // A type without a case here prints its name alone, with no value.
    default: return std::string(p->typeName().c_str());
    }
}

// The effect made by the service with the shared steps: the preset, the
// table's bytes applied, the KEY=VALUE pairs imported. Null after a
// failure, whose exit code is in code.
std::unique_ptr<GH::Effect> prepareEffect(GH::EffectSrv& srv, EffectId id, const FxOptions& o, int& code)
{
    // Set to failure up front so that each early return below carries it; only the last step
    // clears it.
    code = 1;
    std::unique_ptr<GH::Effect> effect(srv.createEffect(id, o.preset));
    if (!effect) {
        fail("effect " + std::to_string(id) + " names no effect");
        return nullptr;
    }
    std::string error;
    // The table comes before the pairs: the pairs edit parameters exported after the table took
    // effect, so KEY=VALUE overrides what the file says.
    if (!o.table.empty()) {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(o.table, bytes, error)) {
            fail(error);
            return nullptr;
        }
        EffectParamTable* table = effect->paramTable();
        if (!table) {
            fail("effect " + std::to_string(id) + " has no parameter table");
            return nullptr;
        }
        // The copy below overwrites the effect's own table in place, so the file must have exactly
        // its size. A file written by fx-table for the same effect fits.
        if (bytes.size() != table->size()) {
            fail(o.table + " holds " + std::to_string(bytes.size()) + " bytes, the table of effect " +
                 std::to_string(id) + " " + std::to_string(table->size()));
            return nullptr;
        }
        std::memcpy(table->data(), bytes.data(), bytes.size());
        effect->applyParamTable();
    }
    if (!o.values.empty()) {
        // The pairs edit a full export, so parameters not named keep their current values. The
        // import happens only after every pair was accepted.
        GParamSet params;
        effect->exportParams(params);
        for (const auto& kv : o.values)
            if (!setValue(params, kv.first, kv.second, error)) {
                fail(error);
                return nullptr;
            }
        effect->importParams(params);
    }
    code = 0;
    return effect;
}

std::unique_ptr<GH::EffectSrv> makeService(const std::string& data)
{
    std::size_t count = 0;
    // This call fills count, so it must be a statement of its own: the evaluation order of
    // constructor arguments is not fixed.
    const GH::EffectClass* rows = fx::effectClasses(count);
    return std::unique_ptr<GH::EffectSrv>(new GH::EffectSrv(programFolder(data), rows, count));
}

int runFx(const Args& args)
{
    FxOptions o;
    std::string error;
    EffectId id = 0;
    if (!parseOptions(args, 3, o, error))
        return fail(error);
    // Wrong argument counts and bad ids both end in the usage text, while option errors above give
    // their own reason.
    if (o.positional.size() != 3 || !parseId(o.positional[0], id))
        return usage("fx");
    std::unique_ptr<PixMapARGB32> source = loadPixMap(o.positional[1], error);
    if (!source)
        return fail(error);
    // The target is always a separate picture, so the effect can read the unchanged source while
    // it writes the result.
    std::unique_ptr<PixMapARGB32> target = o.target.empty() ? std::make_unique<PixMapARGB32>(*source)
                                                            : loadPixMap(o.target, error);
    if (!target)
        return fail(error);
    std::unique_ptr<PixChannel> mask;
    if (!o.mask.empty()) {
        GrayPlane plane;
        if (!loadGrayPlane(o.mask, plane, error))
            return fail(error);
        // Source and mask must agree in size before the mask is built from the plane's dimensions.
        if (plane.width != source->width() || plane.height != source->height())
            return fail("mask " + o.mask + " is " + std::to_string(plane.width) + "x" + std::to_string(plane.height) +
                        ", the picture " + std::to_string(source->width()) + "x" + std::to_string(source->height()));
        mask = std::make_unique<PixChannel>(GSize(plane.width, plane.height));
        // One block copy, which relies on GrayPlane and PixChannel laying out their rows alike.
        std::memcpy(mask->pixels(), plane.bytes.data(), plane.bytes.size());
    }
    // Declared before the effect, so the effect is destroyed first and the service outlives it.
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    int code = 0;
    std::unique_ptr<GH::Effect> effect = prepareEffect(*srv, id, o, code);
    if (!effect)
        return code;
    const ClipRect rect = o.hasRect ? o.rect : ClipRect(source->size());
    // mask.get() is null when no --mask was given. A false answer ends the command before OUT is
    // written.
    if (!effect->apply(rect, *target, *source, mask.get()))
        return fail("effect " + std::to_string(id) + " answered false");
    effect->endProgress();
    return savePixMap(o.positional[2], *target, error) ? 0 : fail(error);
}

int cmdFx(const Args& args)
{
    // By the time the handler runs, runFx has unwound and released its pictures. Other exception
    // types pass through.
    try {
        return runFx(args);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the pictures");
    }
}

int cmdFxParams(const Args& args)
{
    FxOptions o;
    std::string error;
    EffectId id = 0;
    if (!parseOptions(args, 1, o, error))
        return fail(error);
    // The shared parser also accepts the picture options, which mean nothing here, so they are
    // refused by hand.
    if (o.positional.size() != 1 || !parseId(o.positional[0], id) || o.hasRect || !o.mask.empty() ||
        !o.target.empty())
        return usage("fx-params");
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    int code = 0;
    std::unique_ptr<GH::Effect> effect = prepareEffect(*srv, id, o, code);
    if (!effect)
        return code;
    GParamSet params;
    // Exported afresh from the effect, not taken from the set edited in prepareEffect, so the
    // output shows what the effect holds after the import.
    effect->exportParams(params);
    std::printf("neutral=%d\n", effect->isNeutral() ? 1 : 0);
    const GStringVector names = params.namesInOrder();
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("%s %s\n", names[i].c_str(), typeAndValue(params.param(names[i])).c_str());
    return 0;
}

int cmdFxList(const Args& args)
{
    FxOptions o;
    std::string error;
    if (!parseOptions(args, 0, o, error))
        return fail(error);
    if (!o.positional.empty() || !o.values.empty())
        return usage("fx-list");
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    // Tries each id that parseId would accept; ids for which no effect is made are skipped without
    // a message.
    for (int id = 0; id < 256; ++id) {
        std::unique_ptr<GH::Effect> effect(srv->createEffect(EffectId(id), -1));
        if (!effect)
            continue;
        std::string place = "-";
        // Places count from 1, so the first menu entry prints 1; "-" stays for an effect outside
        // the menu. There is no early exit, so an id listed twice shows its last place.
        for (int i = 0; i < srv->menuEffects.count(); ++i)
            if (srv->menuEffects[std::size_t(i)] == id)
                place = std::to_string(i + 1);
        std::printf("%d\t%d\t%s\t%d\t%d\t%s\n", id, int(effect->group()), place.c_str(), effect->isHidden() ? 1 : 0,
                    effect->hasParams() ? 1 : 0, effect->name().c_str());
    }
    return 0;
}

int cmdFxTable(const Args& args)
{
    FxOptions o;
    std::string error;
    EffectId id = 0;
    if (!parseOptions(args, 2, o, error))
        return fail(error);
    // KEY=VALUE pairs are refused because this command never imports parameters; the table is
    // written as createEffect left it.
    if (o.positional.size() != 2 || !parseId(o.positional[0], id) || !o.values.empty())
        return usage("fx-table");
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    std::unique_ptr<GH::Effect> effect(srv->createEffect(id, o.preset));
    if (!effect)
        return fail("effect " + std::to_string(id) + " names no effect");
    // The effect must stay alive until the bytes are copied out; the pointer is not freed here.
    const EffectParamTable* table = effect->paramTable();
    if (!table)
        return fail("effect " + std::to_string(id) + " has no parameter table");
    const std::vector<uint8_t> bytes(table->data(), table->data() + table->size());
    return writeWholeFile(o.positional[1], bytes, error) ? 0 : fail(error);
}

// The handlers pass these same names to usage(), so renaming a command means changing its handler
// too.
const Command kCommands[] = {
    {"fx",
     "ID IN OUT [--rect L,T,R,B] [--mask M.pgm] [--target T] [--preset N] [--table T.bin] [--data DIR] "
     "[KEY=VALUE ...]",
     "apply effect ID to IN (target a copy of IN or of T); OUT is PAM, or PPM when named .ppm", cmdFx},
    {"fx-params", "ID [--preset N] [--table T.bin] [--data DIR] [KEY=VALUE ...]",
     "print neutral=0|1 and KEY TYPE VALUE for every parameter of effect ID", cmdFxParams},
    {"fx-list", "[--data DIR]", "id, group, menu place, hidden, parameters and name of every effect", cmdFxList},
    {"fx-table", "ID OUT.bin [--data DIR]", "write the parameter table of effect ID", cmdFxTable},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace

// Opens the file-local setValue to other sources, with its rules: the key must already be in the
// set and an array must keep its count.
bool setEffectParam(GParamSet& set, const std::string& key, const std::string& text, std::string& error)
{
    return setValue(set, key, text, error);
}

std::string effectParamLines(const GParamSet& params, const std::string& prefix)
{
    // One line per parameter, in the format fx-params prints but with the prefix in front of the
    // key. An empty set gives an empty string.
    std::string out;
    const GStringVector names = params.namesInOrder();
    for (std::size_t i = 0; i < names.size(); ++i)
        out += prefix + names[i].c_str() + " " + typeAndValue(params.param(names[i])) + "\n";
    return out;
}

GH::EffectSrv* newEffectService(const std::string& data)
{
    // release() hands the service over, so the caller must delete it. An empty data selects the
    // module's own folder.
    return makeService(data).release();
}

}  // namespace ghtool
