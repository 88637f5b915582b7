#include "PixMapARGB32.h"

#include <cstring>
#include <new>

#include "GException.h"
#include "GStream.h"
#include "PixRows_p.h"
#include "SubPixChannel.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "argb() reads the B, G, R, A bytes as one value");

PixMapARGB32::PixMapARGB32(const GSize& size) : PixMap(size, kFormat)
{
    allocateStorage();
}

PixMapARGB32::PixMapARGB32(const void* pixels, int width, int height) : PixMap(GSize(width, height), kFormat)
{
    allocateStorage();
    if (byteCount() > 0)
        std::memcpy(bytes(), pixels, size_t(byteCount()));
}

PixMapARGB32::PixMapARGB32(const PixMapARGB32& other) : PixMap(other) {}

PixMapARGB32::~PixMapARGB32() = default;

PixMapARGB32SubPixChannel* PixMapARGB32::channel(int index)
{
    if (index != 3)
        return nullptr;
    if (!m_alphaView)
        m_alphaView = std::make_unique<PixMapARGB32SubPixChannel>(*this, index);
    return m_alphaView.get();
}

PixMapARGB32* PixMapARGB32::clone() const
{
    try {
        return new PixMapARGB32(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool PixMapARGB32::readRect(GStream& stream, const ClipRect& rect)
{
    return pixrows::read(pixels(), size(), 4, rect, stream);
}

bool PixMapARGB32::writeRect(GStream& stream, const ClipRect& rect) const
{
    return pixrows::write(pixels(), size(), 4, rect, stream);
}
