/*
 * Keeps a name-sorted list of gradients read from .pgr files, edits their linked colour stops and
 * turns them into colours. Loading runs from the folder scan through load and parse into add;
 * saving runs through serialize into a replacement file. A colour lookup scales its position to 16
 * bits in colorAt, finds the segment with segmentAt and blends it in stopColorAt, which relies on
 * stops in ascending position. Editing works through the selection pointers held in each gradient
 * and sets its modified flag, which saveModified reads and a successful save clears.
 */
#include "Gradients.h"

#include <algorithm>
#include <cstring>

#include "GByteOrder.h"
#include "GDirScan.h"
#include "PixMapARGB32.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"
#include "PlatMessage.h"
#include "PlatModule.h"

namespace {

// A file is this mark, a 32-bit stop count and 12 bytes for each stop, all little-endian; two
// stops make 8 + 2 * 12 = 32 bytes.
constexpr char kMagic[4] = {'P', 'G', 'R', 'D'};
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kRecordSize = 12;

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Names compare after ASCII lower-casing, then as unsigned bytes.
bool nameGreater(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return x > y;
    }
    // With an equal beginning the longer name is the greater, so "Sun" sorts before "sunset".
    return a.size() > b.size();
}

GradientStop* lastStop(const Gradient* g)
{
    GradientStop* s = g->stops;
    while (s && s->next)
        s = s->next;
    return s;
}

}  // namespace

Gradient::~Gradient()
{
    while (stops) {
        // The link must be read before its stop is deleted.
        GradientStop* next = stops->next;
        delete stops;
        stops = next;
    }
}

void Gradient::setName(const std::string& name)
{
    m_name = name.substr(0, std::min<std::size_t>(name.size(), kMaxName));
    const std::size_t zero = m_name.find('\0');
    if (zero != std::string::npos)
        m_name.resize(zero);
}

void Gradient::appendStop(GradientStop* stop)
{
    // A stop taken from another chain may still carry a link; clearing it makes this stop the end
    // of the list.
    stop->next = nullptr;
    if (GradientStop* last = lastStop(this))
        last->next = stop;
    else
        stops = stop;
}

// ---------------------------------------------------------------- store

std::string Gradients::programFolder()
{
    std::string folder = plat::moduleFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "gradients";
}

Gradients::Gradients() { loadFolder(programFolder()); }

Gradients::Gradients(const std::string& gradientFolder) { loadFolder(gradientFolder); }

Gradients::Gradients(const Gradients* source)
{
    // A null source leaves the list empty, without the default gradient that loading a folder
    // would supply.
    if (!source) {
        m_folder = programFolder();
        return;
    }
    m_folder = source->m_folder;
    for (const Gradient* g : source->m_list)
        m_list.push_back(copyGradient(g));
}

Gradients::~Gradients()
{
    for (Gradient* g : m_list)
        delete g;
}

void Gradients::loadFolder(const std::string& folder)
{
    m_folder = folder;
    // Paths are built by adding "/" and a name, so trailing slashes go; the length test keeps a
    // bare "/" intact.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    if (plat::pathKind(m_folder) == plat::PathKind::Directory) {
        for (GDirScan scan(GString((m_folder + "/*.pgr").c_str()), true); scan.hasEntry(); scan.findNext()) {
            const std::string name = scan.fileName().c_str();
            if (name.empty() || name[0] == '.' || scan.isDirectory())
                continue;
            // A file that cannot be read or parsed yields null and is passed over, so the rest of
            // the folder still loads.
            if (Gradient* g = load(m_folder + "/" + name))
                add(g);
        }
    }
    sortByName();
    // A missing or empty folder still gives one gradient, so index 0 is valid after loading. It
    // arrives marked modified, so saveModified will write it.
    if (m_list.empty())
        m_list.push_back(newDefaultGradient());
}

void Gradients::sortByName()
{
    // Stable: only a pair whose first name is greater swaps.
    std::stable_sort(m_list.begin(), m_list.end(),
                     [](const Gradient* a, const Gradient* b) { return nameGreater(b->name(), a->name()); });
}

Gradient* Gradients::at(int index) const
{
    return index >= 0 && index < count() ? m_list[std::size_t(index)] : nullptr;
}

int Gradients::indexOf(const Gradient* gradient) const
{
    // An unknown gradient gives the list's size, not -1; at() answers null for that index.
    auto it = std::find(m_list.begin(), m_list.end(), gradient);
    return int(it - m_list.begin());
}

void Gradients::add(Gradient* gradient)
{
    if (!gradient)
        return;
    // The list now owns the gradient. Sorting may place it anywhere, so indices obtained earlier
    // can name other gradients afterwards.
    m_list.push_back(gradient);
    sortByName();
}

Gradient* Gradients::removeAt(int index)
{
    Gradient* g = at(index);
    // Erasing does not delete: ownership passes to the caller. A bad index gives null and leaves
    // the list alone.
    if (g)
        m_list.erase(m_list.begin() + index);
    return g;
}

Gradient* Gradients::newDefaultGradient()
{
    Gradient* g = new Gradient;
    g->setName("Default");
    // The top byte is transparency, as draw uses it: the default runs from fully transparent white
    // to opaque black.
    g->appendStop(new GradientStop{0, 0x8000, 0xFFFFFFFFu, 0, nullptr});
    g->appendStop(new GradientStop{0xFFFF, 0x8000, 0x00000000u, 0, nullptr});
    g->modified = true;
    return g;
}

Gradient* Gradients::copyGradient(const Gradient* gradient)
{
    if (!gradient)
        return nullptr;
    Gradient* g = new Gradient;
    g->setName(gradient->name());
    // tail points at the link to fill next, so the first stop needs no special case and the order
    // is kept. The selection and modified flag are not copied.
    GradientStop** tail = &g->stops;
    for (const GradientStop* s = gradient->stops; s; s = s->next) {
        *tail = new GradientStop{s->position, s->midpoint, s->color, s->reserved, nullptr};
        tail = &(*tail)->next;
    }
    return g;
}

// ---------------------------------------------------------------- files

std::string Gradients::fileName(const Gradient* gradient) const
{
    return m_folder + "/" + gradient->name() + ".pgr";
}

Gradient* Gradients::parse(const uint8_t* data, std::size_t size, const std::string& name)
{
    if (size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0)
        return nullptr;
    const int32_t n = int32_t(readLE32(data + 4));
    // A count that is not positive or runs past the records would leave a
    // gradient without stops or read beyond the file: the file is skipped.
    if (n <= 0 || uint64_t(n) > (size - kHeaderSize) / kRecordSize)
        return nullptr;
    Gradient* g = new Gradient;
    g->setName(name);
    GradientStop** tail = &g->stops;  // appended in file order, without a walk each
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* r = data + kHeaderSize + kRecordSize * std::size_t(i);
        // Position is the low half and midpoint the high half: 0x7FFF8000 means position 0x8000,
        // midpoint 0x7FFF.
        const uint32_t word = readLE32(r);
        *tail = new GradientStop{word & 0xFFFF, word >> 16, readLE32(r + 4), readLE32(r + 8), nullptr};
        tail = &(*tail)->next;
    }
    return g;
}

Gradient* Gradients::load(const std::string& path)
{
    plat::FileHandle f = plat::openFile(path, plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    if (f == plat::kInvalidFile)
        return nullptr;
    const int64_t size = plat::fileSize(f);
    std::vector<uint8_t> bytes;
    // The size is checked before the buffer is allocated: at least a header, at most 2 GiB.
    bool ok = size >= int64_t(kHeaderSize) && size <= (int64_t(1) << 31);
    if (ok) {
        bytes.resize(std::size_t(size));
        ok = plat::readFile(f, bytes.data(), size) == size;
    }
    plat::closeFile(f);
    if (!ok)
        return nullptr;
    std::string name = path.substr(path.rfind('/') + 1);
    // The name is not stored in the file but taken from its path without the last four characters:
    // "sky.pgr" gives "sky".
    name = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    return parse(bytes.data(), bytes.size(), name);
}

std::vector<uint8_t> Gradients::serialize(const Gradient* gradient)
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    putLE32(out, uint32_t(stopCount(gradient)));
    for (const GradientStop* s = gradient->stops; s; s = s->next) {
        // The mask keeps a position above 16 bits from spilling into the midpoint, which parse
        // reads from the same word.
        putLE32(out, (s->midpoint << 16) | (s->position & 0xFFFF));
        putLE32(out, s->color);
        putLE32(out, s->reserved);
    }
    return out;
}

bool Gradients::save(Gradient* gradient)
{
    if (!gradient)
        return false;
    // The name becomes a file name: it must name a file in the folder.
    const std::string& name = gradient->name();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const std::string path = fileName(gradient);
    plat::SafeSave save(path);
    if (!save.begun()) {
        std::string text = "Kann Datei " + path + " nicht öffnen.";
        plat::showMessage(text, "", plat::MessageIcon::Warning);
        return false;
    }
    const std::vector<uint8_t> bytes = serialize(gradient);
    plat::FileHandle f = plat::openFile(save.writePath(), plat::FileCreation::OpenExisting, plat::FileAccess::Write);
    bool ok = f != plat::kInvalidFile;
    if (ok) {
        ok = plat::writeFile(f, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
        // closeFile stands first so that the file is closed even after a failed write; a failing
        // close also fails the save.
        ok = plat::closeFile(f) && ok;
    }
    // Unless committed, the new file goes with the save.
    ok = ok && save.commit();
    // After a failure here the gradient stays marked, so the next saveModified tries it again.
    gradient->modified = !ok;
    return ok;
}

bool Gradients::saveModified()
{
    bool all = true;
    // One failed save does not stop the loop; the remaining modified gradients are still written.
    for (Gradient* g : m_list)
        if (g->modified && !save(g))
            all = false;
    return all;
}

// ---------------------------------------------------------------- evaluation

uint32_t Gradients::colorAt(const Gradient* gradient, uint32_t lo, uint32_t hi, uint32_t pos)
{
    if (!gradient || !gradient->stops || hi < lo)
        return 0;
    // Values from 0x80000000 up are what negative numbers become as unsigned, so they count as
    // below the range.
    if (pos < lo || pos >= 0x80000000u)
        pos = lo;
    if (pos > hi)
        pos = hi;
    // 64 bits: the same results as 32 for the ranges up to 65,536 the
    // callers use, and no overflow beyond them.
    const uint32_t p = uint32_t(uint64_t(pos - lo) * 0xFFFF / (uint64_t(hi) - lo + 1));
    // p is divided by the number of positions, so it stays below 0xFFFF: in the range 0 to 255,
    // position 255 gives 255 * 65535 / 256 = 65279.
    return stopColorAt(segmentAt(gradient, p), p);
}

GradientStop* Gradients::segmentAt(const Gradient* gradient, uint32_t p)
{
    GradientStop* first = gradient ? gradient->stops : nullptr;
    if (!first || p < first->position)
        return first;
    GradientStop* s = first;
    // Where two stops share a position, neither test holds for the empty segment between them and
    // the later stop is chosen, giving a hard colour edge. Past the last stop the loop ends on it.
    for (; s->next; s = s->next)
        if (s->position <= p && p < s->next->position)
            return s;
    return s;
}

uint32_t Gradients::stopColorAt(const GradientStop* s, uint32_t p)
{
    if (!s)
        return 0;
    const GradientStop* t = s->next;
    if (p <= s->position || !t)
        return s->color;
    // Unsigned 32-bit, as the stored gradients were made with: a successor
    // before s (a direct call on out-of-order stops) wraps the length. A p
    // beyond the successor is held at the segment's end, so that the weight
    // stays within 0..0x10000.
    uint64_t e = 0x7FFF;
    // Stops at the same position leave no length to divide by; e then keeps its value near the
    // middle.
    if (t->position != s->position)
        e = std::min<uint64_t>(uint32_t(p - s->position) * 0xFFFFull / uint32_t(t->position - s->position), 0xFFFF);
    const uint64_t m = s->midpoint;
    uint64_t w;
    // The midpoint is where both colours weigh the same. With m = 0x4000, e = 0x2000 gives w =
    // 0x4000, a quarter of the second colour, and e = 0x4000 gives 0x8000, half. The test for m ==
    // 0 avoids a division by zero.
    if (e <= m)
        w = m == 0 ? 0 : e * 0x8000 / m;
    else
        w = m >= 0xFFFF ? 0x10000 : (e - m) * 0x8000 / (0xFFFF - m) + 0x8000;
    w = std::min<uint64_t>(w, 0x10000);
    uint32_t out = 0;
    // Each byte is blended by itself, transparency included; the full weight 0x10000 returns the
    // second colour exactly.
    for (int shift = 0; shift < 32; shift += 8) {
        const uint64_t a = (s->color >> shift) & 0xFF;
        const uint64_t b = (t->color >> shift) & 0xFF;
        out |= uint32_t((a * (0x10000 - w) + b * w) >> 16) << shift;
    }
    return out;
}

std::vector<uint32_t> Gradients::sample256(const Gradient* gradient)
{
    std::vector<uint32_t> out(256);
    // The factor 257 spreads 0..255 over 0..65535, as 255 * 257 = 65535.
    for (uint32_t i = 0; i < 256; ++i)
        out[i] = colorAt(gradient, 0, 0xFFFF, i * 257);
    return out;
}

bool Gradients::sample(int index, uint32_t* samples) const
{
    const Gradient* g = at(index);
    if (!g || !samples)
        return false;
    const std::vector<uint32_t> table = sample256(g);
    // The caller's array must hold 256 entries; on failure it is not touched.
    std::copy(table.begin(), table.end(), samples);
    return true;
}

void Gradients::draw(int index, PixMapARGB32& map, const uint8_t* gamma) const
{
    const Gradient* g = at(index);
    if (!g)
        return;
    const int w = map.width();
    const int h = map.height();
    uint32_t* pixels = map.argb();
    for (int i = 0; i < w; ++i) {
        const uint32_t c = colorAt(g, 0, uint32_t(w - 1), uint32_t(i));
        const uint32_t t = c >> 24;
        // The colour's low byte is red, while the pixel written below has red in bits 16 to 23, so
        // the channels change places here.
        const uint32_t r = gamma[c & 0xFF];
        const uint32_t gr = gamma[256 + ((c >> 8) & 0xFF)];
        const uint32_t b = gamma[512 + ((c >> 16) & 0xFF)];
        for (int j = 0; j < h; ++j) {  // j counts from the bottom row
            uint32_t rr = r, gg = gr, bb = b;
            if (t != 0) {
                // Transparency shows a board of 8-pixel squares, light 255 and grey 136. Counting
                // j from the bottom puts a grey square in the bottom left corner whatever the
                // height.
                const uint32_t k = (((i / 8) ^ (j / 8)) & 1) ? 255 : 136;
                rr = (r * (255 - t) + k * t) / 255;
                gg = (gr * (255 - t) + k * t) / 255;
                bb = (b * (255 - t) + k * t) / 255;
            }
            pixels[int64_t(h - 1 - j) * w + i] = 0xFF000000u | rr << 16 | gg << 8 | bb;
        }
    }
}

// ---------------------------------------------------------------- editing

int Gradients::stopCount(const Gradient* gradient)
{
    int n = 0;
    for (const GradientStop* s = gradient ? gradient->stops : nullptr; s; s = s->next)
        ++n;
    return n;
}

GradientStop* Gradients::stopAt(const Gradient* gradient, int index)
{
    GradientStop* s = gradient ? gradient->stops : nullptr;
    for (; s && index > 0; --index)
        s = s->next;
    // Too large an index runs off the chain and a negative one never enters the loop; both give
    // null.
    return index == 0 ? s : nullptr;
}

GradientStop* Gradients::previousStop(const Gradient* gradient, const GradientStop* stop)
{
    for (GradientStop* s = gradient ? gradient->stops : nullptr; s; s = s->next)
        if (s->next == stop)
            return stop ? s : nullptr;
    return nullptr;
}

void Gradients::sortStops(Gradient* gradient)
{
    if (!gradient)
        return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // link is the pointer that leads to the pair, so swapping at the head also updates the
        // gradient's first stop. Relinking instead of exchanging contents keeps selection pointers
        // on the same stops.
        GradientStop** link = &gradient->stops;
        while (*link && (*link)->next) {
            GradientStop* a = *link;
            GradientStop* b = a->next;
            // The strict comparison keeps stops at equal positions in order and lets the loop end.
            if (b->position < a->position) {
                a->next = b->next;
                b->next = a;
                *link = b;
                swapped = true;
            }
            link = &(*link)->next;
        }
    }
}

bool Gradients::removeStop(Gradient* gradient, GradientStop* stop)
{
    // The last remaining stop cannot be removed, so the gradient never becomes empty here.
    if (!gradient || !stop || !gradient->stops || !gradient->stops->next)
        return false;
    GradientStop* prev = previousStop(gradient, stop);
    if (prev) {
        prev->next = stop->next;
        // The old midpoint belonged to a shorter segment; the joined one starts again near the
        // middle.
        prev->midpoint = 0x7FFF;
    } else if (gradient->stops == stop) {
        gradient->stops = stop->next;
    } else {
        return false;  // not in this gradient
    }
    // Both selections must let go of the stop before it is deleted.
    if (gradient->selectedStop == stop)
        gradient->selectedStop = nullptr;
    if (gradient->selectedMidpoint == stop)
        gradient->selectedMidpoint = nullptr;
    delete stop;
    gradient->modified = true;
    return true;
}

bool Gradients::addStop(Gradient* gradient, GradientStop* s, uint32_t p)
{
    // s should start the segment holding p; a p before s is accepted only for the first stop.
    if (!gradient || !s || p == s->position || (p < s->position && s != gradient->stops))
        return false;
    if (p < s->position) {
        // The first stop moves to p and a copy takes its old place. With the first at 100 and p =
        // 40, stops at 40 and 100 share one colour, and the head pointer need not change.
        GradientStop* moved = new GradientStop{s->position, 0x7FFF, s->color, 0, s->next};
        s->next = moved;
        s->position = p;
        gradient->selectedStop = s;
    } else {
        // The colour is computed while s still leads to its old successor, so the new stop takes
        // the colour already shown at p.
        GradientStop* added = new GradientStop{p, 0x7FFF, stopColorAt(s, p), 0, s->next};
        s->next = added;
        s->midpoint = 0x7FFF;
        gradient->selectedStop = added;
    }
    gradient->modified = true;
    return true;
}

bool Gradients::selectStopNear(int index, uint32_t p)
{
    Gradient* g = at(index);
    if (!g)
        return false;
    GradientStop* first = g->stops;
    GradientStop* s = segmentAt(g, p);
    const int64_t pp = p;
    // At or before the first stop only that one can be near. The answer is true for any valid
    // index, even when the selection ends up cleared.
    if (pp <= int64_t(first->position)) {
        g->selectedStop = pp - int64_t(first->position) > -800 ? first : nullptr;
        return true;
    }
    const int64_t d1 = std::llabs(pp - int64_t(s->position));
    // The last stop has no successor; 0x1FFFF exceeds any distance between 16-bit positions, so s
    // wins. At equal distances the later stop is taken.
    const int64_t d2 = s->next ? std::llabs(int64_t(s->next->position) - pp) : 0x1FFFF;
    if (d1 < d2)
        g->selectedStop = d1 < 800 ? s : nullptr;
    else
        g->selectedStop = d2 < 800 ? s->next : nullptr;
    return true;
}

bool Gradients::selectMidpointNear(int index, uint32_t p)
{
    Gradient* g = at(index);
    if (!g)
        return false;
    GradientStop* s = segmentAt(g, p);
    if (!s || !s->next)
        return false;
    const GradientStop* t = s->next;
    if (t->position == s->position) {
        g->selectedMidpoint = s;
        return true;
    }
    const int64_t len = int64_t(t->position) - int64_t(s->position);
    const int64_t r = (int64_t(p) - int64_t(s->position)) * 0xFFFF / len;
    // 52428000 is 800 * 65535: a reach of 800 positions expressed in the segment's own 0..0xFFFF
    // scale. A segment 32768 long allows 1599.
    g->selectedMidpoint = std::llabs(int64_t(s->midpoint) - r) < 52428000 / std::llabs(len) ? s : nullptr;
    return true;
}

void Gradients::moveSelectedStop(int index, uint32_t p)
{
    Gradient* g = at(index);
    if (!g || !g->selectedStop || g->selectedStop->position == p)
        return;
    g->selectedStop->position = p;
    // The stop may have passed its neighbours; sorting relinks it and the selection stays on it.
    sortStops(g);
    g->modified = true;
}

void Gradients::setSelectedMidpoint(int index, uint32_t p)
{
    Gradient* g = at(index);
    if (!g || !g->selectedMidpoint || !g->selectedMidpoint->next)
        return;
    GradientStop* s = g->selectedMidpoint;
    const GradientStop* t = s->next;
    // The two end tests also catch a segment of no length, so the division below has a positive
    // divisor. Between 1000 and 3000, p = 1500 gives 500 * 65535 / 2000 = 16383.
    if (p <= s->position)
        s->midpoint = 0;
    else if (p >= t->position)
        s->midpoint = 0xFFFF;
    else
        s->midpoint = uint32_t(uint64_t(p - s->position) * 0xFFFF / (t->position - s->position));
    g->modified = true;
}
