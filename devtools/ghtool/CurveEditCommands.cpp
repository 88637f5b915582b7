// ghtool curve-edit: the curve editor alone on the headless desktop, driven
// by pointer steps; after each step its state and table are printed.

#include <cstdio>
#include <string>
#include <vector>

#include "ControlStage.h"
#include "CurveEdit.h"
#include "GhTool.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Deriving from TObject lets onChange be bound as the editor's OnChange handler. The count is
// never reset, so each printed state shows the total since the handler was attached, not the
// changes of the last step.
struct ChangeCounter : TObject {
    int changes = 0;
    void onChange(TObject*) { ++changes; }
};

// Mode, grabbed and removed index, last position and cursor come from the editor, while points and
// table are read straight from the channel object it was given. Comparing two successive outputs
// therefore shows what a step did to the channel itself.
void printState(const TCurveEdit& edit, const CurveChannel& channel, int changes)
{
    std::string points;
    // The points are joined in the form --points takes, so 0,0 and 255,255 print as 0,0;255,255
    // and a channel without points prints nothing after the equals sign.
    for (const GPoint& p : channel.points)
        points += (points.empty() ? "" : ";") + std::to_string(p.x) + "," + std::to_string(p.y);
    std::printf("curve mode=%d grabbed=%d removed=%d last=%d,%d points=%s changes=%d cursor=%s\n", edit.getMode(),
                edit.grabbedIndex(), edit.removedIndex(), edit.lastPosition().x, edit.lastPosition().y,
                points.c_str(), changes, edit.GetCursor() == crCross ? "cross" : "default");
    std::string table = "table";
    for (int i = 0; i < 256; ++i)
        table += " " + std::to_string(channel.table[i]);
    std::printf("%s\n", table.c_str());
}

// Options come first and steps after them, and both loops share the index i: the first stops at
// the first argument without a leading "--", the second goes on from there. A wrong option ends
// the command before the stage is built, but a wrong step is found only when its turn comes, after
// the earlier ones have run and printed.
int cmdCurveEdit(const Args& args)
{
    int width = 258, height = 258;
    long long mode = 1, number = 0;
    GVector<GPoint> points;
    bool ownPoints = false;
    std::string histogram;
    std::size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        // Each option takes a value, so one that stands last is a usage error; past this check
        // args[++i] exists.
        if (i + 1 >= args.size())
            return usage("curve-edit");
        const std::string& v = args[++i];
        if (a == "--size") {
            if (!parseXY(v, width, height) || width < 1 || height < 1 || width > 4000 || height > 4000)
                return fail("curve-edit: --size takes W,H of 1 to 4000");
        } else if (a == "--mode") {
            if (!parseInt(v, mode) || mode < 0 || mode > 2)
                return fail("curve-edit: --mode takes 0, 1 or 2");
        } else if (a == "--channel") {
            if (!parseInt(v, number) || number < 0 || number > 3)
                return fail("curve-edit: --channel takes 0 to 3");
        } else if (a == "--points") {
            ownPoints = true;
            for (const std::string& xy : splitText(v, ';')) {
                int x = 0, y = 0;
                if (!parseXY(xy, x, y))
                    return fail("curve-edit: a point is X,Y, not '" + xy + "'");
                // Points are appended, so a second --points adds to the first, and the limit below
                // applies to the sum.
                points.append(GPoint(x, y));
            }
            if (points.empty() || points.count() > CurveChannel::kMaxPoints)
                return fail("curve-edit: --points takes 1 to 20 points");
        } else if (a == "--histogram") {
            histogram = v;
        } else {
            return usage("curve-edit");
        }
    }

    // The range check has kept number within 0 to 3, so the narrowing loses nothing. The channel
    // is declared before the stage and so is still alive while the stage is torn down.
    CurveChannel channel{uint8_t(number)};
    if (ownPoints)
        channel.points = points;
    // Mode 0 has its table computed as Linear; 1 and 2 go to recompute unchanged.
    channel.recompute(mode == 0 ? int(CurveChannel::Linear) : int(mode));

    ControlStage stage(width, height);
    auto* edit = new TCurveEdit(stage.form());
    edit->SetName("CurveEdit");
    edit->SetParent(stage.form());
    edit->SetBounds(0, 0, width, height);
    if (!histogram.empty()) {
        int32_t counts[3][256];
        std::string error;
        if (!readCountsFile(histogram, counts, error))
            return fail("curve-edit: " + error);
        edit->setHistogram(counts[0], counts[1], counts[2]);
    }
    ChangeCounter counter;
    // The handler is attached before the channel and the mode are set, so a notification raised by
    // either call is already in the first printed count.
    edit->OnChange = TNotifyEvent(&counter, &ChangeCounter::onChange);
    edit->setChannel(&channel);
    edit->setMode(int(mode));
    stage.show();

    for (; i < args.size(); ++i) {
        const std::string& step = args[i];
        std::string shown = step;
        const bool takesValue = step == "press" || step == "move" || step == "mode" || step == "shot";
        if (takesValue) {
            if (i + 1 >= args.size())
                return fail("curve-edit: " + step + " wants a value");
            shown += " " + args[++i];
        }
        // For a step with a value i has moved on to that value; for one without, such as release,
        // this is the step word itself.
        const std::string& value = args[i];
        bool handled = false;
        std::string error;
        // A false result is an error in a step the stage knows. True with handled still false
        // means the step is not one of the shared ones and is left to the branches below.
        if (!stage.sharedStep(step, value, handled, error))
            return fail("curve-edit: " + error);
        if (handled) {
            // press, move, release or shot
        } else if (step == "mode") {
            long long m = 0;
            if (!parseInt(value, m) || m < 0 || m > 2)
                return fail("curve-edit: mode takes 0, 1 or 2");
            edit->setMode(int(m));
            // Messages waiting after the mode change are dispatched here, so the state printed
            // below already includes their effect.
            Application->ProcessMessages();
        } else {
            return fail("curve-edit: unknown step '" + step + "'");
        }
        std::printf("> %s\n", shown.c_str());
        printState(*edit, channel, counter.changes);
    }
    return 0;
}

const Command kCommands[] = {
    {"curve-edit",
     "[--size W,H] [--mode 0|1|2] [--channel 0..3] [--points X,Y;X,Y...] [--histogram FILE] STEPS",
     "the curve editor (default 258 x 258, mode 1) on a channel with the points, its table recomputed in the mode; "
     "steps press X,Y, move X,Y, release (left button, pixels of the control), mode M, shot FILE.ppm|.png; after "
     "each the editor's state and table; --histogram reads three lines of 256 counts",
     cmdCurveEdit},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
