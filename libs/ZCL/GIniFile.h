#pragma once
// GIniFile: read and write access to one ini file by its path. The object
// holds only the path: every call goes to the file (or, while a
// plat::ProfileHold on the path lasts, to its copy in memory), so callers
// make one object per access and a value written is visible to the next
// read at once.
//
// Value forms: integers "%d", booleans "1"/"0", doubles "%f" (six decimals).
// Integers and booleans read the stored text the way atol does (leading
// digits count, other text is 0) and doubles the way strtod does, so only a
// missing key gives the default. No operation throws (except GExNoMemory).
// A write or deletion that fails leaves the cause in errno, as
// plat::profileWrite does (EINVAL for a refused section, key or value).

#include "GFileName.h"
#include "GString.h"

class GIniFile {
public:
    // Longest string readString gives (a 4094-byte buffer with its terminator).
    static constexpr int kMaxStringLength = 4093;
    // Size of the buffer the key list of getKeys is fetched into.
    static constexpr int kKeyListBufferSize = 16384;

    explicit GIniFile(const GString& path);
    virtual ~GIniFile();

    GString readString(const GString& section, const GString& key, const GString& def) const;
    // False when refused: a value, key or section holding CR or LF would
    // break the file; see plat::ProfileDocument::write for the rest.
    bool writeString(const GString& section, const GString& key, const GString& value) const;

    int readInt(const GString& section, const GString& key, int def) const;
    bool writeInt(const GString& section, const GString& key, int value) const;

    bool readBool(const GString& section, const GString& key, bool def) const;
    bool writeBool(const GString& section, const GString& key, bool value) const;

    // A default goes through "%f" as well, so it comes back with six decimals.
    double readDouble(const GString& section, const GString& key, double def) const;
    bool writeDouble(const GString& section, const GString& key, double value) const;

    // True also when the key was not there; the file is then unchanged.
    bool deleteKey(const GString& section, const GString& key) const;

    // Appends the key names of the section in file order. The names are
    // packed into a buffer of kKeyListBufferSize bytes first: a list that
    // does not fit ends with a name cut short.
    void getKeys(const GString& section, GStringVector& keys) const;
    // Appends each name of a list of zero-terminated names that ends with an
    // empty name.
    static void appendKeys(const char* list, GStringVector& keys);

    const GFileName& path() const { return m_path; }

private:
    GFileName m_path;
};
