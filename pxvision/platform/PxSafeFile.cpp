/*
 * Opens regular files for reading and replaces files through a temporary one, so that a target
 * that is a regular file or does not exist yet gets its new contents in one rename. A write goes
 * Open, then the caller's writes, then Commit; Abort, which the destructor also runs, drops
 * whatever was not committed. The state that ties these together is m_hFile, negative once nothing
 * is pending, with m_path, m_target and m_direct telling Commit and Abort what to rename or
 * remove. WriteFileAtomically wraps the whole sequence and turns failures into a false result with
 * a reason.
 */
#include "pxvision/platform/PxSafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>

namespace px {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Both outputs are optional, so callers pass their own pointers through unchecked.
void setFailure(std::string* reason, int* osError, const std::string& text, int err) {
    if (reason) *reason = text;
    if (osError) *osError = err;
}

// "/x/a" gives "/x", "/a" gives "/" and a bare "a" gives ".", so the result can be opened as a
// folder in all three cases.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs the folder so that a rename in it survives a crash; file systems that cannot sync a
// folder are left to do what they do.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The path the bytes are finally written to: a symbolic link is followed to the file it names,
// so that the link stays and the file it points to is replaced, as writing through it would.
std::string resolvedTarget(const char* target) {
    struct stat st;
    if (::lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(target, nullptr);
        if (real) {
            std::string out(real);
            std::free(real);
            return out;
        }
    }
    return target;
}

// A fresh name beside the target: "<target>.<pid>-<n>-<random>.tmp", or ".pxv.<pid>-..." in
// the target's folder when the target's own name leaves no room for the suffix.
std::string newNameBeside(const std::string& target) {
    // The counter is shared by all threads and keeps their names apart within the process; the
    // generator is per thread because it is not safe to share without a lock.
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string suffix = "." + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)) + "-" +
                               std::to_string(random() & 0xFFFFFu) + ".tmp";
    const size_t slash = target.rfind('/');
    const size_t nameLength = target.size() - (slash == std::string::npos ? 0 : slash + 1);
    // The limit applies to the last path component, not the whole path. With a NAME_MAX of 255, a
    // 240-byte name and a 20-byte suffix would make 260, so the short ".pxv" form is used.
    if (nameLength + suffix.size() <= NAME_MAX) return target + suffix;
    return target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".pxv" + suffix;
}

}  // namespace

bool OpenRegularFile(CFile& file, const char* path, std::string* reason, int* osError) {
    // Whatever the file object held is dropped first, so after a failure it does not still refer
    // to the earlier file.
    if (file.IsOpen()) file.Abort();
    if (!path || !*path) {
        setFailure(reason, osError, std::strerror(ENOENT), ENOENT);
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The type is
    // checked afterwards on the descriptor itself, so the file examined is the one that will be
    // read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        setFailure(reason, osError, std::strerror(err), err);
        return false;
    }
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        setFailure(reason, osError, std::strerror(err), err);
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        setFailure(reason, osError, kindOf(st.st_mode), err);
    } else {
        // Non-blocking mode was needed only for the open; it is cleared so that the caller gets a
        // descriptor with ordinary reads.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            err = errno;
            setFailure(reason, osError, std::strerror(err), err);
        }
    }
    if (err) {
        ::close(fd);
        return false;
    }
    // From here the CFile owns the descriptor; the failure paths above close it instead.
    file.m_hFile = fd;
    file.SetFilePath(path);
    return true;
}

SafeFileWriter::~SafeFileWriter() {
    Abort();
}

// Any write still pending is aborted first, even if this call then fails.
BOOL SafeFileWriter::Open(const char* target, UINT openFlags, CFileException* error) {
    Abort();
    auto fail = [&](int err, const char* name) {
        if (error) *error = CFileException(CFileException::OsErrorToException(err), err, name);
        return FALSE;
    };
    if (!target || !*target) return fail(ENOENT, target);
    const std::string finalPath = resolvedTarget(target);
    struct stat st;
    const bool exists = ::stat(finalPath.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR, target);
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe, terminal or device has no contents to keep: it is written directly.
        const int fd = ::open(finalPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return fail(errno, target);
        m_hFile = fd;
        m_path = finalPath.c_str();
        m_target = finalPath.c_str();
        m_direct = true;
        return TRUE;
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = newNameBeside(finalPath);
        // O_EXCL makes the call fail if the name is taken, which leads to another attempt with a
        // new name. A replacement starts as 0600, so others cannot read it before the target's
        // rights are set; a new file gets 0666 less the umask.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              exists ? 0600 : mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(errno, target);
        }
        // An existing target's owner (where the user may give it) and access rights carry
        // over; the umask does not apply to them.
        if (exists) {
            // The owner goes first because changing it can clear the set-user-ID and set-group-ID
            // bits, which fchmod then restores. A refused fchown is tolerated.
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
                (void)!::fchown(fd, st.st_uid, st.st_gid);
            ::fchmod(fd, mode);
        }
        m_hFile = fd;
        m_path = temp.c_str();
        m_target = finalPath.c_str();
        m_direct = false;
        return TRUE;
    }
    return fail(EEXIST, target);
}

// Throws CFileException on failure, and does nothing when no write is pending.
void SafeFileWriter::Commit() {
    if (m_hFile < 0) return;
    const std::string temp = m_path.str(), target = m_target.str();
    if (m_direct) {
        const int fd = m_hFile;
        // Cleared before the close, so that a later Abort, for instance from the destructor during
        // the throw, does not close the same descriptor number again.
        m_hFile = -1;
        if (::close(fd) != 0 && errno != EINTR) px::ThrowFileException(errno, target.c_str());
        return;
    }
    int err = 0;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. EINVAL is passed over, as it means the file does not support syncing.
    // The first error is kept and prevents the rename.
    if (::fsync(m_hFile) != 0 && errno != EINVAL) err = errno;
    const int fd = m_hFile;
    m_hFile = -1;
    if (::close(fd) != 0 && errno != EINTR && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        px::ThrowFileException(err, target.c_str());
    }
    syncFolder(folderOf(target));
}

void SafeFileWriter::Abort() {
    if (m_hFile < 0) return;
    ::close(m_hFile);
    m_hFile = -1;
    // In direct mode m_path is the device or pipe itself, so it must not be unlinked.
    if (!m_direct) ::unlink(m_path.str().c_str());
}

bool WriteFileAtomically(const char* path, const std::function<bool(CFile&)>& write,
                         std::string* reason) {
    SafeFileWriter file;
    CFileException error;
    auto failed = [&](int err) {
        // The callback's refusal arrives as -1, which has no system text and gets the fixed
        // message.
        if (reason) *reason = err > 0 ? std::strerror(err) : "the data could not be written";
        return false;
    };
    if (!file.Open(path, CFile::modeWrite | CFile::typeBinary, &error))
        return failed(int(error.m_lOsError));
    try {
        if (!write(file)) {
            file.Abort();
            return failed(-1);
        }
        file.Commit();
    } catch (const CFileException& e) {
        // After a failed Commit this does nothing, since the handle is already cleared; it matters
        // when the callback throws. Other exception types pass to the caller, and the destructor
        // discards the temporary file.
        file.Abort();
        return failed(int(e.m_lOsError));
    } catch (const std::bad_alloc&) {
        file.Abort();
        return failed(ENOMEM);
    }
    return true;
}

}  // namespace px
