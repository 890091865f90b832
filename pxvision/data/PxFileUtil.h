// CPxFileUtil: static helpers for path parts, relative and absolute paths, the temporary folder,
// file size and times, deletion and copying.
//
// Paths may be written in either convention: with an optional drive ("c:") and backslash-
// separated folders, or POSIX paths with forward slashes; both separators are accepted
// everywhere. Paths built by these functions use backslashes when an input has a drive or a
// backslash, else forward slashes. Drive-style paths compare case-insensitively, POSIX paths
// case-sensitively.
//
// File times are 100-nanosecond intervals since 1601-01-01 UTC.
#pragma once

#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class PX_API CPxFileUtil {
public:
    CPxFileUtil() = default;
    CPxFileUtil(const CPxFileUtil&) = default;
    CPxFileUtil& operator=(const CPxFileUtil&) = default;
    ~CPxFileUtil() = default;

    // Path parts, split into drive, folder, name and extension (the text from the name's last
    // '.', dot included). For "c:\data\img\a.bmp": name "a", extension ".bmp", name and
    // extension "a.bmp", folder "c:\data\img".
    static CString GetFileName(const char* path);
    static CString GetFileExt(const char* path);
    static CString GetFileNameExt(const char* path);
    // Drive and folder with trailing separators removed; the root of a POSIX path stays "/".
    static CString GetFileFolder(const char* path);

    // The path of file `to` relative to folder `from` (".\b.txt", "..\c\d.txt"). Both must be
    // absolute on the same root (same drive), or both relative. Non-zero on success; 0, with
    // `out` unchanged, when the paths share no root or the result does not fit in 511
    // characters.
    static int GetRelativePath(CString& out, const char* from, const char* to);
    // Non-zero when the path is relative: it starts neither with a separator nor with a drive.
    static int IsRelativePath(const char* path);
    // 0, with `out` unchanged, when the path is not relative; otherwise the folder and the path
    // combined, with "." and ".." resolved, and 1. 0 also when the result does not fit in 511
    // characters.
    static int GetAbsolutePath(CString& out, const char* folder, const char* path);
    // $TMPDIR, or /tmp when it is unset or empty; always ending with a separator.
    static CString GetTempFolder();

    // The low 32 bits of the file's size, the high 32 bits stored through `high` (when not
    // null); 0 without touching `high` when the file cannot be opened for reading.
    static DWORD GetFileSize(const char* path, DWORD* high);
    // Creation (birth time where the file system records it, else the last status change),
    // last access and last write times; 1 on success, 0 when the file cannot be opened.
    static int GetFileTime(const char* path, _FILETIME& creation, _FILETIME& lastAccess,
                           _FILETIME& lastWrite);
    // Sets the last access and last write times of an existing file opened for writing; a zero
    // time leaves that time as it is, and the creation time cannot be set on this platform (it
    // is ignored). 1 on success, 0 when the file cannot be opened or the times not set.
    static int SetFileTime(const char* path, _FILETIME& creation, _FILETIME& lastAccess,
                           _FILETIME& lastWrite);
    // Deletes the file; 1 on success, else 0.
    static int DeleteFileA(const char* path);
    // Copies the file's bytes, access rights and times. With failIfExists non-zero an existing
    // target makes it fail; copying a file onto itself fails. 1 on success, else 0.
    static int CopyFileA(const char* existing, const char* target, int failIfExists);
};

namespace px {
// 100-ns intervals since 1601 for a POSIX time; times before 1601 give 0.
PX_API ULONGLONG FileTimeFromUnix(LONGLONG seconds, long nanoseconds);
}  // namespace px
