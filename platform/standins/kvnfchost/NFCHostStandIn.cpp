// The stand-in for the news-feed component: a library with the file name and
// entries the program loads. It links nothing, fetches nothing, shows
// nothing and reports no items unless a script asks it to.
//
// GLIMMERHAUS_NFC chooses the answers: "succeed" (the default), "fail"
// (InstantiateNFCHost answers 1), "refuse" (adding the listener answers
// false) or "fail-init" (init answers 1). With GLIMMERHAUS_NFC_LOG set,
// every call appends one line to that file. With GLIMMERHAUS_NFC_SCRIPT set
// to a file, a successful init plays it line by line:
//   new CAT N              what the new-item count of CAT answers
//   states ID,STATE;...    the pairs the component keeps
//   notice FLAGS           onNotice with that first byte
//   click CAT ACTION TEXT  onClick with a clicked-item record
//   texts                  getTexts on a record of 'x', logging its four text bytes

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatNewsFeed.h"

using namespace plat;

namespace {

void logLine(const std::string& line)
{
    const char* path = std::getenv("GLIMMERHAUS_NFC_LOG");
    if (!path || !*path)
        return;
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// Not std::to_string: its digit table would be a unique symbol, and a
// library with one is never unloaded.
std::string number(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

bool modeIs(const char* mode)
{
    const char* value = std::getenv("GLIMMERHAUS_NFC");
    return value && std::strcmp(value, mode) == 0;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

class StandInHost final : public INFCHost {
public:
    void reserved1() override {}
    int init(const NFCStartRecord* record) override
    {
        char window[32];
        std::snprintf(window, sizeof window, "0x%04X", unsigned(record->window));
        logLine(std::string("init hwnd=") + window + " url=" + orEmpty(record->feedUrl) +
                " bitmaps=" + orEmpty(record->bitmapFolder) + " ini1=" + orEmpty(record->hostIni) +
                " ini2=" + orEmpty(record->controlIni) + " date=" + orEmpty(record->installDate) +
                " channel=" + orEmpty(record->channel));
        if (modeIs("fail-init"))
            return 1;
        playScript();
        return 0;
    }
    void shutdown() override { logLine("shutdown"); }
    void reserved4() override {}
    void reserved5() override {}
    void itemAction(int action) override { logLine("itemAction " + number(action)); }
    void reserved7() override {}
    void reserved8() override {}
    void reserved9() override {}
    int getItemStates(NFCItemState** pairs) override
    {
        logLine("getItemStates");
        *pairs = m_states.empty() ? nullptr : m_states.data();
        return int(m_states.size());
    }
    void setItemStates(NFCItemState** pairs, int count) override
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? ";" : "") + number((*pairs)[i].id) + "," + number((*pairs)[i].state);
        logLine("setItemStates " + number(count) + " " + text);
        m_states.assign(*pairs, *pairs + count);
    }
    void reserved12() override {}
    int newItemCount(const int* category) override
    {
        logLine("newItems " + number(*category));
        return *category >= 1 && *category <= 3 ? m_newItems[*category] : 0;
    }
    bool addListener(INFCHostListener* listener) override
    {
        logLine("addListener");
        if (modeIs("refuse"))
            return false;
        m_listener = listener;
        return true;
    }
    void removeListener(INFCHostListener* listener) override
    {
        logLine("removeListener");
        if (m_listener == listener)
            m_listener = nullptr;
    }

private:
    void playScript()
    {
        const char* path = std::getenv("GLIMMERHAUS_NFC_SCRIPT");
        if (!path || !*path || !m_listener)
            return;
        std::FILE* file = std::fopen(path, "rb");
        if (!file)
            return;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            playLine(line);
        }
        std::fclose(file);
    }

    void playLine(const std::string& line)
    {
        int a = 0, b = 0, used = 0;
        if (std::sscanf(line.c_str(), "new %d %d", &a, &b) == 2 && a >= 1 && a <= 3) {
            m_newItems[a] = b;
        } else if (line.compare(0, 7, "states ") == 0) {
            m_states.clear();
            std::string rest = line.substr(7);
            std::size_t start = 0;
            while (start <= rest.size()) {
                const std::size_t end = std::min(rest.find(';', start), rest.size());
                unsigned id = 0, state = 0;
                if (std::sscanf(rest.substr(start, end - start).c_str(), "%u,%u", &id, &state) == 2)
                    m_states.push_back({id, state});
                start = end + 1;
            }
        } else if (std::sscanf(line.c_str(), "notice %d", &a) == 1) {
            const uint8_t flags[4] = {uint8_t(a), 0, 0, 0};
            m_listener->onNotice(flags);
        } else if (std::sscanf(line.c_str(), "click %d %d %n", &a, &b, &used) == 2 && used > 0) {
            std::vector<uint8_t> record(kNFCClickTargetOffset + line.size() + 1, 0);
            const int32_t category = a, action = b;
            std::memcpy(record.data() + kNFCClickCategoryOffset, &category, 4);
            std::memcpy(record.data() + kNFCClickActionOffset, &action, 4);
            std::memcpy(record.data() + kNFCClickTargetOffset, line.c_str() + used, line.size() - std::size_t(used));
            m_listener->onClick(record.data());
        } else if (line == "texts") {
            std::vector<uint8_t> record(kNFCTextsRecordSize, 'x');
            const uint8_t* answer = m_listener->getTexts(record.data());
            std::string text = "texts";
            for (int offset : kNFCTextOffsets)
                text += " " + number(answer ? answer[offset] : 255);
            logLine(text);
        }
    }

    INFCHostListener* m_listener = nullptr;
    std::vector<NFCItemState> m_states;
    int m_newItems[4] = {0, 0, 0, 0};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int InstantiateNFCHost(INFCHost** host)
{
    logLine("instantiate");
    if (modeIs("fail"))
        return 1;
    *host = new StandInHost;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void DeleteNFCHost(INFCHost** host)
{
    logLine("delete");
    delete static_cast<StandInHost*>(*host);
    *host = nullptr;
}
