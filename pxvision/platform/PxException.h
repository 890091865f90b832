// Exceptions raised by the platform layer: a bad array or string index raises
// CInvalidArgException; file errors raise CFileException (see PxFile.h).
#pragma once

#include <stdexcept>

#include "pxvision/platform/PxTypes.h"

class PX_API CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException() : std::invalid_argument("invalid argument") {}
    explicit CInvalidArgException(const char* what) : std::invalid_argument(what) {}
};

// Raises CInvalidArgException; out of line so that inline accessors stay small.
[[noreturn]] PX_API void AfxThrowInvalidArgException();
