// ghtool subcommands over the shell's layer clipboard: a picture's layer
// copied (or cut) and the blocks the clipboard then holds written out, blocks,
// DIBs and BMP files pasted as a new layer, the drag-and-drop DIB of a layer
// and plain text.

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "GClipboardFormat.h"
#include "GException.h"
#include "GStream.h"
#include "GString.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatClipboard.h"
#include "PlatGdi.h"
#include "PlatGlobalMemory.h"

namespace ghtool {
namespace {

using Bytes = std::vector<uint8_t>;

// Drives the Clipboard class with pictures and text, then looks at the system clipboard with plain
// calls, so that what the class left there can go into files. Bytes go in through putBlock and
// come out through clipboardBytes, which copies them with lockedBytes. The clipboard is the shared
// state: it has to be open while a block is handed over or fetched, and it is closed again before
// the next step uses it. The Clipboard object must outlive those reads, because it empties the
// clipboard when it is destroyed.
Bytes lockedBytes(HGLOBAL block)
{
    Bytes bytes;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(block))) {
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    return bytes;
}

// The clipboard's data in a format; empty when it has none.
Bytes clipboardBytes(UINT format)
{
    Bytes bytes;
    // Format 0 is no format, so the clipboard is not even opened for it. A clipboard that cannot
    // be opened gives the same empty result as a missing format.
    if (format && OpenClipboard(0)) {
        // The handle stays the clipboard's property, so the bytes are copied while it is still
        // open and the handle is not freed here.
        bytes = lockedBytes(GetClipboardData(format));
        CloseClipboard();
    }
    return bytes;
}

// A packed DIB as a BMP file: the 14-byte file header, then the DIB.
bool writeBmp(const std::string& path, const Bytes& dib, std::string& error)
{
    // readPackedDib checks the block and finds where its pixels start. Nothing is written when it
    // refuses the bytes.
    plat::PackedDib packed;
    if (!plat::readPackedDib(dib.data(), dib.size(), packed, &error))
        return false;
    // The pixel offset counts from the start of the file, so the 14 header bytes are added. With a
    // 40-byte info header and no colour table the pixels lie at 40 in the DIB and at 54 in the
    // file.
    const uint32_t bitsAt = uint32_t(14 + (packed.bits - dib.data()));
    Bytes file = {'B', 'M'};
    // After "BM" come the file size, a reserved zero and the pixel offset, each as four bytes with
    // the lowest first. A 52-byte DIB gives 66, 0 and the offset, and 2 + 12 bytes make up the 14.
    for (uint32_t v : {uint32_t(14 + dib.size()), 0u, bitsAt})
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    file.insert(file.end(), dib.begin(), dib.end());
    return writeWholeFile(path, file, error);
}

// Copies the bytes into a movable global block, which is the kind SetClipboardData takes, and
// hands it over. The caller must have the clipboard open. On success the block belongs to the
// system and must not be freed; on failure it is still ours and is freed here.
bool putBlock(UINT format, const Bytes& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return false;
    }
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (SetClipboardData(format, block))
        return true;
    GlobalFree(block);
    return false;
}

// Sorts the arguments, copies or cuts the layer, then writes out what the clipboard holds. The
// files are written while the Clipboard object is still alive.
int cmdClipCopy(const Args& args)
{
    std::vector<std::string> plain;
    std::string bitmapOut, cutOut;
    bool held = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that lacks its value falls through to the "--" test below and ends in the
        // usage text, so it is not mistaken for a file name.
        if (args[i] == "--bitmap" && i + 1 < args.size())
            bitmapOut = args[++i];
        else if (args[i] == "--cut" && i + 1 < args.size())
            cutOut = args[++i];
        else if (args[i] == "--held")
            held = true;
        else if (args[i].compare(0, 2, "--") == 0)
            return usage("clip-copy");
        else
            plain.push_back(args[i]);
    }
    if (plain.size() != 2)
        return usage("clip-copy");
    std::string error;
    try {
        GH::Picture picture(GSize(1, 1));
        if (!openWithHistory(plain[0], picture, error))
            return fail(error);
        Clipboard clipboard;
        bool copied = false;
        {
            // The optional ties the hold to this inner block. It ends at the closing brace, so the
            // copy or cut meets a held clipboard while the reads further down do not.
            std::optional<plat::ScopedClipboardHold> hold;
            if (held)
                hold.emplace();
            copied = cutOut.empty() ? clipboard.copyLayer(&picture) : clipboard.cutLayer(&picture);
        }
        // The outcome is printed before the files are written, and a copy that returned false does
        // not end the command: the files then show what the clipboard holds in that case.
        std::printf("copy=%d", copied ? 1 : 0);
        if (!cutOut.empty())
            std::printf(" cut=%d", picture.canUndo() ? 1 : 0);
        std::printf("\n");
        if (!writeWholeFile(plain[1], clipboardBytes(clipboardFormatId(cfGHLayer1)), error))
            return fail(error);
        if (!bitmapOut.empty()) {
            // The bitmap is fetched as CF_DIB, which has no file header; writeBmp adds it.
            const Bytes dib = clipboardBytes(CF_DIB);
            if (dib.empty())
                return fail("the clipboard holds no bitmap");
            if (!writeBmp(bitmapOut, dib, error))
                return fail(error);
        }
        if (!cutOut.empty() && !saveRecord(cutOut, [&](GStream& s) { return picture.write(s); }, error))
            return fail(error);
        // The clipboard object empties the clipboard as it goes; the blocks
        // were written before.
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

// Plays the other program: it fills the clipboard with plain calls, then lets the Clipboard class
// measure and paste what it finds. The four arguments are fixed in place: picture, kind of data,
// data file, output.
int cmdClipPaste(const Args& args)
{
    if (args.size() != 4 || (args[1] != "--block" && args[1] != "--dib" && args[1] != "--bitmap"))
        return usage("clip-paste");
    std::string error;
    Bytes bytes;
    if (!readWholeFile(args[2], bytes, error))
        return fail(error);
    try {
        GH::Picture picture(GSize(1, 1));
        if (!openWithHistory(args[0], picture, error))
            return fail(error);
        Clipboard clipboard;
        if (!OpenClipboard(0))
            return fail("cannot open the clipboard");
        // Emptying needs the open clipboard and removes earlier formats, so the paste cannot pick
        // up something other than the data placed below.
        EmptyClipboard();
        if (args[1] == "--block") {
            putBlock(clipboardFormatId(cfGHLayer1), bytes);
        } else if (args[1] == "--dib") {
            // A file that gives no bitmap places nothing, and the clipboard stays empty for the
            // paste.
            putBlock(CF_DIB, bytes);
        } else if (const HBITMAP bitmap = plat::dibSectionFromBmpFile(bytes.data(), bytes.size())) {
            // The same ownership rule as in putBlock, but a bitmap is a GDI object and is released
            // with DeleteObject.
            if (!SetClipboardData(CF_BITMAP, bitmap))
                DeleteObject(bitmap);
        }
        CloseClipboard();

        const GSize size = clipboard.getPictureSize();
        std::printf("size=%dx%d empty=%d\n", size.width, size.height, clipboard.isEmpty() ? 1 : 0);
        GH::Object* layer = clipboard.paste(&picture);
        // No layer is an answer of its own: it goes to standard output with exit code 1, and no
        // output picture is saved.
        if (!layer) {
            std::printf("layer none\n");
            return 1;
        }
        // The picture owns the layer once addLayer succeeds. When it refuses, the layer is still
        // ours and has to be deleted here.
        if (!picture.addLayer(layer, false, layer->position(), -1)) {
            delete layer;
            return fail("the picture did not take the pasted layer");
        }
        std::printf("layer %d %d %d %d %d %d deformed=%d %s\n", layer->width(), layer->height(), layer->position().x,
                    layer->position().y, layer->transparency(), int(layer->mixOp()),
                    layer->deformationBase() ? 1 : 0, layer->name().c_str());
        return saveRecord(args[3], [&](GStream& s) { return picture.write(s); }, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

// Makes the DIB without going through the clipboard. The global block belongs to the caller, so it
// is copied and freed before the file is written, and a failed write leaks nothing.
int cmdClipLayerDib(const Args& args)
{
    if (args.size() != 2)
        return usage("clip-layer-dib");
    std::string error;
    try {
        GH::Picture picture(GSize(1, 1));
        if (!loadPicture(args[0], picture, error))
            return fail(error);
        Clipboard clipboard;
        const HGLOBAL block = clipboard.createDibData(picture.activeLayerOrBackground());
        if (!block)
            return fail("no DIB made of the layer");
        const Bytes dib = lockedBytes(block);
        GlobalFree(block);
        return writeWholeFile(args[1], dib, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

int cmdClipText(const Args& args)
{
    if (args.size() != 1)
        return usage("clip-text");
    Clipboard clipboard;
    if (!clipboard.copyText(args[0].c_str()))
        return fail("the text was not put on the clipboard");
    const Bytes text = clipboardBytes(CF_TEXT);
    // The search for the terminator is bounded by the block's size, so a block without one is not
    // read past its end. For "abc" the length is 3 and the block must be 4 bytes; a block of 3 or
    // 16 bytes is reported as a failure.
    const std::size_t length = text.empty() ? 0 : strnlen(reinterpret_cast<const char*>(text.data()), text.size());
    std::printf("%.*s\n", int(length), reinterpret_cast<const char*>(text.data()));
    // The terminator belongs to the block.
    return length + 1 == text.size() ? 0 : fail("the block holds " + std::to_string(text.size()) + " bytes");
}

const Command kCommands[] = {
    {"clip-copy", "IN.rec BLOCK [--bitmap OUT.bmp] [--cut OUT.rec] [--held]",
     "copy (or cut) the active layer of the picture to the clipboard, another program holding it with --held; "
     "write the private block it then holds (empty when none), with --bitmap its CF_DIB as a BMP file, with "
     "--cut the picture after the cut; prints copy=0|1 (and cut=0|1)",
     cmdClipCopy},
    {"clip-paste", "IN.rec --block FILE | --dib FILE | --bitmap FILE.bmp OUT.rec",
     "put the bytes on the clipboard as the private block, as CF_DIB or the BMP's pixels as CF_BITMAP, print "
     "size=WxH empty=0|1, paste and add the layer on top; prints layer W H X Y TRANSPARENCY MIXOP deformed=0|1 "
     "NAME, or layer none (exit 1)",
     cmdClipPaste},
    {"clip-layer-dib", "IN.rec OUT.dib",
     "the packed DIB that drag and drop hands over for the active layer (or the background)", cmdClipLayerDib},
    {"clip-text", "TEXT", "copy the text to the clipboard and print the CF_TEXT it then holds", cmdClipText},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
