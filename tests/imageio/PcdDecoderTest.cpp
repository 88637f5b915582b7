// The Photo CD decoder's record rules on files made here: what open answers,
// the region and rotation rules of select, the line output of a plain level
// with the integer colour formula, and the Huffman tables it refuses.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "PcdDecoder.h"

namespace {

std::vector<uint8_t> imageFile(size_t size)
{
    std::vector<uint8_t> data(size, 0);
    std::memcpy(&data[2048], "PCD_IPI", 7);
    return data;
}

TEST(PcdDecoder, OpenAnswersWhatTheFileIs)
{
    PcdImage image;
    EXPECT_EQ(pcdOpenData(image, imageFile(786431)), -1);
    EXPECT_TRUE(image.data.empty()) << "nothing is kept";
    EXPECT_EQ(pcdOpenData(image, imageFile(786432)), 0);
    std::vector<uint8_t> overview(10240 + 24 * 0x9000, 0);
    std::memcpy(overview.data(), "PCD_OPA", 7);
    overview[11] = 24;
    overview[12 + 5] = 0xFE;  // image 5 turned half
    EXPECT_EQ(pcdOpenData(image, overview), 24);
    EXPECT_EQ(pcdRotation(image, 5), 2);
    int l = 0, t = 0, w = 0, h = 0;
    EXPECT_EQ(pcdSelect(image, 1, 23, 0, &l, &t, &w, &h), 0);
    l = t = w = h = 0;
    EXPECT_EQ(pcdSelect(image, 1, 24, 0, &l, &t, &w, &h), -1);
    l = t = w = h = 0;
    EXPECT_EQ(pcdSelect(image, 2, 0, 0, &l, &t, &w, &h), -1) << "overview images are level 1";
    EXPECT_EQ(pcdOpen(image, "/nonexistent/file.pcd"), -1);
}

TEST(PcdDecoder, SelectRegionsAndRotations)
{
    PcdImage image;
    ASSERT_EQ(pcdOpenData(image, imageFile(786432)), 0);
    int l = 0, t = 0, w = 0, h = 0;
    EXPECT_EQ(pcdSelect(image, 4, 0, 0, &l, &t, &w, &h), -1) << "a three-level file has no 4Base";

    struct Case {
        int level, rotation, left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;  // unrotated, rounded
        int outLines, outLength;  // as the region was given: height lines of width pixels
    } cases[] = {
        {3, 0, 0, 0, 0, 0, 0, 0, 768, 512, 512, 768},
        {3, 1, 0, 0, 0, 0, 0, 0, 768, 512, 768, 512},  // 768 lines of 512 pixels
        {3, 1, 9, 5, 101, 51, 768 - 4 - 50, 8, 50, 100, 50, 100},
        {3, 2, 10, 20, 100, 50, 768 - 10 - 100, 512 - 20 - 50, 100, 50, 50, 100},
        {3, 3, 10, 20, 100, 50, 20, 512 - 10 - 100, 50, 100, 50, 100},
        {2, 0, 3, 3, 7, 7, 2, 2, 6, 6, 6, 6},
    };
    for (const Case& c : cases) {
        l = c.left, t = c.top, w = c.width, h = c.height;
        ASSERT_EQ(pcdSelect(image, c.level, 0, c.rotation, &l, &t, &w, &h), 0) << c.level << "/" << c.rotation;
        EXPECT_EQ(image.left, c.wantLeft);
        EXPECT_EQ(image.top, c.wantTop);
        EXPECT_EQ(image.width, c.wantWidth);
        EXPECT_EQ(image.height, c.wantHeight);
        std::vector<unsigned char> line(size_t(c.outLength) * 3 + 3, 0xAB);
        EXPECT_EQ(pcdReadLine(image, c.outLines - 1, line.data()), 0);
        EXPECT_EQ(line[size_t(c.outLength) * 3], 0xAB) << "the line is outLength pixels";
        EXPECT_EQ(pcdReadLine(image, c.outLines, line.data()), -1);
    }
    // Regions outside the output are refused.
    l = 700, t = 0, w = 100, h = 10;
    EXPECT_EQ(pcdSelect(image, 3, 0, 0, &l, &t, &w, &h), -1);
    l = 0, t = 0, w = 0, h = 600;
    EXPECT_EQ(pcdSelect(image, 3, 0, 0, &l, &t, &w, &h), -1);

    PcdImage big;
    ASSERT_EQ(pcdOpenData(big, imageFile(4 << 20)), 0);
    l = 13, t = 21, w = 100, h = 50;
    ASSERT_EQ(pcdSelect(big, 5, 0, 0, &l, &t, &w, &h), 0);
    EXPECT_EQ(l, 8);
    EXPECT_EQ(t, 16);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(big.planes.size(), size_t(96 * 48 * 3 / 2));
    l = 6, t = 6, w = 6, h = 6;
    ASSERT_EQ(pcdSelect(big, 4, 0, 0, &l, &t, &w, &h), 0);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(w, 4);
    pcdRelease(big);
    EXPECT_EQ(big.resolution, 0);
    EXPECT_TRUE(big.planes.empty());
}

// Level 3 pixels straight from the file: luminance 100 with neutral chroma
// (156, 137) is grey 140 by the integer formula ((360 Y) >> 8), and the
// chroma of a pixel between two samples is their rounded-up average.
TEST(PcdDecoder, PlainLevelLine)
{
    std::vector<uint8_t> data = imageFile(786432);
    const size_t pair = 0x30000;
    data[pair + 0] = 100;
    data[pair + 1] = 100;
    data[pair + 2 * 768] = 156;            // C1 of columns 0, 1
    data[pair + 2 * 768 + 1] = 200;        // C1 of columns 2, 3
    data[pair + 2 * 768 + 384] = 137;      // C2 of columns 0, 1
    data[pair + 2 * 768 + 384 + 1] = 137;
    PcdImage image;
    ASSERT_EQ(pcdOpenData(image, data), 0);
    int l = 0, t = 0, w = 0, h = 0;
    ASSERT_EQ(pcdSelect(image, 3, 0, 0, &l, &t, &w, &h), 0);
    ASSERT_EQ(pcdDecode(image), 0);
    std::vector<unsigned char> line(768 * 3);
    ASSERT_EQ(pcdReadLine(image, 0, line.data()), 0);
    EXPECT_EQ(line[0], 140);
    EXPECT_EQ(line[1], 140);
    EXPECT_EQ(line[2], 140);
    // Column 1: C1 (156 + 200 + 1) >> 1 = 178, so blue gains (512 * 178 - 79872) >> 8 = 44.
    EXPECT_EQ(line[5], 140 + 44);
}

// Tables the decoder refuses: a length beyond 16, a code whose slots run
// past the table, and overlapping codes.
TEST(PcdDecoder, HuffmanTablesItRefuses)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        int want;
    } cases[] = {
        {"length 17", {0, 16, 0x00, 0x00, 1}, -1},
        {"slots past the table", {0, 0, 0xFF, 0xFF, 1}, -1},
        {"overlap", {1, 0, 0x00, 0x00, 1, 1, 0x00, 0x00, 2}, -1},
        {"table cut by the end of the file", {5, 0, 0x00}, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = imageFile(0xC2000);
        data.insert(data.end(), c.table.begin(), c.table.end());
        PcdImage image;
        ASSERT_EQ(pcdOpenData(image, data), 0);
        int l = 0, t = 0, w = 0, h = 0;
        ASSERT_EQ(pcdSelect(image, 4, 0, 0, &l, &t, &w, &h), 0);
        EXPECT_EQ(pcdDecode(image), c.want) << c.what;
    }
}

}  // namespace
