#pragma once
// The registry store: the two hives the program uses, HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT, each one ini-style file in the Windows folder
// (plat::windowsDir(): "registry-user.ini" and "registry-classes.ini"). Our
// own declarations with the meanings the registry interface defines; only
// what our code uses.
//
// A key is a section named by its path below the hive ("Control Panel\desktop");
// a value is a line of that section, its name the key name ("@" for the
// default value, the one without a name) and its text the type and data:
// "sz:TEXT" in double quotes for REG_SZ, "dword:0000002A" (hex) for
// REG_DWORD. A value a person wrote without a type prefix reads as REG_SZ.
// Key paths and value names match without regard to ASCII case, as profile
// files do. There is no cache: every call reads the file (through the
// profile functions), so another process sees a change at once.
//
// Handles are opened keys; they name a path, so a key deleted or made by
// another process is seen as it is now.

#include <cstdint>

#include "PlatWinTypes.h"

using HKEY = uint32_t;
using REGSAM = DWORD;
using LSTATUS = LONG;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// Access rights; the store keeps none, so every right is granted.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
// RegCreateKeyExA's disposition.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// subKey null or empty opens the key itself again.
LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens or makes the key and every missing key on its path. The class,
// the security attributes and the options are not kept.
LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, DWORD* disposition);
// With data null only the type and the size are answered; a buffer too small
// answers ERROR_MORE_DATA with the size needed in *size. REG_SZ data ends
// with its terminating zero, which the size counts.
LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size);
// REG_SZ takes the bytes up to the first zero within size; REG_DWORD needs
// four bytes. Other types, a text holding CR or LF and a name that would not
// read back as a value name answer ERROR_INVALID_PARAMETER.
LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteValueA(HKEY key, const char* valueName);
LSTATUS RegCloseKey(HKEY key);
