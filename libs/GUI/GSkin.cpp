/*
 * Cuts a skin image into named bitmaps as its descriptor directs and answers lookups by name. The
 * constructor decodes the image, then walks the four sections; each entry's text is turned into
 * numbers by matchNumbers, and its rectangles are checked against the image size before any bitmap
 * is cut. The maps own the results and the getters lend out plain pointers. After construction the
 * maps no longer change, so a lent pointer stays valid until the skin is destroyed.
 */
#include "GSkin.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <set>
#include <utility>

#include "GDebug.h"
#include "GSkinDescriptor.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PlatNumber.h"

namespace {

GBitmap* cloneOrNull(const GBitmap* bitmap)
{
    return bitmap ? bitmap->clone() : nullptr;
}

// The first child's text of an element, or null when its first child is not
// text.
const char* textOf(const TiXmlElement& element)
{
    // The pointer returned belongs to the XML document. An empty element such as <Gap/> has no
    // first child and gives null, which makes forEachEntry pass over it.
    const TiXmlNode* first = element.FirstChild();
    return first && first->ToText() ? first->Value() : nullptr;
}

// Whether (left, top)-(right, bottom) is a non-empty rectangle inside a
// width x height image. Taken in 64 bits: a position plus a size may pass
// 32 bits.
bool insideImage(int64_t left, int64_t top, int64_t right, int64_t bottom, const GSize& image)
{
    // Right and bottom are exclusive. For a 16 x 16 image (0,0)-(16,16) is accepted, while
    // (0,0)-(17,16) reaches outside and (8,0)-(8,16) is empty.
    return 0 <= left && left < right && right <= image.width && 0 <= top && top < bottom && bottom <= image.height;
}

// Reads the children of one top-level section in document order.
template <typename Visit>
void forEachEntry(const GSkinDescriptor& descriptor, const char* section, Visit visit)
{
    // Only the first section of the given name is read; a missing one simply yields no entries.
    const TiXmlElement* top = descriptor.FirstChildElement(section);
    if (!top)
        return;
    for (const TiXmlElement* e = top->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (const char* text = textOf(*e))
            visit(GString(e->Value()), text);
    }
}

// The phase text: a size and up to `positions` positions. Accepted when the
// size and at least one whole position were matched and every rectangle,
// the (0, 0) of a missing position included, lies inside the image.
bool matchPhases(const char* text, const char* format, int positions, const GSize& image, int* numbers)
{
    // With five positions allowed, "(20,10):(0,0)(20,0)" matches 6 numbers and is accepted.
    // "(20,10):(0,0)(20" matches 5, which leaves half a position, and is refused.
    const int count = skintext::matchNumbers(text, format, numbers, 2 + 2 * positions);
    if (count < 4 || count % 2 != 0)
        return false;
    // The callers pass an uninitialised array, so the numbers that were not matched must be set
    // before the loop below and cutPhase read them. A missing position thus shows the picture at
    // the image's top-left corner.
    for (int i = count; i < 2 + 2 * positions; ++i)
        numbers[i] = 0;
    const int64_t w = numbers[0];
    const int64_t h = numbers[1];
    if (w < 1 || h < 1)
        return false;
    for (int p = 0; p < positions; ++p) {
        const int64_t x = numbers[2 + 2 * p];
        const int64_t y = numbers[3 + 2 * p];
        if (!insideImage(x, y, x + w, y + h, image))
            return false;
    }
    return true;
}

// Call only with numbers that matchPhases accepted: it has shown that x plus width and y plus
// height lie within the image, so the int sums cannot overflow. The caller owns the bitmap.
GBitmap* cutPhase(const GH::Picture& picture, const int* numbers, int position)
{
    const int x = numbers[2 + 2 * position];
    const int y = numbers[3 + 2 * position];
    return new GBitmap(picture, GRect(x, y, x + numbers[0], y + numbers[1]));
}

}  // namespace

namespace skintext {

// Walks format and text side by side. "(3,-4)" against "(%d,%d)" stores 3 and -4 and answers 2;
// "(3;4)" stops at the semicolon and answers 1. The terminating zero of the text matches neither a
// digit nor a format character, so reading ends there. Text left over after the format is ignored.
int matchNumbers(const char* text, const char* format, int* numbers, int capacity)
{
    int count = 0;
    const char* in = text;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 'd') {
            ++f;
            // The cast is needed because isspace and isdigit are undefined for negative char
            // values other than EOF.
            while (std::isspace(static_cast<unsigned char>(*in)))
                ++in;
            bool negative = false;
            if (*in == '+' || *in == '-')
                negative = *in++ == '-';
            if (!std::isdigit(static_cast<unsigned char>(*in)))
                return count;
            // One past INT32_MAX is the magnitude of INT32_MIN.
            const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
            int64_t value = 0;
            for (; std::isdigit(static_cast<unsigned char>(*in)); ++in) {
                value = value * 10 + (*in - '0');
                // Tested after each digit, so the 64-bit value cannot overflow however long the
                // number is. 2147483648 ends the match, -2147483648 is still taken.
                if (value > limit)
                    return count;
            }
            if (count >= capacity)
                return count;
            numbers[count++] = int(negative ? -value : value);
            continue;
        }
        if (*in != *f)
            return count;
        ++in;
    }
    return count;
}

}  // namespace skintext

GButtonPhases::GButtonPhases(const GBitmap* normal_, const GBitmap* hot_, const GBitmap* pressed_,
                             const GBitmap* disabled_, const GBitmap* down_)
{
    // A constructor that throws does not run its own destructor. The clones are therefore held by
    // unique_ptr until all five exist, and the release calls that follow cannot throw.
    std::unique_ptr<GBitmap> copies[5];
    const GBitmap* sources[5] = {normal_, hot_, pressed_, disabled_, down_};
    for (int i = 0; i < 5; ++i)
        copies[i].reset(cloneOrNull(sources[i]));
    normal = copies[0].release();
    hot = copies[1].release();
    pressed = copies[2].release();
    disabled = copies[3].release();
    down = copies[4].release();
}

GButtonPhases::~GButtonPhases()
{
    delete normal;
    delete hot;
    delete pressed;
    delete disabled;
    delete down;
}

// A deep copy of all five pictures, owned by the caller and independent of the skin's lifetime.
GButtonPhases* GButtonPhases::clone() const
{
    return new GButtonPhases(normal, hot, pressed, disabled, down);
}

GBorderPhases::~GBorderPhases()
{
    delete active;
    delete inactive;
}

GSkin::GSkin(const GSkinDescriptor& descriptor, GStream& image, LoaderSrv& loader)
{
    GH::Picture* decoded = nullptr;
    // On failure the maps stay empty and construction still succeeds, so every later lookup
    // behaves as a miss.
    if (loader.loadPictureFromStream(image, kFormatJPG, &decoded) != loadersrv::kOk) {
        delete decoded;
        return;
    }
    const std::unique_ptr<GH::Picture> picture(decoded);
    const GSize size = picture->size();

    // Although no pixels are needed for them, the integers are read only after the image has
    // decoded.
    forEachEntry(descriptor, "IntValues", [&](const GString& name, const char* text) {
        m_intValues[name] = plat::parseInt32C(text);
    });
    forEachEntry(descriptor, "Snippets", [&](const GString& name, const char* text) {
        int r[4];
        // The numbers are the left, top, right and bottom edges, not a size: (16,0,32,16) is a 16
        // x 16 piece. The count is tested first so that insideImage never gets unset elements.
        if (skintext::matchNumbers(text, "(%d,%d,%d,%d)", r, 4) != 4 || !insideImage(r[0], r[1], r[2], r[3], size))
            return;
        m_snippets[name].reset(new GBitmap(*picture, GRect(r[0], r[1], r[2], r[3])));
    });
    forEachEntry(descriptor, "ButtonPhases", [&](const GString& name, const char* text) {
        int n[12];
        if (!matchPhases(text, "(%d,%d):(%d,%d)(%d,%d)(%d,%d)(%d,%d)(%d,%d)", 5, size, n))
            return;
        // Held by unique_ptr while the pictures are cut, so a failure frees those already made.
        // The map gets the set only when it is complete, and an earlier set of that name is
        // destroyed then.
        auto phases = std::make_unique<GButtonPhases>();
        phases->normal = cutPhase(*picture, n, 0);
        phases->hot = cutPhase(*picture, n, 1);
        phases->pressed = cutPhase(*picture, n, 2);
        phases->disabled = cutPhase(*picture, n, 3);
        phases->down = cutPhase(*picture, n, 4);
        m_buttonPhases[name] = std::move(phases);
    });
    // An entry with one position is accepted too; its inactive picture is then cut at (0, 0).
    forEachEntry(descriptor, "BorderPhases", [&](const GString& name, const char* text) {
        int n[6];
        if (!matchPhases(text, "(%d,%d):(%d,%d)(%d,%d)", 2, size, n))
            return;
        auto phases = std::make_unique<GBorderPhases>();
        phases->active = cutPhase(*picture, n, 0);
        phases->inactive = cutPhase(*picture, n, 1);
        m_borderPhases[name] = std::move(phases);
    });
}

GSkin::~GSkin() = default;

// In debug builds a lookup that misses is logged once per skin and name, so
// that a window asking for a piece the skin lacks shows at once.
void GSkin::noteMiss(const char* kind, const GString& name) const
{
#ifndef NDEBUG
    // The insertion succeeds only for a new key, which limits the output to one line. The kind is
    // part of the key, so "snippet:Icon" and "phases:Icon" are noted separately.
    if (m_missesLogged.insert(GString(kind) + ":" + name).second)
        std::fprintf(stderr, "[GSkin] missing %s \"%s\"\n", kind, name.c_str());
#else
    (void)kind;
    (void)name;
#endif
}

namespace {

template <typename Map>
auto lookup(const Map& map, const GString& name) -> decltype(map.begin()->second.get())
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

}  // namespace

// A stored 0 and a missing name give the same answer; where the difference matters, look into
// intValueMap.
int GSkin::getIntValue(const GString& name) const
{
    auto it = m_intValues.find(name);
    if (it == m_intValues.end()) {
        noteMiss("int", name);
        return 0;
    }
    return it->second;
}

GBitmap* GSkin::getSnippet(const GString& name) const
{
    GBitmap* piece = lookup(m_snippets, name);
    if (!piece)
        noteMiss("snippet", name);
    return piece;
}

// The constructor cuts all five pictures of an entry, so a set found here starts out with none of
// them null.
GButtonPhases* GSkin::getButtonPhases(const GString& name) const
{
    GButtonPhases* piece = lookup(m_buttonPhases, name);
    if (!piece)
        noteMiss("phases", name);
    return piece;
}

GBorderPhases* GSkin::getBorderPhases(const GString& name) const
{
    GBorderPhases* piece = lookup(m_borderPhases, name);
    if (!piece)
        noteMiss("border", name);
    return piece;
}
