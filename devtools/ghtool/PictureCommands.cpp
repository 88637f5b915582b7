// ghtool subcommands over layers and the picture document: the layer record
// of an object, a picture record built from images, read back, described and
// exported. Images are the PPM, PGM and PAM files ghtool reads; OUT images
// are PPM when named .ppm, else PAM (the selection a PGM).

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PictureFiles.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {

// Turns image files into layer and picture records, and records back into descriptions and images.
// Records are written through saveRecord, which lets the given function fill a temporary stream
// and writes the named file only after the whole record has been read back, so a record that fails
// to write leaves that file alone. Pictures are read through loadPicture. picture-from first sorts
// its arguments into plain names and options, then builds the layers and only then calls
// applyOption, so an option may refer to an object that comes later on the command line. The
// helpers leave the reason for a failure in error.
bool saveRecord(const std::string& path, const std::function<bool(GStream&)>& write, std::string& error)
{
    try {
        GTmpFileStream temp;
        if (!write(temp)) {
            error = "the record could not be written";
            return false;
        }
        // The stream was new, so the position after writing is the length of the record.
        const int32_t n = temp.tell();
        // A negative position counts as 0 here; converted to size_t as it is, it would ask for an
        // enormous buffer.
        std::vector<uint8_t> bytes(size_t(n > 0 ? n : 0));
        // Writing has left the position at the end, so the stream is rewound before reading. Fewer
        // bytes than were written count as a failure.
        if (!temp.seek(0, GStream::OriginBegin) || temp.read(bytes.data(), n) != n) {
            error = "the record could not be read back from its temporary file";
            return false;
        }
        return writeWholeFile(path, bytes, error);
    } catch (const std::exception& e) {
        // The exception ends here as a false result with its text in error, so callers need only
        // test what is returned.
        error = std::string("no temporary file for the record: ") + e.what();
        return false;
    }
}

// The picture record in the file, read into picture.
bool loadPicture(const std::string& path, GH::Picture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error))
        return false;
    // bytes is declared before the stream and so outlives it while the picture is being read.
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    // A refused record may already have changed part of the picture, so callers should give the
    // picture up on false, as the commands here do.
    if (!picture.read(in)) {
        error = path + ": the picture record is refused (short, or a layer or the selection does not read)";
        return false;
    }
    return true;
}

// The history starts from the loaded content: the session is begun after the record has been read,
// and the undo settings follow last. A false result can leave the picture loaded but without a
// session.
bool openWithHistory(const std::string& in, GH::Picture& picture, std::string& error)
{
    if (!loadPicture(in, picture, error))
        return false;
    if (!picture.beginDefaultSession()) {
        error = "the default session was refused";
        return false;
    }
    // Only the two permissions are set; the remaining settings keep what a new UndoSettings has.
    UndoSettings settings;
    settings.allowUndo = 1;
    settings.allowRedo = 1;
    picture.setUndoSettings(settings);
    return true;
}

namespace {

// 0 is the background, so a picture with two objects accepts 0, 1 and 2. index is written only on
// success.
bool parseIndex(const std::string& text, const GH::Picture& picture, int& index)
{
    long long v = 0;
    if (!parseInt(text, v) || v < 0 || v >= picture.layerCount())
        return false;
    index = int(v);
    return true;
}

int cmdLayerRecord(const Args& args)
{
    if (args.size() != 4)
        return usage("layer-record");
    GPoint at;
    if (!parsePoint(args[1], at))
        return fail("position '" + args[1] + "' is not X,Y");
    std::string error;
    std::unique_ptr<PixMapARGB32> image = loadPixMap(args[0], error);
    if (!image)
        return fail(error);
    // The object is made at the image's size before the pixels are copied in. Its third argument
    // is null because it belongs to no picture; cmdPictureFrom passes the picture there.
    GH::Object object(at, image->size(), nullptr);
    object.image()->copyFrom(*image);
    object.setName(args[2].c_str());
    return saveRecord(args[3], [&](GStream& s) { return object.write(s); }, error) ? 0 : fail(error);
}

}  // namespace

// Works on a picture that already has all its layers. A name without a branch changes nothing and
// returns true, so names have to be checked beforehand, as cmdPictureFrom does while sorting its
// arguments. A setting made before a failure is not taken back.
bool applyOption(GH::Picture& picture, const LayerOption& o, std::string& error)
{
    int index = 0;
    // --selection comes with an empty layer text, so it skips the index check. index then stays 0
    // and layer is the background, which the selection branch does not use.
    if (o.name != "--selection" && !parseIndex(o.layer, picture, index)) {
        error = o.name + ": no layer " + o.layer;
        return false;
    }
    GH::Layer* layer = picture.layer(index);
    long long v = 0;
    if (o.name == "--name") {
        layer->setName(o.value.c_str());
    } else if (o.name == "--mix") {
        // The range is checked before the cast to MixOp. The return below uses the comma operator:
        // error is assigned first and false is the value returned. The later branches do the same.
        if (!parseInt(o.value, v) || v < 0 || v > 255)
            return error = "--mix: CODE must be a byte", false;
        layer->setMixOp(MixOp(v));
    } else if (o.name == "--transparency") {
        // The bounds are those of int32_t, so that the cast below is exact; they set no percentage
        // limit.
        if (!parseInt(o.value, v) || v < INT32_MIN || v > INT32_MAX)
            return error = "--transparency: PERCENT must be a 32-bit integer", false;
        layer->setTransparency(int32_t(v));
    } else if (o.name == "--hidden") {
        layer->setVisible(false);
    } else if (o.name == "--active") {
        picture.setActiveLayer(index);
    } else if (o.name == "--deform") {
        double c[8];
        if (!parseDoubles(o.value, c, 8))
            return error = "--deform: corners must be X,Y,X,Y,X,Y,X,Y", false;
        // The corners are changed on a copy, so text that does not parse leaves the layer's
        // deformation as it was.
        Deformation d = layer->deformation();
        d.setCorners(0, P2D(c[0], c[1]), P2D(c[2], c[3]), P2D(c[4], c[5]), P2D(c[6], c[7]));
        if (!layer->applyDeformation(d, false))
            return error = "--deform: out of memory", false;
        // The position has to go with the new corners, so it is set to the top left of the
        // deformation's bounding rectangle, after the deformation has been applied.
        const ClipRect b = d.boundingRect();
        layer->setPosition(GPoint(b.left, b.top), false);
    } else if (o.name == "--selection") {
        GrayPlane mask;
        if (!loadGrayPlane(o.value, mask, error))
            return false;
        Selection* s = picture.selection();
        // Both dimensions must match, because the copy below runs over the mask's full length and
        // does not look at the size of its target.
        if (mask.width != s->width() || mask.height != s->height())
            return error = "--selection: the mask is not the picture's size", false;
        std::copy(mask.bytes.begin(), mask.bytes.end(), s->pixels());
        // The bytes went straight into the selection's pixels, so its bounds still describe the
        // old mask until they are computed again.
        s->recomputeBounds();
    }
    return true;
}

namespace {

// Options may stand anywhere between the plain arguments. Of the plain ones the first is the
// background, the last is OUT and those between are objects.
int cmdPictureFrom(const Args& args)
{
    std::vector<std::string> plain;
    std::vector<LayerOption> options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Two dashes in front make an option, so a single "-" still counts as plain.
        if (a.compare(0, 2, "--") != 0) {
            plain.push_back(a);
            continue;
        }
        const bool layerAndValue = a == "--name" || a == "--mix" || a == "--transparency" || a == "--deform";
        const bool layerOnly = a == "--hidden" || a == "--active";
        // Each branch also tests that the arguments it takes are there; if not, the usage is
        // returned, as for an unknown option. i then skips them: for --mix 1 5 it moves on by two,
        // and the loop's increment leads to the argument after 5.
        if (a == "--selection" && i + 1 < args.size()) {
            options.push_back({a, "", args[i + 1]});
            i += 1;
        } else if (layerAndValue && i + 2 < args.size()) {
            options.push_back({a, args[i + 1], args[i + 2]});
            i += 2;
        } else if (layerOnly && i + 1 < args.size()) {
            options.push_back({a, args[i + 1], ""});
            i += 1;
        } else {
            return usage("picture-from");
        }
    }
    if (plain.size() < 2)
        return usage("picture-from");
    std::string error;
    std::unique_ptr<PixMapARGB32> background = loadPixMap(plain.front(), error);
    if (!background)
        return fail(error);
    try {
        GH::Picture picture(background->size());
        picture.background()->image()->copyFrom(*background);
        // Leaves out the first and the last plain argument. With three of them the loop runs once,
        // for plain[1]; with two it does not run, and the picture has its background alone.
        for (size_t i = 1; i + 1 < plain.size(); ++i) {
            const std::string& entry = plain[i];
            const size_t at = entry.rfind('@');
            GPoint position;
            if (at == std::string::npos || !parsePoint(entry.substr(at + 1), position))
                return fail("object '" + entry + "' is not IMAGE@X,Y");
            std::unique_ptr<PixMapARGB32> image = loadPixMap(entry.substr(0, at), error);
            if (!image)
                return fail(error);
            // Created with new and handed to the picture through insertLayer; it is not deleted
            // here.
            auto* object = new GH::Object(position, image->size(), &picture);
            object->image()->copyFrom(*image);
            picture.insertLayer(object, -1);
        }
        // Options run in command-line order, so of two for the same setting the later one stands.
        for (const LayerOption& o : options)
            if (!applyOption(picture, o, error))
                return fail(error);
        return saveRecord(plain.back(), [&](GStream& s) { return picture.write(s); }, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

// Nothing is changed between reading and writing, so a difference between the two files comes from
// those two steps alone.
int cmdPictureRoundtrip(const Args& args)
{
    if (args.size() != 2)
        return usage("picture-roundtrip");
    GH::Picture picture(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], picture, error))
        return fail(error);
    return saveRecord(args[1], [&](GStream& s) { return picture.write(s); }, error) ? 0 : fail(error);
}

int cmdPictureInfo(const Args& args)
{
    if (args.size() != 1)
        return usage("picture-info");
    GH::Picture picture(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], picture, error))
        return fail(error);
    const ClipRect s = picture.selection()->bounds();
    // Tab-separated: the word picture and nine numbers, the last four being the selection's left,
    // top, right and bottom.
    std::printf("picture\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", picture.width(), picture.height(),
                picture.layerCount(), picture.activeLayerIndex(), picture.isModified() ? 1 : 0, s.left, s.top,
                s.right, s.bottom);
    for (int i = 0; i < picture.layerCount(); ++i) {
        const GH::Layer* l = picture.layer(i);
        // The deformation base is reported only as present or not, 1 or 0.
        std::printf("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d", i, l->position().x, l->position().y, l->width(),
                    l->height(), l->isVisible() ? 1 : 0, int(l->mixOp()), l->transparency(),
                    l->deformationBase() ? 1 : 0);
        // Seventeen significant digits are enough to read a double back to the same value.
        for (int c = 0; c < 4; ++c)
            std::printf("\t%.17g\t%.17g", l->deformation().corner(c).x, l->deformation().corner(c).y);
        // The name comes last, so that a tab inside it cannot shift the other columns.
        std::printf("\t%s\n", l->name().c_str());
    }
    return 0;
}

int cmdPictureExport(const Args& args)
{
    if (args.size() < 2 || args.size() > 4)
        return usage("picture-export");
    GH::Picture picture(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], picture, error))
        return fail(error);
    // The default when there are just two arguments; the branches below replace it or return.
    const PixMapARGB32* image = picture.background()->image();
    // Each form is tested with its exact argument count, so --flatten followed by one more
    // argument matches nothing and ends in the usage.
    if (args.size() == 4 && args[2] == "--layer") {
        int index = 0;
        if (!parseIndex(args[3], picture, index))
            return fail("no layer " + args[3]);
        image = picture.layer(index)->image();
    } else if (args.size() == 3 && args[2] == "--flatten") {
        picture.flatten();
        // Fetched again, because flatten has changed the picture and the pointer taken above may
        // no longer be the background's image.
        image = picture.background()->image();
    } else if (args.size() == 3 && args[2] == "--selection") {
        // The selection is a single gray plane and not an ARGB image, so it is saved and returned
        // here instead of going on to savePixMap.
        const Selection* s = picture.selection();
        GrayPlane plane;
        plane.width = s->width();
        plane.height = s->height();
        // The cast makes the product 64-bit before it is formed, so a large picture does not
        // overflow int.
        plane.bytes.assign(s->pixels(), s->pixels() + int64_t(s->width()) * s->height());
        return saveGrayPlane(args[1], plane, error) ? 0 : fail(error);
    } else if (args.size() != 2) {
        return usage("picture-export");
    }
    return savePixMap(args[1], *image, error) ? 0 : fail(error);
}

constexpr Command kCommands[] = {
    {"layer-record", "IN X,Y NAME OUT", "the layer record of an object made from IN at (X, Y) with the name",
     cmdLayerRecord},
    {"picture-from",
     "BACKGROUND [OBJECT@X,Y]... [--name I TEXT] [--mix I CODE] [--transparency I PERCENT] [--hidden I] "
     "[--deform I X,Y,X,Y,X,Y,X,Y] [--selection MASK.pgm] [--active I] OUT",
     "the picture record of a background and objects (layers 1, 2, ... in order), options in order",
     cmdPictureFrom},
    {"picture-roundtrip", "IN OUT", "a picture record read and written again", cmdPictureRoundtrip},
    {"picture-info", "IN", "size, layers, active layer, modified flag and selection bounds, then one line a layer",
     cmdPictureInfo},
    {"picture-export", "IN OUT [--layer N | --flatten | --selection]",
     "the background's image, layer N's, the flattened picture's, or the selection as a PGM", cmdPictureExport},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
