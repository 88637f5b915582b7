// ghtool subcommands over windows of other processes: a host window that
// logs the WM_COPYDATA it gets, and a sender.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "GhTool.h"
#include "PlatMessageQueue.h"
#include "PlatWindow.h"

namespace ghtool {
namespace {

// MD5 (RFC 1321), for the host's log line: the sender compares it with md5sum.
std::string md5Hex(const uint8_t* data, std::size_t size)
{
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                              14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    // Works on a padded copy: one 0x80 byte, zeros until the length is 56 modulo 64, then the
    // length in bits as eight bytes, low byte first. Three bytes of data become one block of 64;
    // 56 bytes no longer leave room for the length and become two.
    std::vector<uint8_t> m(data, data + size);
    m.push_back(0x80);
    while (m.size() % 64 != 56)
        m.push_back(0);
    // Counted from the original size, as m has grown by the padding.
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i)
        m.push_back(uint8_t(bits >> (8 * i)));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t chunk = 0; chunk < m.size(); chunk += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &m[chunk + 4 * std::size_t(i)];
            // Put together byte by byte, low byte first, so the result does not depend on the
            // machine's byte order.
            w[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Four rounds of 16 steps, each with its own mixing function and its own order of the
            // words: step 16 takes word 1, step 17 word 6.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t t = d;
            d = c;
            c = b;
            const uint32_t x = a + f + k[i] + w[g];
            // A left rotation; the amounts lie between 4 and 23, so neither shift reaches 0 or 32.
            // The sums are meant to wrap at 32 bits.
            b = b + (x << r[i] | x >> (32 - r[i]));
            a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    std::string hex;
    char two[3];
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i) {
            // The low byte of each word is printed first, the order md5sum uses: 0x67452301 would
            // read 01234567.
            std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(v >> (8 * i))));
            hex += two;
        }
    return hex;
}

bool parseHandle(const std::string& text, HWND& hwnd)
{
    unsigned value = 0;
    char rest = 0;
    // The %c catches anything after the number: "1a2z" fills both and gives 2, so only a text that
    // is a number to its end passes. Zero is refused, as it means no window.
    if (std::sscanf(text.c_str(), "%x%c", &value, &rest) != 1 || value == 0)
        return false;
    hwnd = HWND(value);
    return true;
}

HWND makeWindow(const char* className, WNDPROC proc)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    // Gives 0 when the window cannot be made, which both callers test. The window is never shown;
    // it only has to receive messages.
    return CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
}

// --- win-host --------------------------------------------------------------------

int g_hostDelayMs = 0;
// Globals, because a window procedure gets no arguments of the command's; cmdWinHost sets them
// before the window exists.
bool g_hostReply = false;

// The sender waits in SendMessage until this returns, so the reply, the sleep and the hashing all
// count in the time it measures. The data is read before returning, since it is valid only while
// the message is handled.
LRESULT hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Needs a window in wParam to answer to; a sender without one passes 0 and gets no reply.
        // The reply is handled before the sleep and the log line.
        if (g_hostReply && wParam) {
            // As the editor answers its callers: command 1 of 4 bytes.
            const uint32_t self = hwnd;
            COPYDATASTRUCT reply{1, 4, &self};
            SendMessageA(HWND(wParam), WM_COPYDATA, WPARAM(hwnd), LPARAM(&reply));
        }
        if (g_hostDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(g_hostDelayMs));
        std::printf("dwData=%llu cbData=%u md5=%s\n", static_cast<unsigned long long>(data->dwData), data->cbData,
                    md5Hex(static_cast<const uint8_t*>(data->lpData), data->cbData).c_str());
        // Flushed line by line, so a reader on a pipe gets each message while the host keeps
        // running.
        std::fflush(stdout);
        return 1;
    }
    // Ends the loop in cmdWinHost, which otherwise runs on.
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int cmdWinHost(const Args& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        long long ms = 0;
        if (args[i] == "--delay" && i + 1 < args.size() && parseInt(args[i + 1], ms) && ms >= 0 && ms < 3600000) {
            g_hostDelayMs = int(ms);
            ++i;
        } else if (args[i] == "--reply") {
            g_hostReply = true;
        } else {
            return usage("win-host");
        }
    }
    const HWND hwnd = makeWindow("GhToolHostWindow", hostProc);
    if (!hwnd)
        return fail("cannot create the host window");
    // The handle is the first line and flushed before the loop starts, so a script can read it and
    // pass it to copydata, which takes the same hexadecimal form.
    std::printf("%x\n", unsigned(hwnd));
    std::fflush(stdout);
    MSG m;
    // Stops at 0, the quit message, and also at -1, an error, which a plain test for non-zero
    // would take for a message.
    while (GetMessageA(&m, 0, 0, 0) > 0)
        DispatchMessageA(&m);
    return 0;
}

// --- copydata --------------------------------------------------------------------

LRESULT serveProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Called while cmdCopyData waits inside its own SendMessageA, so it needs no message loop, and
    // a served line comes before the result line.
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::printf("served=%llu\n", static_cast<unsigned long long>(data->dwData));
        std::fflush(stdout);
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int cmdCopyData(const Args& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args[3] == "--serve"))
        return usage("copydata");
    HWND target = 0;
    long long command = 0;
    if (!parseHandle(args[0], target))
        return fail("not a window handle: " + args[0]);
    if (!parseInt(args[1], command) || command < 0)
        return fail("not a command number: " + args[1]);
    std::ifstream in(args[2], std::ios::binary);
    if (!in)
        return fail("cannot read " + args[2]);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HWND own = 0;
    // Without --serve own stays 0, and the receiver sees a sender it cannot answer.
    if (args.size() == 4) {
        own = makeWindow("GhToolServeWindow", serveProc);
        if (!own)
            return fail("cannot create the serving window");
    }
    // An empty file is sent as a null pointer with a size of 0.
    COPYDATASTRUCT data{ULONG_PTR(command), DWORD(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    const auto start = std::chrono::steady_clock::now();
    // Blocks until the other window has answered. The answer is only printed: the command returns
    // 0 whatever it is, so a script has to read result=.
    const LRESULT result = SendMessageA(target, WM_COPYDATA, WPARAM(own), LPARAM(&data));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("result=%lld ms=%lld\n", static_cast<long long>(result), static_cast<long long>(ms.count()));
    return 0;
}

const Command kCommands[] = {
    {"copydata", "HWND N FILE [--serve]",
     "send FILE's bytes as WM_COPYDATA command N to the window (hexadecimal handle); print result=R ms=T; "
     "--serve: with a window of our own as wParam, printing served=N for each WM_COPYDATA it gets meanwhile",
     cmdCopyData},
    {"win-host", "[--delay MS] [--reply]",
     "create a window, print its handle in hexadecimal, then dwData=N cbData=N md5=HEX for each WM_COPYDATA "
     "after sleeping MS; --reply: first send WM_COPYDATA 1 of 4 bytes back to the window in wParam",
     cmdWinHost},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
