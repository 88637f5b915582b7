// ghtool panel-controls: one of the panels' self-drawn controls (histogram,
// direction dial, range bar, gradient bar, callback preview) alone on the
// headless desktop, driven by pointer and property steps; after each step
// its properties and the events it fired so far.

#include <cstdio>
#include <string>

#include "CallbackPreview.h"
#include "ControlStage.h"
#include "DirectionControl.h"
#include "GhTool.h"
#include "GradientBar.h"
#include "HiLoBar.h"
#include "Histogram.h"
#include "PanelControls.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Drives a single control through a list of steps and prints its state after each one.
// cmdPanelControls reads the options up to the first argument without a leading "--", creates and
// wires the control, applies the --set values through setProperty and shows the stage; the
// remaining arguments are steps. The stage takes the steps it knows, the loop handles the rest,
// and printState reports once a step has succeeded. An Events object counts the handler calls and
// is not reset between steps. The row callback gets no context argument, so it finds its preview
// through g_preview, which must be set before a row is asked for.
struct Events : TObject {
    int changes = 0;
    int moves = 0;
    void onChange(TObject*) { ++changes; }
    void onMouseMove(TObject*, TShiftState, int, int) { ++moves; }
};

// The preview's callback: row y as blue = y, green = x, red = x + y (mod 256).
TCallbackPreview* g_preview = nullptr;
// Counts the fillRow calls since the preview was wired, so rows= is a running total and not the
// number of rows in the last redraw.
int g_rows = 0;

// Writes four bytes for each pixel. The caller must supply a row of at least width * 4 bytes, and
// g_preview must be set, as it is used without a test. The uint8_t casts do the wrapping: at x =
// 200, y = 100 the sum 300 is stored as 44.
void fillRow(int y, uint8_t* pixels)
{
    ++g_rows;
    // The width is read again for each row, so a bitmap that has changed size between redraws is
    // filled to its current width.
    const int width = g_preview->GetPicture()->GetBitmap()->GetWidth();
    for (int x = 0; x < width; ++x) {
        pixels[x * 4 + 0] = uint8_t(y);
        pixels[x * 4 + 1] = uint8_t(x);
        pixels[x * 4 + 2] = uint8_t(x + y);
        pixels[x * 4 + 3] = 0;
    }
}

// Accepts exactly "0" or "1". Other text, such as "true" or "01", returns false and leaves flag as
// it was.
bool parseFlag(const std::string& v, bool& flag)
{
    if (v != "0" && v != "1")
        return false;
    flag = v == "1";
    return true;
}

// PROP=VALUE on the control; false with the reason otherwise.
bool setProperty(TControl* control, const std::string& assignment, std::string& error)
{
    // The split is at the first '=', so the value may contain another one. An assignment such as
    // "=1" gives an empty key, which matches none of the names below and ends in the error.
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        error = "a property is PROP=VALUE, not '" + assignment + "'";
        return false;
    }
    const std::string key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    long long n = 0;
    bool flag = false;
    // The bounds keep the int casts below exact: 3000000000 is turned down here instead of being
    // narrowed to some other number.
    const bool number = parseInt(value, n) && n >= -2000000000LL && n <= 2000000000LL;
    // The control's real class decides which properties are tried. A branch without a matching key
    // or value does not return, so control reaches the common error at the end; a class without a
    // branch goes straight there.
    if (auto* h = dynamic_cast<THistogram*>(control)) {
        if (parseFlag(value, flag)) {
            // The chain below does not record whether a key matched, so the names are tested here
            // as well. A new flag has to go in both places: in the chain alone it would be set and
            // still reported as an error, in this list alone it would be accepted without effect.
            const bool known = key == "Red" || key == "Green" || key == "Blue" || key == "Gray" ||
                               key == "SolidRed" || key == "SolidGreen" || key == "SolidBlue" || key == "SolidGray";
            if (key == "Red")
                h->SetRed(flag);
            else if (key == "Green")
                h->SetGreen(flag);
            else if (key == "Blue")
                h->SetBlue(flag);
            else if (key == "Gray")
                h->SetGray(flag);
            else if (key == "SolidRed")
                h->SetSolidRed(flag);
            else if (key == "SolidGreen")
                h->SetSolidGreen(flag);
            else if (key == "SolidBlue")
                h->SetSolidBlue(flag);
            else if (key == "SolidGray")
                h->SetSolidGray(flag);
            if (known)
                return true;
        }
    } else if (auto* d = dynamic_cast<TDirectionControl*>(control)) {
        if (key == "Direction" && number) {
            d->SetDirection(int(n));
            return true;
        }
    } else if (auto* b = dynamic_cast<THiLoBar*>(control)) {
        if (key == "PositionLo" && number) {
            b->SetPositionLo(int(n));
            return true;
        }
        if (key == "PositionHi" && number) {
            b->SetPositionHi(int(n));
            return true;
        }
        if (key == "Down" && parseFlag(value, flag)) {
            b->SetDown(flag);
            return true;
        }
    } else if (auto* g = dynamic_cast<TGradientBar*>(control)) {
        if (key == "Orientation" && (value == "gbHorizontal" || value == "gbVertical")) {
            // The condition has already limited value to the two names, so whatever is not
            // gbVertical is gbHorizontal.
            g->SetOrientation(value == "gbVertical" ? gbVertical : gbHorizontal);
            return true;
        }
    }
    error = "'" + assignment + "' is no property value of " + std::string(control->ClassName());
    return false;
}

// Collects the properties of the control's class first and then prints them in one line between
// the size and the two counters. className is the name from the command line, passed in by the
// caller.
void printState(TControl* control, const std::string& className, const Events& events)
{
    std::string props;
    if (auto* h = dynamic_cast<THistogram*>(control)) {
        props = " Red=" + std::to_string(h->GetRed()) + " Green=" + std::to_string(h->GetGreen()) +
                " Blue=" + std::to_string(h->GetBlue()) + " Gray=" + std::to_string(h->GetGray()) +
                " SolidRed=" + std::to_string(h->GetSolidRed()) + " SolidGreen=" + std::to_string(h->GetSolidGreen()) +
                " SolidBlue=" + std::to_string(h->GetSolidBlue()) + " SolidGray=" + std::to_string(h->GetSolidGray());
    } else if (auto* d = dynamic_cast<TDirectionControl*>(control)) {
        props = " Direction=" + std::to_string(d->GetDirection());
    } else if (auto* b = dynamic_cast<THiLoBar*>(control)) {
        // grabbed() is used as the index into this table, so it has to stay within 0 to 2; a
        // further state needs a further name here.
        static const char* const grabs[3] = {"none", "low", "high"};
        props = " PositionLo=" + std::to_string(b->GetPositionLo()) + " PositionHi=" +
                std::to_string(b->GetPositionHi()) + " Down=" + std::to_string(b->GetDown()) + " grabbed=" +
                grabs[b->grabbed()];
    } else if (auto* g = dynamic_cast<TGradientBar*>(control)) {
        props = std::string(" Orientation=") + (g->GetOrientation() == gbVertical ? "gbVertical" : "gbHorizontal");
    } else if (auto* p = dynamic_cast<TCallbackPreview*>(control)) {
        TBitmap* bitmap = p->GetPicture()->GetBitmap();
        props = " active=" + std::to_string(p->active()) + " bitmap=" + std::to_string(bitmap->GetWidth()) + "," +
                std::to_string(bitmap->GetHeight()) + " rows=" + std::to_string(g_rows);
    }
    std::printf("control %s size=%d,%d%s changes=%d moves=%d\n", className.c_str(), control->GetWidth(),
                control->GetHeight(), props.c_str(), events.changes, events.moves);
}

// Expects the class name, then options, then steps. The steps run one by one and the first failure
// returns at once, so the lines of the steps before it have already been printed.
int cmdPanelControls(const Args& args)
{
    if (args.empty())
        return usage("panel-controls");
    const std::string className = args[0];
    if (className == "TCurveEdit")
        return fail("panel-controls: ghtool curve-edit drives TCurveEdit");
    // -1 stands for no --size given, which cannot be mistaken for a real size because accepted
    // ones start at 1.
    int width = -1, height = -1;
    std::string countsFile;
    std::vector<std::string> settings;
    std::size_t i = 1;
    // Each option takes a value, so an option in last place is a usage error. i is declared
    // outside the loop because the step loop carries on from where this one stops.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (i + 1 >= args.size())
            return usage("panel-controls");
        const std::string& a = args[i];
        // This moves i onto the value and the loop's own increment moves past it: with --size at 1
        // and its value at 2, the next argument looked at is 3.
        const std::string& v = args[++i];
        if (a == "--size") {
            if (!parseXY(v, width, height) || width < 1 || height < 1 || width > 4000 || height > 4000)
                return fail("panel-controls: --size takes W,H of 1 to 4000");
        } else if (a == "--counts") {
            countsFile = v;
        } else if (a == "--set") {
            // Only collected here, because the control does not exist yet.
            settings.push_back(v);
        } else {
            return usage("panel-controls");
        }
    }

    // Starts at 1 by 1, since the final size may have to come from the control, which needs the
    // form first.
    ControlStage stage(1, 1);
    TControl* control = createPanelControl(className.c_str(), stage.form());
    if (!control)
        return fail("panel-controls: no control class '" + className + "'");
    control->SetName("Control");
    control->SetParent(stage.form());
    // Testing width alone is enough, because --size either sets both numbers or ends the command.
    if (width < 0) {
        width = control->GetWidth();
        height = control->GetHeight();
    }
    control->SetBounds(0, 0, width, height);
    stage.resize(width, height);
    // The handlers keep this object's address. They are wired before the --set values are applied,
    // so a change event fired by one of those is already in the first count printed.
    Events events;
    control->OnMouseMove = TMouseMoveEvent(&events, &Events::onMouseMove);
    // OnChange is connected just for the two classes cast here; for the others changes stays 0.
    if (auto* d = dynamic_cast<TDirectionControl*>(control))
        d->OnChange = TNotifyEvent(&events, &Events::onChange);
    if (auto* b = dynamic_cast<THiLoBar*>(control))
        b->OnChange = TNotifyEvent(&events, &Events::onChange);
    auto* preview = dynamic_cast<TCallbackPreview*>(control);
    if (preview) {
        // Set before the callback is installed, because fillRow goes through this pointer as soon
        // as it is called.
        g_preview = preview;
        g_rows = 0;
        preview->setRowCallback(fillRow);
    }
    if (!countsFile.empty()) {
        auto* h = dynamic_cast<THistogram*>(control);
        if (!h)
            return fail("panel-controls: --counts is for THistogram");
        int32_t counts[3][256];
        std::string error;
        if (!readCountsFile(countsFile, counts, error))
            return fail("panel-controls: " + error);
        h->setCounts(counts[0], counts[1], counts[2]);
    }
    // Applied in command-line order, so the later of two values for one property is the one that
    // remains. No state line is printed for these.
    for (const std::string& s : settings) {
        std::string error;
        if (!setProperty(control, s, error))
            return fail("panel-controls: " + error);
    }
    stage.show();

    for (; i < args.size(); ++i) {
        const std::string& step = args[i];
        std::string shown = step;
        const bool takesValue = step == "press" || step == "move" || step == "set" || step == "resize" ||
                                step == "shot";
        if (takesValue) {
            if (i + 1 >= args.size())
                return fail("panel-controls: " + step + " wants a value");
            shown += " " + args[++i];
        }
        // For a step with a value, i has just been moved onto it. For one without, i has not moved
        // and this is the step word itself.
        const std::string& value = args[i];
        int x = 0, y = 0;
        bool handled = false;
        std::string error;
        // The stage gets the first look at each step. A false result means the step failed; true
        // with handled still false means the word is not one of the stage's, and the branches
        // below decide.
        if (!stage.sharedStep(step, value, handled, error))
            return fail("panel-controls: " + error);
        if (handled) {
            // press, move, release or shot
        } else if (step == "set") {
            if (!setProperty(control, value, error))
                return fail("panel-controls: " + error);
            // Runs the messages the change has queued, so that the state printed below is taken
            // after them.
            Application->ProcessMessages();
        } else if (step == "resize") {
            if (!parseXY(value, x, y) || x < 1 || y < 1 || x > 4000 || y > 4000)
                return fail("panel-controls: resize takes W,H of 1 to 4000");
            // Stage and control get the same size, as they did at the start, so the control goes
            // on filling the form.
            stage.resize(x, y);
            control->SetBounds(0, 0, x, y);
            Application->ProcessMessages();
        } else if (step == "activate" || step == "deactivate" || step == "redraw") {
            // preview is null for the other classes, so this test has to come before the calls
            // below.
            if (!preview)
                return fail("panel-controls: " + step + " is for TCallbackPreview");
            if (step == "activate")
                preview->activate();
            else if (step == "deactivate")
                preview->deactivate();
            else
                preview->redraw();
            Application->ProcessMessages();
        } else {
            return fail("panel-controls: unknown step '" + step + "'");
        }
        std::printf("> %s\n", shown.c_str());
        printState(control, className, events);
    }
    g_preview = nullptr;
    return 0;
}

// The argument text and the description repeat the class names, step words and options that the
// code above accepts; a new one has to be added here too.
const Command kCommands[] = {
    {"panel-controls",
     "THistogram|TDirectionControl|THiLoBar|TGradientBar|TCallbackPreview [--size W,H] [--counts FILE] "
     "[--set PROP=VALUE]... STEPS",
     "one control alone; steps press X,Y, move X,Y, release (left button), set PROP=VALUE, activate, deactivate, "
     "redraw, resize W,H, shot FILE.ppm|.png; after each its size, properties and the OnChange and OnMouseMove "
     "calls so far; --counts reads a histogram's three lines of 256 counts; the preview's rows are blue = y, "
     "green = x, red = x + y",
     cmdPanelControls},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
