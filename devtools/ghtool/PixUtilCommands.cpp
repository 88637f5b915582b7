// ghtool subcommands over the pixel utilities: HSV conversions read from
// stdin, the resampler and the colour quantiser over netpbm/PAM files.

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ColorQuantizer.h"
#include "GByteOrder.h"
#include "GException.h"
#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixUtil.h"
#include "PixelIO.h"
#include "Resampler.h"

namespace ghtool {
namespace {

// Reads one triple of numbers a line from stdin and prints the converted
// triple; blank lines are skipped.
int convertTriples(const char* name, void (*convert)(float, float, float, float&, float&, float&))
{
    std::string line;
    for (long lineNo = 1; std::getline(std::cin, line); ++lineNo) {
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string w; words >> w;)
            parts.push_back(w);
        if (parts.empty())
            continue;
        double in[3];
        // The count is tested first so that parts[0] to parts[2] exist when they are parsed. A bad
        // line ends the command, but the results of the lines before it have already been printed.
        if (parts.size() != 3 || !parseDouble(parts[0], in[0]) || !parseDouble(parts[1], in[1]) ||
            !parseDouble(parts[2], in[2]))
            return fail(std::string(name) + ": line " + std::to_string(lineNo) + " is not three numbers");
        float out[3];
        convert(float(in[0]), float(in[1]), float(in[2]), out[0], out[1], out[2]);
        // Nine significant digits are enough to read the same float back from the text.
        std::printf("%.9g %.9g %.9g\n", double(out[0]), double(out[1]), double(out[2]));
    }
    return 0;
}

int cmdHsv(const Args& args)
{
    return args.empty() ? convertTriples("hsv", rgbToHsv) : usage("hsv");
}

int cmdRgb(const Args& args)
{
    return args.empty() ? convertTriples("rgb", hsvToRgb) : usage("rgb");
}

// "WxH" with both sides from 1 to INT32_MAX.
int cmdResample(const Args& args)
{
    if (args.size() != 4)
        return usage("resample");
    GSize size;
    if (!parseSize(args[1], size) || size.width < 1 || size.height < 1)
        return fail("size must be WxH with two counts from 1");
    // Reduction always averages areas; "area" only says that nothing grows.
    const struct {
        const char* name;
        int32_t interpolation;
    } modes[] = {{"area", ResampleNearest}, {"nearest", ResampleNearest}, {"linear", ResampleLinear},
                 {"cubic", ResampleCubic}};
    const std::string& modeName = args[2];
    // -1 stands for a name not found in modes, which works as long as no interpolation constant is
    // negative.
    int32_t interpolation = -1;
    for (const auto& m : modes)
        if (modeName == m.name)
            interpolation = m.interpolation;
    if (interpolation < 0)
        return fail("mode must be area, linear, cubic or nearest, not " + modeName);
    std::string error;
    const std::unique_ptr<PixMapARGB32> in = loadPixMap(args[0], error);
    if (!in)
        return fail(error);
    // One growing side is enough to refuse: 100x100 to 50x200 fails because of the height. An
    // equal size passes.
    if (modeName == "area" && (size.width > in->width() || size.height > in->height()))
        return fail("area only reduces: " + args[1] + " is larger than " + std::to_string(in->width()) + "x" +
                    std::to_string(in->height()));
    try {
        PixMapARGB32 out(size);
        // The target size goes before the source size; swapping the two pairs would still compile.
        if (!resampleImage(in->pixels(), out.pixels(), size.width, size.height, in->width(), in->height(), 4,
                           interpolation))
            return fail("out of memory for the row buffers");
        return savePixMap(args[3], out, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a " + args[1] + " picture");
    }
}

// The picture as the packed 24-bit bitmap a GIF writer hands the quantiser:
// header, no palette, rows bottom-up padded to 4 bytes.
std::vector<uint8_t> packedBitmapOf(const PixMapARGB32& map)
{
    // Rows are rounded up to whole 32-bit words. Width 5 has 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes for 15 bytes of colour. The width is widened first so that the bit count
    // cannot overflow.
    const int64_t rowBytes = (int64_t(map.width()) * 24 + 31) / 32 * 4;
    // Zero filling also supplies the row padding and the header fields that are not set below.
    std::vector<uint8_t> dib(std::size_t(40 + rowBytes * map.height()), 0);
    gbytes::putLE32(&dib[0], 40);
    gbytes::putLE32(&dib[4], uint32_t(map.width()));
    gbytes::putLE32(&dib[8], uint32_t(map.height()));
    gbytes::putLE16(&dib[12], 1);
    gbytes::putLE16(&dib[14], 24);
    // BI_RGB, the image size, resolutions and colour counts stay 0.
    for (int32_t y = 0; y < map.height(); ++y) {
        const uint8_t* p = map.pixels() + int64_t(y) * map.width() * 4;
        // Source row y lands in row height - 1 - y: with height 3, the top row 0 goes to row 2,
        // the last in the bitmap.
        uint8_t* d = &dib[std::size_t(40 + rowBytes * (map.height() - 1 - y))];
        for (int32_t x = 0; x < map.width(); ++x, p += 4, d += 3) {
            // Both sides store blue, green, red in that order, so the bytes are copied straight;
            // the map's fourth byte, alpha, is dropped.
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
    return dib;
}

int cmdQuantize(const Args& args)
{
    if (args.size() != 3)
        return usage("quantize");
    long long colours = 0;
    if (!parseInt(args[1], colours) || colours < 1 || colours > 65536)
        return fail("COLOURS must be a count from 1 to 65536");
    std::string error;
    const std::unique_ptr<PixMapARGB32> map = loadPixMap(args[0], error);
    if (!map)
        return fail(error);
    ColorQuantizer quantizer(uint32_t(colours), 8);
    const std::vector<uint8_t> dib = packedBitmapOf(*map);
    if (!quantizer.addImage(dib.data(), dib.size()))
        return fail("the quantiser refused the bitmap");
    std::vector<RGBQUAD> palette(quantizer.colorCount());
    // Resized to the count that palette() returns, so the search below and the printed number
    // cover exactly those entries.
    palette.resize(quantizer.palette(palette.data()));
    // Each pixel takes its nearest palette entry (the first of equals).
    uint8_t* p = map->pixels();
    // With an empty palette palette[best] would not exist, so the loop is skipped and the picture
    // is saved unchanged.
    for (int64_t i = 0; i < int64_t(map->width()) * map->height() && !palette.empty(); ++i, p += 4) {
        std::size_t best = 0;
        int64_t bestDistance = INT64_MAX;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            // The distance is the sum of squared channel differences: blue, green, red 10, 20, 30
            // against an entry 12, 20, 27 gives 4 + 0 + 9 = 13.
            const int64_t db = int64_t(p[0]) - palette[k].rgbBlue, dg = int64_t(p[1]) - palette[k].rgbGreen,
                          dr = int64_t(p[2]) - palette[k].rgbRed;
            const int64_t d = db * db + dg * dg + dr * dr;
            if (d < bestDistance)
                best = k, bestDistance = d;
        }
        p[0] = palette[best].rgbBlue;
        p[1] = palette[best].rgbGreen;
        p[2] = palette[best].rgbRed;
        // The palette was built from colours without alpha, so each pixel becomes opaque.
        p[3] = 255;
    }
    // Printed before saving, so the palette size appears even when the save then fails.
    std::printf("%zu\n", palette.size());
    return savePixMap(args[2], *map, error) ? 0 : fail(error);
}

const Command kCommands[] = {
    {"hsv", "< lines of R G B", "print hue (degrees), saturation and value for each float triple on stdin", cmdHsv},
    {"rgb", "< lines of H S V", "print red, green and blue for each hue, saturation, value triple on stdin", cmdRgb},
    {"resample", "IN WxH area|linear|cubic|nearest OUT", "rescale a netpbm/PAM picture to WxH", cmdResample},
    {"quantize", "IN COLOURS OUT",
     "reduce a picture to at most COLOURS colours with the octree quantiser (each pixel its nearest entry); "
     "prints the palette size",
     cmdQuantize},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
