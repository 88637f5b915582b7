// The values the services read out of the hand-editable settings files, over
// an arbitrary file that stands for Install.cfg, the settings file and the
// usage log at once: the upgrade offer's schedule ([UpdateCheck], and
// [Statistics] StartCount), the promotion's, the menu's and the
// recommendation's addresses (only web addresses may reach the desktop), the
// remembered message answers and the usage log's counters, which a session
// start reads and writes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "GIniFile.h"
#include "GString.h"
#include "MainFormMenu.h"
#include "ScratchFolder.h"
#include "UpgradeOffer.h"
#include "UserLogSrv.h"

namespace {

bool startsWebAddress(const GString& text)
{
    return strncasecmp(text.c_str(), "http://", 7) == 0 || strncasecmp(text.c_str(), "https://", 8) == 0;
}

// An address from the file goes to the desktop only as a web page.
void checkAddress(const GIniFile& ini, const char* section, const GString& key)
{
    const GString address = ini.readString(section, key, "");
    if (isWebAddress(address) && !startsWebAddress(address))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The usage log's name; the same file serves as the other two.
    const std::string path = fuzzscratch::writeFile("crm.ini", data, size);
    const GIniFile ini(GString(path.c_str()));

    // The upgrade offer's gate: an offer only on a start after the delay.
    const int delay = ini.readInt("UpdateCheck", "UpgradeDelay", 0);
    const int starts = ini.readInt("Statistics", "StartCount", 0);
    for (const char* key : {"StartFrequency", "EndFrequency"}) {
        const int frequency = ini.readInt("UpdateCheck", key, 0);
        if (upgradeOfferDue(delay, frequency, starts) && (delay < 0 || starts <= delay))
            __builtin_trap();
    }

    // The addresses of the promotion, the More options menu and the
    // recommendation; the menu ends at its first missing caption.
    for (const char* key : {"ManualLink", "Service1Link", "Service2Link", "Service3Link"})
        checkAddress(ini, "EmbeddedPromotionDlg", key);
    for (int n = 1; n <= 1000; ++n) {
        if (ini.readString("MoreOptionsMenu", GString().format("Link%dName", n), "").isEmpty())
            break;
        checkAddress(ini, "MoreOptionsMenu", GString().format("Link%d", n));
    }
    checkAddress(ini, "RecommendationDlg", "WebRecommendationLink");
    checkAddress(ini, "Web", "UpdateUrl");
    checkAddress(ini, "Web", "OnlineWorkshops");

    // Remembered answers count only from 1 to 4.
    for (int id = 1; id <= 3; ++id)
        (void)ini.readInt("MessageDlgResult", GString().format("%d", id), 0);

    // A session start adds the stored counters (read here first: the start
    // writes its own count into the file) and counts itself.
    GStringVector names;
    ini.getKeys("Counters", names);
    std::vector<int32_t> expected;
    for (const GString& name : names) {
        // A name listed n times adds its (first) value n times, wrapping.
        uint32_t sum = 0;
        for (const GString& other : names)
            if (other == name)
                sum += uint32_t(ini.readInt("Counters", name, 0));
        expected.push_back(int32_t(sum));
    }
    UserLogSrv log(GFileName(fuzzscratch::folder().c_str()));
    if (!log.beginSession())
        __builtin_trap();
    for (int i = 0; i < names.count(); ++i)
        if (log.count(names[i]) != expected[std::size_t(i)])
            __builtin_trap();
    return 0;
}
