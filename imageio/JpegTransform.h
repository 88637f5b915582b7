#pragma once
// Lossless JPEG transforms: rotating and mirroring at the level of the DCT
// coefficient blocks, so that nothing is decoded or quantised again.
//
// The core follows libjpeg's coefficient interface in this order:
//   jpegCopyMarkersSetup, jpeg_read_header, jpegTransformRequestWorkspace,
//   jpeg_read_coefficients, jpeg_copy_critical_parameters,
//   jpegTransformAdjustParameters, jpeg_write_coefficients,
//   jpegCopyMarkersExecute, jpegTransformExecute, then finishing both sides.
// Every routine runs between its caller's setjmp and the destruction of the
// library objects; none holds anything that needs a destructor.

#include <cstddef>
#include <cstdint>

#include "JpegManagers.h"

// Transform codes.
enum : uint8_t {
    kJpegTransformNone = 0,
    kJpegFlipHorizontal = 1,
    kJpegFlipVertical = 2,
    kJpegTranspose = 3,
    kJpegTransverse = 4,
    kJpegRotate90 = 5,
    kJpegRotate180 = 6,
    kJpegRotate270 = 7,
};

// Marker copy options.
enum JpegCopyOption : int { kJpegCopyNone = 0, kJpegCopyComments = 1, kJpegCopyAll = 2 };

struct JpegTransformInfo {
    uint8_t transform = kJpegTransformNone;
    bool trim = true;             // drop the partial MCU at an edge that moves
    bool forceGrayscale = false;  // kept false by every caller
    // Working fields.
    int numComponents = 0;
    jvirt_barray_ptr* workspace = nullptr;
};

// Saves the markers the option copies (before jpeg_read_header).
void jpegCopyMarkersSetup(j_decompress_ptr source, JpegCopyOption option);
// Requests the destination arrays the transform needs (after the header,
// before jpeg_read_coefficients).
void jpegTransformRequestWorkspace(j_decompress_ptr source, JpegTransformInfo& info);
// Transposes and trims the destination parameters for the transform and
// keeps its saved Exif block in step (no JFIF header beside it; for codes 1
// to 7 the block's dimensions and thumbnail are rewritten). The arrays to
// hand to jpeg_write_coefficients.
jvirt_barray_ptr* jpegTransformAdjustParameters(j_decompress_ptr source, j_compress_ptr destination,
                                                jvirt_barray_ptr* sourceCoefficients, JpegTransformInfo& info);
// Writes the saved markers, except a JFIF APP0 or an Adobe APP14 when the
// library writes its own (after jpeg_write_coefficients).
void jpegCopyMarkersExecute(j_decompress_ptr source, j_compress_ptr destination, JpegCopyOption option);
// Moves the coefficient blocks.
void jpegTransformExecute(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* sourceCoefficients, JpegTransformInfo& info);

// Transforms JPEG data in memory (no markers copied besides what the
// library writes). A new malloc block (freed by the caller) with its length
// stored through length, or null on a null input or a library error.
uint8_t* transformJpegInMemory(const uint8_t* data, std::size_t* length, uint8_t transform);

class GString;

// The options of the file transform, shared by its calls: the code, trimming
// on, greyscale off, every marker copied; the compression's trace level 0.
void setTransformOptions(j_compress_ptr destination, uint8_t transform);

// Transforms a JPEG file in place (codes 1 to 7; 0 rewrites it unchanged).
// The result goes to a new file for it (plat::SafeSave: unnamed until
// complete, with the file's permissions) that then replaces the file in one
// rename. A file this user may not write is refused. On any failure nothing
// new is left and the file is as it was; false then, and error (when given)
// holds the errno of what the file system refused (EINVAL for data the
// transform could not read).
bool transformJpegFile(const GString& fileName, uint8_t transform, int* error = nullptr);
