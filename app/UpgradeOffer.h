#pragma once
// The upgrade offer: the editor decides on which starts and ends an offer is
// due, writes the shared record "Glimmerhaus-Fendaro" for the launcher
// "Fendaro" and starts it from the program folder. Nothing comes back. The
// launcher reads and clears the record through the same class.

#include "GFileName.h"
#include "GSharedMemory.h"
#include "GString.h"
#include "PlatWinTypes.h"

// The record, little-endian: the program path at 0, zero-terminated within
// 1024 bytes; the main window's 32-bit handle at 1024; the kind byte at 1028
// (0 menu item, 1 program start, 2 program end); three zero bytes.
class FendaroSharedData : public GSharedMemory {
public:
    static constexpr const char* kName = "Glimmerhaus-Fendaro";
    static constexpr int kPayloadSize = 1032;
    static constexpr int kPathSize = 1024;
    static constexpr int kWindowOffset = 1024;
    static constexpr int kKindOffset = 1028;

    // Opens the record or creates it zeroed; throws GExSharedMemory when it
    // can be neither. Tests name a record of their own.
    explicit FendaroSharedData(const GString& name = kName);

    // False when the block cannot be locked, and for a path that does not fit
    // its field with the terminator: a cut path would name another file.
    bool write(const GString& programPath, HWND window, int kind);
    // False when the block cannot be locked. A path without a terminator in
    // its field is taken as its 1024 bytes.
    bool read(GString& programPath, HWND& window, int& kind);
    // Zeroes the payload, so the record is used once; false when the block
    // cannot be locked.
    bool clear();
};

// What an offer needs of the running program. The program's own site is the
// program file, its folder (Install.cfg and the launcher) and its settings
// file, with the installed main window.
struct UpgradeOfferSite {
    GFileName programFile;    // written into the record
    GFileName programFolder;  // with its trailing '/'
    GFileName settingsFile;   // [Statistics] StartCount
    HWND mainWindow = 0;
    GString recordName = FendaroSharedData::kName;

    static UpgradeOfferSite ofProgram();
};

// The gate over [UpdateCheck] UpgradeDelay d, the kind's frequency f as
// stored (0 counts as 1) and the start count a: offers on the starts d + 1,
// d + 1 + f, d + 1 + 2f and so on; never for a negative d or f.
bool upgradeOfferDue(int delay, int storedFrequency, int startCount);

// Writes the record and starts the launcher without arguments; true when it
// was started. It returns once the launcher waits for input or has ended.
bool startUpgradeOffer(const UpgradeOfferSite& site, int kind);
bool startUpgradeOffer(int kind);
// Kind 1 at program start, 2 at its end: an offer only on the starts the
// installation's schedule chooses; none without Install.cfg.
bool maybeStartUpgradeOffer(const UpgradeOfferSite& site, int kind);
bool maybeStartUpgradeOffer(int kind);
