// ghtool subcommands over GSharedMemory and named events, for tests that need
// more than one process.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "GSharedMemory.h"
#include "GhTool.h"
#include "PlatNamedObjects.h"

namespace ghtool {
namespace {

// Accepts 0 to 1 << 30 (1073741824) and leaves size untouched on failure. The upper bound keeps
// the cast to int lossless. Commands that read a u32 from the block add their own minimum of 4.
bool parseSize(const std::string& text, int& size)
{
    long long value = 0;
    if (!parseInt(text, value) || value < 0 || value > (1 << 30))
        return false;
    size = static_cast<int>(value);
    return true;
}

// Puts the value together lowest byte first, so neither the host's byte order nor the alignment of
// p matters: 2C 01 00 00 reads as 300. Each byte is widened before its shift, because shifting a
// promoted int by 24 would reach the sign bit for bytes from 0x80 up.
uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of readU32: 300 is stored as 2C 01 00 00. The cast keeps the low eight bits of each
// shifted value.
void writeU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// TEXT is written by the process that creates the block; one that finds it existing leaves the
// payload alone and just holds it open. The sleep lies inside the try block because memory is
// destroyed at its end.
int cmdShmHold(const Args& args)
{
    int size = 0;
    long long seconds = 0;
    if (args.size() != 4)
        return usage("shm-hold");
    if (!parseSize(args[1], size) || !parseInt(args[3], seconds) || seconds < 0)
        return fail("SIZE and SECONDS must be counts");
    try {
        GSharedMemory memory(args[0].c_str(), size);
        if (memory.created()) {
            auto* payload = static_cast<uint8_t*>(memory.lock());
            if (!payload)
                return fail("cannot lock " + args[0]);
            // Copies no terminator and cuts TEXT to the block: SIZE 4 with "hello" leaves "hell".
            // A reader therefore has to bound its search for the NUL by the size.
            std::memcpy(payload, args[2].data(), std::min(args[2].size(), static_cast<size_t>(size)));
            memory.unlock();
        }
        std::printf("created=%d\n", memory.created() ? 1 : 0);
        // A piped stdout is buffered, so without the flush a waiting process would see the line
        // after the sleep, when the block is no longer held.
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } catch (const GExSharedMemory&) {
        return fail("cannot open shared memory " + args[0]);
    }
    return 0;
}

int cmdShmRead(const Args& args)
{
    int size = 0;
    if (args.size() != 2)
        return usage("shm-read");
    if (!parseSize(args[1], size))
        return fail("SIZE must be a count");
    try {
        GSharedMemory memory(args[0].c_str(), size);
        // Taken before the lock, so the count is a snapshot that other processes may have changed
        // by the time it is printed.
        uint32_t count = memory.userCount();
        auto* payload = static_cast<const char*>(memory.lock());
        if (!payload)
            return fail("cannot lock " + args[0]);
        // The text is copied while the lock is held, so the printing can wait until after unlock.
        // strnlen stops at size when TEXT filled the block and left no NUL.
        std::string text(payload, strnlen(payload, static_cast<size_t>(size)));
        memory.unlock();
        std::printf("created=%d count=%u payload=%s\n", memory.created() ? 1 : 0, count, text.c_str());
    } catch (const GExSharedMemory&) {
        return fail("cannot open shared memory " + args[0]);
    }
    return 0;
}

// Several processes may run this on one block, and the final value must be the sum of their N. The
// lock is taken anew for each addition, which lets the processes interleave.
int cmdShmIncr(const Args& args)
{
    int size = 0;
    long long times = 0;
    if (args.size() != 3)
        return usage("shm-incr");
    if (!parseSize(args[1], size) || size < 4 || !parseInt(args[2], times) || times < 0)
        return fail("SIZE must be at least 4 and N a count");
    try {
        GSharedMemory memory(args[0].c_str(), size);
        for (long long i = 0; i < times; ++i) {
            auto* payload = static_cast<uint8_t*>(memory.lock());
            if (!payload)
                return fail("cannot lock " + args[0]);
            // Read, add and write share one lock: two processes that both read 7 would otherwise
            // both store 8 and lose a count. The u32 wraps from 0xFFFFFFFF to 0.
            writeU32(payload, readU32(payload) + 1);
            memory.unlock();
        }
    } catch (const GExSharedMemory&) {
        return fail("cannot open shared memory " + args[0]);
    }
    return 0;
}

int cmdShmReadInt(const Args& args)
{
    int size = 0;
    if (args.size() != 2)
        return usage("shm-read-int");
    // readU32 touches four bytes, so a smaller block is refused before it is opened.
    if (!parseSize(args[1], size) || size < 4)
        return fail("SIZE must be at least 4");
    try {
        GSharedMemory memory(args[0].c_str(), size);
        auto* payload = static_cast<uint8_t*>(memory.lock());
        if (!payload)
            return fail("cannot lock " + args[0]);
        uint32_t value = readU32(payload);
        memory.unlock();
        std::printf("%u\n", value);
    } catch (const GExSharedMemory&) {
        return fail("cannot open shared memory " + args[0]);
    }
    return 0;
}

int cmdEventWait(const Args& args)
{
    long long ms = 0;
    if (args.size() != 2)
        return usage("event-wait");
    // INT32_MAX keeps the cast to int below lossless; -1 is the one negative value let through.
    if (!parseInt(args[1], ms) || ms < -1 || ms > INT32_MAX)
        return fail("MS must be a count of milliseconds or -1");
    plat::NamedEvent event;
    if (!event.create(args[0], false, false))
        return fail("cannot create event " + args[0]);
    // A timeout is an ordinary outcome here, printed with exit code 0. Just the Failed result is
    // reported as an error.
    plat::NamedWaitResult result = event.wait(static_cast<int>(ms));
    if (result == plat::NamedWaitResult::Failed)
        return fail("waiting for event " + args[0] + " failed");
    std::printf("%s\n", result == plat::NamedWaitResult::Signalled ? "signalled" : "timeout");
    return 0;
}

// Opens the event and never creates it, so the waiting process must have created it first;
// otherwise the command fails instead of setting an event nobody waits for.
int cmdEventSet(const Args& args)
{
    if (args.size() != 1)
        return usage("event-set");
    plat::NamedEvent event;
    if (!event.open(args[0]))
        return fail("no event " + args[0]);
    if (!event.set())
        return fail("cannot set event " + args[0]);
    return 0;
}

const Command kCommands[] = {
    {"shm-hold", "NAME SIZE TEXT SECONDS",
     "open or create the block, write TEXT into a new one, print created=0|1 and hold it for SECONDS", cmdShmHold},
    {"shm-read", "NAME SIZE", "print created=0|1 count=N payload=TEXT (TEXT up to the first NUL)", cmdShmRead},
    {"shm-incr", "NAME SIZE N", "add 1 to the payload's first u32, N times, each under the lock", cmdShmIncr},
    {"shm-read-int", "NAME SIZE", "print the payload's first u32", cmdShmReadInt},
    {"event-wait", "NAME MS", "create the named auto-reset event, wait, print signalled or timeout", cmdEventWait},
    {"event-set", "NAME", "set an existing named event (exit 1 when there is none)", cmdEventSet},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
