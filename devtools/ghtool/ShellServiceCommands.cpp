// ghtool subcommands over the shell's outside links: the usage log with its
// file "crm.ini", the bridge to the outside bridge component, and the splash
// window on the headless desktop.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Bridge.h"
#include "Core.h"
#include "GModule.h"
#include "GhTool.h"
#include "NervDlg.h"
#include "PixelIO.h"
#include "PlatDesktop.h"
#include "PlatEventLoop.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "PlatFocus.h"
#include "PlatWindow.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "VclGraphics.h"

namespace ghtool {
namespace {

// Exercises the usage log, the bridge and the splash window from the command line and prints what
// can be observed of them. The usage log runs its steps in the order given, against a stand-alone
// core that FactsCore installs as the global one for that time. The bridge is created, perhaps
// shown, and destroyed. The splash is shown, the pending messages are worked off by settle, and
// then its geometry is printed and its pictures are saved. The commands set up the application
// module before they build objects that may need it, except for the bridge, which is built
// directly.
std::string withSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A core that only answers for the program folder's facts: its title,
// Install.cfg and the settings file. It is the program's core while it
// lives, so the usage log reads them as it does in the program.
class FactsCore {
public:
    // The folder must be empty or end with a slash, because the program's name is appended to it
    // directly; withSlash sees to that.
    explicit FactsCore(const std::string& folder)
    {
        plat::setExecutablePathForRun(folder + "glimmerhaus");
        // Assigns just the GFileName part of the core, which gives it its folder and leaves its
        // other members as constructed.
        m_core.GFileName::operator=(GFileName(folder.c_str()));
        m_previous = theCore;
        theCore = &m_core;
    }
    // Puts the earlier core back before m_core itself is destroyed, so the global pointer does not
    // outlive its object. The executable path is reset to an empty string, not to an earlier
    // value.
    ~FactsCore()
    {
        theCore = m_previous;
        plat::setExecutablePathForRun(std::string());
    }
    // Copying is ruled out because a second object's destructor would restore the global state
    // once more.
    FactsCore(const FactsCore&) = delete;
    FactsCore& operator=(const FactsCore&) = delete;

private:
    Core m_core;
    Core* m_previous = nullptr;
};

// Parses into 64 bits first and then checks the range, so 2147483648 is refused instead of
// wrapping to a negative count. The value is left alone on failure.
bool parseCount(const std::string& text, int32_t& value)
{
    long long n = 0;
    if (!parseInt(text, n) || n < INT32_MIN || n > INT32_MAX)
        return false;
    value = int32_t(n);
    return true;
}

// userlog DIR STEP... [--data PROGDIR]
int cmdUserLog(const Args& args)
{
    if (args.empty())
        return usage("userlog");
    std::string progDir;
    Args steps;
    // Starts after DIR. The --data option may stand between steps; without a folder behind it, it
    // is kept as a step and refused when its turn comes.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            progDir = args[++i];
        else
            steps.push_back(args[i]);
    }
    const std::string dir = withSlash(args[0]);
    initAppModule(plat::programInstance());
    // Declared before the log, so it is destroyed after it and the log finds this core for its
    // whole life. Without --data, DIR serves as the program folder as well.
    FactsCore core(withSlash(progDir.empty() ? args[0] : progDir));
    UserLogSrv log(GFileName(dir.c_str()));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        // The number of words after this one. In "add NAME 5" it is 2 at "add", just enough; "add
        // NAME" has 1 and ends in the usage text. Steps before a bad one have already run by then.
        const std::size_t left = steps.size() - i - 1;
        int32_t n = 0;
        if (step == "inc" && left >= 1) {
            log.increment(steps[++i].c_str());
        } else if ((step == "add" || step == "set") && left >= 2) {
            if (!parseCount(steps[i + 2], n))
                return fail("userlog: " + step + " takes a 32-bit count, not " + steps[i + 2]);
            if (step == "add")
                log.add(steps[i + 1].c_str(), n);
            else
                log.set(steps[i + 1].c_str(), n);
            // Skips the name and the count; the loop's own increment then moves on to the next
            // step.
            i += 2;
        } else if (step == "begin") {
            std::printf("begin=%d\n", log.beginSession() ? 1 : 0);
        } else if (step == "write") {
            std::printf("write=%d\n", log.writeLog() ? 1 : 0);
        } else if (step == "wipe") {
            std::error_code ignored;
            // Removes the file behind the log's back, and the log object is not told. The error
            // code overload keeps a missing file from throwing.
            std::filesystem::remove(dir + "crm.ini", ignored);
        } else {
            return usage("userlog");
        }
    }
    for (const auto& counter : log.counters())
        std::printf("counter %s %d\n", counter.first.c_str(), int(counter.second));
    return 0;
}

// bridge [--overview]
int cmdBridge(const Args& args)
{
    const bool overview = args.size() == 1 && args[0] == "--overview";
    if (!args.empty() && !overview)
        return usage("bridge");
    // The constructor reports through this reference whether it attached. The object exists either
    // way, so the overview is asked for only when ok is set.
    bool ok = false;
    auto bridge = std::make_unique<Bridge>(ok);
    std::printf("ok=%d\n", ok ? 1 : 0);
    if (overview && ok)
        bridge->showServicesOverview();
    // Destroyed here and not at the end of the scope, so "done" appears only after the detaching
    // has returned.
    bridge.reset();
    std::printf("done\n");
    return 0;
}

// The image control's bitmap as a binary PPM.
bool writeBitmapPpm(TBitmap* bitmap, const std::string& path, std::string& error)
{
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // Changes the control's own bitmap to four bytes a pixel, which the offsets below count on.
    // The rows are then fetched one by one, so their order in memory does not matter.
    bitmap->SetPixelFormat(pf32bit);
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap->GetScanLine(y));
        // PPM wants red, green, blue, while the row holds blue first, so bytes 2, 1 and 0 are
        // taken and the fourth is dropped.
        for (int x = 0; x < w; ++x)
            bytes.insert(bytes.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
    return writeWholeFile(path, bytes, error);
}

// Lets the windows finish before they are measured: first the application's messages, then the
// event loop until it has nothing to dispatch, and last the desktop is composed. Composing earlier
// would miss what those messages paint.
void settle()
{
    Application->ProcessMessages();
    plat::EventLoop& loop = plat::EventLoop::current();
    while (loop.dispatchOne()) {
    }
    plat::composeDesktop();
}

// splash [--shot F.ppm] [--bitmap B.ppm] [--over]
int cmdSplash(const Args& args)
{
    std::string shot, bitmapOut;
    bool over = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--shot" && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == "--bitmap" && i + 1 < args.size())
            bitmapOut = args[++i];
        else if (args[i] == "--over")
            over = true;
        else
            return usage("splash");
    }
    initAppModule(plat::programInstance());
    Application->Initialize();
    std::unique_ptr<TNervDialog> splash;
    try {
        splash = std::make_unique<TNervDialog>(nullptr);
    } catch (const Exception& e) {
        return fail(std::string("splash: ") + e.GetMessage().c_str());
    }
    splash->Show();
    splash->Update();
    std::unique_ptr<TForm> cover;
    if (over) {
        // A window shown and activated later may not hide the splash.
        cover = std::make_unique<TForm>(nullptr);
        // Covers the middle of the screen: on 1024 by 768 the window is 512 by 384 at 256,192.
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        cover->SetBounds(w / 4, h / 4, w / 2, h / 2);
        cover->SetColor(clBlack);
        cover->Show();
        SetActiveWindow(cover->GetHandle());
    }
    settle();

    RECT r{};
    GetWindowRect(splash->GetHandle(), &r);
    // The window is printed as left, top, width and height, not as the two corners that
    // GetWindowRect gives.
    std::printf("window=%d,%d,%d,%d client=%d,%d host=%s image=%d,%d\n", int(r.left), int(r.top),
                int(r.right - r.left), int(r.bottom - r.top), splash->GetClientWidth(), splash->GetClientHeight(),
                splash->hostPanel->GetVisible() ? "visible" : "hidden", splash->image->GetPicture()->GetWidth(),
                splash->image->GetPicture()->GetHeight());
    if (!shot.empty() && !plat::saveScreenshot(shot))
        return fail("splash: cannot write " + shot);
    std::string error;
    if (!bitmapOut.empty() && !writeBitmapPpm(splash->image->GetPicture()->GetBitmap(), bitmapOut, error))
        return fail(error);
    // The cover goes first, then the splash beneath it. The early returns above destroy them in
    // the same order, as the cover is declared later.
    cover.reset();
    splash.reset();
    return 0;
}

const Command kCommands[] = {
    {"userlog", "DIR STEP... [--data PROGDIR]",
     "a usage log on DIR: steps inc NAME, add NAME N, set NAME N, begin, write, wipe; then the counters",
     cmdUserLog},
    {"bridge", "[--overview]", "attaches to the bridge component (ok=0|1), shows its overview, detaches", cmdBridge},
    {"splash", "[--shot F.ppm] [--bitmap B.ppm] [--over]",
     "shows and paints the splash window; its frame, client, host panel and image size", cmdSplash},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
