#pragma once
// The news-feed component of the main tool bar and the interface through
// which the feed calls the main window. The feed itself is an outside
// library loaded by start; the component only takes its place in the tool
// bar, keeps the items' read states between runs, counts what the feed
// reports in the usage log and carries out the clicked items' actions.

#include <cstdint>
#include <vector>

#include "GString.h"
#include "GcComponent.h"
#include "PlatNewsFeed.h"

class UserLogSrv;

class GcNFCListener {
public:
    virtual ~GcNFCListener() = default;
    // The help topic of the news feed.
    virtual void showHelp() = 0;
    // The online update, asked for by a feed item.
    virtual void startAutoUpdate() = 0;
};

class GcNFC : public plat::INFCHostListener, public GcComponent {
public:
    // The listener is not owned. Fixed size 86 x 17.
    GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& channel,
          GcNFCListener* listener);
    // Takes the listener back, shuts the feed down and deletes it, then
    // unloads the library.
    ~GcNFC() override;

    // Loads and starts the feed with the stored item states; false when the
    // library is missing or any step fails, and the component then stays
    // without a feed.
    bool start(const GString& itemStates);
    // The feed's item states as "%u,%u" pairs joined by ";"; empty without a feed.
    GString getItemStates() const;
    // Hands the pairs of the text to the feed, only when every pair reads.
    bool setItemStates(const GString& itemStates);

    // The pairs of an item-state text, or false when a part does not read
    // as two unsigned 32-bit numbers. An empty text gives no pairs.
    static bool parseItemStates(const GString& text, std::vector<plat::NFCItemState>& pairs);

    // The usage log counted into; the core's when none is set.
    void setUsageLog(UserLogSrv* log) { m_usageLog = log; }

    const GString& feedUrl() const { return m_feedUrl; }
    const GString& installDate() const { return m_installDate; }
    const GString& channel() const { return m_channel; }
    GcNFCListener* listener() const { return m_listener; }
    bool hasHost() const { return m_host != nullptr; }

    // The feed's calls.
    void onNotice(const uint8_t* flags) override;
    void onClick(const uint8_t* item) override;
    void notify(intptr_t first, intptr_t second) override;
    uint8_t* getTexts(uint8_t* record) override;

private:
    UserLogSrv* usageLog() const;
    uintptr_t windowHandle() const;

    void* m_module = nullptr;
    plat::INFCHost* m_host = nullptr;
    // The host pointer InstantiateNFCHost made, kept for the destructor even
    // when a later step of the start failed.
    plat::INFCHost* m_madeHost = nullptr;
    GString m_feedUrl;
    GString m_installDate;
    GString m_channel;
    GcNFCListener* m_listener;
    UserLogSrv* m_usageLog = nullptr;
};
