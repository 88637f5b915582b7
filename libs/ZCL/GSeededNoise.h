#pragma once
// A position-keyed pseudo-random source for noise effects: the value depends
// on the seed and the position alone, so a row can be computed in any order.

#include <cstdint>

class GSeededNoise {
public:
    // A seed of 0 is replaced by a random one.
    explicit GSeededNoise(int seed);

    // Stores the seed unchanged, 0 included.
    void setSeed(int seed) { m_seed = seed; }
    int seed() const { return m_seed; }

    // A number in 0..range-1; 0 for a range of 0.
    unsigned int value(unsigned int range, int position) const;

private:
    int m_seed;
};
