/*
 * Keeps the installed link in one atomic pointer; each query loads it once, so the null test and
 * the call see the same link.
 */
#include "MainWindowLink.h"

#include <atomic>

namespace {
std::atomic<MainWindowLink*> g_link{nullptr};
std::atomic<int> g_fallbackNumber{1};
}  // namespace

MainWindowLink* setMainWindowLink(MainWindowLink* link)
{
    return g_link.exchange(link);
}

HWND mainWindowHandle()
{
    MainWindowLink* link = g_link.load();
    return link ? link->mainWindowHandle() : 0;
}

int nextPictureNumber()
{
    MainWindowLink* link = g_link.load();
    return link ? link->nextPictureNumber() : g_fallbackNumber.fetch_add(1);
}
