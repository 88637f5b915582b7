#pragma once
// File streams. GFileStream is a GStream over a file; GTmpFileStream one over
// a fresh temporary file that is deleted with the object. Positions are the
// stream's own signed 32-bit counter: a seek or transfer that would carry it
// past INT32_MAX fails, so files stay below 2 GB.
//
// Files are opened with read sharing only (see plat::openFile): readers may
// share a file, a writer holds it alone, and an open file cannot be deleted.

#include <cstdint>

#include "GException.h"
#include "GFileName.h"
#include "GStream.h"
#include "PlatFile.h"

class GFileStream : public GStream {
public:
    enum OpenMode : int {
        OpenExisting = 0,        // fails when the file is missing
        CreateNew = 1,           // fails when the file exists
        OpenAlways = 2,          // creates a missing file
        OpenAlwaysTruncate = 3,  // creates a missing file, empties an existing one
    };

    // Opens path; modes 1 and 3 always open for reading and writing, since
    // they change the file. Throws GExFileStreamError when that fails.
    GFileStream(const GString& path, int openMode, int access);
    ~GFileStream() override;

    // Flushes (unless opened for reading only) and closes; false when not
    // open or the system refuses.
    bool close();
    // Deletes the file by its path and closes it; the result of the deletion.
    // While open, the name is removed only if it still names this file.
    bool remove();
    const GFileName& fileName() const { return m_path; }

    bool seek(int32_t offset, int origin) override;
    int32_t tell() override { return m_pos; }
    // A short read sets the end flag.
    int read(void* buffer, int n) override;
    // Clears the end flag.
    int write(const void* buffer, int n) override;
    // Seeks to position and ends the file there.
    bool truncate(int32_t position) override;
    bool failed() override { return m_failed; }
    bool eof() override { return m_eof; }
    bool flush() override;
    // From the position to the end, asked of the system without moving.
    int64_t bytesLeft() override;

protected:
    // A closed stream that a derived constructor opens.
    explicit GFileStream(int access);
    bool open(int openMode, int access);
    // Creates m_path as a new private file (plat::createPrivateFile).
    bool openPrivate(const GFileName& path, plat::FileError& error);

private:
    bool isOpen() const { return m_file != plat::kInvalidFile; }
    bool closeHandle(bool flushFirst);

    GFileName m_path;
    plat::FileHandle m_file = plat::kInvalidFile;
    int32_t m_pos = 0;
    bool m_failed = true;
    bool m_eof = false;
    bool m_writable = false;  // opened with write access: close flushes
};

// A stream on a new file "~glimmerhaus" + ten digits + ".tmp" in the temporary
// folder, for reading and writing; the file is deleted with the object. Every
// live temporary file is held locked, so the stale-file sweep of any process
// passes over it.
class GTmpFileStream : public GFileStream {
public:
    // Throws GExFileStreamError, also when there is no temporary folder.
    GTmpFileStream();
    ~GTmpFileStream() override;

    // A temporary name nothing bears yet, drawn from this thread's generator
    // (seeded afresh in every process and thread); "" without a temporary folder.
    static GFileName uniqueFileName();
    // Deletes every "~glimmerhaus*" file in the temporary folder that no
    // stream holds; does nothing without a temporary folder.
    static void deleteStaleFiles();
    // Restarts this thread's name generator, so a test knows the names to come.
    static void seedNames(uint32_t seed);
};
