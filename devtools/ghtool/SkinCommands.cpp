// ghtool's skin commands: the pieces a skin cuts out of its image.

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GFileStream.h"
#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// An 8-bit RGB PNG of the bitmap (its alpha dropped: skin images are JPEG).
bool writePng(const std::string& path, const GBitmap& bitmap, std::string& error)
{
    const GSize s = bitmap.getSize();
    std::vector<uint8_t> rgb(std::size_t(s.width) * std::size_t(s.height) * 3);
    for (std::size_t i = 0; i < std::size_t(s.width) * std::size_t(s.height); ++i) {
        rgb[i * 3] = bitmap.pixels()[i * 4 + 2];
        rgb[i * 3 + 1] = bitmap.pixels()[i * 4 + 1];
        rgb[i * 3 + 2] = bitmap.pixels()[i * 4];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(s.width);
    image.height = png_uint_32(s.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), s.width * 3, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

class PieceWriter {
public:
    explicit PieceWriter(std::string dir) : m_dir(std::move(dir)) {}
    bool write(const std::string& name, const GBitmap* bitmap)
    {
        if (!bitmap || !m_ok)
            return m_ok;
        m_ok = writePng(m_dir + "/" + name + ".png", *bitmap, m_error);
        return m_ok;
    }
    void phases(const std::string& name, const GButtonPhases& p)
    {
        const GBitmap* bitmaps[5] = {p.normal, p.hot, p.pressed, p.disabled, p.down};
        for (int i = 0; i < 5; ++i)
            write(name + "-" + std::to_string(i), bitmaps[i]);
    }
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }

private:
    std::string m_dir;
    bool m_ok = true;
    std::string m_error;
};

void printFormMetrics(const GFormSkin& s)
{
    const std::pair<const char*, int> metrics[] = {
        {"borderLeft", s.borderLeft},
        {"borderTop", s.borderTop},
        {"borderRight", s.borderRight},
        {"borderBottom", s.borderBottom},
        {"menuBarHeight", s.menuBarHeight},
        {"titleBarHeight", s.titleBarHeight},
        {"titleButtonGap", s.titleButtonGap},
        {"titleButtonOffsetTop", s.titleButtonOffsetTop},
        {"titleButtonOffsetRight", s.titleButtonOffsetRight},
        {"captionShow", s.captionShow},
    };
    for (const auto& [name, value] : metrics)
        std::printf("metric %s %d\n", name, value);
    std::printf("metric captionFontFamily %s\n", s.captionFontFamily.c_str());
    const std::pair<const char*, int> rest[] = {
        {"captionFontHeight", s.captionFontHeight},
        {"captionFontColor", s.captionFontColor},
        {"captionOffsetY", s.captionOffsetY},
        {"logoShow", s.logoShow},
        {"logoCenter", s.logoCenter},
        {"logoOffsetY", s.logoOffsetY},
        {"rightLogoShow", s.rightLogoShow},
        {"rightLogoOffsetY", s.rightLogoOffsetY},
        {"iconOffsetY", s.iconOffsetY},
        {"scrollBarSize", s.scrollBarSize},
        {"scrollButtonWidth", s.scrollButtonWidth},
        {"scrollButtonHeight", s.scrollButtonHeight},
        {"scrollEndPartSize", s.scrollEndPartSize},
        {"scrollGripperEndSize", s.scrollGripperEndSize},
    };
    for (const auto& [name, value] : rest)
        std::printf("metric %s %d\n", name, value);
}

int cmdSkinPieces(const Args& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args[3] == "--form"))
        return usage("skin-pieces");
    const bool form = args.size() == 4;
    const std::string& outDir = args[2];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
        return fail(outDir + ": " + ec.message());
    try {
        GSkinDescriptor descriptor(GString(args[0].c_str()));
        GFileStream image(GString(args[1].c_str()), GFileStream::OpenExisting, GStream::AccessRead);
        LoaderSrv loader;
        std::unique_ptr<GSkin> skin(form ? new GFormSkin(descriptor, image, loader)
                                         : new GSkin(descriptor, image, loader));
        PieceWriter out(outDir);
        for (const auto& [name, bitmap] : skin->snippetMap())
            out.write("snippet-" + std::string(name.c_str()), bitmap.get());
        for (const auto& [name, p] : skin->buttonPhasesMap())
            out.phases("phases-" + std::string(name.c_str()), *p);
        for (const auto& [name, p] : skin->borderPhasesMap()) {
            out.write("border-" + std::string(name.c_str()) + "-0", p->active);
            out.write("border-" + std::string(name.c_str()) + "-1", p->inactive);
        }
        for (const auto& [name, value] : skin->intValueMap())
            std::printf("int %s %d\n", name.c_str(), value);
        if (form) {
            const auto& f = static_cast<const GFormSkin&>(*skin);
            const std::pair<const char*, const GButtonPhases*> turnedPhases[] = {
                {"arrowUp", f.arrowUp},       {"arrowDown", f.arrowDown},
                {"vertGripperGradient", f.vertGripperGradient}, {"gripperTop", f.gripperTop},
                {"vertGripperCenter", f.vertGripperCenter},     {"gripperBottom", f.gripperBottom},
            };
            for (const auto& [field, p] : turnedPhases)
                if (p)
                    out.phases(std::string("turned-") + field, *p);
            out.write("turned-vertScrollBarGradient", f.vertScrollBarGradient);
            out.write("turned-scrollBarTop", f.scrollBarTop);
            out.write("turned-scrollBarBottom", f.scrollBarBottom);
            printFormMetrics(f);
        }
        if (!out.ok())
            return fail(out.error());
    } catch (const ExPathAccessXmlDoc&) {
        return fail(args[0] + ": the descriptor does not parse");
    } catch (const GExFileStreamError&) {
        return fail(args[1] + ": cannot be opened");
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
    return 0;
}

const Command kCommands[] = {
    {"skin-pieces", "DESC IMAGE OUTDIR [--form]",
     "builds a skin (a frame skin with --form) from the descriptor and the JPEG image; writes every piece as PNG "
     "into OUTDIR (snippet-NAME, phases-NAME-I, border-NAME-I, turned-FIELD[-I]) and prints the named integers "
     "and, with --form, the frame metrics",
     cmdSkinPieces},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
