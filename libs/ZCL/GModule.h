#pragma once
// The program module: its start and end, the instance all resources are
// loaded from, the program file's path and version, and sending mail through
// the system's mail client.

#include <cstdint>

#include "GFileName.h"
#include "GString.h"

// The program entry calls initAppModule first and exitAppModule last.
void initAppModule(uint32_t instance);
void exitAppModule();
uint32_t getAppInstance();

// The full path of the running program.
GFileName getModuleFileName();
// "6", "6.0", "6.0.0" or "6.0.0.1" for 1 to 4 parts; "" for any other count.
GString getProductVersion(int parts);

// Hands subject and body to the mail client's send dialog ("mapi32.dll",
// entry "MAPISendMail"). True when it was sent, the user cancelled or the
// logon failed; false when the library or its entry is missing or the call
// failed otherwise.
bool sendMail(const GString& subject, const GString& body);
