#include "PathAccessXmlDoc.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <string>

#include "GDebug.h"
#include "PlatNumber.h"

namespace {

// The parser steps over a whole UTF-8 sequence from its lead byte, so a lead
// byte just before the terminator takes it past the end: it parses text
// followed by enough zero bytes to stop it there (the longest sequence of
// its length table is 4 bytes).
constexpr std::size_t kUtf8Padding = 8;

// The file's bytes with CR LF and lone CR turned into LF, as the parser's
// own file loading does; false when the file does not open or read.
bool readText(const char* path, std::string& text)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::string bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        return false;
    text.clear();
    text.reserve(bytes.size() + kUtf8Padding);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    text.append(kUtf8Padding, '\0');
    return true;
}

}  // namespace

// Both parse in UTF-8 mode: in the detecting mode a document without a
// declaration turns a character reference such as &#228; into one Latin-1 byte.
PathAccessXmlDoc::PathAccessXmlDoc(const GString& path)
{
    std::string text;
    if (readText(path.c_str(), text)) {
        SetValue(path.c_str());
        Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    } else {
        // The parser's own loading gives the message of a file that does not open.
        LoadFile(path.c_str(), TIXML_ENCODING_UTF8);
    }
    if (Error())
        fail(__LINE__);
}

PathAccessXmlDoc::PathAccessXmlDoc(const char* text)
{
    std::string padded(text);
    padded.append(kUtf8Padding, '\0');
    Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (Error())
        fail(__LINE__);
}

PathAccessXmlDoc::~PathAccessXmlDoc() = default;

void PathAccessXmlDoc::fail(int sourceLine) const
{
    GString message = ErrorDesc();
    message += GString().format(" line: %d row: %d", ErrorRow(), ErrorCol());
    debugMessage(message, __FILE__, sourceLine);
    throw ExPathAccessXmlDoc();
}

const char* PathAccessXmlDoc::resolve(const GString& path) const
{
    GStringVector steps = path.split(":");
    if (steps.empty())
        return nullptr;
    const TiXmlNode* node = this;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        node = node->FirstChild(steps[i].c_str());
        if (!node)
            return nullptr;
    }
    GStringVector last = steps.back().split(".");
    if (last.empty() || last.size() > 2)
        return nullptr;
    const TiXmlNode* child = node->FirstChild(last[0].c_str());
    if (!child)
        return nullptr;
    if (last.size() == 1) {
        const TiXmlNode* first = child->FirstChild();
        return first ? first->Value() : nullptr;
    }
    const TiXmlElement* element = child->ToElement();
    return element ? element->Attribute(last[1].c_str()) : nullptr;
}

bool PathAccessXmlDoc::getValue(const GString& path, GString& value, const GString& defaultValue) const
{
    const char* found = resolve(path);
    value = found ? GString(found) : defaultValue;
    return found != nullptr;
}

GString PathAccessXmlDoc::getString(const GString& path, const GString& defaultValue) const
{
    GString value;
    getValue(path, value, defaultValue);
    return value;
}

bool PathAccessXmlDoc::getInt(const GString& path, int& value, int defaultValue) const
{
    const char* found = resolve(path);
    if (!found) {
        value = defaultValue;
        return false;
    }
    value = plat::parseInt32C(found);
    return true;
}

int PathAccessXmlDoc::getInt(const GString& path, int defaultValue) const
{
    int value = defaultValue;
    getInt(path, value, defaultValue);
    return value;
}

bool PathAccessXmlDoc::getBool(const GString& path, bool& value, bool defaultValue) const
{
    const char* found = resolve(path);
    value = found ? GString(found).toLower() == "true" : defaultValue;
    return found != nullptr;
}

bool PathAccessXmlDoc::getBool(const GString& path, bool defaultValue) const
{
    bool value = defaultValue;
    getBool(path, value, defaultValue);
    return value;
}
