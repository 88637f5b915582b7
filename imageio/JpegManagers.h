#pragma once
// The glue between libjpeg (the 6b interface) and our code: the error manager
// that turns the library's fatal errors into a jump back to the operation that
// armed it, and the source and destination managers over a GStream and over
// memory.
//
// Recovery: an operation fills a JpegErrorManager, arms its jump with setjmp
// in the routine that owns the library object, and on the jump destroys that
// object and reports failure. Between the setjmp and the library's error exit
// only C frames and our C-style callbacks run; none of them holds a C++ object
// with a destructor, and no C++ exception passes through the library (the
// callbacks catch what our streams may throw and raise a library error
// instead).

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

class GStream;

// The library's standard error manager with our exit routine, the jump
// target, and the text of the last message (warnings included), which is
// never printed: the operation decides what the user learns.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Fills the standard error manager and replaces its exit routine with
// jpegErrorJump and its message output with the recorder; the result goes
// into the library object's err field.
jpeg_error_mgr* initJpegErrorManager(JpegErrorManager& manager);
// The exit routine: records the message and jumps to manager.jump.
extern "C" void jpegErrorJump(j_common_ptr cinfo);

// Size of the pieces the stream and memory managers move.
constexpr std::size_t kJpegBufferSize = 4096;

// Reads the JPEG data from the stream's position on. The record and its
// 4096-byte buffer live in the object's permanent pool (freed by
// jpeg_destroy_decompress). A stream that gives no byte at all raises the
// library's empty-input error; one that ends later gives the premature-end
// warning and an end-of-image marker, so a cut-off file decodes as far as it
// goes.
void setJpegStreamSource(j_decompress_ptr cinfo, GStream& stream);
// Writes the JPEG data at the stream's position in pieces of 4096 bytes; a
// short write or a stream that reports failure after the final flush raises
// the library's file-write error.
void setJpegStreamDestination(j_compress_ptr cinfo, GStream& stream);

// Reads JPEG data from a block the caller keeps alive during decoding; its
// end reads as the stream source's premature end.
void setJpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, std::size_t size);

// The memory destination's record; the output block is the caller's once
// the compression has finished (destroying the compression object does not
// free it; after a failed compression the caller frees it as well).
struct JpegMemoryDestination {
    jpeg_destination_mgr pub;
    uint8_t* block;     // from malloc, null until set up
    std::size_t used;
    std::size_t capacity;
    std::size_t step;   // growth: the initial size
    JOCTET* work;       // the 4096-byte piece buffer, from the image pool
};

// Collects the compressed output in a malloc block of initialSize bytes that
// grows by initialSize (at least 4096) whenever a piece would not fit. A
// failed allocation raises the library's file-write error.
void setJpegMemoryDestination(j_compress_ptr cinfo, std::size_t initialSize);
// The record setJpegMemoryDestination installed, null when none.
JpegMemoryDestination* jpegMemoryDestination(j_compress_ptr cinfo);
