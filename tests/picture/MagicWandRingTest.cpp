#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "MagicWandRing_p.h"

namespace {

TEST(MagicWandRing, KeepsFirstInFirstOutWhileGrowingInPlace)
{
    // Random runs of pushes and pops against a deque, the block exactly as
    // large as all the pushes, the ring starting at a few entries so that it
    // doubles with its head at every position.
    std::mt19937 random(15);
    for (int64_t firstSize : {1, 3, 8}) {
        const int64_t capacity = 5000;
        std::vector<WandQueueEntry> block(std::size_t(capacity), WandQueueEntry{-1, -1});
        WandRing ring(block.data(), capacity, firstSize);
        std::deque<WandQueueEntry> expected;
        int32_t pushed = 0;
        while (pushed < capacity || !expected.empty()) {
            const int run = int(random() % 9);
            for (int k = 0; k < run && pushed < capacity; ++k, ++pushed) {
                ring.push(WandQueueEntry{pushed, -pushed});
                expected.push_back(WandQueueEntry{pushed, -pushed});
            }
            for (int k = int(random() % 7); k > 0 && !expected.empty(); --k) {
                ASSERT_FALSE(ring.empty());
                const WandQueueEntry got = ring.pop();
                ASSERT_EQ(got.x, expected.front().x) << "first size " << firstSize;
                ASSERT_EQ(got.y, expected.front().y);
                expected.pop_front();
            }
        }
        EXPECT_TRUE(ring.empty());
    }
}

}  // namespace
