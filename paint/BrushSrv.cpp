#include "BrushSrv.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "GException.h"
#include "GFileStream.h"

const char* const BrushSrv::kLibraryPath = "Brushes/brshs.dat";

BrushSrv::~BrushSrv()
{
    m_brushes.clear();
    m_listeners.clear();
}

bool BrushSrv::load(const GFileName& programFolder)
{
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
        if (stream.read(head, kRecordHead) != kRecordHead)
            break;
        const GH::BrushParams params = GH::BrushParams::fromBytes(head + 64);
        const int64_t side = params.storedTipSize;
        if (side < 1)
            break;
        const int64_t tipBytes = side * side;
        const int64_t left = stream.bytesLeft();
        // Ask the stream before allocating: a damaged side must not make us
        // reserve memory for bytes the file does not hold.
        if (left >= 0 && tipBytes > left)
            break;
        if (tipBytes > INT32_MAX)
            break;
        std::vector<uint8_t> tip(static_cast<size_t>(tipBytes));
        if (stream.read(tip.data(), int(tipBytes)) != int(tipBytes))
            break;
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
    if (index < 0)
        throw std::out_of_range("vector");
    return m_brushes.at(size_t(index));
}

GH::Brush* BrushSrv::find(const GString& name) const
{
    for (GH::Brush* brush : m_brushes)
        if (brush->name() == name)
            return brush;
    return nullptr;
}
