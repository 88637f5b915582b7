// ghtool slideshow: the slideshow window filled and shown modally on the
// headless desktop as the image browser shows it, with keys and a click
// posted through the input path at given times after it was shown.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "GImageLoaderPool.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "MonitorGamma.h"
#include "PlatClock.h"
#include "PlatDesktop.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "SlideWindow.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Set by the posted screenshot closures, which outlive the call that posts them. cmdSlideshow
// clears it before the window is made and reads it once the queue is drained.
bool g_shotFailed = false;

// One scripted key press, with ms counted from DoShow. codePoint stays 0 for a key that types no
// character, such as escape.
struct TimedKey {
    UINT vk = 0;
    uint32_t codePoint = 0;
    int ms = 0;
};

// Runs the scripted input through timers started in DoShow and reports through the overrides:
// readImage notes the time, pictureShown prints it and queues the shot, DoClose prints the last
// line.
class TReportingSlideshow : public TSlideshowWindow {
    VCL_CLASS(TReportingSlideshow, TSlideshowWindow)

public:
    TReportingSlideshow(std::vector<TimedKey> keys, int clickMs, std::string shots)
        : TSlideshowWindow(nullptr), m_keys(std::move(keys)), m_clickMs(clickMs), m_shots(std::move(shots))
    {
    }

protected:
    void DoShow() override
    {
        // Taken before anything else, because elapsed() subtracts it and the timers below are
        // meant to count from the same moment.
        m_shownAt = plat::monotonicMilliseconds();
        plat::EventLoop& loop = plat::EventLoop::current();
        for (const TimedKey& k : m_keys)
            after(loop, k.ms, [k] {
                // The character goes with the press alone; the release carries 0, so one scripted
                // key types at most once.
                post(plat::InputEvent::Type::KeyDown, k.vk, k.codePoint);
                post(plat::InputEvent::Type::KeyUp, k.vk, 0);
            });
        // -1 means that no click was asked for, while 0 is a valid time.
        if (m_clickMs >= 0)
            after(loop, m_clickMs, [] {
                // Where the task strip would be: a full-screen window takes it.
                plat::InputEvent e;
                // Two pixels above the bottom edge, in the middle: on a 1024 by 768 screen the
                // click lands at 512,766. The move goes first so that the pointer is there when
                // the button goes down.
                e.x = GetSystemMetrics(SM_CXSCREEN) / 2;
                e.y = GetSystemMetrics(SM_CYSCREEN) - 2;
                e.type = plat::InputEvent::Type::Move;
                plat::postInput(e);
                e.type = plat::InputEvent::Type::ButtonDown;
                plat::postInput(e);
                e.type = plat::InputEvent::Type::ButtonUp;
                plat::postInput(e);
            });
        TSlideshowWindow::DoShow();
    }

    void DoClose(TCloseAction& action) override
    {
        std::printf("close ms=%llu\n", static_cast<unsigned long long>(elapsed()));
        std::fflush(stdout);
        TSlideshowWindow::DoClose(action);
    }

    // A picture counts as shown once its pixels are read: the interval to
    // the next one starts then, before the painting.
    bool readImage(const GString& path, Thumbnail& info, unsigned* pixels) override
    {
        // The base class reads first, so the time includes the decoding. A call without a pixel
        // buffer leaves m_readAt alone, and it keeps the time of the last real read.
        const bool read = TSlideshowWindow::readImage(path, info, pixels);
        if (pixels)
            m_readAt = elapsed();
        return read;
    }

    void pictureShown(int index) override
    {
        // The rectangle is printed as left, top, width and height: edges 100 and 740 give a width
        // of 640. The time is m_readAt and not the present one, so the painting does not count.
        const GRect r = pictureRect();
        std::printf("show %d %s rect=%d,%d,%d,%d ms=%llu\n", index, fileList->Get(index).c_str(), r.left, r.top,
                    r.right - r.left, r.bottom - r.top, static_cast<unsigned long long>(m_readAt));
        std::fflush(stdout);
        // The first picture is painted while the window shows, before it is
        // activated and drawn over the task strip: the shot waits until the
        // work queued so far is done, which is before any key or tick.
        if (!m_shots.empty()) {
            // The number counts shots and not picture indexes, so a picture shown twice gets two
            // files, PREFIX-1.ppm and PREFIX-2.ppm if nothing came between. The path is captured
            // by value because the closure runs after this method has returned.
            const std::string path = m_shots + "-" + std::to_string(++m_shotCount) + ".ppm";
            plat::EventLoop::current().post([path] {
                if (!plat::saveScreenshot(path))
                    g_shotFailed = true;
            });
        }
    }

private:
    static void post(plat::InputEvent::Type type, UINT vk, uint32_t codePoint)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = codePoint;
        plat::postInput(e);
    }

    // Makes a one-shot out of a loop timer. The callback needs its own id, which startTimer
    // returns only after the callback was built, so both share a heap cell that is filled in
    // afterwards. The loop is held by reference and must outlive the timer.
    template <class F>
    static void after(plat::EventLoop& loop, int ms, F action)
    {
        auto id = std::make_shared<plat::TimerId>(0);
        *id = loop.startTimer(ms, [&loop, id, action](plat::TimerId) {
            // Killed before the action runs, so that the timer does not fire again if the action
            // takes long or lets the loop run.
            loop.killTimer(*id);
            action();
        });
    }

    uint64_t elapsed() const { return plat::monotonicMilliseconds() - m_shownAt; }

    std::vector<TimedKey> m_keys;
    int m_clickMs;
    std::string m_shots;
    int m_shotCount = 0;
    uint64_t m_shownAt = 0;
    uint64_t m_readAt = 0;
};

// Accepts 0 to 3600000. The range is checked on the long long, before the narrowing to int, and ms
// keeps its old value on failure.
bool parseMs(const std::string& text, int& ms)
{
    long long v = 0;
    if (!parseInt(text, v) || v < 0 || v > 3600000)
        return false;
    ms = int(v);
    return true;
}

// "KEY@MS; KEY@MS ...", keys by the modal scripts' names.
bool parseKeys(const std::string& text, std::vector<TimedKey>& keys, std::string& error)
{
    // Items are trimmed of spaces and blank ones skipped, so a trailing semicolon does no harm. In
    // "next@500; escape@2000" the second item has b = 1 and e = 11, which leaves the 11 characters
    // of "escape@2000". Keys read before a bad item stay in the list.
    for (std::string item : splitText(text, ';')) {
        const std::size_t b = item.find_first_not_of(' ');
        const std::size_t e = item.find_last_not_of(' ');
        if (b == std::string::npos)
            continue;
        item = item.substr(b, e - b + 1);
        const std::size_t at = item.find('@');
        TimedKey k;
        UINT modifiers = 0;
        // The missing @ is tested first, as the two substr calls rely on a real position.
        if (at == std::string::npos || !plat::parseKeyName(item.substr(0, at), &k.vk, &modifiers) ||
            !parseMs(item.substr(at + 1), k.ms)) {
            error = "--keys: KEY@MS expected, got '" + item + "'";
            return false;
        }
        // Letter key codes equal the upper-case ASCII letters, and a plain press types the
        // lower-case one: 'N' is 78, and 78 - 65 + 97 gives 110, 'n'.
        if (k.vk >= 'A' && k.vk <= 'Z')
            k.codePoint = k.vk - 'A' + 'a';
        else if (k.vk == VK_SPACE)
            k.codePoint = ' ';
        keys.push_back(k);
    }
    return true;
}

// Reads all options before touching any global state, then sets up the loader, fills the window
// and blocks in ShowModal until it closes.
int cmdSlideshow(const Args& args)
{
    std::vector<std::string> files;
    std::vector<TimedKey> keys;
    int display = TSlideshowWindow::kShrinkLarger;
    int interval = 2000;
    int clickMs = -1;
    bool loop = false;
    bool sidecar = false;
    std::string shots;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value matches none of the branches that need one, falls to the
        // "--" test and ends in the usage text.
        const bool hasValue = i + 1 < args.size();
        long long v = 0;
        std::string error;
        if (a == "--display" && hasValue) {
            if (!parseInt(args[++i], v) || v < 0 || v > 3)
                return fail("--display: 0 to 3 expected, got " + args[i]);
            display = int(v);
        } else if (a == "--interval" && hasValue) {
            // parseMs lets 0 through, so the interval needs its own lower bound of 1.
            if (!parseMs(args[++i], interval) || interval < 1)
                return fail("--interval: milliseconds from 1 expected, got " + args[i]);
        } else if (a == "--loop") {
            loop = true;
        } else if (a == "--sidecar") {
            sidecar = true;
        } else if (a == "--keys" && hasValue) {
            // parseKeys appends, so a repeated --keys adds to the script instead of replacing it.
            if (!parseKeys(args[++i], keys, error))
                return fail(error);
        } else if (a == "--click" && hasValue) {
            if (!parseMs(args[++i], clickMs))
                return fail("--click: milliseconds expected, got " + args[i]);
        } else if (a == "--shots" && hasValue) {
            shots = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            return usage("slideshow");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty())
        return usage("slideshow");

    Application->Initialize();
    theConfig.jpx = sidecar;
    GH::buildMonitorGammaTables();
    // Declared outside the block below so that the window, which holds a pointer to it, is
    // destroyed first.
    LoaderSrv loader(new GImageLoaderPool(), nullptr);
    // The window runs its own loop: no scripted answer ends it.
    const plat::ModalHook oldHook = plat::setModalHook([](plat::ModalLoop&) {});
    g_shotFailed = false;
    {
        // The block ends the window's life before the old modal hook is put back.
        TReportingSlideshow window(keys, clickMs, shots);
        window.setLoader(&loader);
        for (const std::string& f : files)
            window.fileList->Add(f.c_str());
        window.display = display;
        window.interval = unsigned(interval);
        window.loop = loop;
        window.ShowModal();
        // A shot posted just before the close.
        Application->ProcessMessages();
    }
    plat::setModalHook(oldHook);
    return g_shotFailed ? fail("slideshow: a shot could not be written") : 0;
}

const Command kCommands[] = {
    {"slideshow", "FILE... [--display N] [--interval MS] [--loop] [--sidecar] [--keys \"KEY@MS; ...\"] "
                  "[--click MS] [--shots PREFIX]",
     "the slideshow window over the files, shown modally on the desktop (GLIMMERHAUS_SCREEN); keys (prior, next, "
     "escape, return, space, letters) and a click posted at those milliseconds after it was shown; prints "
     "'show INDEX FILE rect=L,T,W,H ms=T' per picture (T when its pixels were read; with --shots the desktop as PREFIX-K.ppm after it, K "
     "from 1) and 'close ms=T'; --sidecar applies the edit sidecars",
     cmdSlideshow},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
