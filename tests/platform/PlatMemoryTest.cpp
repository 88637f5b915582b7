#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
    const std::size_t size = 3 * 1048576 + 5;
    auto* block = static_cast<uint8_t*>(plat::virtualAlloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % uintptr_t(sysconf(_SC_PAGESIZE)), 0u);
    EXPECT_EQ(plat::virtualBytesInUse(), before + size);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[size - 1], 0);
    std::memset(block, 0xAB, size);
    EXPECT_TRUE(plat::virtualFree(block, size));
    EXPECT_EQ(plat::virtualBytesInUse(), before);
    EXPECT_FALSE(plat::virtualFree(nullptr, size));
    EXPECT_EQ(plat::virtualAlloc(0), nullptr);
}

TEST(PlatMemory, FailureSwitchAllowsABudgetThenFailsEveryAllocation)
{
    {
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
