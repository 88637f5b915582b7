#pragma once
// The environment an effect runs in: display-gamma tables, progress, an abort
// query, the colour and gradient choosers and the string table. EffectEnvStd
// is the main program's; every effect embeds one.
//
// Also the program-wide pieces behind it that the GUI installs later: the
// display tables (identity until the display-gamma work installs its own) and
// the hooks of the colour and gradient dialogs (without them both choosers
// answer as cancelled).

#include <cstdint>

class EffectEnv {
public:
    virtual ~EffectEnv() = default;
    // 768 bytes: the red, green and blue tables of 256 entries each, mapping
    // a channel value to the value shown on the display.
    virtual const uint8_t* gammaTables() = 0;
    virtual void progress(int done, int total) = 0;
    virtual bool isAborted() = 0;
    // Argument 0x00RRGGBB; the chosen colour as 0xFFRRGGBB, the argument
    // unchanged when cancelled.
    virtual uint32_t pickColor(uint32_t colour) = 0;
    // Fills 256 samples 0xTTBBGGRR of the chosen gradient; untouched when
    // cancelled.
    virtual void pickGradient(uint32_t* samples) = 0;
    // The string-table text of the id; valid until the next call.
    virtual const char* text(int id) = 0;
};

class EffectEnvStd : public EffectEnv {
public:
    const uint8_t* gammaTables() override;
    // showProgress while progress is enabled.
    void progress(int done, int total) override;
    bool isAborted() override { return false; }
    uint32_t pickColor(uint32_t colour) override;
    void pickGradient(uint32_t* samples) override;
    // Cut to 255 bytes (never inside a UTF-8 sequence) into one buffer that
    // all environments share.
    const char* text(int id) override;

    bool progressEnabled = true;
};

// The display tables of the whole program (768 bytes, see gammaTables). A
// table set installed here is not owned and must outlive its use; null goes
// back to the identity tables. Returns the previous one (null for identity).
const uint8_t* setDisplayGammaTables(const uint8_t* tables);
const uint8_t* displayGammaTables();

// The modal colour and gradient dialogs, installed by the GUI.
class EffectChooserHooks {
public:
    virtual ~EffectChooserHooks() = default;
    // Runs the colour dialog with a Windows colour (red in the low byte);
    // true on OK with the chosen colour written back.
    virtual bool runColorDialog(uint32_t& colorRef) = 0;
    // Runs the gradient chooser; true on OK when the chosen row names a
    // gradient, whose 256 samples (colorAt of 0 .. 0xFFFF at i * 257) it
    // then wrote.
    virtual bool runGradientDialog(uint32_t* samples) = 0;
};

// Installs the hooks (not owned; null for none); returns the previous ones.
EffectChooserHooks* setEffectChooserHooks(EffectChooserHooks* hooks);

// The colour dialog with 0x00RRGGBB: 0xFFRRGGBB on OK, the argument exactly
// when cancelled or without a dialog.
uint32_t pickColor(uint32_t colour);
// The gradient chooser: 256 samples on OK; the array untouched otherwise.
void pickGradient(uint32_t* samples);

// Copies text into a field of fieldSize bytes, zero-terminated, cut to at
// most fieldSize - 1 bytes without splitting a UTF-8 sequence; the rest of
// the field is zero. fieldSize must be at least 1.
void copyTextField(char* field, int fieldSize, const char* text);
