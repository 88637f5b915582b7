#pragma once
// The library's data format codes and their system clipboard formats. The
// standard formats have fixed negative codes; codes 0 and up stand for named
// formats that the program registers once at start (the private layer format
// "Glimmerhaus Layer 1.0" as cfGHLayer1). GUI thread.

#include <cstdint>

#include "GContainers.h"
#include "PlatDataObject.h"

class GString;

enum GClipboardFormat : int8_t {
    cfDib = -3,
    cfBitmap = -2,
    cfText = -1,
    cfGHLayer1 = 1,
};

// The ids the system gave for the registered codes, made on first use.
using GClipboardFormatMap = GMap<GClipboardFormat, unsigned int>;
GClipboardFormatMap& clipboardFormatMap();

// Registers the name with the system and stores its id under the code (an
// earlier entry is replaced); false, storing nothing, when the system refuses.
bool registerClipboardFormat(GClipboardFormat code, const GString& name);
// The id stored for the code; 0 when none was registered.
unsigned int clipboardFormatId(GClipboardFormat code);
// The system format of a code: the fixed number of a standard format, the low
// 16 bits of the registered id for codes 0 and up, 0 for anything else.
CLIPFORMAT systemClipboardFormat(GClipboardFormat code);
// The description of the code's content in global memory.
FORMATETC formatEtcFor(GClipboardFormat code);
