// Internal: the file handling of the image-file entry, in one place, over the platform's safe
// file helpers (PxSafeFile.h): opening for reading (only regular files, so a named pipe or
// device never blocks a load), reading a file's first bytes or all of it, and the safe replace
// of a target file on save.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "pxvision/image/PxImageFile.h"

class CFile;
class CFileException;

namespace px {
namespace detail {

// Enough of a bitmap file to tell why the built-in reader refused it (headers and masks).
constexpr size_t kBmpHeadBytes = 14 + 124 + 12;

// Opens path for reading into file. Fails with the system's reason (kCannotOpen) for a missing
// or unreadable file, and for what is not a regular file (a directory, pipe or device).
ImageFileResult OpenForReading(const char* path, CFile& file);
// head := up to n bytes from the start of the file.
ImageFileResult ReadFileHead(CFile& file, size_t n, std::vector<uint8_t>& head);
// bytes := the whole file (kEmpty for an empty file).
ImageFileResult ReadWholeFile(CFile& file, std::vector<uint8_t>& bytes);
// A read error of the file layer as a result.
ImageFileResult ReadFailure(const CFileException& e);

// Writes a file through write(file) with px::WriteFileAtomically: a new file beside path,
// renamed over it when complete; on any failure (write's own included, whose result is
// returned) the new file is removed and an existing path is left as it was.
ImageFileResult WriteFileSafely(const char* path, ImageFormat format,
                                const std::function<ImageFileResult(CFile&)>& write);

}  // namespace detail
}  // namespace px
