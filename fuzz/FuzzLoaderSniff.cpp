// Recognising a file by its content: the input in a file whose extension no
// format claims, opened through GImage::open, so every loader but the
// metafile one tries the same bytes in ascending id on an emptied image, the
// winner then reading the pixels into buffers made for its descriptors. Run
// without and with a preview request. Then each of those loaders on its own,
// so that one recognising the bytes also reads them when an earlier one won.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LoaderHarness.h"

namespace {

void sniff(const GString& path, GPreviewRequest* preview)
{
    std::unique_ptr<GImage> image(fuzzloader::pool().newImage());
    if (image->open(path, preview) == kResultOk)
        fuzzloader::readAfterOpen(*image, preview, [&] { image->readPixels(path); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::TempInput input(data, size);
    if (input.path().isEmpty())
        return 0;
    GPreviewRequest request;
    std::vector<uint8_t> box;
    fuzzloader::previewBox(data, size, request, box);
    sniff(input.path(), nullptr);
    sniff(input.path(), &request);
    for (GImageFormat format : fuzzloader::pool().formats())
        if (format != kFormatWMF)
            fuzzloader::fuzzLoader(format, data, size, &input.path());
    return 0;
}
