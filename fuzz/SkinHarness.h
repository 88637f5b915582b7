#pragma once
// What the skin fuzz targets share: the small skin image the inputs' pieces
// are cut from, and the sum over every pixel of a piece, so that a crop
// reaching outside the decoded image or a wrong size shows under the
// sanitizers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GBitmap.h"
#include "JpegMemory.h"
#include "PlatMessage.h"

namespace fuzzskin {

class SilentSink : public plat::MessageSink {
public:
    void show(const plat::Message&) override {}
};

// A 40 x 24 JPEG: the seeds' rectangles reach its edges.
inline std::vector<uint8_t> skinImage(int quality)
{
    const int w = 40, h = 24;
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4, 255);
    for (int i = 0; i < w * h; ++i)
        bgra[std::size_t(i) * 4] = uint8_t(i);
    JpegEncodeParams params;
    params.quality = quality;
    std::size_t length = 0;
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> bytes(block, block + length);
    std::free(block);
    return bytes;
}

// Keeps the sums of the pixels read from being optimised away.
inline volatile unsigned g_sink = 0;

inline unsigned touch(const GBitmap* b)
{
    if (!b)
        return 0;
    unsigned sum = 0;
    const std::size_t bytes = std::size_t(b->getSize().width) * std::size_t(b->getSize().height) * 4;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += b->pixels()[i];
    return sum;
}

// Every piece a skin holds, read whole.
template <typename Skin>
unsigned touchPieces(const Skin& skin)
{
    unsigned sum = 0;
    for (const auto& [name, bitmap] : skin.snippetMap())
        sum += touch(bitmap.get());
    for (const auto& [name, p] : skin.buttonPhasesMap())
        sum += touch(p->normal) + touch(p->hot) + touch(p->pressed) + touch(p->disabled) + touch(p->down);
    for (const auto& [name, p] : skin.borderPhasesMap())
        sum += touch(p->active) + touch(p->inactive);
    return sum;
}

}  // namespace fuzzskin
