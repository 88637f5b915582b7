// ghtool subcommands over one brush: its rendered tip step by step, the dabs
// of a stroke's segments, a segment's bounds, the dialog's preview, and the
// two shared helpers (scaled sampling, bounded edit reading).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BrushArgs.h"
#include "EditSampling.h"
#include "EffectDoubles.h"
#include "GhTool.h"
#include "Layer.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "VclGraphics.h"
#include "VclStdCtrls.h"

namespace ghtool {
namespace {

void printTip(const GH::Brush& brush)
{
    std::printf("name=\"%s\" size=%d maskSize=%d storedTipSize=%d\n", brush.name().c_str(), brush.size(),
                brush.tipSize(), brush.storedTipSize());
}

// Takes the mask as a square of tipSize() rows by tipSize() bytes without padding, one byte per
// pixel. The size and the pointer are read at the time of the call, so the file shows the mask as
// the last step or setter left it.
bool saveMask(const std::string& path, const GH::Brush& brush, std::string& error)
{
    GrayPlane plane;
    plane.width = plane.height = brush.tipSize();
    plane.bytes.assign(brush.getTip(), brush.getTip() + size_t(plane.width) * size_t(plane.width));
    return saveGrayPlane(path, plane, error);
}

// The setters of the record's fields by name; null for the fields the
// dialog does not show.
using Setter = void (*)(GH::Brush&, int);
// Exact, case-sensitive search through the table. An unknown name gives null, which cmdBrushTip
// turns into an error before anything is called.
Setter setterOf(const std::string& field)
{
    struct Entry {
        const char* name;
        Setter set;
    };
// The lambda captures nothing, so it converts to the plain function pointer that Setter is. The
// second macro argument is pasted as a member name, so a misspelt setter fails to compile.
#define GH_SETTER(name, call) {name, [](GH::Brush& b, int v) { b.call(v); }}
    static const Entry kSetters[] = {
        GH_SETTER("pressure", setPressure),         GH_SETTER("spray", setSpray),
        GH_SETTER("step", setStep),                 GH_SETTER("soft", setSoft),
        GH_SETTER("flat", setFlat),                 GH_SETTER("rotate", setRotate),
        GH_SETTER("hold", setHold),                 GH_SETTER("change", setChange),
        GH_SETTER("size", setSize),                 GH_SETTER("dots", setDots),
        GH_SETTER("dotRadius", setDotRadius),       GH_SETTER("dotHue", setDotHue),
        GH_SETTER("dotSat", setDotSat),             GH_SETTER("dotBright", setDotBright),
        GH_SETTER("fader", setFader),               GH_SETTER("smear", setSmear),
        GH_SETTER("dotHueMax", setDotHueMax),       GH_SETTER("dotSatMax", setDotSatMax),
        GH_SETTER("dotBrightMax", setDotBrightMax), GH_SETTER("orbitNum", setOrbitNum),
        GH_SETTER("orbitRadius", setOrbitRadius),   GH_SETTER("orbitRotSpeed", setOrbitRotSpeed),
        GH_SETTER("orbitSpeedGrow", setOrbitSpeedGrow), GH_SETTER("orbitGrowAm", setOrbitGrowAm),
        GH_SETTER("dotLinear", setDotLinear),       GH_SETTER("orbitsActive", setOrbitsActive),
        GH_SETTER("orbitsMiddle", setOrbitsMiddle), GH_SETTER("userTemplate", setUserTemplate),
    };
#undef GH_SETTER
    for (const Entry& e : kSetters)
        if (field == e.name)
            return e.set;
    return nullptr;
}

// Counts the listener's calls.
struct ListenerCount {
    int calls = 0;
    void onChanged(GH::Brush*) { ++calls; }
};

// brush-tip BRUSH [--upto STEP] [--set FIELD=VALUE]... [--name TEXT] OUT.pgm
int cmdBrushTip(const Args& args)
{
    std::size_t pos = 0;
    std::string error;
    std::unique_ptr<GH::Brush> brush = parseBrushArg(args, pos, error);
    // An empty error here means that the arguments do not form a brush at all, which calls for the
    // usage text; otherwise the message says what went wrong.
    if (!brush)
        return error.empty() ? usage("brush-tip") : fail(error);
    std::string upto;
    std::vector<std::string> sets;
    std::string name;
    // Kept apart from the text so that --name with an empty string still reaches setName.
    bool named = false;
    std::string out;
    // Goes on from where parseBrushArg left pos. Options may stand before or after OUT; a second
    // plain argument is a usage error.
    for (; pos < args.size(); ++pos) {
        if (args[pos] == "--upto" && pos + 1 < args.size())
            upto = args[++pos];
        else if (args[pos] == "--set" && pos + 1 < args.size())
            sets.push_back(args[++pos]);
        else if (args[pos] == "--name" && pos + 1 < args.size()) {
            name = args[++pos];
            named = true;
        } else if (out.empty())
            out = args[pos];
        else
            return usage("brush-tip");
    }
    if (out.empty())
        return usage("brush-tip");
    if (!upto.empty()) {
        static const char* const kSteps[] = {"scale", "flatten", "soften", "rotate"};
        // Index of the last step to run, with -1 for an unknown name.
        int last = -1;
        for (int i = 0; i < 4; ++i)
            if (upto == kSteps[i])
                last = i;
        if (last < 0)
            return fail("--upto takes scale, flatten, soften or rotate");
        // The steps add up in the order of kSteps, the named one included: "soften" gives last =
        // 2, so scaleTip, flattenTip and softenTip run and rotateTip does not.
        brush->scaleTip();
        if (last >= 1)
            brush->flattenTip();
        if (last >= 2)
            brush->softenTip();
        if (last >= 3)
            brush->rotateTip();
    }
    ListenerCount count;
    // Installed after the --upto steps, so that only calls caused from here on are counted.
    brush->setListener(new GFunctor1_void<ListenerCount, GH::Brush*>(&count, &ListenerCount::onChanged));
    // The settings were collected first and are applied here in command-line order, after the
    // --upto steps wherever that option stood on the line.
    for (const std::string& set : sets) {
        const auto eq = set.find('=');
        long long value = 0;
        // Splits at the first '=': "size=40" gives the setter of "size" and the text "40". Without
        // '=' the setter stays null and the next test stops there, before it uses eq + 1.
        const Setter setter = eq == std::string::npos ? nullptr : setterOf(set.substr(0, eq));
        // The value is parsed as long long and checked against the 32-bit limits, so that the cast
        // to int below cannot change it.
        if (!setter || !parseInt(set.substr(eq + 1), value) || value < INT32_MIN || value > INT32_MAX)
            return fail("--set takes FIELD=VALUE of a field the brush dialog shows, not " + set);
        // The count runs on over all settings, so the difference gives the calls caused by this
        // one setter; 0 means that it did not notify.
        const int before = count.calls;
        setter(*brush, int(value));
        std::printf("set %s listener=%d maskSize=%d\n", set.c_str(), count.calls - before, brush->tipSize());
    }
    // Done after the loop, so a notification from renaming does not show up in any "listener="
    // figure.
    if (named)
        brush->setName(name.c_str());
    printTip(*brush);
    return saveMask(out, *brush, error) ? 0 : fail(error);
}

// A brush that prints its dabs.
class PrintingBrush : public GH::Brush {
public:
    using GH::Brush::Brush;

protected:
    // Prints before it passes the unchanged arguments on to the base class, so the lines come in
    // the order of the dabs and the painting still takes place.
    void dab(GH::Layer* layer, int32_t x, int32_t y, uint8_t mode, bool paintEffect) override
    {
        std::printf("dab %d,%d\n", x, y);
        GH::Brush::dab(layer, x, y, mode, paintEffect);
    }
};

// Handed to parseBrushArg as its factory, so that the brush described by the arguments is built as
// a PrintingBrush and drawLine ends up in the printing dab.
GH::Brush* makePrinting(const GH::BrushParams& params, const uint8_t* tip, const GString& name)
{
    return new PrintingBrush(params, tip, name);
}

// brush-steps BRUSH X,Y X,Y [X,Y...]
int cmdBrushSteps(const Args& args)
{
    std::size_t pos = 0;
    std::string error;
    std::unique_ptr<GH::Brush> brush = parseBrushArg(args, pos, error, makePrinting);
    if (!brush)
        return fail(error);
    std::vector<GPoint> points;
    for (; pos < args.size(); ++pos) {
        GPoint p;
        if (!parsePoint(args[pos], p))
            return usage("brush-steps");
        points.push_back(p);
    }
    // A segment needs a start and an end, so n points give n - 1 segments.
    if (points.size() < 2)
        return usage("brush-steps");
    // Only a target for the strokes: its pixels are not written anywhere, the printed dabs are the
    // result.
    GH::Object object(GPoint(0, 0), GSize(64, 64), nullptr);
    // Called once and not per segment, because all points belong to a single stroke.
    brush->beginStroke();
    // Neighbouring segments share a point: three points give segment 0 from the first to the
    // second and segment 1 from the second to the third.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        std::printf("segment %zu\n", i);
        brush->drawLine(&object, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, GH::BrushDabPaint, false);
    }
    return 0;
}

// brush-bounds BRUSH X0,Y0 X1,Y1 [--margin M]
int cmdBrushBounds(const Args& args)
{
    std::size_t pos = 0;
    std::string error;
    std::unique_ptr<GH::Brush> brush = parseBrushArg(args, pos, error);
    if (!brush)
        return fail(error);
    std::vector<GPoint> points;
    // -1 stands for "no --margin". The option accepts no negative number, so the two cannot be
    // confused.
    long long margin = -1;
    for (; pos < args.size(); ++pos) {
        GPoint p;
        if (args[pos] == "--margin" && pos + 1 < args.size()) {
            if (!parseInt(args[++pos], margin) || margin < 0 || margin > 1000000)
                return fail("--margin takes 0 .. 1000000");
        } else if (parsePoint(args[pos], p))
            points.push_back(p);
        else
            return usage("brush-bounds");
    }
    if (points.size() != 2)
        return usage("brush-bounds");
    // Stays null without --margin, and segmentBounds then gets no effect. --margin 0 is a
    // different case: it passes an effect whose margin is 0.
    std::unique_ptr<doubles::EffectDouble> effect;
    if (margin >= 0) {
        effect = std::make_unique<doubles::EffectDouble>();
        effect->marginPixels = int(margin);
    }
    const ClipRect r = brush->segmentBounds(points[0], points[1], effect.get());
    std::printf("bounds=%d,%d,%d,%d\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

// brush-preview BRUSH OUT.ppm
int cmdBrushPreview(const Args& args)
{
    std::size_t pos = 0;
    std::string error;
    std::unique_ptr<GH::Brush> brush = parseBrushArg(args, pos, error);
    if (!brush)
        return fail(error);
    // Exactly one argument must be left, the output path, which is read as args[pos] at the end.
    if (pos + 1 != args.size())
        return usage("brush-preview");
    TBitmap bitmap;
    brush->drawPreview(&bitmap);
    // The smallest whole k for which 64 * k covers the mask: sizes 1 to 64 give 1, 65 to 128 give
    // 2, 129 gives 3. It is worked out here and not read back from drawPreview.
    std::printf("k=%d\n", (brush->tipSize() - 1) / 64 + 1);
    PixMapARGB32 map(GSize(bitmap.GetWidth(), bitmap.GetHeight()));
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        // Reads three bytes per pixel in the order blue, green, red, so drawPreview must leave a
        // 24-bit bitmap. Asking for each row by its number keeps the code independent of row
        // padding and of the order of rows in memory.
        const auto* row = static_cast<const uint8_t*>(bitmap.GetScanLine(y));
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            map.argb()[y * bitmap.GetWidth() + x] =
                0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return savePPM(args[pos], map, error) ? 0 : fail(error);
}

// sample-scaled IN.pgm SCALE M OUT.pgm
int cmdSampleScaled(const Args& args)
{
    if (args.size() != 4)
        return usage("sample-scaled");
    GrayPlane in;
    std::string error;
    if (!loadGrayPlane(args[0], in, error))
        return fail(error);
    // sampleScaled is given a single side length for the source, so a plane that is not square
    // would be read with the wrong row length.
    if (in.width != in.height || in.width < 1)
        return fail(args[0] + ": the image must be square");
    double scale = 0;
    long long m = 0;
    // Written as !(scale > 0) so that NaN is refused as well. The limit on m keeps the output at
    // 400,000,000 bytes or less.
    if (!parseDouble(args[1], scale) || !(scale > 0) || !parseInt(args[2], m) || m < 1 || m > 20000)
        return usage("sample-scaled");
    GrayPlane out;
    out.width = out.height = int(m);
    out.bytes.resize(size_t(m) * size_t(m));
    // x and y are pixels of the output; the sampler gets the scale and finds the matching place in
    // the source itself.
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x)
            out.bytes[size_t(y) * size_t(m) + size_t(x)] = GH::sampleScaled(x, y, scale, in.bytes.data(), in.width);
    return saveGrayPlane(args[3], out, error) ? 0 : fail(error);
}

// read-clamped TEXT MIN MAX FALLBACK [--typed]
int cmdReadClamped(const Args& args)
{
    if (args.size() != 4 && !(args.size() == 5 && args[4] == "--typed"))
        return usage("read-clamped");
    long long lo = 0, hi = 0, fallback = 0;
    if (!parseInt(args[1], lo) || !parseInt(args[2], hi) || !parseInt(args[3], fallback) || lo < INT32_MIN ||
        hi > INT32_MAX || fallback < INT32_MIN || fallback > INT32_MAX)
        return usage("read-clamped");
    TEdit edit(nullptr);
    edit.SetText(args[0].c_str());
    // --typed marks the text as modified, as if a user had entered it; without it the edit counts
    // as untouched.
    edit.SetModified(args.size() == 5);
    int value = 0;
    const bool modified = GH::readClampedInt(&edit, value, int(lo), int(hi), int(fallback));
    // The text is read after the call, so the line also shows whether readClampedInt rewrote the
    // edit. "modified" is its return value, not the flag of the edit.
    std::printf("value=%d text=\"%s\" modified=%d\n", value, edit.GetText().c_str(), modified ? 1 : 0);
    return 0;
}

// The names must match the strings that the handlers above pass to usage().
const Command kCommands[] = {
    {"brush-tip", "BRUSH [--upto scale|flatten|soften|rotate] [--set FIELD=VALUE]... [--name TEXT] OUT.pgm",
     "render a brush's tip (BRUSH: --template I [--data DIR] | --tip TIP.pgm, then FIELD=VALUE...), apply the "
     "setters and write the mask",
     cmdBrushTip},
    {"brush-steps", "BRUSH X,Y X,Y [X,Y...]", "the dabs of a stroke through the points: dab X,Y per dab",
     cmdBrushSteps},
    {"brush-bounds", "BRUSH X0,Y0 X1,Y1 [--margin M]", "the bounds of a segment between two brush centres",
     cmdBrushBounds},
    {"brush-preview", "BRUSH OUT.ppm", "the brush dialog's 64 x 64 preview of the mask", cmdBrushPreview},
    {"sample-scaled", "IN.pgm SCALE M OUT.pgm", "the M x M image of the scaled sampler over a square image",
     cmdSampleScaled},
    {"read-clamped", "TEXT MIN MAX FALLBACK [--typed]", "an edit holding TEXT read within bounds", cmdReadClamped},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
