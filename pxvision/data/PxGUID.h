// CPxGUID: a 16-byte globally unique identifier value with creation, comparison, text forms,
// parsing and a fixed 16-byte binary form for files.
//
// The layout is that of _GUID: a 32-bit first field, two 16-bit fields and 8 bytes. The empty
// value is all zero bytes.
//
// Text forms (GetString): every form starts with the registry form of the value,
// {XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}, where the third field is written in lower-case
// hexadecimal and all other fields in upper case; forms 0 to 2 add a line of source code with
// the placeholders <<class>>, <<external_name>> or <<name>> for the user to replace.
// SetString reads the braced form back (with or without the registry form's line break).
#pragma once

#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class CFile;

class PX_API CPxGUID {
public:
    enum PXT_GUIDType : int {
        GUID_IMPLEMENT_OLECREATE = 0,  // comment line, then IMPLEMENT_OLECREATE(...)
        GUID_DEFINE_GUID = 1,          // comment line, then DEFINE_GUID(...)
        GUID_STATIC_CONST = 2,         // comment line, then static const GUID <<name>> = {...};
        GUID_REGISTRY = 3,             // the braced registry form and a line break
    };

    CPxGUID() { Empty(); }
    CPxGUID(const _GUID& g) { *this = g; }  // NOLINT: implicit, a value copy
    CPxGUID(const char* text) {             // NOLINT: implicit, parses the braced form
        Empty();
        SetString(text);
    }
    CPxGUID(const CPxGUID&) = default;
    ~CPxGUID() = default;

    CPxGUID& operator=(const CPxGUID&) = default;
    CPxGUID& operator=(const _GUID& g);
    CPxGUID& operator=(const char* text) {
        SetString(text);
        return *this;
    }

    operator _GUID() const;
    // GetString(GUID_REGISTRY).
    operator CString() const { return GetString(GUID_REGISTRY); }

    // Fills the value with a new random (version 4) identifier from the system's random
    // source; 1 on success, 0 when no random source answers (the value is then unchanged).
    int Create();
    // All 16 bytes 0.
    void Empty();
    // 1 when the first 32-bit field is 0 (the other bytes are not examined).
    int CheckEmpty() const { return Data1 == 0 ? 1 : 0; }

    bool operator==(const CPxGUID& g) const;
    bool operator!=(const CPxGUID& g) const { return !(*this == g); }
    bool operator==(const _GUID& g) const { return *this == CPxGUID(g); }
    bool operator!=(const _GUID& g) const { return !(*this == g); }
    // Parses the text into an empty value (SetString) and compares.
    bool operator==(const char* text) const { return *this == CPxGUID(text); }
    bool operator!=(const char* text) const { return !(*this == text); }

    // The text of the form; an empty text for a type outside 0 ... 3.
    CString GetString(PXT_GUIDType type = GUID_REGISTRY) const;
    // Reads the 38-character braced form {8-4-4-4-12 hexadecimal digits, either case}, optionally
    // followed by the line break of the registry text form ("\r\n" or "\n"): 1 and the new value
    // on success. Any other text (shorter, longer, a misplaced brace or hyphen, a character that
    // is not a hexadecimal digit, null) answers 0 and leaves the value unchanged.
    int SetString(const char* text);

    // The 16-byte little-endian binary form: first field (4 bytes), second (2), third (2), the
    // 8 bytes. Both return 1; file errors raise CFileException. Read answers 0 and leaves the
    // value unchanged when the file ends before 16 bytes (or the file is null).
    int Read(CFile* file);
    int Write(CFile* file) const;

    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

static_assert(sizeof(CPxGUID) == sizeof(_GUID), "CPxGUID has the layout of _GUID");
