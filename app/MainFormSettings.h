#pragma once
// The main window's settings: the keys of the settings file that the main
// window reads while it is built and writes back when it closes, with their
// defaults, their clamps and where each value goes. Most values go into the
// configuration block; the few that belong to the window's own components
// travel in a MainFormSettings record, so that this code needs no window and
// the window needs to know no key.
//
// The reading happens in four places of the window's life: the bulk while it
// is built (readStartSettings), the window keys once the tool bars exist
// (readFormSettings, placed with restoredBounds), the start tool last
// (readStartupTool), and the news feed's item states when the feed starts
// (readNewsFeedItemStates). The close writes everything back in one fixed
// order (writeCloseSettings), which is not the order of reading.

#include <cstdint>
#include <vector>

#include "GcComponent.h"
#include "GGeometry.h"
#include "GString.h"

class Config;
class GIniFile;
class ToolModeSrv;

// What of the settings lives in the main window rather than in the
// configuration block. The read functions fill it for the window to apply;
// for the close the window fills it from its state.
struct MainFormSettings {
    bool statusBarVisible = true;
    // The outer bounds of the window in the normal (not maximised) state.
    int left = 0;
    int top = 0;
    int width = 1024;
    int height = 768;
    bool maximized = true;
    // The tool selected at start; at close the current tool's id.
    int startupTool = 3;
    // The news feed's item states; the close writes them only while the
    // window has a news-feed component.
    bool hasNewsFeed = false;
    GString newsFeedItemStates;
};

// One key of the settings file as the main window knows it.
struct MainFormSettingKey {
    enum Type : uint8_t { Text, Int, Bool, Double };
    // When the window reads the key.
    enum Phase : uint8_t {
        AtConstruction,  // readStartSettings
        AtFormBounds,    // readFormSettings
        AtStartupTool,   // readStartupTool
        AtNewsFeed,      // readNewsFeedItemStates
    };
    const char* section;
    const char* key;
    Type type;
    Phase phase;
    // The default of a number or a switch (a text's default is empty).
    double def;
    // Values below low become low, above high become high.
    bool clamped;
    double low;
    double high;
};

// Every key the window reads, in the order of reading.
const std::vector<MainFormSettingKey>& mainFormSettingKeys();
// The keys the close writes, in the order it writes them, for a window in
// the given state (maximised: no bounds; a news feed: its item states).
std::vector<const MainFormSettingKey*> mainFormCloseKeys(bool maximized, bool hasNewsFeed);

// While the window is built: [Statistics] FirstRunDate (written at once with
// the current time when empty) to [RecentFiles] RecentFilesNumber, each
// applied as it is read, into config and form. The gradient comes from
// config.gradients (the store must exist by then); right after the monitor
// gamma values the display gamma tables are rebuilt from them, and the
// effects are pointed at those tables.
void readStartSettings(const GIniFile& ini, Config& config, MainFormSettings& form);

// Once the tool bars exist: the bounds and the maximised state of [Form].
void readFormSettings(const GIniFile& ini, MainFormSettings& form);

// The normal bounds to give the window: form's bounds with the size clamped
// to range; bounds that do not meet the work area at all move to its
// top-left corner, keeping that size.
GRect restoredBounds(const MainFormSettings& form, const GcSizeRange& range, const GRect& workArea);
// The desktop work area (the screen without task bars).
GRect desktopWorkArea();

// Last in the construction: the id of the tool to select (not forced). An
// id that names no tool of tools gives the zoom tool, 3; without a tool
// service the stored id is given as it is.
int readStartupTool(const GIniFile& ini, const ToolModeSrv* tools);

// When the news feed starts: the item states to start it with.
GString readNewsFeedItemStates(const GIniFile& ini);

// The close: the window keys (the bounds only when not maximised, then the
// maximised state), the news feed's item states when there is a feed, then
// every other key but FirstRunDate, each written into the file at once.
void writeCloseSettings(const GIniFile& ini, const Config& config, const MainFormSettings& form);
