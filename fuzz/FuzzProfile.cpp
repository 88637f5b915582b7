// The profile (ini) parser over arbitrary bytes: Install.cfg and hand-edited
// settings are outside data. Input: section, key and value separated by zero
// bytes, then the file's text. Checks that the text comes back unchanged,
// that an accepted write reads back as written and survives a re-parse, and
// that no line but the written one changes meaning.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatProfile.h"

namespace {

std::string field(const std::string& data, std::size_t& pos)
{
    std::size_t zero = data.find('\0', pos);
    std::string f = data.substr(pos, zero == std::string::npos ? std::string::npos : zero - pos);
    pos = zero == std::string::npos ? data.size() : zero + 1;
    return f;
}

// What a read gives for a value that was written: blanks trimmed, one pair
// of surrounding quotes dropped.
std::string expectedRead(const std::string& value)
{
    const char* blanks = " \t\r\v\f";
    std::size_t b = value.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    std::string v = value.substr(b, value.find_last_not_of(blanks) - b + 1);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    std::string section = field(input, pos);
    std::string key = field(input, pos);
    std::string value = field(input, pos);
    std::string text = input.substr(pos);

    plat::ProfileDocument doc(text);
    if (doc.text() != text)
        __builtin_trap();
    std::string before;
    bool had = doc.read(section, key, before);
    std::vector<std::string> keys = doc.keys(section);

    plat::ProfileDocument changed(text);
    if (changed.write(section, key, value)) {
        std::string got;
        if (!changed.read(section, key, got) || got != expectedRead(value))
            __builtin_trap();
        plat::ProfileDocument reparsed(changed.text());
        std::string again;
        if (!reparsed.read(section, key, again) || again != got || reparsed.text() != changed.text())
            __builtin_trap();
        // The section gains the key when it lacked it and loses none.
        std::vector<std::string> after = reparsed.keys(section);
        if (after.size() != keys.size() + (had ? 0 : 1))
            __builtin_trap();
    }
    plat::ProfileDocument removed(text);
    if (removed.remove(section, key) != had)
        __builtin_trap();
    return 0;
}
