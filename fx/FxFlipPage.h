#pragma once
// Page curl: one corner of the picture is turned over like the corner of a
// page. The turned part shows the back of the paper with a shaded highlight
// band, the area it uncovers a background colour, and the picture near the
// roll is darkened as by a shadow.

#include "FxCommon.h"

class FxFlipPage : public InternEffect {
public:
    FxFlipPage();

    EffectId id() const override { return 37; }
    int16_t group() const override { return 14000; }
    GString name() const override { return LoadRStrG(50004); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int edge = 0;                       // "Edge": 0 top right, 1 bottom right, 2 top left, 3 bottom left
    int width = 100;                    // "Width": percent of the picture's width; apply limits it to 1..100
    int height = 100;                   // "Height": percent of the picture's height; apply limits it to 1..100
    int32_t backgroundColor = 0xFFFFFF; // "BackgroundColor", 0x00RRGGBB: where the page is lifted away
    int32_t paperColor = 0x6C7C84;      // "PaperColor", 0x00RRGGBB: the back of the page
    bool vertical = false;              // "Vertical": the page turns in the vertical direction
};
