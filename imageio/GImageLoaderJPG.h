#pragma once
// The loader of JPEG files (format 5, "JPEG Image"), through a GStream. Open
// reads the file's EXIF tags as well when the image asks for them.

#include "JPGLoader.h"

class GImageLoaderJPG : public JPGLoader {
public:
    GImageLoaderJPG();

    // With the image's read-EXIF switch set, or a preview asked, parses the
    // EXIF tags into a new ExifTags attached to the image (replacing and
    // deleting one an earlier attempt left there); they stay only with the
    // switch set. Then reads the header.
    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    uint8_t save(GStream& stream, GImage& image) override;
};
