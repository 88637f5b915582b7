#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "Layer.h"
#include "LiveWire.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatEventLoop.h"

namespace {

using Fill = std::function<uint32_t(int x, int y)>;

std::unique_ptr<GH::Picture> picture(int w, int h, const Fill& fill)
{
    std::unique_ptr<GH::Picture> p(new GH::Picture(GSize(w, h)));
    uint32_t* argb = p->background()->image()->argb();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb[y * w + x] = fill(x, y);
    return p;
}

uint32_t grey(int v)
{
    return 0xFF000000u | uint32_t(v) * 0x010101u;
}

uint32_t discFill(int x, int y)
{
    const double dx = x - 64.0, dy = y - 64.0;
    return grey(dx * dx + dy * dy <= 40.0 * 40.0 ? 255 : 0);
}

// Every step of the path goes to one of the 8 neighbours.
void expectConnected(const GPolygon& path)
{
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_LE(std::abs(path[i].x - path[i - 1].x), 1) << i;
        EXPECT_LE(std::abs(path[i].y - path[i - 1].y), 1) << i;
        EXPECT_NE(path[i], path[i - 1]) << i;
    }
}

TEST(LiveWire, WorkedCases)
{
    auto uniform = picture(40, 30, [](int, int) { return grey(128); });
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*uniform));

    // A path from a point to itself is that point.
    auto same = wire.pathBetween(GPoint(3, 4), GPoint(3, 4));
    ASSERT_TRUE(same);
    ASSERT_EQ(same->points->size(), 1u);
    EXPECT_EQ((*same->points)[0], GPoint(3, 4));
    EXPECT_FALSE(same->fixed);

    // Flat ground: cost 255, no edge direction, so both acos terms are pi/2.
    for (int k = 0; k < 8; ++k) {
        const GPoint q(3 + LiveWire::kDx[k], 4 + LiveWire::kDy[k]);
        EXPECT_EQ(wire.cell(q).cost, 255);
        EXPECT_EQ(wire.linkCost(GPoint(3, 4), q), (k & 1) ? 162 : 229) << k;
    }

    // Totals far past 255: straight steps where they must be, diagonals
    // otherwise; the cheapest total is 229 a diagonal and 162 a straight step.
    auto longPath = wire.pathBetween(GPoint(0, 0), GPoint(39, 20));
    ASSERT_TRUE(longPath);
    const GPolygon& pts = *longPath->points;
    ASSERT_EQ(pts.size(), 40u);
    EXPECT_EQ(pts.front(), GPoint(0, 0));
    EXPECT_EQ(pts.back(), GPoint(39, 20));
    expectConnected(pts);
    int total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        total += wire.linkCost(pts[i - 1], pts[i]);
    EXPECT_EQ(total, 20 * 229 + 19 * 162);

    // Outside points are refused; the seed-less calls answer none.
    EXPECT_FALSE(wire.pathBetween(GPoint(-1, 0), GPoint(1, 1)));
    EXPECT_FALSE(wire.pathBetween(GPoint(0, 0), GPoint(40, 1)));
    LiveWire fresh;
    ASSERT_TRUE(fresh.attach(*uniform));
    EXPECT_FALSE(fresh.moveTo(GPoint(1, 1)));
    EXPECT_FALSE(fresh.currentPath());
    EXPECT_FALSE(fresh.resume());
    fresh.setSeed(GPoint(40, 0));
    EXPECT_FALSE(fresh.isActive());
    LiveWire unattached;
    EXPECT_FALSE(unattached.pathBetween(GPoint(0, 0), GPoint(0, 0)));
    EXPECT_FALSE(unattached.currentPath());
}

TEST(LiveWire, StrongestChannelWithRedWinningTies)
{
    // Red steps up left to right, blue (and in the second case green) top to
    // bottom, each by 255: at the pixel (1, 1) all strengths are 4 * 255.
    struct Case {
        int greenStep;
        int gx, gy;
    };
    for (const Case& c : {Case{0, 127, 0}, Case{255, 127, 0}}) {
        auto p = picture(3, 3, [&](int x, int y) {
            const uint32_t r = x >= 1 ? 255 : 0;
            const uint32_t b = y >= 1 ? 0 : 255;
            const uint32_t g = y >= 1 ? 0 : uint32_t(c.greenStep);
            return 0xFF000000u | r << 16 | g << 8 | b;
        });
        LiveWire wire;
        ASSERT_TRUE(wire.attach(*p));
        wire.pathBetween(GPoint(1, 1), GPoint(1, 1));
        EXPECT_EQ(wire.cell(GPoint(1, 1)).gx, c.gx);
        EXPECT_EQ(wire.cell(GPoint(1, 1)).gy, c.gy);
        EXPECT_EQ(wire.cell(GPoint(1, 1)).cost, 0);
    }
    // A strictly stronger later channel replaces red: blue's (0, 4 * 255).
    auto p = picture(3, 3, [](int x, int y) {
        const uint32_t r = x >= 1 ? 100 : 0;
        const uint32_t b = y >= 1 ? 0 : 255;
        return 0xFF000000u | r << 16 | b;
    });
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*p));
    wire.pathBetween(GPoint(1, 1), GPoint(1, 1));
    EXPECT_EQ(wire.cell(GPoint(1, 1)).gx, 0);
    EXPECT_EQ(wire.cell(GPoint(1, 1)).gy, 127);
}

TEST(LiveWire, FindsTheCheapestPathsOverANoisyPicture)
{
    // A plain Dijkstra over the same link costs, with full integers.
    uint32_t state = 12345;
    auto noisy = picture(37, 29, [&](int, int) {
        state = state * 1103515245u + 12345u;
        return 0xFF000000u | (state >> 8 & 0xFFFFFFu);
    });
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*noisy));
    const GPoint seed(5, 7);
    wire.setInputQuery([] { return false; });
    wire.setSeed(seed);  // the whole picture, every gradient computed
    EXPECT_EQ(wire.remaining(), 0);
    const int w = 37, h = 29;
    std::vector<long> dist(size_t(w * h), -1);
    using Entry = std::pair<long, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    queue.push({0, seed.y * w + seed.x});
    while (!queue.empty()) {
        const Entry e = queue.top();
        queue.pop();
        if (dist[size_t(e.second)] >= 0)
            continue;
        dist[size_t(e.second)] = e.first;
        const GPoint p(e.second % w, e.second / w);
        for (int k = 0; k < 8; ++k) {
            const GPoint q(p.x + LiveWire::kDx[k], p.y + LiveWire::kDy[k]);
            if (wire.contains(q) && dist[size_t(q.y * w + q.x)] < 0)
                queue.push({e.first + wire.linkCost(p, q), q.y * w + q.x});
        }
    }
    for (const GPoint target : {GPoint(36, 28), GPoint(0, 0), GPoint(20, 3), GPoint(5, 8)}) {
        auto path = wire.moveTo(target);
        ASSERT_TRUE(path);
        const GPolygon& pts = *path->points;
        EXPECT_EQ(pts.front(), seed);
        EXPECT_EQ(pts.back(), target);
        expectConnected(pts);
        long total = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            total += wire.linkCost(pts[i - 1], pts[i]);
        EXPECT_EQ(total, dist[size_t(target.y * w + target.x)]) << target.x << "," << target.y;
    }
}

TEST(LiveWire, PathAlongADiscRimStaysOnTheRim)
{
    auto disc = picture(128, 128, discFill);
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*disc));
    auto path = wire.pathBetween(GPoint(104, 64), GPoint(64, 104));
    ASSERT_TRUE(path);
    expectConnected(*path->points);
    for (const GPoint& p : *path->points) {
        const double r = std::hypot(p.x - 64.0, p.y - 64.0);
        EXPECT_NEAR(r, 40.0, 2.0) << p.x << "," << p.y;
    }
}

TEST(LiveWire, PathBetweenTheFeetOfABarGoesRoundItsTop)
{
    // A white bar from row 20 down to the picture's bottom edge.
    auto bar = picture(60, 60, [](int x, int y) { return grey(x >= 25 && x < 35 && y >= 20 ? 255 : 0); });
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*bar));
    // The very first search after attach already sees the edges.
    auto path = wire.pathBetween(GPoint(24, 59), GPoint(35, 59));
    ASSERT_TRUE(path);
    expectConnected(*path->points);
    int top = 59;
    for (const GPoint& p : *path->points) {
        top = std::min(top, p.y);
        EXPECT_FALSE(p.x > 25 && p.x < 34 && p.y > 21) << "through the bar at " << p.x << "," << p.y;
    }
    EXPECT_LE(top, 21);
}

TEST(LiveWire, InterruptedSearchResumesToTheSamePath)
{
    auto disc = picture(128, 128, discFill);  // 16384 pixels: looks at 16384, 12288, 8192, 4096, 0
    LiveWire reference;
    ASSERT_TRUE(reference.attach(*disc));
    auto expected = reference.pathBetween(GPoint(104, 64), GPoint(24, 64));
    ASSERT_TRUE(expected);

    for (int interrupts : {1, 3}) {
        LiveWire wire;
        ASSERT_TRUE(wire.attach(*disc));
        // Input queued on the thread's own loop for the first looks; each
        // stop dispatches it and carries on.
        plat::EventLoop& loop = plat::EventLoop::current();
        int looks = 0;
        wire.setInputQuery([&] {
            if (looks++ < interrupts)
                loop.queue(plat::EventLoop::Kind::Input, [] {});
            return loop.inputPending();
        });
        wire.setSeed(GPoint(104, 64));
        EXPECT_GT(wire.remaining(), 0) << interrupts;
        while (loop.dispatchOne()) {
        }
        std::unique_ptr<LiveWirePath> path = wire.moveTo(GPoint(24, 64));
        int stops = 1;
        while (!path) {
            while (loop.dispatchOne()) {
            }
            path = wire.resume();
            ASSERT_LT(++stops, 20);
        }
        EXPECT_EQ(stops, interrupts) << interrupts;
        EXPECT_EQ(*path->points, *expected->points) << interrupts;
    }
}

TEST(LiveWire, ElevenMovesToOnePointFixThePath)
{
    auto disc = picture(128, 128, discFill);
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*disc));
    wire.setInputQuery([] { return false; });
    wire.setSeed(GPoint(104, 64));
    auto full = wire.pathBetween(GPoint(104, 64), GPoint(64, 104));
    wire.setSeed(GPoint(104, 64));
    for (int i = 1; i <= 11; ++i) {
        auto path = wire.moveTo(GPoint(64, 104));
        ASSERT_TRUE(path);
        EXPECT_EQ(path->fixed, i == 11) << i;
        EXPECT_EQ(*path->points, *full->points) << i;
    }

    // The cut: eleven paths to a point short of the end, then one to the
    // end: the count jumps by 11 at that point, so the path is fixed there
    // and cut back to it.
    wire.setSeed(GPoint(104, 64));
    const GPolygon& pts = *full->points;
    ASSERT_GT(pts.size(), 10u);
    const GPoint near = pts[pts.size() - 4];
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(wire.moveTo(near)->fixed, i == 11) << i;
    auto cut = wire.moveTo(pts.back());
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->fixed);
    EXPECT_EQ(*cut->points, GPolygon(pts.begin(), pts.end() - 3));
}

TEST(LiveWire, GradientsLastUntilTheNextAttach)
{
    auto p = picture(20, 20, [](int, int) { return grey(0); });
    LiveWire wire;
    ASSERT_TRUE(wire.attach(*p));
    wire.pathBetween(GPoint(10, 10), GPoint(10, 10));
    EXPECT_EQ(wire.cell(GPoint(10, 10)).cost, 255);
    // A vertical edge through the pixel: strength 4 * 255, cost 0.
    uint32_t* argb = p->background()->image()->argb();
    for (int y = 0; y < 20; ++y)
        for (int x = 11; x < 20; ++x)
            argb[y * 20 + x] = grey(255);
    wire.pathBetween(GPoint(10, 10), GPoint(10, 10));
    EXPECT_EQ(wire.cell(GPoint(10, 10)).cost, 255);
    ASSERT_TRUE(wire.attach(*p));
    wire.pathBetween(GPoint(10, 10), GPoint(10, 10));
    EXPECT_EQ(wire.cell(GPoint(10, 10)).cost, 0);
    EXPECT_EQ(wire.cell(GPoint(10, 10)).gx, 127);
}

TEST(LiveWire, RefusesPicturesPastItsLimits)
{
    LiveWire wire;
    GH::Picture wide(GSize(65536, 1));
    EXPECT_FALSE(wire.attach(wide));
    EXPECT_FALSE(wire.isAttached());
    GH::Picture widest(GSize(65535, 1));
    EXPECT_TRUE(wire.attach(widest));
    EXPECT_FALSE(wire.attach(wide));  // the old grid goes as well
    EXPECT_FALSE(wire.isAttached());
}

}  // namespace
