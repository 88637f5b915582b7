#pragma once
// Shared pieces of the component tests: a 32-bit bitmap to draw into and
// read back, and the texts of the debug messages a recorder caught.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatMessage.h"
#include "VclGraphics.h"

namespace guitest {

// A w x h 32-bit bitmap filled with one colour (0x00RRGGBB).
inline void make32(TBitmap& bitmap, int w, int h, uint32_t rgb = 0)
{
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap.GetScanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = rgb;
    }
}

// The pixel as 0x00RRGGBB (the alpha byte dropped).
inline uint32_t rgbAt(const TBitmap& bitmap, int x, int y)
{
    return static_cast<const uint32_t*>(bitmap.GetScanLine(y))[x] & 0xFFFFFFu;
}

// The message texts after their source position ("file (line)\n\n").
inline std::vector<std::string> debugTexts(const plat::ScopedMessageRecorder& recorder)
{
    std::vector<std::string> texts;
    for (const plat::Message& m : recorder.messages()) {
        const auto at = m.text.find("\n\n");
        texts.push_back(at == std::string::npos ? m.text : m.text.substr(at + 2));
    }
    return texts;
}

}  // namespace guitest
