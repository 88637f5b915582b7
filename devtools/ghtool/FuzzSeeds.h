#pragma once
// The seeds of ghtool fuzz-seeds: one valid input of a fuzz target each,
// made by the code's own writers (or from another target's stored seed) and
// checked by its reader. Files of seeds register their table with
// GHTOOL_FUZZ_SEEDS, as commands register theirs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ghtool {

using SeedBytes = std::vector<uint8_t>;

struct FuzzSeed {
    const char* corpus;  // the fuzz target without its fuzz_ prefix
    const char* file;
    // The seed; corpusDir is the corpus folder, for seeds made from another
    // target's stored seed. Empty when the writer failed.
    SeedBytes (*make)(const std::string& corpusDir);
    bool (*accepts)(const SeedBytes&);
};

struct FuzzSeedTable {
    FuzzSeedTable(const FuzzSeed* seeds, std::size_t count);
};

// Every registered table's seeds, in registration order.
std::vector<const FuzzSeed*> registeredFuzzSeeds();

}  // namespace ghtool

#define GHTOOL_FUZZ_SEEDS(table) \
    static const ghtool::FuzzSeedTable ghtoolFuzzSeedTable(table, sizeof(table) / sizeof((table)[0]))
