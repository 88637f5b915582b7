/*
 * Rewrites a JPEG file through two libjpeg objects, one reading the old file and one writing a new
 * file that takes its place once complete. The outer function holds the checks, the streams and
 * the replacement; the libjpeg calls sit in an inner one that a longjmp can leave without skipping
 * a destructor. The options are shared state, so two transforms must not overlap.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "GFileStream.h"
#include "GString.h"
#include "JpegTransform.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"

namespace {

// Also carries the workspace from its request to jpegTransformExecute.
JpegTransformInfo gOptions;
JpegCopyOption gCopyOption = kJpegCopyAll;

// C-style: the streams live in the caller's frame.
bool transformStreams(GStream& in, GStream& out, uint8_t transform, JpegErrorManager& err)
{
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    std::memset(&src, 0, sizeof src);
    std::memset(&dst, 0, sizeof dst);
    src.err = initJpegErrorManager(err);
    dst.err = src.err;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        return false;
    }
    jpeg_create_decompress(&src);
    jpeg_create_compress(&dst);
    // Has to come this early because the workspace request reads gOptions.transform.
    setTransformOptions(&dst, transform);
    src.err->trace_level = dst.err->trace_level;
    src.mem->max_memory_to_use = dst.mem->max_memory_to_use;
    setJpegStreamSource(&src, in);
    setJpegStreamDestination(&dst, out);

    jpegCopyMarkersSetup(&src, gCopyOption);
    jpeg_read_header(&src, TRUE);
    jpegTransformRequestWorkspace(&src, gOptions);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    jpeg_copy_critical_parameters(&src, &dst);
    jvirt_barray_ptr* arrays = jpegTransformAdjustParameters(&src, &dst, coefficients, gOptions);
    // Sets the same values again and leaves the workspace pointer alone, which
    // jpegTransformExecute still needs.
    setTransformOptions(&dst, transform);
    jpeg_write_coefficients(&dst, arrays);
    jpegCopyMarkersExecute(&src, &dst, gCopyOption);
    jpegTransformExecute(&src, &dst, coefficients, gOptions);
    jpeg_finish_compress(&dst);
    // If finishing the source jumps after this, the handler destroys dst again; the library has
    // cleared its memory pointer by then, so the second call does nothing.
    jpeg_destroy_compress(&dst);
    jpeg_finish_decompress(&src);
    jpeg_destroy_decompress(&src);
    return true;
}

}  // namespace

void setTransformOptions(j_compress_ptr destination, uint8_t transform)
{
    if (destination && destination->err)
        destination->err->trace_level = 0;
    gOptions.transform = transform;
    gOptions.trim = true;
    gOptions.forceGrayscale = false;
    gCopyOption = kJpegCopyAll;
}

bool transformJpegFile(const GString& fileName, uint8_t transform, int* error)
{
    int cause = 0;
    auto failed = [&](int e) {
        // A failure without an errno counts as EIO, so the caller sees 0 for success alone.
        cause = e ? e : EIO;
        return false;
    };
    bool done = fileName.length() != 0 || failed(EINVAL);
    // A file this user may not write is refused, as a save of it would be.
    const std::string target = plat::saveTargetOf(fileName.c_str());
    int refused = 0;
    done = done && (plat::saveTargetWritable(target, &refused) || failed(refused));
    std::unique_ptr<GFileStream> in;
    if (done) {
        try {
            in.reset(new GFileStream(GString(target.c_str()), GFileStream::OpenExisting, GStream::AccessRead));
        } catch (...) {
            done = failed(errno);
        }
    }
    // The new file is unnamed until complete; it takes the old one's mode.
    plat::SafeSave save(target);
    done = done && (save.begun() || failed(save.error()));
    if (done) {
        // Cleared so that an error read below belongs to this write.
        plat::clearWriteError();
        try {
            GFileStream out(GString(save.writePath().c_str()), GFileStream::OpenExisting, GStream::AccessWrite);
            JpegErrorManager err;
            done = transformStreams(*in, out, transform, err) || failed(plat::lastWriteError() ? plat::lastWriteError() : EINVAL);
            done = (out.close() && done) || failed(plat::lastWriteError());
        } catch (...) {
            done = failed(errno);
        }
    }
    // The old file is closed before the commit replaces it.
    in.reset();
    done = done && (save.commit() || failed(save.error()));
    if (error)
        *error = done ? 0 : cause;
    return done;
}
