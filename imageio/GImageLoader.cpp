/*
 * Answers questions about a loader from the traits its constructor handed over, and supplies the
 * fallbacks that a format's loader overrides. In both flavours the default open, readPixels and
 * save touch neither the source nor the image and return a failure code, so a loader implements
 * just the operations it supports.
 */
#include "GImageLoader.h"

GImageLoader::~GImageLoader() = default;

GImageFormat GImageLoader::format() const
{
    return m_traits.format;
}

GString GImageLoader::name() const
{
    return m_traits.name;
}

GString GImageLoader::extensions() const
{
    return m_traits.extensions;
}

bool GImageLoader::keepsAlpha() const
{
    return m_traits.keepsAlpha;
}

bool GImageLoader::supportsLayers() const
{
    return m_traits.supportsLayers;
}

bool GImageLoader::hasDecodeParams() const
{
    return m_traits.hasDecodeParams;
}

bool GImageLoader::canSave() const
{
    return m_traits.canSave;
}

bool GImageLoader::hasEncodeParams() const
{
    return m_traits.hasEncodeParams;
}

void GImageLoader::addEncodingLimits(const GImage&, GEncodingLimits&) const
{
}

bool GImageLoader::handlesExtension(const GString& ext) const
{
    if (ext.isEmpty())
        return false;
    // The list comes from the virtual extensions(), so an override counts here too. Of
    // "bmp;dib;rle", "dib" matches but "di" does not.
    for (const GString& element : extensions().split(";"))
        if (element == ext)
            return true;
    return false;
}

void GImageLoader::collectEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    addEncodingLimits(image, limits);
    // Appended after the format's own limits; an image with one layer or none adds nothing here.
    if (!supportsLayers() && image.layers.count() >= 2)
        limits.append(GEncodingLimit{GEncodingLimit::kOneLayer, 0});
}

uint8_t GFileImageLoader::open(const GString&, GImage&, GPreviewRequest*)
{
    return kResultCannotOpen;
}

uint8_t GFileImageLoader::readPixels(const GString&, GImage&)
{
    return kResultCannotRead;
}

uint8_t GFileImageLoader::save(const GString&, GImage&)
{
    return kResultCannotSave;
}

uint8_t GStreamImageLoader::open(GStream&, GImage&, GPreviewRequest*)
{
    return kResultCannotOpen;
}

uint8_t GStreamImageLoader::readPixels(GStream&, GImage&)
{
    return kResultCannotRead;
}

uint8_t GStreamImageLoader::save(GStream&, GImage&)
{
    return kResultCannotSave;
}
