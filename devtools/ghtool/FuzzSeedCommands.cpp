// ghtool fuzz-seeds: the seed corpus of every fuzz target, one valid input
// each, made by the code's own writers so that the fuzzer starts past the
// checks of its reader. The files live in fuzz/corpus/<name>/; after a change
// of a record, run `ghtool fuzz-seeds fuzz/corpus` and commit the result.
// `--check` compares instead of writing (the suite runs that).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BrushSrv.h"
#include "Clipboard.h"
#include "ColorQuantizer.h"
#include "Deformation.h"
#include "GByteOrder.h"
#include "GFileName.h"
#include "GGeometry.h"
#include "GhTool.h"
#include "Layer.h"
#include "NewsFeed.h"
#include "Picture.h"
#include "GMatrix3.h"
#include "GStream.h"
#include "GString.h"
#include "Gradients.h"
#include "PathAccessXmlDoc.h"
#include "CopyDataRecords.h"
#include "FuzzSeeds.h"
#include "PixChannel.h"
#include "PixelIO.h"
#include "PixMapARGB32.h"
#include "PlatGlobalMemory.h"
#include "PlatGdi.h"
#include "PlatProcess.h"
#include "PlatPrinter.h"
#include "PlatProfile.h"
#include "PlatText.h"
#include "Selection.h"

namespace ghtool {
namespace {

using Bytes = SeedBytes;

std::vector<const FuzzSeed*>& seedRegistry()
{
    static std::vector<const FuzzSeed*> registry;
    return registry;
}

// Runs a writer into a block and keeps what it wrote; empty when it failed.
template <typename Writer>
Bytes record(Writer writer)
{
    Bytes block(1 << 16);
    GMemStream out(block.data(), int(block.size()), GStream::AccessWrite);
    if (!writer(out))
        return Bytes();
    block.resize(std::size_t(out.tell()));
    return block;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A 3 x 2 map whose bytes all differ, so a swapped row or lane shows.
void fillPattern(uint8_t* bytes, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(17 + 29 * i);
}

Bytes gstringSeed()
{
    return record([](GStream& out) {
        return GString("Ebene 1").write(out) && GString("").write(out) && GString("Hintergrund").write(out);
    });
}

Bytes pixmapSeed()
{
    PixMapARGB32 map(GSize(3, 2));
    fillPattern(map.pixels(), map.byteCount());
    return record([&](GStream& out) { return map.write(out); });
}

Bytes selectionSeed()
{
    Selection selection(GSize(6, 5));
    selection.selectRectangle(0, ClipRect(1, 1, 4, 3), 0);
    selection.pixels()[4 * 6 + 5] = 128;
    selection.recomputeBounds();
    return record([&](GStream& out) { return selection.write(out); });
}

Bytes xmlSeed()
{
    std::string s = "Datei:Pfad.Name";
    s += '\0';
    s += "<?xml version=\"1.0\"?>\n<Datei><Pfad Name=\"bild.jpg\" Anzahl=\"3\" An=\"1\">Text</Pfad></Datei>\n";
    return text(s);
}

Bytes profileSeed()
{
    plat::ProfileDocument doc("");
    if (!doc.write("Einstellungen", "Sprache", "deu") || !doc.write("Einstellungen", "Zoom", "100") ||
        !doc.write("Fenster", "Links", "-8"))
        return Bytes();
    std::string s = "Einstellungen";
    s += '\0';
    s += "Zoom";
    s += '\0';
    s += "200";
    s += '\0';
    s += doc.text();
    return text(s);
}

// A settings file with a value out of range in most clamped keys, a gamma
// that is no number and window bounds off the screen.
Bytes mainFormSettingsSeed()
{
    plat::ProfileDocument doc("");
    const char* const keys[][3] = {
        {"Colors", "Color1", "-2130771968"},   {"Gradients", "Gradient", "36"},
        {"Slideshow", "Interval", "500"},      {"Undo", "maxSteps", "-5"},
        {"Undo", "maxMB", "3000"},             {"MonitorGamma", "Enabled", "1"},
        {"MonitorGamma", "Red", "0.100000"},   {"MonitorGamma", "Green", "nan"},
        {"MonitorGamma", "Blue", "9.000000"},  {"Export", "DefaultSaveFormat", "261"},
        {"Form", "Left", "5000"},              {"Form", "Top", "-4000"},
        {"Form", "Width", "300"},              {"Form", "Height", "200"},
        {"Form", "InitMax", "0"},              {"Misc", "StartupTool", "77"},
        {"NFC", "ItemStates", "a1;b0"},        {"RecentFiles", "SaveDir", "/home/anna/Bilder"},
    };
    for (const auto& k : keys)
        if (!doc.write(k[0], k[1], k[2]))
            return Bytes();
    return text(doc.text());
}

// A 4 x 2 bitmap of 24 bits a pixel: header, then rows of 12 bytes (already
// a multiple of 4). The quantiser reads Windows' packed form, which the code
// has no writer of; the header fields are the documented ones.
Bytes quantizerSeed()
{
    Bytes dib(40 + 2 * 12);
    uint8_t* h = dib.data();
    gbytes::putLE32(h + 0, 40);  // biSize
    gbytes::putLE32(h + 4, 4);  // biWidth
    gbytes::putLE32(h + 8, 2);  // biHeight
    gbytes::putLE16(h + 12, 1);  // biPlanes
    gbytes::putLE16(h + 14, 24);  // biBitCount
    gbytes::putLE32(h + 20, 2 * 12);  // biSizeImage
    fillPattern(h + 40, 2 * 12);
    return dib;
}

// The rectangle fuzz target's framing: map width and height, then left, top,
// right and bottom, one byte each; the raw rows follow.
Bytes rectSeed()
{
    const GSize size(5, 4);
    const ClipRect rect(1, 1, 4, 3);
    PixMapARGB32 map(size);
    fillPattern(map.pixels(), map.byteCount());
    Bytes rows = record([&](GStream& out) { return map.writeRect(out, rect); });
    if (rows.empty())
        return rows;
    Bytes seed = {uint8_t(size.width), uint8_t(size.height), uint8_t(rect.left), uint8_t(rect.top),
                  uint8_t(rect.right), uint8_t(rect.bottom)};
    seed.insert(seed.end(), rows.begin(), rows.end());
    return seed;
}

Bytes matrixSeed()
{
    GMatrix3 m;
    m.setRectToQuad(ClipRect(0, 0, 100, 80), P2D(3, 5), P2D(97, 0), P2D(0, 77), P2D(104, 83));
    return record([&](GStream& out) { return m.write(out); });
}

Bytes commandLineSeed()
{
    return text("\"/opt/Bild Werk/bin/gh\" -n \"a \\\"b\\\" c\" d\\\\\"e f\" g\\h \"\"\"x\"");
}

// Two pairs with blanks before the numbers and text after a second one.
Bytes itemStatesSeed()
{
    return text(" 17,1x;4294967295, 0;3,2");
}

Bytes fileNameSeed()
{
    std::string s = "/home/anna/Bilder/Urlaub.2024/strand.JPEG";
    s += '\0';
    s += "neu.png";
    return text(s);
}

// The DrawText target's framing: format flags (16 bits, little-endian), box
// width and height (a byte each), then the text.
Bytes drawTextSeed(UINT format, uint8_t width, uint8_t height, const std::string& s)
{
    std::string framed;
    framed += char(format & 0xFF);
    framed += char(format >> 8);
    framed += char(width);
    framed += char(height);
    return text(framed + s);
}

Bytes drawTextWrapSeed()
{
    return drawTextSeed(DT_WORDBREAK | DT_CENTER, 60, 80, "Ein langer Text &mit\r\nZeilen && \xC3\x9Cmbruch");
}

Bytes drawTextEllipsisSeed()
{
    return drawTextSeed(DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, 50, 20, "Wortwortwortwort und mehr");
}

// CP1252 bytes, a surrogate and a code point past U+10FFFF among UTF-8.
Bytes drawTextBytesSeed()
{
    return drawTextSeed(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, 120, 20,
                        "\xC4pfel \x80 \x93zitiert\x94 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\xA0\x80\xF4\x90\x80\x80 &");
}

// A 3 x 2 bitmap as the clipboard's packed 32-bit DIB.
Bytes packedDibSeed()
{
    const uint32_t pixels[6] = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0, 0x7FD0E0F0, 0x01020304};
    const HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    Bytes packed;
    if (!plat::packBitmap(bitmap, packed))
        packed.clear();
    DeleteObject(bitmap);
    return packed;
}

// The same picture as a BMP file whose pixels start four bytes after the
// colour table, as the file header's offset says.
Bytes bmpFileSeed()
{
    const Bytes packed = packedDibSeed();
    plat::PackedDib dib;
    if (packed.empty() || !plat::readPackedDib(packed.data(), packed.size(), dib))
        return Bytes();
    const std::size_t head = std::size_t(dib.bits - packed.data());
    const uint32_t total = uint32_t(14 + packed.size() + 4);
    const uint32_t offset = uint32_t(14 + head + 4);
    Bytes out = {'B', 'M'};
    // The size, the two reserved words (zero), the offset of the pixels.
    for (uint32_t v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(head));
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), packed.begin() + std::ptrdiff_t(head), packed.end());
    return out;
}

// Whether the target's reader takes the seed whole: the proof that the fuzzer
// starts past the checks.
struct Reading {
    Bytes bytes;
    GMemStream stream;
    explicit Reading(const Bytes& b) : bytes(b), stream(bytes.data(), int(bytes.size()), GStream::AccessRead) {}
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    bool atEnd() { return stream.bytesLeft() == 0; }
};

bool gstringAccepts(const Bytes& b)
{
    Reading r(b);
    GString s;
    return s.read(r.stream) && s == "Ebene 1" && s.read(r.stream) && s.read(r.stream) && r.atEnd();
}

bool pixmapAccepts(const Bytes& b)
{
    Reading r(b);
    PixMapARGB32 map(GSize(1, 1));
    return map.read(r.stream) && map.size() == GSize(3, 2) && r.atEnd();
}

bool selectionAccepts(const Bytes& b)
{
    Reading r(b);
    bool ok = false;
    Selection selection(r.stream, ok);
    return ok && !selection.isEmpty() && r.atEnd();
}

bool xmlAccepts(const Bytes& b)
{
    const std::string t = Reading(b).text();
    const std::size_t zero = t.find('\0');
    try {
        PathAccessXmlDoc doc(t.substr(zero + 1).c_str());
        GString value;
        return doc.getValue(t.substr(0, zero).c_str(), value, "") && value == "bild.jpg";
    } catch (const ExPathAccessXmlDoc&) {
        return false;
    }
}

Bytes printersSeed()
{
    return text("[PDF-Drucker]\r\nPaper=A4\r\nDpi=300\r\n\r\n[Klein]\r\nPaper=A5\r\nDpi=150\r\nDefault=1\r\n"
                "FailStartPage=1\r\n");
}

bool printersAccepts(const Bytes& b)
{
    const std::vector<plat::PrinterSetup> list = plat::printersFromText(Reading(b).text());
    return list.size() == 2 && list[1].isDefault && list[1].paper == DMPAPER_A5 && list[1].dpi == 150 &&
           list[1].failStartPage;
}

bool profileAccepts(const Bytes& b)
{
    const std::string t = Reading(b).text();
    const plat::ProfileDocument doc(t.substr(t.find("200") + 4));
    std::string value;
    return doc.read("Einstellungen", "Zoom", value) && value == "100";
}

bool mainFormSettingsAccepts(const Bytes& b)
{
    const plat::ProfileDocument doc(Reading(b).text());
    std::string value;
    return doc.read("Slideshow", "Interval", value) && value == "500" && doc.read("Form", "InitMax", value) &&
           value == "0";
}

bool quantizerAccepts(const Bytes& b)
{
    ColorQuantizer q(256, 8);
    return q.addImage(b.data(), b.size()) && q.leafCount() == 8;
}

bool rectAccepts(const Bytes& b)
{
    const GSize size(b[0], b[1]);
    const ClipRect rect(b[2], b[3], b[4], b[5]);
    const Bytes rows(b.begin() + 6, b.end());
    Reading argbRows(rows), channelRows(rows);
    PixMapARGB32 map(size);
    PixChannel channel(size);
    return map.readRect(argbRows.stream, rect) && argbRows.atEnd() && channel.readRect(channelRows.stream, rect);
}

bool matrixAccepts(const Bytes& b)
{
    Reading r(b);
    GMatrix3 m;
    return m.read(r.stream) && m != GMatrix3() && r.atEnd();
}

bool commandLineAccepts(const Bytes& b)
{
    return plat::splitWindowsCommandLine(Reading(b).text()).size() == 6;
}

bool itemStatesAccepts(const Bytes& b)
{
    std::vector<plat::NFCItemState> pairs;
    return GcNFC::parseItemStates(Reading(b).text().c_str(), pairs) && pairs.size() == 3 &&
           pairs[1].id == 4294967295u;
}

bool fileNameAccepts(const Bytes& b)
{
    const GFileName path(Reading(b).text().c_str());
    return path.getExtension() == "jpeg" && path.getPath() == "/home/anna/Bilder/Urlaub.2024/";
}

// The layout lays the seed's text out on more than one line, or on one line
// that keeps every byte.
bool drawTextAccepts(const Bytes& b)
{
    const UINT format = UINT(gbytes::getLE16(b.data()));
    const std::string t(b.begin() + 4, b.end());
    plat::DrawTextMeasure measure;
    measure.lineHeight = 7;
    measure.extents = [](const char*, std::size_t n, std::vector<int>& out) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = int(i + 1) * 5;
    };
    plat::DrawTextLayout layout;
    plat::layoutDrawText(measure, t.data(), t.size(), plat::TextBox{0, 0, b[2], b[3]}, format, layout);
    return (format & DT_SINGLELINE) ? layout.lines.size() == 1 && layout.lines[0].text == t
                                    : layout.lines.size() > 1;
}

bool bmpFileAccepts(const Bytes& b)
{
    const HBITMAP bitmap = plat::dibSectionFromBmpFile(b.data(), b.size());
    BITMAP bm{};
    const bool ok = bitmap && GetObjectA(bitmap, sizeof bm, &bm) && bm.bmWidth == 3 && bm.bmHeight == 2;
    DeleteObject(bitmap);
    return ok;
}

bool packedDibAccepts(const Bytes& b)
{
    plat::PackedDib dib;
    return plat::readPackedDib(b.data(), b.size(), dib) && dib.width == 3 && dib.height == 2 &&
           dib.bits + 6 * 4 == b.data() + b.size();
}

// Three stops out of order, a midpoint off the middle, a transparent stop and
// a reserved word that must come back unchanged.
Bytes gradientSeed()
{
    Gradient g;
    g.setName("Seed");
    g.appendStop(new GradientStop{0, 0x4000, 0x000000FFu, 0, nullptr});
    g.appendStop(new GradientStop{0xFFFF, 0x8000, 0x80FF0000u, 0x12345678u, nullptr});
    g.appendStop(new GradientStop{0x8000, 0x7FFF, 0xFF00FF00u, 0, nullptr});
    return Gradients::serialize(&g);
}

bool gradientAccepts(const Bytes& b)
{
    Gradient* g = Gradients::parse(b.data(), b.size(), "Seed");
    const bool ok = g && Gradients::stopCount(g) == 3 && Gradients::stopAt(g, 1)->reserved == 0x12345678u &&
                    Gradients::serialize(g) == b;
    delete g;
    return ok;
}

// Two brush records (tips of side 3 and 2, the first named with a dot) and a
// third cut short in its tip.
Bytes brushSeed()
{
    Bytes b;
    auto record = [&b](const char* name, int32_t side, int tipBytes) {
        const std::size_t at = b.size();
        b.resize(at + BrushSrv::kRecordHead);
        for (int i = 0; name[i]; ++i)
            b[at + std::size_t(i)] = uint8_t(name[i]);
        for (int i = 0; i < GH::BrushParams::kFields; ++i)
            gbytes::putLE32(&b[at + 64 + std::size_t(4 * i)], uint32_t(i + 1));
        gbytes::putLE32(&b[at + 64 + 136], uint32_t(side));
        for (int i = 0; i < tipBytes; ++i)
            b.push_back(uint8_t(i * 37));
    };
    record("Rund.brs", 3, 9);
    record("Spitze", 2, 4);
    record("Rest", 4, 7);
    return b;
}

bool brushAccepts(const Bytes& b)
{
    Bytes copy = b;
    GMemStream stream(copy.data(), int(copy.size()), GStream::AccessRead);
    BrushSrv library;
    return library.read(stream) == 2 && library.brushAt(0)->name() == "Rund" &&
           library.brushAt(1)->storedTipSize() == 2 && library.brushAt(1)->size() == 13;
}

// The clipboard's private layer blocks as the copy makes them: an object
// with a name, transparency and mix; a deformed one with its base image; the
// background cut to an elliptical selection, alpha weighed by the mask.
Bytes blockOf(GH::Picture& picture)
{
    Clipboard clipboard;
    const HGLOBAL block = clipboard.createLayerData(&picture);
    Bytes bytes;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(block))) {
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

GH::Object* seedObject(GH::Picture& picture, const GPoint& at, const GSize& size)
{
    auto* object = new GH::Object(at, size, &picture);
    fillPattern(object->image()->pixels(), object->image()->byteCount());
    picture.insertLayer(object, -1);
    picture.setActiveLayer(1);
    return object;
}

Bytes objectBlockSeed()
{
    GH::Picture picture(GSize(6, 5));
    GH::Object* object = seedObject(picture, GPoint(2, 1), GSize(3, 2));
    object->setName("Ebene 2");
    object->setTransparency(40);
    object->setMixOp(3);
    return blockOf(picture);
}

Bytes deformedBlockSeed()
{
    GH::Picture picture(GSize(12, 10));
    GH::Object* object = seedObject(picture, GPoint(2, 2), GSize(3, 2));
    Deformation d = object->deformation();
    d.setCorners(0, P2D(3, 2), P2D(7.5, 3), P2D(7, 6.25), P2D(2, 5));
    if (!object->applyDeformation(d, false))
        return Bytes();
    const ClipRect box = d.boundingRect();
    object->setPosition(GPoint(box.left, box.top), false);
    return blockOf(picture);
}

Bytes ellipseBlockSeed()
{
    GH::Picture picture(GSize(7, 5));
    fillPattern(picture.background()->image()->pixels(), picture.background()->image()->byteCount());
    picture.selection()->selectEllipse(0, ClipRect(1, 0, 6, 5), 0);
    return blockOf(picture);
}

bool layerBlockAccepts(const Bytes& b)
{
    Clipboard clipboard;
    GH::Picture picture(GSize(2, 2));
    std::unique_ptr<GH::Object> layer(clipboard.layerFromData(&picture, b.data(), b.size()));
    return layer && uint32_t(layer->width()) == gbytes::getLE32(b.data()) &&
           (layer->deformationBase() != nullptr) == (gbytes::getLE32(b.data() + 80) == 1);
}

// Packed DIBs of the forms a drop or another program hands over: the layer's
// own top-down 32 bits, 24 bits bottom-up, 8 bits with a short colour table,
// 16 bits with 5-6-5 bit fields.
Bytes layerDibSeed()
{
    GH::Picture picture(GSize(3, 2));
    fillPattern(picture.background()->image()->pixels(), picture.background()->image()->byteCount());
    Clipboard clipboard;
    const HGLOBAL block = clipboard.createDibData(picture.background());
    Bytes bytes;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(block))) {
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

Bytes dibSeed(uint16_t bits, uint32_t compression, uint32_t colours)
{
    constexpr int32_t kWidth = 3, kHeight = 2;
    const std::size_t stride = std::size_t((kWidth * bits + 31) / 32 * 4);
    const std::size_t masks = compression == BI_BITFIELDS ? 12 : 0;
    Bytes b(40 + masks + colours * 4 + stride * kHeight, 0);
    gbytes::putLE32(&b[0], 40);
    gbytes::putLE32(&b[4], kWidth);
    gbytes::putLE32(&b[8], kHeight);
    gbytes::putLE16(&b[12], 1);
    gbytes::putLE16(&b[14], bits);
    gbytes::putLE32(&b[16], compression);
    gbytes::putLE32(&b[32], colours);
    if (masks) {
        gbytes::putLE32(&b[40], 0xF800);
        gbytes::putLE32(&b[44], 0x07E0);
        gbytes::putLE32(&b[48], 0x001F);
    }
    for (uint32_t i = 0; i < colours; ++i)
        gbytes::putLE32(&b[40 + masks + 4 * i], 0x00406080u + i * 0x00102030u);
    uint8_t* rows = b.data() + 40 + masks + colours * 4;
    fillPattern(rows, int64_t(stride) * kHeight);
    if (bits == 8)
        for (std::size_t i = 0; i < stride * kHeight; ++i)
            rows[i] %= uint8_t(colours);
    return b;
}

Bytes rgb24DibSeed()
{
    return dibSeed(24, BI_RGB, 0);
}

Bytes pal8DibSeed()
{
    return dibSeed(8, BI_RGB, 4);
}

Bytes fields16DibSeed()
{
    return dibSeed(16, BI_BITFIELDS, 0);
}

bool layerDibAccepts(const Bytes& b)
{
    Clipboard clipboard;
    GH::Picture picture(GSize(2, 2));
    std::unique_ptr<GH::Object> layer(clipboard.layerFromDib(&picture, b.data(), b.size()));
    return layer && layer->size() == GSize(3, 2);
}

// The main window's copied-data records: command 11, a path, the caller and
// a rectangle given corner to corner the wrong way round.
Bytes copyDataSeed()
{
    Bytes b(4 + 280, 0);
    b[0] = 11;
    const char path[] = "/home/anna/Bilder/vorlage.png";
    std::memcpy(b.data() + 4, path, sizeof path - 1);
    const int32_t fields[] = {0x4711, 8, 6, 2, 1};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            b[4 + 260 + 4 * std::size_t(i) + std::size_t(k)] = uint8_t(uint32_t(fields[i]) >> (8 * k));
    return b;
}

bool copyDataAccepts(const Bytes& b)
{
    if (b.size() < 4)
        return false;
    const CopyDataRecord record(b[0], b.data() + 4, b.size() - 4);
    return record.isWellFormed() && record.rectangle() == ClipRect(2, 1, 8, 6);
}

struct Seed {
    const char* corpus;  // the fuzz target without its fuzz_ prefix
    const char* file;
    Bytes (*make)();
    bool (*accepts)(const Bytes&);
};

const Seed kSeeds[] = {
    {"gstring_read", "three-strings", gstringSeed, gstringAccepts},
    {"pixmap_read", "argb-3x2", pixmapSeed, pixmapAccepts},
    {"selection_read", "rect-and-dot-6x5", selectionSeed, selectionAccepts},
    {"path_access_xml_doc", "attributes", xmlSeed, xmlAccepts},
    {"profile", "two-sections", profileSeed, profileAccepts},
    {"main_form_settings", "out-of-range", mainFormSettingsSeed, mainFormSettingsAccepts},
    {"printers", "two-printers", printersSeed, printersAccepts},
    {"color_quantizer", "rgb24-4x2", quantizerSeed, quantizerAccepts},
    {"rect_read", "rect-3x2-in-5x4", rectSeed, rectAccepts},
    {"matrix3_read", "rect-to-quad", matrixSeed, matrixAccepts},
    {"command_line", "quotes-and-backslashes", commandLineSeed, commandLineAccepts},
    {"file_name", "path-and-name", fileNameSeed, fileNameAccepts},
    {"item_states", "three-pairs", itemStatesSeed, itemStatesAccepts},
    {"draw_text", "wrap-and-prefixes", drawTextWrapSeed, drawTextAccepts},
    {"draw_text", "edit-control-ellipsis", drawTextEllipsisSeed, drawTextAccepts},
    {"draw_text", "cp1252-and-odd-utf8", drawTextBytesSeed, drawTextAccepts},
    {"packed_dib", "argb-3x2", packedDibSeed, packedDibAccepts},
    {"packed_dib", "bmp-file-with-gap", bmpFileSeed, bmpFileAccepts},
    {"gradient_read", "three-stops-out-of-order", gradientSeed, gradientAccepts},
    {"brush_read", "two-records-and-a-cut-tip", brushSeed, brushAccepts},
    {"layer_block", "object-3x2", objectBlockSeed, layerBlockAccepts},
    {"layer_block", "deformed-with-base", deformedBlockSeed, layerBlockAccepts},
    {"layer_block", "background-ellipse", ellipseBlockSeed, layerBlockAccepts},
    {"layer_dib", "layer-32-top-down", layerDibSeed, layerDibAccepts},
    {"layer_dib", "rgb24-bottom-up", rgb24DibSeed, layerDibAccepts},
    {"layer_dib", "pal8-four-colours", pal8DibSeed, layerDibAccepts},
    {"layer_dib", "bitfields-565", fields16DibSeed, layerDibAccepts},
    {"copy_data_record", "template-editor", copyDataSeed, copyDataAccepts},
};

// The seeds of this file and of every registered table, each made once.
struct AnySeed {
    const char* corpus;
    const char* file;
    Bytes bytes;
    bool (*accepts)(const Bytes&);
};

std::vector<AnySeed> allSeeds(const std::string& corpusDir)
{
    std::vector<AnySeed> seeds;
    for (const Seed& seed : kSeeds)
        seeds.push_back({seed.corpus, seed.file, seed.make(), seed.accepts});
    for (const FuzzSeed* seed : registeredFuzzSeeds())
        seeds.push_back({seed->corpus, seed->file, seed->make(corpusDir), seed->accepts});
    return seeds;
}

int cmdFuzzSeeds(const Args& args)
{
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--check"))
        return usage("fuzz-seeds");
    const bool check = args.size() == 2;
    int differing = 0;
    for (const AnySeed& seed : allSeeds(args[0])) {
        const Bytes& bytes = seed.bytes;
        if (bytes.empty())
            return fail(std::string("the writer of the ") + seed.corpus + " seed failed");
        if (!seed.accepts(bytes))
            return fail(std::string("the reader refuses the ") + seed.corpus + " seed");
        const std::string folder = args[0] + "/" + seed.corpus;
        const std::string path = folder + "/" + seed.file;
        std::string error;
        if (check) {
            Bytes stored;
            if (!readWholeFile(path, stored, error) || stored != bytes) {
                std::fprintf(stderr, "ghtool: %s differs from what its writer makes now\n", path.c_str());
                ++differing;
            }
            continue;
        }
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return fail("cannot create the folder " + folder + ": " + ec.message());
        if (!writeWholeFile(path, bytes, error))
            return fail(error);
    }
    return differing ? fail(std::to_string(differing) + " seeds differ; run ghtool fuzz-seeds on the corpus folder")
                     : 0;
}

}  // namespace

FuzzSeedTable::FuzzSeedTable(const FuzzSeed* seeds, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        seedRegistry().push_back(&seeds[i]);
}

std::vector<const FuzzSeed*> registeredFuzzSeeds()
{
    return seedRegistry();
}

namespace {

const Command kCommands[] = {
    {"fuzz-seeds", "CORPUS_DIR [--check]",
     "write each fuzz target's seed to CORPUS_DIR/NAME/ (or with --check compare them)", cmdFuzzSeeds},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
