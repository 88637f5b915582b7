#pragma once
// Gradients: the store of the named colour gradients, read from the ".pgr"
// files of the folder "gradients" below the program folder and kept sorted by
// name. It evaluates a gradient at a position, draws previews and carries the
// small editing operations of the gradient editor.
//
// Colours are 0xTTBBGGRR: red in the low byte, then green, blue, and the
// transparency T in the high byte (0 opaque, 255 fully transparent). Positions
// along a gradient run from 0 to 0xFFFF.
//
// Gradient file, little-endian throughout: "PGRD", the stop count n (signed
// 32-bit), then n records of 12 bytes: position (16 bits), midpoint (16 bits),
// red, green, blue, transparency, reserved (32 bits). The name is the file
// name less ".pgr".

#include <cstdint>
#include <string>
#include <vector>

class PixMapARGB32;

struct GradientStop {
    uint32_t position = 0;  // 0..0xFFFF
    // Where, inside the segment to the next stop, the mix is half and half
    // (0x8000 and 0x7FFF both mean the middle); unused on the last stop.
    uint32_t midpoint = 0x8000;
    uint32_t color = 0;  // 0xTTBBGGRR
    // Carried unchanged through load, copy and save; 0 in new stops.
    uint32_t reserved = 0;
    GradientStop* next = nullptr;
};

class Gradient {
public:
    static constexpr int kMaxName = 63;

    Gradient() = default;
    ~Gradient();
    Gradient(const Gradient&) = delete;
    Gradient& operator=(const Gradient&) = delete;

    // Cut to 63 bytes.
    void setName(const std::string& name);
    const std::string& name() const { return m_name; }

    // The first stop of the list the gradient owns. The loader keeps file
    // order; the editor keeps ascending positions.
    GradientStop* stops = nullptr;
    GradientStop* selectedStop = nullptr;
    GradientStop* selectedMidpoint = nullptr;  // the stop that begins the segment
    bool modified = false;

    // Appends a stop the gradient then owns.
    void appendStop(GradientStop* stop);

private:
    std::string m_name;
};

class Gradients {
public:
    // Loads every "*.pgr" file of programFolder()/gradients; when none loads,
    // holds the default gradient alone.
    Gradients();
    // The same from another folder of gradient files (tests, ghtool --data).
    explicit Gradients(const std::string& gradientFolder);
    // A deep copy of source, reading no file; empty for null. The copy saves
    // into the source's folder.
    explicit Gradients(const Gradients* source);
    ~Gradients();
    Gradients(const Gradients&) = delete;
    Gradients& operator=(const Gradients&) = delete;

    // The folder of the program's gradient files: the module folder plus
    // "gradients".
    static std::string programFolder();

    int count() const { return int(m_list.size()); }
    Gradient* at(int index) const;
    // count() when the gradient is not in the store.
    int indexOf(const Gradient* gradient) const;
    // Takes ownership and sorts by name again.
    void add(Gradient* gradient);
    // The caller owns the result; null when there is no gradient there.
    Gradient* removeAt(int index);

    // "Default": white fully transparent at 0, opaque black at 0xFFFF;
    // modified set.
    static Gradient* newDefaultGradient();
    // Name and every stop in order; no selection, modified clear.
    static Gradient* copyGradient(const Gradient* gradient);

    // Folder, '/', name, ".pgr".
    std::string fileName(const Gradient* gradient) const;
    // A new gradient from the file, or null: a file that cannot be read, does
    // not begin with "PGRD", or whose stop count is not positive or exceeds
    // the records present.
    static Gradient* load(const std::string& path);
    // The same from bytes in memory; name is the gradient's name.
    static Gradient* parse(const uint8_t* data, std::size_t size, const std::string& name);
    // The file's bytes.
    static std::vector<uint8_t> serialize(const Gradient* gradient);
    // Writes the gradient to a new file beside its own and renames it over
    // it, so a failed save leaves the old file. A name holding '/' or that is
    // "." or ".." is refused. True on success, which clears modified; on
    // failure modified stays set, and a file that cannot be created shows
    // "Kann Datei %s nicht öffnen.".
    bool save(Gradient* gradient);
    // Saves every modified gradient, in list order; true when all saved.
    bool saveModified();

    // The colour at pos when the range lo..hi spans the gradient; 0 when
    // hi < lo or the gradient is null. pos below lo, or at 2^31 or more (a
    // negative number passed as unsigned), is lo; above hi it is hi.
    static uint32_t colorAt(const Gradient* gradient, uint32_t lo, uint32_t hi, uint32_t pos);
    // The stop beginning the segment that holds position p.
    static GradientStop* segmentAt(const Gradient* gradient, uint32_t p);
    // The colour at p between stop and its successor.
    static uint32_t stopColorAt(const GradientStop* stop, uint32_t p);
    // The 256 colours of the range 0..0xFFFF at i * 257 (the effects' gradient
    // choice).
    static std::vector<uint32_t> sample256(const Gradient* gradient);
    // The gradient chooser's answer for the effects: the 256 samples of the
    // gradient at index into samples; false, leaving them, when there is no
    // gradient there.
    bool sample(int index, uint32_t* samples) const;

    // The preview of the gradient at index over the whole map: one colour a
    // column, transparent colours over an 8-pixel checkerboard of 255 and 136
    // whose bottom-left square is 136. gamma is 768 bytes: the red, green and
    // blue tables, correcting the gradient's colour, not the checkerboard.
    // Every pixel is opaque. Nothing happens when there is no gradient there.
    void draw(int index, PixMapARGB32& map, const uint8_t* gamma) const;

    // Editing (the gradient editor's working copy).
    static int stopCount(const Gradient* gradient);
    static GradientStop* stopAt(const Gradient* gradient, int index);
    static GradientStop* previousStop(const Gradient* gradient, const GradientStop* stop);
    // Ascending position; equal positions keep their order.
    static void sortStops(Gradient* gradient);
    // Refuses the only stop; the predecessor's midpoint becomes 0x7FFF.
    static bool removeStop(Gradient* gradient, GradientStop* stop);
    // A new stop at p in the segment of s, in the colour shown there.
    static bool addStop(Gradient* gradient, GradientStop* segment, uint32_t p);
    bool selectStopNear(int index, uint32_t p);
    bool selectMidpointNear(int index, uint32_t p);
    void moveSelectedStop(int index, uint32_t p);
    void setSelectedMidpoint(int index, uint32_t p);

private:
    void loadFolder(const std::string& folder);
    void sortByName();

    std::string m_folder;
    std::vector<Gradient*> m_list;  // owned, sorted by name
};
