// ghtool subcommands over the program's optional outside helpers: the help
// viewer found through the registry store, and the upgrade-offer launcher
// with its shared record.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Core.h"
#include "GBitmap.h"
#include "GCanvas.h"
#include "GModule.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcSimple.h"
#include "SkinSrv.h"
#include "GhTool.h"
#include "HtmlHelp.h"
#include "NewsFeed.h"
#include "PlatMessage.h"
#include "PlatRegistry.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "PlatWindow.h"
#include "Promotion.h"
#include "UpgradeOffer.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "VclGraphics.h"

namespace ghtool {
namespace {

// A window that is never shown, standing in for the main window.
HWND hiddenWindow()
{
    // Registration is not checked by itself: without the class CreateWindowExA returns 0, which
    // the callers test. The caller also destroys the window.
    static const char kClass[] = "GhOutsideHost";
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, kClass, kClass, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
}

// Options may stand anywhere; what is not a complete option counts as a topic, so '--owner main'
// asks for the two topics '--owner' and 'main'. The exit code tells just whether the window could
// be made, while what the viewer did is in the printed lines.
int cmdHelpTopic(const Args& args)
{
    std::string file = "qv.chm";
    bool withOwner = true;
    std::vector<std::string> topics;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--owner" && i + 1 < args.size() && (args[i + 1] == "none" || args[i + 1] == "window"))
            withOwner = args[++i] == "window";
        else
            topics.push_back(args[i]);
    }
    const HWND owner = withOwner ? hiddenWindow() : 0;
    if (withOwner && !owner)
        return fail("cannot create a window");
    {
        // The block ends the viewer's object before its owner window is destroyed. Topics are
        // asked for even after available=0, so each one given still gets its line.
        GHtmlHelp help;
        help.setHelpFile(file.c_str());
        if (withOwner)
            std::printf("desktop=0x%04X owner=0x%04X\n", unsigned(GetDesktopWindow()), unsigned(owner));
        else
            std::printf("desktop=0x%04X owner=none\n", unsigned(GetDesktopWindow()));
        std::printf("available=%d\n", help.isAvailable() ? 1 : 0);
        for (const std::string& topic : topics)
            std::printf("topic %s -> %d\n", topic.c_str(), help.showTopic(owner, topic.c_str()) ? 1 : 0);
    }
    if (owner)
        DestroyWindow(owner);
    return 0;
}

// Needs exactly root, key and value besides the option. The key is created when it is missing and
// opened when it exists, so a second run overwrites the value and leaves the key's other ones.
int cmdRegSet(const Args& args)
{
    std::string name;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--name" && i + 1 < args.size())
            name = args[++i];
        else
            rest.push_back(args[i]);
    }
    if (rest.size() != 3 || (rest[0] != "HKCR" && rest[0] != "HKCU"))
        return usage("reg-set");
    HKEY key = 0;
    if (RegCreateKeyExA(rest[0] == "HKCR" ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER, rest[1].c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return fail("cannot create key " + rest[1]);
    // A REG_SZ is stored with its closing zero, so the size counts one byte more than the text:
    // 'abc' is written as 4 bytes.
    const LSTATUS status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(rest[2].c_str()),
                                          static_cast<DWORD>(rest[2].size() + 1));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return fail("cannot write the value");
    return 0;
}

// Takes one KIND of 0, 1 or 2. Since kind is below 0 just until a number has been read, a second
// number ends in the usage text, as do 5 and -1. Both offer=0 and offer=1 exit with 0, so a caller
// must read the line.
int cmdUpgradeOffer(const Args& args)
{
    long long kind = -1;
    std::string data;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (kind < 0 && parseInt(args[i], kind) && kind >= 0 && kind <= 2)
            continue;
        else
            return usage("upgrade-offer");
    }
    if (kind < 0)
        return usage("upgrade-offer");
    if (data.empty())
        data = plat::executableFolder();
    // The settings file name is joined straight onto the folder, so a slash has to end it: 'demo'
    // gives 'demo/glimmerhaus.ini'.
    if (data.back() != '/')
        data += '/';
    const HWND window = hiddenWindow();
    if (!window)
        return fail("cannot create a window");
    std::printf("window=0x%04X\n", unsigned(window));
    std::fflush(stdout);
    UpgradeOfferSite site;
    site.programFile = getModuleFileName();
    site.programFolder = data.c_str();
    site.settingsFile = (data + "glimmerhaus.ini").c_str();
    site.mainWindow = window;
    const bool offered =
        kind == 0 ? startUpgradeOffer(site, int(kind)) : maybeStartUpgradeOffer(site, int(kind));
    std::printf("offer=%d\n", offered ? 1 : 0);
    DestroyWindow(window);
    return 0;
}

// Opening the record makes it when it does not exist. A record made by this very call has nothing
// to tell, so the command prints created and ends there, also with --clear. On an existing record,
// read and clear answer false when the lock is not had, and the command then fails.
int cmdFendaroRecord(const Args& args)
{
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--clear"))
        return usage("fendaro-record");
    try {
        FendaroSharedData record;
        if (record.created()) {
            std::printf("created\n");
            return 0;
        }
        GString path;
        HWND window = 0;
        int kind = 0;
        if (!record.read(path, window, kind))
            return fail("cannot lock the record");
        // Printed before the clearing, so --clear still shows what the record held.
        std::printf("path=%s window=0x%04X kind=%d\n", path.c_str(), unsigned(window), kind);
        if (!args.empty() && !record.clear())
            return fail("cannot lock the record");
    } catch (const GExSharedMemory&) {
        return fail("cannot open the record");
    }
    return 0;
}

// Reads "WxH" with both sizes positive.
bool parseSize(const std::string& text, int& width, int& height)
{
    // The %c catches what follows the second number: '20x10' fills two fields and passes, '20x10a'
    // fills three and '20' just one, and both are refused. width and height may have been written
    // even then.
    char rest = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0;
}

int cmdToolbarPanel(const Args& args)
{
    std::vector<std::string> sizes;
    bool withFeed = false;
    for (const std::string& arg : args) {
        if (arg == "--feed")
            withFeed = true;
        else
            sizes.push_back(arg);
    }
    if (sizes.empty())
        return usage("toolbar-panel");
    char rest = 0;
    int panelWidth = 0;
    if (std::sscanf(sizes[0].c_str(), "%d%c", &panelWidth, &rest) != 1 || panelWidth <= 0)
        return usage("toolbar-panel");
    // Children and feed are declared outside the block, so the panel, which is given bare pointers
    // to them, goes first, also on the early return for a bad size.
    std::vector<std::unique_ptr<GcComponent>> children;
    std::unique_ptr<GcNFC> feed;
    {
        GcMainToolBarPanel panel(nullptr);
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            int w = 0, h = 0;
            if (!parseSize(sizes[i], w, h))
                return usage("toolbar-panel");
            children.push_back(std::make_unique<GcComponent>(nullptr));
            children.back()->setSize(w, h);
            children.back()->setPreferredSize(GSize(w, h));
            panel.add(children.back().get());
        }
        if (withFeed) {
            feed = std::make_unique<GcNFC>(nullptr, "", "", "/foto/gm/std", nullptr);
            panel.add(feed.get());
        }
        // Null without --feed. With it, the feed is both a child, added after the others, and
        // known to the panel as its news feed.
        panel.setNewsFeed(feed.get());
        const GSize pref = panel.getPreferredSize();
        panel.setBounds(0, 0, panelWidth, pref.height > 0 ? pref.height : 25);
        panel.doLayout();
        std::printf("pref %d %d\n", int(pref.width), int(pref.height));
        for (std::size_t i = 0; i < children.size(); ++i) {
            const GRect r = children[i]->getBounds();
            std::printf("child %zu %d %d %d %d\n", i, int(r.left), int(r.top), int(r.right - r.left),
                        int(r.bottom - r.top));
        }
        if (feed) {
            const GRect r = feed->getBounds();
            std::printf("feed %d %d %d %d\n", int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
        }
        // Taken out while both sides still live, so that the panel ends without children that are
        // about to be freed.
        for (auto& child : children)
            panel.remove(child.get());
        if (feed)
            panel.remove(feed.get());
    }
    return 0;
}

// The main window's side of the news feed, printing what it is asked.
class PrintingNFCListener : public GcNFCListener {
public:
    void showHelp() override { std::printf("listener showHelp\n"); }
    void startAutoUpdate() override { std::printf("listener startAutoUpdate\n"); }
};

// Message boxes as lines, in the order they come.
class PrintingMessageSink : public plat::MessageSink {
public:
    void show(const plat::Message& message) override { std::printf("box %s\n", message.text.c_str()); }
};

// Runs one feed and reports on it. The message sink is a local object, so the earlier one is put
// back before returning; the listener and the log are declared ahead of the feed that is given
// their addresses, and so outlive it.
int cmdNfcRun(const Args& args)
{
    std::string url, date, channel = "/foto/gm/std", states;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--url" && i + 1 < args.size())
            url = args[++i];
        else if (args[i] == "--date" && i + 1 < args.size())
            date = args[++i];
        else if (args[i] == "--channel" && i + 1 < args.size())
            channel = args[++i];
        else if (args[i] == "--states" && i + 1 < args.size())
            states = args[++i];
        else
            return usage("nfc-run");
    }
    initAppModule(plat::programInstance());
    Application->Initialize();
    PrintingMessageSink sink;
    plat::MessageSink* previous = plat::setMessageSink(&sink);
    PrintingNFCListener listener;
    // Counted in memory only: the log is never written.
    UserLogSrv log(GFileName("/nonexistent/"));
    static const char* const kCounters[] = {"NFCSalesReceived", "NFCUpdateReceivwed", "NFCWorkshopReceivwed",
                                            "NFCWorkshopClicks", "NFCUpdateClicks",    "NFCSalesClicks",
                                            "NFCHelp"};
    {
        TForm host(nullptr);
        std::fflush(stdout);
        // The feed is declared after its host window and is destroyed first. It gets its log and
        // its parent before start, which may already count and show boxes.
        GcNFC feed(nullptr, url.c_str(), date.c_str(), channel.c_str(), &listener);
        feed.setUsageLog(&log);
        feed.setNativeParent(&host);
        const bool started = feed.start(states.c_str());
        std::printf("start=%d\n", started ? 1 : 0);
        std::printf("states=%s\n", feed.getItemStates().c_str());
        for (const char* name : kCounters)
            std::printf("counter %s %d\n", name, int(log.count(name)));
        std::fflush(stdout);
        feed.setNativeParent(nullptr);
    }
    plat::setMessageSink(previous);
    return 0;
}

}  // namespace

// A 32-bit bitmap's pixels as a binary PPM.
static bool writePpm(const std::string& path, TBitmap& bitmap, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = ColorToRGB(bitmap.GetCanvas()->GetPixel(x, y));
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, file);
        }
    // Buffered bytes are written out at the latest here, so the result of fclose decides whether
    // the picture counts as written.
    return std::fclose(file) == 0;
}

// Paints into a bitmap in memory instead of a window: paint draws through a GCanvas on the
// bitmap's own device context, and writePpm then reads the pixels from the same bitmap. It stands
// outside the unnamed namespace and so has external linkage, unlike the commands around it.
bool paintToPpm(const std::string& path, int width, int height, const std::function<void(GCanvas&)>& paint)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    GCanvas canvas(bitmap.GetCanvas()->GetHandle());
    paint(canvas);
    return writePpm(path, bitmap, width, height);
}

namespace {

// Steps run in a fixed order whatever their order on the command line: the check button, the mouse
// entering a service, the presses as listed, then the two pictures. The child bounds are printed
// before the steps, image and shown after them.
int cmdPromoPanel(const Args& args)
{
    int width = 0, height = 0, enter = -1;
    std::string data, shot, backgroundShot;
    bool check = false;
    std::vector<std::string> presses;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--check")
            check = true;
        else if (args[i] == "--enter" && i + 1 < args.size())
            enter = std::atoi(args[++i].c_str());
        else if (args[i] == "--press" && i + 1 < args.size())
            presses.push_back(args[++i]);
        else if (args[i] == "--shot" && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == "--background" && i + 1 < args.size())
            backgroundShot = args[++i];
        else if (width == 0 && std::sscanf(args[i].c_str(), "%d,%d", &width, &height) == 2 && width > 0 && height > 0)
            continue;
        else
            return usage("promo-panel");
    }
    // --enter counts from 1 to 3; 0, a negative number or text that atoi reads as 0 means that no
    // button is entered.
    if (width <= 0 || height <= 0 || enter > 3)
        return usage("promo-panel");
    // The program's own path is put inside DIR before the application and the core start, so that
    // what they look up beside the program comes from there: 'demo' gives 'demo/glimmerhaus'.
    if (!data.empty())
        plat::setExecutablePathForRun(data + (data.back() == '/' ? "" : "/") + "glimmerhaus");
    initAppModule(plat::programInstance());
    Application->Initialize();
    int rc = 0;
    {
        auto core = std::make_unique<Core>();
        if (!core->init()) {
            // The path was set for the whole process, so this way out makes the same call as the
            // end of the function.
            plat::setExecutablePathForRun(std::string());
            return fail("the core did not start");
        }
        // theCore borrows the pointer. The inner block ends the dialog before theCore is cleared,
        // and the core itself is freed after that.
        theCore = core.get();
        {
            GcPromotionDlg dlg(nullptr);
            dlg.setBounds(0, 0, width, height);
            dlg.show();
            dlg.doLayout();
            const GPoint corner = dlg.backgroundCorner();
            std::printf("corner=%d,%d\n", int(corner.x), int(corner.y));
            // One table for two uses: the names label the printed bounds and are the keys of
            // --press. serviceImage is listed just for its bounds; it cannot be pressed, as the
            // cast to GcButton below is meant for the buttons alone.
            const std::pair<const char*, GcComponent*> children[] = {
                {"Service1", dlg.serviceButton(0)}, {"Service2", dlg.serviceButton(1)},
                {"Service3", dlg.serviceButton(2)}, {"serviceImage", dlg.serviceImage()},
                {"Dulk", dlg.upgradeButton()},      {"Manual", dlg.manualButton()},
                {"Close", dlg.closeButton()},       {"Check", dlg.checkButton()}};
            for (const auto& child : children) {
                const GRect r = child.second->getBounds();
                std::printf("child %s %d %d %d %d\n", child.first, int(r.left), int(r.top), int(r.right - r.left),
                            int(r.bottom - r.top));
            }
            std::fflush(stdout);
            if (check)
                dlg.checkButton()->press();
            // From the 1-based option to the 0-based button: --enter 2 enters serviceButton(1).
            if (enter >= 1)
                dlg.serviceButton(enter - 1)->mouseEntered();
            for (const std::string& key : presses) {
                GcButton* button = nullptr;
                for (const auto& child : children)
                    if (key == child.first && child.second != dlg.serviceImage())
                        button = static_cast<GcButton*>(child.second);
                // An unknown key stops the presses and sets the exit code, but the lines and
                // pictures below are still made from the state reached.
                if (!button) {
                    rc = usage("promo-panel");
                    break;
                }
                button->press();
            }
            std::printf("image %d %d\n", dlg.serviceImage()->getWidth(), dlg.serviceImage()->getHeight());
            std::printf("shown=%d\n", dlg.isVisible() ? 1 : 0);
            if (!shot.empty() && !paintToPpm(shot, width, height, [&](GCanvas& c) { dlg.paint(c); }))
                rc = fail("cannot write " + shot);
            // Null when the skin service or the background skin is not there; --background then
            // writes no file and leaves the exit code alone.
            GBitmap* background = core->skinSrv && core->skinSrv->promoDlgBackgroundSkin
                                      ? core->skinSrv->promoDlgBackgroundSkin->getSnippet("Background")
                                      : nullptr;
            if (!backgroundShot.empty() && background &&
                !paintToPpm(backgroundShot, background->GetWidth(), background->GetHeight(),
                            [&](GCanvas& c) { c.drawBitmap(GPoint(0, 0), *background); }))
                rc = fail("cannot write " + backgroundShot);
        }
        theCore = nullptr;
    }
    plat::setExecutablePathForRun(std::string());
    return rc;
}

const Command kCommands[] = {
    {"help-topic", "[--file F] [--owner none|window] TOPIC...",
     "load the help viewer, print desktop=, owner=, available=0|1 and topic T -> 0|1 for each (\"\" the contents)",
     cmdHelpTopic},
    {"reg-set", "HKCR|HKCU KEY [--name N] VALUE", "write a string value (the default one without --name)", cmdRegSet},
    {"upgrade-offer", "KIND [--data DIR]",
     "print window=0xHHHH, make the offer of kind 0 (always) or 1|2 (as DIR's schedule says), print offer=0|1",
     cmdUpgradeOffer},
    {"fendaro-record", "[--clear]",
     "open the offer record as the launcher does: print created, or path= window= kind=; --clear zeroes it",
     cmdFendaroRecord},
    {"toolbar-panel", "W CHILD(WxH)... [--feed]",
     "lay out a main tool-bar panel W wide with children of the given sizes (and an unstarted news feed): print "
     "pref W H, child I X Y W H, feed X Y W H",
     cmdToolbarPanel},
    {"nfc-run", "[--url U] [--date D] [--channel C] [--states TEXT]",
     "start a news feed on a host window with the states: print start=0|1, what the feed's script causes (box "
     "TEXT, listener showHelp|startAutoUpdate), states=TEXT and counter NAME N; then destroy it",
     cmdNfcRun},
    {"promo-panel", "W,H [--data DIR] [--check] [--enter I] [--press KEY]... [--shot F.ppm] [--background B.ppm]",
     "the promotion panel W x H over the program folder DIR: print corner=X,Y and child KEY X Y W H, then after the "
     "steps image W H and shown=0|1; write the panel's picture and the background's",
     cmdPromoPanel},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
