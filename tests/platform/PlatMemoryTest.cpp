/*
 * Exercises the heap and page allocation calls, the counter of page bytes in use and the switch
 * that makes allocations fail. The page tests read the counter first and compare against that
 * reading, so blocks already held by the process do not matter. A page block is freed with the
 * same size it was asked for, and the counter must then be back at its first reading.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "PlatMemory.h"

TEST(PlatMemory, HeapBlocksAreZeroFilledOnRequest)
{
    auto* block = static_cast<uint8_t*>(plat::heapAlloc(1000, true));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_TRUE(plat::heapFree(block));

    void* empty = plat::heapAlloc(0, false);
    EXPECT_NE(empty, nullptr) << "a block of 0 bytes is still a block";
    plat::heapFree(empty);
}

TEST(PlatMemory, PagesAreCommittedZeroedAndCounted)
{
    const std::size_t before = plat::virtualBytesInUse();
    // 3145733 bytes, no multiple of a page, so the counter check tells the requested size from one
    // rounded up to whole pages.
    const std::size_t size = 3 * 1048576 + 5;
    auto* block = static_cast<uint8_t*>(plat::virtualAlloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % uintptr_t(sysconf(_SC_PAGESIZE)), 0u);
    EXPECT_EQ(plat::virtualBytesInUse(), before + size);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[size - 1], 0);
    // Writing the whole block shows that its pages can be written up to the last byte, which the
    // reads above do not.
    std::memset(block, 0xAB, size);
    EXPECT_TRUE(plat::virtualFree(block, size));
    EXPECT_EQ(plat::virtualBytesInUse(), before);
    EXPECT_FALSE(plat::virtualFree(nullptr, size));
    EXPECT_EQ(plat::virtualAlloc(0), nullptr);
}

namespace {

bool kernelGivesHugePagesOnRequest()
{
    // The kernel puts the active mode in brackets, as in "always [madvise] never". With "[never]",
    // or when the file cannot be read, the answer is false.
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(file, line) &&
           (line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos);
}

// The [start, end) of the mapping in /proc/self/maps that holds address.
bool mappingOf(const void* address, uintptr_t& start, uintptr_t& end)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    while (std::getline(maps, line)) {
        unsigned long long s = 0, e = 0;
        // A line starts like "7f10000-7f12000 rw-p", in hex without 0x. The end is exclusive, so
        // an address equal to it belongs to a later mapping.
        if (std::sscanf(line.c_str(), "%llx-%llx", &s, &e) == 2 && a >= s && a < e) {
            start = uintptr_t(s);
            end = uintptr_t(e);
            return true;
        }
    }
    return false;
}

}  // namespace

// From 2 MB on a block starts on a huge-page boundary where the kernel has
// huge pages, and keeps nothing mapped beyond its own pages: the slack of
// the alignment is given back.
TEST(PlatMemory, LargeBlocksStartOnAHugePageAndHoldOnlyTheirPages)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const bool huge = kernelGivesHugePagesOnRequest();
    // The last size, 2097151, is one byte short of 2 MB, so for it the alignment and the mapping's
    // end are not checked.
    for (const std::size_t size : {std::size_t(2) << 20, (std::size_t(2) << 20) + 1, std::size_t(12000000),
                                   std::size_t(2) * 1048576 - 1}) {
        const std::size_t before = plat::virtualBytesInUse();
        auto* block = static_cast<uint8_t*>(plat::virtualAlloc(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(plat::virtualBytesInUse(), before + size) << size;
        const bool aligned = reinterpret_cast<uintptr_t>(block) % (uintptr_t(2) << 20) == 0;
        if (huge && size >= (std::size_t(2) << 20)) {
            EXPECT_TRUE(aligned) << size;
            uintptr_t start = 0, end = 0;
            ASSERT_TRUE(mappingOf(block + size - 1, start, end)) << size;
            // The size is rounded up to whole pages: with 4096-byte pages, 2097153 becomes 513
            // pages or 2101248 bytes.
            EXPECT_EQ(end, reinterpret_cast<uintptr_t>(block) + (size + page - 1) / page * page) << size;
        }
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[size - 1], 0);
        std::memset(block, 0x5A, size);
        EXPECT_EQ(block[size / 2], 0x5A);
        EXPECT_TRUE(plat::virtualFree(block, size)) << size;
        EXPECT_EQ(plat::virtualBytesInUse(), before) << size;
    }
}

TEST(PlatMemory, FailureSwitchAllowsABudgetThenFailsEveryAllocation)
{
    {
        // Heap and page allocations draw on the same budget: one of each uses up the 2, and the
        // third call fails whichever kind it is.
        plat::ScopedAllocationFailure failing(2);
        void* a = plat::heapAlloc(16, false);
        void* b = plat::virtualAlloc(4096);
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(plat::heapAlloc(16, false), nullptr);
        EXPECT_EQ(plat::virtualAlloc(4096), nullptr);
        EXPECT_TRUE(plat::allocationFails());
        plat::heapFree(a);
        plat::virtualFree(b, 4096);
    }
    EXPECT_FALSE(plat::allocationFails()) << "leaving the scope switches failure off";
    void* c = plat::heapAlloc(16, false);
    EXPECT_NE(c, nullptr);
    plat::heapFree(c);
}
