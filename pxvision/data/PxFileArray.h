// CPxFileArray: a last-in-first-out store of variable-sized byte blocks kept in a temporary
// file. Blocks are appended at the end of the file, the newest one can be read back or dropped,
// and the file is truncated accordingly; only the block sizes are held in memory. The file is
// private to the object and is deleted when the object is destroyed.
//
// The backing file is <folder>/PxFileArray-<uid>/<n>, where <folder> is the caller's folder or
// the temporary folder, <uid> the user's numeric id and <n> a process-wide counter. Because the
// temporary folder is shared with other users, each user has a folder of their own, created
// readable by its owner only (mode 0700); an existing one is used only when it is a real
// directory (not a link) owned by the user with no access for others, so a folder planted by
// someone else is refused for that user only. The file is created new and exclusively, never
// through a link. A name that is taken (a file left by another process) moves on to the next
// counter value.
#pragma once

#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxString.h"

class PX_API CPxFileArray {
public:
    // Empty sizes, not open, then Create(folder).
    explicit CPxFileArray(const char* folder = nullptr);
    CPxFileArray(const CPxFileArray&) = delete;
    CPxFileArray& operator=(const CPxFileArray&) = delete;
    // If open: truncates the file, closes and deletes it.
    virtual ~CPxFileArray();

    // Opens a new backing file in <folder>/PxFileArray-<uid>/ (the temporary folder when null or
    // empty); a file already open is emptied, closed and deleted first. On failure shows the
    // message "Error in CPxFileArray" and leaves the array not open (GetPath names the file it
    // tried); returns 1 when open, else 0.
    int Create(const char* folder);
    // Appends the block at the end of the file. A negative size raises CInvalidArgException; an
    // array that is not open raises CFileException naming the path Create tried and the cause
    // (EACCES for a folder that is not the user's own); a failed write raises CFileException
    // (the file keeps its previous length).
    void AddTail(const void* data, int size);
    // The newest block in a new buffer that the caller owns (release it with delete[]).
    // Raises CInvalidArgException when the array is empty.
    BYTE* GetTail();
    // Drops the newest block and truncates the file; CInvalidArgException when empty.
    void RemoveTail();
    // Truncates the file to 0 (when open) and clears the sizes.
    void RemoveAll();
    int GetCount() const { return m_sizes.GetCount(); }

    // Full path of the backing file; whether it is open.
    const CString& GetPath() const { return m_strPath; }
    int IsOpen() const { return m_bOpen; }

private:
    void closeAndDelete();

    CString m_strPath;
    CFile m_file;
    int m_bOpen;
    CUIntArray m_sizes;
    int m_nError = 0;  // why the last Create failed (an errno value), for the file error
};
