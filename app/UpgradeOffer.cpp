/*
 * Decides whether an upgrade offer is due and, if so, hands it to the launcher through shared
 * memory. The scheduled path reads the delay and frequency from Install.cfg and the start count
 * from the program's settings file, puts them through the gate and only then joins the direct
 * path. The direct path fills the record and starts the launcher while its own record object is
 * still alive. Failures on the way come back as false.
 */
#include "UpgradeOffer.h"

#include <cstring>
#include <memory>

#include "Core.h"
#include "GByteOrder.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GSystem.h"
#include "MainWindowLink.h"

namespace {

constexpr const char* kLauncher = "Fendaro";

}  // namespace

// --- the record --------------------------------------------------------------------

FendaroSharedData::FendaroSharedData(const GString& name) : GSharedMemory(name, kPayloadSize)
{
    // Only the creator zeroes the payload; a side that merely opens the record must leave what the
    // other side wrote.
    if (!created())
        return;
    if (auto* payload = static_cast<uint8_t*>(lock())) {
        std::memset(payload, 0, kPayloadSize);
        unlock();
    }
}

bool FendaroSharedData::write(const GString& programPath, HWND window, int kind)
{
    // The longest path accepted is 1023 bytes, which leaves one byte for the terminator. Testing
    // before the lock means a refused path leaves the record as it was.
    if (programPath.length() >= kPathSize)
        return false;
    auto* payload = static_cast<uint8_t*>(lock());
    if (!payload)
        return false;
    // Zeroing first supplies the path's terminator and the spare bytes 1029 to 1031, and removes
    // the tail of a longer earlier path.
    std::memset(payload, 0, kPayloadSize);
    std::memcpy(payload, programPath.data(), static_cast<size_t>(programPath.length()));
    gbytes::putLE32(payload + kWindowOffset, window);
    payload[kKindOffset] = static_cast<uint8_t>(kind);
    unlock();
    return true;
}

bool FendaroSharedData::read(GString& programPath, HWND& window, int& kind)
{
    auto* payload = static_cast<uint8_t*>(lock());
    if (!payload)
        return false;
    // The search is bounded by the field, so an unterminated path cannot run on into the window
    // handle.
    const void* end = std::memchr(payload, 0, kPathSize);
    const int length = end ? static_cast<int>(static_cast<const uint8_t*>(end) - payload) : kPathSize;
    programPath.assign(payload, length);
    window = gbytes::getLE32(payload + kWindowOffset);
    kind = payload[kKindOffset];
    unlock();
    return true;
}

bool FendaroSharedData::clear()
{
    auto* payload = static_cast<uint8_t*>(lock());
    if (!payload)
        return false;
    std::memset(payload, 0, kPayloadSize);
    unlock();
    return true;
}

// --- the offer ---------------------------------------------------------------------

UpgradeOfferSite UpgradeOfferSite::ofProgram()
{
    UpgradeOfferSite site;
    site.programFile = getModuleFileName();
    site.programFolder = theCore ? theCore->programFolder() : site.programFile.getPath();
    // The file Core::openProgramIni opens.
    site.settingsFile = site.programFile;
    site.settingsFile.setExtension("ini");
    site.mainWindow = mainWindowHandle();
    return site;
}

bool upgradeOfferDue(int delay, int storedFrequency, int startCount)
{
    const int frequency = storedFrequency == 0 ? 1 : storedFrequency;
    if (frequency <= 0 || delay < 0 || startCount <= delay)
        return false;
    // With delay 3 and frequency 5, start 9 gives (9 - 3 - 1) % 5 = 0 and is due, as are 4 and 14.
    // The test above keeps the difference from going negative.
    return (startCount - delay - 1) % frequency == 0;
}

bool startUpgradeOffer(const UpgradeOfferSite& site, int kind)
{
    try {
        FendaroSharedData record(site.recordName);
        if (!record.write(site.programFile, site.mainWindow, kind))
            return false;
        // The wait for the launcher's first input wait keeps the record
        // alive until the launcher holds it too.
        return runProgram(site.programFolder + kLauncher, GString(), false, nullptr);
    } catch (const GExSharedMemory&) {
        return false;
    }
}

bool startUpgradeOffer(int kind)
{
    return startUpgradeOffer(UpgradeOfferSite::ofProgram(), kind);
}

bool maybeStartUpgradeOffer(const UpgradeOfferSite& site, int kind)
{
    // Kind 0 has no schedule; it goes straight to startUpgradeOffer.
    if (kind != 1 && kind != 2)
        return false;
    // The file Core::openInstallCfg opens.
    const GFileName cfgPath = site.programFolder + "Install.cfg";
    if (!fileExists(cfgPath))
        return false;
    GIniFile cfg(cfgPath);
    // Missing keys read as 0, which means no delay and a frequency of 1: every counted start is
    // then due. A start count of 0 never is.
    const int delay = cfg.readInt("UpdateCheck", "UpgradeDelay", 0);
    const int frequency = cfg.readInt("UpdateCheck", kind == 1 ? "StartFrequency" : "EndFrequency", 0);
    const int starts = GIniFile(site.settingsFile).readInt("Statistics", "StartCount", 0);
    if (!upgradeOfferDue(delay, frequency, starts))
        return false;
    return startUpgradeOffer(site, kind);
}

bool maybeStartUpgradeOffer(int kind)
{
    return maybeStartUpgradeOffer(UpgradeOfferSite::ofProgram(), kind);
}
