// Safe file handling for files the library reads from or writes for the application.
//
// Reading: px::OpenRegularFile opens a file for reading only when it is a regular file. It
// opens without blocking (a named pipe with no writer, a terminal or a device would otherwise
// hold the caller forever), checks the open descriptor (so the answer is about the file that
// was opened, not one swapped in after a check by name), then makes reads blocking again.
// Every loader of an outside file opens through it.
//
// Writing: px::SafeFileWriter writes a file so that the file it replaces survives any failure.
// The bytes go to a new file beside the target (created exclusively, never through a link),
// which is flushed and synced and then renamed over the target; a failure at any step removes
// the new file and leaves the target as it was. Readers of the target see either the old
// bytes or all the new ones, never a part. Every writer of a whole file uses it (bitmaps,
// histogram text, file copies, the command-line tool's outputs).
#pragma once

#include <functional>
#include <string>

#include "pxvision/platform/PxFile.h"

namespace px {

// Opens `path` for reading (binary) into `file` when it is a regular file. On failure returns
// false with `file` closed; `reason` (when not null) gets the cause in words: the system's
// message ("No such file or directory"), or "is a directory", "is a named pipe", "is a device",
// "is a socket" for what is not a regular file; `osError` (when not null) the errno value
// (EISDIR for a directory, EINVAL for the other kinds).
PX_API bool OpenRegularFile(CFile& file, const char* path, std::string* reason = nullptr,
                            int* osError = nullptr);

// A file written beside its target and renamed over it on Commit. Open creates the new file
// "<target>.<random>.tmp" in the target's folder with O_EXCL and O_NOFOLLOW (mode 0666 less the
// umask, or the mode and, where the user may give it, the owner of an existing target); Write,
// Seek and the other CFile operations then work on it. The folder must be writable: a file in
// a folder the user cannot write to cannot be replaced safely, and Open fails. Commit writes it to disk (fsync), closes it and renames it over the target, then
// syncs the folder; any failure raises CFileException naming the target and removes the new
// file. Abort, or destroying an uncommitted writer, removes the new file; the target is never
// touched before the rename. A target that exists and is a named pipe, terminal or device has
// no contents to keep and is written directly.
class PX_API SafeFileWriter : public CFile {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter() override;

    // Starts a new file for `target`; FALSE (with `error` filled when not null) when the target
    // names a folder, or the new file cannot be created.
    BOOL Open(const char* target, UINT openFlags = modeWrite | typeBinary,
              CFileException* error = nullptr) override;
    void Commit();
    void Close() override { Commit(); }
    void Abort() override;

    const CString& GetTargetPath() const { return m_target; }

private:
    CString m_target;
    bool m_direct = false;  // the target is a pipe or device, written in place
};

// Writes the file `path` through a SafeFileWriter: `write` fills the file (it may raise
// CFileException or std::bad_alloc, or return false to give up), then the file is committed.
// Returns true when the target holds the new bytes; false when anything failed, with the
// target unchanged, `reason` (when not null) set to the cause.
PX_API bool WriteFileAtomically(const char* path, const std::function<bool(CFile&)>& write,
                                std::string* reason = nullptr);

}  // namespace px
