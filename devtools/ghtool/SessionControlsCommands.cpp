// ghtool session-controls: the session service's stack over a stand-in main
// window, printing the enabled and visible state of every command.
//
// ghtool session-run: one modal session on a picture record, begun and ended
// keeping or discarding, then undone and redone by the picture's history.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "Layer.h"
#include "GhTool.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixelIO.h"
#include "PictureKinds.h"
#include "Session.h"
#include "SessionDoubles.h"
#include "SessionFamily.h"

namespace ghtool {
namespace {

// The sessions session-controls stacks above the default session by name;
// none for another name. The modal ones stand on the own picture, whose
// background and object the effect sessions take, and the crop tool.
GH::Session* namedSession(const std::string& name, GH::Picture& own, GH::CropToolMode* crop)
{
    if (name == "fullscreen")
        return new GH::FullScreenSession;
    if (name == "tutor-menu")
        return new GH::TutorMenuSession;
    // The tutor pointer may be null here because this session is put on the stack without being
    // begun.
    if (name == "tutor-page")
        return new GH::TutorPageModalSession(&own, 1, nullptr);
    // Layer 0 is the background; layer 1 is the object that cmdSessionControls inserts into its
    // own picture beforehand.
    if (name == "effect-background" || name == "effect-object")
        return new GH::EffectModalSession(&own, own.layer(name == "effect-object" ? 1 : 0), false, 1, -1);
    if (name == "paint")
        return new GH::PaintModalSession(&own, own.background(), kFxPaintId, nullptr, "Malen", 0, 0);
    if (name == "tool")
        return new GH::ToolModalSession(&own, "Werkzeug");
    if (name == "text")
        return new GH::TextToolModalSession(&own);
    if (name == "crop")
        return new GH::CropModalSession(&own, crop);
    // cmdSessionControls takes just the names listed above and uses the result without a null
    // test. A name added to its argument check therefore needs a branch here as well.
    return nullptr;
}

// Reads the options, builds the active picture, stacks the default session and the named ones, and
// then asks the service about each command. Nothing is set up before all arguments have been read.
int cmdSessionControls(const Args& args)
{
    std::string record;
    long long kind = 0;
    bool clipboard = false;
    std::vector<std::pair<long long, bool>> states;
    std::vector<std::string> sessions;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tells whether a value can follow. An option that stands last without its value matches
        // no branch and ends in the usage text.
        const bool one = i + 1 < args.size();
        long long id = 0;
        if (a == "--picture" && one) {
            record = args[++i];
        } else if (a == "--kind" && one) {
            if (!parseInt(args[++i], kind) || kind < 0 || kind > 4)
                return usage("session-controls");
        } else if (a == "--clipboard") {
            clipboard = true;
        } else if ((a == "--hide" || a == "--show") && one) {
            // The same range as the printing loop below, so a state that is set also shows in the
            // output.
            if (!parseInt(args[++i], id) || id < 0 || id > 127)
                return usage("session-controls");
            // Kept as a list and not by id, so repeated options for one command are replayed in
            // the order given.
            states.emplace_back(id, a == "--show");
        } else if (a == "fullscreen" || a == "tutor-menu" || a == "tutor-page" || a == "effect-background" ||
                   a == "effect-object" || a == "paint" || a == "tool" || a == "text" || a == "crop") {
            sessions.push_back(a);
        } else {
            return usage("session-controls");
        }
    }
    std::string error;
    try {
        std::unique_ptr<GH::Picture> picture;
        if (!record.empty()) {
            // The record is first read into a plain picture. Kinds 1 and 2 are built from it; the
            // other kinds start as 1 x 1 and read the record again themselves, which is why the
            // second loadPicture leaves out 1 and 2.
            GH::Picture plain(GSize(1, 1));
            if (!loadPicture(record, plain, error))
                return fail(error);
            switch (kind) {
            case 1: picture.reset(new GH::DVDLayoutAlphaPicture(plain)); break;
            case 2: picture.reset(new GH::DVDLayoutBackgroundPicture(plain, plain)); break;
            case 3: picture.reset(new GH::GcEditorPicture(GSize(1, 1))); break;
            case 4: picture.reset(new GH::TemplateEditorPicture(GSize(1, 1))); break;
            default: picture.reset(new GH::Picture(GSize(1, 1))); break;
            }
            if (kind != 1 && kind != 2 && !loadPicture(record, *picture, error))
                return fail(error);
        }
        doubles::SessionShellDouble shell;
        shell.picture = picture.get();
        shell.clipboard = clipboard;
        // The installed shell is a local object, so the previous one is put back before this
        // function returns its result.
        GH::SessionShell* oldShell = GH::setSessionShell(&shell);
        GH::Picture own(GSize(4, 4));
        // Gives the own picture a layer 1, a 2 x 2 object at (1,1), which effect-object needs.
        own.insertLayer(new GH::Object(GPoint(1, 1), GSize(2, 2), &own), 1);
        doubles::CropToolDouble crop;
        // Owns the modal sessions. It is declared before the service and after the own picture and
        // the crop tool, so it outlives the one and goes before the others.
        std::vector<std::unique_ptr<GH::Session>> modal;
        {
            // The inner block ends the service while the shell double is still installed.
            GH::SessionSrv srv;
            auto* defaults = new GH::DefaultSession;
            for (const auto& s : states)
                defaults->setControlState(GH::ControlID(s.first), s.second);
            // A refused session stays with the caller and has to be deleted here; an accepted one
            // is left to the service.
            if (!srv.push(defaults)) {
                delete defaults;
                GH::setSessionShell(oldShell);
                return fail("the default session was refused");
            }
            // The modal sessions only stand on the stack here: their rules do
            // not depend on what begin would set up.
            for (const std::string& name : sessions) {
                GH::Session* s = namedSession(name, own, &crop);
                if (s->isModal()) {
                    srv.pushStarted(s);
                    // Sessions put in by pushStarted stay owned here, so they have to be detached
                    // before the service goes.
                    modal.emplace_back(s);
                } else if (!srv.push(s)) {
                    // A named session that is refused is dropped without a message; the states
                    // printed are then those of the stack without it.
                    delete s;
                }
            }
            for (int id = 0; id < 128; ++id)
                std::printf("%d %d %d\n", id, srv.isEnabled(GH::ControlID(id)) ? 1 : 0,
                            srv.isVisible(GH::ControlID(id)) ? 1 : 0);
            // Takes the modal sessions off the stack while the service still exists, so that it
            // doesn't hold pointers to sessions the vector is about to delete.
            for (const auto& s : modal)
                srv.detach(s.get());
        }
        GH::setSessionShell(oldShell);
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + record);
    }
}

// SESSION [ARGS...] as the session on the picture, with what it needs set on
// the doubles; none with a reason.
GH::ModalSession* runSession(const Args& a, GH::Picture& picture, doubles::InstalledSessionDoubles& fakes,
                             doubles::TutorDouble& tutor, doubles::CropToolDouble& crop, std::string& error)
{
    // The number of arguments after the session's name. Taking a[0] needs a list that isn't empty,
    // which the size check in cmdSessionRun ensures.
    const size_t n = a.size() - 1;
    long long v = 0;
    // The layer index is checked against the picture just loaded, so layer() is not asked for one
    // that isn't there.
    if (a[0] == "effect" && n == 1 && parseInt(a[1], v) && v >= 0 && v < picture.layerCount())
        return new GH::EffectModalSession(&picture, picture.layer(int(v)), false, 1, -1);
    // The frame is parsed straight into the crop double, from which the session can take it.
    if (a[0] == "crop" && n == 1 && parseRect(a[1], crop.rect))
        return new GH::CropModalSession(&picture, &crop);
    // Both pages need a size, page 18 nothing more. Page 19 also takes an anchor from 0 to 8 and a
    // colour, which is set as the core double's fill. Wrong counts or values fall through to the
    // error at the end.
    if (a[0] == "tutor-page" && n >= 2 && parseSize(a[2], tutor.size)) {
        if (a[1] == "18" && n == 2)
            return new GH::TutorPageModalSession(&picture, 18, &tutor);
        uint32_t argb = 0;
        if (a[1] == "19" && n == 4 && parseInt(a[3], v) && v >= 0 && v <= 8 && parseARGB(a[4], argb)) {
            tutor.placement = int(v);
            fakes.core.fill.setARGB(argb);
            return new GH::TutorPageModalSession(&picture, 19, &tutor);
        }
    }
    error = "bad session arguments";
    return nullptr;
}

int cmdSessionRun(const Args& args)
{
    // Counted from the end, because the session's own arguments vary in number. In "IN crop
    // 0,0,4,4 keep A B C" the word keep is at 7 - 4 = 3, the paths begin at 4, and the session
    // gets the two words between. Six is the least: a record, a name, the word and three paths.
    if (args.size() < 6 || (args[args.size() - 4] != "keep" && args[args.size() - 4] != "discard"))
        return usage("session-run");
    const std::string& in = args[0];
    const bool keep = args[args.size() - 4] == "keep";
    const std::string* paths = &args[args.size() - 3];
    // The doubles are made before the picture and outside the try block, so they are still in
    // place when the picture is destroyed.
    doubles::InstalledServices services;
    doubles::InstalledSessionDoubles fakes;
    doubles::TutorDouble tutor;
    doubles::CropToolDouble crop;
    std::string error;
    try {
        GH::Picture picture(GSize(1, 1));
        if (!openWithHistory(in, picture, error))
            return fail(error);
        // Makes the loaded picture the active one before the session is built and begun.
        fakes.shell.picture = &picture;
        GH::ModalSession* session =
            runSession(Args(args.begin() + 1, args.end() - 4), picture, fakes, tutor, crop, error);
        if (!session) {
            // Wrong session arguments show the usage text, while the failures after this point
            // report their reason alone.
            std::fprintf(stderr, "ghtool: %s\n", error.c_str());
            return usage("session-run");
        }
        // The picture owns the session from here on.
        if (!picture.beginModalSession(session))
            return fail("the session was refused");
        // The first session on the picture's stack is the default one, whose undo list receives
        // the step. Its length is noted once the modal session has begun, so a step counts if
        // ending the session added it.
        const int stepsBefore = picture.sessions()[0]->undoList().count();
        // The code 1 ends the session keeping its result, 2 discarding it.
        if (!picture.endModalSession(keep ? 1 : 2))
            return fail("the session did not end");
        // Has to be worked out before the undo and redo below, which may change the list.
        const bool stepped = picture.sessions()[0]->undoList().count() > stepsBefore;
        auto save = [&](const std::string& path) {
            return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
        };
        if (!save(paths[0]))
            return fail(error);
        // With nothing to undo the picture stays as it is, so the second record is still written
        // and repeats the first. An undo that is offered but fails is an error. The redo follows
        // the same pattern.
        if (picture.canUndo() && !picture.undo())
            return fail("the undo failed");
        if (!save(paths[1]))
            return fail(error);
        if (picture.canRedo() && !picture.redo())
            return fail("the redo failed");
        if (!save(paths[2]))
            return fail(error);
        for (const std::string& name : fakes.core.counters)
            std::printf("count %s\n", name.c_str());
        // Read after the redo, when the step is back at the end of the undo list; without a new
        // step the list isn't touched and "none" is printed.
        std::printf("%s\n", stepped ? picture.sessions()[0]->undoList().back()->name().c_str() : "none");
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + in);
    }
}

const Command kCommands[] = {
    {"session-controls", "[--picture RECORD [--kind K]] [--clipboard] [--hide ID]... [--show ID]... [SESSION...]",
     "the session stack: the default session (the active picture the record read into a picture of kind K, "
     "0 unless told, or none; a pastable clipboard with --clipboard; --hide and --show recorded in order), "
     "then the sessions named (fullscreen, tutor-menu, tutor-page, effect-background, effect-object, paint, "
     "tool, text, crop; the modal ones on a picture of their own) pushed in order; prints 'ID ENABLED VISIBLE' "
     "for the commands 0 to 127",
     cmdSessionControls},
    {"session-run", "IN SESSION [ARGS...] keep|discard DONE UNDONE REDONE",
     "one modal session on the picture record IN by its history (the default session begun, the picture the "
     "main window's active one): begun, ended keeping or discarding, then undone and redone (a step that is "
     "not there changes nothing), the record written after each; prints 'count NAME' for each usage counter "
     "raised, then the name of the result action or 'none'. SESSION is effect INDEX (the test effect, id 1, "
     "'Test': 255 minus red, green and blue, applied at begin, on layer INDEX) | crop L,T,R,B (the crop "
     "frame) | tutor-page 18 WxH | tutor-page 19 WxH ANCHOR 0xAARRGGBB (the page's size and anchor and the "
     "configured fill colour; page N is captioned 'Seite N')",
     cmdSessionRun},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
