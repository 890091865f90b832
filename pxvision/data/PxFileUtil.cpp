#include "pxvision/data/PxFileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pxvision/platform/PxSafeFile.h"

namespace px::detail {
namespace {

constexpr size_t kPathRoom = 512;  // characters the path results may use, terminator included
constexpr ULONGLONG kEpochDiff = 11644473600ULL;  // seconds from 1601-01-01 to 1970-01-01
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

bool isSep(char c) {
    return c == '/' || c == '\\';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool hasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && isAsciiLetter(p[0]);
}

struct SplitPath {
    std::string drive, dir, name, ext;
};

// Drive, folder (with its trailing separator), name and extension, as the C runtime's path
// splitter divides them.
SplitPath splitPath(const char* path) {
    SplitPath s;
    if (!path) return s;
    std::string p(path);
    if (hasDrive(p)) {
        s.drive = p.substr(0, 2);
        p.erase(0, 2);
    }
    size_t last = std::string::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        if (isSep(p[i])) last = i;
    }
    std::string file = p;
    if (last != std::string::npos) {
        s.dir = p.substr(0, last + 1);
        file = p.substr(last + 1);
    }
    // Only the text after the last separator is searched, so a dot in a folder name is never taken
    // for an extension. "a.tar.gz" gives "a.tar" and ".gz"; ".profile" gives an empty name and the
    // extension ".profile".
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        s.name = file;
    } else {
        s.name = file.substr(0, dot);
        s.ext = file.substr(dot);
    }
    return s;
}

// A path as root (drive and/or leading separator) plus its folder components.
struct ParsedPath {
    std::string drive;  // "c:" or empty
    bool rooted = false;
    std::vector<std::string> parts;
    bool windows = false;  // drive or backslash seen
};

// Empty and "." components are dropped, so "a//b/./c" yields a, b, c. ".." is kept as a component
// because only GetAbsolutePath resolves it. Null parses like an empty path.
ParsedPath parsePath(const char* path) {
    ParsedPath r;
    std::string p(path ? path : "");
    if (hasDrive(p)) {
        r.drive = p.substr(0, 2);
        r.windows = true;
        p.erase(0, 2);
    }
    if (p.find('\\') != std::string::npos) r.windows = true;
    r.rooted = !p.empty() && isSep(p[0]);
    std::string cur;
    // The index runs one past the end so that the last component is stored even without a trailing
    // separator.
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || isSep(p[i])) {
            if (!cur.empty() && cur != ".") r.parts.push_back(cur);
            cur.clear();
        } else {
            cur += p[i];
        }
    }
    return r;
}

// Case folding covers A to Z only and does not depend on the locale; other bytes must match
// exactly.
bool sameText(const std::string& a, const std::string& b, bool noCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (noCase ? asciiLower(a[i]) != asciiLower(b[i]) : a[i] != b[i]) return false;
    }
    return true;
}

std::string join(const std::vector<std::string>& parts, char sep) {
    std::string r;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) r += sep;
        r += parts[i];
    }
    return r;
}

ULONGLONG ticksOf(const _FILETIME& t) {
    // The high word is widened before the shift; shifting it as a 32-bit value by 32 would be
    // undefined.
    return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

_FILETIME fileTime(ULONGLONG ticks) {
    _FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(ticks);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return t;
}

// The POSIX time of a file time; a zero file time means "leave unchanged".
timespec unixTime(const _FILETIME& t) {
    timespec ts{};
    const ULONGLONG ticks = ticksOf(t);
    if (ticks == 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    // The subtraction is signed so that times before 1970 come out negative, while the fraction
    // stays non-negative. Half a second before 1970 is 116444735995000000 ticks, which gives -1
    // seconds and 500000000 nanoseconds.
    ts.tv_sec = static_cast<time_t>(static_cast<LONGLONG>(ticks / kTicksPerSecond) -
                                    static_cast<LONGLONG>(kEpochDiff));
    ts.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return ts;
}

// Files are opened with O_NONBLOCK so that a named pipe given as a path answers at once rather
// than waiting for the other end; reads and writes of regular files are not affected.
class Fd {
public:
    // Takes ownership of the descriptor, and a failed open may be passed in as -1. Copying is
    // disabled because two owners would close the same number twice.
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

}  // namespace
}  // namespace px::detail

using namespace px::detail;

ULONGLONG px::FileTimeFromUnix(LONGLONG seconds, long nanoseconds) {
    const LONGLONG s = seconds + static_cast<LONGLONG>(kEpochDiff);
    if (s < 0) return 0;
    // Nanoseconds are cut down to whole ticks, so 199 ns counts as 1 tick.
    return static_cast<ULONGLONG>(s) * kTicksPerSecond + static_cast<ULONGLONG>(nanoseconds / 100);
}

CString CPxFileUtil::GetFileName(const char* path) {
    return CString(splitPath(path).name);
}

CString CPxFileUtil::GetFileExt(const char* path) {
    return CString(splitPath(path).ext);
}

CString CPxFileUtil::GetFileNameExt(const char* path) {
    const SplitPath s = splitPath(path);
    return CString(s.name + s.ext);
}

CString CPxFileUtil::GetFileFolder(const char* path) {
    const SplitPath s = splitPath(path);
    std::string dir = s.dir;
    while (!dir.empty() && isSep(dir.back())) dir.pop_back();
    // Without a drive, a folder made only of separators is the root: keep one.
    if (dir.empty() && !s.dir.empty() && s.drive.empty()) dir = s.dir.substr(0, 1);
    // With a drive, the root folder loses its separator too: "c:\a.bmp" gives "c:", whereas
    // "/a.bmp" gives "/".
    return CString(s.drive + dir);
}

int CPxFileUtil::GetRelativePath(CString& out, const char* from, const char* to) {
    if (!from || !to) return 0;
    const ParsedPath a = parsePath(from);
    const ParsedPath b = parsePath(to);
    const bool windows = a.windows || b.windows;
    if (a.rooted != b.rooted || !sameText(a.drive, b.drive, true)) return 0;
    size_t common = 0;
    while (common < a.parts.size() && common < b.parts.size() &&
           sameText(a.parts[common], b.parts[common], windows)) {
        ++common;
    }
    std::vector<std::string> pieces;
    // When the whole of `from` is shared, the result starts with "."; otherwise each component
    // left in `from` costs one "..". From "c:\a\b" to "c:\a\c\d.txt" one component is shared,
    // giving "..\c\d.txt".
    if (common == a.parts.size()) {
        pieces.push_back(".");
    } else {
        pieces.assign(a.parts.size() - common, "..");
    }
    pieces.insert(pieces.end(), b.parts.begin() + static_cast<long>(common), b.parts.end());
    // Identical paths leave a lone "."; the added empty piece makes join end it with a separator,
    // as in "./".
    if (pieces.size() == 1 && pieces[0] == ".") pieces.push_back("");
    const std::string r = join(pieces, windows ? '\\' : '/');
    if (r.size() >= kPathRoom) return 0;
    out = CString(r);
    return 1;
}

int CPxFileUtil::IsRelativePath(const char* path) {
    // Null counts as relative here, and so does an empty path, but GetAbsolutePath turns null away
    // before asking.
    if (!path) return 1;
    if (isSep(path[0])) return 0;
    if (isAsciiLetter(path[0]) && path[1] == ':') return 0;
    return 1;
}

int CPxFileUtil::GetAbsolutePath(CString& out, const char* folder, const char* path) {
    if (!path || !IsRelativePath(path)) return 0;
    const ParsedPath base = parsePath(folder);
    const ParsedPath rel = parsePath(path);
    const bool windows = base.windows || rel.windows;
    std::vector<std::string> parts;
    // A drive counts as a root even without a separator after it, so ".." cannot climb above "c:".
    const bool rooted = base.rooted || !base.drive.empty();
    for (const auto* list : {&base.parts, &rel.parts}) {
        for (const std::string& p : *list) {
            if (p == "..") {
                // A ".." cancels the folder before it, but not an earlier ".." that was kept.
                // Folder "a" with path "../../b" drops a, keeps one ".." and gives "../b".
                if (!parts.empty() && parts.back() != "..") {
                    parts.pop_back();
                } else if (!rooted) {
                    parts.push_back(p);
                }  // ".." above the root stays at the root
            } else {
                parts.push_back(p);
            }
        }
    }
    const char sep = windows ? '\\' : '/';
    std::string r = base.drive;
    // A drive is followed by a separator only if something comes after it: "c:" with "x" gives
    // "c:\x", while "c:" with "." stays "c:".
    if (base.rooted || (!base.drive.empty() && !parts.empty())) r += sep;
    r += join(parts, sep);
    if (r.empty()) r = ".";
    if (r.size() >= kPathRoom) return 0;
    out = CString(r);
    return 1;
}

CString CPxFileUtil::GetTempFolder() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR must be replaced as well, since the next step reads the last character.
    std::string dir = env && *env ? env : "/tmp";
    if (!isSep(dir.back())) dir += '/';
    return CString(dir);
}

DWORD CPxFileUtil::GetFileSize(const char* path, DWORD* high) {
    if (!path) return 0;
    Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
    // A size of 5368709120 bytes is stored as high 1 and returned as low 1073741824. An empty file
    // also returns 0, but sets `high` to 0.
    if (high) *high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

int CPxFileUtil::GetFileTime(const char* path, _FILETIME& creation, _FILETIME& lastAccess,
                             _FILETIME& lastWrite) {
    if (!path) return 0;
    Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) return 0;
    struct statx sx;
    // The empty name with AT_EMPTY_PATH asks about the open descriptor itself, so the path is not
    // looked up a second time.
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return 0;
    // The mask reports which fields were really filled in; the birth time is valid only when its
    // bit is set.
    const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    creation = fileTime(px::FileTimeFromUnix(born.tv_sec, static_cast<long>(born.tv_nsec)));
    lastAccess = fileTime(
        px::FileTimeFromUnix(sx.stx_atime.tv_sec, static_cast<long>(sx.stx_atime.tv_nsec)));
    lastWrite = fileTime(
        px::FileTimeFromUnix(sx.stx_mtime.tv_sec, static_cast<long>(sx.stx_mtime.tv_nsec)));
    return 1;
}

int CPxFileUtil::SetFileTime(const char* path, _FILETIME& creation, _FILETIME& lastAccess,
                             _FILETIME& lastWrite) {
    (void)creation;
    if (!path) return 0;
    Fd fd(::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) return 0;
    // futimens expects the access time first and the modification time second.
    const timespec times[2] = {unixTime(lastAccess), unixTime(lastWrite)};
    return ::futimens(fd.get(), times) == 0 ? 1 : 0;
}

int CPxFileUtil::DeleteFileA(const char* path) {
    // unlink removes the name itself, so for a symbolic link the link goes and its target stays.
    return path && ::unlink(path) == 0 ? 1 : 0;
}

namespace {

// Copies the rest of src into dst; false on a read or write error.
bool copyBytes(int src, int dst) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(src, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(dst, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Gives the copy the source's times, and its access rights when `rights` (a new file has them
// already, less the umask, from its creation).
void copyAttributes(int dst, const struct stat& src, bool rights) {
    if (rights) ::fchmod(dst, src.st_mode & 0777);
    const timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(dst, times);
}

}  // namespace

// A new target is created exclusively, so no other file can be lost; an existing one is
// replaced through px::SafeFileWriter (a copy beside it renamed over it), so a copy that fails
// partway (a full disk) leaves it as it was.
int CPxFileUtil::CopyFileA(const char* existing, const char* target, int failIfExists) {
    if (!existing || !target) return 0;
    CFile src;
    struct stat ss, ts;
    if (!px::OpenRegularFile(src, existing) || ::fstat(src.m_hFile, &ss) != 0) return 0;
    if (::stat(target, &ts) == 0) {
        if (failIfExists || !S_ISREG(ts.st_mode)) return 0;
        if (ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino) return 0;  // onto itself
        px::SafeFileWriter dst;
        if (!dst.Open(target)) return 0;
        if (!copyBytes(src.m_hFile, dst.m_hFile)) return 0;  // the writer removes its file
        copyAttributes(dst.m_hFile, ss, true);
        try {
            dst.Commit();
        } catch (const CFileException&) {
            return 0;
        }
        return 1;
    }
    Fd dst(::open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ss.st_mode & 0777));
    if (!dst.ok()) return 0;
    const bool ok = copyBytes(src.m_hFile, dst.get()) && ::fsync(dst.get()) == 0;
    if (ok) {
        copyAttributes(dst.get(), ss, false);
    } else {
        ::unlink(target);
    }
    return ok ? 1 : 0;
}
