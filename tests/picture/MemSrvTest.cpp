/*
 * Tests a memory service that hands out blocks, and the chunks that own such blocks. The service
 * takes a block from the heap or from virtual pages depending on its size, and counts current and
 * peak bytes. A chunk gets its block through the service that made it and gives it back when
 * destroyed, so in these tests the service is declared first and outlives its chunks. The chunk
 * tests follow the bytes through resize, clone, write and read, and use the service's counters to
 * see which blocks are still held. Failures are forced with a scoped switch that makes allocations
 * fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "GStream.h"
#include "MemSrv.h"
#include "PlatMemory.h"
#include "TestStreams.h"

namespace {

// Builds a stored chunk by hand, without MemChunk::write. The length is a parameter of its own and
// need not match the number of bytes, so a test can make records that announce more or less than
// they carry.
std::vector<uint8_t> chunkRecord(uint32_t length, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> r;
    r.reserve(4 + bytes.size());
    // Low byte first: 258 gives 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        r.push_back(uint8_t(length >> shift));
    for (uint8_t b : bytes)
        r.push_back(b);
    return r;
}

// Bytes count up from first and wrap at 256, so 258 bytes from 0 end in 255, 0, 1. The new chunk
// is used without a null check, so call this only while allocations succeed.
std::unique_ptr<MemChunk> filledChunk(MemSrv& srv, int32_t size, uint8_t first)
{
    std::unique_ptr<MemChunk> c(srv.newChunk(size, false));
    for (int32_t i = 0; i < size; ++i)
        c->data()[i] = uint8_t(first + i);
    return c;
}

}  // namespace

// A block of exactly the threshold, 1048576 bytes, still comes from the heap; one byte more goes
// to pages.
TEST(MemSrv, ThresholdSplitsHeapAndPagesAtBothEnds)
{
    struct Case {
        int32_t size;
        bool pages;
    } cases[] = {{1048576, false}, {1048577, true}, {0, false}, {4096, false}, {3 * 1048576, true}};
    for (const Case& c : cases) {
        MemSrv srv;
        // Only the difference from this reading is compared, so pages already in use do not
        // matter.
        const std::size_t before = plat::virtualBytesInUse();
        void* block = srv.allocate(c.size, false);
        // Size 0 also answers a real block, which has to be released like the others.
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(plat::virtualBytesInUse() - before, c.pages ? std::size_t(c.size) : 0u) << c.size;
        EXPECT_EQ(srv.currentBytes(), uint32_t(c.size));
        EXPECT_TRUE(srv.release(block, c.size));
        EXPECT_EQ(plat::virtualBytesInUse(), before) << c.size;
        EXPECT_EQ(srv.currentBytes(), 0u);
    }
    MemSrv srv;
    EXPECT_EQ(srv.threshold(), 1048576u);
    EXPECT_EQ(srv.allocate(-1, false), nullptr);
}

TEST(MemSrv, ZeroFillAndCounts)
{
    MemSrv srv;
    auto* small = static_cast<uint8_t*>(srv.allocate(1024, true));
    ASSERT_NE(small, nullptr);
    // The OR is 0 only if both the first and the last byte are 0.
    EXPECT_EQ(small[0] | small[1023], 0);
    void* big = srv.allocate(3 * 1048576, false);
    ASSERT_NE(big, nullptr);
    srv.release(big, 3 * 1048576);
    EXPECT_EQ(srv.currentBytes(), 1024u);
    // The peak is the moment both blocks were held, 3145728 + 1024, and it stays there after the
    // release.
    EXPECT_EQ(srv.peakBytes(), 3u * 1048576 + 1024);
    srv.release(small, 1024);
    EXPECT_EQ(srv.currentBytes(), 0u);
}

TEST(MemSrv, OutOfMemoryAnswersNullAndKeepsCounts)
{
    MemSrv srv;
    {
        plat::ScopedAllocationFailure failing;
        EXPECT_EQ(srv.allocate(100, false), nullptr);
        // One request on each side of the threshold, so both the heap and the page route have to
        // report failure.
        EXPECT_EQ(srv.allocate(2 * 1048576, false), nullptr);
        EXPECT_EQ(srv.newChunk(100, false), nullptr);
    }
    EXPECT_EQ(srv.currentBytes(), 0u);
    EXPECT_EQ(srv.peakBytes(), 0u);
    {
        // The block comes, the chunk object does not: the block goes back.
        plat::ScopedAllocationFailure failing(1);
        EXPECT_EQ(srv.newChunk(100, false), nullptr);
    }
    EXPECT_EQ(srv.currentBytes(), 0u);
    // The peak of 100 shows that the block was really taken and counted before it went back.
    EXPECT_EQ(srv.peakBytes(), 100u);
}

TEST(MemSrv, CurrentServiceIsInstalledOrDefault)
{
    MemSrv& fallback = MemSrv::current();
    MemSrv mine;
    // setCurrent answers the service installed before, and null when there was none; the default
    // is not reported. This relies on nothing being installed when the test starts.
    EXPECT_EQ(MemSrv::setCurrent(&mine), nullptr);
    EXPECT_EQ(&MemSrv::current(), &mine);
    // Uninstalled before mine goes out of scope, or current() would refer to a dead object.
    EXPECT_EQ(MemSrv::setCurrent(nullptr), &mine);
    EXPECT_EQ(&MemSrv::current(), &fallback);
}

TEST(MemChunk, LifetimeGivesTheBlockBack)
{
    MemSrv srv;
    const std::size_t before = plat::virtualBytesInUse();
    {
        std::unique_ptr<MemChunk> c(srv.newChunk(2 * 1048576, true));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->owner(), &srv);
        EXPECT_EQ(c->size(), 2 * 1048576);
        EXPECT_EQ(srv.currentBytes(), 2u * 1048576);
    }
    EXPECT_EQ(srv.currentBytes(), 0u);
    EXPECT_EQ(plat::virtualBytesInUse(), before);
}

TEST(MemChunk, ResizeKeepsBytesOnlyForTheSameSize)
{
    MemSrv srv;
    auto c = filledChunk(srv, 64, 1);
    const uint8_t* block = c->data();
    EXPECT_TRUE(c->resize(64));
    // The same size keeps the very same block, so the bytes stay: the last one is 1 + 63 = 64.
    EXPECT_EQ(c->data(), block);
    EXPECT_EQ(c->data()[63], 64);

    EXPECT_TRUE(c->resize(2 * 1048576));
    EXPECT_EQ(c->size(), 2 * 1048576);
    EXPECT_EQ(srv.currentBytes(), 2u * 1048576) << "the old block went back";

    {
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(c->resize(10));
    }
    EXPECT_EQ(c->size(), 2 * 1048576);
    // Allocation works again here, so it is the negative size itself that is refused.
    EXPECT_FALSE(c->resize(-5));
    EXPECT_EQ(c->size(), 2 * 1048576);
}

TEST(MemChunk, CloneCopiesOrAnswersNull)
{
    MemSrv srv;
    auto c = filledChunk(srv, 300, 7);
    std::unique_ptr<MemChunk> copy(c->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data(), c->data());
    EXPECT_EQ(std::memcmp(copy->data(), c->data(), 300), 0);
    EXPECT_EQ(copy->owner(), &srv);
    plat::ScopedAllocationFailure failing;
    EXPECT_EQ(c->clone(), nullptr);
}

TEST(MemChunk, RecordIsLittleEndianLengthThenBytes)
{
    MemSrv srv;
    auto c = filledChunk(srv, 258, 0);
    ByteSink out;
    ASSERT_TRUE(c->write(out));
    // 4 length bytes and 258 data bytes; 258 is 0x0102, hence 02 01 00 00 in front.
    ASSERT_EQ(out.bytes.size(), 262u);
    EXPECT_EQ(out.bytes[0], 0x02);
    EXPECT_EQ(out.bytes[1], 0x01);
    EXPECT_EQ(out.bytes[2], 0x00);
    EXPECT_EQ(out.bytes[3], 0x00);
    EXPECT_EQ(std::memcmp(out.bytes.data() + 4, c->data(), 258), 0);

    // Reading into a chunk of another size takes the stored length.
    auto d = filledChunk(srv, 3, 99);
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(d->read(in));
    EXPECT_EQ(d->size(), 258);
    EXPECT_EQ(std::memcmp(d->data(), c->data(), 258), 0);
    // Two chunks of 258 bytes are held; the 3-byte block that d started with is no longer counted.
    EXPECT_EQ(srv.currentBytes(), 2u * 258);

    char tiny[3];
    GMemStream full(tiny, 3, GStream::AccessWrite);
    EXPECT_FALSE(c->write(full)) << "a stream that takes fewer bytes than the chunk holds";
}

// Every refused record leaves the chunk with its size and bytes, and nothing
// is allocated for a length the stream cannot hold.
TEST(MemChunk, RefusedRecordsLeaveTheChunkAsItWas)
{
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> good = chunkRecord(5, five);
    std::vector<std::vector<uint8_t>> refused;
    // Every proper prefix of the 9-byte record: 0 to 3 bytes cut the length itself, 4 to 8 bytes
    // cut the data.
    for (std::size_t n = 0; n < good.size(); ++n)
        refused.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
    refused.push_back(chunkRecord(0, {}));
    refused.push_back(chunkRecord(0, five));
    // This length and the next are negative as signed 32-bit values; the third is the largest
    // positive one, and 6 is just one more than the stream holds.
    refused.push_back(chunkRecord(0xFFFFFFFFu, five));
    refused.push_back(chunkRecord(0x80000000u, five));
    refused.push_back(chunkRecord(0x7FFFFFFFu, five));
    refused.push_back(chunkRecord(6, five));

    for (bool sized : {true, false}) {
        for (const auto& record : refused) {
            // A huge length on a stream that cannot tell its size is tried,
            // and given back after the short read: skip it here, it maps 2 GB.
            if (!sized && record.size() > 4 && record[3] == 0x7F)
                continue;
            MemSrv srv;
            auto c = filledChunk(srv, 4, 40);
            const uint8_t* block = c->data();
            std::vector<uint8_t> bytes = record;
            std::unique_ptr<GStream> in;
            if (sized)
                in = std::make_unique<GMemStream>(bytes.data(), int(bytes.size()), GStream::AccessRead);
            else
                in = std::make_unique<UnsizedMemStream>(bytes.data(), int(bytes.size()), GStream::AccessRead);
            EXPECT_FALSE(c->read(*in)) << "record of " << record.size() << " bytes, sized " << sized;
            EXPECT_EQ(c->size(), 4);
            // The same pointer shows that a failed read does not swap the old block for a new one.
            EXPECT_EQ(c->data(), block);
            EXPECT_EQ(c->data()[0], 40);
            EXPECT_EQ(c->data()[3], 43);
            EXPECT_EQ(srv.currentBytes(), 4u);
            // Only a sized stream lets the length be checked before allocating; on an unsized one
            // a block may be taken for the attempt and raise the peak.
            if (sized) {
                EXPECT_EQ(srv.peakBytes(), 4u) << "nothing allocated for a record the stream cannot hold";
            }
        }
    }
}

TEST(MemChunk, ReadOnAnUnsizedStreamAndWithoutMemory)
{
    MemSrv srv;
    std::vector<uint8_t> record = chunkRecord(5, {9, 8, 7, 6, 5});
    auto c = filledChunk(srv, 2, 0);
    UnsizedMemStream in(record.data(), int(record.size()), GStream::AccessRead);
    ASSERT_TRUE(c->read(in));
    EXPECT_EQ(c->size(), 5);
    EXPECT_EQ(c->data()[4], 5);

    GMemStream again(record.data(), int(record.size()), GStream::AccessRead);
    plat::ScopedAllocationFailure failing;
    // The record has the size the chunk already has, yet the read fails without memory: unlike
    // resize, read needs an allocation even for an equal size.
    EXPECT_FALSE(c->read(again));
    EXPECT_EQ(c->size(), 5);
}

TEST(MemChunk, ReadWithARequiredLength)
{
    MemSrv srv;
    std::vector<uint8_t> record = chunkRecord(3, {1, 2, 3});
    auto c = filledChunk(srv, 1, 0);
    GMemStream wrong(record.data(), int(record.size()), GStream::AccessRead);
    EXPECT_FALSE(c->read(wrong, 4));
    EXPECT_EQ(c->size(), 1);
    GMemStream right(record.data(), int(record.size()), GStream::AccessRead);
    EXPECT_TRUE(c->read(right, 3));
    EXPECT_EQ(c->size(), 3);
    // 1 + 3: the old block is kept until the new one is filled. Had the refused read allocated its
    // 4 bytes, the peak would be 5.
    EXPECT_EQ(srv.peakBytes(), 4u);
}
