// CPxDib: a self-contained device-independent bitmap (header and colour table in one block,
// pixel rows in another) that reads and writes bitmap files, travels as a memory handle in the
// clipboard form (the file's bytes), serialises through an archive, builds a logical palette
// from its colour table and draws itself.
//
// What Read accepts: the file header "BM"; an information header of 40, 52, 56, 108 or 124
// bytes; 1, 4, 8, 16, 24 or 32 bits per pixel; uncompressed rows (BI_RGB), bit-field masks
// (BI_BITFIELDS, 16 and 32 bits; after a 40-byte header the three masks follow it), or
// run-length data (BI_RLE8 at 8 bits, BI_RLE4 at 4 bits, bottom-up only, biSizeImage bytes);
// bottom-up (positive height) and top-down (negative height) rows; biClrUsed up to the depth's
// full table. Everything is checked against the bytes the file holds from where the bitmap
// starts before anything is allocated: the pixel offset (at least 54, inside the file, leaving
// room for header, masks and colour table), the header size, the sizes and the pixel data
// (all the header's rows must be present), and the pixel and byte limits of the image loader
// (px::FitsLoadLimits). Read consumes the bitmap's bytes (header, table, pixel data) and
// nothing after them, so bitmaps may follow one another in an archive.
//
// Heights: Height() and every size use the number of rows, |biHeight|; the rows keep the
// file's order (SetAt24, Paint and the bitmap copy follow it). Write writes the header as it
// was read (a longer header and bit-field masks included), with the pixel offset and file size
// counting exactly what is written.
//
// Drawing (Paint, GetBitmap) goes through the platform's transfers (platform/PxGdiObjects.h),
// which read uncompressed bitmaps of 1, 4, 8, 24 and 32 bits (32-bit bit fields of the plain
// byte order too): other kinds (16 bits, run-length data) draw nothing (0).
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxGdiObjects.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class CDC;

class PX_API CPxDib : public CObject {
    DECLARE_SERIAL(CPxDib)

public:
    // Invalid: no blocks, no palette.
    CPxDib();
    // A copy as by assignment.
    CPxDib(const CPxDib& other);
    ~CPxDib() override;
    // Frees this DIB, then copies other's row bytes, header block (header, masks and whole
    // colour table), pixel bytes and builds the palette. Assigning an invalid DIB makes this
    // one invalid; assigning a DIB to itself keeps it. Returns this DIB.
    CPxDib& operator=(const CPxDib& other);

    // Frees both blocks and the palette.
    void Invalidate() { Free(); }
    // 1 when the header block exists.
    int IsValid() const { return m_pBMI ? 1 : 0; }
    // biWidth and the number of rows |biHeight|; 0 when invalid.
    int Width() const;
    int Height() const;
    // (0, 0, width, height); empty when invalid.
    CRect GetRect() const { return CRect(0, 0, Width(), Height()); }
    // biClrUsed when non-zero, else 2, 16 or 256 for 1, 4 and 8 bits, else 0; 0 when invalid.
    int NumColors() const;
    BYTE* GetBuf() const { return m_pBits; }
    BITMAPINFOHEADER* GetBIH() const { return reinterpret_cast<BITMAPINFOHEADER*>(m_pBMI); }
    BITMAPINFO* GetBMI() const { return m_pBMI; }
    BITMAPINFO* GetBitmapInfo() const { return m_pBMI; }
    // The logical palette (null when invalid or for more than 8 bits).
    CPalette* GetPalette() const { return m_pPalette; }
    // Bytes per stored row: ((bit count x width + 31) / 32) x 4.
    DWORD GetRowBytes() const { return m_dwRowBytes; }

    // Writes the colour's 3 bytes at column x of row y (counted from the top) of a 24-bit DIB
    // of either row order; nothing for another DIB or a point outside it.
    void SetAt24(int x, int y, tagRGBTRIPLE* color);

    // Reads a bitmap file's bytes from the file's position (see the header comment). Returns
    // the bytes consumed, or 0 with the DIB invalid.
    DWORD Read(CFile& file);
    // Writes the file header, the header block as read and the pixel data. Returns the bytes
    // written, 0 when invalid. File errors propagate (CFileException).
    DWORD Write(CFile& file);
    // Reads the file at path (only a regular file is opened). 1 when a DIB was read, 0 when
    // the file cannot be opened or holds no bitmap Read accepts (the DIB is then invalid).
    int Open(CString path);
    // Writes the file at path beside it and renames it over it (an existing file survives a
    // failure). 0 for an invalid DIB (nothing is opened) or a failed write; else 1.
    int Save(CString path);
    // The file's bytes in a new movable, shareable memory block (owned by the caller), or null
    // when invalid or on a file or memory error.
    HGLOBAL CopyToHandle();
    // Reads a DIB from such a block, as Read; the block stays the caller's.
    DWORD ReadFromHandle(HGLOBAL handle);
    // Loading archive: Read from its file; storing archive: Write to it.
    void Serialize(CArchive& ar) override;

    // Draws the source rectangle (image coordinates, y downwards) at the destination: selects
    // the logical palette (if any) as a background palette, stretch mode COLORONCOLOR; equal
    // sizes transfer unscaled to the destination's top-left corner, other sizes stretch. The
    // source y handed to the platform counts from the bitmap's first stored row (height -
    // source bottom for bottom-up rows, source top for top-down rows) in both cases. The
    // previous palette is selected again. Returns the platform call's result, 0 when invalid.
    int Paint(HDC dc, tagRECT* dst, tagRECT* src);
    // A new device-dependent copy (owned by the caller), or null on failure.
    CBitmap* GetBitmap(CDC& dc);

protected:
    void Free();
    // Bytes of the colour table: biClrUsed x 4 when non-zero, else 8, 64 or 1024 for 1, 4 and
    // 8 bits, else 0.
    int PaletteSize() const;
    // 0 when invalid; 1 without palette entries (more than 8 bits); else builds the logical
    // palette from the colour table and returns the creation's result.
    int CreatePalette();

private:
    BYTE* m_pBits = nullptr;       // owned: pixel data, m_dwBitsBytes bytes
    BITMAPINFO* m_pBMI = nullptr;  // owned: header block, m_dwHeaderBytes meaningful bytes
    DWORD m_dwRowBytes = 0;
    CPalette* m_pPalette = nullptr;  // owned
    DWORD m_dwHeaderBytes = 0;       // header, masks and colour table
    DWORD m_dwBitsBytes = 0;         // the pixel data's size
};
