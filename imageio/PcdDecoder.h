#pragma once
// The Photo CD decoder: a Photo CD file read into memory, one of its five
// resolutions selected with a rotation and a region, the luminance and
// chroma planes rebuilt (for 4Base and 16Base the lower level upsampled and
// the Huffman-coded residual rows added) and the region delivered line by
// line as red, green and blue bytes.
//
//   Base/16  192 x 128,  Base/4  384 x 256,  Base  768 x 512   plain planes in the file
//   4Base   1536 x 1024, 16Base 3072 x 2048                     residuals over the level below
//
// Overview files ("PCD_OPA") hold many Base/16 images; they select level 1.
// The decoder never reads outside the file: data that do not hold what
// their offsets, syncs and codes claim make select or decode answer -1.

#include <cstdint>
#include <vector>

// A direct lookup table of a Huffman code: the next 16 bits of the data
// index the decoded value and the code's length (0: no code).
struct PcdHuffmanTable {
    std::vector<int8_t> value;
    std::vector<uint8_t> length;
};

struct PcdImage {
    int32_t size = 0;                // file size in bytes
    std::vector<uint8_t> data;       // the whole file
    int32_t overviewCount = 0;       // images of an overview file; 0 for an image file
    int32_t resolution = 0;          // selected level 1 to 5; 0 none
    int32_t imageNumber = 0;         // selected image of an overview file
    int32_t left = 0;                // the selected region in the unrotated image
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rotation = 0;            // 0 to 3: bit 0 a quarter turn, bit 1 the direction reversed
    std::vector<uint8_t*> luma;      // height rows
    std::vector<uint8_t*> chroma2;   // height / 2 rows (red difference)
    std::vector<uint8_t*> chroma1;   // height / 2 rows (blue difference)
    std::vector<uint8_t> planes;     // levels 4 and 5: width x height x 3 / 2 bytes
    PcdHuffmanTable tables[3];       // luminance, C1, C2
};

// Reads the file: the overview image count (positive), 0 for an image file,
// -1 when the file cannot be read or is too small (nothing is kept then).
int pcdOpen(PcdImage& image, const char* path);
// The same over bytes already in memory (tests and fuzzing).
int pcdOpenData(PcdImage& image, std::vector<uint8_t> data);
// The stored rotation code (0 to 3) of an image.
int pcdRotation(const PcdImage& image, int imageNumber);
// Selects a level, image, rotation and region. The region is given in
// output orientation; all values 0 for the whole image. The values are
// rounded down to the level's grid (8 for 16Base, 4 for 4Base, 2 below) and
// written back. 0, or -1 for a level, image or region the file cannot give.
int pcdSelect(PcdImage& image, int resolution, int imageNumber, int rotation, int* left, int* top, int* width,
              int* height);
// Rebuilds the planes of 4Base and 16Base (nothing to do below). 0 or -1.
int pcdDecode(PcdImage& image);
// One output line, 3 bytes a pixel: width pixels for rotations 0 and 2
// (height lines), height pixels for 1 and 3 (width lines). 0, or -1 for a
// line outside the output or without a selection.
int pcdReadLine(PcdImage& image, int line, unsigned char* rgb);
// Frees the selection's planes, rows and tables; resolution becomes 0.
void pcdRelease(PcdImage& image);
// pcdRelease, then the file's bytes; the record is as new.
void pcdClose(PcdImage& image);
