/*
 * Exercises the global memory calls through their handles: block sizes, lock counts, refused
 * handles, empty blocks and forced failure. The first test compares the live block count with one
 * taken at its start, so blocks held elsewhere don't matter. Tests free what they allocate, as the
 * count is shared state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PlatGlobalMemory.h"

TEST(PlatGlobalMemory, BlockKeepsItsSizeAndBytesUntilFreed)
{
    std::size_t before = plat::globalMemoryBlockCount();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 5u);
    EXPECT_EQ(plat::globalMemoryBlockCount(), before + 1);

    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    std::memcpy(bytes, "abcde", 5);
    // A second lock answers the same address; the block stays locked until
    // both locks are taken back.
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_EQ(GlobalUnlock(block), TRUE);
    // Two locks are held, so the first unlock leaves a count of 1 and answers TRUE. The second
    // reaches 0 and answers FALSE, which here means unlocked, not failed.
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "abcde", 5), 0);
    GlobalUnlock(block);

    EXPECT_EQ(GlobalFree(block), 0u);
    EXPECT_EQ(plat::globalMemoryBlockCount(), before);
}

TEST(PlatGlobalMemory, StaleAndNullHandlesAreRefused)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_EQ(GlobalFree(block), 0u);
    HGLOBAL next = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(next, block) << "a freed handle is not handed out again";
    // GlobalFree answers 0 on success and the handle itself on refusal, so for the null handle
    // both answers look alike.
    for (HGLOBAL bad : {HGLOBAL{0}, block}) {
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GlobalUnlock(bad), FALSE);
        EXPECT_EQ(GlobalFree(bad), bad);
    }
    GlobalFree(next);
}

TEST(PlatGlobalMemory, ZeroSizedBlockCanBeLocked)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(PlatGlobalMemory, FailureScopeMakesEveryAllocationFail)
{
    {
        // The inner braces end this object before the last allocation, which has to succeed again.
        plat::ScopedGlobalAllocFailure failing;
        EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), 0u);
        EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), 0u);
    }
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 1);
    EXPECT_NE(block, 0u);
    GlobalFree(block);
}
