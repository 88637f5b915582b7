// The KVB stream against a direct transcription of its formula: byte x at
// position p is stored as (NOT (x XOR key[p mod n])) XOR (((p * p) mod 2^32)
// >> 8 & 0xFF).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "GKVBStream.h"
#include "GStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint8_t scrambled(uint8_t x, uint32_t p, const char* key)
{
    const uint32_t n = uint32_t(std::strlen(key));
    const uint8_t t = uint8_t((p * p) >> 8);
    return uint8_t(~(x ^ uint8_t(key[p % n])) ^ t);
}

TEST(GKVBStream, KeyIs28PrintableCharacters)
{
    ASSERT_EQ(std::strlen(kKVBKey), 28u);
    for (const char* c = kKVBKey; *c; ++c)
        EXPECT_TRUE(*c >= 32 && *c < 127) << int(*c);
}

TEST(GKVBStream, PositionTerm)
{
    Bytes block(4);
    GMemStream inner(block.data(), int(block.size()), GStream::AccessRead);
    GKVBStream kvb(inner, 0);
    struct Case {
        uint32_t position;
        uint8_t term;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {17, 1}, {100, 39}, {255, 254}, {256, 0}, {1000, 66}, {65536, 0},
                 {3, 0}, {70000, uint8_t((70000u * 70000u) >> 8)}};
    for (const Case& c : cases)
        EXPECT_EQ(uint8_t(kvb.positionTerm(c.position) >> 8), c.term) << c.position;
}

// Writes scramble a copy at the positions the bytes land on; the caller's
// buffer stays. A JPEG's first two bytes become NOT (0xFF XOR k0) and NOT
// (0xD8 XOR k1).
TEST(GKVBStream, WriteScramblesACopy)
{
    Bytes file(3000, 0);
    GMemStream inner(file.data(), int(file.size()), GStream::AccessReadWrite);
    GKVBStream kvb(inner, 0);
    Bytes plain(2500);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7 + 3);
    plain[0] = 0xFF;
    plain[1] = 0xD8;
    const Bytes original = plain;
    ASSERT_EQ(kvb.write(plain.data(), 1000), 1000);
    ASSERT_EQ(kvb.write(plain.data() + 1000, 1500), 1500);
    EXPECT_EQ(plain, original);
    EXPECT_EQ(file[0], uint8_t(~(0xFF ^ kKVBKey[0])));
    EXPECT_EQ(file[1], uint8_t(~(0xD8 ^ kKVBKey[1])));
    for (uint32_t p = 0; p < 2500; ++p)
        ASSERT_EQ(file[p], scrambled(plain[p], p, kKVBKey)) << p;
}

// Random seeks (backwards ones restart the position term) and reads of
// random lengths give the plain bytes.
TEST(GKVBStream, RandomSeeksAndReads)
{
    const uint32_t size = 200000;
    Bytes plain(size);
    std::mt19937 random(37);
    for (uint8_t& b : plain)
        b = uint8_t(random());
    Bytes stored(size);
    for (uint32_t p = 0; p < size; ++p)
        stored[p] = scrambled(plain[p], p, kKVBKey);
    GMemStream inner(stored.data(), int(size), GStream::AccessRead);
    GKVBStream kvb(inner, 0);
    for (int round = 0; round < 300; ++round) {
        const uint32_t at = uint32_t(random() % size);
        const int want = int(random() % 5000);
        ASSERT_TRUE(kvb.seek(int32_t(at), GStream::OriginBegin));
        Bytes buffer(size_t(want) + 1, 0xA5);
        const int got = kvb.read(buffer.data(), want);
        const int expected = int(std::min<uint32_t>(uint32_t(want), size - at));
        ASSERT_EQ(got, expected);
        ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, plain.begin() + at)) << at << " " << want;
        EXPECT_EQ(buffer[size_t(got)], 0xA5);
    }
    // At the end a read gives nothing and leaves the buffer as it was.
    ASSERT_TRUE(kvb.seek(int32_t(size), GStream::OriginBegin));
    Bytes buffer(8, 0x5A);
    EXPECT_EQ(kvb.read(buffer.data(), 8), 0);
    EXPECT_EQ(buffer, Bytes(8, 0x5A));
}

TEST(GKVBStream, EmptyKeyPassesBytesThrough)
{
    Bytes file(16, 0);
    GMemStream inner(file.data(), int(file.size()), GStream::AccessReadWrite);
    GKVBStream kvb(inner, 0, GString(""));
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(kvb.write(bytes, 4), 4);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes(bytes, bytes + 4));
}

}  // namespace
