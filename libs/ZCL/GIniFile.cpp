/*
 * Turns typed reads and writes of one ini file into text operations of the plat profile functions.
 * Each call passes the stored path, section and key as C strings and converts the value on the
 * way, so no value is cached in the object. Reads use the given default only when the profile
 * lookup fails. Key names go through a packed buffer, which appendKeys then unpacks.
 */
#include "GIniFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatNumber.h"
#include "PlatProfile.h"

namespace {

std::string text(const GString& s)
{
    // The profile functions took C strings: a zero byte ends the text.
    return std::string(s.c_str());
}

}  // namespace

GIniFile::GIniFile(const GString& path) : m_path(path) {}

GIniFile::~GIniFile() = default;

// The length limit applies to the default as well as to the stored text, so switching between them
// cannot give a longer result.
GString GIniFile::readString(const GString& section, const GString& key, const GString& def) const
{
    std::string value;
    GString result;
    if (plat::profileRead(text(m_path), text(section), text(key), value))
        result.assign(value.data(), static_cast<int>(std::min<std::size_t>(value.size(), kMaxStringLength)));
    else
        result = def.length() > kMaxStringLength ? def.left(kMaxStringLength) : def;
    return result;
}

bool GIniFile::writeString(const GString& section, const GString& key, const GString& value) const
{
    return plat::profileWrite(text(m_path), text(section), text(key), text(value));
}

int GIniFile::readInt(const GString& section, const GString& key, int def) const
{
    std::string value;
    if (!plat::profileRead(text(m_path), text(section), text(key), value))
        return def;
    return plat::parseInt32C(value.c_str());
}

bool GIniFile::writeInt(const GString& section, const GString& key, int value) const
{
    return plat::profileWrite(text(m_path), text(section), text(key), std::to_string(value));
}

bool GIniFile::readBool(const GString& section, const GString& key, bool def) const
{
    std::string value;
    if (!plat::profileRead(text(m_path), text(section), text(key), value))
        return def;
    return plat::parseInt32C(value.c_str()) != 0;
}

bool GIniFile::writeBool(const GString& section, const GString& key, bool value) const
{
    return plat::profileWrite(text(m_path), text(section), text(key), value ? "1" : "0");
}

double GIniFile::readDouble(const GString& section, const GString& key, double def) const
{
    std::string value;
    // Formatting the default and parsing it back gives it the same rounding as a stored value:
    // 0.12345678 comes back as 0.123457.
    if (!plat::profileRead(text(m_path), text(section), text(key), value))
        value = plat::formatDoubleC("%f", def);
    return plat::parseDoubleC(value.c_str());
}

bool GIniFile::writeDouble(const GString& section, const GString& key, double value) const
{
    return plat::profileWrite(text(m_path), text(section), text(key), plat::formatDoubleC("%f", value));
}

bool GIniFile::deleteKey(const GString& section, const GString& key) const
{
    return plat::profileDeleteKey(text(m_path), text(section), text(key));
}

void GIniFile::getKeys(const GString& section, GStringVector& keys) const
{
    // Each name with its terminator, the list with a second one; a name that
    // does not fit is cut so that both terminators still do.
    std::vector<char> buffer(kKeyListBufferSize, 0);
    std::size_t pos = 0;
    for (const std::string& name : plat::profileKeys(text(m_path), text(section))) {
        if (pos + 2 >= buffer.size())
            break;
        // The 2 held back are this name's terminator and the list's. With pos at 16380, a ten-byte
        // name keeps 2 bytes, its terminator goes to 16382 and the closing zero to 16383, the last
        // byte.
        std::size_t n = std::min(name.size(), buffer.size() - pos - 2);
        std::memcpy(buffer.data() + pos, name.data(), n);
        pos += n;
        buffer[pos++] = 0;
        if (n < name.size())
            break;
    }
    buffer[pos] = 0;
    appendKeys(buffer.data(), keys);
}

void GIniFile::appendKeys(const char* list, GStringVector& keys)
{
    // A null list adds nothing, and names already in keys stay. The closing empty name is what
    // stops the walk, so a list without it would be read past its end.
    while (list && *list) {
        keys.append(GString(list));
        list += std::strlen(list) + 1;
    }
}
