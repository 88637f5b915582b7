#include "NewsFeed.h"

GcNFC::GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& channel,
             GcNFCListener* listener)
    : GcComponent(owner), m_feedUrl(feedUrl), m_installDate(installDate), m_channel(channel), m_listener(listener)
{
    setFixedSize(GSize(86, 17));
}

GcNFC::~GcNFC() = default;

bool GcNFC::start(const GString& itemStates)
{
    m_itemStates = itemStates;
    return false;
}
