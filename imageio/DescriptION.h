#pragma once
// DescriptION: the free-text descriptions of files, kept in a text file
// "descript.ion" in each file's own folder, one line per described file.
// The object caches the lines of one folder at a time; a change is made on
// the cached lines and written back at once.
//
// The file: no header, no trailer. A line is the file name, one blank and the
// description; a name that holds a blank is written in double quotes. Lines
// end in CR LF when written and at CR LF, LF or CR when read. On reading, the
// blanks and control characters (every byte up to and including 32) after the
// separator are dropped. Names are found without regard to ASCII letter case,
// the first matching line winning. Lines are written in the order they were
// read, new names appended.
//
// Lines that name no file (empty lines, a line without a blank, a quote that
// is not closed, an empty name) are kept where they stand and written back
// exactly as read; no lookup finds them.
//
// Saving writes a new file beside the old one and renames it over it, so a
// failed write leaves the old file as it was. A file that exists but cannot be
// read (no rights, held by a writer, larger than kMaxFileBytes or with more
// than kMaxLines lines) reads as no descriptions, and every write to that
// folder answers false until it is read again, so it is never replaced by
// what little the object holds.

#include <cstdint>

#include "GContainers.h"
#include "GString.h"

class DescriptION {
public:
    static constexpr const char* kFileName = "descript.ion";
    // A description set by setDescription holds at most this many bytes, cut
    // at a UTF-8 character boundary.
    static constexpr int kMaxDescriptionBytes = 3800;
    // Limits of a file this class reads or writes; a folder's honest file
    // stays far below them.
    static constexpr int64_t kMaxFileBytes = int64_t(16) << 20;
    static constexpr int kMaxLines = 1 << 18;

    DescriptION();

    // Makes folder (with its trailing '/') the current one and reads its file.
    // false, doing nothing, when folder equals the current one byte for byte;
    // otherwise true, whatever the read answered.
    bool setFolder(const GString& folder);
    // Reads the current folder's file. false, with no lines, when it is
    // missing, cannot be read, or there is no current folder.
    bool read();
    // Writes the lines to the current folder's file, or deletes the file when
    // no line with content is left. false, with the old file as it was, when
    // there is no current folder, its file could not be read, or anything
    // fails.
    bool write();

    // The description of the file at path, "" when it has none. Switches to
    // the path's folder.
    GString getDescription(const GString& path);
    // Gives the file at path the description text: line breaks become blanks,
    // and it is cut to kMaxDescriptionBytes. A listed name keeps its line,
    // another name is appended. Answers write(); false too for a name that
    // cannot be written as a line (empty, or holding CR, LF or a double quote
    // that would be read back otherwise). On false the cached lines stay as
    // they were.
    bool setDescription(const GString& path, const GString& text);
    // Moves the description of oldPath to newPath. false when oldPath has none
    // or a write fails. The new line is written before the old one goes, so a
    // failure never loses the description.
    bool moveDescription(const GString& oldPath, const GString& newPath);
    // Removes the line of path; false when it has none or the write fails.
    bool removeDescription(const GString& path);

    // The file's text form: parse replaces the lines by those of content
    // (false, with no lines, when it has more than kMaxLines); content gives
    // the text write() stores.
    bool parse(const GString& content);
    GString content() const;

    const GString& folder() const { return m_folder; }
    // Line by line: the name and description; a kept line has an empty name
    // and its text as read in place of the description.
    const GStringVector& names() const { return m_names; }
    const GStringVector& descriptions() const { return m_descriptions; }
    bool isKeptLine(int index) const { return m_kept.at(static_cast<std::size_t>(index)) != 0; }
    int count() const { return m_names.count(); }
    // Why the last read or write failed, for the caller to show; "" after success.
    const GString& errorText() const { return m_error; }

    // The form setDescription stores text in.
    static GString storedText(const GString& text);
    // Splits after the last '/'; the folder keeps its '/', and a path without
    // one has the empty folder.
    static void splitPath(const GString& path, GString& folder, GString& name);

private:
    // Switches to the folder of path; its name part, and the index of its
    // line or -1.
    int enterFolderOf(const GString& path, GString& name);
    // In the current folder: gives name the stored form of text (replacing
    // or appending) and writes; on failure the lines are as before.
    bool storeAndWrite(const GString& name, const GString& text);
    // Removes line index and writes; on failure the line is put back.
    bool eraseAndWrite(int index);
    int indexOf(const GString& name) const;
    void appendLine(const GString& name, const GString& description, bool kept);
    void eraseLine(int index);
    void insertLine(int index, const GString& name, const GString& description);
    void clearLines();
    bool hasContent() const;
    GString filePath() const;
    bool fail(const GString& reason);

    GString m_folder;
    GStringVector m_names;
    GStringVector m_descriptions;
    // Beside each line: whether it is kept as read, and its name lower-cased
    // for the lookup.
    GVector<uint8_t> m_kept;
    GStringVector m_keys;
    // The current folder's file exists but could not be read.
    bool m_unreadable = false;
    GString m_error;
};
