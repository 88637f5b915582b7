// ghtool session-controls: the session service's stack over a stand-in main
// window, printing the enabled and visible state of every command.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GhTool.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureKinds.h"
#include "Session.h"

namespace ghtool {
namespace {

class ToolShell : public GH::SessionShell {
public:
    GH::Picture* activePicture() const override { return picture; }
    bool clipboardIsEmpty() const override { return !clipboard; }
    uint8_t windowState() const override { return state; }
    void setWindowState(uint8_t s) override { state = s; }
    void setFullScreen(bool) override {}
    GH::Picture* picture = nullptr;
    bool clipboard = false;
    uint8_t state = 0;
};

int cmdSessionControls(const Args& args)
{
    std::string record;
    long long kind = 0;
    bool clipboard = false;
    std::vector<std::pair<long long, bool>> states;
    std::vector<std::string> sessions;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            if (!parseInt(args[++i], id) || id < 0 || id > 127)
                return usage("session-controls");
            states.emplace_back(id, a == "--show");
        } else if (a == "fullscreen") {
            sessions.push_back(a);
        } else {
            return usage("session-controls");
        }
    }
    std::string error;
    try {
        std::unique_ptr<GH::Picture> picture;
        if (!record.empty()) {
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
        ToolShell shell;
        shell.picture = picture.get();
        shell.clipboard = clipboard;
        GH::SessionShell* oldShell = GH::setSessionShell(&shell);
        {
            GH::SessionSrv srv;
            auto* defaults = new GH::DefaultSession;
            for (const auto& s : states)
                defaults->setControlState(GH::ControlID(s.first), s.second);
            if (!srv.push(defaults)) {
                delete defaults;
                GH::setSessionShell(oldShell);
                return fail("the default session was refused");
            }
            for (const std::string& name : sessions) {
                GH::Session* s = new GH::FullScreenSession;
                (void)name;
                if (!srv.push(s))
                    delete s;
            }
            for (int id = 0; id < 128; ++id)
                std::printf("%d %d %d\n", id, srv.isEnabled(GH::ControlID(id)) ? 1 : 0,
                            srv.isVisible(GH::ControlID(id)) ? 1 : 0);
        }
        GH::setSessionShell(oldShell);
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + record);
    }
}

const Command kCommands[] = {
    {"session-controls", "[--picture RECORD [--kind K]] [--clipboard] [--hide ID]... [--show ID]... [SESSION...]",
     "the session stack: the default session (the active picture the record read into a picture of kind K, "
     "0 unless told, or none; a pastable clipboard with --clipboard; --hide and --show recorded in order), "
     "then the sessions named (fullscreen) pushed in order; prints 'ID ENABLED VISIBLE' for the commands "
     "0 to 127",
     cmdSessionControls},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
