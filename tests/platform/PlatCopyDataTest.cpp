#include <gtest/gtest.h>

#include "PlatCopyData.h"

TEST(PlatCopyData, RecorderKeepsEverySendAndRestoresThePreviousReceiver)
{
    const uint8_t bytes[3] = {1, 2, 3};
    plat::sendCopyData(5, 6, COPYDATASTRUCT{9, 3, bytes});  // nobody receives: nothing happens
    {
        plat::CopyDataRecorder outer;
        {
            plat::CopyDataRecorder inner;
            plat::sendCopyData(5, 6, COPYDATASTRUCT{9, 3, bytes});
            plat::sendCopyData(0, 6, COPYDATASTRUCT{9, 3, bytes});  // no window
            ASSERT_EQ(inner.messages().size(), 1u);
            EXPECT_EQ(inner.messages()[0].target, 5u);
            EXPECT_EQ(inner.messages()[0].sender, 6u);
            EXPECT_EQ(inner.messages()[0].dwData, 9u);
            EXPECT_EQ(inner.messages()[0].payload, std::vector<uint8_t>({1, 2, 3}));
        }
        plat::sendCopyData(7, 6, COPYDATASTRUCT{4, 0, nullptr});
        ASSERT_EQ(outer.messages().size(), 1u);
        EXPECT_TRUE(outer.messages()[0].payload.empty());
    }
}
