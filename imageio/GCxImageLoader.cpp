#include "GCxImageLoader.h"

#include "GLoaderUtil.h"

bool GCxRaster::allocate(uint32_t width, uint32_t height)
{
    release();
    if (gloader::checkDimensions(width, height) != kResultOk)
        return false;
    const int64_t bytes = int64_t(width) * height * 4;
    m_pixels.reset(MemSrv::current().newChunk(int32_t(bytes), false));
    if (!m_pixels)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

void GCxRaster::release()
{
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
}
