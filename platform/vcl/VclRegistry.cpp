/*
 * Reads and writes strings, integers and booleans as registry values, opening and closing the key
 * within each call. Reads go through readValue, which finds out the type and size before it
 * fetches the data; the Read methods then turn the result into their own type or fall back to the
 * default. Integer and boolean writes become text and end in WriteString, which creates the key if
 * needed. Both directions build their path with keyPath, and the stored key name is the only state
 * an object has.
 */
#include "VclRegistry.h"

#include "PlatRegistry.h"

namespace {

// Closes an opened key when it goes out of scope.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same key a second time.
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = 0;
};

// The value as REG_SZ or REG_DWORD; false when missing.
bool readValue(const AnsiString& path, const AnsiString& ident, DWORD& type, std::string& text, DWORD& number)
{
    KeyHandle key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // Without a buffer the call yields only the type and the size in bytes.
    if (RegQueryValueExA(key.get(), ident.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (type == REG_DWORD) {
        size = sizeof number;
        // The type is tested again because another process can replace the value between the two
        // queries.
        return RegQueryValueExA(key.get(), ident.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
    }
    if (type != REG_SZ || size == 0)
        return false;
    std::string buffer(size, '\0');
    if (RegQueryValueExA(key.get(), ident.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Cuts at the first null: "abc" is stored as 4 bytes and becomes a text of 3. Data without a
    // final null works too, as the buffer adds its own.
    text.assign(buffer.c_str());
    return true;
}

}  // namespace

TRegIniFile::TRegIniFile(const AnsiString& fileName) : m_fileName(fileName) {}

AnsiString TRegIniFile::keyPath(const AnsiString& section) const
{
    // "Control Panel" and "Desktop" give "Control Panel\Desktop"; an empty section means the key
    // itself.
    if (section.IsEmpty())
        return m_fileName;
    return m_fileName.IsEmpty() ? section : m_fileName + "\\" + section;
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue)
{
    DWORD type = 0, number = 0;
    std::string text;
    // readValue also succeeds for a REG_DWORD, which leaves text empty, so the type decides here.
    if (!readValue(keyPath(section), ident, type, text, number) || type != REG_SZ)
        return defaultValue;
    return AnsiString(text);
}

int TRegIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue)
{
    DWORD type = 0, number = 0;
    std::string text;
    if (!readValue(keyPath(section), ident, type, text, number))
        return defaultValue;
    // The bits are taken as signed: 0xFFFFFFFF reads as -1.
    if (type == REG_DWORD)
        return int(int32_t(number));
    return AnsiString(text).ToIntDef(defaultValue);
}

bool TRegIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue)
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value)
{
    const AnsiString path = keyPath(section);
    KeyHandle key;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, key.out(), nullptr);
    // The length counts the final null, as REG_SZ data should: "12" is written as 3 bytes.
    if (status == ERROR_SUCCESS)
        status = RegSetValueExA(key.get(), ident.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD(value.Length() + 1));
    if (status != ERROR_SUCCESS)
        throw ERegIniFileError("Registrierungsschlüssel " + path + " kann nicht geschrieben werden");
}

void TRegIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TRegIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}
