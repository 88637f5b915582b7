// The clipboard shared on the X display: the process's formats as X targets
// and back, over the CLIPBOARD selection service.

#include "PlatX11Clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "PlatClipboard.h"
#include "PlatClipboardConvert.h"
#include "PlatX11Selection.h"

namespace {

namespace convert = plat::clipconvert;

// Carries clipboard data between the process's own formats and the targets of an X selection.
// Outward, publish freezes the items and hands the selection service a list of target names plus a
// callback that converts one on demand. Inward, foreignFormats asks the current owner what it
// offers and records the names, and fetch then gets and converts one of them, so fetch finds only
// what the last foreignFormats call recorded. Both share a cache of converted data, guarded by one
// mutex and tied to the owner's identity. startX11Clipboard installs the single share and an exit
// handler that stops it.
constexpr UINT kFirstRegistered = 0xC000;
const char* const kPng = "image/png";
const char* const kBmp = "image/bmp";
const char* const kJpeg = "image/jpeg";
const char* const kUtf8 = "UTF8_STRING";
const char* const kUtf8Plain = "text/plain;charset=utf-8";
const char* const kLatin1 = "STRING";

// Gives an empty string when the lookup returns 0, which callers take as a format that cannot be
// named to other programs.
std::string formatName(UINT format)
{
    char name[256] = {};
    return GetClipboardFormatNameA(format, name, int(sizeof name)) > 0 ? std::string(name) : std::string();
}

const plat::ClipboardItem* findItem(const std::vector<plat::ClipboardItem>& items, UINT format)
{
    for (const plat::ClipboardItem& item : items)
        if (item.format == format)
            return &item;
    return nullptr;
}

// What another program's target becomes in the process.
bool convertIn(const std::string& target, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
{
    if (target == kPng)
        return convert::pngToDib(bytes.data(), bytes.size(), out);
    if (target == kBmp)
        return convert::bmpFileToDib(bytes.data(), bytes.size(), out);
    if (target == kJpeg)
        return convert::jpegToDib(bytes.data(), bytes.size(), out);
    std::string text;
    if (target == kUtf8 || target == kUtf8Plain)
        text = convert::textToUtf8(bytes.data(), bytes.size());
    else if (target == kLatin1)
        text = convert::latin1ToUtf8(bytes.data(), bytes.size());
    else {
        // A target that is neither image nor text passes through byte for byte; these are the
        // registered formats, exchanged under their own names.
        out = bytes;
        return true;
    }
    out.assign(text.begin(), text.end());
    // CF_TEXT ends with a zero byte, which X text does not need to carry: the bytes 68 69 become
    // 68 69 00.
    out.push_back(0);
    return true;
}

class XClipboardShare : public plat::ClipboardShare {
public:
    explicit XClipboardShare(std::unique_ptr<plat::x11::SelectionService> service) : m_service(std::move(service)) {}

    void publish(std::vector<plat::ClipboardItem> items) override
    {
        if (items.empty()) {
            m_service->withdraw();
            return;
        }
        // The callback shares ownership of this const list, so an offer still being served keeps
        // its data even after a later publish replaces it.
        auto held = std::make_shared<const std::vector<plat::ClipboardItem>>(std::move(items));
        auto offer = std::make_shared<plat::x11::SelectionOffer>();
        std::map<std::string, UINT> registered;
        for (const plat::ClipboardItem& item : *held) {
            if (item.format == CF_DIB) {
                offer->targets.push_back(kPng);
                offer->targets.push_back(kBmp);
            } else if (item.format == CF_TEXT) {
                offer->targets.push_back(kUtf8);
                offer->targets.push_back(kUtf8Plain);
            } else if (item.format >= kFirstRegistered) {
                const std::string name = formatName(item.format);
                if (!name.empty()) {
                    offer->targets.push_back(name);
                    // Remembers the id under its name, because the callback is given only the
                    // target's name and must find the item again from it.
                    registered[name] = item.format;
                }
            }
        }
        // Made on the serving thread from the items, which nothing changes.
        offer->convert = [held, registered](const std::string& target, std::vector<uint8_t>& out) {
            const plat::ClipboardItem* dib = findItem(*held, CF_DIB);
            if (target == kPng)
                return dib && convert::dibToPng(dib->bytes.data(), dib->bytes.size(), out);
            if (target == kBmp)
                return dib && convert::dibToBmpFile(dib->bytes.data(), dib->bytes.size(), out);
            if (target == kUtf8 || target == kUtf8Plain) {
                const plat::ClipboardItem* text = findItem(*held, CF_TEXT);
                if (!text)
                    return false;
                const std::string utf8 = convert::textToUtf8(text->bytes.data(), text->bytes.size());
                out.assign(utf8.begin(), utf8.end());
                return true;
            }
            // Reached by names other than the image and text targets above; one that was not
            // registered by this publish is refused with false.
            const auto it = registered.find(target);
            const plat::ClipboardItem* item = it == registered.end() ? nullptr : findItem(*held, it->second);
            if (!item)
                return false;
            out = item->bytes;
            return true;
        };
        if (offer->targets.empty())
            m_service->withdraw();
        else
            m_service->offer(std::move(offer));
    }

    // Returns false, with an empty list and identity 0, while this process owns the selection.
    // Otherwise returns true, even when nobody offers anything; the list is then empty.
    bool foreignFormats(std::vector<UINT>& formats, uint64_t& identity) override
    {
        formats.clear();
        identity = 0;
        if (m_service->owned())
            return false;
        std::vector<std::string> names;
        const bool someone = m_service->targets(names, identity);
        std::lock_guard<std::mutex> lock(m_mutex);
        // An owner that names no time for its data may have new data each time.
        if (!someone || !(identity & 0xFFFFFFFFu))
            identity = 0;
        if (identity != m_identity || !identity) {
            m_cache.clear();
            m_identity = identity;
        }
        m_offered = names;
        auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
        for (const std::string& name : names)
            if (const UINT id = plat::findClipboardFormat(name); id >= kFirstRegistered)
                formats.push_back(id);
        // Several image targets still give one CF_DIB; fetch picks which of them to read.
        if (has(kPng) || has(kBmp) || has(kJpeg))
            formats.push_back(CF_DIB);
        if (has(kUtf8) || has(kUtf8Plain) || has(kLatin1))
            formats.push_back(CF_TEXT);
        return true;
    }

    // Tries the targets in order of preference and returns the first that is both delivered and
    // converted. On failure bytes is left empty.
    bool fetch(UINT format, std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto it = m_cache.find(format); it != m_cache.end()) {
            bytes = it->second;
            return true;
        }
        std::vector<std::string> wanted;
        // If an owner offers PNG and BMP but the PNG cannot be converted, the BMP is tried next.
        if (format == CF_DIB)
            wanted = {kPng, kBmp, kJpeg};
        else if (format == CF_TEXT)
            wanted = {kUtf8, kUtf8Plain, kLatin1};
        else if (format >= kFirstRegistered)
            wanted = {formatName(format)};
        for (const std::string& target : wanted) {
            if (target.empty() || std::find(m_offered.begin(), m_offered.end(), target) == m_offered.end())
                continue;
            std::vector<uint8_t> raw;
            if (!m_service->fetch(target, raw) || !convertIn(target, raw, bytes))
                continue;
            // Only successes are stored, already converted, so a failed format is asked for again
            // at the next call.
            m_cache[format] = bytes;
            return true;
        }
        bytes.clear();
        return false;
    }

    void shutdown()
    {
        // The share is detached before the service stops, so the clipboard no longer has it
        // registered when the service ends.
        plat::setClipboardShare(nullptr);
        m_service->shutdown();
    }

private:
    std::unique_ptr<plat::x11::SelectionService> m_service;
    std::mutex m_mutex;
    uint64_t m_identity = 0;
    std::vector<std::string> m_offered;
    std::map<UINT, std::vector<uint8_t>> m_cache;  // another program's data, as the process reads it
};

XClipboardShare* g_share = nullptr;

void shutdownAtExit()
{
    if (g_share)
        g_share->shutdown();
}

}  // namespace

bool plat::startX11Clipboard()
{
    // A repeated call succeeds without a second service or a second exit handler.
    if (g_share)
        return true;
    std::string error;
    std::unique_ptr<x11::SelectionService> service = x11::SelectionService::open(error);
    // Nothing has been installed at this point, so a later call can try again.
    if (!service)
        return false;
    // Never destroyed: the exit handler ends its thread and connections.
    g_share = new XClipboardShare(std::move(service));
    plat::setClipboardShare(g_share);
    std::atexit(shutdownAtExit);
    return true;
}
