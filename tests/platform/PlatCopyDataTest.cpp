/*
 * Checks where a WM_COPYDATA send ends up. An installed recorder catches it; without one it goes
 * to the target window's procedure, whose answer comes back to the sender. Recorders nest: the
 * newest receives, and its end puts the previous one back.
 */
#include <gtest/gtest.h>

#include "PlatCopyData.h"
#include "PlatMessageQueue.h"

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
            // Only the first send counts, as target 0 is dropped before it is recorded.
            ASSERT_EQ(inner.messages().size(), 1u);
            EXPECT_EQ(inner.messages()[0].target, 5u);
            EXPECT_EQ(inner.messages()[0].sender, 6u);
            EXPECT_EQ(inner.messages()[0].dwData, 9u);
            EXPECT_EQ(inner.messages()[0].payload, std::vector<uint8_t>({1, 2, 3}));
        }
        // The inner recorder is gone, so this reaches the outer one, which saw none of the earlier
        // sends.
        plat::sendCopyData(7, 6, COPYDATASTRUCT{4, 0, nullptr});
        ASSERT_EQ(outer.messages().size(), 1u);
        EXPECT_TRUE(outer.messages()[0].payload.empty());
    }
}

namespace {

std::vector<uint8_t> g_delivered;

LRESULT copyDataProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const uint8_t*>(data->lpData);
        g_delivered.assign(bytes, bytes + data->cbData);
        // Mixes in dwData and the sender, so the caller can tell that both arrived: 40 + 1 + 1 =
        // 42.
        return LRESULT(40 + data->dwData + wParam);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(PlatCopyData, WithoutAReceiverTheWindowGetsTheSend)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = copyDataProc;
    wc.lpszClassName = "CopyDataWindow";
    RegisterClassExA(&wc);
    const HWND window = CreateWindowExA(0, "CopyDataWindow", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    const uint8_t bytes[3] = {7, 8, 9};
    EXPECT_EQ(plat::sendCopyData(window, 1, COPYDATASTRUCT{1, 3, bytes}), 42) << "the procedure's answer";
    EXPECT_EQ(g_delivered, std::vector<uint8_t>({7, 8, 9}));
    {
        plat::CopyDataRecorder recorder;
        // The recorder answers 1 itself; the procedure would have given 40 + 5 + 1 = 46.
        EXPECT_EQ(plat::sendCopyData(window, 1, COPYDATASTRUCT{5, 3, bytes}), 1);
        EXPECT_EQ(recorder.messages().size(), 1u);
    }
    EXPECT_EQ(plat::sendCopyData(window + 1, 1, COPYDATASTRUCT{1, 3, bytes}), 0) << "no such window";
    DestroyWindow(window);
}
