// The main window's settings over an arbitrary settings file (users edit it
// by hand). Input: the file's text. Checks that every clamped value lands in
// its range (a value that is no number included), that the gradient and the
// start tool name ones that exist, that the restored bounds are on the work
// area, and that what the close writes reads back as it was.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Config.h"
#include "GIniFile.h"
#include "Gradients.h"
#include "MainFormSettings.h"
#include "ToolModeSrv.h"

namespace {

// The one tool the start settings can resolve to, so the start tool must come out as ToolZoom
// whatever name the file holds.
class ZoomTool : public ToolMode {
public:
    ToolModeID id() const override { return ToolZoom; }
    uint8_t category() const override { return 0; }
    GString name() const override { return "Zoom"; }
};

ToolMode* makeZoom()
{
    return new ZoomTool;
}

// Empty until settingsPath has made the file, which is how that function knows its first call.
std::string g_path;

void removeFile()
{
    std::remove(g_path.c_str());
}

const std::string& settingsPath()
{
    // The first call creates the file and later calls reuse it, so a long run leaves one file to
    // remove at exit. mkstemp replaces the X characters in templ with a unique suffix, and its
    // descriptor is closed at once because the input is written by path.
    if (g_path.empty()) {
        char templ[] = "/tmp/gh-fuzz-settings-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0)
            __builtin_trap();
        close(fd);
        g_path = templ;
        std::atexit(removeFile);
    }
    return g_path;
}

Gradients& store()
{
    // Built once, with gradients named "a" to "e", and kept for the life of the process. Both
    // reads therefore choose from the same objects, which lets the round trip compare gradient
    // pointers.
    static Gradients* s = [] {
        Gradients* g = new Gradients(static_cast<const Gradients*>(nullptr));
        for (char c = 'a'; c < 'a' + 5; ++c) {
            Gradient* one = Gradients::newDefaultGradient();
            one->setName(std::string(1, c));
            g->add(one);
        }
        return g;
    }();
    return *s;
}

bool inRange(double v, double low, double high)
{
    // Comparisons with a NaN are false, so a NaN counts as out of range without a test of its own.
    return v >= low && v <= high;
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Everything read, with the bounds as the window would place them.
void readAll(const GIniFile& ini, const ToolModeSrv& tools, Config& config, MainFormSettings& form)
{
    config.gradients = &store();
    readStartSettings(ini, config, form);
    readFormSettings(ini, form);
    const GRect placed = restoredBounds(form, GcSizeRange(800, 600, 1280, 1024), GRect(0, 0, 1280, 1024));
    // The edges are strict, so at least one pixel column and row must overlap the work area: left
    // may be 1279 but not 1280, and right may be 1 but not 0.
    check(placed.left < 1280 && placed.right > 0 && placed.top < 1024 && placed.bottom > 0);
    check(inRange(placed.right - placed.left, 800, 1280) && inRange(placed.bottom - placed.top, 600, 1024));
    // The placed bounds replace the ones read, so they are what the close writes. Placing them
    // again on the second start must then leave them unchanged.
    form.left = placed.left;
    form.top = placed.top;
    form.width = placed.right - placed.left;
    form.height = placed.bottom - placed.top;
    form.startupTool = readStartupTool(ini, &tools);
    form.newsFeedItemStates = readNewsFeedItemStates(ini);
}

}  // namespace

// Each input is written out, read with its ranges checked, saved as at a close and read again into
// fresh objects; a failed check traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = settingsPath();
    // Mode "wb" truncates, so a short input leaves no tail of a longer one before it.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size && std::fwrite(data, 1, size, f) != size)
            __builtin_trap();
        std::fclose(f);
    } else {
        __builtin_trap();
    }
    static const ToolModeSrv tools({{ToolZoom, makeZoom}});
    const GIniFile ini(GString(path.c_str()));

    Config config;
    MainFormSettings form;
    readAll(ini, tools, config, form);
    check(inRange(config.slideshowInterval, 1, 180));
    check(inRange(config.undoSettings.maxSteps, 0, 10000));
    check(inRange(config.undoSettings.maxMB, 0, 2000));
    for (double g : {config.gammaRed, config.gammaGreen, config.gammaBlue})
        check(inRange(g, 0.25, 7.0));
    check(config.currentGradient && store().indexOf(config.currentGradient) < store().count());
    check(form.startupTool == ToolZoom);

    // The close and a second start: the same values, the colour without its
    // alpha, the gamma values to six decimals.
    form.hasNewsFeed = true;
    writeCloseSettings(ini, config, form);
    Config again;
    MainFormSettings formAgain;
    readAll(ini, tools, again, formAgain);
    check(again.paintColor.getARGB() == config.paintColor.getRGB());
    check(again.currentGradient == config.currentGradient);
    // Rounding to six decimals moves a value by at most 0.0000005, so 1e-6 leaves room: 1.2345678
    // comes back as 1.234568, off by 0.0000002.
    check(std::fabs(again.gammaRed - config.gammaRed) <= 1e-6 && std::fabs(again.gammaGreen - config.gammaGreen) <= 1e-6 &&
          std::fabs(again.gammaBlue - config.gammaBlue) <= 1e-6);
    check(again.slideshowInterval == config.slideshowInterval && again.slideshowDisplay == config.slideshowDisplay &&
          again.slideshowLoop == config.slideshowLoop);
    check(again.undoSettings.allowUndo == config.undoSettings.allowUndo &&
          again.undoSettings.allowRedo == config.undoSettings.allowRedo &&
          again.undoSettings.stepLimitOn == config.undoSettings.stepLimitOn &&
          again.undoSettings.sizeLimitOn == config.undoSettings.sizeLimitOn &&
          again.undoSettings.maxSteps == config.undoSettings.maxSteps &&
          again.undoSettings.maxMB == config.undoSettings.maxMB);
    check(again.gammaEnabled == config.gammaEnabled && again.defaultSaveFormat == config.defaultSaveFormat &&
          again.pluginType == config.pluginType && again.pluginSubfolders == config.pluginSubfolders);
    check(again.rotDlgWidth == config.rotDlgWidth && again.rotDlgHeight == config.rotDlgHeight &&
          again.mergeDlgWidth == config.mergeDlgWidth && again.mergeDlgHeight == config.mergeDlgHeight &&
          again.recentFilesNumber == config.recentFilesNumber);
    check(formAgain.left == form.left && formAgain.top == form.top && formAgain.width == form.width &&
          formAgain.height == form.height && formAgain.maximized == form.maximized &&
          formAgain.statusBarVisible == form.statusBarVisible);
    return 0;
}
