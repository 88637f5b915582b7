#pragma once
// The bevel effect: lights the selected shape as if it were raised from the
// picture with a bevelled rim. The distance of each selected pixel to the
// nearest unselected one (up to the bevel width) gives a height through an
// edge profile; the smoothed height field's slope against a light from a
// direction and angle of incidence gives a shading value, which a gloss
// curve and the light colour turn into a darkening or brightening.
//
// "Inside" is a mask byte of 128 or more, or every pixel without a mask;
// without a mask and with "Edge" the picture border is the rim.

#include <cstdint>

#include "FxCommon.h"

class FxHighlight : public InternEffect {
public:
    static constexpr int kShapes = 7;
    static constexpr int kProfileSize = 32;
    // The preset name field of a preset record, its zero included.
    static constexpr int kNameField = 64;

    FxHighlight();

    EffectId id() const override { return 45; }
    int16_t group() const override { return 14000; }
    GString name() const override { return LoadRStrG(49561); }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    // The 32-byte edge profile of shape n (0..6), from the rim inward.
    static const uint8_t* profile(int n);
    // The height table of shape n: T[255 - i] interpolates the profile at i / 8.
    static void heightTable(int n, uint8_t table[256]);
    // What the panel's direction edit shows for "Direction": whole degrees
    // modulo 360.
    static int shownDirection(int direction) { return direction / 100 % 360; }
    // The gloss table for "Glanz" and "Metal" (in range).
    static void glossTable(int glanz, int metal, uint8_t table[256]);

    // apply limits its copies: "BevelNr" 0..6, "BevelW" 1..63 (the column
    // ring), "Depth" 1..100, "EnvLight" 1..100, "Glanz" 0..300, "Smooth"
    // 0..100, "Inclination" 0..90; the stored values stay as imported.
    int direction = 0;       // "Direction", hundredths of a degree the light comes from
    int bevelW = 10;         // "BevelW", the bevel width in pixels
    int depth = 75;          // "Depth"
    int envLight = 50;       // "EnvLight", the light strength
    int smooth = 100;        // "Smooth", percent of the 5 x 5 mean
    int glanz = 100;         // "Glanz", gloss
    int inclination = 0;     // "Inclination", angle of incidence in degrees
    int metal = 0;           // "Metal", stretches the gloss curve
    int32_t color = 0xFFFFFF;  // "Color", the light, 0x00RRGGBB
    int bevelNr = 0;         // "BevelNr", the edge shape
    bool edge = true;        // "Edge": the picture border is the rim
    bool userdefined = true; // "Userdefined": a preset saved from this may be deleted
    // Used only while a preset record is copied; at most kNameField - 1 bytes.
    GString presetName;
};
