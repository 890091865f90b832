// Files: CFile over a POSIX descriptor, CStdioFile for text lines, CSharedFile as a growable
// memory file whose block can be detached as a global memory handle. Errors raise
// CFileException, except Open, which reports failure with FALSE (and fills the optional
// exception object).
#pragma once

#include <stdexcept>

#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class PX_API CFileException : public std::runtime_error {
public:
    enum {
        none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };
    CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);
    CFileException(const CFileException&) = default;
    CFileException& operator=(const CFileException&) = default;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;

    // The cause that matches a POSIX errno value.
    static int OsErrorToException(LONG osError);
};

// Raises CFileException with the cause derived from errno value osError.
namespace px {
[[noreturn]] PX_API void ThrowFileException(LONG osError, const char* fileName);
}  // namespace px

class PX_API CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // This platform's addition for files in shared folders: create a new file only (fail
        // when the name exists), never through a symbolic link, readable by its owner only.
        modeCreatePrivate = 0x00100000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    CFile(const char* fileName, UINT openFlags);  // raises CFileException on failure
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;

    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // Reads up to count bytes; returns how many were read (0 at the end of the file).
    virtual UINT Read(void* buf, UINT count);
    // Writes all count bytes or raises CFileException.
    virtual void Write(const void* buf, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void Close();
    // Closes without raising errors.
    virtual void Abort();

    BOOL IsOpen() const { return m_hFile >= 0; }
    CString GetFilePath() const { return m_path; }
    void SetFilePath(const char* path) { m_path = path; }
    CString GetFileName() const;

    static void Remove(const char* fileName);
    static void Rename(const char* oldName, const char* newName);

    int m_hFile = -1;  // the descriptor, as the framework names it

protected:
    CString m_path;
};

// Text file with line reading and writing.
class PX_API CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags) : CFile(fileName, openFlags) {}
    // Reads one line without its end-of-line characters; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    // Writes the text as it is (the caller adds "\n").
    void WriteString(const char* text);
};

// A block of memory with a handle, as global memory handles are: GlobalAlloc gives a handle,
// GlobalLock its address, GlobalSize its size, GlobalFree releases it. Blocks are zero-filled
// when GMEM_ZEROINIT is given. GlobalReAlloc may move the bytes but keeps the handle.
enum : UINT { GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040,
              GMEM_DDESHARE = 0x2000, GHND = GMEM_MOVEABLE | GMEM_ZEROINIT };
PX_API HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
PX_API HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
PX_API void* GlobalLock(HGLOBAL mem);
PX_API BOOL GlobalUnlock(HGLOBAL mem);
PX_API size_t GlobalSize(HGLOBAL mem);
PX_API HGLOBAL GlobalFree(HGLOBAL mem);

// A growable memory file. Writing past the end grows the block in steps of growBytes; Detach
// hands the block (exactly the file's length, as a global memory handle) to the caller and
// leaves the file empty; SetHandle makes the file read and write an existing block. The file
// owns the block it holds, one given by SetHandle included, and frees it on Close or
// destruction: to read a block the caller keeps, call Detach before the file goes away (it
// returns the same handle).
class PX_API CSharedFile : public CFile {
public:
    explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096);
    ~CSharedFile() override;

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_length; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    HGLOBAL Detach();
    void SetHandle(HGLOBAL mem, BOOL allowGrow = TRUE);
    // Address of the block (valid until the next write that grows it).
    const BYTE* GetBuffer() const { return m_data; }

private:
    void grow(size_t needed);

    UINT m_allocFlags;
    UINT m_growBytes;
    HGLOBAL m_mem = nullptr;
    BYTE* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
    size_t m_position = 0;
    bool m_allowGrow = true;
};
