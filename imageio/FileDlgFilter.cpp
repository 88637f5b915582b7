/*
 * Builds the "|"-separated filter strings for the open and save dialogs from the formats that a
 * LoaderSrv reports. One shared step walks the service's formats and extends formats, filter and
 * listText together, so that a position in formats also gives the matching entry of the other two.
 * It leaves a closing "|" on filter, which both constructors cut off; the open variant can also
 * put two collective entries in front.
 */
#include "FileDlgFilter.h"

#include "GResString.h"
#include "LoaderSrv.h"

namespace {
constexpr int kTextAllFiles = 49206;    // "Alle Dateien (*.*)|*.*"
constexpr int kTextAllFormats = 49215;  // "Alle unterstützten Grafik-Formate"
}  // namespace

GString FileDlgFilter::patterns(const LoaderSrv& service, GImageFormat format)
{
    GString out;
    const GStringVector parts = service.extensions(format).split(";");
    for (int i = 0; i < parts.count(); ++i) {
        if (i > 0)
            out += ";";
        out += "*.";
        out += parts[i];
    }
    return out;
}

int FileDlgFilter::indexOf(GImageFormat format) const
{
    for (int i = 0; i < formats.count(); ++i)
        if (formats[i] == format)
            return i;
    return -1;
}

void FileDlgFilter::addEntries(const LoaderSrv& service, bool forSaving)
{
    const ImageFormatVector all = service.formats();
    for (int i = 0; i < all.count(); ++i) {
        const GImageFormat format = all[i];
        if (!(forSaving ? service.canSave(format) : service.canLoad(format)))
            continue;
        const GString name = service.formatName(format);
        const GString p = patterns(service, format);
        formats.append(format);
        // A format named X with the extensions "a;b" adds "X (*.a;*.b)|*.a;*.b|".
        filter += name + " (" + p + ")|" + p + "|";
        listText += name + " (" + p + ")\n";
    }
    // Only the last newline goes; the guard avoids asking for a length of -1 when no format was
    // accepted.
    if (!listText.isEmpty())
        listText = listText.left(listText.length() - 1);
}

OpenFileDlgFilter::OpenFileDlgFilter(const LoaderSrv& service, bool withAllEntries)
{
    addEntries(service, false);
    // The per-format entries without their final "|".
    const GString entries = filter.isEmpty() ? filter : filter.left(filter.length() - 1);
    if (!withAllEntries) {
        filter = entries;
        return;
    }
    // Every second field is a pattern list.
    GString gathered;
    // "X (*.a)|*.a|Y (*.b)|*.b" splits into four fields; the indexes 1 and 3 hold the patterns,
    // which gives "*.a;*.b".
    const GStringVector fields = entries.split("|");
    for (int i = 1; i < fields.count(); i += 2)
        gathered += fields[i] + ";";
    if (!gathered.isEmpty())
        gathered = gathered.left(gathered.length() - 1);
    filter = LoadRStr(kTextAllFiles) + "|" + LoadRStr(kTextAllFormats) + "|" + gathered + "|" + entries;
}

SaveFileDlgFilter::SaveFileDlgFilter(const LoaderSrv& service)
{
    addEntries(service, true);
    if (!filter.isEmpty())
        filter = filter.left(filter.length() - 1);
}
