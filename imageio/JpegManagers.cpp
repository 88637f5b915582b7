/*
 * Supplies libjpeg with the callbacks through which it reads, writes and reports errors. The
 * set-up routines fill a record with function pointers and hang its library part on the object;
 * the callbacks find the rest of the record from that pointer. Input passes through a 4096-byte
 * buffer refilled on demand, output through one that is emptied when full and once more, perhaps
 * partly filled, at the end. Errors leave by a jump, so the error manager must be installed and
 * its jump armed before a set-up routine runs, since its allocations can fail.
 */
#include "JpegManagers.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "GStream.h"

namespace {

// One record per operation, in the library's permanent pool: the library
// part of whichever direction it serves, the stream and the piece buffer.
struct JpegStreamManager {
    // Must stay the first member: the decompression overload of streamManager casts cinfo->src
    // straight to the record.
    jpeg_source_mgr source;
    jpeg_destination_mgr destination;
    GStream* stream;
    JOCTET* buffer;
    // TRUE until a read has delivered data; it tells an empty input, which is an error, from a
    // premature end, which is only a warning.
    boolean startOfFile;
};

// pub must come first because memorySource casts cinfo->src to this type. position counts the
// bytes already copied into buffer, not those the library has consumed, and never exceeds size.
struct JpegMemorySource {
    jpeg_source_mgr pub;
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
    JOCTET* buffer;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void recordMessage(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
}

// Our streams report failure by their counts; a throwing one (out of memory
// in a wrapping stream) counts as having moved nothing, so the library sees
// an ordinary read or write error.
int streamRead(GStream& stream, void* buffer, int n)
{
    try {
        return stream.read(buffer, n);
    } catch (...) {
        return -1;
    }
}

int streamWrite(GStream& stream, const void* buffer, int n)
{
    try {
        return stream.write(buffer, n);
    } catch (...) {
        return -1;
    }
}

bool streamFlushed(GStream& stream)
{
    try {
        return stream.flush() && !stream.failed();
    } catch (...) {
        return false;
    }
}

// The end of the data: the library warns and sees an end-of-image marker.
void supplyEndOfImage(j_decompress_ptr cinfo, jpeg_source_mgr& source)
{
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source.next_input_byte = kEndOfImage;
    source.bytes_in_buffer = 2;
}

// Skipping as the library's own managers do: refill while the buffer does
// not cover the distance.
void skipBytes(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *cinfo->src;
    std::size_t n = std::size_t(count);
    // With 100 bytes buffered and 5000 to skip, 4900 remain after the first pass and 804 after a
    // refill of 4096; the next refill covers them. Past the end of the data a refill yields the
    // two marker bytes, so the loop still ends.
    while (n > source.bytes_in_buffer) {
        n -= source.bytes_in_buffer;
        (*source.fill_input_buffer)(cinfo);
    }
    source.next_input_byte += n;
    source.bytes_in_buffer -= n;
}

JpegStreamManager* streamManager(j_decompress_ptr cinfo)
{
    return reinterpret_cast<JpegStreamManager*>(cinfo->src);
}

JpegStreamManager* streamManager(j_compress_ptr cinfo)
{
    // The destination is not the first member, so its offset is subtracted to reach the start of
    // the record.
    return reinterpret_cast<JpegStreamManager*>(reinterpret_cast<char*>(cinfo->dest) -
                                                offsetof(JpegStreamManager, destination));
}

void streamInitSource(j_decompress_ptr cinfo)
{
    streamManager(cinfo)->startOfFile = TRUE;
}

boolean streamFillInput(j_decompress_ptr cinfo)
{
    JpegStreamManager& m = *streamManager(cinfo);
    const int got = streamRead(*m.stream, m.buffer, int(kJpegBufferSize));
    if (got <= 0) {
        if (m.startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        supplyEndOfImage(cinfo, m.source);
        return TRUE;
    }
    m.source.next_input_byte = m.buffer;
    m.source.bytes_in_buffer = std::size_t(got);
    m.startOfFile = FALSE;
    return TRUE;
}

void streamSkipInput(j_decompress_ptr cinfo, long count)
{
    skipBytes(cinfo, count);
}

void termSource(j_decompress_ptr)
{
}

void streamInitDestination(j_compress_ptr cinfo)
{
    JpegStreamManager& m = *streamManager(cinfo);
    m.destination.next_output_byte = m.buffer;
    m.destination.free_in_buffer = kJpegBufferSize;
}

boolean streamEmptyOutput(j_compress_ptr cinfo)
{
    JpegStreamManager& m = *streamManager(cinfo);
    // The library calls this for a full buffer and expects all of it to be written; free_in_buffer
    // is not a dependable count at this moment, so the full size is used.
    if (streamWrite(*m.stream, m.buffer, int(kJpegBufferSize)) != int(kJpegBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    m.destination.next_output_byte = m.buffer;
    m.destination.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void streamTermDestination(j_compress_ptr cinfo)
{
    JpegStreamManager& m = *streamManager(cinfo);
    // free_in_buffer counts the unused tail: with 1096 bytes free, 3000 are left to write.
    const int rest = int(kJpegBufferSize - m.destination.free_in_buffer);
    // Any short write of the last piece loses the end of the image, not only
    // a write of nothing.
    if (rest > 0 && streamWrite(*m.stream, m.buffer, rest) != rest)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (!streamFlushed(*m.stream))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

JpegStreamManager* newStreamManager(j_common_ptr cinfo, GStream& stream)
{
    auto* m = static_cast<JpegStreamManager*>(
        (*cinfo->mem->alloc_small)(cinfo, JPOOL_PERMANENT, sizeof(JpegStreamManager)));
    // Zeroed so that bytes_in_buffer starts at 0 and the decoder's first request for data calls
    // the fill callback.
    std::memset(m, 0, sizeof *m);
    m->stream = &stream;
    m->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_PERMANENT, kJpegBufferSize));
    return m;
}

JpegMemorySource* memorySource(j_decompress_ptr cinfo)
{
    return reinterpret_cast<JpegMemorySource*>(cinfo->src);
}

void memoryInitSource(j_decompress_ptr cinfo)
{
    memorySource(cinfo)->position = 0;
}

boolean memoryFillInput(j_decompress_ptr cinfo)
{
    JpegMemorySource& m = *memorySource(cinfo);
    // An empty block gives 0 on the first request, without the stream source's empty-input error;
    // the decoder then meets an end marker where the start marker should be and fails on that.
    std::size_t n = m.size - m.position;
    if (n == 0) {
        supplyEndOfImage(cinfo, m.pub);
        return TRUE;
    }
    if (n > kJpegBufferSize)
        n = kJpegBufferSize;
    std::memcpy(m.buffer, m.data + m.position, n);
    m.position += n;
    m.pub.next_input_byte = m.buffer;
    m.pub.bytes_in_buffer = n;
    return TRUE;
}

void memorySkipInput(j_decompress_ptr cinfo, long count)
{
    skipBytes(cinfo, count);
}

void memoryInitDestination(j_compress_ptr cinfo)
{
    auto* m = reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    // The image pool is released when the compression finishes or is aborted, so work is allocated
    // anew for each compression and must not be used afterwards.
    m->work = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                              JPOOL_IMAGE, kJpegBufferSize));
    m->used = 0;
    m->pub.next_output_byte = m->work;
    m->pub.free_in_buffer = kJpegBufferSize;
}

// Makes room for n more bytes, growing by one step at a time.
void reserve(j_compress_ptr cinfo, JpegMemoryDestination& m, std::size_t n)
{
    if (m.capacity >= m.used + n)
        return;
    std::size_t capacity = m.capacity;
    // With capacity, step and used all at 65536, a further 4096 bytes raise the capacity to
    // 131072.
    while (capacity < m.used + n)
        capacity += m.step;
    // A failed realloc leaves the old block allocated. m.block is replaced only after the test, so
    // the caller's error path can still free it.
    void* grown = std::realloc(m.block, capacity);
    if (!grown)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    m.block = static_cast<uint8_t*>(grown);
    m.capacity = capacity;
}

boolean memoryEmptyOutput(j_compress_ptr cinfo)
{
    auto& m = *reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    reserve(cinfo, m, kJpegBufferSize);
    std::memcpy(m.block + m.used, m.work, kJpegBufferSize);
    m.used += kJpegBufferSize;
    m.pub.next_output_byte = m.work;
    m.pub.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void memoryTermDestination(j_compress_ptr cinfo)
{
    auto& m = *reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    const std::size_t rest = kJpegBufferSize - m.pub.free_in_buffer;
    reserve(cinfo, m, rest);
    std::memcpy(m.block + m.used, m.work, rest);
    m.used += rest;
}

}  // namespace

jpeg_error_mgr* initJpegErrorManager(JpegErrorManager& manager)
{
    // Fills in all the standard callbacks, so the two replacements must follow it. The standard
    // exit routine would end the process.
    jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
    err->error_exit = jpegErrorJump;
    err->output_message = recordMessage;
    manager.message[0] = 0;
    return err;
}

extern "C" void jpegErrorJump(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    // The library counts on its exit routine never returning. The message is recorded before the
    // jump because the code jumped to destroys the library object.
    std::longjmp(manager->jump, 1);
}

void setJpegStreamSource(j_decompress_ptr cinfo, GStream& stream)
{
    JpegStreamManager* m = newStreamManager(reinterpret_cast<j_common_ptr>(cinfo), stream);
    m->source.init_source = streamInitSource;
    m->source.fill_input_buffer = streamFillInput;
    m->source.skip_input_data = streamSkipInput;
    m->source.resync_to_restart = jpeg_resync_to_restart;
    m->source.term_source = termSource;
    cinfo->src = &m->source;
}

void setJpegStreamDestination(j_compress_ptr cinfo, GStream& stream)
{
    JpegStreamManager* m = newStreamManager(reinterpret_cast<j_common_ptr>(cinfo), stream);
    m->destination.init_destination = streamInitDestination;
    m->destination.empty_output_buffer = streamEmptyOutput;
    m->destination.term_destination = streamTermDestination;
    cinfo->dest = &m->destination;
}

void setJpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, std::size_t size)
{
    // The init callback's address identifies the kind of record. A repeated call on the same
    // object reuses the record and buffer, since permanent-pool memory is freed only with the
    // object and would otherwise pile up.
    if (!cinfo->src || cinfo->src->init_source != memoryInitSource) {
        auto common = reinterpret_cast<j_common_ptr>(cinfo);
        auto* m = static_cast<JpegMemorySource*>(
            (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegMemorySource)));
        std::memset(m, 0, sizeof *m);
        m->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kJpegBufferSize));
        m->pub.init_source = memoryInitSource;
        m->pub.fill_input_buffer = memoryFillInput;
        m->pub.skip_input_data = memorySkipInput;
        m->pub.resync_to_restart = jpeg_resync_to_restart;
        m->pub.term_source = termSource;
        cinfo->src = &m->pub;
    }
    JpegMemorySource& m = *memorySource(cinfo);
    m.data = data;
    m.size = data ? size : 0;
    m.position = 0;
    // Drops what was left of an earlier block, so the next request for data is filled from the new
    // one.
    m.pub.bytes_in_buffer = 0;
    m.pub.next_input_byte = nullptr;
}

void setJpegMemoryDestination(j_compress_ptr cinfo, std::size_t initialSize)
{
    // The size is also the growth step, so the first full piece fits without growing and each
    // round of reserve's loop adds at least 4096.
    if (initialSize < kJpegBufferSize)
        initialSize = kJpegBufferSize;
    JpegMemoryDestination* m = jpegMemoryDestination(cinfo);
    if (!m) {
        m = static_cast<JpegMemoryDestination*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemoryDestination)));
        std::memset(m, 0, sizeof *m);
        m->pub.init_destination = memoryInitDestination;
        m->pub.empty_output_buffer = memoryEmptyOutput;
        m->pub.term_destination = memoryTermDestination;
        cinfo->dest = &m->pub;
    }
    // A block of an earlier compression on this object is the caller's already.
    m->block = static_cast<uint8_t*>(std::malloc(initialSize));
    m->used = 0;
    m->capacity = m->block ? initialSize : 0;
    m->step = initialSize;
    if (!m->block)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

JpegMemoryDestination* jpegMemoryDestination(j_compress_ptr cinfo)
{
    // Null before the set-up and for another kind of destination, so an error handler can ask
    // without knowing how far the compression got.
    if (!cinfo->dest || cinfo->dest->init_destination != memoryInitDestination)
        return nullptr;
    return reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
}
