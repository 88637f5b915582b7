#pragma once
// The filter strings of the open and save dialogs: alternating display texts
// and pattern lists separated by "|", the formats in the order of their
// entries (to map the chosen filter index back to a format) and a list text
// with one line per format.

#include "GImageFormat.h"
#include "GString.h"

class LoaderSrv;

class FileDlgFilter {
public:
    // The format's extensions as patterns: "bmp;dib;rle" gives
    // "*.bmp;*.dib;*.rle".
    static GString patterns(const LoaderSrv& service, GImageFormat format);
    // The position in formats, or -1.
    int indexOf(GImageFormat format) const;
    // The position must be valid.
    GImageFormat formatAt(int index) const { return formats[index]; }

    ImageFormatVector formats;
    GString filter;
    GString listText;

protected:
    FileDlgFilter() = default;
    // The entries of every format the service can load (or save).
    void addEntries(const LoaderSrv& service, bool forSaving);
};

class OpenFileDlgFilter : public FileDlgFilter {
public:
    // With withAllEntries "Alle Dateien (*.*)" and the entry of every
    // loadable pattern come first; they have no place in formats, so the
    // format at position i is the dialog's entry i + 2.
    OpenFileDlgFilter(const LoaderSrv& service, bool withAllEntries);
};

class SaveFileDlgFilter : public FileDlgFilter {
public:
    explicit SaveFileDlgFilter(const LoaderSrv& service);
};
