#include "pxvision/platform/PxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Without a name the text is just "file error"; cause and errno are found only in the fields.
CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : std::runtime_error(std::string("file error") + (fileName ? std::string(": ") + fileName : "")),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(fileName) {}

// Several errno values share one cause, so m_lOsError is kept beside it for callers that must tell
// them apart.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        // What modeCreatePrivate meets when the name is taken, so it is reported as accessDenied.
        case EEXIST:
        case EISDIR: return accessDenied;
        case EBADF: return invalidFile;
        case ESPIPE:
        case EINVAL: return badSeek;
        case EIO: return hardIO;
        case ENOSPC:
        case EFBIG: return diskFull;
        default: return genericException;
    }
}

void px::ThrowFileException(LONG osError, const char* fileName) {
    throw CFileException(CFileException::OsErrorToException(osError), osError, fileName);
}

CFile::CFile() = default;

CFile::CFile(const char* fileName, UINT openFlags) {
    CFileException error;
    // The destructor does not run after a throw here, but a failed Open holds no descriptor, so
    // nothing leaks.
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
    // Close may throw, which a destructor must not, so the descriptor is closed directly and an
    // error is lost. Call Close first to learn of it.
    if (m_hFile >= 0) ::close(m_hFile);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    // The earlier file is closed before the new name is checked, so a failed Open leaves the
    // object closed.
    if (m_hFile >= 0) Close();
    if (!fileName || !*fileName) {
        if (error) *error = CFileException(CFileException::badPath, ENOENT, fileName);
        return FALSE;
    }
    // Programs started with exec do not inherit the descriptor, with or without modeNoInherit.
    int flags = O_CLOEXEC;
    // modeRead is 0 and cannot be tested as a bit, so the low two bits are compared as a number; 3
    // also opens for reading only.
    switch (openFlags & 3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    // Matters only when a file is created. The process umask removes bits: 0666 under umask 022
    // gives 0644.
    mode_t mode = 0666;
    if (openFlags & modeCreatePrivate) {
        // O_EXCL joins the existence test and the creation into one step, so two processes cannot
        // both create the name. This branch wins over modeCreate.
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
        mode = 0600;
    } else if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    const int fd = ::open(fileName, flags, mode);
    if (fd < 0) {
        if (error) *error = CFileException(CFileException::OsErrorToException(errno), errno, fileName);
        return FALSE;
    }
    m_hFile = fd;
    m_path = fileName;
    return TRUE;
}

UINT CFile::Read(void* buf, UINT count) {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_hFile, static_cast<char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            px::ThrowFileException(errno, m_path);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buf, UINT count) {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_hFile, static_cast<const char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            px::ThrowFileException(errno, m_path);
        }
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (pos < 0) px::ThrowFileException(errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0) px::ThrowFileException(errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    struct stat st;
    if (::fstat(m_hFile, &st) != 0) px::ThrowFileException(errno, m_path);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength) {
    if (m_hFile < 0) px::ThrowFileException(EBADF, m_path);
    if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0)
        px::ThrowFileException(errno, m_path);
}

void CFile::Flush() {
    if (m_hFile >= 0 && ::fsync(m_hFile) != 0 && errno != EINVAL)
        px::ThrowFileException(errno, m_path);
}

void CFile::Close() {
    if (m_hFile < 0) return;
    const int fd = m_hFile;
    m_hFile = -1;
    if (::close(fd) != 0 && errno != EINTR) px::ThrowFileException(errno, m_path);
}

void CFile::Abort() {
    if (m_hFile >= 0) ::close(m_hFile);
    m_hFile = -1;
}

CString CFile::GetFileName() const {
    // The last separator of either kind counts: "a/b\c.txt" gives "c.txt".
    const int slash = std::max(m_path.ReverseFind('/'), m_path.ReverseFind('\\'));
    return m_path.Mid(slash + 1);
}

void CFile::Remove(const char* fileName) {
    if (!fileName || ::unlink(fileName) != 0)
        px::ThrowFileException(fileName ? errno : ENOENT, fileName);
}

void CFile::Rename(const char* oldName, const char* newName) {
    if (!oldName || !newName || ::rename(oldName, newName) != 0)
        px::ThrowFileException(errno, oldName);
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string text;
    char c = 0;
    // Tells an empty line from the end of the file: "a\r\n\nb" gives "a", "", "b" and then FALSE.
    bool any = false;
    // Reading single bytes leaves the position right after the line, so Read and Seek can be mixed
    // with this call.
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') break;
        text += c;
    }
    if (!any) return FALSE;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    line = CString(text);
    return TRUE;
}

void CStdioFile::WriteString(const char* text) {
    if (text) Write(text, static_cast<UINT>(strlen(text)));
}

// ---- global memory blocks -------------------------------------------------------------------

namespace {
// A handle names a small fixed record that points to the bytes. Resizing moves the bytes, never
// the record, so a handle stays valid across GlobalReAlloc, as a movable block's does.
struct GlobalBlock {
    size_t size;
    // Serves only the answer of GlobalUnlock. Resizing and freeing do not look at it, so a locked
    // address must be fetched again after GlobalReAlloc.
    int locks;
    unsigned char* data;  // at least one byte, so that even an empty block has an address
};

unsigned char* blockData(HGLOBAL mem) { return static_cast<GlobalBlock*>(mem)->data; }
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    const size_t n = bytes ? bytes : 1;
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (!data) return nullptr;
    auto* b = new (std::nothrow) GlobalBlock{bytes, 0, static_cast<unsigned char*>(data)};
    // Without its record the data could not be reached again; the caller gets null, as when the
    // first allocation fails.
    if (!b) std::free(data);
    return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
    if (!mem) return nullptr;
    auto* b = static_cast<GlobalBlock*>(mem);
    void* data = std::realloc(b->data, bytes ? bytes : 1);
    if (!data) return nullptr;  // the block is unchanged
    b->data = static_cast<unsigned char*>(data);
    // Needs the old size, so it comes before the update below. Growing from 10 to 16 clears bytes
    // 10 to 15.
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) memset(b->data + b->size, 0, bytes - b->size);
    b->size = bytes;
    return b;
}

void* GlobalLock(HGLOBAL mem) {
    if (!mem) return nullptr;
    auto* b = static_cast<GlobalBlock*>(mem);
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    if (!mem) return FALSE;
    auto* b = static_cast<GlobalBlock*>(mem);
    if (b->locks > 0) --b->locks;
    // TRUE means still locked: after two locks, the first unlock gives TRUE and the second FALSE.
    return b->locks > 0;
}

size_t GlobalSize(HGLOBAL mem) { return mem ? static_cast<GlobalBlock*>(mem)->size : 0; }

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (mem) {
        auto* b = static_cast<GlobalBlock*>(mem);
        std::free(b->data);
        delete b;
    }
    return nullptr;
}

// ---- memory file ----------------------------------------------------------------------------

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes)
    : m_allocFlags(allocFlags), m_growBytes(growBytes ? growBytes : 4096) {}

// The memory file does not set m_hFile, so the base destructor finds no descriptor to close.
CSharedFile::~CSharedFile() { Close(); }

void CSharedFile::grow(size_t needed) {
    if (needed <= m_capacity) return;
    if (!m_allowGrow) throw CFileException(CFileException::diskFull, ENOSPC);
    // Round up to whole grow steps.
    size_t cap = (needed + m_growBytes - 1) / m_growBytes * m_growBytes;
    // True when the sum above wrapped around. Normally 5000 bytes in steps of 4096 make 9095 /
    // 4096 = 2 steps, a capacity of 8192.
    if (cap < needed) throw std::bad_alloc();
    HGLOBAL mem = m_mem ? GlobalReAlloc(m_mem, cap, m_allocFlags) : GlobalAlloc(m_allocFlags, cap);
    if (!mem) throw std::bad_alloc();
    m_mem = mem;
    // Resizing may have moved the bytes, so the cached address is taken anew.
    m_data = blockData(mem);
    m_capacity = cap;
}

UINT CSharedFile::Read(void* buf, UINT count) {
    // Seek may have gone past the end; without this test the subtraction below would wrap to a
    // huge count.
    if (m_position >= m_length) return 0;
    const size_t n = std::min<size_t>(count, m_length - m_position);
    memcpy(buf, m_data + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CSharedFile::Write(const void* buf, UINT count) {
    if (count == 0) return;
    const size_t endPos = m_position + count;
    // May throw, so it runs before position and length change, and a failed write leaves the file
    // as it was.
    grow(endPos);
    // With length 10 and position 20, writing 4 bytes clears bytes 10 to 19 and makes the length
    // 24.
    if (m_position > m_length) memset(m_data + m_length, 0, m_position - m_length);
    memcpy(m_data + m_position, buf, count);
    m_position = endPos;
    if (endPos > m_length) m_length = endPos;
}

ULONGLONG CSharedFile::Seek(LONGLONG offset, UINT from) {
    const LONGLONG base = from == current ? static_cast<LONGLONG>(m_position)
                          : from == end   ? static_cast<LONGLONG>(m_length)
                                          : 0;
    // base is never negative, so only a large positive offset can overflow.
    if (offset > 0 && base > std::numeric_limits<LONGLONG>::max() - offset) {
        throw CFileException(CFileException::badSeek, EINVAL);
    }
    const LONGLONG pos = base + offset;
    if (pos < 0) throw CFileException(CFileException::badSeek, EINVAL);
    m_position = static_cast<size_t>(pos);
    return static_cast<ULONGLONG>(pos);
}

void CSharedFile::SetLength(ULONGLONG newLength) {
    if (newLength > m_capacity) grow(static_cast<size_t>(newLength));
    // Shortening keeps the capacity and the old bytes, which would show up again on lengthening if
    // they were not cleared.
    if (newLength > m_length) memset(m_data + m_length, 0, static_cast<size_t>(newLength) - m_length);
    m_length = static_cast<size_t>(newLength);
    if (m_position > m_length) m_position = m_length;
}

void CSharedFile::Close() {
    if (m_mem) GlobalFree(m_mem);
    m_mem = nullptr;
    m_data = nullptr;
    m_capacity = m_length = m_position = 0;
    // Undoes a SetHandle that forbade growing, so the emptied file can be written again.
    m_allowGrow = true;
}

HGLOBAL CSharedFile::Detach() {
    HGLOBAL mem = m_mem;
    if (mem) {
        // The handed-out block is exactly the file's length.
        HGLOBAL fitted = GlobalReAlloc(mem, m_length, 0);
        // After 5000 bytes the block of 8192 is cut to 5000. If that fails, the old block is still
        // valid and goes out with its full capacity as its size.
        if (fitted) mem = fitted;
    } else {
        // An empty file still yields a handle, of size 0, so null means that memory ran out.
        mem = GlobalAlloc(m_allocFlags, 0);
    }
    m_mem = nullptr;
    m_data = nullptr;
    m_capacity = m_length = m_position = 0;
    m_allowGrow = true;
    return mem;
}

void CSharedFile::SetHandle(HGLOBAL mem, BOOL allowGrow) {
    // Frees the block held so far, so mem must not be that same block.
    Close();
    m_mem = mem;
    m_data = mem ? blockData(mem) : nullptr;
    // The whole block counts as content, so the first write beyond its size needs allowGrow.
    m_capacity = m_length = GlobalSize(mem);
    m_position = 0;
    m_allowGrow = allowGrow != 0;
}
