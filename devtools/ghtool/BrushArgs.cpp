/*
 * Turns command line words into a brush. The record, tip bytes and name come either from a library
 * template or from a square gray image, and FIELD=VALUE words then overwrite single fields of the
 * record. Only after that is the tip size checked and the brush built, so an override is covered
 * by the check too. The caller's position moves along as words are consumed.
 */
#include "BrushArgs.h"

#include <vector>

#include "BrushSrv.h"
#include "GModule.h"
#include "PixelIO.h"

namespace ghtool {

// Splits at the first equals sign, so "size=12" sets index to that of size and value to 12. An
// unknown field or a number outside the int range gives false, and index may have changed by then.
bool parseFieldValue(const std::string& text, int& index, int& value)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    index = GH::BrushParams::fieldIndex(text.substr(0, eq).c_str());
    long long v = 0;
    if (index < 0 || !parseInt(text.substr(eq + 1), v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

std::unique_ptr<GH::Brush> parseBrushArg(const Args& args, std::size_t& pos, std::string& error, BrushMaker make)
{
    GH::BrushParams params;
    std::vector<uint8_t> tip;
    GString name;
    if (pos + 1 < args.size() && args[pos] == "--template") {
        long long index = 0;
        if (!parseInt(args[pos + 1], index)) {
            error = "--template takes an index, not " + args[pos + 1];
            return nullptr;
        }
        pos += 2;
        GFileName folder = getModuleFileName().getPath();
        if (pos + 1 < args.size() && args[pos] == "--data") {
            folder = args[pos + 1].c_str();
            pos += 2;
        }
        BrushSrv library;
        if (!library.load(folder)) {
            error = library.loadError().c_str();
            return nullptr;
        }
        if (index < 0 || index >= library.brushes().count()) {
            error = "no template " + std::to_string(index);
            return nullptr;
        }
        const GH::Brush* t = library.brushAt(int(index));
        params = t->params();
        // The bytes are copied because the template belongs to library, which is gone at the end
        // of this branch.
        tip.assign(t->storedTip(), t->storedTip() + size_t(t->storedTipSize()) * size_t(t->storedTipSize()));
        name = t->name();
    } else if (pos + 1 < args.size() && args[pos] == "--tip") {
        GrayPlane plane;
        if (!loadGrayPlane(args[pos + 1], plane, error))
            return nullptr;
        if (plane.width != plane.height || plane.width < 1) {
            error = args[pos + 1] + ": the tip must be square";
            return nullptr;
        }
        pos += 2;
        params.pressure = 100;
        params.step = 10;
        params.size = plane.width;
        params.dots = 1;
        params.orbitNum = 1;
        params.storedTipSize = plane.width;
        tip = plane.bytes;
        name = "tip";
    } else {
        error = "a brush is --template I [--data DIR] or --tip TIP.pgm";
        return nullptr;
    }
    // Stops at the first word that is not a valid field setting and leaves pos there for the
    // caller to read on.
    for (int index = 0, value = 0; pos < args.size() && parseFieldValue(args[pos], index, value); ++pos)
        params.field(index) = value;
    const int64_t side = params.storedTipSize;
    // A field word may have changed storedTipSize. For a 16 by 16 tip of 256 bytes, 8 passes with
    // 64, while 17 would need 289 and is refused. The 64-bit product cannot overflow for an int
    // side.
    if (side < 1 || size_t(side * side) > tip.size()) {
        error = "storedTipSize must lie in 1 .. the tip's side";
        return nullptr;
    }
    return std::unique_ptr<GH::Brush>(make ? make(params, tip.data(), name) : new GH::Brush(params, tip.data(), name));
}

}  // namespace ghtool
