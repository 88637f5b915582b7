/*
 * Connects effects to program-wide services: display tables, colour and gradient dialogs, progress
 * and string texts. EffectEnvStd mostly forwards to the free functions here, which read two lent
 * pointers that the setters exchange. With no tables installed the identity set answers, and with
 * no hooks both choosers behave as if cancelled.
 */
#include "EffectEnv.h"

#include <cstring>

#include "GResString.h"
#include "ProgressListener.h"

namespace {

struct IdentityTables {
    uint8_t bytes[768];
    IdentityTables()
    {
        // Three ramps in a row: entry 255 is 255, entry 256 is 0 again.
        for (int i = 0; i < 768; ++i)
            bytes[i] = uint8_t(i & 0xFF);
    }
};

const IdentityTables g_identity;
const uint8_t* g_tables = nullptr;
EffectChooserHooks* g_hooks = nullptr;

// Shared by all environments, as the effects expect of text().
char g_textBuffer[256];

uint32_t swapRedBlue(uint32_t c)
{
    // Its own inverse, so it serves both directions: 0x112233 becomes 0x332211. The top byte is
    // dropped.
    return (c & 0xFF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

}  // namespace

const uint8_t* setDisplayGammaTables(const uint8_t* tables)
{
    const uint8_t* previous = g_tables;
    g_tables = tables;
    return previous;
}

const uint8_t* displayGammaTables()
{
    return g_tables ? g_tables : g_identity.bytes;
}

EffectChooserHooks* setEffectChooserHooks(EffectChooserHooks* hooks)
{
    EffectChooserHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

uint32_t pickColor(uint32_t colour)
{
    if (!g_hooks)
        return colour;
    // The dialog keeps red in the low byte.
    uint32_t colorRef = swapRedBlue(colour & 0xFFFFFFu);
    if (!g_hooks->runColorDialog(colorRef))
        return colour;
    return 0xFF000000u | swapRedBlue(colorRef & 0xFFFFFFu);
}

void pickGradient(uint32_t* samples)
{
    if (!g_hooks || !samples)
        return;
    // The dialog works on a copy, so whatever it writes before a cancel never reaches the caller.
    uint32_t chosen[256];
    std::memcpy(chosen, samples, sizeof chosen);
    if (g_hooks->runGradientDialog(chosen))
        std::memcpy(samples, chosen, sizeof chosen);
}

void copyTextField(char* field, int fieldSize, const char* text)
{
    // Clearing first supplies the terminator and the padding; null text leaves an empty field.
    std::memset(field, 0, size_t(fieldSize));
    if (!text)
        return;
    size_t n = std::strlen(text);
    const size_t room = size_t(fieldSize - 1);
    if (n > room) {
        n = room;
        // Back off over continuation bytes to the start of the cut sequence.
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text, n);
}

const uint8_t* EffectEnvStd::gammaTables()
{
    return displayGammaTables();
}

void EffectEnvStd::progress(int done, int total)
{
    if (progressEnabled)
        showProgress(done, total);
}

uint32_t EffectEnvStd::pickColor(uint32_t colour)
{
    // The :: is needed; without it the method would call itself.
    return ::pickColor(colour);
}

void EffectEnvStd::pickGradient(uint32_t* samples)
{
    ::pickGradient(samples);
}

const char* EffectEnvStd::text(int id)
{
    // The loaded string is a temporary, so its text must be copied before the pointer is returned.
    copyTextField(g_textBuffer, int(sizeof g_textBuffer), LoadRStr(id).c_str());
    return g_textBuffer;
}
