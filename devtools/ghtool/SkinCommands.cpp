// ghtool's skin commands: the pieces a skin cuts out of its image, and the
// skins the skin service loads.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fstream>

#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "GFormSkin.h"
#include "GModule.h"
#include "GSkinDescriptor.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PixelIO.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatText.h"
#include "PlatResource.h"
#include "SkinSrv.h"
#include "TextPage.h"

namespace ghtool {
namespace {

// An 8-bit RGB PNG of 32-bit blue, green, red, alpha pixels, top row first
// (the alpha dropped: skin images are JPEG).
bool writePng(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error)
{
    // Three bytes a pixel without padding at the row ends. The factors are widened before the
    // multiplication, so a large image does not overflow int.
    std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        // Turns the byte order round: a pixel stored as 10, 20, 30, 255 becomes 30, 20, 10.
        rgb[i * 3] = pixels[i * 4 + 2];
        rgb[i * 3 + 1] = pixels[i * 4 + 1];
        rgb[i * 3 + 2] = pixels[i * 4];
    }
    png_image image{};
    // libpng refuses the structure unless it carries the version of the header it was built with;
    // the other fields start as zero.
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride is width times 3, and being positive it means that the first row in memory is
    // the top one. On failure libpng leaves its reason in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const GBitmap& bitmap, std::string& error)
{
    return writePng(path, bitmap.pixels(), bitmap.getSize().width, bitmap.getSize().height, error);
}

// Writes the pieces of a skin into one folder and remembers the first failure. After it, write
// does nothing more, so a caller can send a whole skin through and ask ok once at the end.
class PieceWriter {
public:
    explicit PieceWriter(std::string dir) : m_dir(std::move(dir)) {}
    bool write(const std::string& name, const GBitmap* bitmap)
    {
        // A missing bitmap is no error: it is passed over and the state so far is returned.
        if (!bitmap || !m_ok)
            return m_ok;
        m_ok = writePng(m_dir + "/" + name + ".png", *bitmap, m_error);
        return m_ok;
    }
    void phases(const std::string& name, const GButtonPhases& p)
    {
        // The place in this array is the number in the file name: 0 normal, 1 hot, 2 pressed, 3
        // disabled, 4 down. A missing phase leaves a gap in the numbers and does not shift the
        // later ones.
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

// Prints the metrics in a fixed order. They are split into two tables because the font family
// between them is text and the rest are numbers.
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

// Builds one skin from the two files and sends its maps through a PieceWriter. The bitmaps stay
// the skin's property, so the writing happens while the skin is alive.
int cmdSkinPieces(const Args& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args[3] == "--form"))
        return usage("skin-pieces");
    const bool form = args.size() == 4;
    const std::string& outDir = args[2];
    // A folder that already exists is fine here; the error code is set only when the folder cannot
    // be made.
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
        // The cast holds because form also decided above that a GFormSkin was built. The turned
        // pieces are members of the frame skin and not entries of the maps, so they are written by
        // field name.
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
        // The writer's first failure is reported here, after the integers and metrics have been
        // printed.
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

// The fourteen slots in the order of their numbers: the member, and where
// the service reads the skin from (a built-in name or a skin file).
struct Slot {
    // The member's name as the commands print it.
    const char* member;
    // Pointer to the service's member for a plain skin. Each entry of kSlots sets either this one
    // or formSkin and leaves the other null, and the commands test this one to choose.
    GSkin* SkinSrv::*skin;
    GFormSkin* SkinSrv::*formSkin;
    // Name part of the two built-in resources, or null when the skin comes from a file. Each entry
    // has either this or file.
    const char* builtIn;
    // File name without a folder; skin-export looks for it below the program's skins folder.
    const char* file;
};

// The index is the SLOT number users type, so a new entry in the middle would renumber those after
// it and break the two alias constants below.
const Slot kSlots[] = {
    {"controlsSkin", &SkinSrv::controlsSkin, nullptr, "CONTROLS", nullptr},
    {"mainSkin", nullptr, &SkinSrv::mainSkin, "MAIN", nullptr},
    {"picWinSkin", nullptr, &SkinSrv::picWinSkin, "PICWIN", nullptr},
    {"dialogSkin", nullptr, &SkinSrv::dialogSkin, "PICWIN", nullptr},
    {"iconsSkin", &SkinSrv::iconsSkin, nullptr, nullptr, "Icons.skin"},
    {"tutorSkin", &SkinSrv::tutorSkin, nullptr, "TUTOR", nullptr},
    {"browserSkin", &SkinSrv::browserSkin, nullptr, nullptr, "Browser.skin"},
    {"mainTbSkin", &SkinSrv::mainTbSkin, nullptr, nullptr, "MainTb.skin"},
    {"mainTbButtonsSkin", &SkinSrv::mainTbButtonsSkin, nullptr, nullptr, "MainTbButtons.skin"},
    {"toolParamsTbSkin", &SkinSrv::toolParamsTbSkin, nullptr, nullptr, "ToolParamsTb.skin"},
    {"toolsTbSkin", &SkinSrv::toolsTbSkin, nullptr, nullptr, "ToolsTb.skin"},
    {"toolsTbButtonsSkin", &SkinSrv::toolsTbButtonsSkin, nullptr, nullptr, "ToolsTbButtons.skin"},
    {"promoDlgBackgroundSkin", &SkinSrv::promoDlgBackgroundSkin, nullptr, nullptr, "PromoDlgBackground.skin"},
    {"promoDlgIconsSkin", &SkinSrv::promoDlgIconsSkin, nullptr, nullptr, "PromoDlgIcons.skin"},
};
// Slot 3, dialogSkin, is listed as another name for slot 2, picWinSkin; both entries name the same
// built-in skin. If the table is reordered, both numbers have to follow.
constexpr int kAliasSlot = 3;
constexpr int kAliasOf = 2;

// The program folder, ending with '/': DIR of "--program-folder DIR", else
// ghtool's own folder (where the build lays out the skin files).
bool programFolderOf(const Args& args, GString& folder)
{
    // Set first, so that a call without arguments already has its answer. On false the folder
    // holds this default, and the caller shows the usage text instead of using it.
    folder = getModuleFileName().getPath();
    if (args.empty())
        return true;
    if (args.size() != 2 || args[0] != "--program-folder")
        return false;
    folder = args[1].c_str();
    // Later paths are made by plain appending, so "/opt/gh" has to become "/opt/gh/".
    if (folder.right(1) != "/")
        folder += "/";
    return true;
}

// Builds the whole skin service once and prints the sizes of the maps behind each slot. The loader
// is declared before the service, so it is destroyed after it.
int cmdSkinList(const Args& args)
{
    GString folder;
    if (!programFolderOf(args, folder))
        return usage("skin-list");
    initAppModule(plat::programInstance());
    try {
        LoaderSrv loader;
        SkinSrv service(folder, loader);
        for (int slot = 0; slot < int(std::size(kSlots)); ++slot) {
            const Slot& s = kSlots[slot];
            // The alias is printed without counts, as its skin has been counted under the slot it
            // stands for.
            if (slot == kAliasSlot) {
                std::printf("%d %s alias=%d\n", slot, s.member, kAliasOf);
                continue;
            }
            // Reads through whichever member pointer the entry has; using the null one would be
            // undefined. A frame skin converts to its GSkin base, which holds the maps counted
            // here.
            const GSkin* skin = s.skin ? service.*s.skin : service.*s.formSkin;
            std::printf("%d %s %s snippets=%zu phases=%zu borders=%zu ints=%zu\n", slot, s.member,
                        s.skin ? "skin" : "formskin", skin->snippetMap().size(), skin->buttonPhasesMap().size(),
                        skin->borderPhasesMap().size(), skin->intValueMap().size());
        }
    } catch (const std::exception& e) {
        // The skin service's exceptions name the file or resource.
        return fail(e.what());
    }
    return 0;
}

// Writes the bytes over an existing file. The stream is closed before it is tested, because an
// error may first show when the last buffered bytes are flushed.
bool writeBytes(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        error = from + ": cannot be opened";
        return false;
    }
    // The extra parentheses round the first iterator keep this line from being read as the
    // declaration of a function. The file is held in memory as a whole and then written by
    // writeBytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return writeBytes(to, bytes.data(), bytes.size(), error);
}

// Writes the two sources of one slot, descriptor and image, taking them from the resources or from
// the skin folder. The slot must be from 0 to 13, and the range is checked before it is used as an
// index.
int cmdSkinExport(const Args& args)
{
    long long slot = -1;
    if (args.size() != 2 || !parseInt(args[0], slot) || slot < 0 || slot >= (long long)std::size(kSlots))
        return usage("skin-export");
    const Slot& s = kSlots[slot];
    const std::string& dir = args[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return fail(dir + ": " + ec.message());
    std::string names[2], error;
    if (s.builtIn) {
        // The bytes of the two resources, as the service reads them.
        initAppModule(plat::programInstance());
        // For MAIN these are SKIN_MAIN.xml and JPG_MAIN.jpg. They are output names; the resource
        // is looked up below without its ending, as SKIN_MAIN.
        names[0] = std::string("SKIN_") + s.builtIn + ".xml";
        names[1] = std::string("JPG_") + s.builtIn + ".jpg";
        for (const std::string& name : names) {
            const std::string resource = name.substr(0, name.find('.'));
            const plat::ResourceEntry* entry =
                plat::findResource(getAppInstance(), plat::ResourceKind::RawData, resource.c_str());
            if (!entry)
                return fail(resource + ": no such resource");
            if (!writeBytes(dir + "/" + name, entry->data, entry->size, error))
                return fail(error);
        }
    } else {
        // The skin file, and the image its descriptor names beside it.
        const GString folder = getModuleFileName().getPath() + "skins/gm/classic/";
        // The descriptor is opened only to learn the image's name; the file itself is copied byte
        // for byte, not written out from the parsed form.
        const GString path = folder + s.file;
        GString image;
        try {
            image = GSkinDescriptor(path).getString("General:SkinImage", "");
        } catch (const ExPathAccessXmlDoc&) {
            return fail(std::string(path.c_str()) + ": the descriptor does not load");
        }
        names[0] = s.file;
        names[1] = image.c_str();
        // The name is appended both to the skin folder and to the output folder, so it must be a
        // bare file name. An empty one would leave nothing to copy, and one with a slash would
        // point into another folder.
        if (names[1].empty() || names[1].find('/') != std::string::npos)
            return fail(std::string(path.c_str()) + ": no plain SkinImage name");
        for (const std::string& name : names)
            if (!copyFile(std::string(folder.c_str()) + name, dir + "/" + name, error))
                return fail(error);
    }
    // Printed last, so the two names appear only when both files have been written.
    std::printf("%s\n%s\n", names[0].c_str(), names[1].c_str());
    return 0;
}


// One row of a skin sheet: a piece's bitmaps side by side, or an integer.
struct SheetRow {
    // One of "snippet", "phases", "border" and "int". The last has no bitmaps and uses value; the
    // others have at least one bitmap, which drawSheet relies on when it reads the first for the
    // size.
    std::string kind;
    std::string name;
    // Borrowed from the skin, so the skin service must live until the sheet is drawn.
    std::vector<const GBitmap*> bitmaps;
    int value = 0;
    // The label, put together by drawSheet from name, kind and size or value.
    std::string text;
    // Top left corner of each bitmap on the sheet, in the order of bitmaps. It starts empty and is
    // filled during layout. cmdSkinSheet lists the values of a row by position, so the order of
    // these fields matters.
    std::vector<std::pair<int, int>> at;
    int top = 0, height = 0;
};


std::string sizeText(const GBitmap* b)
{
    return std::to_string(b->getSize().width) + "x" + std::to_string(b->getSize().height);
}


// Lays the rows out top to bottom, each name in a column on the left and
// the bitmaps beside it, writes the sheet and prints where each row went.
int drawSheet(std::vector<SheetRow>& rows, const std::string& out)
{
    constexpr int kMargin = 8, kGap = 6, kRowGap = 8;
    // The page has a device context before it has pixels, so the labels can be measured first and
    // the sheet sized to fit them.
    TextPage page("Arial", -12, false, false);
    if (!page.dc())
        return fail("no font for the sheet");
    const auto extent = [&page](const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(page.dc(), text.data(), int(text.size()), &size);
        return size;
    };
    // The sample has a capital and a letter with a descender, so its height serves as the least
    // height of a row.
    int textWidth = 0, textHeight = extent("Ag").cy;
    for (SheetRow& row : rows) {
        row.text = row.name + "  " + row.kind;
        if (row.kind == "int")
            row.text += " = " + std::to_string(row.value);
        else
            row.text += " " + sizeText(row.bitmaps[0]);
        textWidth = std::max(textWidth, int(extent(row.text).cx));
    }
    // The bitmaps start to the right of the widest label: with labels up to 200 wide that is 8 +
    // 200 + 12 = 220.
    const int left = kMargin + textWidth + 2 * kGap;
    int width = left, y = kMargin;
    // Fixes the places before anything is drawn. With left at 220 and y at 8, bitmaps of 30x20 and
    // 40x25 go to 220,8 and 256,8, and x ends at 302. If the text is lower than 25, the row is 25
    // high and the next one starts at 8 + 25 + 8 = 41.
    for (SheetRow& row : rows) {
        int x = left, height = textHeight;
        for (const GBitmap* b : row.bitmaps) {
            row.at.emplace_back(x, y);
            x += b->getSize().width + kGap;
            height = std::max(height, b->getSize().height);
        }
        width = std::max(width, x);
        row.top = y;
        row.height = height;
        y += height + kRowGap;
    }
    width += kMargin;
    const int height = y + kMargin;
    // Caps the sheet at 2^26 pixels, which 8192 by 8192 just meets. The product is taken in 64
    // bits, so a huge size cannot wrap and slip under the limit.
    if (int64_t(width) * height > (int64_t(1) << 26))
        return fail("the sheet of " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    if (!page.makePage(width, height))
        return fail("cannot make a DIB section for the sheet");
    // A grey ground, so that white and light pieces show their edges.
    uint8_t* bits = page.bits();
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        // The order is blue, green, red, as writePng reads it, so the ground is 186 red, 190
        // green, 196 blue.
        bits[i * 4] = 196;
        bits[i * 4 + 1] = 190;
        bits[i * 4 + 2] = 186;
        bits[i * 4 + 3] = 0;
    }
    // Without this the text would be drawn in boxes of the background colour over the grey.
    SetBkMode(page.dc(), TRANSPARENT);
    SetTextColor(page.dc(), RGB(0, 0, 0));
    SetTextAlign(page.dc(), TA_LEFT | TA_TOP);
    for (const SheetRow& row : rows) {
        for (std::size_t i = 0; i < row.bitmaps.size(); ++i) {
            const GBitmap& b = *row.bitmaps[i];
            const GSize size = b.getSize();
            // Copies row by row, since a bitmap is narrower than the sheet. On a sheet 310 wide,
            // the first row of a bitmap at 256,8 starts at byte (8 * 310 + 256) * 4 = 10944. The
            // layout made the sheet wide and high enough for every bitmap, so there is no
            // clipping.
            for (int r = 0; r < size.height; ++r)
                std::memcpy(bits + (std::size_t(row.at[i].second + r) * width + row.at[i].first) * 4,
                            b.pixels() + std::size_t(r) * size.width * 4, std::size_t(size.width) * 4);
        }
        // Centres the label on its row: with a row of 25 and text of 15 it starts 5 below the top.
        TextOutA(page.dc(), kMargin, row.top + (row.height - textHeight) / 2, row.text.data(), int(row.text.size()));
    }
    // GDI may hold drawing calls back in a batch, so they are forced out before the pixels are
    // read directly.
    GdiFlush();
    std::string error;
    if (!writePng(out, page.bits(), width, height, error))
        return fail(error);
    // The places are printed once the PNG is written, so the lines describe a sheet that exists.
    // An integer row shows its value where the others show the size of their first bitmap.
    for (const SheetRow& row : rows) {
        std::printf("%s %s", row.kind.c_str(), row.name.c_str());
        if (row.kind == "int")
            std::printf(" %d", row.value);
        else
            std::printf(" %s", sizeText(row.bitmaps[0]).c_str());
        for (const auto& [x, yy] : row.at)
            std::printf(" %d,%d", x, yy);
        std::printf(" rows=%d,%d\n", row.top, row.height);
    }
    return 0;
}

// Collects the rows of one slot's skin and has drawSheet lay them out. It goes through the maps in
// a fixed order: snippets, phases, borders, integers.
int cmdSkinSheet(const Args& args)
{
    long long slot = -1;
    if (args.size() != 2 || !parseInt(args[0], slot) || slot < 0 || slot >= (long long)std::size(kSlots))
        return usage("skin-sheet");
    // Checked before the skins are loaded, because the labels cannot be measured or drawn without
    // a font.
    if (plat::fontFaces().empty())
        return fail("no admitted font file could be read");
    initAppModule(plat::programInstance());
    std::vector<SheetRow> rows;
    try {
        LoaderSrv loader;
        SkinSrv service(getModuleFileName().getPath(), loader);
        const Slot& s = kSlots[slot];
        const GSkin* skin = s.skin ? service.*s.skin : service.*s.formSkin;
        // Pieces without a bitmap are left out. Phases and borders count only when complete, so a
        // row has five or two bitmaps and its columns keep their meaning.
        for (const auto& [name, bitmap] : skin->snippetMap())
            if (bitmap)
                rows.push_back({"snippet", name.c_str(), {bitmap.get()}, 0, "", {}, 0, 0});
        for (const auto& [name, p] : skin->buttonPhasesMap())
            if (p && p->normal && p->hot && p->pressed && p->disabled && p->down)
                rows.push_back({"phases", name.c_str(), {p->normal, p->hot, p->pressed, p->disabled, p->down}, 0, "",
                                {}, 0, 0});
        for (const auto& [name, p] : skin->borderPhasesMap())
            if (p && p->active && p->inactive)
                rows.push_back({"border", name.c_str(), {p->active, p->inactive}, 0, "", {}, 0, 0});
        for (const auto& [name, value] : skin->intValueMap())
            rows.push_back({"int", name.c_str(), {}, value, "", {}, 0, 0});
        // The sheet holds copies of the pixels, so the service may go.
        return drawSheet(rows, args[1]);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

const Command kCommands[] = {
    {"skin-pieces", "DESC IMAGE OUTDIR [--form]",
     "builds a skin (a frame skin with --form) from the descriptor and the JPEG image; writes every piece as PNG "
     "into OUTDIR (snippet-NAME, phases-NAME-I, border-NAME-I, turned-FIELD[-I]) and prints the named integers "
     "and, with --form, the frame metrics",
     cmdSkinPieces},
    {"skin-list", "[--program-folder DIR]",
     "builds the skin service from the built-in skins and the skin folder below DIR (default ghtool's folder) and "
     "prints one line a slot: SLOT MEMBER skin|formskin snippets=N phases=N borders=N ints=N, or SLOT MEMBER alias=N",
     cmdSkinList},
    {"skin-export", "SLOT DIR",
     "writes the descriptor and the image the skin service reads for slot SLOT into DIR (built-in skins as "
     "SKIN_NAME.xml and JPG_NAME.jpg, skin files under their own names) and prints the two file names",
     cmdSkinExport},
    {"skin-sheet", "SLOT OUT.png",
     "draws every piece of the skin the skin service loads for slot SLOT into one PNG for a person to look at: a "
     "row a piece with its name, kind and size on the left, the five phases or the two border states side by side, "
     "the named integers as text; prints a line a row: KIND NAME WxH|VALUE X,Y... rows=TOP,HEIGHT",
     cmdSkinSheet},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
