// The stand-in for the system's mail client: a library with the file name and
// entry the program loads. It sends nothing; it appends the message to the
// outbox file GLIMMERHAUS_MAIL_OUTBOX (none when unset) and answers as
// GLIMMERHAUS_MAIL says: "succeed" (the default), "cancel" (the user
// cancelled the send dialog), "logon" (logon failed) or "fail". A missing
// library is tested by pointing the module folder where it is not.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatMapi.h"

using namespace plat;

extern "C" __attribute__((visibility("default"))) MapiULong MAPISendMail(MapiHandle, uintptr_t, MapiMessage* message,
                                                                         MapiULong flags, MapiULong)
{
    const char* mode = std::getenv("GLIMMERHAUS_MAIL");
    if (!mode || !*mode)
        mode = "succeed";
    if (std::strcmp(mode, "fail") == 0 || !message)
        return MAPI_E_FAILURE;
    if (std::strcmp(mode, "cancel") == 0)
        return MAPI_USER_ABORT;
    if (std::strcmp(mode, "logon") == 0)
        return MAPI_E_LOGON_FAILURE;

    if (const char* outbox = std::getenv("GLIMMERHAUS_MAIL_OUTBOX")) {
        std::FILE* file = std::fopen(outbox, "ab");
        if (!file)
            return MAPI_E_FAILURE;
        std::fprintf(file, "Flags: %u\nRecipients: %u\nSubject: %s\n\n%s\n.\n", static_cast<unsigned>(flags),
                     static_cast<unsigned>(message->nRecipCount), message->lpszSubject ? message->lpszSubject : "",
                     message->lpszNoteText ? message->lpszNoteText : "");
        if (std::fclose(file) != 0)
            return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}
