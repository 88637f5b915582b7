#pragma once
// The path finder of the magnetic lasso: the cheapest 8-connected pixel path
// from a seed to the pointer, where running along strong colour edges is
// cheap. A Dijkstra search over the pixels with integer link costs 1..255 in
// a ring of 256 buckets. It runs on the GUI thread, looks at the input queue
// every 4096 pixels when it may be interrupted, gives way as soon as input is
// pending and carries on later from where it stopped. A cooling count per
// pixel tells the lasso when the start of the path has been stable long
// enough to be fixed.
//
// Sizes: a node keeps 16-bit coordinates, so a side is at most 65535 pixels;
// the grid (9 bytes a pixel) is at most 1 GiB. attach refuses anything larger.

#include <cstdint>
#include <functional>
#include <memory>

#include "GGeometry.h"
#include "GSlabCache.h"

namespace GH {
class Picture;
}

// One pixel of the search grid, 9 bytes.
#pragma pack(push, 1)
struct LiveWireCell {
    // Number of the pixel's node in the node cache while it is queued.
    uint32_t node;
    // Bit 7 expanded (cost final), bit 6 queued, bit 5 gradient computed,
    // bits 0-2 the neighbour-table direction to the predecessor.
    uint8_t flags;
    // Local edge cost: 255 on flat ground, low on strong edges.
    uint8_t cost;
    // The gradient of the strongest channel, divided by 8 (shift right by 3).
    int8_t gx;
    int8_t gy;
    // Extracted paths that passed through the pixel (wraps at 256).
    uint8_t counter;
};
#pragma pack(pop)
static_assert(sizeof(LiveWireCell) == 9, "a grid cell is 9 bytes");

// A queued pixel: one entry of a bucket's doubly linked list.
struct ListNode {
    ListNode* next;
    ListNode* prev;
    LiveWireCell* cell;
    uint32_t index;  // number in the node cache
    uint16_t x;
    uint16_t y;
    uint8_t cost;  // accumulated path cost modulo 256
};

// A found path, from the seed to the target; fixed when its end was cut back
// to the pixel where it has been stable long enough (see extract()).
struct LiveWirePath {
    std::unique_ptr<GPolygon> points;
    bool fixed = false;
};

class LiveWire {
public:
    static constexpr int32_t kMaxSide = 65535;
    static constexpr int64_t kMaxGridBytes = int64_t(1) << 30;
    // Pixels expanded between two looks at the input queue.
    static constexpr int32_t kPollInterval = 4096;

    LiveWire();
    ~LiveWire();
    LiveWire(const LiveWire&) = delete;
    LiveWire& operator=(const LiveWire&) = delete;

    // Takes the picture's size and a zeroed grid (old one freed). False when
    // the grid cannot be allocated or the picture is too large (see above);
    // the live wire is then unattached.
    bool attach(const GH::Picture& picture);
    void detach();
    bool isAttached() const { return m_grid != nullptr; }
    bool isActive() const { return m_active; }
    bool contains(const GPoint& point) const;

    // Starts a new search from the point over the whole picture until input
    // arrives. Ignored outside the picture.
    void setSeed(const GPoint& point);
    // The target becomes the point; the path once its pixel is expanded
    // (searching, interruptibly, up to it first), else none. None outside
    // (the target stays) and before a seed.
    std::unique_ptr<LiveWirePath> moveTo(const GPoint& point);
    // Carries an interrupted search on to the target. None when inactive,
    // when input is pending, or when it stops again before the target.
    std::unique_ptr<LiveWirePath> resume();
    // The path to the target, searching without interruption as far as
    // needed. None before a seed.
    std::unique_ptr<LiveWirePath> currentPath();
    // A fresh search from one point to the other without interruption. None
    // when either point is outside.
    std::unique_ptr<LiveWirePath> pathBetween(const GPoint& from, const GPoint& to);

    // True when key or mouse input is queued for the GUI thread.
    bool inputPending();
    // The input query the search asks; null for the event loop's. For
    // callers that drive the loop themselves (tools and tests).
    void setInputQuery(std::function<bool()> query) { m_inputQuery = std::move(query); }

    GPoint seed() const { return m_seed; }
    GPoint target() const { return m_target; }
    int32_t remaining() const { return m_remaining; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // The cell of a pixel inside the picture (attached only).
    const LiveWireCell& cell(const GPoint& p) const { return m_grid[int64_t(p.y) * m_width + p.x]; }
    // The cost of the link from p to its neighbour q (both gradients computed).
    int linkCost(const GPoint& p, const GPoint& q) const;
    const GSlabCache<ListNode>& nodeCache() const { return m_cache; }

    // The neighbour table: direction k to the offset (dx, dy); the opposite
    // of k is (k + 4) & 7.
    static constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

private:
    enum : uint8_t { kExpanded = 0x80, kQueued = 0x40, kGradient = 0x20, kDirection = 0x07 };

    void reset(const GPoint& seed, const GPoint& target);
    void clearQueue();
    void computeGradient(LiveWireCell& cell, int32_t x, int32_t y) const;
    int linkCost(const LiveWireCell& p, const LiveWireCell& q, int dx, int dy) const;
    void expand(bool interruptible, bool stopAtTarget);
    bool targetExpanded() const;
    std::unique_ptr<LiveWirePath> extract();
    void unlink(ListNode* node);
    void push(ListNode* node, uint8_t bucket);

    const GH::Picture* m_picture = nullptr;
    GPoint m_seed;
    GPoint m_target;
    LiveWireCell* m_grid = nullptr;
    uint8_t m_currentBucket = 0;
    ListNode* m_buckets[256] = {};
    GSlabCache<ListNode> m_cache;
    int32_t m_remaining = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_active = false;
    std::function<bool()> m_inputQuery;
};
