/*
 * Runs an outside news feed behind a tool bar component. start loads the library, has it make a
 * host, passes the stored item states, registers this object as listener and calls init; from then
 * on the feed calls back through onNotice and onClick, which show messages, count in the usage log
 * and carry out actions. Two pointers track the host: m_madeHost for cleaning up and m_host for
 * use, the latter set only while the feed counts as started.
 */
#include "NewsFeed.h"

#include <cstring>
#include <string>

#include "Core.h"
#include "GcMessageBox.h"
#include "GSystem.h"
#include "GcContainer.h"
#include "MainFormMenu.h"
#include "PlatModule.h"
#include "UserLogSrv.h"
#include "VclControl.h"

namespace {

// One number as "%u" reads it, with blanks skipped first, but no sign and
// nothing that does not fit 32 bits.
bool readNumber(const char*& p, uint32_t& value)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + uint64_t(*p - '0');
        // Tested after each digit, so v stays far below the 64-bit limit: 4294967295 passes,
        // 4294967296 is refused.
        if (v > 0xFFFFFFFFull)
            return false;
        ++p;
    }
    // Written only on success; p then stands just behind the last digit, where the caller looks
    // for the comma.
    value = uint32_t(v);
    return true;
}

}  // namespace

GcNFC::GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& channel,
             GcNFCListener* listener)
    : GcComponent(owner), m_feedUrl(feedUrl), m_installDate(installDate), m_channel(channel), m_listener(listener)
{
    setFixedSize(GSize(86, 17));
}

GcNFC::~GcNFC()
{
    // Goes by m_madeHost, not m_host, so that a host whose start failed is shut down and deleted
    // as well.
    if (m_module && m_madeHost) {
        m_madeHost->removeListener(this);
        m_madeHost->shutdown();
        if (auto destroy =
                reinterpret_cast<plat::DeleteNFCHostEntry>(plat::moduleEntry(m_module, plat::kDeleteNFCHostEntry)))
            destroy(&m_madeHost);
    }
    m_host = nullptr;
    m_madeHost = nullptr;
    // Comes last, because the host's code and the delete entry lie in this library.
    if (m_module)
        plat::unloadModule(m_module);
}

bool GcNFC::start(const GString& itemStates)
{
    if (m_host)
        return true;
    if (!m_module)
        m_module = plat::loadModule(plat::kNFCHostLibrary);
    // A host left from a failed start blocks another attempt, so a component makes one host at
    // most.
    if (!m_module || m_madeHost)
        return false;
    auto instantiate = reinterpret_cast<plat::InstantiateNFCHostEntry>(
        plat::moduleEntry(m_module, plat::kInstantiateNFCHostEntry));
    plat::INFCHost* host = nullptr;
    // What a refusing component left in the pointer is no interface.
    if (!instantiate || instantiate(&host) != 0 || !host)
        return false;
    m_madeHost = host;
    // The steps talk to the feed directly; it becomes the component's only
    // when all of them succeed, so a failed start leaves every call skipped.
    std::vector<plat::NFCItemState> pairs;
    // Unreadable or empty states do not stop the start; the feed just gets none.
    if (parseItemStates(itemStates, pairs) && !pairs.empty()) {
        plat::NFCItemState* data = pairs.data();
        host->setItemStates(&data, int(pairs.size()));
    }
    if (!host->addListener(this))
        return false;
    // A named string, because the record holds bare pointers that must stay valid during init.
    const std::string bitmaps = "Bitmaps\\kvgui.4.0\\";
    const plat::NFCStartRecord record = {windowHandle(),          m_feedUrl.c_str(),     bitmaps.c_str(),
                                         "NFCHostDlg_DLL.ini",    "NewsFeedControlDlg.ini", m_installDate.c_str(),
                                         m_channel.c_str()};
    // The feed may call back during init; it is the component's by then.
    m_host = host;
    if (host->init(&record) != 0) {
        // Only the pointer for use is withdrawn; m_madeHost stays for the destructor.
        m_host = nullptr;
        return false;
    }
    return true;
}

// Splits at ";" first, then reads one pair from each part: "12,1;7,0" gives {12, 1} and {7, 0}.
// After a failure the pairs before the bad part are filled and the others keep the preset, so
// callers drop the whole list.
bool GcNFC::parseItemStates(const GString& text, std::vector<plat::NFCItemState>& pairs)
{
    pairs.clear();
    const std::string all = text.c_str();
    if (all.empty())
        return true;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A ";" at the end yields an empty last part, which fails to read below.
    for (;;) {
        const std::size_t end = all.find(';', start);
        parts.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    pairs.assign(parts.size(), plat::NFCItemState{0xFFFFFFFFu, 0});
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const char* p = parts[i].c_str();
        uint32_t id = 0, state = 0;
        // The comma must follow the first number directly, while blanks before either number are
        // skipped: "7, 1" reads, "7 ,1" does not.
        if (!readNumber(p, id) || *p != ',')
            return false;
        ++p;
        if (!readNumber(p, state))
            return false;
        pairs[i] = {id, state};
    }
    return true;
}

// True means that the text was readable and held at least one pair, even when no feed is there to
// take them.
bool GcNFC::setItemStates(const GString& itemStates)
{
    std::vector<plat::NFCItemState> pairs;
    if (!parseItemStates(itemStates, pairs) || pairs.empty())
        return false;
    if (m_host) {
        plat::NFCItemState* data = pairs.data();
        m_host->setItemStates(&data, int(pairs.size()));
    }
    return true;
}

// Writes the form that parseItemStates reads, so the result can be given to a later start.
GString GcNFC::getItemStates() const
{
    if (!m_host)
        return GString();
    plat::NFCItemState* pairs = nullptr;
    const int count = m_host->getItemStates(&pairs);
    std::string text;
    for (int i = 0; pairs && i < count; ++i) {
        if (i)
            text += ";";
        text += std::to_string(pairs[i].id) + "," + std::to_string(pairs[i].state);
    }
    return GString(text.c_str());
}

void GcNFC::onNotice(const uint8_t* flags)
{
    // Bit 0x4 must be set for anything to happen, and both bits of 0x3 for the update message: 0x7
    // reports an update, 0x5 reports no news, 0x3 is ignored.
    if (!flags || !(flags[0] & 0x4))
        return;
    if ((flags[0] & 0x3) != 0x3) {
        showMessageBox("Es liegen keine neuen Nachrichten vor. Bitte versuchen Sie es später noch einmal.", msgButtonsOk,
                       msgIconWarning);
        return;
    }
    showMessageBox("Ihr News Center wurde aktualisiert. Klicken Sie nun auf \"News\", um Ihre Nachrichten zu lesen.",
                   msgButtonsOk, msgIconWarning);
    if (!m_host)
        return;
    static const struct {
        int category;
        const char* counter;
    } kReceived[] = {{3, "NFCSalesReceived"}, {2, "NFCUpdateReceivwed"}, {1, "NFCWorkshopReceivwed"}};
    for (const auto& entry : kReceived) {
        // The category goes by address, and its count is logged even when it is zero.
        const int count = m_host->newItemCount(&entry.category);
        if (UserLogSrv* log = usageLog())
            log->add(entry.counter, count);
    }
}

void GcNFC::onClick(const uint8_t* item)
{
    if (!item)
        return;
    int32_t category = 0, action = 0;
    // Copied bytewise, since the record is a plain byte block with no promise of alignment.
    std::memcpy(&category, item + plat::kNFCClickCategoryOffset, 4);
    std::memcpy(&action, item + plat::kNFCClickActionOffset, 4);
    const GString target(reinterpret_cast<const char*>(item + plat::kNFCClickTargetOffset));
    static const char* const kClicks[] = {"NFCWorkshopClicks", "NFCUpdateClicks", "NFCSalesClicks"};
    // The category indexes kClicks from 1. One outside 1 to 3 is not counted, but its action still
    // runs.
    if (category >= 1 && category <= 3)
        if (UserLogSrv* log = usageLog())
            log->increment(kClicks[category - 1]);
    switch (action) {
    case 1:
        // The target comes from the outside component: only a web address
        // goes to the shell.
        if (isWebAddress(target))
            shellOpen(target);
        break;
    case 2:
        // Only this exact command starts the update; another text is ignored.
        if (std::strcmp(target.c_str(), "CMD_AUTOUPDATE") == 0 && m_listener)
            m_listener->startAutoUpdate();
        break;
    case 3:
        if (m_listener)
            m_listener->showHelp();
        if (UserLogSrv* log = usageLog())
            log->increment("NFCHelp");
        break;
    case 4:
        if (m_host)
            m_host->itemAction(1);
        break;
    default:
        break;
    }
}

void GcNFC::notify(intptr_t, intptr_t) {}

// Puts a terminating zero at each text offset, which makes those texts empty, and returns the same
// record, null included.
uint8_t* GcNFC::getTexts(uint8_t* record)
{
    if (record)
        for (int offset : plat::kNFCTextOffsets)
            record[offset] = 0;
    return record;
}

UserLogSrv* GcNFC::usageLog() const
{
    if (m_usageLog)
        return m_usageLog;
    return theCore ? theCore->userLogSrv : nullptr;
}

// Climbs from this component through its parents to the first one with a native parent; 0 when
// there is none.
uintptr_t GcNFC::windowHandle() const
{
    for (const GcComponent* c = this; c; c = static_cast<const GcComponent*>(c->getParent()))
        if (TWinControl* native = c->getNativeParent())
            return uintptr_t(native->GetHandle());
    return 0;
}
