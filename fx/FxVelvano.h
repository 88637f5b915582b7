#pragma once
// The painterly effect: repaints the selected part of a layer as brush
// strokes laid on paper. Strokes sit on a grid of spacing 43 -
// "BrushDensity"; each is a stamp of the brush map, scaled, rotated,
// coloured and made transparent from ranges steered by a variation source
// and a random spread, and a paper map is pressed into the result. The
// random numbers come from a GSeededNoise seeded alike at every run, so the
// same picture, rectangle and parameters always give the same pixels.
//
// The effect keeps the painterly presets too: every file of the folder
// fx/art_presets/ below the program folder whose name does not begin with
// "." is one, sorted without regard to ASCII case. Numbered presets choose
// positions of that list.
//
// A preset file, 632 bytes, integers 32-bit little-endian:
//
//   0    "VLVO"
//   4    "Brush", zero-terminated and zero-padded in 260 bytes
//   264  "Paper", likewise
//   524  the 27 integers in the order of kIntKeys
//
// A shorter file or another magic changes nothing; a name field without a
// zero reads as its first 259 bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CharMap.h"
#include "FxCommon.h"
#include "GSeededNoise.h"

class FxVelvano : public InternEffect {
public:
    static constexpr int kSeed = 587733363;
    static constexpr int kPresetSize = 632;
    static constexpr int kNameField = 260;
    static constexpr int kMaxNameLength = kNameField - 1;
    static constexpr int kInts = 27;
    // The integer keys in stored order (exports, presets).
    static const char* const kIntKeys[kInts];

    // What a preset file holds.
    struct PresetValues {
        GString brush;
        GString paper;
        std::array<int32_t, kInts> ints{};
    };

    enum class SaveResult { Saved, Exists, NotSaved };

    // The effect folder is the current folder followed by "fx/".
    FxVelvano();
    ~FxVelvano() override;

    EffectId id() const override { return 47; }
    int16_t group() const override { return 2000; }
    GString name() const override { return LoadRStrG(49236); }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    // Missing keys leave their members; both maps are loaded again afterwards.
    void importParams(const GParamSet& params) override;
    // The defaults, with the maps "t_brush2.bmp" and "canvas.bmp".
    void setDefaults() override;
    // n = 0..25 chooses a list position (see the table in the source).
    void loadPreset(int n) override;

    const GString& effectFolder() const { return m_effectFolder; }
    GString presetFolder() const { return m_effectFolder + "art_presets/"; }

    // The maps as last loaded (none, or possibly empty). Replacing one sets
    // its changed flag, so the next run takes a fresh working copy; a run's
    // copy and a replacement never overlap.
    void setBrushMap(std::unique_ptr<CharMap> map);
    void setPaperMap(std::unique_ptr<CharMap> map);
    const CharMap* brushMap() const { return m_brush.get(); }
    const CharMap* paperMap() const { return m_paper.get(); }
    // Loads both maps again from "Brush" and "Paper".
    void reloadMaps();

    // The preset list, the selected entry (-1 none) and the current preset
    // index (0 after construction, -1 after a delete).
    const std::vector<GString>& presetList() const { return m_presets; }
    int selectedPreset() const { return m_selected; }
    int currentPreset() const { return m_current; }
    // Lists the presets folder again (empty when it cannot be listed).
    void fillPresetList();
    // Selects list position index (none when it names no entry), makes it the
    // current preset index, reads that preset, reloads both maps and fills
    // the panel.
    void choosePreset(int index);
    // Reads the preset file of that name into the parameters; false (nothing
    // changed) when it cannot be read or is no preset.
    bool readPreset(const GString& name);
    // Writes the parameters, "UserDefined" set to 1, as preset name through a
    // temporary file renamed over it. False without writing when "Brush" or
    // "Paper" is empty or longer than 259 bytes, or the name is no plain
    // file name of the folder (see validPresetName).
    bool writePreset(const GString& name);
    // Saving from the save dialog: Exists (nothing written) when the folder
    // holds that file; otherwise writes it, fills the list and selects the
    // name, which becomes the current preset index.
    SaveResult savePreset(const GString& name);
    // Deletes the selected entry's file; false when none is selected or the
    // file cannot be deleted. On success the list is filled again, nothing
    // is selected and the current preset index is -1.
    bool deletePreset();
    // Not empty, no '/', not "." or "..", not beginning with "." (the list
    // would hide it), no zero byte.
    static bool validPresetName(const GString& name);

    // The preset file's bytes; false when they are no preset.
    static bool decodePreset(const uint8_t* data, std::size_t size, PresetValues& values);
    static std::array<uint8_t, kPresetSize> encodePreset(const PresetValues& values);
    PresetValues presetValues() const;
    void takePresetValues(const PresetValues& values);

    // The source value (0..255) of variation source type at (x, y) of a
    // w x h picture with mean colour (m0, m1, m2) (blue, green, red).
    static int sourceValue(int type, int x, int y, int w, int h, int m0, int m1, int m2, const GSeededNoise& noise);
    // The random spread of a source value: v for range 0, else v plus noise
    // (range, position) less (range * 256 / 100) / 2, clamped into 0..255.
    static int spread(int v, int range, uint32_t position, const GSeededNoise& noise);
    // The spread of a stroke colour (blue, green, red) at (x, y) of a picture
    // w wide, in hue, saturation and brightness (ranges 0..255).
    static void spreadColour(int c[3], int x, int y, int w, int hVar, int sVar, int bVar, const GSeededNoise& noise);

    // Parameters, in stored order. apply limits its copies: "BrushDensity"
    // 1..40, sizes 1..100, "SizeVar" 0..98, "OrientVar" and "TranspVar"
    // 0..100, transparencies 0..100, colour spreads 0..255, displacements
    // 0..100, "BrushRelief" 0..3, "PaperRelief" 0..255.
    GString brush;
    GString paper;
    int userDefined = 1;
    int brushDensity = 33;
    int bgType = 0;
    int bgColor = 0xFFFFFF;
    int brushType = 0;
    int brushRelief = 0;
    int brushColor = 0;
    int minSize = 18;
    int maxSize = 24;
    int sizeType = 0;
    int sizeVar = 0;
    int minOrient = 0;
    int maxOrient = 120;
    int orientType = 2;
    int orientVar = 20;
    int minTransp = 0;
    int maxTransp = 0;
    int transpType = 0;
    int transpVar = 0;
    int colorHVar = 0;
    int colorSVar = 0;
    int colorBVar = 0;
    int placeVert = 80;
    int placeHorz = 80;
    int placeType = 0;
    int paperRelief = 50;
    int paperThreshold = 0;

private:
    // The integer members in stored order.
    std::array<int*, kInts> intMembers();
    std::array<const int*, kInts> intMembers() const;

    GString m_effectFolder;
    std::mutex m_mapLock;
    std::unique_ptr<CharMap> m_brush, m_paper;
    bool m_brushChanged = true;
    bool m_paperChanged = true;
    std::unique_ptr<CharMap> m_workBrush, m_workPaper;
    std::vector<GString> m_presets;
    int m_selected = -1;
    int m_current = 0;
};
