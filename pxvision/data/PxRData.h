// Typed values: a value tagged with a PXT_RDataType, held in separately allocated storage, with
// a numeric ID and an opaque link pointer.
//
// The PXF_RD... functions act on raw storage of a given type; CPxRData packages one value with
// its type, ID and link. Storage of types 0 to 5 is a single object of the type; a PXRD_BLOCK
// value is a byte block that carries its own length (PXF_RDSizeOf recovers it from the storage).
// Every operation ignores a type outside 0 ... 6.
//
// Text forms (PXF_RDSetFromString, CPxRData::SetFromString):
//   PXRD_CHAR    the first character
//   PXRD_INT     decimal digits only ("0042" is 42; no sign, no blanks)
//   PXRD_DOUBLE  decimal digits with at most one '.' ("3.5"; no sign, no exponent); the
//                process locale does not change what the text means
//   PXRD_POINT   "[x,y]"; x and y are decimal integers, leading blanks and a sign allowed
//   PXRD_STRING  the text itself
//   PXRD_RAW32, PXRD_BLOCK  no text form: nothing is written
// Empty or rejected text, and numbers outside the type's range, leave the value unchanged.
#pragma once

#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

enum PXT_RDataType : int {
    PXRD_CHAR = 0,    // one byte
    PXRD_INT = 1,     // 32-bit signed integer
    PXRD_RAW32 = 2,   // 32-bit value copied bit for bit
    PXRD_DOUBLE = 3,  // 64-bit floating point
    PXRD_POINT = 4,   // CPoint
    PXRD_STRING = 5,  // CString object
    PXRD_BLOCK = 6,   // byte block of any length
};

// Size of a value of the type: 1, 4, 4, 8, 8, 4 (the string handle), the block's length for
// PXRD_BLOCK (0 for a null block); 0 for a type outside 0 ... 6.
PX_API int PXF_RDSizeOf(PXT_RDataType type, void* data);
// Releases the storage the pointer holds (which must be of the same type, or null) and
// allocates fresh storage: a default value, an empty string, or for PXRD_BLOCK a zero-filled
// block of length bytes (a negative length counts as 0).
PX_API void PXF_RDAlloc(PXT_RDataType type, void*& data, int length = 0);
// Releases the storage by its type and sets the pointer to null; null stays null.
PX_API void PXF_RDFree(PXT_RDataType type, void*& data);
// Copies the value at src into the storage, allocating it first when the pointer is null. A
// block shorter than the source block is replaced by one of the source's length; a longer one
// keeps its length and receives the source's bytes at its start. A null source copies nothing.
PX_API void PXF_RDSet(PXT_RDataType type, void*& data, void* src);
// Copies the value from the storage src to dst (for a block: the block's length in bytes).
PX_API void PXF_RDGet(PXT_RDataType type, void* dst, void* src);
// Parses the text into existing storage (see the text forms above); 1 on success, 0 on empty
// or rejected text or null storage. PXRD_RAW32 and PXRD_BLOCK write nothing and answer 1.
PX_API int PXF_RDSetFromString(PXT_RDataType type, void* data, CString text);
// 1 when every character is a decimal digit (an empty text counts), else 0.
PX_API int PXF_RDIsIntForm(const CString& text);
// 1 when every character is a decimal digit or '.', with at most one '.' (an empty text
// counts), else 0.
PX_API int PXF_RDIsDoubleForm(CString text);

class PX_API CPxRData {
public:
    CPxRData() { OnConstructed(); }
    explicit CPxRData(PXT_RDataType type);
    CPxRData(PXT_RDataType type, void* value, int id);
    CPxRData(const CPxRData& other);
    explicit CPxRData(const int& v);
    explicit CPxRData(const double& v);
    explicit CPxRData(const CString& v);
    explicit CPxRData(const CPoint& v);
    ~CPxRData() { Clean(); }

    // Releases the current value, sets the type and allocates its storage (PXRD_BLOCK: an
    // empty block). A type outside 0 ... 6 leaves the cell untyped (type -1, no storage).
    void Alloc(PXT_RDataType type);
    // Clean, then the type, ID = id, fresh storage and a copy of the value at the pointer.
    void Set(PXT_RDataType type, void* value, int id);
    // Clean, then a deep copy of type, ID, link and value.
    void Set(const CPxRData& other);
    // The value becomes one of type PXRD_INT, PXRD_DOUBLE, PXRD_STRING or PXRD_POINT; storage of
    // another type is released first; ID and link stay.
    void Set(const int& v);
    void Set(const double& v);
    void Set(const CString& v);
    void Set(const CPoint& v);

    CPxRData& operator=(const CPxRData& other);
    CPxRData& operator=(const int& v) {
        Set(v);
        return *this;
    }
    CPxRData& operator=(const double& v) {
        Set(v);
        return *this;
    }
    CPxRData& operator=(const CString& v) {
        Set(v);
        return *this;
    }
    CPxRData& operator=(const CPoint& v) {
        Set(v);
        return *this;
    }

    // Copies the value into the caller's storage (nothing with a null pointer).
    void Get(void* dst) const;
    // The value's storage (null when untyped).
    void* Get() const { return m_pData; }

    // The value when the type matches (PXRD_INT or PXRD_RAW32; PXRD_DOUBLE; PXRD_STRING;
    // PXRD_POINT); a default value (0, 0.0, empty, (0, 0)) for any other type.
    operator int() const;
    operator double() const;
    operator CString() const;
    operator CPoint() const;

    // Parses the text into the current storage by the current type; nothing for empty or
    // rejected text (a null pointer counts as empty).
    void SetFromString(const char* text);
    // Alloc(type), then as above.
    void SetFromString(PXT_RDataType type, const char* text);

    void SetID(int id) { m_nID = id; }
    void SetLink(void* link) { m_pLink = link; }
    int GetID() const { return m_nID; }
    void* GetLink() const { return m_pLink; }
    PXT_RDataType GetType() const { return m_nType; }
    // Bytes of the value (PXF_RDSizeOf); 0 when untyped.
    int GetSize() const { return PXF_RDSizeOf(m_nType, m_pData); }

protected:
    // Releases the storage; back to empty (type -1, ID -1, link null).
    void Clean();
    void OnConstructed();

private:
    friend class CPxRDataTable;
    // Copies the value at src into this cell's storage by the cell's own type.
    void setRaw(void* src);
    template <class T>
    void setTyped(PXT_RDataType type, const T& v);

    PXT_RDataType m_nType;
    void* m_pData;
    void* m_pLink;
    int m_nID;
};
