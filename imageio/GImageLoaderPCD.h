#pragma once
// The loader of Photo CD image packs (format 8, "Kodak Photo CD"), through the file name. The
// three uncompressed resolutions (Base/16, Base/4 and Base: "Resolution" 1 to 3) are decoded
// here from their luminance and chroma rows; 4Base and 16Base ("Resolution" 4 and 5) are
// Huffman-coded and go through the Photo CD decoder (PcdDecoder.h). Read only.

#include "GImageLoader.h"

class GImageLoaderPCD : public GFileImageLoader {
public:
    GImageLoaderPCD();

    uint8_t open(const GString& path, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(const GString& path, GImage& image) override;
};
