/*
 * Checks how settings travel between an ini file and memory: read at the start, clamped or
 * replaced by defaults, and written back at the close. Most cases put a small file into a scratch
 * folder, read it with readStartSettings() and readFormSettings(), then call writeCloseSettings()
 * and look at the raw keys. Reading also changes state of the whole process, namely the preview
 * mode, the gamma tables and the thread limit, which has to be put back. Bounds, startup tool and
 * news states must be in MainFormSettings before the close, which takes them from there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "DisplayGamma.h"
#include "EffectEnv.h"
#include "GIniFile.h"
#include "GParallel.h"
#include "Gradients.h"
#include "MainFormSettings.h"
#include "PreviewBox.h"
#include "ScratchDir.h"
#include "ToolModeSrv.h"

namespace {

// The settings file of a scratch folder, missing until something writes it.
class Settings : public ::testing::Test {
protected:
    // The reading sets state of the whole program: the preview boxes' view
    // mode and the display tables, which other tests find as they were.
    Settings() : ini(GString((dir / "glimmerhaus.ini").c_str()))
    {
        // Keeps the bytes as they were before a reading rebuilds the tables in place.
        std::copy(GH::displayGammaTables, GH::displayGammaTables + GH::kGammaTableBytes, savedTables);
    }
    ~Settings() override
    {
        // Resets both what the effects look up and the bytes themselves, since a reading changes
        // the tables in place.
        TPreviewBoxEx3::setSingleView(false);
        setDisplayGammaTables(nullptr);
        std::copy(savedTables, savedTables + GH::kGammaTableBytes, GH::displayGammaTables);
    }

    std::string path() const { return dir / "glimmerhaus.ini"; }
    void put(const std::string& text) const { dir.write("glimmerhaus.ini", text); }
    // The text of a key as stored, without the conversions and clamps of the reading. The default
    // <missing> tells an absent key from one with an empty value.
    std::string raw(const char* section, const char* key) const
    {
        const GString v = ini.readString(section, key, "<missing>");
        return v.c_str();
    }

    // Reads as the window does: the bulk, then the window keys.
    void readAll()
    {
        readStartSettings(ini, config, form);
        readFormSettings(ini, form);
    }

    // The order of declaration counts: ini is constructed from a path inside dir, so dir has to
    // come first.
    ghtest::ScratchDir dir;
    GIniFile ini;
    Config config;
    MainFormSettings form;
    uint8_t savedTables[GH::kGammaTableBytes];
};

std::unique_ptr<Gradients> storeOf(int count)
{
    // The cast makes the null argument a Gradients pointer. The store starts empty, so storeOf(0)
    // can serve as a store without gradients.
    auto store = std::make_unique<Gradients>(static_cast<const Gradients*>(nullptr));
    for (int i = 0; i < count; ++i) {
        // Index 27 is named Bb: the capital counts the groups of 26 and the small letter the place
        // within one.
        Gradient* g = Gradients::newDefaultGradient();
        // Names that sort in the order of making.
        g->setName(std::string(1, char('A' + i / 26)) + char('a' + i % 26));
        store->add(g);
    }
    return store;
}

// Runs a shell command and returns its standard output. The status is the one pclose() reports, 0
// when the command exits with code 0, or -1 when the pipe could not be opened.
std::string capture(const std::string& command, int* status)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Reading until nothing comes keeps the command from blocking on a full pipe while
        // pclose() waits for it to end.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        *status = pclose(pipe);
    } else {
        *status = -1;
    }
    return out;
}

// ---------------------------------------------------------------------------

TEST_F(Settings, AFirstStartTakesTheDefaultsAndWritesTheFirstRunDateAtOnce)
{
    // The default gradient index is 36, so the store needs at least 37 entries for it to be taken
    // as it is.
    auto store = storeOf(40);
    config.gradients = store.get();
    readAll();

    // The window: maximised over normal bounds 0, 0, 1024 x 768, status bar
    // shown, the zoom tool, no item states.
    EXPECT_TRUE(form.maximized);
    EXPECT_EQ(form.left, 0);
    EXPECT_EQ(form.top, 0);
    EXPECT_EQ(form.width, 1024);
    EXPECT_EQ(form.height, 768);
    EXPECT_TRUE(form.statusBarVisible);
    // Without a tool service the number is not checked against any tools; 3 is the default of the
    // absent key.
    EXPECT_EQ(readStartupTool(ini, nullptr), 3);
    EXPECT_EQ(readNewsFeedItemStates(ini), GString());

    // Undo and redo allowed, the size limit on at 200 MB, the step limit off
    // at 50.
    EXPECT_EQ(config.undoSettings.allowUndo, 1);
    EXPECT_EQ(config.undoSettings.allowRedo, 1);
    EXPECT_EQ(config.undoSettings.sizeLimitOn, 1);
    EXPECT_EQ(config.undoSettings.maxMB, 200);
    EXPECT_EQ(config.undoSettings.stepLimitOn, 0);
    EXPECT_EQ(config.undoSettings.maxSteps, 50);
    // Red with alpha 0; gradient 36 of the store.
    EXPECT_EQ(config.paintColor.getARGB(), 0x00FF0000u);
    EXPECT_EQ(config.currentGradient, store->at(36));
    EXPECT_TRUE(config.slideshowLoop);
    EXPECT_EQ(config.slideshowInterval, 5);
    EXPECT_EQ(config.slideshowDisplay, 1);
    EXPECT_FALSE(config.gammaEnabled);
    EXPECT_EQ(config.gammaRed, 1.0);
    EXPECT_EQ(config.gammaGreen, 1.0);
    EXPECT_EQ(config.gammaBlue, 1.0);
    EXPECT_TRUE(config.saveDir.isEmpty() && config.maskLoadDir.isEmpty() && config.maskSaveDir.isEmpty() &&
                config.pluginDirs.isEmpty() && config.loadDir.isEmpty());
    EXPECT_EQ(config.pluginType, 1);
    EXPECT_FALSE(config.pluginSubfolders);
    EXPECT_EQ(config.defaultSaveFormat, GImageFormat(5));
    EXPECT_FALSE(config.keepPaintLayer);
    EXPECT_TRUE(config.showNewsCenter);
    EXPECT_TRUE(config.jpx);
    EXPECT_TRUE(config.jpxImportDescription);
    EXPECT_TRUE(config.readExif);
    EXPECT_TRUE(config.autoSize);
    EXPECT_FALSE(TPreviewBoxEx3::singleView());
    EXPECT_EQ(config.rotDlgHeight, 378);
    EXPECT_EQ(config.rotDlgWidth, 412);
    EXPECT_EQ(config.mergeDlgHeight, 522);
    EXPECT_EQ(config.mergeDlgWidth, 656);
    EXPECT_EQ(config.recentFilesNumber, 10);

    // Gamma correction off: every table is the identity, and the effects see
    // these tables.
    for (int i = 0; i < GH::kGammaTableBytes; ++i)
        ASSERT_EQ(GH::displayGammaTables[i], i % 256) << i;
    // Compares addresses, not contents: both names have to lead to the same storage.
    EXPECT_EQ(::displayGammaTables(), GH::displayGammaTables);

    // The only key written during the start, in the form of the usage log's
    // timestamps; a second start keeps it.
    const std::string first = raw("Statistics", "FirstRunDate");
    const std::string pattern = "00:00:00 00.00.0000";
    // The date changes with each run, so only its shape is compared: a 0 in the pattern stands for
    // a digit, and the other characters must match. The cast is needed because std::isdigit() is
    // undefined for a negative char.
    bool likeForm = first.size() == pattern.size();
    for (std::size_t i = 0; likeForm && i < pattern.size(); ++i)
        likeForm = pattern[i] == '0' ? std::isdigit(static_cast<unsigned char>(first[i])) != 0 : first[i] == pattern[i];
    EXPECT_TRUE(likeForm) << first;
    // put() replaces the whole file, so the second start finds nothing but this date. It must keep
    // the date and, as the absent StatusBar key shows, write no defaults.
    put("[Statistics]\nFirstRunDate=01:02:03 04.05.2006\n");
    readAll();
    EXPECT_EQ(raw("Statistics", "FirstRunDate"), "01:02:03 04.05.2006");
    EXPECT_EQ(raw("StatusBar", "Visible"), "<missing>");
}

TEST_F(Settings, OutOfRangeValuesAreBroughtIntoRangeWhenRead)
{
    // The accepted ranges are 1 to 180 for the interval, 0 to 10000 for maxSteps, 0 to 2000 for
    // maxMB and 0.25 to 7 for each gamma. Infinity is clamped like a large number, but nan
    // compares false with both limits and therefore needs a test of its own.
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        double read;
    } cases[] = {
        {"Slideshow", "Interval", "0", 1},          {"Slideshow", "Interval", "500", 180},
        {"Slideshow", "Interval", "1", 1},          {"Slideshow", "Interval", "180", 180},
        {"Undo", "maxSteps", "-5", 0},              {"Undo", "maxSteps", "20000", 10000},
        {"Undo", "maxSteps", "10000", 10000},       {"Undo", "maxMB", "3000", 2000},
        {"Undo", "maxMB", "-1", 0},                 {"Undo", "maxMB", "2000", 2000},
        {"MonitorGamma", "Red", "0.1", 0.25},       {"MonitorGamma", "Red", "9", 7.0},
        {"MonitorGamma", "Green", "0.1", 0.25},     {"MonitorGamma", "Green", "9", 7.0},
        {"MonitorGamma", "Blue", "0.1", 0.25},      {"MonitorGamma", "Blue", "9", 7.0},
        {"MonitorGamma", "Blue", "2.2", 2.2},       {"MonitorGamma", "Red", "inf", 7.0},
        // Not numbers: the default, not a value that slips past the clamp.
        {"MonitorGamma", "Red", "nan", 1.0},        {"MonitorGamma", "Green", "-nan", 1.0},
        {"MonitorGamma", "Blue", "NAN", 1.0},
        // Without a clamp the value stays as it is.
        {"RecentFiles", "RecentFilesNumber", "99", 99}, {"Slideshow", "Display", "-7", -7},
        {"DialogSizes", "RotDlgWidth", "-3", -3},
    };
    for (const Case& c : cases) {
        put(std::string("[") + c.section + "]\n" + c.key + "=" + c.stored + "\n");
        // A fresh Config for each row, so a value left by an earlier row cannot pass for the
        // result of this one.
        Config cfg;
        MainFormSettings f;
        readStartSettings(ini, cfg, f);
        // Looked up by the key name alone, which works because no name in the table occurs in two
        // sections. A row with a key not listed here makes at() throw.
        const std::map<std::string, double> got = {
            {"Interval", cfg.slideshowInterval},       {"maxSteps", cfg.undoSettings.maxSteps},
            {"maxMB", cfg.undoSettings.maxMB},         {"Red", cfg.gammaRed},
            {"Green", cfg.gammaGreen},                 {"Blue", cfg.gammaBlue},
            {"RecentFilesNumber", cfg.recentFilesNumber}, {"Display", cfg.slideshowDisplay},
            {"RotDlgWidth", cfg.rotDlgWidth},
        };
        EXPECT_EQ(got.at(c.key), c.read) << c.section << "/" << c.key << "=" << c.stored;
    }
}

TEST_F(Settings, TheGammaTablesFollowTheValuesJustRead)
{
    // A gamma that is no number builds the tables of gamma 1.0 (with the
    // switch on not the identity: the entries are truncated).
    put("[MonitorGamma]\nEnabled=1\nRed=nan\nGreen=1.0\nBlue=2.2\n");
    readStartSettings(ini, config, form);
    EXPECT_TRUE(config.gammaEnabled);
    // The tables lie one after another: red from 0, green from 256, blue from 512. Red was nan and
    // green 1.0, so equal entries show that nan was replaced before the tables were built.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(GH::displayGammaTables[i], GH::displayGammaTables[256 + i]) << i;
        // The exponent is 1 / gamma, and the result is cut, not rounded: entry 128 at 2.2 comes to
        // about 186.4 and is stored as 186. Values close to a whole number depend on the order and
        // width of these operations, so a simpler form of the formula can differ by one.
        const long double blue = 255.0L * std::pow(i * (1.0 / 255), 1 / 2.2);
        ASSERT_EQ(GH::displayGammaTables[512 + i], int(blue)) << i;
    }
    EXPECT_EQ(GH::displayGammaTables[255], 255);
    EXPECT_EQ(GH::displayGammaTables[512 + 128], 186);

    // Switched off, the identity whatever the values.
    put("[MonitorGamma]\nEnabled=0\nRed=0.3\nGreen=5\nBlue=2.2\n");
    // The tables still hold the gamma curves of the first reading, so this also shows that a new
    // reading replaces them.
    readStartSettings(ini, config, form);
    for (int i = 0; i < GH::kGammaTableBytes; ++i)
        ASSERT_EQ(GH::displayGammaTables[i], i % 256) << i;
}

TEST_F(Settings, APaintColourKeepsItsAlphaWhileRunningAndIsWrittenWithoutIt)
{
    // 0x80FF0000 as the signed decimal an integer key holds.
    put("[Colors]\nColor1=-2130771968\n");
    readAll();
    EXPECT_EQ(config.paintColor.getARGB(), 0x80FF0000u);
    // The colour in memory keeps its alpha, but the file gets only the low 24 bits: 0x80FF0000
    // becomes 0xFF0000, which is 16711680. The next start therefore reads alpha 0.
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Colors", "Color1"), "16711680");

    put("[Colors]\nColor1=305419896\n");  // 0x12345678
    readAll();
    EXPECT_EQ(config.paintColor.getARGB(), 0x12345678u);
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Colors", "Color1"), std::to_string(0x345678));
}

TEST_F(Settings, AGradientIndexWithoutAGradientSelectsTheFirst)
{
    // An index outside 0 to count - 1 selects gradient 0; with ten gradients, 10 is already past
    // the end. An empty store selects nothing, and the close still writes 0.
    struct Case {
        const char* stored;
        int count;
        int selected;  // -1: none
        const char* written;
    } cases[] = {
        {"36", 10, 0, "0"}, {"9", 10, 9, "9"}, {"10", 10, 0, "0"}, {"-1", 10, 0, "0"},
        {"-2147483648", 10, 0, "0"}, {"3", 1, 0, "0"}, {"0", 0, -1, "0"},
    };
    for (const Case& c : cases) {
        auto store = storeOf(c.count);
        Config cfg;
        cfg.gradients = store.get();
        MainFormSettings f;
        put(std::string("[Gradients]\nGradient=") + c.stored + "\n");
        readStartSettings(ini, cfg, f);
        EXPECT_EQ(cfg.currentGradient, c.selected < 0 ? nullptr : store->at(c.selected)) << c.stored;
        // The index written belongs to the gradient now selected, so a stored index that fits no
        // gradient is gone after one start and close.
        writeCloseSettings(ini, cfg, f);
        EXPECT_EQ(raw("Gradients", "Gradient"), c.written) << c.stored << " of " << c.count;
    }
}

TEST_F(Settings, OnlyTheLowByteOfTheSaveFormatCounts)
{
    // 261 is 0x105, whose low byte is 5. The close writes the reduced value back.
    put("[Export]\nDefaultSaveFormat=261\n");
    readAll();
    EXPECT_EQ(config.defaultSaveFormat, GImageFormat(5));
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Export", "DefaultSaveFormat"), "5");
}

TEST_F(Settings, ThePreviewModeIsTheOneAllPreviewBoxesShare)
{
    put("[Misc]\nSinglePreview=1\n");
    readAll();
    EXPECT_TRUE(TPreviewBoxEx3::singleView());
    // Changed after the reading on purpose: the close has to take the mode now in force and not
    // the 1 it once read.
    TPreviewBoxEx3::setSingleView(false);
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Misc", "SinglePreview"), "0");
}

TEST_F(Settings, TheThreadCapIsReadAndLeftAsItIs)
{
    put("[Misc]\nThreads=3\n");
    readAll();
    EXPECT_EQ(gh::threadLimit(), 3);
    // Threads is not among the keys a close writes, so the number in the file stays as the user
    // entered it.
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Misc", "Threads"), "3");
    // Missing or 0: every core.
    put("[Misc]\nThreads=0\n");
    readAll();
    EXPECT_EQ(gh::threadLimit(), 0);
    // The limit belongs to the whole process and the fixture does not restore it. The checks above
    // are EXPECTs, so this line is reached even when one of them fails.
    gh::setThreadLimit(0);
}

TEST_F(Settings, AMaximisedCloseLeavesTheNormalBoundsOfTheFile)
{
    put("[Form]\nLeft=10\nTop=20\nWidth=900\nHeight=700\nInitMax=0\n");
    readAll();
    EXPECT_FALSE(form.maximized);
    // The rectangle is corner plus size, 10 + 900 = 910 and 20 + 700 = 720. The size lies within
    // the range and the window within the screen, so nothing is adjusted.
    EXPECT_EQ(restoredBounds(form, GcSizeRange(800, 600, 1280, 1024), GRect(0, 0, 1280, 1024)),
              GRect(10, 20, 910, 720));

    // The user maximised the window: its bounds are now the screen's.
    form.maximized = true;
    // Written to the file, these bounds would replace the size the window returns to when
    // restored. A maximised close therefore writes InitMax and leaves the four bounds alone.
    form.left = form.top = 0;
    form.width = 1280;
    form.height = 1024;
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Form", "InitMax"), "1");
    EXPECT_EQ(raw("Form", "Left"), "10");
    EXPECT_EQ(raw("Form", "Top"), "20");
    EXPECT_EQ(raw("Form", "Width"), "900");
    EXPECT_EQ(raw("Form", "Height"), "700");

    // A normal close writes them.
    form = MainFormSettings();
    form.maximized = false;
    form.left = 30;
    form.top = 40;
    form.width = 1000;
    form.height = 650;
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("Form", "InitMax"), "0");
    EXPECT_EQ(raw("Form", "Left"), "30");
    EXPECT_EQ(raw("Form", "Top"), "40");
    EXPECT_EQ(raw("Form", "Width"), "1000");
    EXPECT_EQ(raw("Form", "Height"), "650");
}

TEST_F(Settings, BoundsOutOfTheWorkAreaMoveToItsCornerKeepingTheirSize)
{
    const GcSizeRange range(800, 600, 1280, 1024);
    // A window sharing at least one pixel with the work area keeps its corner: -899 + 900 = 1
    // leaves column 0 visible. At -900 the right edge is 0, nothing is shared, and the window goes
    // to the work area's corner, which is 0, 30 below a task bar at the top. For a left of
    // 2147483647, adding the width passes the range of a 32-bit int, so the placing cannot rest on
    // a plain int sum.
    struct Case {
        int left, top, width, height;
        GRect workArea;
        GRect placed;
    } cases[] = {
        // Meeting the work area, even by one pixel: kept.
        {10, 20, 900, 700, GRect(0, 0, 1280, 1024), GRect(10, 20, 910, 720)},
        {1279, 1023, 900, 700, GRect(0, 0, 1280, 1024), GRect(1279, 1023, 2179, 1723)},
        {-899, -699, 900, 700, GRect(0, 0, 1280, 1024), GRect(-899, -699, 1, 1)},
        // Touching is not meeting.
        {1280, 10, 900, 700, GRect(0, 0, 1280, 1024), GRect(0, 0, 900, 700)},
        {-900, 10, 900, 700, GRect(0, 0, 1280, 1024), GRect(0, 0, 900, 700)},
        {10, -700, 900, 700, GRect(0, 0, 1280, 1024), GRect(0, 0, 900, 700)},
        // A screen smaller than at the last close; a task bar at the top.
        {1700, 1300, 1024, 768, GRect(0, 0, 1280, 1024), GRect(0, 0, 1024, 768)},
        {3000, 50, 1024, 768, GRect(0, 30, 1280, 1024), GRect(0, 30, 1024, 798)},
        // The size as the size range clamps it, here and when moved.
        {10, 20, 200, 5000, GRect(0, 0, 1280, 1024), GRect(10, 20, 810, 1044)},
        {-5000, 20, 200, 100, GRect(0, 0, 1280, 1024), GRect(0, 0, 800, 600)},
        // Corners at the ends of the integer range.
        {2147483647, 2147483647, 1024, 768, GRect(0, 0, 1280, 1024), GRect(0, 0, 1024, 768)},
        {-2147483647 - 1, 0, 1024, 768, GRect(0, 0, 1280, 1024), GRect(0, 0, 1024, 768)},
    };
    for (const Case& c : cases) {
        MainFormSettings f;
        f.left = c.left;
        f.top = c.top;
        f.width = c.width;
        f.height = c.height;
        const GRect r = restoredBounds(f, range, c.workArea);
        EXPECT_EQ(r, c.placed) << c.left << "," << c.top << " " << c.width << "x" << c.height << " -> " << r.left
                               << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// A tool reduced to its id, by which the startup tool is looked up; category and name are fixed
// values to satisfy the interface.
class FakeTool : public ToolMode {
public:
    explicit FakeTool(ToolModeID id) : m_id(id) {}
    ToolModeID id() const override { return m_id; }
    uint8_t category() const override { return 0; }
    GString name() const override { return "Fake"; }

private:
    ToolModeID m_id;
};

// Gives each id a factory function without parameters, as the table of ToolModeSrv takes them.
template <ToolModeID ID>
ToolMode* makeTool()
{
    return new FakeTool(ID);
}

TEST_F(Settings, AStartupToolNamingNoToolSelectsTheZoomTool)
{
    const ToolModeSrv tools({{ToolDeformation, makeTool<ToolDeformation>},
                             {ToolZoom, makeTool<ToolZoom>},
                             {ToolSelForm, makeTool<ToolSelForm>}});
    // With a service, an id it does not know becomes 3. Without one the number is returned as
    // read: 77 and -1 stay, and the text Zoom reads as 0.
    struct Case {
        const char* stored;
        int selected;
        int withoutTools;
    } cases[] = {
        {"", 3, 3}, {"4", 4, 4}, {"1", 1, 1}, {"77", 3, 77}, {"-1", 3, -1},
        // 257 would name tool 1 when cut to a byte.
        {"257", 3, 257}, {"Zoom", 3, 0},
    };
    for (const Case& c : cases) {
        // An empty entry means no key at all, so the file is left empty and the default 3 applies
        // with and without the service.
        put(*c.stored ? std::string("[Misc]\nStartupTool=") + c.stored + "\n" : std::string());
        EXPECT_EQ(readStartupTool(ini, &tools), c.selected) << c.stored;
        EXPECT_EQ(readStartupTool(ini, nullptr), c.withoutTools) << c.stored;
    }
}

TEST_F(Settings, TheNewsFeedStatesAreWrittenOnlyWithAFeed)
{
    put("[NFC]\nItemStates=a1;b0\n");
    EXPECT_EQ(readNewsFeedItemStates(ini), GString("a1;b0"));
    readAll();
    // The form holds new states, but hasNewsFeed is still false. A close without a feed must not
    // write them, or it would replace the states kept from a run that had one.
    form.newsFeedItemStates = "c1";
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("NFC", "ItemStates"), "a1;b0");
    form.hasNewsFeed = true;
    writeCloseSettings(ini, config, form);
    EXPECT_EQ(raw("NFC", "ItemStates"), "c1");
}

// The order in which a close writes, with each key's default.
const char* const kFirstClose[] = {
    "Form/InitMax=1",
    "Misc/StartupTool=3",
    "Colors/Color1=16711680",
    "Undo/AllowUndo=1",
    "Undo/AllowRedo=1",
    "Undo/UndoSteps=0",
    "Undo/UndoMB=1",
    "Undo/maxSteps=50",
    "Undo/maxMB=200",
    "MonitorGamma/Enabled=0",
    "MonitorGamma/Red=1.000000",
    "MonitorGamma/Green=1.000000",
    "MonitorGamma/Blue=1.000000",
    "Gradients/Gradient=36",
    "Slideshow/Loop=1",
    "Slideshow/Interval=5",
    "Slideshow/Display=1",
    "RecentFiles/SaveDir=",
    "RecentFiles/MaskLoadDir=",
    "RecentFiles/MaskSaveDir=",
    "FilterPlugins/Dirs=",
    "FilterPlugins/Type=1",
    "FilterPlugins/Subs=0",
    "Export/DefaultSaveFormat=5",
    "Dialogs/KeepPaintLayerAtEffectSwitch=0",
    "Misc/ShowNewsCenter=1",
    "Dialogs/JPX=1",
    "Dialogs/JPXImportDescription=1",
    "Misc/ReadExif=1",
    "Misc/PictureMemoryLimitMB=0",
    "Misc/AutoSize=1",
    "Misc/SinglePreview=0",
    "DialogSizes/RotDlgWidth=412",
    "DialogSizes/RotDlgHeight=378",
    "DialogSizes/MergeDlgWidth=656",
    "DialogSizes/MergeDlgHeight=522",
    "StatusBar/Visible=1",
    "RecentFiles/LoadDir=",
    "RecentFiles/RecentFilesNumber=10",
};

// Section and key joined as in the lines of kFirstClose, so the two can be compared as text.
std::string nameOf(const MainFormSettingKey& k) { return std::string(k.section) + "/" + k.key; }

TEST_F(Settings, TheCloseWritesEveryKeyButTheFirstRunDateOnceInItsOwnOrder)
{
    std::vector<std::string> expected;
    // Only the part before the equals sign matters here; the values serve the test of the first
    // close.
    for (const char* line : kFirstClose)
        expected.push_back(std::string(line).substr(0, std::string(line).find('=')));
    std::vector<std::string> order;
    // The arguments are the maximised state and whether there is a feed. With true and false the
    // list leaves out the four bounds and the item states, as kFirstClose does.
    for (const MainFormSettingKey* k : mainFormCloseKeys(true, false))
        order.push_back(nameOf(*k));
    EXPECT_EQ(order, expected);

    // Not maximised and with a feed: the bounds first, the states after the
    // maximised state; then every key of the reading is there once.
    order.clear();
    for (const MainFormSettingKey* k : mainFormCloseKeys(false, true))
        order.push_back(nameOf(*k));
    // Four bounds, the maximised state and the item states make six; the later keys are covered by
    // the sorted comparison.
    const std::vector<std::string> head(order.begin(), order.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"Form/Left", "Form/Top", "Form/Width", "Form/Height", "Form/InitMax",
                                              "NFC/ItemStates"}));
    std::vector<std::string> read;
    for (const MainFormSettingKey& k : mainFormSettingKeys())
        if (nameOf(k) != "Statistics/FirstRunDate")
            read.push_back(nameOf(k));
    // The reading and the close use different orders, so both lists are sorted first. A key that
    // is left out or written twice still makes them differ.
    std::sort(read.begin(), read.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, read);
}

TEST_F(Settings, AFirstCloseWritesEveryKeyWithItsDefault)
{
    auto store = storeOf(40);
    config.gradients = store.get();
    readAll();
    // readAll() does not fill in the startup tool, so it is read separately and stored here before
    // the close writes it.
    form.startupTool = readStartupTool(ini, nullptr);
    writeCloseSettings(ini, config, form);

    // Read back apart from our ini code, in file order.
    const std::string script =
        "import configparser, sys\n"
        "p = configparser.RawConfigParser()\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "for s in p.sections():\n"
        "    for k, v in p.items(s):\n"
        "        print(s + '/' + k + '=' + v)\n";
    // Setting optionxform to str keeps the case of the keys, which Python would otherwise lower,
    // and RawConfigParser leaves percent signs alone. Sections and keys are printed in the order
    // of the file.
    dir.write("read.py", script);
    int status = 0;
    const std::string out = capture("/usr/bin/python3 " + (dir / "read.py") + " " + path(), &status);
    ASSERT_EQ(status, 0) << out;

    // A file groups the keys of a section where the section was first
    // written: the start's FirstRunDate, then the close's keys.
    std::vector<std::string> sections = {"Statistics"};
    // The vector keeps the order in which sections first appear, because a std::map sorts them by
    // name. Misc shows why lines are grouped: StartupTool is written second and ShowNewsCenter
    // much later, yet both end up in one section.
    std::map<std::string, std::vector<std::string>> bySection;
    for (const char* line : kFirstClose) {
        const std::string l(line);
        const std::string section = l.substr(0, l.find('/'));
        if (std::find(sections.begin(), sections.end(), section) == sections.end())
            sections.push_back(section);
        bySection[section].push_back(l);
    }
    // The date is taken from the file itself, since it depends on when the test runs.
    std::string expected = "Statistics/FirstRunDate=" + raw("Statistics", "FirstRunDate") + "\n";
    for (const std::string& s : sections)
        for (const std::string& l : bySection[s])
            expected += l + "\n";
    EXPECT_EQ(out, expected);
}

TEST_F(Settings, AFileOfOutOfRangeValuesIsWrittenBackClamped)
{
    // Each value here is changed on its way through, apart from the two switches Enabled and
    // InitMax. Color1 is 0xFF000000 as a signed decimal, which leaves 0 once the alpha is dropped.
    put("[Colors]\nColor1=-16777216\n"
        "[Gradients]\nGradient=36\n"
        "[Slideshow]\nInterval=500\n"
        "[Undo]\nmaxSteps=-5\nmaxMB=3000\n"
        "[MonitorGamma]\nEnabled=1\nRed=0.1\nGreen=nan\nBlue=9\n"
        "[Export]\nDefaultSaveFormat=261\n"
        "[Form]\nLeft=5000\nTop=-4000\nWidth=300\nHeight=200\nInitMax=0\n"
        "[Misc]\nStartupTool=77\n");
    // With ten gradients index 36 fits none, and with the zoom tool alone in the service 77 names
    // no tool.
    auto store = storeOf(10);
    config.gradients = store.get();
    const ToolModeSrv tools({{ToolZoom, makeTool<ToolZoom>}});
    readAll();
    // What the window then holds: the placed bounds, the selected tool.
    const GRect placed = restoredBounds(form, GcSizeRange(800, 600, 1280, 1024), GRect(0, 0, 1280, 1024));
    // 300 x 200 at 5000, -4000 is clamped to 800 x 600 and moved to 0, 0. The rectangle stores
    // right and bottom edges, so width and height are differences.
    form.left = placed.left;
    form.top = placed.top;
    form.width = placed.right - placed.left;
    form.height = placed.bottom - placed.top;
    form.startupTool = readStartupTool(ini, &tools);
    writeCloseSettings(ini, config, form);

    // InitMax=0 makes the close write the bounds as well. Gammas are compared as text with six
    // decimals, the form in which they are stored.
    const struct {
        const char* section;
        const char* key;
        const char* written;
    } expected[] = {
        {"Colors", "Color1", "0"},
        {"Gradients", "Gradient", "0"},
        {"Slideshow", "Interval", "180"},
        {"Undo", "maxSteps", "0"},
        {"Undo", "maxMB", "2000"},
        {"MonitorGamma", "Red", "0.250000"},
        {"MonitorGamma", "Green", "1.000000"},
        {"MonitorGamma", "Blue", "7.000000"},
        {"Export", "DefaultSaveFormat", "5"},
        {"Form", "Left", "0"},
        {"Form", "Top", "0"},
        {"Form", "Width", "800"},
        {"Form", "Height", "600"},
        {"Form", "InitMax", "0"},
        {"Misc", "StartupTool", "3"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(raw(e.section, e.key), e.written) << e.section << "/" << e.key;
}

}  // namespace
