/*
 * Answers what one shell item is called, what type and attributes it has and which icon stands for
 * it, and builds the two process-wide image lists from icons drawn in code. SHGetFileInfoA first
 * gathers the facts of the item, through its PIDL, through a path turned into a PIDL, or from the
 * name and the given attributes alone, and then copies out the fields the flags ask for. The
 * ShellIcon value joins the two halves: it picks the boxes to draw and is also the index in both
 * lists. Both lists are made together on first use and kept in static variables.
 */
#include "PlatShellInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "PlatBitmap.h"
#include "PlatCursor.h"
#include "PlatGdi.h"
#include "PlatShellFolder_p.h"

namespace {

// The built-in icons as filled boxes on a 16-unit grid (scaled for 32 x 32),
// drawn in order over a transparent ground. Colours are 0x00RRGGBB.
struct Box {
    // In grid units, with right and bottom exclusive: {3, 13, 13, 14} fills the single row 13 from
    // column 3 to 12.
    int left, top, right, bottom;
    uint32_t colour;
};

const std::vector<Box>& boxesOf(ShellIcon icon)
{
    // Later boxes cover earlier ones, so each outline stands before its fill. Here the dark box
    // from (1, 4) to (15, 14) is painted first, and the light one from (2, 5) to (14, 13) leaves a
    // rim one unit wide.
    static const std::vector<Box> folder = {
        {1, 3, 7, 5, 0x9C7A1E}, {1, 4, 15, 14, 0x9C7A1E}, {2, 5, 14, 13, 0xF2C94C}};
    static const std::vector<Box> openFolder = {
        {1, 3, 7, 5, 0x9C7A1E}, {1, 4, 13, 14, 0x9C7A1E}, {3, 7, 15, 14, 0x9C7A1E}, {4, 8, 14, 13, 0xF7DC7B}};
    static const std::vector<Box> file = {{3, 1, 13, 15, 0x606060}, {4, 2, 12, 14, 0xFFFFFF}, {10, 2, 12, 4, 0xC0C0C0}};
    static const std::vector<Box> picture = {
        {2, 2, 14, 14, 0x606060}, {3, 3, 13, 13, 0x7FB3E6}, {3, 9, 13, 13, 0x4C9A4C}, {9, 4, 11, 6, 0xFFE066}};
    static const std::vector<Box> computer = {
        {1, 2, 15, 11, 0x505050}, {2, 3, 14, 10, 0x3A6EA5}, {6, 11, 10, 13, 0x505050}, {3, 13, 13, 14, 0x505050}};
    static const std::vector<Box> drive = {{1, 6, 15, 12, 0x505050}, {2, 7, 14, 11, 0xB0B0B0}, {11, 9, 13, 10, 0x30C030}};
    static const std::vector<Box> desktop = {{1, 2, 15, 13, 0x404040}, {2, 3, 14, 12, 0x2F8F8F}, {3, 4, 5, 6, 0xF2C94C}};
    // Indexed by the ShellIcon value, so the order must be that of the enum. Count has no entry;
    // an icon added to the enum needs one here at the same place.
    static const std::vector<Box>* const table[] = {&folder, &openFolder, &file, &picture, &computer, &drive, &desktop};
    return *table[static_cast<int>(icon)];
}

// The icon's colour pixels (transparent ones black) and its mask bits (1:
// transparent), size x size.
void drawIcon(ShellIcon icon, int size, std::vector<uint32_t>& colour, std::vector<uint8_t>& transparent)
{
    colour.assign(std::size_t(size) * std::size_t(size), 0);
    transparent.assign(colour.size(), 1);
    // Whole multiples of 16 fill the bitmap: 16 gives scale 1, 32 gives 2. A size of 24 would also
    // give 1 and leave the drawing in the top left corner.
    const int scale = size / 16;
    for (const Box& box : boxesOf(icon))
        for (int y = box.top * scale; y < box.bottom * scale; ++y)
            for (int x = box.left * scale; x < box.right * scale; ++x) {
                colour[std::size_t(y) * std::size_t(size) + std::size_t(x)] = box.colour;
                transparent[std::size_t(y) * std::size_t(size) + std::size_t(x)] = 0;
            }
}

HICON makeIcon(ShellIcon icon, int size)
{
    std::vector<uint32_t> colour;
    std::vector<uint8_t> transparent;
    drawIcon(icon, size, colour, transparent);
    // A monochrome bitmap's rows are padded to 16 bits, the first pixel in
    // the top bit.
    const std::size_t stride = std::size_t((size + 15) / 16) * 2;
    // A size of 16 takes 2 bytes a row and 32 takes 4. All bits start at 0, opaque, and the loop
    // sets only the transparent ones.
    std::vector<uint8_t> maskBits(stride * std::size_t(size), 0);
    // Pixel x = 10 falls into byte 1 of its row, as the bit 0x80 >> 2 = 0x20.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (transparent[std::size_t(y) * std::size_t(size) + std::size_t(x)])
                maskBits[std::size_t(y) * stride + std::size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(size, size, 1, 32, colour.data());
    info.hbmMask = CreateBitmap(size, size, 1, 1, maskBits.data());
    // The icon must hold its own copies of the bitmaps, as both are deleted right after. If either
    // bitmap could not be made, the answer is 0 and the other one is still freed.
    const HICON handle = info.hbmColor && info.hbmMask ? CreateIconIndirect(&info) : 0;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return handle;
}

HIMAGELIST makeSystemList(int size)
{
    const HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, int(ShellIcon::Count), 4);
    if (!list)
        return 0;
    // Index -1 appends, so going through the enum in order is what makes an icon's list index
    // equal to its ShellIcon value.
    for (int i = 0; i < int(ShellIcon::Count); ++i) {
        const HICON icon = makeIcon(static_cast<ShellIcon>(i), size);
        ImageList_ReplaceIcon(list, -1, icon);
        DestroyIcon(icon);
    }
    plat::shareImageList(list);
    return list;
}

std::string lowerAscii(std::string text)
{
    // The cast to unsigned char is needed: std::tolower is undefined for negative values other
    // than EOF, and bytes of UTF-8 letters are negative where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extensionOf(const std::string& name)
{
    // The last dot decides: "a.tar.gz" gives "gz", while "README" and "a." give "".
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return "";
    return name.substr(dot + 1);
}

bool isPictureName(const std::string& name)
{
    const std::string ext = lowerAscii(extensionOf(name));
    return ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "png" || ext == "bmp" || ext == "tif" ||
           ext == "tiff" || ext == "gif";
}

// Copies as much of the text as fits with its closing NUL. size must be at least 1, as size - 1
// would wrap around at 0.
void copyText(char* to, std::size_t size, const std::string& text)
{
    std::size_t length = std::min(text.size(), size - 1);
    // text[length] is the first byte left out. If it is a UTF-8 continuation byte, the cut would
    // split a character, so it moves back to that character's first byte. With size 80 and a
    // two-byte letter at bytes 78 and 79, length goes from 79 to 78 and the whole letter is
    // dropped.
    while (length > 0 && length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

// What SHGetFileInfoA tells of one item.
struct ItemFacts {
    bool virtualItem = false;
    bool folder = false;
    ShellIcon icon = ShellIcon::File;
    std::string displayName;
    std::string typeName;
    ULONG attributes = 0;
};

// False when the names lead nowhere or the item is missing; facts is complete only on true.
bool factsOfItems(const plat::shell::Items& items, ItemFacts& facts)
{
    using plat::shell::Location;
    const Location loc = plat::shell::resolve(items);
    if (loc.kind == Location::Invalid || !plat::shell::attributesOf(items, facts.attributes))
        return false;
    plat::shell::displayNameOf(items, SHGDN_NORMAL, facts.displayName);
    facts.folder = (facts.attributes & SFGAO_FOLDER) != 0;
    // The kind is tested before the path, because the desktop's location carries a path too and
    // would otherwise pass for an ordinary folder.
    if (loc.kind == Location::Desktop) {
        facts.icon = ShellIcon::Desktop;
        facts.typeName = "Systemordner";
    } else if (loc.kind == Location::Computer) {
        facts.icon = ShellIcon::Computer;
        facts.typeName = "Systemordner";
    } else if (loc.path == "/") {
        // The root is a file system location like the others and is told apart by its path alone.
        facts.icon = ShellIcon::Drive;
        facts.typeName = "Laufwerk";
    } else {
        facts.icon = facts.folder ? ShellIcon::Folder : (isPictureName(loc.path) ? ShellIcon::Picture : ShellIcon::File);
        facts.typeName = plat::shellTypeName(facts.displayName, facts.folder);
    }
    return true;
}

}  // namespace

namespace plat {

HIMAGELIST systemImageList(bool small)
{
    static std::once_flag once;
    static HIMAGELIST smallList = 0;
    static HIMAGELIST largeList = 0;
    // Threads that arrive during the first call wait until both lists are there. A list that could
    // not be made stays 0 and is not tried again.
    std::call_once(once, [] {
        smallList = makeSystemList(16);
        largeList = makeSystemList(32);
    });
    return small ? smallList : largeList;
}

std::string shellTypeName(const std::string& name, bool folder)
{
    // Tested before the extension, so a folder named "a.png" is still a "Dateiordner".
    if (folder)
        return "Dateiordner";
    const std::string ext = extensionOf(name);
    const std::string lower = lowerAscii(ext);
    if (lower.empty())
        return "Datei";
    if (lower == "jpg" || lower == "jpeg" || lower == "jpe")
        return "JPEG-Bild";
    if (lower == "png")
        return "PNG-Bild";
    if (lower == "bmp")
        return "BMP-Bild";
    if (lower == "tif" || lower == "tiff")
        return "TIFF-Bild";
    if (lower == "gif")
        return "GIF-Bild";
    if (lower == "txt")
        return "Textdokument";
    std::string upper = ext;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper + "-Datei";
}

}  // namespace plat

uintptr_t SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags)
{
    const bool small = (flags & SHGFI_SMALLICON) != 0;
    const HIMAGELIST list = plat::systemImageList(small);
    // info may be null when only the returned value matters; a given one must have room for the
    // whole structure.
    if (info && infoSize < sizeof(SHFILEINFOA))
        return 0;
    ItemFacts facts;
    bool known = false;
    if (flags & SHGFI_PIDL) {
        plat::shell::Items items;
        // With SHGFI_PIDL the path argument is really a pointer to an item list, so it must not be
        // read as text.
        known = plat::shell::readItems(reinterpret_cast<LPCITEMIDLIST>(path), items) && factsOfItems(items, facts);
    } else if (path && path[0] != '\0') {
        const std::string text(path);
        if (flags & SHGFI_USEFILEATTRIBUTES) {
            // Taken by name alone: the item need not exist.
            std::size_t end = text.size();
            // Trailing slashes are dropped, but one character is kept so that "/" does not become
            // empty.
            while (end > 1 && text[end - 1] == '/')
                --end;
            // For "/a/b//" end is 4 and the slash is found at 2, which gives "b". For "/" the name
            // comes out empty, hence the empty test before its first character is read below.
            const std::size_t slash = text.rfind('/', end - 1);
            facts.displayName = slash == std::string::npos ? text.substr(0, end) : text.substr(slash + 1, end - slash - 1);
            facts.folder = (fileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            facts.attributes = SFGAO_FILESYSTEM | (facts.folder ? SFGAO_FOLDER | SFGAO_FILESYSANCESTOR : 0);
            if (!facts.displayName.empty() && facts.displayName[0] == '.')
                facts.attributes |= SFGAO_HIDDEN;
            facts.icon = facts.folder ? ShellIcon::Folder
                                      : (isPictureName(facts.displayName) ? ShellIcon::Picture : ShellIcon::File);
            facts.typeName = plat::shellTypeName(facts.displayName, facts.folder);
            known = true;
        } else {
            LPITEMIDLIST pidl = plat::pidlFromPath(text);
            plat::shell::Items items;
            // A relative path yields no PIDL and stays unknown. pidlFromPath does not ask whether
            // the path exists; that shows only in factsOfItems.
            known = pidl && plat::shell::readItems(pidl, items) && factsOfItems(items, facts);
            ILFree(pidl);
        }
    }
    if (!known) {
        // The tree asks for the lists by an empty path.
        if ((flags & SHGFI_SYSICONINDEX) && !(flags & SHGFI_PIDL) && (!path || path[0] == '\0')) {
            // Index 0 is the closed folder; the other fields are left as they were.
            if (info)
                info->iIcon = 0;
            return list;
        }
        return 0;
    }
    // Done before the fields are filled, since both iIcon and hIcon follow from facts.icon.
    // Drives, the computer and the desktop have no open form and keep their icon.
    if (facts.icon == ShellIcon::Folder && (flags & SHGFI_OPENICON))
        facts.icon = ShellIcon::OpenFolder;
    if (info) {
        // The index is stored whatever the flags say; the fields below are written only when asked
        // for and otherwise keep the caller's values.
        info->iIcon = static_cast<int>(facts.icon);
        if (flags & SHGFI_ICON)
            info->hIcon = makeIcon(facts.icon, small ? 16 : 32);
        if (flags & SHGFI_ATTRIBUTES)
            info->dwAttributes = facts.attributes;
        if (flags & SHGFI_DISPLAYNAME)
            copyText(info->szDisplayName, sizeof info->szDisplayName, facts.displayName);
        if (flags & SHGFI_TYPENAME)
            copyText(info->szTypeName, sizeof info->szTypeName, facts.typeName);
    }
    // The list takes the place of the plain 1, so a list that could not be made reads as 0 even
    // though info has been filled.
    if (flags & SHGFI_SYSICONINDEX)
        return list;
    return 1;
}
