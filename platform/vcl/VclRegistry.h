#pragma once
// TRegIniFile: a key of HKEY_CURRENT_USER in the registry store read and
// written as an ini file. Its sub-keys are the sections and their values the
// idents. Strings are REG_SZ values; integers and booleans are written as
// their decimal text ("1" and "0" for true and false) and read from a
// decimal text or a REG_DWORD. Every call reads and writes the store at once,
// so nothing waits for the object to be destroyed.

#include "VclAnsiString.h"
#include "VclObject.h"
#include "VclSysUtils.h"

VCL_EXCEPTION(ERegIniFileError, Exception);

class TRegIniFile : public TObject {
    VCL_CLASS(TRegIniFile, TObject)

public:
    // The key below HKEY_CURRENT_USER ("Control Panel"); it is made when the
    // first value is written.
    explicit TRegIniFile(const AnsiString& fileName);

    const AnsiString& GetFileName() const { return m_fileName; }

    // The default when the section, the ident or a string value is missing
    // (or the value is of another type).
    AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue);
    // The default also for a text that is no decimal number.
    int ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue);
    // A number other than 0 is true.
    bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);

    // A write the store refuses (a text with a line break, an ident it
    // cannot hold) raises ERegIniFileError with the key's path.
    void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
    void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
    void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);

private:
    AnsiString keyPath(const AnsiString& section) const;

    AnsiString m_fileName;
};
