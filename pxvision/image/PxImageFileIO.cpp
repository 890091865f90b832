#include "pxvision/image/PxImageFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pxvision/image/PxImageFileCodecs.h"
#include "pxvision/platform/PxFile.h"

namespace px {
namespace detail {

namespace {

ImageFileResult openFailure(int err) {
    return FileFailure(ImageFileError::kCannotOpen, ImageFormat::kUnknown, std::strerror(err));
}

ImageFileResult writeFailure(int err) {
    return FileFailure(ImageFileError::kCannotWrite, ImageFormat::kUnknown, std::strerror(err));
}

// Reads n bytes at the file's position; false at an early end.
bool readExactly(CFile& file, uint8_t* dst, size_t n) {
    while (n > 0) {
        const UINT chunk = static_cast<UINT>(n < (size_t(1) << 30) ? n : (size_t(1) << 30));
        const UINT got = file.Read(dst, chunk);
        if (got == 0) return false;
        dst += got;
        n -= got;
    }
    return true;
}

// Creates a new file "<dir>/.<name>.pxv-<pid>-<n>" beside path (O_EXCL, mode 0666 less the
// umask, as a plainly created file); fd or -1 with errno.
int createBeside(const char* path, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    std::string base(path);
    const size_t slash = base.rfind('/');
    base.insert(slash == std::string::npos ? 0 : slash + 1, ".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = base + ".pxv-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

ImageFileResult OpenForReading(const char* path, CFile& file) {
    if (!path || !*path) return openFailure(ENOENT);
    // Non-blocking open, so a named pipe without a writer does not hang before the check below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return openFailure(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return openFailure(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return openFailure(EISDIR);
        return FileFailure(ImageFileError::kCannotOpen, ImageFormat::kUnknown,
                           "not a regular file (a pipe, device or socket)");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.Abort();
    file.m_hFile = fd;
    return FileSuccess(ImageFormat::kUnknown);
}

ImageFileResult ReadFileHead(CFile& file, size_t n, std::vector<uint8_t>& head) {
    const ULONGLONG length = file.GetLength();
    head.resize(length < n ? size_t(length) : n);
    file.SeekToBegin();
    if (!readExactly(file, head.data(), head.size()))
        return FileFailure(ImageFileError::kTruncated, ImageFormat::kUnknown,
                           "the file shrank while it was read");
    return FileSuccess(ImageFormat::kUnknown);
}

ImageFileResult ReadWholeFile(CFile& file, std::vector<uint8_t>& bytes) {
    const ULONGLONG length = file.GetLength();
    if (length == 0) return FileFailure(ImageFileError::kEmpty, ImageFormat::kUnknown, "the file is empty");
    if (length > SIZE_MAX / 2) return openFailure(EFBIG);
    return ReadFileHead(file, size_t(length), bytes);
}

ImageFileResult ReadFailure(const CFileException& e) {
    return openFailure(e.m_lOsError > 0 ? int(e.m_lOsError) : EIO);
}

ImageFileResult WriteFileSafely(const char* path, ImageFormat format,
                                const std::function<ImageFileResult(CFile&)>& write) {
    if (!path || !*path) return writeFailure(ENOENT);
    std::string temp;
    const int fd = createBeside(path, temp);
    if (fd < 0) {
        ImageFileResult r = writeFailure(errno);
        r.format = format;
        return r;
    }
    CFile file;
    file.m_hFile = fd;
    ImageFileResult r;
    try {
        r = write(file);
        if (r && fsync(fd) != 0) r = writeFailure(errno);
        if (r) file.Close();
    } catch (const CFileException& e) {
        r = writeFailure(e.m_lOsError > 0 ? int(e.m_lOsError) : EIO);
    }
    if (r && ::rename(temp.c_str(), path) != 0) r = writeFailure(errno);
    if (!r) {
        file.Abort();
        ::unlink(temp.c_str());
    }
    r.format = format;
    return r;
}

}  // namespace detail
}  // namespace px
