#pragma once
// For the tests that run every effect: the ids the factory makes, and what
// some effects read besides the source: the clone effect's source layer and
// the painterly effect's brush and paper maps (the factory's program folder
// holds none).

#include <algorithm>
#include <memory>
#include <vector>

#include "CharMap.h"
#include "EffectModel.h"
#include "EffectSrv.h"
#include "FxClone.h"
#include "FxVelvano.h"
#include "Layer.h"
#include "PixMapARGB32.h"

namespace fxtest {

// The ids the factory makes an effect for, in order.
inline std::vector<int> madeIds(GH::EffectSrv& srv)
{
    std::vector<int> ids;
    for (int id = 0; id < 256; ++id)
        if (std::unique_ptr<GH::Effect>(srv.createEffect(EffectId(id), -1)))
            ids.push_back(id);
    return ids;
}

// A layer of another picture, displaced so that part of a target of the
// picture's size lies outside it.
struct CloneSource {
    explicit CloneSource(const PixMapARGB32& other)
        : layer(GPoint(0, 0), GSize(other.width() - 4, other.height() - 3), nullptr)
    {
        const int w = other.width() - 4, h = other.height() - 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                layer.image()->argb()[y * w + x] = other.argb()[(y + 3) * other.width() + x];
    }
    void attach(GH::Effect& effect)
    {
        if (auto* clone = dynamic_cast<FxClone*>(&effect)) {
            clone->sourceLayer = &layer;
            clone->offsetX = 2;
            clone->offsetY = -1;
        }
    }
    GH::Object layer;
};

// A brush of soft rings and a paper of diagonal stripes.
inline void attachPainterlyMaps(GH::Effect& effect)
{
    auto* painterly = dynamic_cast<FxVelvano*>(&effect);
    if (!painterly)
        return;
    auto brush = std::make_unique<CharMap>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            brush->pixels()[y * 16 + x] = uint8_t(std::max(0, 255 - ((x - 8) * (x - 8) + (y - 8) * (y - 8)) * 4));
    auto paper = std::make_unique<CharMap>(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            paper->pixels()[y * 7 + x] = uint8_t((x + y) % 4 * 60);
    painterly->setBrushMap(std::move(brush));
    painterly->setPaperMap(std::move(paper));
}

}  // namespace fxtest
