// Every effect the factory makes gives the same bytes on 1, 2, 3 and 8
// threads: defaults on the whole picture, defaults through a rectangle and
// the mask into a target that starts as another picture, and preset 0. The
// picture is taller than the test pictures, so that every thread count cuts
// it into bands of several rows.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EffectSrv.h"
#include "FxAttach.h"
#include "FxPictures.h"
#include "FxTable.h"
#include "GParallel.h"

namespace {

using namespace fxtest;

constexpr int kWide = 61, kTall = 73;

// The test picture repeated, every repetition's colours moved a little.
std::unique_ptr<PixMapARGB32> tallPicture(uint32_t shift)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(kWide, kTall));
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x) {
            // The factor 3 gives each repetition its own number, since x / kW runs only from 0 to
            // 2 here: pixel (50, 20) gets 2 + 3 * 1 = 5. Without it, repetitions would share
            // colours, and a row read from the wrong band could go unnoticed.
            const uint32_t tile = uint32_t(x / kW + 3 * (y / kH)) * 0x0B1D07u + shift;
            const uint32_t c = pictureColour(x % kW, y % kH);
            // The sum is cut to 24 bits so that a carry out of red cannot reach alpha, which stays
            // that of the small picture.
            map->argb()[y * kWide + x] = (c & 0xFF000000u) | ((c + tile) & 0xFFFFFFu);
        }
    return map;
}

std::unique_ptr<PixChannel> tallMask()
{
    auto m = std::make_unique<PixChannel>(GSize(kWide, kTall));
    // The mask pattern is a formula in x and y, so it simply runs on past the small picture's
    // size.
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x)
            m->pixels()[y * kWide + x] = maskValue(x, y);
    return m;
}

struct Result {
    bool ok;
    std::vector<uint8_t> bytes;
};

TEST(FxThreads, EveryEffectGivesTheSameBytesOnAnyNumberOfThreads)
{
    std::size_t count = 0;
    const GH::EffectClass* classes = fx::effectClasses(count);
    GH::EffectSrv srv("/", classes, count);
    auto src = tallPicture(0);
    auto other = tallPicture(0x303030u);
    CloneSource cloneSource(*other);
    auto m = tallMask();
    const std::vector<int> ids = madeIds(srv);

    for (int id : ids) {
        struct Case {
            const char* name;
            int preset;
            bool masked;
        };
        const Case cases[] = {{"whole", -1, false}, {"masked", -1, true}, {"preset0", 0, false}};
        for (const Case& c : cases) {
            // Each run makes its own effect and target, so nothing written by one run is the
            // starting point of the next. The thread count holds until the lambda returns.
            auto runOn = [&](int threads) {
                gh::ScopedThreadCount scoped(threads);
                std::unique_ptr<GH::Effect> effect(srv.createEffect(EffectId(id), c.preset));
                cloneSource.attach(*effect);
                attachPainterlyMaps(*effect);
                auto target = c.masked ? tallPicture(0x303030u) : tallPicture(0);
                const ClipRect rect = c.masked ? ClipRect(3, 2, kWide - 5, kTall - 4) : ClipRect(0, 0, kWide, kTall);
                Result run;
                run.ok = effect->apply(rect, *target, *src, c.masked ? m.get() : nullptr);
                effect->endProgress();
                // The whole target is kept, not just the rectangle, so a write outside it on some
                // thread count also shows.
                run.bytes.assign(target->pixels(), target->pixels() + std::size_t(kWide) * kTall * 4);
                return run;
            };
            const Result one = runOn(1);
            for (int threads : {2, 3, 8}) {
                const Result many = runOn(threads);
                // Success itself is not demanded: an effect that returns false on one thread must
                // do so on the others too.
                EXPECT_EQ(many.ok, one.ok) << "effect " << id << " " << c.name << " on " << threads << " threads";
                if (many.bytes != one.bytes) {
                    std::size_t i = 0;
                    // This needs no bound, because both vectors have the same size and are known
                    // to differ.
                    while (many.bytes[i] == one.bytes[i])
                        ++i;
                    // Four bytes make a pixel: byte 1000 is pixel 250, reported as (6, 4).
                    ADD_FAILURE() << "effect " << id << " " << c.name << " on " << threads
                                  << " threads: first difference at pixel (" << i / 4 % kWide << ", "
                                  << i / 4 / kWide << ")";
                }
            }
        }
    }
    // An empty or very short list of ids would otherwise let the loop pass with little tested.
    EXPECT_GE(ids.size(), 9u);
}

}  // namespace
