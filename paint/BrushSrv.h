#pragma once
// BrushSrv: the brush library, the ordered list of brush templates read at
// start-up from "Brushes/brshs.dat" below the program folder. Users never
// paint with a template: they take a copy (GH::Brush::clone).
//
// Positions are significant: template 0 is the default brush of the paint
// brush, selection brush and retouch tools, template 23 that of the pen, and
// templates 3 to 6 are the four sizes the tutorials offer. A library of fewer
// than kMinTemplates therefore cannot serve the program and counts as
// unreadable.
//
// Library file: records from the first byte to the end, no header, count or
// trailer. One record: 64 bytes of name (ended by a zero, zero-padded), the
// 140-byte parameter record (35 int32 little-endian), then a × a bytes of
// stored tip, a being the record's last integer (record offset 200). A record
// is 204 + a² bytes; the next follows at once. Saving writes the records to
// "Brushes/brshs.da_" beside it, which then replaces the library in one
// rename, so that no moment leaves the program without a library.

#include <cstdint>

#include "BrushModel.h"
#include "GContainers.h"
#include "GFileName.h"
#include "GFunctor.h"
#include "GStream.h"
#include "GString.h"

class BrushSrv;
using BrushVector = GPtrOwnerVector<GH::Brush>;
using CbBrushSrvChanged = GFunctorBase1_void<BrushSrv*>;
using CbBrushSrvChangedVector = GPtrOwnerVector<CbBrushSrvChanged>;

class BrushSrv {
public:
    static constexpr int kMinTemplates = 24;
    static constexpr int kRecordHead = 64 + GH::BrushParams::kBytes;  // before the tip
    // Below the program folder.
    static const char* const kLibraryPath;  // "Brushes/brshs.dat"
    static const char* const kTemporaryPath;  // "Brushes/brshs.da_"

    BrushSrv() = default;
    virtual ~BrushSrv();
    BrushSrv(const BrushSrv&) = delete;
    BrushSrv& operator=(const BrushSrv&) = delete;

    // Reads the library below programFolder (with or without its trailing
    // '/'). False, with an empty list and the reason in loadError(), when the
    // file cannot be opened or yields fewer than kMinTemplates templates.
    bool load(const GFileName& programFolder);
    const GString& loadError() const { return m_loadError; }

    // Appends the records of a library file's bytes from the stream's
    // position to its end. A record cut short, a tip side below 1 or a tip
    // the stream does not hold in full ends the library there: the records
    // before it stay, nothing is allocated for it. The listeners are not
    // told. Answers the number of templates appended; a tip that cannot be
    // had throws GExNoMemory, the templates before it staying in the list.
    int read(GStream& stream);

    const BrushVector& brushes() const { return m_brushes; }
    // The template at index; at or past the end throws std::out_of_range
    // "vector".
    GH::Brush* brushAt(int index) const;
    // The first template whose name equals name byte for byte, or null.
    GH::Brush* find(const GString& name) const;

    // Appends a template the service then owns, and tells the listeners.
    void add(GH::Brush* brush);
    // Deletes the first template of that name and tells the listeners; an
    // unknown name does nothing and tells nobody.
    void remove(const GString& name);
    // The listeners are the service's for its life, told in the order added.
    void addListener(CbBrushSrvChanged* listener);
    void notifyListeners();

    // Writes every template (its name, the parameter record as the brush
    // holds it, its stored tip) to the temporary file below programFolder,
    // which then replaces the library. False, with the library as it was and
    // no temporary file left, when the temporary file cannot be made or a
    // write fails part way.
    bool save(const GFileName& programFolder) const;

private:
    BrushVector m_brushes;
    CbBrushSrvChangedVector m_listeners;
    GString m_loadError;
};
