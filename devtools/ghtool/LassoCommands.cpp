// ghtool lasso-run: a lasso session on a picture driven by the lasso tool's
// events, as the tool hands them on, with stand-ins for the tool, its
// overlays and the picture window.

#include <cstdio>
#include <memory>
#include <string>

#include "GException.h"
#include "GhTool.h"
#include "LassoDoubles.h"
#include "LassoSession.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {
namespace {

// Replays a list of mouse and key events against a lasso session and prints how the session ended.
// The events run in order over one picture made from the input image. The session pointer and the
// Outcome change together: while a session runs the pointer is set and the outcome is Open, and
// the end of the session clears the one and settles the other. At most one session is started, and
// only the Kept outcome writes the selection to the output file.
enum class Outcome { Open, Kept, Discarded };

int cmdLassoRun(const Args& args)
{
    if (args.size() < 4 || (args[2] != "free" && args[2] != "magnetic"))
        return usage("lasso-run");
    double zoom = 0;
    // Written as !(zoom > 0) so that NaN is refused along with zero and negative numbers.
    if (!parseDouble(args[1], zoom) || !(zoom > 0))
        return fail("the zoom must be a positive number, not " + args[1]);
    bool magnetic = args[2] == "magnetic";
    std::string error;
    std::unique_ptr<PixMapARGB32> image = loadPixMap(args[0], error);
    if (!image)
        return fail(error);
    try {
        // The tool and the window outlive the picture, which ends an open
        // session when it goes.
        doubles::LassoToolDouble tool;
        doubles::LassoWindowDouble window;
        window.zoomFactor = zoom;
        GH::Picture picture(image->size());
        picture.background()->image()->copyFrom(*image);
        // The picture's default session has to be running before the lasso's modal session is
        // begun on top of it.
        if (!picture.beginDefaultSession())
            return fail("the default session was refused");
        GH::LassoToolModalSession* session = nullptr;
        Outcome outcome = Outcome::Open;
        // A session that ended has been deleted by the picture.
        auto ended = [&](Outcome how) {
            // Must run right after any call that ended the session: the pointer is dangling by
            // then, and later events test it to decide whether to act.
            session = nullptr;
            outcome = how;
        };
        // The last argument is the output file and never an event. With six arguments last is 5,
        // so a "down" at index 4 has no operand and fails instead of taking the file name for a
        // point.
        const size_t last = args.size() - 1;
        for (size_t i = 3; i < last; ++i) {
            const std::string& event = args[i];
            const bool one = i + 1 < last;
            GPoint p;
            if ((event == "down" || event == "up" || event == "move" || event == "drag") &&
                !(one && parsePoint(args[i + 1], p)))
                return fail(event + " needs X,Y");
            if (event == "down") {
                ++i;
                // With a session open, a press adds a point. Without one it starts a session, but
                // only while the outcome is still Open, so presses after the end are read and
                // ignored.
                if (session) {
                    // A click near the start closes the outline.
                    if (!session->addPoint(p))
                        ended(Outcome::Kept);
                } else if (outcome == Outcome::Open) {
                    auto* s = new GH::LassoToolModalSession(&window, &picture);
                    // Nothing else queues input: the search is never interrupted.
                    s->liveWire().setInputQuery([] { return false; });
                    if (!picture.beginModalSession(s))
                        return fail("the lasso session was refused");
                    session = s;
                    // Started only after the picture has accepted the session, with the press as
                    // its first point and the current magnetic setting.
                    session->start(&tool, p, magnetic);
                }
            } else if (event == "up" || event == "move" || event == "drag") {
                // The operand is consumed before the session is tested, so that an event without a
                // session is skipped whole and its coordinates are not read as the next event.
                ++i;
                if (!session)
                    continue;
                if (event == "up")
                    session->fixSegment(p);
                else
                    session->moveTo(p, event == "drag");
            } else if (event == "double") {
                if (session) {
                    picture.endModalSession(1);
                    ended(Outcome::Kept);
                }
            } else if (event == "key" && one) {
                const std::string& key = args[++i];
                if (key != "backspace" && key != "delete" && key != "enter" && key != "escape")
                    return fail("the key must be backspace, delete, enter or escape, not " + key);
                if (!session)
                    continue;
                // Enter and double both end with code 1 and keep the outline, while escape ends
                // with 2 and discards it.
                if (key == "enter" || key == "escape") {
                    picture.endModalSession(key == "enter" ? 1 : 2);
                    // Backspace and delete both remove the last point. A false result means that
                    // the session has ended with it, so it must not be touched again.
                    ended(key == "enter" ? Outcome::Kept : Outcome::Discarded);
                } else if (!session->removeLastPoint()) {
                    ended(Outcome::Discarded);
                }
                // The key's release.
                if (session)
                    session->resumeTrace();
            } else if (event == "magnetic" && one && (args[i + 1] == "0" || args[i + 1] == "1")) {
                // Remembered even without a session, so "magnetic 1" ahead of the first "down"
                // overrides the mode given on the command line.
                magnetic = args[++i] == "1";
                if (session && !session->setMagnetic(magnetic))
                    ended(Outcome::Discarded);
            } else {
                return fail("unknown lasso event " + event);
            }
        }
        if (outcome == Outcome::Kept) {
            const Selection& selection = *picture.selection();
            // The selection has one byte per pixel in rows without gaps, so 640x480 copies 307200
            // bytes. Widening to int64_t before the multiplication keeps a large product from
            // overflowing int.
            GrayPlane plane;
            plane.width = selection.width();
            plane.height = selection.height();
            plane.bytes.assign(selection.pixels(), selection.pixels() + int64_t(plane.width) * plane.height);
            if (!saveGrayPlane(args[last], plane, error))
                return fail(error);
        }
        // "open" means that the events ran out with the session unfinished, or that none was
        // started. This and "discarded" still exit with 0 and leave OUT unwritten.
        std::printf("%s\n", outcome == Outcome::Kept ? "kept" : outcome == Outcome::Discarded ? "discarded" : "open");
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + args[0]);
    }
}

const Command kCommands[] = {
    {"lasso-run", "IN ZOOM free|magnetic EVENT... OUT.pgm",
     "a lasso session on the image IN in a window of zoom ZOOM (1 is 100 percent), with selection operation 0 "
     "(new), driven by the lasso tool's events in order: down X,Y (the first starts the session), up X,Y, "
     "move X,Y (button up), drag X,Y (button held), double, key backspace|delete|enter|escape, magnetic 0|1; "
     "prints kept, discarded or open, and writes the selection to OUT when kept",
     cmdLassoRun},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
