// GFileName's path splitting over arbitrary text. Input: a path, then
// optionally a zero byte and a name or extension. The folder part and the
// name put together give the path back, an extension is a tail of the name,
// and the setters keep the folder part.

#include <cstddef>
#include <cstdint>
#include <string>

#include "GFileName.h"
#include "GString.h"

namespace {

std::string str(const GString& s)
{
    return std::string(s.data(), std::size_t(s.length()));
}

// File names hold no zero byte: the text ends at the first.
GString gstr(const std::string& s)
{
    return GString(s.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string pathText = input.substr(0, zero);
    const std::string arg = zero == std::string::npos ? std::string("x") : input.substr(zero + 1);

    const GFileName path(gstr(pathText));
    const std::string folder = str(path.getPath());
    const std::string name = str(path.getName(true));
    if (folder + name != str(path))
        __builtin_trap();
    const std::string bare = str(path.getName(false));
    if (name.compare(0, bare.size(), bare) != 0)
        __builtin_trap();
    const std::string ext = str(path.getExtension());
    if (ext.size() > name.size())
        __builtin_trap();

    GFileName renamed = path;
    renamed.setName(gstr(arg), true);
    if (str(renamed).compare(0, folder.size(), folder) != 0)
        __builtin_trap();
    GFileName extended = path;
    extended.setExtension(gstr(arg));
    if (str(extended).compare(0, folder.size(), folder) != 0)
        __builtin_trap();
    (void)path.withSeparator();
    return 0;
}
