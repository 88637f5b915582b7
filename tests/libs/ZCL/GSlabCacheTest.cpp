#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GSlabCache.h"

namespace {

struct Record {
    Record* next;
    uint32_t index;
    int payload;
};

TEST(GSlabCache, SlabsDoubleFromTwoAndNumbersFindTheirRecords)
{
    GSlabCache<Record> cache;
    EXPECT_EQ(cache.total(), 0);
    EXPECT_EQ(cache.nextSlab(), 2);
    std::vector<Record*> taken;
    // Totals after each slab: 2, 6, 14, 30.
    const int totals[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
    for (int i = 0; i < 15; ++i) {
        taken.push_back(cache.alloc());
        EXPECT_EQ(cache.total(), totals[i]) << i;
        EXPECT_EQ(cache.freeCount(), totals[i] - i - 1) << i;
    }
    EXPECT_EQ(cache.nextSlab(), 32);
    EXPECT_EQ(cache.slabCount(), 4u);
    // Handed out in address order within a slab, numbered in order.
    std::set<uint32_t> numbers;
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i]->index, i);
        EXPECT_EQ(cache.at(taken[i]->index), taken[i]);
        numbers.insert(taken[i]->index);
    }
    EXPECT_EQ(taken[1], taken[0] + 1);
    EXPECT_EQ(taken[5], taken[2] + 3);
    EXPECT_EQ(numbers.size(), taken.size());
    for (uint32_t n = 0; n < 30; ++n)
        EXPECT_EQ(cache.at(n)->index, n);
}

TEST(GSlabCache, ReleasedRecordsAreReusedBeforeAnyNewSlab)
{
    GSlabCache<Record> cache;
    Record* a = cache.alloc();
    Record* b = cache.alloc();
    cache.release(a);
    cache.release(b);
    EXPECT_EQ(cache.freeCount(), 2);
    EXPECT_EQ(cache.alloc(), b);  // last released comes first
    EXPECT_EQ(cache.alloc(), a);
    EXPECT_EQ(cache.total(), 2);
    // The third record starts the second slab; the old list head (none) ends it.
    Record* c = cache.alloc();
    EXPECT_EQ(c->index, 2u);
    EXPECT_EQ(cache.total(), 6);
    EXPECT_EQ(cache.freeCount(), 3);
}

}  // namespace
