// ghtool subcommands over the loader pool and the loaded-image record: the
// format table, the loader a file name finds, and what open makes of a file.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GCxImageLoader.h"
#include "GFileStream.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GLoaderUtil.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "ImageCommands.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {

// Reports on standard output what the loaders can do, which loader a file name finds, and what
// opening an image file yields. Each command builds its own GImageLoaderPool, so no state passes
// from one command to another. The small text helpers turn loader properties and parameter sets
// into columns, and setText serves both the format listing and the image report. The image report
// runs in a fixed order: parse the options, prepare the preview buffer, open the file, print the
// result, then save the preview. parseImageFormat stands outside the unnamed namespace so that
// other commands can read --format the same way.
bool parseImageFormat(const std::string& text, int& format)
{
    // Both sides are lowered before the comparison, so "BMP", "Bmp" and "bmp" all match the same
    // tag.
    const GString lower = GString(text.c_str()).toLower();
    // The bound is inclusive: kFormatCount itself is tried as an id, and 0 is the tag for no
    // format.
    for (int id = 0; id <= kFormatCount; ++id) {
        if (lower == GString(imageFormatTag(id)).toLower()) {
            format = id;
            return true;
        }
    }
    // Tags are tried first, so a number counts only when no tag has that spelling. "255" is
    // accepted and "256" refused; format is left untouched on failure, which lets a caller keep
    // its own default.
    long long value = 0;
    if (!parseInt(text, value) || value < 0 || value > 255)
        return false;
    format = int(value);
    return true;
}

namespace {

std::string lowerTag(int id)
{
    // The temporary GString lives until the returned std::string has copied its characters, so the
    // c_str() pointer does not dangle.
    return GString(imageFormatTag(id)).toLower().c_str();
}

// Bool as 0/1, integers in decimal.
std::string valueText(const GParam& param)
{
    // Only a parameter holding exactly one value is printed as a value. An integer array of 25
    // entries, or an empty one, shows its type name instead, as does a parameter of a class not
    // tested here.
    if (auto* b = dynamic_cast<const GParamBool*>(&param))
        return b->count() == 1 ? std::to_string(int(b->values()[0])) : param.typeName().c_str();
    if (auto* i = dynamic_cast<const GParamInt*>(&param))
        return i->count() == 1 ? std::to_string(i->values()[0]) : param.typeName().c_str();
    if (auto* u = dynamic_cast<const GParamUInt*>(&param))
        return u->count() == 1 ? std::to_string(u->values()[0]) : param.typeName().c_str();
    if (auto* s = dynamic_cast<const GParamString*>(&param))
        return s->count() == 1 ? s->values()[0].c_str() : param.typeName().c_str();
    return param.typeName().c_str();
}

// "Name=Value" pairs in name order separated by blanks; "-" when empty.
std::string setText(const GParamSet* set)
{
    std::string text;
    if (set)
        for (const GString& name : set->names())
            text += (text.empty() ? "" : " ") + std::string(name.c_str()) + "=" + valueText(*set->param(name));
    return text.empty() ? "-" : text;
}

std::string baseText(const GImageLoader& loader)
{
    // The kit test comes first, so a GCxImageLoader is reported with its type number, such as
    // "kit3" for type 3, whatever isStreamLoader() says about it.
    if (auto* kit = dynamic_cast<const GCxImageLoader*>(&loader))
        return "kit" + std::to_string(kit->cxImageType());
    return loader.isStreamLoader() ? "stream" : "file";
}

int cmdFormats(const Args& args)
{
    if (!args.empty())
        return usage("formats");
    GImageLoaderPool pool;
    for (GImageFormat id : pool.formats()) {
        const GImageLoader& proto = *pool.prototype(id);
        GString name, extensions;
        // The pool fills these through references and its return values are not looked at, so a
        // query that writes nothing shows as 0 or as an empty column.
        bool load = false, save = false, layers = false, encode = false;
        pool.formatName(id, name);
        pool.formatExtensions(id, extensions);
        pool.canLoad(id, load);
        pool.canSave(id, save);
        pool.supportsLayers(id, layers);
        pool.hasEncodeParams(id, encode);
        std::printf("%d\t%s\t%s\t%s\t%s\tload=%d save=%d layers=%d alpha=%d decode-params=%d encode-params=%d\t%s\t%s\n",
                    int(id), lowerTag(id).c_str(), name.c_str(), extensions.c_str(), baseText(proto).c_str(),
                    load, save, layers, int(proto.keepsAlpha()), int(proto.hasDecodeParams()), encode,
                    setText(&proto.decodeParams).c_str(), setText(&proto.encodeParams).c_str());
    }
    return 0;
}

int cmdLoaderFor(const Args& args)
{
    if (args.size() != 1)
        return usage("loader-for");
    GImageLoaderPool pool;
    // The caller owns the loader returned for the name. It is declared after the pool and is
    // therefore deleted before it. Finding no loader is an answer, not a failure: "none" is
    // printed and the exit code is still 0.
    std::unique_ptr<GImageLoader> loader(pool.loaderForFile(args[0].c_str()));
    if (loader)
        std::printf("%d\n", int(loader->format()));
    else
        std::printf("none\n");
    return 0;
}

// The preview's pixels out of the box buffer, opaque.
bool writePreview(const std::string& path, const GPreviewRequest& request, std::string& error)
{
    PixMapARGB32 map(GSize(request.previewWidth, request.previewHeight));
    for (int32_t y = 0; y < request.previewHeight; ++y) {
        // Source rows are fetched through previewRow, which keeps the layout of the box buffer in
        // one place. The target rows are packed at four bytes a pixel: in a preview 100 pixels
        // wide, row 2 starts at byte 800.
        const uint8_t* from = gloader::previewRow(request, y);
        uint8_t* to = map.pixels() + int64_t(y) * request.previewWidth * 4;
        for (int32_t x = 0; x < request.previewWidth; ++x, from += 4, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    return savePixMap(path, map, error);
}

// Reads the options, opens the file in one of two ways and prints the outcome. The result line
// comes out even when opening fails, so a script can read the code; the exit code is then 1 and
// nothing further is printed.
int cmdImageInfo(const Args& args)
{
    if (args.empty())
        return usage("image-info");
    const std::string file = args[0];
    GSize box;
    bool wantPreview = false;
    std::string previewOut;
    // -1 means that --format was not given. 0 cannot serve for that, because "none" and 0 are
    // formats that can be asked for.
    int format = -1;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An option is recognised only if an argument follows it, so a trailing "--preview" falls
        // through to the usage text. The ++i inside each branch consumes the operand.
        if (args[i] == "--preview" && i + 1 < args.size()) {
            if (!parseSize(args[++i], box))
                return fail("image-info: bad preview size " + args[i]);
            wantPreview = true;
        } else if (args[i] == "--preview-out" && i + 1 < args.size()) {
            previewOut = args[++i];
        } else if (args[i] == "--format" && i + 1 < args.size()) {
            if (!parseImageFormat(args[++i], format))
                return fail("image-info: unknown format " + args[i]);
        } else {
            return usage("image-info");
        }
    }
    // Checked after the loop, so the two preview options may come in either order.
    if (!previewOut.empty() && !wantPreview)
        return fail("image-info: --preview-out needs --preview");

    std::vector<uint8_t> boxPixels;
    GPreviewRequest request;
    if (wantPreview) {
        // The box has to pass this check before its size is multiplied out and allocated. A box of
        // 200x100 then takes 200 * 100 * 4 = 80000 bytes, zeroed.
        if (gloader::checkDimensions(box.width, box.height) != 0)
            return fail("image-info: preview box " + std::to_string(box.width) + "x" + std::to_string(box.height) +
                        " is empty or too large");
        boxPixels.assign(std::size_t(box.width) * std::size_t(box.height) * 4, 0);
        request.boxWidth = box.width;
        request.boxHeight = box.height;
        // The request only points into boxPixels, so the vector must not be resized and must
        // outlive every use of the request, including writePreview at the end.
        request.pixels = boxPixels.data();
    }
    GPreviewRequest* preview = wantPreview ? &request : nullptr;

    GImageLoaderPool pool;
    // The image is given the pool's address, so the pool is declared first and destroyed last.
    GImage image(&pool);
    uint8_t result = kResultIOError;
    // Without a format the image opens the path itself. With one, the file is opened here as a
    // stream and the id is passed on as given, even an id with no tag, so that the answer to
    // unknown ids can be seen.
    if (format < 0) {
        result = image.open(file.c_str(), preview);
    } else {
        try {
            GFileStream stream(file.c_str(), GFileStream::OpenExisting, GStream::AccessRead);
            result = image.openStream(stream, GImageFormat(format), preview);
        } catch (const GExFileStreamError&) {
            // A stream that cannot be opened gives the same kind of result line as any other
            // failed open, instead of an exception leaving the command.
            result = kResultIOError;
        }
    }
    std::printf("result=%d format=%d\n", int(result), int(image.format()));
    if (result != kResultOk)
        return 1;

    // The header shows the first layer's size; an image without layers shows the values of a
    // default GLayerDesc.
    const GLayerDesc first = image.layers.empty() ? GLayerDesc() : image.layers[0];
    std::printf("size=%dx%d pixel-format=%d bpp=%d resolution=%u,%u preview=%dx%d\n", first.width, first.height,
                int(image.pixelFormat), bitsPerPixel(image.pixelFormat), image.xResolution, image.yResolution,
                request.previewWidth, request.previewHeight);
    // An image may have no loader; the null set then prints as "-".
    std::printf("params %s\n", setText(image.loader() ? &image.loader()->decodeParams : nullptr).c_str());
    for (int i = 0; i < image.layers.count(); ++i) {
        const GLayerDesc& l = image.layers[std::size_t(i)];
        std::printf("layer %d %d,%d %dx%d visible=%d transparency=%d mix=%d name=%s\n", i, l.x, l.y, l.width,
                    l.height, int(l.visible), l.transparency, int(l.mixOp), l.name.c_str());
    }
    if (!previewOut.empty()) {
        // Opening can succeed without a preview being produced. That is reported only here, after
        // the header and layers have been printed, and only when the preview was to be saved.
        if (request.previewWidth < 1 || request.previewHeight < 1)
            return fail("image-info: the loader wrote no preview");
        std::string error;
        if (!writePreview(previewOut, request, error))
            return fail("image-info: " + error);
    }
    return 0;
}

// The handlers repeat these names in their usage and error texts, so renaming a command means
// changing both places.
const Command kCommands[] = {
    {"formats", "",
     "one tab-separated line per format: id, tag, name, extensions, base, what it can do, the default decode "
     "and encode parameters",
     cmdFormats},
    {"loader-for", "NAME", "the id of the format whose loader the file name finds, or none", cmdLoaderFor},
    {"image-info", "FILE [--preview WxH [--preview-out OUT]] [--format X]",
     "open FILE (with --format through a stream and that loader: a tag or a numeric id) and print the result, "
     "the header, the decode parameters and one line per layer",
     cmdImageInfo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
