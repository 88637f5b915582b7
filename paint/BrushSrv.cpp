/*
 * Keeps the list of brush templates and moves it between memory and the library file, a run of
 * records that each hold a name, the parameters and the tip bytes. load empties the list and fills
 * it through read, which stops at the first record it cannot take whole. add and remove change the
 * list in memory and tell the listeners; save writes the same layout back to disk.
 */
#include "BrushSrv.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "PlatFile.h"

const char* const BrushSrv::kLibraryPath = "Brushes/brshs.dat";
const char* const BrushSrv::kTemporaryPath = "Brushes/brshs.da_";

BrushSrv::~BrushSrv()
{
    m_brushes.clear();
    m_listeners.clear();
}

bool BrushSrv::load(const GFileName& programFolder)
{
    // Emptied before the file is opened, so a failed load leaves no templates of an earlier one.
    // Listeners are not told.
    m_brushes.clear();
    m_loadError = "";
    const GFileName path = GString(programFolder.withSeparator()) + kLibraryPath;
    int count = 0;
    try {
        GFileStream file(path, GFileStream::OpenExisting, GStream::AccessRead);
        count = read(file);
    } catch (const GExFileStreamError&) {
        m_loadError = GString("cannot open ") + path;
        return false;
    }
    if (count < kMinTemplates) {
        // The tools and tutorials take templates by position up to 23.
        m_brushes.clear();
        m_loadError = GString(path) + ": " + GString(count) + " templates, " + GString(int(kMinTemplates)) +
                      " needed";
        return false;
    }
    return true;
}

int BrushSrv::read(GStream& stream)
{
    int appended = 0;
    uint8_t head[kRecordHead];
    for (;;) {
        // The regular end of the file and a head cut short both end here, and the brushes already
        // appended stay.
        if (stream.read(head, kRecordHead) != kRecordHead)
            break;
        const GH::BrushParams params = GH::BrushParams::fromBytes(head + 64);
        const int64_t side = params.storedTipSize;
        if (side < 1)
            break;
        const int64_t tipBytes = side * side;
        // A negative count skips the test below; the length check on the read then catches a short
        // tip.
        const int64_t left = stream.bytesLeft();
        // Ask the stream before allocating: a damaged side must not make us
        // reserve memory for bytes the file does not hold.
        if (left >= 0 && tipBytes > left)
            break;
        // The stream's read is given its length as an int: side 46340 still fits, 46341 does not.
        if (tipBytes > INT32_MAX)
            break;
        std::vector<uint8_t> tip(static_cast<size_t>(tipBytes));
        if (stream.read(tip.data(), int(tipBytes)) != int(tipBytes))
            break;
        // The 65th byte stays zero, so a name filling all 64 is still terminated.
        char name[65] = {};
        for (int i = 0; i < 64 && head[i]; ++i)
            name[i] = char(head[i]);
        m_brushes.append(new GH::Brush(params, tip.data(), GString(name)));
        ++appended;
    }
    return appended;
}

GH::Brush* BrushSrv::brushAt(int index) const
{
    // Tested before the cast to size_t, which would turn -1 into the largest index.
    if (index < 0)
        throw std::out_of_range("vector");
    return m_brushes.at(size_t(index));
}

GH::Brush* BrushSrv::find(const GString& name) const
{
    // Among equal names the first in the list wins, so remove takes out that one too.
    for (GH::Brush* brush : m_brushes)
        if (brush->name() == name)
            return brush;
    return nullptr;
}

void BrushSrv::add(GH::Brush* brush)
{
    m_brushes.append(brush);
    notifyListeners();
}

void BrushSrv::remove(const GString& name)
{
    GH::Brush* brush = find(name);
    if (!brush)
        return;
    m_brushes.remove(brush);
    notifyListeners();
}

void BrushSrv::addListener(CbBrushSrvChanged* listener) { m_listeners.append(listener); }

void BrushSrv::notifyListeners()
{
    for (CbBrushSrvChanged* listener : m_listeners)
        listener->invoke(this);
}

bool BrushSrv::save(const GFileName& programFolder) const
{
    const GString folder(programFolder.withSeparator());
    const GFileName temporary = folder + kTemporaryPath;
    const GFileName library = folder + kLibraryPath;
    // Held by pointer so that the stream can be dropped before the file is deleted or renamed;
    // Windows can refuse both while it is open.
    std::unique_ptr<GFileStream> file;
    try {
        file = std::make_unique<GFileStream>(temporary, GFileStream::OpenAlwaysTruncate, GStream::AccessWrite);
    } catch (const GExFileStreamError&) {
        return false;
    }
    bool written = true;
    std::vector<uint8_t> head(static_cast<size_t>(kRecordHead));
    for (const GH::Brush* brush : m_brushes) {
        // The buffer is shared by all records; without this a short name would keep the tail of
        // the one before.
        std::fill(head.begin(), head.end(), uint8_t(0));
        const GString name = brush->name();
        // At most 63 characters, leaving a zero before the parameters at byte 64.
        std::copy(name.c_str(), name.c_str() + std::min(name.length(), GH::Brush::kNameBytes - 1), head.begin());
        brush->params().toBytes(head.data() + 64);
        const int64_t side = brush->storedTipSize() > 0 ? brush->storedTipSize() : 0;
        const int tipBytes = int(side * side);
        if (file->write(head.data(), kRecordHead) != kRecordHead ||
            (tipBytes > 0 && file->write(brush->storedTip(), tipBytes) != tipBytes)) {
            written = false;
            break;
        }
    }
    // A close that cannot flush counts as a failed write too.
    written = file->close() && written && !file->failed();
    if (!written) {
        // An incomplete library never replaces the one there; the temporary
        // file goes, so that nothing half-written stays behind.
        file.reset();
        deleteFile(temporary);
        return false;
    }
    file.reset();
    // One rename over the old library: no moment without one.
    return plat::renameFile(std::string(temporary.c_str()), std::string(library.c_str()));
}
