/*
 * Keeps the application's instance number, reports the executable's path and version, and sends
 * mail through a MAPI library loaded just for the call. getAppInstance answers 0 until
 * initAppModule has stored a number.
 */
#include "GModule.h"

#include <atomic>
#include <string>

#include "PlatMapi.h"
#include "PlatModule.h"
#include "PlatSystem.h"

namespace {

std::atomic<uint32_t> g_instance{0};

}  // namespace

void initAppModule(uint32_t instance)
{
    // Nothing to start for drag and drop here: the layer's own windows need no OLE.
    g_instance = instance;
}

void exitAppModule() {}

uint32_t getAppInstance()
{
    return g_instance;
}

GFileName getModuleFileName()
{
    return plat::executablePath().c_str();
}

GString getProductVersion(int parts)
{
    if (parts < 1 || parts > 4)
        return GString();
    const plat::ProductVersion v = plat::productVersion();
    const int numbers[4] = {v.major, v.minor, v.patch, v.build};
    GString result;
    for (int i = 0; i < parts; ++i) {
        if (i > 0)
            result += ".";
        result += GString(numbers[i]);
    }
    return result;
}

bool sendMail(const GString& subject, const GString& body)
{
    void* library = plat::loadModule(plat::kMapiLibrary);
    if (!library)
        return false;
    auto send = reinterpret_cast<plat::MapiSendMailEntry>(plat::moduleEntry(library, plat::kMapiSendMailEntry));
    if (!send) {
        plat::unloadModule(library);
        return false;
    }
    // The MAPI message takes pointers to writable text, so both strings are copied; the copies
    // must live until send returns.
    std::string subjectText(subject.c_str(), static_cast<size_t>(subject.length()));
    std::string bodyText(body.c_str(), static_cast<size_t>(body.length()));
    plat::MapiMessage message = {};
    message.lpszSubject = &subjectText[0];
    message.lpszNoteText = &bodyText[0];
    const plat::MapiULong result = send(0, 0, &message, plat::MAPI_LOGON_UI | plat::MAPI_DIALOG, 0);
    plat::unloadModule(library);
    // A user who cancels or fails to log on still counts as success; other MAPI errors answer
    // false.
    return result == plat::SUCCESS_SUCCESS || result == plat::MAPI_USER_ABORT ||
           result == plat::MAPI_E_LOGON_FAILURE;
}
