// The picture window's menus and drops reaching the real main window: the
// zoom menu runs the main window's zoom commands on the window, the keypad
// sign writes the status bar, and a layer block dropped on the window it
// came from adds nothing while another window takes a copy.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "MainWindowTest.h"
#include "GcSimple.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PlatGlobalMemory.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "ScratchDir.h"
#include "UpdateClient.h"
#include "SkinFormEnv.h"
#include "VclApplication.h"
#include "VclMenu.h"

namespace {

class PicFrameInputOnTheMainWindow : public coretest::MainWindowTest {
protected:
    // Opens the zoom menu and chooses the item with that index.
    void chooseZoomItem(TPicFrame* frame, int index)
    {
        plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
            const TMenuItem* item = frame->zoomMenu()->GetItems()->GetItem(index);
            plat::scheduleModalAnswer(loop, {plat::ModalAction::pick(item->GetCommand())});
        });
        frame->showZoomMenu(GPoint(10, 10));
        Application->ProcessMessages();
        plat::setModalHook(std::move(previous));
    }
};

TEST_F(PicFrameInputOnTheMainWindow, TheZoomMenuRunsTheMainWindowsZoomCommands)
{
    TPicFrame* frame = openPicture(300, 200);
    ASSERT_NE(frame, nullptr);
    ASSERT_DOUBLE_EQ(frame->getZoom(), 1.0);
    const struct {
        int item;
        double zoom;
    } steps[] = {{2, 2.0}, {2, 3.0}, {3, 2.0}, {1, 1.0}, {3, 0.5}};
    for (const auto& s : steps) {
        chooseZoomItem(frame, s.item);
        EXPECT_DOUBLE_EQ(frame->getZoom(), s.zoom) << "item " << s.item;
    }
}

TEST_F(PicFrameInputOnTheMainWindow, ALayerDroppedOnItsOwnWindowAddsNothing)
{
    // The first picture fills its window, so the drop point lies on it.
    TPicFrame* first = openPicture(900, 700);
    TPicFrame* second = openPicture(50, 40);
    ASSERT_TRUE(first && second);
    GH::Picture* active = second->getPicture();
    auto* object = new GH::Object(GPoint(2, 2), GSize(6, 4), active);
    active->insertLayer(object, -1);
    ASSERT_TRUE(active->setActiveLayer(object->index()));
    const HGLOBAL block = form->clipboard->createLayerData(active);
    ASSERT_NE(block, 0u);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    const std::vector<uint8_t> data(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);

    // The drop point is a screen point; the layer is centred on its picture
    // point.
    second->dropData(1, data.data(), data.size(), second->clientToScreen(GPoint(20, 20)));
    EXPECT_EQ(active->layerCount(), 2);
    const GPoint at = first->clientToPicture(GPoint(20, 15));
    ASSERT_GE(at.x, 3);
    ASSERT_GE(at.y, 2);
    first->dropData(1, data.data(), data.size(), first->clientToScreen(GPoint(20, 15)));
    GH::Picture* other = first->getPicture();
    ASSERT_EQ(other->layerCount(), 2);
    EXPECT_EQ(other->layer(1)->position(), GPoint(at.x - 3, at.y - 2));
}

}  // namespace
