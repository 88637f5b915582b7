#pragma once
// The Simple MAPI call the program sends mail with, in the desktop's own
// terms: the library "mapi32.dll", its entry "MAPISendMail", the message
// record and the flag and result numbers. Our own declarations of only what
// is used; 32-bit fields stay 32-bit, pointers are the build's pointers.

#include <cstdint>

namespace plat {

using MapiULong = uint32_t;
using MapiHandle = uintptr_t;

struct MapiMessage {
    MapiULong ulReserved;
    char* lpszSubject;
    char* lpszNoteText;
    char* lpszMessageType;
    char* lpszDateReceived;
    char* lpszConversationID;
    MapiULong flFlags;
    void* lpOriginator;
    MapiULong nRecipCount;
    void* lpRecips;
    MapiULong nFileCount;
    void* lpFiles;
};

using MapiSendMailEntry = MapiULong (*)(MapiHandle session, uintptr_t uiParam, MapiMessage* message,
                                        MapiULong flags, MapiULong reserved);

constexpr const char* kMapiLibrary = "mapi32.dll";
constexpr const char* kMapiSendMailEntry = "MAPISendMail";

constexpr MapiULong MAPI_LOGON_UI = 0x1;
constexpr MapiULong MAPI_DIALOG = 0x8;

constexpr MapiULong SUCCESS_SUCCESS = 0;
constexpr MapiULong MAPI_USER_ABORT = 1;
constexpr MapiULong MAPI_E_FAILURE = 2;
constexpr MapiULong MAPI_E_LOGON_FAILURE = 3;

}  // namespace plat
