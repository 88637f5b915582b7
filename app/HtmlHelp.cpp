#include "HtmlHelp.h"

#include "GFileName.h"
#include "PlatAscii.h"
#include "PlatHtmlHelp.h"
#include "PlatModule.h"
#include "PlatRegistry.h"
#include "PlatWindow.h"

namespace {

// The registered value is read into this many bytes at most, as the
// desktop's path limit allows.
constexpr DWORD kMaxRegisteredPath = 260;

plat::HtmlHelpEntry entryOf(void* entry)
{
    return reinterpret_cast<plat::HtmlHelpEntry>(entry);
}

// A library is only taken from a full path: a relative one would be found
// from whatever folder the program happens to run in.
bool controlFileAt(const GString& path)
{
    return path.length() > 0 && path.at(0) == '/' && fileExists(path);
}

// The default value of the open key as a path; empty when it is missing, is
// no text or does not fit, so the fallbacks apply.
GString registeredPath(HKEY key)
{
    BYTE data[kMaxRegisteredPath + 1] = {};
    DWORD size = kMaxRegisteredPath;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ)
        return GString();
    data[size < kMaxRegisteredPath ? size : kMaxRegisteredPath] = 0;
    return GString(reinterpret_cast<const char*>(data));
}

}  // namespace

GString GHtmlHelp::expandSystemRoot(const GString& path, const GString& windowsFolder)
{
    static const char kVariable[] = "%systemroot%/";
    const int n = static_cast<int>(sizeof kVariable) - 1;
    GString result;
    int i = 0;
    while (i < path.length()) {
        bool match = i + n <= path.length();
        for (int k = 0; match && k < n; ++k)
            match = plat::lowerAscii(path.at(i + k)) == kVariable[k];
        if (match) {
            result += windowsFolder;
            i += n;
        } else {
            const char c[2] = {path.at(i), 0};
            result += c;
            ++i;
        }
    }
    return result;
}

GString GHtmlHelp::findControl()
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, plat::kHtmlHelpServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return GString();
    GString path = registeredPath(key);
    RegCloseKey(key);
    if (!controlFileAt(path))
        path = expandSystemRoot(path, getWindowsDirectory());
    if (!controlFileAt(path))
        path = getSystemDirectory() + plat::kHtmlHelpLibrary;
    return path;
}

GHtmlHelp::GHtmlHelp()
{
    const GString path = findControl();
    // Only a path with a folder: a bare name would be looked up elsewhere.
    if (path.isEmpty() || path.at(0) != '/')
        return;
    m_module = plat::loadModule(path.c_str());
    if (!m_module)
        return;
    m_entry = plat::moduleEntry(m_module, plat::kHtmlHelpEntry);
    if (!m_entry) {
        plat::unloadModule(m_module);
        m_module = nullptr;
        return;
    }
    entryOf(m_entry)(0, nullptr, plat::HH_INITIALIZE, reinterpret_cast<plat::HtmlHelpData>(&m_cookie));
}

GHtmlHelp::~GHtmlHelp()
{
    if (!m_module)
        return;
    entryOf(m_entry)(0, nullptr, plat::HH_CLOSE_ALL, 0);
    entryOf(m_entry)(0, nullptr, plat::HH_UNINITIALIZE, m_cookie);
    plat::unloadModule(m_module);
}

bool GHtmlHelp::showTopic(HWND owner, const GString& topic)
{
    if (!m_entry)
        return false;
    GString target = m_helpFile;
    if (!topic.isEmpty())
        target += GString("::/") + topic;
    if (!owner)
        owner = GetDesktopWindow();
    m_window = entryOf(m_entry)(owner, target.c_str(), plat::HH_DISPLAY_TOPIC, 0);
    return m_window != 0;
}
