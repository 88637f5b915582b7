#include <gtest/gtest.h>

#include <functional>

#include "PixMapARGB32.h"
#include "SubPixChannel.h"

// The alpha view has no size of its own: after every size change of its map
// it answers the map's size, also when used as the BasePixMap it derives from.
TEST(SubPixChannel, AnswersItsMapsSizeThroughEveryInterface)
{
    PixMapARGB32 map(GSize(5, 3));
    PixMapARGB32SubPixChannel* view = map.channel(3);
    ASSERT_NE(view, nullptr);
    PixMapARGB32SubPixChannel red(map, 2);
    const struct {
        const char* name;
        std::function<bool(PixMapARGB32&)> change;
        GSize size;
    } steps[] = {
        {"crop", [](PixMapARGB32& m) { return m.crop(ClipRect(1, 0, 4, 2)); }, GSize(3, 2)},
        {"canvas", [](PixMapARGB32& m) { return m.resizeCanvas(GSize(7, 4), 4, GColor()); }, GSize(7, 4)},
        {"quarter turn", [](PixMapARGB32& m) { return m.rotate90(); }, GSize(4, 7)},
        {"turn clockwise", [](PixMapARGB32& m) { return m.rotateClockwise(); }, GSize(7, 4)},
        // The bounding box truncates the turned half height 3.5 on both sides.
        {"free rotation", [](PixMapARGB32& m) { return m.rotate(false, 1.5707963267948966, 0, 100, GColor()); },
         GSize(4, 6)},
        {"set size", [](PixMapARGB32& m) { return m.setSize(GSize(2, 9)); }, GSize(2, 9)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change(map));
        for (const PixMapARGB32SubPixChannel* v : {static_cast<const PixMapARGB32SubPixChannel*>(view),
                                                   static_cast<const PixMapARGB32SubPixChannel*>(&red)}) {
            const BasePixMap& base = *v;
            EXPECT_EQ(v->size(), step.size);
            EXPECT_EQ(base.size(), step.size);
            EXPECT_EQ(base.width(), step.size.width);
            EXPECT_EQ(base.height(), step.size.height);
        }
    }
}
