/*
 * Runs the program from its arguments to its exit, with one running instance per record name. The
 * entry point opens a shared 4-byte record: the process that creates it builds the core and the
 * forms, publishes its main window handle there and enters the message loop, while a later one
 * polls the record for that handle. Both turn their arguments into the same fixed-size WM_COPYDATA
 * records, so files given at a first start and files handed over by a second one reach the main
 * window by one route. The forms depend on the global core, which therefore has to be set before
 * they are made and deleted after them.
 */
#include "AppMain.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BrushDialog.h"
#include "Config.h"
#include "Console.h"
#include "Core.h"
#include "EffectBrowser.h"
#include "GByteOrder.h"
#include "GModule.h"
#include "GResString.h"
#include "GSkin.h"
#include "MainForm.h"
#include "NervDlg.h"
#include "ObjectMgr.h"
#include "PlatCopyData.h"
#include "PlatFocus.h"
#include "PlatGdi.h"
#include "PlatMessage.h"
#include "PlatNamedObjects.h"
#include "PlatProfile.h"
#include "PlatResource.h"
#include "PlatWindow.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "StartShot.h"
#include "UpgradeOffer.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

namespace {

// Size in bytes of a path field, terminating zero included, so the longest path that can be sent
// has 259 bytes.
constexpr int kPathField = 260;
constexpr int kEventField = 256;
// How long a second start waits for the first to publish its window.
constexpr int kPublishWaitMs = 30000;
constexpr int kPollMs = 100;

// A zero-filled record written field by field.
class Record {
public:
    explicit Record(int size) : m_bytes(size_t(size), 0) {}
    // Copies without a terminator or a bounds check: the zero fill ends the text, so callers must
    // first make sure with fitsPath or fitsEvent that it is shorter than its field.
    void putText(int offset, const GString& text)
    {
        std::memcpy(m_bytes.data() + offset, text.c_str(), size_t(text.length()));
    }
    void putInt(int offset, uint32_t value) { gbytes::putLE32(m_bytes.data() + offset, value); }
    void send(HWND window, uint32_t command) const
    {
        COPYDATASTRUCT data;
        data.dwData = command;
        data.cbData = DWORD(m_bytes.size());
        // Points into this record's own storage, which sendPaths and forwardCommandLine destroy
        // soon after the call, so the data is good only while the call lasts.
        data.lpData = m_bytes.data();
        plat::sendCopyData(window, 0, data);
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Strictly less, so that at least one zero byte stays behind the text in its field.
bool fitsPath(const GString& text)
{
    return text.length() < kPathField;
}

bool fitsEvent(const GString& text)
{
    return text.length() < kEventField;
}

// Sends one message per path, starting at index first. A path that is too long is skipped alone
// and the others still go out, unlike the fixed-form switches, where one bad argument drops the
// whole command.
void sendPaths(HWND window, uint32_t command, const GStringVector& args, std::size_t first)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        if (!fitsPath(args[i]))
            continue;
        Record record(kPathField);
        record.putText(0, args[i]);
        record.send(window, command);
    }
}

// The leading decimal number as the C library's atol reads it; a number
// outside 32 bits counts as 0, where atol's own result would be undefined.
long tutorNumber(const GString& text)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look out of range. "12abc" gives 12, "abc" gives 0, and
    // 3000000000 fits long long but not 32 bits, so it gives 0 too.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return long(value);
}

// One hexadecimal number as "%x" reads it (leading blanks, an optional sign
// and "0x", then at least one digit), kept to 32 bits: a longer one is a
// failed read.
bool readHex(const char* text, uint32_t& value)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows it; a bare "0x" is read as the
    // number 0 that ends before the x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::isxdigit(static_cast<unsigned char>(text[2])))
        text += 2;
    // strtoull would answer 0 for text without digits, which could not be told from a real 0. On
    // failure value is left untouched.
    if (!std::isxdigit(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (errno == ERANGE || v > UINT32_MAX)
        return false;
    // A minus sign wraps modulo 2^32, so "-1" becomes 0xFFFFFFFF. Text after the digits is
    // ignored.
    value = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
    return true;
}

// One decimal number as "%d" reads it, within 32 bits.
bool readInt(const char*& text, int32_t& value)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    // Looks past one sign just to check that a digit follows; the conversion below starts at p so
    // that it sees the sign itself.
    const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    text = end;
    return true;
}

// "%d,%d,%d,%d": each comma must follow its number, blanks before a number
// are skipped as scanf skips them.
bool readRect(const char* text, int32_t rect[4])
{
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*text != ',')
                return false;
            ++text;
        }
        if (!readInt(text, rect[i]))
            return false;
    }
    return true;
}

// True for folders as well as files, since only the success of stat counts.
bool pathExists(const GString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0;
}

// The skinned windows' hooks, filled from the core and the main window.
GFormSkin* formSkinOfCore(int slot)
{
    // The hooks are installed before firstStart sets theCore, so a call in between has to get null
    // instead of reading through a null core.
    SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    if (!s)
        return nullptr;
    return slot == 1 ? s->mainSkin : slot == 2 ? s->picWinSkin : slot == 3 ? s->dialogSkin : nullptr;
}

SkinForm* mainWindowOfProgram()
{
    return theMainForm;
}

int formColorOfConfig()
{
    return int(theConfig.formColor.getRGB());
}

// Installs the three hooks for its own lifetime. The old environment is copied in the initialiser
// list, before the body overwrites it, and put back on destruction. Copying is disabled because a
// second object would restore the environment a second time.
class SkinHooks {
public:
    SkinHooks() : m_saved(skinFormEnv())
    {
        SkinFormEnv& env = skinFormEnv();
        env.formSkin = formSkinOfCore;
        env.mainWindow = mainWindowOfProgram;
        env.formColor = formColorOfConfig;
    }
    ~SkinHooks() { skinFormEnv() = m_saved; }
    SkinHooks(const SkinHooks&) = delete;
    SkinHooks& operator=(const SkinHooks&) = delete;

private:
    SkinFormEnv m_saved;
};

// Without a hook every step is allowed.
bool formAllowed(int step)
{
    return !startHooks().beforeForm || startHooks().beforeForm(step);
}

}  // namespace

StartHooks& startHooks()
{
    static StartHooks hooks;
    return hooks;
}

// --- the single-instance record --------------------------------------------------

IPCInfo::IPCInfo(const GString& name) : GSharedMemory(name, 4)
{
    // Only the creator clears the payload; a second start that opens the existing record must not
    // wipe a handle already published there.
    if (created()) {
        if (void* payload = lock()) {
            gbytes::putLE32(static_cast<uint8_t*>(payload), 0);
            unlock();
        }
    }
}

void IPCInfo::setWindow(HWND window)
{
    if (void* payload = lock()) {
        gbytes::putLE32(static_cast<uint8_t*>(payload), uint32_t(window));
        unlock();
    }
}

HWND IPCInfo::getWindow()
{
    // A failed lock also answers 0, which secondStart treats like a window not yet published and
    // polls again.
    HWND window = 0;
    if (void* payload = lock()) {
        window = HWND(gbytes::getLE32(static_cast<const uint8_t*>(payload)));
        unlock();
    }
    return window;
}

// --- the arguments ---------------------------------------------------------------

void splitCommandLine(const GString& line, GStringVector& args)
{
    if (line.isEmpty())
        return;
    // The whole text is tried as a path first, so an unquoted name with blanks stays in one piece.
    if (pathExists(line)) {
        args.append(line);
        return;
    }
    const char* text = line.c_str();
    const int length = line.length();
    bool quoted = false;
    std::string piece;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        // A quote mark switches the state and is dropped itself; blanks between two marks are
        // kept. The text a "b c" d gives the three arguments a, b c and d.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) {
            args.append(GString(piece.c_str()));
            piece.clear();
            continue;
        }
        piece += c;
    }
    // The last piece has no blank after it to end it, so it is added here, even when empty: a line
    // that ends in a blank yields a final empty argument.
    args.append(GString(piece.c_str()));
}

void splitArguments(int argc, char** argv, GStringVector& args)
{
    GString line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += " ";
        line += argv[i];
    }
    if (line.isEmpty())
        return;
    // With argv holding "My" and "Photo.jpg", the joined "My Photo.jpg" becomes the single
    // argument if it exists; otherwise the two stay separate.
    if (pathExists(line)) {
        args.append(line);
        return;
    }
    for (int i = 1; i < argc; ++i)
        args.append(GString(argv[i]));
}

void forwardCommandLine(HWND window, const GStringVector& args)
{
    if (!window || args.empty())
        return;
    // Only the copy used to compare switches is lowered, so switches match in any case while paths
    // keep their spelling. The counts tested below include the switch itself.
    const GString first = args[0].toLower();
    const std::size_t n = args.size();
    if (first == "-dvdlayoutbackground") {
        if (n != 4 || !fitsPath(args[1]) || !fitsPath(args[2]) || !fitsEvent(args[3]))
            return;
        // Two path fields and an event field: 260 + 260 + 256 = 776 bytes, with the texts at
        // offsets 0, 260 and 520. The receiver must use the same layout.
        Record record(776);
        record.putText(0, args[1]);
        record.putText(260, args[2]);
        record.putText(520, args[3]);
        record.send(window, cdDvdLayoutBackground);
    } else if (first == "-dvdlayout") {
        if (n != 3 || !fitsPath(args[1]) || !fitsEvent(args[2]))
            return;
        Record record(516);
        record.putText(0, args[1]);
        record.putText(260, args[2]);
        record.send(window, cdDvdLayout);
    } else if (first == "-assi") {
        if (n != 3 || !fitsPath(args[2]))
            return;
        const long number = tutorNumber(args[1]);
        // Zero stands for unreadable or out-of-range text as well as a literal 0, and none of them
        // sends a command.
        if (number == 0)
            return;
        Record record(264);
        record.putText(0, args[2]);
        record.putInt(260, uint32_t(int32_t(number)));
        record.send(window, cdOpenTutor);
    } else if (first == "-skineditor") {
        sendPaths(window, cdSkinEditor, args, 1);
    } else if (first == "-templateeditor") {
        if (n != 4 || !fitsPath(args[3]))
            return;
        uint32_t caller = 0;
        int32_t rect[4] = {0, 0, 0, 0};
        if (!readHex(args[1].c_str(), caller) || !readRect(args[2].c_str(), rect))
            return;
        // Orders the corners so that the first pair holds the smaller values: "30,40,10,20" is
        // sent as 10, 20, 30, 40.
        if (rect[0] > rect[2])
            std::swap(rect[0], rect[2]);
        if (rect[1] > rect[3])
            std::swap(rect[1], rect[3]);
        Record record(280);
        record.putText(0, args[3]);
        record.putInt(260, caller);
        // The path takes bytes 0 to 259 and the caller 260 to 263, so the four numbers land at
        // 264, 268, 272 and 276 and fill the 280 bytes.
        for (int i = 0; i < 4; ++i)
            record.putInt(264 + 4 * i, uint32_t(rect[i]));
        record.send(window, cdTemplateEditor);
    } else if (first == "-p") {
        sendPaths(window, cdOpenForPrint, args, 1);
    } else {
        // Starts at index 0 because without a known switch the first argument is itself a path; an
        // unknown switch is sent as one too.
        sendPaths(window, cdOpenFile, args, 0);
    }
}

// --- the forms -------------------------------------------------------------------

bool createForms()
{
    Application->CreateForm(theMainForm);
    if (!theMainForm)
        return false;
    Core& core = *theCore;
    bool ok = false;
    try {
        // A refused step leaves its pointer null, which turns ok false and skips the steps after
        // it. If step 4 is refused, objectManager stays null and steps 5 and 6 do not run. The
        // test works only if the pointers are null on entry.
        if (formAllowed(2))
            theConsole = new TConsole(nullptr);
        ok = theConsole != nullptr;
        if (ok && formAllowed(3))
            core.brushDialog = new TBrushDialog(nullptr);
        ok = ok && core.brushDialog;
        if (ok && formAllowed(4))
            core.objectManager = new TObjectManager(nullptr);
        ok = ok && core.objectManager;
        if (ok && formAllowed(5))
            core.effectBrowser = new FXBrowser(nullptr);
        ok = ok && core.effectBrowser;
        if (ok && formAllowed(6))
            core.pictureBrowser = new PicBrowser(nullptr);
        ok = ok && core.pictureBrowser;
    } catch (Exception&) {
        ok = false;
    }
    if (ok)
        return true;
    // Undoes the steps in reverse order of creation. Deleting a null pointer does nothing, so the
    // same lines serve a failure at any step.
    delete core.pictureBrowser;
    core.pictureBrowser = nullptr;
    delete core.effectBrowser;
    core.effectBrowser = nullptr;
    delete core.objectManager;
    core.objectManager = nullptr;
    delete core.brushDialog;
    core.brushDialog = nullptr;
    delete theConsole;
    theConsole = nullptr;
    return false;
}

void destroyForms()
{
    delete theMainForm;
    theMainForm = nullptr;
    delete theConsole;
    theConsole = nullptr;
    if (theCore) {
        theCore->objectManager = nullptr;
        theCore->brushDialog = nullptr;
        theCore->effectBrowser = nullptr;
        theCore->pictureBrowser = nullptr;
    }
}

// --- the entry -------------------------------------------------------------------

namespace {

// A second start: waits for the first to publish its window, then hands its
// arguments over. The wait ends early when nobody else holds the record (the
// first start ended before it published): the caller then starts over.
enum class Second { Forwarded, Orphaned };

Second secondStart(IPCInfo& ipc, const GStringVector& args)
{
    HWND window = 0;
    // A steady clock keeps the wait at its length when the system time is changed. At 100 ms a
    // poll, 30000 ms allows about 300 tries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPublishWaitMs);
    for (;;) {
        window = ipc.getWindow();
        // A handle whose window no longer exists counts as unpublished, so the checks below decide
        // whether to wait on or start over.
        if (window && !IsWindow(window))
            window = 0;
        if (window)
            break;
        if (!ipc.othersAlive())
            return Second::Orphaned;
        // Answers Forwarded although nothing was sent: another process still holds the record, so
        // the caller must end and not start a second instance.
        if (std::chrono::steady_clock::now() >= deadline)
            return Second::Forwarded;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // Done before the arguments are looked at, so a second start without any still brings the
    // running window to the front.
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    forwardCommandLine(window, args);
    return Second::Forwarded;
}

void firstStart(IPCInfo& ipc, const GStringVector& args)
{
    Application->Initialize();
    Application->SetHelpFile("");
    TNervDialog* splash = nullptr;
    try {
        splash = new TNervDialog(nullptr);
    } catch (Exception&) {
        return;
    }
    splash->Show();
    splash->Update();
    SkinHooks hooks;
    Core* core = new Core;
    // Set before init and createForms, because createForms and the skin hooks reach the core
    // through this global.
    theCore = core;
    // The start reads and sets its settings in memory; they are written
    // once the window has been painted.
    auto settingsHolds = core->holdSettingsFiles();
    try {
        Application->SetTitle(core->getProgramTitle(true, true).c_str());
        core->splash = splash;
        core->hostPanel = splash->hostPanel;
        if (core->init()) {
            if (splash->GetVisible() && core->userLogSrv)
                core->userLogSrv->increment("StandaloneRuns");
            if (createForms()) {
                // Published only once all forms exist, since from here on a second start may send
                // its commands to this window.
                ipc.setWindow(theMainForm->GetHandle());
                if (theMainForm->finishStartup()) {
                    forwardCommandLine(theMainForm->GetHandle(), args);
                    SetActiveWindow(Application->GetHandle());
                    theMainForm->show();
                    theMainForm->update();
                    core->closeSplash();
                    GdiFlush();
                    theMainForm->showStartupOffers();
                    maybeStartUpgradeOffer(1);
                    runStartShot();
                    // Ends the hold on the settings files, after show and update and before the
                    // message loop, which does not return until the program is closing.
                    settingsHolds.clear();
                    if (startHooks().started)
                        startHooks().started();
                    Application->Run();
                }
                // Also reached when finishStartup answers false, and in both cases while the core
                // still exists.
                destroyForms();
            }
        }
    } catch (Exception&) {
        // The start is given up quietly; what was made is taken down below.
    }
    // The core goes first because it was given pointers to the splash and its panel.
    delete core;
    delete splash;
}

}  // namespace

int glimmerhausMain(int argc, char** argv)
{
    initAppModule(plat::programInstance());
    errno = 0;
    GString line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += " ";
        line += argv[i];
    }
    const GString lower = line.toLower();
    // The whole joined line must equal the switch, so a further argument makes it an ordinary
    // start. These switches end before a core or a record is made.
    if (lower == "/register" || lower == "/unregister") {
        exitAppModule();
        return 0;
    }
    // Shared records that crashed or killed runs left behind.
    plat::removeStaleNamedObjects();
    GStringVector args;
    splitArguments(argc, argv, args);
    GString ipcName;
    try {
        // A temporary core supplies just the name and is destroyed at the end of this statement,
        // before firstStart makes the real one.
        ipcName = Core().getIpcName();
        for (;;) {
            // Declared inside the loop so that an orphaned wait closes this record before the next
            // pass opens or creates it again. For a first start it stays open until firstStart
            // returns, which is how later starts find it.
            IPCInfo ipc(ipcName);
            if (!ipc.created()) {
                if (secondStart(ipc, args) == Second::Orphaned)
                    continue;
                break;
            }
            firstStart(ipc, args);
            break;
        }
    } catch (GExSharedMemory&) {
        GString text;
        text.format(LoadRStr(50501).c_str(), ipcName.c_str());
        plat::showMessage(text.c_str(), "", plat::MessageIcon::Stop);
    } catch (Exception&) {
    }
    // firstStart deletes its core without clearing the global, so the old address is dropped here
    // before the module is shut down.
    theCore = nullptr;
    exitAppModule();
    return 0;
}
