// ghtool subcommands over the clipboard: a picture put on it in one bitmap
// format and read back in the other.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PlatBitmap.h"
#include "PlatClipboard.h"

namespace ghtool {
namespace {

// Size of the header that a BMP file has in front of the packed DIB. The clipboard holds the DIB
// without it.
constexpr std::size_t kFileHeaderSize = 14;

// Writes the DIB bytes unchanged behind a new file header. readPackedDib checks the block first
// and finds where its pixels begin, which the header has to state.
bool writeBmp(const std::string& path, const void* dib, std::size_t size, std::string& error)
{
    plat::PackedDib packed;
    if (!plat::readPackedDib(dib, size, packed, &error))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(dib);
    // Distance from the start of the DIB to its pixels, thus the info header and whatever stands
    // between it and the pixels.
    const std::size_t bitsOffset = std::size_t(packed.bits - bytes);
    uint8_t header[kFileHeaderSize] = {'B', 'M'};
    // Stores the number byte by byte, lowest first, as the BMP format wants it, whatever the
    // alignment of the position.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    // File size at byte 2 and pixel offset at byte 10, both counted from the start of the file.
    // With a 40-byte info header and no colour table the offset is 14 + 40 = 54.
    put32(2, uint32_t(kFileHeaderSize + size));
    put32(10, uint32_t(kFileHeaderSize + bitsOffset));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(static_cast<const char*>(dib), std::streamsize(size));
    // A failed open or write leaves the stream in its failed state, so this one test covers them
    // all.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int cmdClipDib(const Args& args)
{
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--set" && (args[3] == "dib" || args[3] == "bitmap")))
        return usage("clip-dib");
    const bool setDib = args.size() == 4 && args[3] == "dib";
    std::ifstream in(args[0], std::ios::binary);
    if (!in)
        return fail("cannot read " + args[0]);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M')
        return fail(args[0] + ": not a BMP file");
    const char* dib = file.data() + kFileHeaderSize;
    const std::size_t dibSize = file.size() - kFileHeaderSize;
    std::string error;
    plat::PackedDib packed;
    // Checked before the clipboard is opened, so a bad file does not cost the user the present
    // contents.
    if (!plat::readPackedDib(dib, dibSize, packed, &error))
        return fail(args[0] + ": " + error);

    if (!OpenClipboard(0))
        return fail("cannot open the clipboard");
    EmptyClipboard();
    bool set = false;
    if (setDib) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dibSize);
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, dib, dibSize);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the block belongs to the system and must not be freed
            // here; only a refused block is still ours. The bitmap below follows the same rule.
            set = SetClipboardData(CF_DIB, block) != 0;
            if (!set)
                GlobalFree(block);
        }
    } else {
        const HBITMAP bitmap = plat::dibSectionFromPacked(dib, dibSize);
        set = bitmap && SetClipboardData(CF_BITMAP, bitmap) != 0;
        if (bitmap && !set)
            DeleteObject(bitmap);
    }
    if (!set) {
        CloseClipboard();
        return fail("cannot put the picture on the clipboard");
    }
    // Asks for the format that was not set, so the data comes from the clipboard's own conversion.
    // The handle stays the clipboard's and is not freed.
    bool written = false;
    if (setDib) {
        const HBITMAP bitmap = GetClipboardData(CF_BITMAP);
        std::vector<uint8_t> back;
        if (!bitmap || !plat::packBitmap(bitmap, back))
            error = "no CF_BITMAP made from the CF_DIB";
        else
            written = writeBmp(args[1], back.data(), back.size(), error);
    } else {
        const HGLOBAL block = GetClipboardData(CF_DIB);
        const void* p = GlobalLock(block);
        if (!p)
            error = "no CF_DIB made from the CF_BITMAP";
        else
            written = writeBmp(args[1], p, GlobalSize(block), error);
        GlobalUnlock(block);
    }
    // Closed only after the file is written, because the handles are valid only while the
    // clipboard is open.
    CloseClipboard();
    return written ? 0 : fail(error);
}

const Command kCommands[] = {
    {"clip-dib", "IN.bmp OUT.bmp [--set dib|bitmap]",
     "put the picture on the clipboard as CF_BITMAP (default) or CF_DIB, read the other format back and "
     "write it as a BMP file",
     cmdClipDib},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
