// ghtool subcommands over the pictures opened for other programs and the
// panorama merge: the template editor's replies as they are sent, the
// DVD-layout pictures' event on closing, and a merge of image files and
// picture records.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "Layer.h"
#include "MergeProgressDlg.h"
#include "GModule.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PictureMerge.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatCopyData.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// The window the recorded replies go to: any handle but 0 is delivered.
constexpr HWND kCallerWindow = 1;

// Sends one reply into a recorder and writes that message's payload to the last argument. Two
// arguments, PATH OUT, send the file name; a third between them is the rectangle and sends that
// instead.
int cmdTemplateReply(const Args& args)
{
    if (args.size() != 2 && args.size() != 3)
        return usage("template-reply");
    ClipRect rect;
    if (args.size() == 3 && !parseRect(args[1], rect))
        return fail("bad rectangle: " + args[1] + " (L,T,R,B)");
    // Has to exist before the picture sends, and stays outside the inner block because the message
    // is read after the picture is gone.
    plat::CopyDataRecorder recorder;
    {
        GH::TemplateEditorPicture picture(GSize(1, 1));
        picture.setFileName(GString(args[0].c_str()));
        picture.setCallerWindow(kCallerWindow);
        if (args.size() == 3)
            picture.sendRectangle(rect);
        else
            picture.sendFileName();
    }
    // The picture is already destroyed here, so a message from its destructor would count too.
    // Requiring exactly one keeps front() below valid.
    if (recorder.messages().size() != 1)
        return fail("no reply was sent");
    const plat::CopyDataRecorder::Message& message = recorder.messages().front();
    std::string error;
    if (!writeWholeFile(args.back(), message.payload, error))
        return fail(error);
    std::printf("dwData=%llu cbData=%zu\n", static_cast<unsigned long long>(message.dwData), message.payload.size());
    return 0;
}

// The event belongs to the destruction, which happens when the try block ends; the command only
// has to build the picture and name it first.
int cmdDvdClose(const Args& args)
{
    if (args.size() != 2 || (args[0] != "alpha" && args[0] != "background"))
        return usage("dvd-close");
    try {
        // Declared before the layout picture, so it is destroyed after it and the picture never
        // outlives its source.
        GH::Picture source(GSize(1, 1));
        std::unique_ptr<GH::DVDLayoutPicture> picture;
        if (args[0] == "alpha")
            picture = std::make_unique<GH::DVDLayoutAlphaPicture>(source);
        else
            picture = std::make_unique<GH::DVDLayoutBackgroundPicture>(source, source);
        picture->setEventName(GString(args[1].c_str()));
    } catch (const GExNoMemory&) {
        return fail("out of memory for the layout picture");
    }
    return 0;
}

// Parses "N" or "N,N,...": one value for every entry after the first, or
// one each.
bool parseSpread(const std::string& text, size_t entries, std::vector<long long>& values)
{
    // Filled apart from the result, so a false return leaves the caller's values as they were.
    std::vector<long long> parsed;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        long long v = 0;
        // The range check lets cmdPictureMerge narrow the values to int32_t without loss.
        if (!parseInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v) ||
            v < INT32_MIN || v > INT32_MAX)
            return false;
        parsed.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Guards the subtraction: with no entries, size_t would wrap to a huge count.
    const size_t others = entries > 0 ? entries - 1 : 0;
    // With four entries, "10" becomes 10,10,10, while "10,20,30" is kept as it is and "10,20"
    // fails the count below.
    if (parsed.size() == 1)
        parsed.assign(others, parsed[0]);
    if (parsed.size() != others)
        return false;
    // Entry 0 gets a 0 in front, so values[i] belongs to entry i: "10" over four entries ends as
    // 0,10,10,10.
    values.assign(1, 0);
    values.insert(values.end(), parsed.begin(), parsed.end());
    return true;
}

// Looks at two bytes only: P5, P6 and P7 mark binary PGM, PPM and PAM. Anything else, the text
// forms P2 and P3 included, goes to Picture::read instead.
bool isPixelFile(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6' || bytes[1] == '7');
}

// Turns each input into a MergeElem, merges the list, saves the result and prints where each entry
// landed. Options may stand anywhere between the paths.
int cmdPictureMerge(const Args& args)
{
    std::vector<std::string> paths;
    std::string overlapText, shiftText, blendText;
    bool crop = false, progress = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--progress") {
            // The chained conditional picks the string to assign, so a repeated option keeps its
            // last value. An option without a value after it fails this test and ends in the usage
            // branch below.
            progress = true;
        } else if ((a == "--overlap" || a == "--shift" || a == "--blend") && i + 1 < args.size()) {
            (a == "--overlap" ? overlapText : a == "--shift" ? shiftText : blendText) = args[++i];
        } else if (a == "--crop") {
            crop = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return usage("picture-merge");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() < 2)
        return usage("picture-merge");
    // The last path is the output and must come off before the spreads are parsed, since they
    // count the entries by paths.size().
    const std::string out = paths.back();
    paths.pop_back();

    std::vector<long long> overlaps(paths.size(), 0), shifts(paths.size(), 0);
    if (!overlapText.empty() && !parseSpread(overlapText, paths.size(), overlaps))
        return fail("bad --overlap: " + overlapText + " (one value, or one for each entry after the first)");
    if (!shiftText.empty() && !parseSpread(shiftText, paths.size(), shifts))
        return fail("bad --shift: " + shiftText + " (one value, or one for each entry after the first)");
    // Width 100 and position 0 apply when --blend is missing; unlike overlap and shift, one pair
    // serves all entries. "40,-5" gives width 40 and position -5.
    long long blend[2] = {100, 0};
    if (!blendText.empty()) {
        const size_t comma = blendText.find(',');
        if (comma == std::string::npos || !parseInt(blendText.substr(0, comma), blend[0]) ||
            !parseInt(blendText.substr(comma + 1), blend[1]) || blend[0] < INT32_MIN || blend[0] > INT32_MAX ||
            blend[1] < INT32_MIN || blend[1] > INT32_MAX)
            return fail("bad --blend: " + blendText + " (WIDTH,POSITION)");
    }

    // These two vectors own the entries and the pictures read from records; the list gets plain
    // pointers. All must live until the coordinates are printed at the end.
    std::vector<std::unique_ptr<MergeElem>> elems;
    std::vector<std::unique_ptr<GH::Picture>> pictures;
    MergeElemList list;
    std::string error;
    try {
        for (size_t i = 0; i < paths.size(); ++i) {
            std::vector<uint8_t> bytes;
            if (!readWholeFile(paths[i], bytes, error))
                return fail(error);
            auto elem = std::make_unique<MergeElem>();
            if (isPixelFile(bytes)) {
                std::unique_ptr<PixMapARGB32> map = decodePixMap(bytes.data(), bytes.size(), error);
                if (!map)
                    return fail(paths[i] + ": " + error);
                elem->width = map->width();
                elem->height = map->height();
                // Copies the pixels, so the decoded map may go at the end of this block. The
                // widening comes before the product because 50000 x 50000 is 2,500,000,000, more
                // than a 32-bit int holds.
                elem->pixels.assign(map->argb(), map->argb() + int64_t(map->width()) * map->height());
            } else {
                auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
                // The stream takes its length as an int, so a larger file has to be refused before
                // the cast.
                if (bytes.size() > size_t(INT32_MAX))
                    return fail(paths[i] + ": too large for a picture record");
                GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
                if (!picture->read(in))
                    return fail(paths[i] + ": neither a PPM, PGM or PAM file nor a picture record that reads");
                // The plain pointer is taken before the move into pictures, which leaves the local
                // one null but the object where it was.
                elem->picture = picture.get();
                elem->fromPicture = 1;
                pictures.push_back(std::move(picture));
            }
            elem->overlap = int32_t(overlaps[i]);
            elem->verticalShift = int32_t(shifts[i]);
            elem->blendWidth = int32_t(blend[0]);
            elem->blendPosition = int32_t(blend[1]);
            // Appended before the move, as elem is null afterwards. The entry sits on the heap, so
            // growth of elems doesn't disturb the list's pointer.
            list.append(elem.get());
            elems.push_back(std::move(elem));
        }
    } catch (const GExNoMemory&) {
        // Covers the loading only; the merge runs outside this block, and its failure is seen as a
        // null result.
        return fail("out of memory for the entries");
    }

    // The program's progress window, telling what it shows.
    std::unique_ptr<ProgressMergeDialog> window;
    MergeProgressDialog* previous = nullptr;
    if (progress) {
        // The module and Application are set up before the window is created.
        initAppModule(plat::programInstance());
        Application->Initialize();
        window = std::make_unique<ProgressMergeDialog>();
        // Flushed line by line, so the progress shows at once even when the output goes to a pipe.
        window->setLog([](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        // The merge is handed no window; it has to find this one through the global setting, which
        // therefore must be in place before mergePictures runs.
        previous = setMergeProgressDialog(window.get());
    }
    std::unique_ptr<GH::Picture> merged(mergePictures(list, crop));
    // Restored before any of the returns below, so the global never points at a window that is
    // already destroyed.
    if (progress)
        setMergeProgressDialog(previous);
    if (!merged)
        return fail("the merge gave no picture (empty layout, or out of memory)");
    if (!savePixMap(out, *merged->background()->image(), error))
        return fail(error);
    // This command never sets x and y itself; the values printed are what the merge left in the
    // entries. They appear only once the output has been saved.
    for (const MergeElem* elem : list)
        std::printf("%d,%d\n", elem->x, elem->y);
    std::printf("%dx%d\n", merged->width(), merged->height());
    return 0;
}

// Each row holds the name, the arguments, the help text and the handler. The names are the same
// strings the handlers pass to usage().
const Command kCommands[] = {
    {"template-reply", "PATH [L,T,R,B] OUT",
     "send a template-editor picture's reply 1 (with the rectangle) or 4 to a recorder; payload to OUT", cmdTemplateReply},
    {"dvd-close", "alpha|background NAME", "make a DVD-layout picture with the event name and destroy it", cmdDvdClose},
    {"picture-merge", "ENTRY... [--overlap N[,N...]] [--shift DY[,DY...]] [--blend WIDTH,POSITION] [--crop] [--progress] OUT",
     "merge PPM/PGM/PAM files and picture records into a panorama; prints each entry's X,Y and WxH; with --progress what the progress window shows", cmdPictureMerge},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
