#include <cstring>
#include <string>

#include "GFileStream.h"
#include "GString.h"
#include "JpegTransform.h"
#include "PlatFile.h"

namespace {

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
    setTransformOptions(&dst, transform);
    jpeg_write_coefficients(&dst, arrays);
    jpegCopyMarkersExecute(&src, &dst, gCopyOption);
    jpegTransformExecute(&src, &dst, coefficients, gOptions);
    jpeg_finish_compress(&dst);
    jpeg_destroy_compress(&dst);
    jpeg_finish_decompress(&src);
    jpeg_destroy_decompress(&src);
    return true;
}

GString temporaryName(const GString& fileName, int attempt)
{
    const std::string name(fileName.c_str());
    std::string temp = name.substr(0, name.size() - 1) + (name.back() == '~' ? '_' : '~');
    if (attempt > 0)
        temp += std::to_string(attempt);
    return GString(temp.c_str());
}

constexpr int kNameAttempts = 100;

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

bool transformJpegFile(const GString& fileName, uint8_t transform)
{
    if (fileName.length() == 0)
        return false;
    GFileStream* in = nullptr;
    try {
        in = new GFileStream(fileName, GFileStream::OpenExisting, GStream::AccessRead);
    } catch (...) {
        return false;
    }
    // A name nobody holds: an existing file beside the picture is never
    // overwritten.
    GFileStream* out = nullptr;
    GString temp;
    for (int attempt = 0; attempt < kNameAttempts && !out; ++attempt) {
        temp = temporaryName(fileName, attempt);
        try {
            out = new GFileStream(temp, GFileStream::CreateNew, GStream::AccessWrite);
        } catch (...) {
            out = nullptr;
        }
    }
    if (!out) {
        delete in;
        return false;
    }
    JpegErrorManager err;
    bool done = transformStreams(*in, *out, transform, err);
    done = out->close() && done;
    delete out;
    delete in;
    if (done && plat::renameFile(std::string(temp.c_str()), std::string(fileName.c_str())))
        return true;
    plat::deleteFile(std::string(temp.c_str()));
    return false;
}
