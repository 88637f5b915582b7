#pragma once
// A skin: the named pieces of one skin image, each cut out once into its own
// GBitmap, and the named integers of its descriptor. The decoded skin image
// lives only during construction.
//
// Entries are read section by section ("IntValues", "Snippets",
// "ButtonPhases", "BorderPhases"), in document order, a later entry of a name
// replacing the earlier one. A malformed entry is skipped, and so is one
// whose rectangles do not lie wholly inside the skin image; an image that does
// not decode as JPEG gives an empty skin, silently. A missing piece is null
// and drawing code skips it.

#include <map>
#include <memory>
#include <set>

#include "GBitmap.h"
#include "GString.h"

class GSkinDescriptor;
class GStream;
class LoaderSrv;

// The pictures of a button in its states; any of them may be null.
class GButtonPhases {
public:
    GButtonPhases() = default;
    // Copies of the five bitmaps (null stays null).
    GButtonPhases(const GBitmap* normal, const GBitmap* hot, const GBitmap* pressed, const GBitmap* disabled,
                  const GBitmap* down);
    GButtonPhases(const GButtonPhases&) = delete;
    GButtonPhases& operator=(const GButtonPhases&) = delete;
    ~GButtonPhases();

    GButtonPhases* clone() const;

    // Owned. The order is that of the positions in a descriptor.
    GBitmap* normal = nullptr;
    GBitmap* hot = nullptr;
    GBitmap* pressed = nullptr;
    GBitmap* disabled = nullptr;
    GBitmap* down = nullptr;  // latched
};

// The pictures of a frame piece for the active and the inactive frame.
class GBorderPhases {
public:
    GBorderPhases() = default;
    GBorderPhases(const GBorderPhases&) = delete;
    GBorderPhases& operator=(const GBorderPhases&) = delete;
    ~GBorderPhases();

    // Owned; either may be null.
    GBitmap* active = nullptr;
    GBitmap* inactive = nullptr;
};

using IntValueMap = std::map<GString, int>;
using SnippedMap = std::map<GString, std::unique_ptr<GBitmap>>;
using GButtonPhasesMap = std::map<GString, std::unique_ptr<GButtonPhases>>;
using GBorderPhasesMap = std::map<GString, std::unique_ptr<GBorderPhases>>;

class GSkin {
public:
    // The image stream is decoded by the loader service as JPEG.
    GSkin(const GSkinDescriptor& descriptor, GStream& image, LoaderSrv& loader);
    GSkin(const GSkin&) = delete;
    GSkin& operator=(const GSkin&) = delete;
    virtual ~GSkin();

    // 0 or null when the skin has no such entry. The pointers live as long
    // as the skin.
    int getIntValue(const GString& name) const;
    GBitmap* getSnippet(const GString& name) const;
    GButtonPhases* getButtonPhases(const GString& name) const;
    GBorderPhases* getBorderPhases(const GString& name) const;

    const IntValueMap& intValueMap() const { return m_intValues; }
    const SnippedMap& snippetMap() const { return m_snippets; }
    const GButtonPhasesMap& buttonPhasesMap() const { return m_buttonPhases; }
    const GBorderPhasesMap& borderPhasesMap() const { return m_borderPhases; }

private:
    // Debug builds log a lookup that misses once per name and kind.
    void noteMiss(const char* kind, const GString& name) const;

    IntValueMap m_intValues;
    SnippedMap m_snippets;
    GButtonPhasesMap m_buttonPhases;
    GBorderPhasesMap m_borderPhases;
    mutable std::set<GString> m_missesLogged;
};

namespace skintext {
// Matches text against a format of literal characters and "%d" the way C's
// scanf does, without calling it: each "%d" skips white space and takes a
// sign and decimal digits; anything else must equal the next character.
// Matching stops at the first mismatch, at a number without digits and at a
// number that does not fit 32 bits. Stores at most capacity numbers and
// answers how many were matched.
int matchNumbers(const char* text, const char* format, int* numbers, int capacity);
}  // namespace skintext
