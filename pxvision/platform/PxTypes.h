// Fixed-width type aliases, bitmap records and opaque handles used by the interface.
//
// The interface was designed on a 32-bit system: LONG and DWORD are 32-bit quantities here
// (colours, double-word pixels, DPI values); pointer-carrying values use LPARAM / WPARAM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxvision/platform/PxExport.h"

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef unsigned int UINT;
typedef int BOOL;
typedef char TCHAR;
typedef const char* LPCTSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. Each is a distinct pointer type so that they do not mix by accident.
#define PX_DECLARE_HANDLE(name) \
    struct name##__ {           \
        int unused;             \
    };                          \
    typedef struct name##__* name
PX_DECLARE_HANDLE(HWND);
PX_DECLARE_HANDLE(HDC);
PX_DECLARE_HANDLE(HRGN);
PX_DECLARE_HANDLE(HBITMAP);
PX_DECLARE_HANDLE(HPALETTE);
PX_DECLARE_HANDLE(HBRUSH);
PX_DECLARE_HANDLE(HINSTANCE);
#undef PX_DECLARE_HANDLE
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* POSITION;

// The callback shape shared by cancel notifications, thread callbacks and undo/redo callbacks:
// (context, code, value, value) -> result.
typedef LRESULT (*MessageCallback)(void*, unsigned int, unsigned int, LPARAM);

#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

// Bitmap compression values of BITMAPINFOHEADER::biCompression.
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

#pragma pack(push, 1)
// Bitmap file header: the 14 bytes that start a bitmap file ("BM", size, reserved, pixel offset).
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

// Bitmap information header: the 40 bytes that describe a device-independent bitmap.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// Palette entry, stored blue, green, red, reserved.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// 24-bit pixel, stored blue, green, red.
struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
typedef BITMAPINFO* LPBITMAPINFO;

struct tagPOINT {
    LONG x;
    LONG y;
};
struct tagSIZE {
    LONG cx;
    LONG cy;
};
struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef tagPOINT POINT;
typedef tagSIZE SIZE;
typedef tagRECT RECT;
typedef tagPOINT* LPPOINT;
typedef tagSIZE* LPSIZE;
typedef tagRECT* LPRECT;
typedef const tagRECT* LPCRECT;
typedef const tagPOINT* LPCPOINT;

struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef _GUID GUID;

// File time: 100-nanosecond intervals since 1601-01-01 UTC, split in two 32-bit halves.
struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef _FILETIME FILETIME;

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
static_assert(sizeof(RGBTRIPLE) == 3, "RGBTRIPLE is 3 bytes");
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO is header plus one palette entry");
static_assert(sizeof(tagPOINT) == 8 && sizeof(tagSIZE) == 8 && sizeof(tagRECT) == 16,
              "integer geometry records are 32-bit fields");
static_assert(sizeof(_GUID) == 16, "GUID is 16 bytes");
static_assert(sizeof(_FILETIME) == 8, "FILETIME is 8 bytes");

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
