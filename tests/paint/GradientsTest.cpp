/*
 * Exercises gradients from their stop lists up to the files they are kept in: blending between
 * stops, tables of 256 samples, the preview, loading and saving a folder, and editing. Many tests
 * build a gradient in memory with makeGradient() and release it into a store, which then owns it;
 * the folder tests lay out file bytes with fileBytes() and let the store read them. A store keeps
 * its gradients sorted by name, so an index is only good until the next add or remove.
 */
#include "Gradients.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "../support/ScratchDir.h"
#include "PixMapARGB32.h"
#include "PlatFile.h"
#include "PlatMessage.h"

namespace {

struct StopSpec {
    uint32_t position, midpoint, color, reserved;
};

std::unique_ptr<Gradient> makeGradient(std::initializer_list<StopSpec> stops, const char* name = "G")
{
    auto g = std::make_unique<Gradient>();
    g->setName(name);
    for (const StopSpec& s : stops)
        g->appendStop(new GradientStop{s.position, s.midpoint, s.color, s.reserved, nullptr});
    return g;
}

// A file is the four magic bytes, the stop count and 12 bytes for each stop, so two stops make 8 +
// 2 * 12 = 32 bytes. The count is passed apart from the stops so that a file can claim more or
// fewer than it holds.
std::string fileBytes(int32_t count, std::initializer_list<StopSpec> stops, const char* magic = "PGRD")
{
    std::string out(magic, 4);
    // Low byte first, whatever the byte order of the machine.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i));
    };
    put(uint32_t(count));
    for (const StopSpec& s : stops) {
        // The midpoint is the high half: position 0x100 with midpoint 0x8000 gives 0x80000100.
        put(s.midpoint << 16 | s.position);
        put(s.color);
        put(s.reserved);
    }
    return out;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Red sits in the low byte and blue in bits 16 to 23, the reverse of the pixels the preview draws.
const uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;

TEST(GradientsTest, ColorAtFollowsSegmentsMidpointsAndRange)
{
    auto one = makeGradient({{0x4000, 0x8000, 0x12345678, 0}});
    auto redBlue = makeGradient({{0, 0x8000, kRed, 0}, {0xFFFF, 0x8000, kBlue, 0}});
    auto quarter = makeGradient({{0, 0x4000, kRed, 0}, {0xFFFF, 0x8000, kBlue, 0}});
    auto edge = makeGradient({{0, 0x8000, kRed, 0}, {0x8000, 0x8000, kGreen, 0}, {0x8000, 0x8000, kBlue, 0}});
    auto ramp = makeGradient({{0, 0x8000, 0, 0}, {0xFFFF, 0x8000, 0xFFFFFFFF, 0}});
    // The rows agree with mapping pos to (pos - lo) * 0xFFFF / (hi - lo + 1), cut off: 255 in
    // 0..255 gives 255 * 65535 / 256 = 65279, and 65535 in 0..65535 gives 65534. So hi stops just
    // short of 0xFFFF, which is why the ramp ends at 0xFE. Blended channels are cut off as well:
    // halfway from red to blue both are 0x7F.
    struct Case {
        const Gradient* g;
        uint32_t lo, hi, pos, expected;
    } cases[] = {
        // Over 0..0xFFFE a position is itself along the gradient.
        {one.get(), 0, 0xFFFE, 0, 0x12345678},
        {one.get(), 0, 0xFFFE, 0xFFFE, 0x12345678},
        {redBlue.get(), 0, 0xFFFE, 0x8000, 0x007F007F},
        {redBlue.get(), 0, 0xFFFE, 0, kRed},
        {quarter.get(), 0, 0xFFFE, 0x4000, 0x007F007F},
        // The later of two stops at one position holds from there on.
        {edge.get(), 0, 0xFFFE, 0x7FFF, 0x0000FE00},
        {edge.get(), 0, 0xFFFE, 0x8000, kBlue},
        // 255 of 0..255 is 65,279: e = 65279, w = (65279 - 32768) * 32768 / 32767 + 32768 = 65313.
        {ramp.get(), 0, 255, 255, 0xFEFEFEFE},
        {ramp.get(), 5, 5, 9, 0},
        {ramp.get(), 10, 20, 3, 0},                        // below lo
        {ramp.get(), 0, 255, 0x80000000u, 0},              // a negative position is lo
        {ramp.get(), 0, 0xFFFF, 0x7FFFFFFFu, 0xFEFEFEFE},  // above hi: hi, which maps to 0xFFFE
        {ramp.get(), 7, 6, 7, 0},                          // hi below lo
        {nullptr, 0, 0xFFFF, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gradients::colorAt(c.g, c.lo, c.hi, c.pos), c.expected) << c.lo << ".." << c.hi << " at " << c.pos;
    EXPECT_EQ(Gradients::colorAt(ramp.get(), 0, 255, 255), Gradients::colorAt(ramp.get(), 0, 0xFFFE, 65279));
    // Ranges wider than 65,536 do not overflow.
    EXPECT_EQ(Gradients::colorAt(ramp.get(), 0, 0xFFFFFFFEu, 0x7FFFFFFF), 0x7F7F7F7Fu);
    const std::vector<uint32_t> table = Gradients::sample256(ramp.get());
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[255], 0xFEFEFEFEu);  // 255 * 257 = 0xFFFF maps to 0xFFFE
}

TEST(GradientsTest, SamplesForTheEffectsAreColorAtOfEvery257th)
{
    // A null source makes an empty store, so the gradient added next has index 0.
    Gradients store(static_cast<const Gradients*>(nullptr));
    store.add(makeGradient({{0x9000, 0x2000, kRed, 0}, {0x1000, 0x8000, kGreen, 0}, {0xC000, 0xF000, 0x80FF0000, 0},
                            {0xFFFF, 0xFFFF, 0xFF000000, 0}})
                  .release());
    uint32_t samples[256];
    ASSERT_TRUE(store.sample(0, samples));
    // The expected values come from the stored gradient itself. The factor 257 spreads 0..255 over
    // the full range, as 255 * 257 = 65535.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(samples[i], Gradients::colorAt(store.at(0), 0, 0xFFFF, i * 257)) << i;
    // No gradient there: the samples stay.
    samples[3] = 0x12345678;
    EXPECT_FALSE(store.sample(1, samples));
    EXPECT_FALSE(store.sample(-1, samples));
    EXPECT_EQ(samples[3], 0x12345678u);
}

TEST(GradientsTest, PreviewIsColumnsOverCheckerboard)
{
    Gradients store(static_cast<const Gradients*>(nullptr));
    store.add(makeGradient({{0, 0x8000, 0xFF0000FF, 0}}, "clear").release());
    store.add(makeGradient({{0, 0x8000, 0x80204060, 0}}, "half").release());
    uint8_t gamma[768];
    // Inverted tables make a lookup visible: a checker value of 136 sent through them would come
    // out as 119.
    for (int i = 0; i < 768; ++i)
        gamma[i] = uint8_t(255 - (i & 0xFF));
    // Twelve rows are not a multiple of the 8-pixel cells, so counting from the bottom differs
    // from counting from the top: the top left pixel is in the second row of cells and gets 255,
    // not 136.
    PixMapARGB32 map(GSize(20, 12));
    store.draw(0, map, gamma);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const int j = 11 - y;  // rows counted from the bottom
            const uint32_t k = ((x / 8) ^ (j / 8)) & 1 ? 255 : 136;
            ASSERT_EQ(map.argb()[y * 20 + x], 0xFF000000u | k << 16 | k << 8 | k) << x << "," << y;
        }
    store.draw(1, map, gamma);
    // Colour through the gamma tables, the checker as it is: red 0x60 -> 0x9F.
    const uint32_t t = 0x80;
    // The colour's top byte, 0x80, is the share of the checker. Red at the bottom left is (159 *
    // 127 + 136 * 128) / 255 = 147.
    auto mix = [&](uint32_t v, uint32_t k) { return (v * (255 - t) + k * t) / 255; };
    EXPECT_EQ(map.argb()[11 * 20], 0xFF000000u | mix(0x9F, 136) << 16 | mix(0xBF, 136) << 8 | mix(0xDF, 136));
    // An index without a gradient leaves the map alone.
    const uint32_t before = map.argb()[0];
    store.draw(2, map, gamma);
    EXPECT_EQ(map.argb()[0], before);
}

TEST(GradientsTest, FolderLoadsSortsAndSkipsBrokenFiles)
{
    ghtest::ScratchDir dir;
    const std::string good = fileBytes(2, {{0, 0x8000, kRed, 7}, {0xFFFF, 0x8000, kBlue, 0}});
    dir.write("Sky.pgr", good);
    dir.write("b.pgr", good);
    dir.write("A.pgr", good);
    dir.write("c.pgr", good);
    // Longer than a name may be; it still loads, under its first 63 characters.
    dir.write(std::string(70, 'x') + ".pgr", good);
    dir.write(".hidden.pgr", good);
    // From here on each file breaks one rule: no stops, a negative count, three stops claimed but
    // two held, a wrong fourth magic byte, an end inside the magic, and another extension.
    dir.write("zero.pgr", fileBytes(0, {}));
    dir.write("negative.pgr", fileBytes(-1, {{0, 0, 0, 0}}));
    dir.write("short.pgr", fileBytes(3, {{0, 0, 0, 0}, {1, 0, 0, 0}}));
    dir.write("magic.pgr", fileBytes(1, {{0, 0, 0, 0}}, "PGRX"));
    dir.write("tiny.pgr", "PGR");
    dir.write("notes.txt", good);
    Gradients store(dir.path());
    ASSERT_EQ(store.count(), 5);
    const char* order[] = {"A", "b", "c", "Sky"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store.at(i)->name(), order[i]);
    EXPECT_EQ(store.at(4)->name(), std::string(63, 'x'));
    EXPECT_EQ(store.at(0)->stops->reserved, 7u);
    EXPECT_FALSE(store.at(0)->modified);
    EXPECT_EQ(store.indexOf(store.at(3)), 3);
    // A gradient that is not in the store gets the count, one past the last index, and at()
    // answers null for that index.
    EXPECT_EQ(store.indexOf(nullptr), 5);
    EXPECT_EQ(store.at(5), nullptr);

    // Without a folder the store still holds one gradient, flagged modified although nobody has
    // edited it.
    Gradients empty(dir / "missing");
    ASSERT_EQ(empty.count(), 1);
    EXPECT_EQ(empty.at(0)->name(), "Default");
    EXPECT_TRUE(empty.at(0)->modified);
    EXPECT_EQ(Gradients::colorAt(empty.at(0), 0, 0xFFFF, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Gradients::colorAt(empty.at(0), 0, 0xFFFF, 0xFFFF), 0u);
}

TEST(GradientsTest, NameSortIsStableAndCaseBlind)
{
    Gradients store(static_cast<const Gradients*>(nullptr));
    Gradient* first = makeGradient({{0, 0, 0, 0}}, "Same").release();
    Gradient* second = makeGradient({{0, 0, 0, 0}}, "same").release();
    store.add(first);
    store.add(makeGradient({{0, 0, 0, 0}}, "_").release());  // '_' (0x5F) sorts before the lower-cased letters
    store.add(second);
    store.add(makeGradient({{0, 0, 0, 0}}, "Sam").release());
    ASSERT_EQ(store.count(), 4);
    EXPECT_EQ(store.at(0)->name(), "_");
    EXPECT_EQ(store.at(1)->name(), "Sam");
    EXPECT_EQ(store.at(2), first);
    EXPECT_EQ(store.at(3), second);
    // removeAt() hands the gradient to the caller, who must delete it; past the end it returns
    // null.
    std::unique_ptr<Gradient> removed(store.removeAt(1));
    EXPECT_EQ(removed->name(), "Sam");
    EXPECT_EQ(store.removeAt(3), nullptr);

    Gradients copy(&store);
    ASSERT_EQ(copy.count(), 3);
    EXPECT_NE(copy.at(1), first);
    EXPECT_EQ(copy.at(1)->name(), "Same");
}

TEST(GradientsTest, SaveWritesBesideAndRenames)
{
    ghtest::ScratchDir dir;
    dir.write("Out.pgr", fileBytes(3, {{0xFFFF, 0x1234, kRed, 0xDEADBEEF}, {0, 0x8000, kGreen, 1}, {0x100, 0, kBlue, 2}}));
    Gradients store(dir.path());
    Gradient* g = store.at(0);
    // Out of order as stored, and written back byte for byte.
    EXPECT_EQ(g->stops->position, 0xFFFFu);
    // Nothing was edited, so the flag is set by hand to make saveModified() write the file.
    g->modified = true;
    ASSERT_TRUE(store.saveModified());
    EXPECT_FALSE(g->modified);
    EXPECT_EQ(readAll(dir / "Out.pgr"),
              fileBytes(3, {{0xFFFF, 0x1234, kRed, 0xDEADBEEF}, {0, 0x8000, kGreen, 1}, {0x100, 0, kBlue, 2}}));

    // A failing write keeps the old file and the modified flag.
    const std::string before = readAll(dir / "Out.pgr");
    // Two stops are left, a file of 32 bytes, and the budgets below are all smaller than that, so
    // no save can complete.
    Gradients::removeStop(g, g->stops);
    for (int64_t budget : {0, 5, 20}) {
        plat::ScopedWriteFailure failure(budget);
        EXPECT_FALSE(store.save(g));
        EXPECT_TRUE(g->modified);
    }
    EXPECT_EQ(readAll(dir / "Out.pgr"), before);
    // A single entry in the folder means that no half-written file stayed beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Names that would leave the folder or name no file are refused.
    for (const char* name : {"a/b", ".", "..", ""}) {
        g->setName(name);
        EXPECT_FALSE(store.save(g)) << name;
        EXPECT_TRUE(g->modified);
    }

    // A folder that is gone: the message names the path.
    plat::RecordingMessageSink sink;
    // The sink is a local, so the old one has to go back before the test returns.
    plat::MessageSink* old = plat::setMessageSink(&sink);
    Gradients lost(dir / "gone");
    Gradient* d = lost.at(0);
    EXPECT_FALSE(lost.save(d));
    plat::setMessageSink(old);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Kann Datei " + dir.path() + "/gone/Default.pgr nicht öffnen.");
    EXPECT_TRUE(d->modified);
}

TEST(GradientsTest, EditingKeepsTheLook)
{
    Gradients store(static_cast<const Gradients*>(nullptr));
    store.add(makeGradient({{0x1000, 0x8000, kRed, 0}, {0xF000, 0x4000, kBlue, 0}}, "e").release());
    Gradient* g = store.at(0);
    const uint32_t shown = Gradients::colorAt(g, 0, 0xFFFE, 0x5000);
    // Stops are now at 0x1000, 0x5000 and 0xF000; the new one takes the colour the gradient
    // already had there.
    ASSERT_TRUE(Gradients::addStop(g, Gradients::segmentAt(g, 0x5000), 0x5000));
    EXPECT_EQ(Gradients::stopCount(g), 3);
    EXPECT_EQ(g->selectedStop, Gradients::stopAt(g, 1));
    EXPECT_EQ(g->selectedStop->color, shown);
    EXPECT_EQ(Gradients::colorAt(g, 0, 0xFFFE, 0x5000), shown);
    EXPECT_TRUE(g->modified);
    // Before the first stop: the first moves there and a copy keeps its place.
    ASSERT_TRUE(Gradients::addStop(g, g->stops, 0x0800));
    EXPECT_EQ(g->stops->position, 0x0800u);
    EXPECT_EQ(Gradients::stopAt(g, 1)->position, 0x1000u);
    EXPECT_FALSE(Gradients::addStop(g, Gradients::stopAt(g, 2), 0x4000));  // before a later stop
    EXPECT_FALSE(Gradients::addStop(g, g->stops, 0x0800));                 // on a stop

    // Select near, move past a neighbour: the list is sorted again and the
    // selection follows the stop.
    EXPECT_TRUE(store.selectStopNear(0, 0x5000 + 799));
    GradientStop* moving = g->selectedStop;
    ASSERT_EQ(moving, Gradients::stopAt(g, 2));
    store.moveSelectedStop(0, 0x0100);
    EXPECT_EQ(g->stops, moving);
    EXPECT_EQ(g->selectedStop, moving);
    // The stops are now at 0x0100, 0x0800, 0x1000 and 0xF000. The nearest is 0x2000 away, too far,
    // and a miss clears the selection, whereas 799 was near enough above.
    EXPECT_TRUE(store.selectStopNear(0, 0x3000));
    EXPECT_EQ(g->selectedStop, nullptr);

    // Midpoints.
    Gradients::sortStops(g);
    ASSERT_TRUE(store.selectMidpointNear(0, 0x0100 + (0x0800 - 0x0100) / 2));
    ASSERT_EQ(g->selectedMidpoint, g->stops);
    // A midpoint is stored as a share of its segment: 448 of 1792 gives 448 * 65535 / 1792 =
    // 16383. A place before the segment gives 0.
    store.setSelectedMidpoint(0, 0x0100 + (0x0800 - 0x0100) / 4);
    EXPECT_EQ(g->stops->midpoint, uint32_t((0x0800 - 0x0100) / 4) * 0xFFFF / (0x0800 - 0x0100));
    store.setSelectedMidpoint(0, 0);
    EXPECT_EQ(g->stops->midpoint, 0u);
    EXPECT_FALSE(store.selectMidpointNear(0, 0xFF00));  // the last stop's segment
    EXPECT_FALSE(store.selectStopNear(1, 0));

    // Removing: the predecessor's midpoint goes to the middle; the only stop stays.
    GradientStop* second = Gradients::stopAt(g, 1);
    // Selected first, so that the removal also has to clear the pointer to the stop that goes
    // away.
    g->selectedStop = second;
    ASSERT_TRUE(Gradients::removeStop(g, second));
    EXPECT_EQ(g->selectedStop, nullptr);
    EXPECT_EQ(g->stops->midpoint, 0x7FFFu);
    // Ends because removeStop() refuses to take the only stop left.
    while (Gradients::removeStop(g, g->stops)) {
    }
    EXPECT_EQ(Gradients::stopCount(g), 1);
    EXPECT_EQ(Gradients::previousStop(g, g->stops), nullptr);
}

TEST(GradientsTest, SortStopsKeepsEqualPositionsInOrder)
{
    // The colours 1 to 4 mark the original order. The two stops at position 5 carry 1 and 3 and
    // must stay that way round.
    auto g = makeGradient({{5, 0, 1, 0}, {3, 0, 2, 0}, {5, 0, 3, 0}, {1, 0, 4, 0}});
    Gradients::sortStops(g.get());
    uint32_t colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = Gradients::stopAt(g.get(), i)->color;
    EXPECT_EQ(colors[0], 4u);
    EXPECT_EQ(colors[1], 2u);
    EXPECT_EQ(colors[2], 1u);
    EXPECT_EQ(colors[3], 3u);
}

}  // namespace
