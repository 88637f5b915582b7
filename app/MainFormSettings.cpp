/*
 * Moves the main window's settings between the settings file and the places where they live,
 * driven by one table of rows. Each row joins a key's description to a function that applies a
 * value read and one that fetches the value to write. The read functions walk the table in its
 * order and take the rows of one phase, applying each value before reading the next. The close
 * picks rows by name from fixed lists that set an order of their own. Some rows act beyond the two
 * records: they rebuild the display gamma tables, set the picture memory limit or switch the
 * preview boxes.
 */
#include "MainFormSettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Config.h"
#include "DisplayGamma.h"
#include "EffectEnv.h"
#include "GImage.h"
#include "GIniFile.h"
#include "GParallel.h"
#include "Gradients.h"
#include "PlatSystem.h"
#include "PreviewBox.h"
#include "ToolModeSrv.h"
#include "UserLogSrv.h"

namespace {

using Key = MainFormSettingKey;

// A value on its way between the file and where it lives.
struct Value {
    // Only the member that matches the key's type carries the value; the others keep these
    // defaults. Nothing here records which one is set, so a row's fetch must use the maker for its
    // key's type: ofBool on an Int key would write 0 whatever the setting.
    bool b = false;
    int i = 0;
    double d = 0;
    GString s;
};

Value ofBool(bool b)
{
    Value v;
    v.b = b;
    return v;
}

Value ofInt(int i)
{
    Value v;
    v.i = i;
    return v;
}

Value ofDouble(double d)
{
    Value v;
    v.d = d;
    return v;
}

Value ofText(const GString& s)
{
    Value v;
    v.s = s;
    return v;
}

// What a key is applied to while reading.
struct Target {
    // The file is here as well because an apply may write: the FirstRunDate row stores a new date
    // while the settings are being read.
    const GIniFile& ini;
    Config& config;
    MainFormSettings& form;
};

// What a key is taken from at close.
struct Source {
    // Read-only views, so fetching cannot change what is being saved. Rows whose value lives in
    // neither record, such as SinglePreview, ignore them.
    const Config& config;
    const MainFormSettings& form;
};

using Apply = void (*)(Target&, const Value&);
using Fetch = Value (*)(const Source&);

// A key with where its value goes and where it comes from; fetch is null for
// a key the close does not write.
struct Row {
    // Both functions are plain pointers, so the lambdas in the table can capture nothing and get
    // what they need through Target and Source or from global state.
    Key key;
    Apply apply;
    Fetch fetch;
};

// Fills low and high of a key without limits. It is no limit of 0: clampTo does not look at the
// two while clamped is false.
constexpr double kNoClamp = 0;

// Makes a row without limits, for any phase. The default travels as a double for every type: a
// switch passes 0 or 1, and a text passes 0, which readValue ignores.
Row plain(const char* section, const char* key, Key::Type type, Key::Phase phase, double def, Apply apply,
          Fetch fetch)
{
    return Row{Key{section, key, type, phase, def, false, kNoClamp, kNoClamp}, apply, fetch};
}

// Makes a row with limits, both ends allowed. Its phase is fixed to the construction, so a limited
// key that is read later would need a phase parameter here.
Row clamped(const char* section, const char* key, Key::Type type, double def, double low, double high, Apply apply,
            Fetch fetch)
{
    return Row{Key{section, key, type, Key::AtConstruction, def, true, low, high}, apply, fetch};
}

// The gradient at index, the first one for an index with no gradient, none
// for an empty or missing store.
Gradient* gradientAt(const Gradients* store, int index)
{
    if (!store || store->count() == 0)
        return nullptr;
    if (index < 0 || index >= store->count())
        index = 0;
    return store->at(index);
}

// Takes the switch and all three gamma values from config, so they must be in place before the
// call. The tables are filled first and then handed to the effects.
void rebuildDisplayGamma(const Config& config)
{
    GH::buildMonitorGammaTables(
        GH::MonitorGamma{config.gammaEnabled, config.gammaRed, config.gammaGreen, config.gammaBlue});
    // The effects' previews and panels show colours through the program's
    // tables, not through tables of their own.
    setDisplayGammaTables(GH::displayGammaTables);
}

constexpr Key::Phase kStart = Key::AtConstruction;

// The keys in the order of reading.
const std::vector<Row>& rows()
{
    // Built on the first call and kept until the program ends. Callers hold references and
    // pointers into it, so it must not change after that. The order matters in places: the Blue
    // gamma row acts on the values that the rows before it have set.
    static const std::vector<Row> table = {
        plain("Statistics", "FirstRunDate", Key::Text, kStart, 0,
              [](Target& t, const Value& v) {
                  // Only an empty date is filled in, so the date of the first run survives later
                  // starts. It goes to the file and not to config, which leaves the close nothing
                  // to fetch.
                  if (v.s.isEmpty())
                      t.ini.writeString("Statistics", "FirstRunDate", UserLogSrv::timestamp());
              },
              nullptr),
        plain("StatusBar", "Visible", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.form.statusBarVisible = v.b; },
              [](const Source& s) { return ofBool(s.form.statusBarVisible); }),
        // Read as 0xAARRGGBB, so the default is red with alpha 0; written
        // without the alpha.
        plain("Colors", "Color1", Key::Int, kStart, 0xFF0000,
              [](Target& t, const Value& v) { t.config.paintColor.setARGB(uint32_t(v.i)); },
              [](const Source& s) { return ofInt(int(s.config.paintColor.getRGB())); }),
        plain("Gradients", "Gradient", Key::Int, kStart, 36,
              [](Target& t, const Value& v) {
                  // The file holds a position in the store, while config holds a pointer to the
                  // gradient itself. The position is resolved here and looked up again at the
                  // close, so the store has to be there before this row is read.
                  t.config.currentGradient = gradientAt(t.config.gradients, v.i);
              },
              [](const Source& s) {
                  // Without a store the close writes 0, which reads back as the first gradient.
                  const Gradients* store = s.config.gradients;
                  return ofInt(store ? store->indexOf(s.config.currentGradient) : 0);
              }),
        plain("Slideshow", "Loop", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.slideshowLoop = v.b; },
              [](const Source& s) { return ofBool(s.config.slideshowLoop); }),
        clamped("Slideshow", "Interval", Key::Int, 5, 1, 180,
                [](Target& t, const Value& v) { t.config.slideshowInterval = v.i; },
                [](const Source& s) { return ofInt(s.config.slideshowInterval); }),
        plain("Slideshow", "Display", Key::Int, kStart, 1,
              [](Target& t, const Value& v) { t.config.slideshowDisplay = v.i; },
              [](const Source& s) { return ofInt(s.config.slideshowDisplay); }),
        plain("Undo", "AllowUndo", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.undoSettings.allowUndo = v.b; },
              [](const Source& s) { return ofBool(s.config.undoSettings.allowUndo != 0); }),
        plain("Undo", "AllowRedo", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.undoSettings.allowRedo = v.b; },
              [](const Source& s) { return ofBool(s.config.undoSettings.allowRedo != 0); }),
        plain("Undo", "UndoSteps", Key::Bool, kStart, 0,
              [](Target& t, const Value& v) { t.config.undoSettings.stepLimitOn = v.b; },
              [](const Source& s) { return ofBool(s.config.undoSettings.stepLimitOn != 0); }),
        plain("Undo", "UndoMB", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.undoSettings.sizeLimitOn = v.b; },
              [](const Source& s) { return ofBool(s.config.undoSettings.sizeLimitOn != 0); }),
        clamped("Undo", "maxSteps", Key::Int, 50, 0, 10000,
                [](Target& t, const Value& v) { t.config.undoSettings.maxSteps = v.i; },
                [](const Source& s) { return ofInt(s.config.undoSettings.maxSteps); }),
        clamped("Undo", "maxMB", Key::Int, 200, 0, 2000,
                [](Target& t, const Value& v) { t.config.undoSettings.maxMB = v.i; },
                [](const Source& s) { return ofInt(s.config.undoSettings.maxMB); }),
        plain("MonitorGamma", "Enabled", Key::Bool, kStart, 0,
              [](Target& t, const Value& v) { t.config.gammaEnabled = v.b; },
              [](const Source& s) { return ofBool(s.config.gammaEnabled); }),
        clamped("MonitorGamma", "Red", Key::Double, 1.0, 0.25, 7.0,
                [](Target& t, const Value& v) { t.config.gammaRed = v.d; },
                [](const Source& s) { return ofDouble(s.config.gammaRed); }),
        clamped("MonitorGamma", "Green", Key::Double, 1.0, 0.25, 7.0,
                [](Target& t, const Value& v) { t.config.gammaGreen = v.d; },
                [](const Source& s) { return ofDouble(s.config.gammaGreen); }),
        // The last of the gamma values: the tables follow at once.
        clamped("MonitorGamma", "Blue", Key::Double, 1.0, 0.25, 7.0,
                [](Target& t, const Value& v) {
                    // Blue is stored before the rebuild, which reads it from config. Enabled, Red
                    // and Green must stay ahead of this row in the table, or the tables would be
                    // built from their former values.
                    t.config.gammaBlue = v.d;
                    rebuildDisplayGamma(t.config);
                },
                [](const Source& s) { return ofDouble(s.config.gammaBlue); }),
        plain("RecentFiles", "SaveDir", Key::Text, kStart, 0,
              [](Target& t, const Value& v) { t.config.saveDir = v.s; },
              [](const Source& s) { return ofText(s.config.saveDir); }),
        plain("RecentFiles", "MaskLoadDir", Key::Text, kStart, 0,
              [](Target& t, const Value& v) { t.config.maskLoadDir = v.s; },
              [](const Source& s) { return ofText(s.config.maskLoadDir); }),
        plain("RecentFiles", "MaskSaveDir", Key::Text, kStart, 0,
              [](Target& t, const Value& v) { t.config.maskSaveDir = v.s; },
              [](const Source& s) { return ofText(s.config.maskSaveDir); }),
        plain("FilterPlugins", "Dirs", Key::Text, kStart, 0,
              [](Target& t, const Value& v) { t.config.pluginDirs = v.s; },
              [](const Source& s) { return ofText(s.config.pluginDirs); }),
        plain("FilterPlugins", "Type", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.pluginType = v.b; },
              [](const Source& s) { return ofBool(s.config.pluginType != 0); }),
        plain("FilterPlugins", "Subs", Key::Bool, kStart, 0,
              [](Target& t, const Value& v) { t.config.pluginSubfolders = v.b; },
              [](const Source& s) { return ofBool(s.config.pluginSubfolders); }),
        // A format id is one byte: only the low 8 bits count.
        plain("Export", "DefaultSaveFormat", Key::Int, kStart, 5,
              [](Target& t, const Value& v) { t.config.defaultSaveFormat = GImageFormat(uint8_t(v.i)); },
              [](const Source& s) { return ofInt(int(s.config.defaultSaveFormat)); }),
        plain("Dialogs", "KeepPaintLayerAtEffectSwitch", Key::Bool, kStart, 0,
              [](Target& t, const Value& v) { t.config.keepPaintLayer = v.b; },
              [](const Source& s) { return ofBool(s.config.keepPaintLayer); }),
        plain("Misc", "ShowNewsCenter", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.showNewsCenter = v.b; },
              [](const Source& s) { return ofBool(s.config.showNewsCenter); }),
        plain("Dialogs", "JPX", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.jpx = v.b; },
              [](const Source& s) { return ofBool(s.config.jpx); }),
        plain("Dialogs", "JPXImportDescription", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.jpxImportDescription = v.b; },
              [](const Source& s) { return ofBool(s.config.jpxImportDescription); }),
        plain("Misc", "ReadExif", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.readExif = v.b; },
              [](const Source& s) { return ofBool(s.config.readExif); }),
        // The most memory one opened picture may take, in MiB; 0 for the
        // default (the smaller of 4 GiB and half the machine's memory).
        plain("Misc", "PictureMemoryLimitMB", Key::Int, kStart, 0,
              [](Target&, const Value& v) { setPictureMemoryLimit(int64_t(v.i > 0 ? v.i : 0) << 20); },
              [](const Source&) { return ofInt(int(pictureMemoryLimitSetting() >> 20)); }),
        plain("Misc", "AutoSize", Key::Bool, kStart, 1,
              [](Target& t, const Value& v) { t.config.autoSize = v.b; },
              [](const Source& s) { return ofBool(s.config.autoSize); }),
        // The view mode all preview boxes share.
        plain("Misc", "SinglePreview", Key::Bool, kStart, 0,
              [](Target&, const Value& v) { TPreviewBoxEx3::setSingleView(v.b); },
              [](const Source&) { return ofBool(TPreviewBoxEx3::singleView()); }),
        plain("DialogSizes", "RotDlgHeight", Key::Int, kStart, 378,
              [](Target& t, const Value& v) { t.config.rotDlgHeight = v.i; },
              [](const Source& s) { return ofInt(s.config.rotDlgHeight); }),
        plain("DialogSizes", "RotDlgWidth", Key::Int, kStart, 412,
              [](Target& t, const Value& v) { t.config.rotDlgWidth = v.i; },
              [](const Source& s) { return ofInt(s.config.rotDlgWidth); }),
        plain("DialogSizes", "MergeDlgHeight", Key::Int, kStart, 522,
              [](Target& t, const Value& v) { t.config.mergeDlgHeight = v.i; },
              [](const Source& s) { return ofInt(s.config.mergeDlgHeight); }),
        plain("DialogSizes", "MergeDlgWidth", Key::Int, kStart, 656,
              [](Target& t, const Value& v) { t.config.mergeDlgWidth = v.i; },
              [](const Source& s) { return ofInt(s.config.mergeDlgWidth); }),
        plain("RecentFiles", "LoadDir", Key::Text, kStart, 0,
              [](Target& t, const Value& v) { t.config.loadDir = v.s; },
              [](const Source& s) { return ofText(s.config.loadDir); }),
        // Not clamped: the preferences dialog keeps it in its range.
        plain("RecentFiles", "RecentFilesNumber", Key::Int, kStart, 10,
              [](Target& t, const Value& v) { t.config.recentFilesNumber = v.i; },
              [](const Source& s) { return ofInt(s.config.recentFilesNumber); }),

        plain("Form", "Height", Key::Int, Key::AtFormBounds, 768,
              [](Target& t, const Value& v) { t.form.height = v.i; },
              [](const Source& s) { return ofInt(s.form.height); }),
        plain("Form", "Width", Key::Int, Key::AtFormBounds, 1024,
              [](Target& t, const Value& v) { t.form.width = v.i; },
              [](const Source& s) { return ofInt(s.form.width); }),
        plain("Form", "Top", Key::Int, Key::AtFormBounds, 0,
              [](Target& t, const Value& v) { t.form.top = v.i; },
              [](const Source& s) { return ofInt(s.form.top); }),
        plain("Form", "Left", Key::Int, Key::AtFormBounds, 0,
              [](Target& t, const Value& v) { t.form.left = v.i; },
              [](const Source& s) { return ofInt(s.form.left); }),
        plain("Form", "InitMax", Key::Bool, Key::AtFormBounds, 1,
              [](Target& t, const Value& v) { t.form.maximized = v.b; },
              [](const Source& s) { return ofBool(s.form.maximized); }),

        plain("Misc", "StartupTool", Key::Int, Key::AtStartupTool, 3,
              [](Target& t, const Value& v) { t.form.startupTool = v.i; },
              [](const Source& s) { return ofInt(s.form.startupTool); }),

        plain("NFC", "ItemStates", Key::Text, Key::AtNewsFeed, 0,
              [](Target& t, const Value& v) { t.form.newsFeedItemStates = v.s; },
              [](const Source& s) { return ofText(s.form.newsFeedItemStates); }),
    };
    return table;
}

// Finds a row by comparing the text of both names, case included. The reference stays good because
// the table is static. A name misspelt in a close list ends the program when that list is used;
// for the bounds this happens only with a window that is not maximised.
const Row& row(const char* section, const char* key)
{
    for (const Row& r : rows())
        if (std::strcmp(r.key.section, section) == 0 && std::strcmp(r.key.key, key) == 0)
            return r;
    // Only the fixed lists below ask, each for a key of the table.
    std::abort();
}

// The close's order: the window keys, the feed, then the rest.
struct Name {
    const char* section;
    const char* key;
};

const Name kBounds[] = {{"Form", "Left"}, {"Form", "Top"}, {"Form", "Width"}, {"Form", "Height"}};
const Name kMaximized = {"Form", "InitMax"};
const Name kNewsFeed = {"NFC", "ItemStates"};
// A new row in the table is read at its phase but is not saved until its name is added here as
// well, and then it must have a fetch. FirstRunDate has none and so must stay out.
const Name kRest[] = {
    {"Misc", "StartupTool"},
    {"Colors", "Color1"},
    {"Undo", "AllowUndo"},
    {"Undo", "AllowRedo"},
    {"Undo", "UndoSteps"},
    {"Undo", "UndoMB"},
    {"Undo", "maxSteps"},
    {"Undo", "maxMB"},
    {"MonitorGamma", "Enabled"},
    {"MonitorGamma", "Red"},
    {"MonitorGamma", "Green"},
    {"MonitorGamma", "Blue"},
    {"Gradients", "Gradient"},
    {"Slideshow", "Loop"},
    {"Slideshow", "Interval"},
    {"Slideshow", "Display"},
    {"RecentFiles", "SaveDir"},
    {"RecentFiles", "MaskLoadDir"},
    {"RecentFiles", "MaskSaveDir"},
    {"FilterPlugins", "Dirs"},
    {"FilterPlugins", "Type"},
    {"FilterPlugins", "Subs"},
    {"Export", "DefaultSaveFormat"},
    {"Dialogs", "KeepPaintLayerAtEffectSwitch"},
    {"Misc", "ShowNewsCenter"},
    {"Dialogs", "JPX"},
    {"Dialogs", "JPXImportDescription"},
    {"Misc", "ReadExif"},
    {"Misc", "PictureMemoryLimitMB"},
    {"Misc", "AutoSize"},
    {"Misc", "SinglePreview"},
    {"DialogSizes", "RotDlgWidth"},
    {"DialogSizes", "RotDlgHeight"},
    {"DialogSizes", "MergeDlgWidth"},
    {"DialogSizes", "MergeDlgHeight"},
    {"StatusBar", "Visible"},
    {"RecentFiles", "LoadDir"},
    {"RecentFiles", "RecentFilesNumber"},
};

// Serves both mainFormCloseKeys and writeCloseSettings, so the list that is reported and the order
// of writing cannot drift apart.
std::vector<const Row*> closeRows(bool maximized, bool hasNewsFeed)
{
    std::vector<const Row*> out;
    // A maximised window leaves the four bounds keys alone, so the file keeps the normal bounds
    // saved earlier.
    if (!maximized)
        for (const Name& n : kBounds)
            out.push_back(&row(n.section, n.key));
    // Written in both states; otherwise a window closed in its normal state would leave an old
    // "maximised" in the file.
    out.push_back(&row(kMaximized.section, kMaximized.key));
    // Without a feed the stored states stay as they are and are not overwritten with the record's
    // empty text.
    if (hasNewsFeed)
        out.push_back(&row(kNewsFeed.section, kNewsFeed.key));
    for (const Name& n : kRest)
        out.push_back(&row(n.section, n.key));
    return out;
}

// Limits are converted to the type of the value, which is exact for the whole-number limits of the
// Int keys. A stored maxMB of 5000 becomes 2000, and a gamma of 0.1 becomes 0.25. It relies on low
// not being above high.
template <typename T>
T clampTo(T v, const Key& k)
{
    if (!k.clamped)
        return v;
    if (v < T(k.low))
        return T(k.low);
    if (v > T(k.high))
        return T(k.high);
    return v;
}

// Reads one key by its type and puts the result into the matching member of Value. The default is
// converted on the way, so 36 becomes the int 36 and 1 becomes true. Limits apply to numbers only.
Value readValue(const GIniFile& ini, const Key& k)
{
    switch (k.type) {
    case Key::Text:
        return ofText(ini.readString(k.section, k.key, GString()));
    case Key::Int:
        return ofInt(clampTo(ini.readInt(k.section, k.key, int(k.def)), k));
    case Key::Bool:
        return ofBool(ini.readBool(k.section, k.key, k.def != 0));
    case Key::Double: {
        double d = ini.readDouble(k.section, k.key, k.def);
        // "nan" passes both bounds of a clamp and would end as a byte in the
        // gamma tables; a value that is no number is taken as missing.
        if (std::isnan(d))
            d = k.def;
        return ofDouble(clampTo(d, k));
    }
    }
    return Value();
}

// Writes the member that belongs to the key's type. Nothing is clamped here: a value outside its
// limits goes into the file as it is and is brought into range at the next reading.
void writeValue(const GIniFile& ini, const Key& k, const Value& v)
{
    switch (k.type) {
    case Key::Text:
        ini.writeString(k.section, k.key, v.s);
        break;
    case Key::Int:
        ini.writeInt(k.section, k.key, v.i);
        break;
    case Key::Bool:
        ini.writeBool(k.section, k.key, v.b);
        break;
    case Key::Double:
        ini.writeDouble(k.section, k.key, v.d);
        break;
    }
}

// Reads and applies row by row, not all reads first, so an apply sees what earlier rows of the
// phase have stored. Rows of other phases are passed over, and their fields in config and form
// keep what they held.
void readPhase(const GIniFile& ini, Config& config, MainFormSettings& form, Key::Phase phase)
{
    Target target{ini, config, form};
    for (const Row& r : rows())
        if (r.key.phase == phase)
            r.apply(target, readValue(ini, r.key));
}

}  // namespace

const std::vector<MainFormSettingKey>& mainFormSettingKeys()
{
    // Holds copies of the table's keys, made once. mainFormCloseKeys points into the table itself,
    // so the same key has a different address in each list; match keys by section and name, not by
    // pointer.
    static const std::vector<MainFormSettingKey> keys = [] {
        std::vector<MainFormSettingKey> out;
        for (const Row& r : rows())
            out.push_back(r.key);
        return out;
    }();
    return keys;
}

// The vector belongs to the caller, but the keys it points to belong to the static table and must
// not be deleted. They stay good after the vector is gone.
std::vector<const MainFormSettingKey*> mainFormCloseKeys(bool maximized, bool hasNewsFeed)
{
    std::vector<const MainFormSettingKey*> out;
    for (const Row* r : closeRows(maximized, hasNewsFeed))
        out.push_back(&r->key);
    return out;
}

void readStartSettings(const GIniFile& ini, Config& config, MainFormSettings& form)
{
    // The table's rows come first; the thread limit is read apart from them, so it does not show
    // up in mainFormSettingKeys and has no row for the close to write.
    readPhase(ini, config, form, Key::AtConstruction);
    // The cap on the threads of the pixel work, set by hand in the file
    // (0 or missing: every core); the close leaves it as it is.
    gh::setThreadLimit(ini.readInt("Misc", "Threads", 0));
}

void readFormSettings(const GIniFile& ini, MainFormSettings& form)
{
    // readPhase needs a Config to build its Target, but the rows of this phase touch only form. A
    // row that set something in config would lose it here, as this one is thrown away on return.
    Config unused;
    readPhase(ini, unused, form, Key::AtFormBounds);
}

// Gives the stored bounds back if any part of the window would show, and otherwise moves it to the
// work area's corner. With a work area of 1920 by 1040 at 0,0 and a range that allows the size, a
// 1024 by 768 window stored at left 3000 comes back as 0, 0, 1024, 768. The size is not cut down
// to fit the work area.
GRect restoredBounds(const MainFormSettings& form, const GcSizeRange& range, const GRect& workArea)
{
    // The size is clamped first, because the test below and both results have to use the size the
    // window will really get.
    const int width = range.clampWidth(form.width);
    const int height = range.clampHeight(form.height);
    // In 64 bits: a stored corner far out would overflow on adding the size.
    const int64_t right = int64_t(form.left) + width;
    // For example, a top of 2147483000 plus a height of 768 is 2147483768, more than an int can
    // hold.
    const int64_t bottom = int64_t(form.top) + height;
    // The comparisons are strict, so a window that only touches an edge counts as outside. With
    // the work area starting at 0 and a width of 1024, a left of -1024 puts the right edge at 0
    // and the window is moved; a left of -1023 leaves one column inside and is kept.
    const bool meets = form.left < workArea.right && right > workArea.left && form.top < workArea.bottom &&
                       bottom > workArea.top;
    // A window wholly outside the work area (an edited file, a smaller
    // screen than at the last close) would stay out of sight.
    if (!meets || right > INT32_MAX || bottom > INT32_MAX)
        return GRect(workArea.left, workArea.top, workArea.left + width, workArea.top + height);
    // Both casts keep their value: the test above has ruled out anything over INT32_MAX, and
    // meeting the work area puts right and bottom beyond its left and top.
    return GRect(form.left, form.top, int(right), int(bottom));
}

// The corner need not be 0,0, since a task bar at the left or top can shift it; restoredBounds
// therefore needs all four edges and not just a size.
GRect desktopWorkArea()
{
    const plat::ScreenMetrics m = plat::screenMetrics();
    return GRect(m.workLeft, m.workTop, m.workRight, m.workBottom);
}

int readStartupTool(const GIniFile& ini, const ToolModeSrv* tools)
{
    // A record of its own, so the caller's settings stay untouched; only the tool id leaves this
    // function.
    MainFormSettings form;
    Config unused;
    readPhase(ini, unused, form, Key::AtStartupTool);
    const int id = form.startupTool;
    // The range is tested before the cast, so only ids from 0 to 255 are looked up. With a tool
    // service, a stored -1 or 259 gives 3 without a lookup.
    if (tools && (id < 0 || id > 255 || !tools->toolMode(ToolModeID(id))))
        return 3;
    return id;
}

// Reads through the table like the other phases, with a record and a Config that are dropped
// afterwards. A key without a value gives the empty default text.
GString readNewsFeedItemStates(const GIniFile& ini)
{
    MainFormSettings form;
    Config unused;
    readPhase(ini, unused, form, Key::AtNewsFeed);
    return form.newsFeedItemStates;
}

// The window has to fill form completely first: maximized and hasNewsFeed are not just values to
// save but also decide which rows are written.
void writeCloseSettings(const GIniFile& ini, const Config& config, const MainFormSettings& form)
{
    const Source source{config, form};
    // Each value is fetched just before it is written. The fetch pointer is called without a null
    // test, so the close lists may name only rows that have one.
    for (const Row* r : closeRows(form.maximized, form.hasNewsFeed))
        writeValue(ini, r->key, r->fetch(source));
}
