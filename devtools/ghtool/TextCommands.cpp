// ghtool subcommands over fonts and text: the font list, what a face name
// resolves to, a text rendered and measured.

#include <cstdio>
#include <cstring>
#include <string>

#include "GhTool.h"
#include "PixelIO.h"
#include "PlatFont.h"
#include "PlatText.h"

namespace ghtool {
namespace {

// FACE HEIGHT TEXT ... [--bold] [--italic]: the flags may stand anywhere after
// the fixed arguments.
bool takeStyleFlags(const Args& args, std::size_t fixed, bool& bold, bool& italic)
{
    if (args.size() < fixed)
        return false;
    for (std::size_t i = fixed; i < args.size(); ++i) {
        if (args[i] == "--bold")
            bold = true;
        else if (args[i] == "--italic")
            italic = true;
        else
            return false;
    }
    return true;
}

bool noFonts()
{
    return plat::fontFaces().empty();
}

int cmdFontList(const Args& args)
{
    if (!args.empty())
        return usage("font-list");
    if (noFonts())
        return fail("no admitted font file could be read");
    for (const std::string& name : plat::fontFamilyList())
        std::printf("%s\n", name.c_str());
    return 0;
}

int cmdFontResolve(const Args& args)
{
    bool bold = false, italic = false;
    if (!takeStyleFlags(args, 1, bold, italic))
        return usage("font-resolve");
    if (noFonts())
        return fail("no admitted font file could be read");
    const plat::FaceChoice choice = plat::resolveFace(args[0], bold, italic);
    std::string synthetic;
    if (choice.syntheticBold)
        synthetic = "bold";
    if (choice.syntheticItalic)
        synthetic += synthetic.empty() ? "italic" : ",italic";
    std::printf("%s\nface=%s synthetic=%s\n", choice.face->path.c_str(), choice.faceName.c_str(),
                synthetic.empty() ? "none" : synthetic.c_str());
    return 0;
}

int cmdTextRender(const Args& args)
{
    bool bold = false, italic = false;
    long long height = 0;
    if (!takeStyleFlags(args, 4, bold, italic))
        return usage("text-render");
    if (!parseInt(args[1], height) || height < -100000 || height > 100000)
        return fail("HEIGHT must be an integer from -100000 to 100000");
    if (noFonts())
        return fail("no admitted font file could be read");
    const plat::FaceChoice choice = plat::resolveFace(args[0], bold, italic);
    const plat::FaceUnits units = plat::faceUnits(*choice.face);
    const int ppem = plat::ppemForHeight(static_cast<LONG>(height), units);
    auto font = plat::fontInstance(choice, ppem, ppem);
    if (!font)
        return fail("cannot open " + choice.face->path);
    const std::string& text = args[2];
    plat::GlyphRun run;
    plat::layoutText(*font, text.data(), text.size(), run);
    const plat::FontMetrics& m = font->metrics();
    const int w = run.advance, h = m.height;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
    const plat::TextSurface surface{pixels.data(), w, h, static_cast<std::ptrdiff_t>(w) * 4, 4};
    plat::drawGlyphRun(surface, plat::TextBox{0, 0, w, h}, run, 0, m.ascent, plat::TextColour{0, 0, 0});
    GrayPlane plane;
    plane.width = w;
    plane.height = h;
    plane.bytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < plane.bytes.size(); ++i)
        plane.bytes[i] = pixels[i * 4];
    std::string error;
    if (!saveGrayPlane(args[3], plane, error))
        return fail(error);
    std::printf("extent=%d,%d ascent=%d descent=%d leading=%d\n", w, h, m.ascent, m.descent,
                m.internalLeading);
    return 0;
}

// The metrics text-render prints, for many heights in one run.
int cmdFontMetrics(const Args& args)
{
    bool bold = false, italic = false;
    std::size_t fixed = 1;
    while (fixed < args.size() && args[fixed].rfind("--", 0) != 0)
        ++fixed;
    if (fixed < 2 || !takeStyleFlags(args, fixed, bold, italic))
        return usage("font-metrics");
    if (noFonts())
        return fail("no admitted font file could be read");
    const plat::FaceChoice choice = plat::resolveFace(args[0], bold, italic);
    const plat::FaceUnits units = plat::faceUnits(*choice.face);
    for (std::size_t i = 1; i < fixed; ++i) {
        long long height = 0;
        if (!parseInt(args[i], height) || height < -100000 || height > 100000)
            return fail("HEIGHT must be an integer from -100000 to 100000");
        const int ppem = plat::ppemForHeight(static_cast<LONG>(height), units);
        const plat::FontMetrics m = plat::metricsFor(units, ppem, ppem);
        std::printf("height=%lld ppem=%d ascent=%d descent=%d leading=%d\n", height, ppem, m.ascent,
                    m.descent, m.internalLeading);
    }
    return 0;
}

const Command kCommands[] = {
    {"font-list", "", "the screen font list: the admitted families and the face-name aliases, one a line, sorted",
     cmdFontList},
    {"font-resolve", "FACE [--bold] [--italic]",
     "the font file a LOGFONT of that face resolves to, then the face name and what is synthesised",
     cmdFontResolve},
    {"font-metrics", "FACE HEIGHT... [--bold] [--italic]",
     "for each LOGFONT height: height=H ppem=P ascent=A descent=D leading=L", cmdFontMetrics},
    {"text-render", "FACE HEIGHT TEXT OUT.pgm [--bold] [--italic]",
     "TEXT black on white at the reference point (0, 0), top-aligned, in a bitmap of its extent; writes the "
     "blue channel and prints extent=W,H ascent=A descent=D leading=L",
     cmdTextRender},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
