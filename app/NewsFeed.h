#pragma once
// The news-feed component of the main tool bar and the interface through
// which the feed calls the main window. No news-feed library is loaded yet:
// the component takes its place in the tool bar, shows nothing, and keeps
// the item states the main window stores at close.

#include "GString.h"
#include "GcComponent.h"

class GcNFCListener {
public:
    virtual ~GcNFCListener() = default;
    // The help topic of the news feed.
    virtual void showHelp() = 0;
    // The online update, asked for by a feed item.
    virtual void startAutoUpdate() = 0;
};

class GcNFC : public GcComponent {
public:
    // The listener is not owned. Fixed size 86 x 17.
    GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& channel,
          GcNFCListener* listener);
    ~GcNFC() override;

    // Loads and starts the feed with the stored item states: false without a
    // feed library. The states are kept either way.
    bool start(const GString& itemStates);
    // The item states as "%u,%u" pairs joined by ";".
    GString getItemStates() const { return m_itemStates; }

    const GString& feedUrl() const { return m_feedUrl; }
    const GString& installDate() const { return m_installDate; }
    const GString& channel() const { return m_channel; }
    GcNFCListener* listener() const { return m_listener; }

private:
    GString m_feedUrl;
    GString m_installDate;
    GString m_channel;
    GcNFCListener* m_listener;
    GString m_itemStates;
};
