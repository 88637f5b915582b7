// ghtool preview-box: the effect preview box on the headless desktop, started
// on an effect or on a comparison, driven by steps through the input path,
// with its state printed after each step.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EffectModel.h"
#include "EffectOptions.h"
#include "EffectProvider.h"
#include "EffectSrv.h"
#include "GException.h"
#include "GModule.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatResource.h"
#include "PreviewBox.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

// Runs one preview box from a command line and reports its state as text after each successful
// step. The options are parsed into one struct, the pictures and either an effect or a second
// picture are loaded from it, and a borderless form is shown to hold the box. Steps then run in
// order: clicks and drags become posted input events with an artificial clock, other steps call
// the box or the effect directly, and messages are pumped before the state is printed. The box
// works on raw pointers to the pictures, the effect provider and the tables, so it is deleted
// while they still exist.
struct BoxOptions {
    std::string source, after, mask, data;
    GSize size;
    bool hasRect = false;
    ClipRect rect;
    int effect = -1;
    KeyValues params;
    int transparency = 0;
    int mix = 0;
    bool single = false;
    std::string steps;
};

// Fills the struct from the options first and checks the three positional arguments afterwards, so
// options may stand before, between or after them. On false the struct may be partly filled and
// only the error text counts.
bool parseBoxOptions(const Args& args, BoxOptions& o, std::string& error)
{
    std::vector<std::string> positional;
    const bool read = walkOptions(args, {"--single"}, positional,
                                  [&](const std::string& a, const std::string& v, std::string& why) {
                                      if (a == "--single") {
                                          o.single = true;
                                      } else if (a == "--rect") {
                                          if (!parseRect(v, o.rect)) {
                                              why = "--rect wants L,T,R,B";
                                              return false;
                                          }
                                          o.hasRect = true;
                                      } else if (a == "--effect") {
                                          // The effect starts at -1 and an accepted number is 0 or
                                          // more, so a negative value later means that the option
                                          // was absent.
                                          return optionNumber(a, v, 0, 255, o.effect, why);
                                      } else if (a == "--param") {
                                          return addKeyValue(a, v, o.params, why);
                                      } else if (a == "--transparency") {
                                          return optionNumber(a, v, 0, 100, o.transparency, why);
                                      } else if (a == "--mix") {
                                          return optionNumber(a, v, 0, 18, o.mix, why);
                                      } else if (a == "--after") {
                                          o.after = v;
                                      } else if (a == "--mask") {
                                          o.mask = v;
                                      } else if (a == "--data") {
                                          o.data = v;
                                      } else {
                                          why = "unknown option " + a;
                                          return false;
                                      }
                                      return true;
                                  },
                                  error);
    if (!read)
        return false;
    std::vector<int32_t> wh;
    // Both parts of the box size must be at least 1: "400,300" passes, "0,300" does not.
    if (positional.size() != 3 || !parseInt32List(positional[1], ',', 2, wh) || wh[0] < 1 || wh[1] < 1) {
        error = "wants SRC BW,BH STEPS";
        return false;
    }
    // True when both or neither are given. Effect 5 without a second picture compares false with
    // true and passes; effect 5 with one compares false with false and is refused.
    if ((o.effect < 0) == o.after.empty()) {
        error = "wants one of --effect and --after";
        return false;
    }
    o.source = positional[0];
    o.size = GSize(wh[0], wh[1]);
    o.steps = positional[2];
    return true;
}

// Posts mouse events with made-up times, so a run does not depend on the real clock. One object
// serves the whole script, which keeps the times rising from step to step.
class Feeder {
public:
    void move(const TPoint& p) { post(plat::InputEvent::Type::Move, p, 40); }
    // The press comes 600 ms after the event before it. From 1000 the first click gives move 1040,
    // press 1640, release 1680; the next press falls at 2320, 680 ms after the first and beyond
    // the usual 500 ms double-click time.
    void down(const TPoint& p) { post(plat::InputEvent::Type::ButtonDown, p, 600); }
    void up(const TPoint& p) { post(plat::InputEvent::Type::ButtonUp, p, 40); }
    void click(const TPoint& p)
    {
        move(p);
        down(p);
        up(p);
        // The events are only queued until here. Pumping now lets the click take effect before the
        // caller goes on.
        Application->ProcessMessages();
    }

private:
    void post(plat::InputEvent::Type type, const TPoint& p, uint32_t after)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = p.x;
        e.y = p.y;
        // The clock advances before the event is stamped, so the argument is the gap before this
        // event, not after it.
        e.time = (m_time += after);
        plat::postInput(e);
    }
    uint32_t m_time = 1000;
};

// The middle is found in the control's own coordinates and then converted, because the feeder
// posts screen positions.
TPoint centreOf(TControl* c)
{
    return c->ClientToScreen(TPoint(c->GetWidth() / 2, c->GetHeight() / 2));
}

std::string quoted(const AnsiString& text)
{
    return "\"" + text.std() + "\"";
}

}  // namespace

// Builds the line as a string and leaves the printing to the caller. It stands outside the unnamed
// namespace, so code in other files can link to it.
std::string previewBoxLine(TPreviewBoxEx3& box)
{
    char line[512];
    // The last drag position is given only while a drag is under way; otherwise the field reads
    // "none", so it cannot be mistaken for a real point.
    const std::string drag =
        box.dragging() ? std::to_string(box.lastX()) + "," + std::to_string(box.lastY()) : std::string("none");
    // The centre is printed with 17 significant digits, enough to restore a double exactly, so
    // small shifts between steps stay visible.
    std::snprintf(line, sizeof line, "box zoom=%d bar=%d label=%s centre=%.17g,%.17g offset=%d,%d view=%d,%d "
                  "single=%d drag=%s status=%s passes=%d rows=%d\n",
                  box.GetZoom(), box.ZoomBar->GetPosition(), quoted(box.ZoomLabel->GetCaption()).c_str(),
                  box.centreX(), box.centreY(), box.offsetX(), box.offsetY(), box.viewWidth(), box.viewHeight(),
                  TPreviewBoxEx3::singleView() ? 1 : 0, drag.c_str(), quoted(box.StatusLabel->GetCaption()).c_str(),
                  box.passes(), box.lastPassRows());
    return line;
}

namespace {

void printState(TPreviewBoxEx3& box)
{
    std::fputs(previewBoxLine(box).c_str(), stdout);
    for (int i = 0; i < box.GetControlCount(); ++i) {
        TControl* c = box.GetControl(i);
        std::printf("child %s %d,%d,%d,%d visible=%d\n", c->GetName().c_str(), c->GetLeft(), c->GetTop(),
                    c->GetWidth(), c->GetHeight(), c->GetVisible() ? 1 : 0);
    }
    // Flushing after each state keeps the output in step with messages on stderr, and what was
    // printed survives if a later step crashes.
    std::fflush(stdout);
}

// Pumps messages while it waits, so work that reaches this thread as messages can go on. Gives up
// after 60 seconds by the steady clock, which changes of the system time do not affect.
bool waitIdle(TPreviewBoxEx3& box)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!box.renderIdle()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more round handles messages that were queued just before the box reported idle, so the
    // state printed next includes them.
    Application->ProcessMessages();
    return true;
}

// Copies the view's bitmap row by row, because scan lines need not follow one another in memory.
// Four bytes are taken for a pixel, so the bitmap must have 32 bits a pixel.
bool shotView(TImage* image, const std::string& path, std::string& error)
{
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    // An empty bitmap still gives a picture of 1 x 1; the loop then copies nothing.
    PixMapARGB32 map(GSize(std::max(bitmap->GetWidth(), 1), std::max(bitmap->GetHeight(), 1)));
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(map.pixels()) + int64_t(y) * map.width() * 4, bitmap->GetScanLine(y),
                    std::size_t(bitmap->GetWidth()) * 4);
    return savePixMap(path, map, error);
}

// An empty text, or why the step failed.
std::string runStep(TPreviewBoxEx3& box, TForm& host, GH::Effect* effect, Feeder& feeder, const std::string& step)
{
    // The words are split at blanks, so a file name in a "shot" step cannot contain one. A known
    // verb with the wrong number of words falls through to the unknown-step answer.
    const std::vector<std::string> w = splitText(step, ' ');
    const std::string& verb = w[0];
    long long n = 0;
    if (verb == "zoom-in" || verb == "zoom-out" || verb == "single" || verb == "double") {
        TSpeedButton* b = verb == "zoom-in"    ? box.ZoomInBtn
                          : verb == "zoom-out" ? box.ZoomOutBtn
                          : verb == "single"   ? box.SingleBtn
                                               : box.DoubleBtn;
        feeder.click(centreOf(b));
    } else if ((verb == "bar" || verb == "bar-end") && w.size() == 2 && parseInt(w[1], n)) {
        int position = int(n);
        // Calls the scroll handler directly instead of moving the mouse: scTrack stands for a
        // thumb still being dragged, scEndScroll for its release.
        box.ZoomBarScroll(box.ZoomBar, verb == "bar" ? scTrack : scEndScroll, position);
    } else if (verb == "drag" && (w.size() == 4 || w.size() == 5) && (w[1] == "before" || w[1] == "after")) {
        std::vector<int32_t> a, b;
        long long steps = 1;
        if (!parseInt32List(w[2], ',', 2, a) || !parseInt32List(w[3], ',', 2, b) ||
            (w.size() == 5 && (!parseInt(w[4], steps) || steps < 1 || steps > 10000)))
            return "drag wants before|after X,Y X2,Y2 [N]";
        TImage* view = w[1] == "before" ? box.BeforeImage : box.AfterImage;
        const TPoint start = view->ClientToScreen(TPoint(a[0], a[1]));
        feeder.move(start);
        feeder.down(start);
        Application->ProcessMessages();
        // A second move at the same point, after the press has been handled, gives the box a drag
        // of zero distance before the real travel begins.
        feeder.move(start);
        Application->ProcessMessages();
        TPoint at = start;
        for (long long k = 1; k <= steps; ++k) {
            // Each point is computed from the start, so rounding does not add up, and the last one
            // is exactly the target. From 10,10 to 50,30 in 4 steps the points are 20,15, then
            // 30,20, 40,25 and 50,30.
            const int x = a[0] + int(std::trunc(double(b[0] - a[0]) * double(k) / double(steps)));
            const int y = a[1] + int(std::trunc(double(b[1] - a[1]) * double(k) / double(steps)));
            at = view->ClientToScreen(TPoint(x, y));
            feeder.move(at);
            // Pumping after each move lets the box handle it before the next one is posted.
            Application->ProcessMessages();
        }
        feeder.up(at);
        Application->ProcessMessages();
    } else if (verb == "resize" && w.size() == 2) {
        std::vector<int32_t> wh;
        if (!parseInt32List(w[1], ',', 2, wh) || wh[0] < 1 || wh[1] < 1)
            return "resize wants W,H";
        host.SetClientWidth(wh[0]);
        host.SetClientHeight(wh[1]);
        box.resize(wh[0], wh[1]);
    } else if (verb == "param" && w.size() == 2) {
        if (!effect)
            return "param needs --effect";
        // The first equals sign divides key from value, so "a=b=c" gives the key "a" and the value
        // "b=c". An empty key is refused, an empty value is passed on.
        const std::size_t eq = w[1].find('=');
        if (eq == std::string::npos || eq == 0)
            return "param wants KEY=VALUE";
        GParamSet params;
        // The present values are exported, one is changed and the set is imported again, so the
        // other parameters keep their values. A refused value returns before the import and leaves
        // the effect as it was.
        effect->exportParams(params);
        std::string error;
        if (!setEffectParam(params, w[1].substr(0, eq), w[1].substr(eq + 1), error))
            return error;
        effect->importParams(params);
        box.requestRender();
    } else if (verb == "render" && w.size() == 1) {
        box.requestRender();
    } else if (verb == "burst" && w.size() == 2 && parseInt(w[1], n) && n >= 0 && n <= 1000000) {
        // The requests follow one another without pumping messages in between, so they pile up on
        // the box; a "wait" step afterwards lets it settle.
        for (long long i = 0; i < n; ++i)
            box.requestRender();
    } else if (verb == "wait" && w.size() == 1) {
        if (!waitIdle(box))
            return "the preview did not come to rest in 60 s";
    } else if (verb == "hold" && w.size() == 2 && parseInt(w[1], n) && n >= 0 && n <= 600000) {
        // Pumps messages for the given time whether or not the box is idle, unlike "wait", so a
        // state in the middle of rendering can be seen.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(n);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else if (verb == "shot" && w.size() == 3 && (w[1] == "before" || w[1] == "after" || w[1] == "box")) {
        std::string error;
        bool ok = false;
        // "box" captures the host window as a whole, while the other two save the bitmap of one
        // view.
        if (w[1] == "box")
            ok = writeWindowShot(host.GetHandle(), w[2], error);
        else
            ok = shotView(w[1] == "before" ? box.BeforeImage : box.AfterImage, w[2], error);
        if (!ok)
            return error;
    } else {
        return "unknown step '" + step + "'";
    }
    return std::string();
}

int runPreviewBox(const Args& args)
{
    BoxOptions o;
    std::string error;
    if (!parseBoxOptions(args, o, error)) {
        std::fprintf(stderr, "ghtool: %s\n", error.c_str());
        return usage("preview-box");
    }
    std::unique_ptr<PixMapARGB32> source = loadPixMap(o.source, error);
    if (!source)
        return fail(error);
    std::unique_ptr<PixMapARGB32> after;
    if (!o.after.empty()) {
        if (!(after = loadPixMap(o.after, error)))
            return fail(error);
        // The comparison uses one rectangle for both pictures, so their sizes must agree.
        if (after->size() != source->size())
            return fail(o.after + " differs in size from " + o.source);
    }
    std::unique_ptr<PixChannel> mask;
    if (!o.mask.empty()) {
        GrayPlane plane;
        if (!loadGrayPlane(o.mask, plane, error))
            return fail(error);
        if (plane.width != source->width() || plane.height != source->height())
            return fail("mask " + o.mask + " differs in size from " + o.source);
        mask = std::make_unique<PixChannel>(GSize(plane.width, plane.height));
        // A single copy relies on both sides holding one byte a pixel in rows without gaps, and on
        // the sizes checked above.
        std::memcpy(mask->pixels(), plane.bytes.data(), plane.bytes.size());
    }
    // The order matters: locals are destroyed in reverse, so the provider goes before the effect
    // it refers to, and the effect before the service that created it.
    std::unique_ptr<GH::EffectSrv> srv;
    std::unique_ptr<GH::Effect> effect;
    std::unique_ptr<EffectProvider> provider;
    if (o.effect >= 0) {
        srv.reset(newEffectService(o.data));
        effect.reset(srv->createEffect(EffectId(o.effect), -1));
        if (!effect)
            return fail("effect " + std::to_string(o.effect) + " names no effect");
        effect->disableProgress();
        if (!importEffectParams(*effect, o.params, error))
            return fail(error);
        provider = std::make_unique<EffectProvider>(*effect);
    }
    // The program's display tables, as the JPEG wizard hands them.
    EffectEnvStd comparisonEnv;
    const ClipRect rect = o.hasRect ? o.rect : ClipRect(source->size());
    const std::vector<std::string> steps = scriptSteps(o.steps);

    initAppModule(plat::programInstance());
    // The single or double view is a static setting of the class, so it is chosen before the box
    // is created.
    TPreviewBoxEx3::setSingleView(o.single);
    Application->Initialize();
    TForm host(nullptr);
    host.SetBorderStyle(bsNone);
    host.SetBounds(20, 20, o.size.width, o.size.height);
    host.SetClientWidth(o.size.width);
    host.SetClientHeight(o.size.height);
    host.Show();
    Application->ProcessMessages();
    int code = 0;
    {
        auto* box = new TPreviewBoxEx3(&host);
        box->SetParent(&host);
        if (provider)
            box->startEffectPreview(rect, source.get(), mask.get(), o.transparency, MixOp(o.mix), provider.get(),
                                    o.size.width, o.size.height, 0, 0);
        else
            box->startComparison(rect, source.get(), after.get(), &comparisonEnv, o.size.width, o.size.height, 0, 0);
        Application->ProcessMessages();
        Feeder feeder;
        printState(*box);
        for (const std::string& step : steps) {
            std::printf("> %s\n", step.c_str());
            // A failed step ends the script without printing a state after it, but the run still
            // reaches the deletion of the box below.
            const std::string why = runStep(*box, host, effect.get(), feeder, step);
            if (!why.empty()) {
                code = fail(why);
                break;
            }
            Application->ProcessMessages();
            printState(*box);
        }
        // The box goes before the form that owns it and before the pictures, mask and provider it
        // was given.
        delete box;
    }
    host.Hide();
    return code;
}

int cmdPreviewBox(const Args& args)
{
    try {
        return runPreviewBox(args);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the pictures");
    }
}

const Command kCommands[] = {
    {"preview-box",
     "SRC BW,BH [--rect L,T,R,B] [--effect ID [--param KEY=VALUE]...] [--after AFTER] [--mask M.pgm] "
     "[--transparency P] [--mix CODE] [--single] [--data DIR] STEPS",
     "the effect preview box of BW x BH on the headless desktop, driven by steps (zoom-in, zoom-out, bar Z, bar-end "
     "Z, single, double, drag before|after X,Y X2,Y2 [N], resize W,H, param KEY=VALUE, render, burst K, wait, hold "
     "MS, shot before|after|box FILE.ppm), its state printed after each",
     cmdPreviewBox},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
