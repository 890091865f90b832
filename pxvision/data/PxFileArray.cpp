#include "pxvision/data/PxFileArray.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "pxvision/data/PxFileUtil.h"
#include "pxvision/platform/PxMessageBox.h"

namespace px::detail {
namespace {

// Shared by all arrays of the process; the atomic step gives each attempt its own number, even
// across threads.
std::atomic<int> g_fileArrayCounter{0};

// How many taken names Create steps over before it gives up.
constexpr int kMaxNameTries = 1000;

bool isSep(char c) {
    return c == '/' || c == '\\';
}

// Makes sure `dir` is a directory only the user can use: created with mode 0700 when missing;
// when it exists, a real directory (not a link) owned by the user without group or other access.
// Returns 0, or the errno value that says why not (EACCES for a folder that is not private).
int ensurePrivateFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return errno;
    const bool mine = S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    return mine ? 0 : EACCES;
}

}  // namespace
}  // namespace px::detail

using namespace px::detail;

CPxFileArray::CPxFileArray(const char* folder) : m_bOpen(0) {
    Create(folder);
}

CPxFileArray::~CPxFileArray() {
    closeAndDelete();
}

void CPxFileArray::closeAndDelete() {
    if (!m_bOpen) return;
    // Cleared first so that a repeated call does nothing.
    m_bOpen = 0;
    try {
        m_file.SetLength(0);
        m_file.Close();
    } catch (...) {
        m_file.Abort();
    }
    ::unlink(m_strPath);
}

int CPxFileArray::Create(const char* folder) {
    closeAndDelete();
    m_sizes.RemoveAll();

    std::string base = folder && *folder ? std::string(folder) : CPxFileUtil::GetTempFolder().str();
    while (base.size() > 1 && isSep(base.back())) base.pop_back();
    if (base.size() == 1 && isSep(base[0])) base.clear();
    // One folder per user: a user's folder is private to that user, so a folder of one user
    // (or one planted by another) never stands in the way of the next.
    const std::string dir = base + "/PxFileArray-" + std::to_string(::geteuid());

    bool opened = false;
    m_nError = ensurePrivateFolder(dir);
    if (m_nError == 0) {
        for (int attempt = 0; attempt < kMaxNameTries && !opened; ++attempt) {
            const int n = g_fileArrayCounter.fetch_add(1);
            m_strPath.Format("%s/%d", dir.c_str(), n);
            CFileException error;
            opened = m_file.Open(
                m_strPath, CFile::modeReadWrite | CFile::modeCreatePrivate | CFile::typeBinary,
                &error);
            m_nError = opened ? 0 : int(error.m_lOsError);
            if (!opened && error.m_lOsError != EEXIST) break;
        }
    } else {
        m_strPath.Format("%s/%d", dir.c_str(), g_fileArrayCounter.fetch_add(1));
    }
    if (!opened) {
        AfxMessageBox("Error in CPxFileArray");
        return 0;
    }
    m_bOpen = 1;
    return 1;
}

void CPxFileArray::AddTail(const void* data, int size) {
    if (size < 0 || (size > 0 && !data)) AfxThrowInvalidArgException();
    // Not open: the file error names the file (or folder) that could not be made, and why.
    if (!m_bOpen) px::ThrowFileException(m_nError ? m_nError : EBADF, m_strPath);
    const ULONGLONG end = m_file.SeekToEnd();  // raises CFileException when not open
    try {
        m_file.Write(data, static_cast<UINT>(size));
    } catch (...) {
        try {
            m_file.SetLength(end);
            m_file.SeekToEnd();
        } catch (...) {
        }
        throw;
    }
    m_sizes.Add(static_cast<UINT>(size));
}

BYTE* CPxFileArray::GetTail() {
    if (m_sizes.IsEmpty()) AfxThrowInvalidArgException();
    const UINT size = m_sizes.GetAt(m_sizes.GetUpperBound());
    const ULONGLONG end = m_file.GetLength();
    if (end < size) throw CFileException(CFileException::endOfFile, -1, m_strPath);
    // With sizes 10, 20 and 5 the file has 35 bytes and the read starts at 30.
    m_file.Seek(static_cast<LONGLONG>(end - size), CFile::begin);
    std::unique_ptr<BYTE[]> buf(new BYTE[size ? size : 1]);
    const UINT got = m_file.Read(buf.get(), size);
    m_file.SeekToEnd();
    if (got != size) throw CFileException(CFileException::endOfFile, -1, m_strPath);
    // The caller owns the buffer and frees it with delete[]; the block stays in the array.
    return buf.release();
}

void CPxFileArray::RemoveTail() {
    if (m_sizes.IsEmpty()) AfxThrowInvalidArgException();
    const UINT size = m_sizes.GetAt(m_sizes.GetUpperBound());
    const ULONGLONG end = m_file.GetLength();
    if (end < size) throw CFileException(CFileException::endOfFile, -1, m_strPath);
    // The file shrinks before the size is dropped, so if this throws the list still describes the
    // file.
    m_file.SetLength(end - size);
    m_file.SeekToEnd();
    m_sizes.RemoveAt(m_sizes.GetUpperBound());
}

void CPxFileArray::RemoveAll() {
    if (m_bOpen) {
        // The file stays open, so new blocks can be added without another Create.
        m_file.SetLength(0);
        m_file.SeekToBegin();
    }
    m_sizes.RemoveAll();
}
