// The live wire's search. Costs are integers 1..255 and the queue is a ring
// of 256 buckets indexed by the accumulated cost modulo 256: a new cost never
// lands in the bucket being emptied nor more than 255 buckets ahead, so
// emptying the ring in order from the current bucket pops nodes in cost order.

#include "LiveWire.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatEventLoop.h"

constexpr int LiveWire::kDx[8];
constexpr int LiveWire::kDy[8];

LiveWire::LiveWire() = default;

LiveWire::~LiveWire()
{
    clearQueue();
    std::free(m_grid);
}

bool LiveWire::attach(const GH::Picture& picture)
{
    detach();
    const int32_t w = picture.width();
    const int32_t h = picture.height();
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    const int64_t cells = int64_t(w) * h;
    if (cells * int64_t(sizeof(LiveWireCell)) > kMaxGridBytes)
        return false;
    m_grid = static_cast<LiveWireCell*>(std::calloc(size_t(cells), sizeof(LiveWireCell)));
    if (!m_grid)
        return false;
    m_picture = &picture;
    m_width = w;
    m_height = h;
    return true;
}

void LiveWire::detach()
{
    m_active = false;
    clearQueue();
    std::free(m_grid);
    m_grid = nullptr;
    m_picture = nullptr;
    m_width = m_height = 0;
    m_remaining = 0;
}

bool LiveWire::contains(const GPoint& point) const
{
    return point.x >= 0 && point.x < m_width && point.y >= 0 && point.y < m_height;
}

bool LiveWire::inputPending()
{
    if (m_inputQuery)
        return m_inputQuery();
    return plat::EventLoop::current().inputPending();
}

void LiveWire::clearQueue()
{
    for (ListNode*& head : m_buckets) {
        while (head) {
            ListNode* node = head;
            head = node->next;
            m_cache.release(node);
        }
    }
    m_currentBucket = 0;
    m_active = false;
}

void LiveWire::unlink(ListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        m_buckets[node->cost] = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void LiveWire::push(ListNode* node, uint8_t bucket)
{
    node->cost = bucket;
    node->prev = nullptr;
    node->next = m_buckets[bucket];
    if (node->next)
        node->next->prev = node;
    m_buckets[bucket] = node;
}

void LiveWire::reset(const GPoint& seed, const GPoint& target)
{
    clearQueue();
    const int64_t cells = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i) {
        m_grid[i].flags &= kGradient;
        m_grid[i].counter = 0;
    }
    LiveWireCell& cell = m_grid[int64_t(seed.y) * m_width + seed.x];
    ListNode* node = m_cache.alloc();
    node->cell = &cell;
    node->x = uint16_t(seed.x);
    node->y = uint16_t(seed.y);
    cell.node = node->index;
    if (!(cell.flags & kGradient))
        computeGradient(cell, seed.x, seed.y);
    cell.flags |= kQueued;
    push(node, 0);
    m_remaining = int32_t(cells);
    m_seed = seed;
    m_target = target;
    m_active = true;
}

// Sobel over red, green and blue of the background's current image, edge
// pixels repeated; the channel of the greatest |gx| + |gy| is kept (an earlier
// channel wins ties, so red does).
void LiveWire::computeGradient(LiveWireCell& cell, int32_t x, int32_t y) const
{
    const PixMapARGB32* image = m_picture->layer(0)->image();
    const uint32_t* argb = image->argb();
    const int32_t iw = image->width();
    const int32_t ih = image->height();
    uint32_t m[3][3];  // m[i][j]: the pixel at (x - 1 + i, y - 1 + j)
    for (int j = 0; j < 3; ++j) {
        const int32_t yy = std::min(std::max(y - 1 + j, 0), ih - 1);
        for (int i = 0; i < 3; ++i) {
            const int32_t xx = std::min(std::max(x - 1 + i, 0), iw - 1);
            m[i][j] = argb[int64_t(yy) * iw + xx];
        }
    }
    int bestGx = 0;
    int bestGy = 0;
    int bestStrength = -1;
    for (int shift : {16, 8, 0}) {
        auto v = [&](int i, int j) { return int((m[i][j] >> shift) & 0xFF); };
        const int gx = v(2, 0) + 2 * v(2, 1) + v(2, 2) - v(0, 0) - 2 * v(0, 1) - v(0, 2);
        const int gy = v(0, 0) + 2 * v(1, 0) + v(2, 0) - v(0, 2) - 2 * v(1, 2) - v(2, 2);
        const int strength = std::abs(gx) + std::abs(gy);
        if (strength > bestStrength) {
            bestStrength = strength;
            bestGx = gx;
            bestGy = gy;
        }
    }
    // |g| <= 1020, so g >> 3 fits a signed byte.
    cell.gx = int8_t(bestGx >> 3);
    cell.gy = int8_t(bestGy >> 3);
    cell.cost = uint8_t(255 - std::min(255, std::max(0, bestStrength >> 2)));
    cell.flags |= kGradient;
}

int LiveWire::linkCost(const LiveWireCell& p, const LiveWireCell& q, int dx, int dy) const
{
    auto direction = [](const LiveWireCell& c, float& ex, float& ey) {
        ex = float(c.gy);
        ey = -float(c.gx);
        const float length = std::sqrt(ex * ex + ey * ey);
        if (length >= 1e-6f) {
            ex /= length;
            ey /= length;
        }
    };
    float px, py, qx, qy;
    direction(p, px, py);
    direction(q, qx, qy);
    const bool diagonal = dx != 0 && dy != 0;
    const float lx = diagonal ? float(dx) * 0.70710677f : float(dx);
    const float ly = diagonal ? float(dy) * 0.70710677f : float(dy);
    float dp = px * lx + py * ly;
    float dq = lx * qx + ly * qy;
    if (dp < 0) {
        dp = -dp;
        dq = -dq;
    }
    // Rounding can take a product of unit vectors just past 1, where acos
    // has no value.
    dp = std::min(1.0f, std::max(-1.0f, dp));
    dq = std::min(1.0f, std::max(-1.0f, dq));
    const float directionCost = (std::acos(dp) + std::acos(dq)) * 76.5f * 0.21220659f;
    const float f = diagonal ? 1.0f : 0.70710677f;
    const float w = (float(q.cost) * 0.7f + directionCost) * f;
    const int low = int(w) & 0xFF;
    return low == 0 ? 1 : low;
}

int LiveWire::linkCost(const GPoint& p, const GPoint& q) const
{
    return linkCost(cell(p), cell(q), q.x - p.x, q.y - p.y);
}

void LiveWire::expand(bool interruptible, bool stopAtTarget)
{
    const LiveWireCell* targetCell = &m_grid[int64_t(m_target.y) * m_width + m_target.x];
    for (;;) {
        if (interruptible && (m_remaining & (kPollInterval - 1)) == 0 && inputPending())
            return;
        if (m_remaining == 0)
            return;
        int step = 0;
        while (!m_buckets[m_currentBucket] && step < 256) {
            ++m_currentBucket;  // wraps from 255 to 0
            ++step;
        }
        ListNode* node = m_buckets[m_currentBucket];
        if (!node)
            return;  // nothing left to reach
        LiveWireCell* cell = node->cell;
        cell->flags |= kExpanded;
        unlink(node);
        --m_remaining;
        const int32_t x = node->x;
        const int32_t y = node->y;
        const uint8_t c = m_currentBucket;
        for (int k = 7; k >= 0; --k) {
            const int32_t nx = x + kDx[k];
            const int32_t ny = y + kDy[k];
            if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                continue;
            LiveWireCell* next = &m_grid[int64_t(ny) * m_width + nx];
            if (next->flags & kExpanded)
                continue;
            // The neighbour's gradient before its link cost: the cost reads it.
            if (!(next->flags & kGradient))
                computeGradient(*next, nx, ny);
            const uint8_t g = uint8_t(node->cost + linkCost(*cell, *next, kDx[k], kDy[k]));
            ListNode* queued;
            if (next->flags & kQueued) {
                queued = m_cache.at(next->node);
                const uint8_t h = queued->cost;
                if (uint8_t(g - c) >= uint8_t(h - c))
                    continue;
                unlink(queued);
            } else {
                queued = m_cache.alloc();
                queued->cell = next;
                queued->x = uint16_t(nx);
                queued->y = uint16_t(ny);
                next->node = queued->index;
                next->flags |= kQueued;
            }
            next->flags = uint8_t((next->flags & ~kDirection) | ((k + 4) & 7));
            push(queued, g);
        }
        m_cache.release(node);
        if (stopAtTarget && cell == targetCell)
            return;
    }
}

bool LiveWire::targetExpanded() const
{
    return (cell(m_target).flags & kExpanded) != 0;
}

// Walks from the target back to the seed. Each pixel passed (the seed aside)
// counts one more path through it until the count of a pixel exceeds that of
// the pixel visited before it (the target's predecessor: 0) by more than 10;
// the path is then fixed and cut back to end at that pixel: everything from
// the seed up to it has lain on more than 10 more paths than what follows.
std::unique_ptr<LiveWirePath> LiveWire::extract()
{
    std::unique_ptr<LiveWirePath> path(new LiveWirePath);
    path->points.reset(new GPolygon);
    GPolygon& points = *path->points;
    GPolygon reversed;
    size_t cut = 0;
    int before = 0;
    GPoint at = m_target;
    while (at != m_seed) {
        reversed.push_back(at);
        LiveWireCell& c = m_grid[int64_t(at.y) * m_width + at.x];
        if (!path->fixed) {
            ++c.counter;
            if (int(c.counter) - before > 10) {
                path->fixed = true;
                cut = reversed.size() - 1;
            }
            before = c.counter;
        }
        const int k = c.flags & kDirection;
        at = GPoint(at.x + kDx[k], at.y + kDy[k]);
    }
    reversed.push_back(m_seed);
    points.assign(reversed.rbegin(), reversed.rend() - std::ptrdiff_t(cut));
    return path;
}

void LiveWire::setSeed(const GPoint& point)
{
    if (!m_grid || !contains(point))
        return;
    reset(point, point);
    expand(true, false);
}

std::unique_ptr<LiveWirePath> LiveWire::moveTo(const GPoint& point)
{
    if (!m_active || !contains(point))
        return nullptr;
    m_target = point;
    if (!targetExpanded())
        expand(true, true);
    return targetExpanded() ? extract() : nullptr;
}

std::unique_ptr<LiveWirePath> LiveWire::resume()
{
    if (!m_active || inputPending())
        return nullptr;
    expand(true, true);
    return targetExpanded() ? extract() : nullptr;
}

std::unique_ptr<LiveWirePath> LiveWire::currentPath()
{
    if (!m_active)
        return nullptr;
    if (!targetExpanded())
        expand(false, true);
    return targetExpanded() ? extract() : nullptr;
}

std::unique_ptr<LiveWirePath> LiveWire::pathBetween(const GPoint& from, const GPoint& to)
{
    if (!m_grid || !contains(from) || !contains(to))
        return nullptr;
    reset(from, to);
    expand(false, true);
    return extract();
}
