// CObject with run-time class information, creation by class name, and a minimal CArchive.
//
// A class takes part with DECLARE_DYNAMIC / DECLARE_DYNCREATE / DECLARE_SERIAL in its body and
// the matching IMPLEMENT_ macro in one source file. Classes made creatable (DYNCREATE, SERIAL)
// are registered under their name, so CRuntimeClass::CreateObject("CPxWinThread") works.
#pragma once

#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class CObject;
class CArchive;
class CFile;

struct PX_API CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    // A new object of this class, or null when the class is not creatable.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;

    // Registered (creatable) classes by exact, case-sensitive name; null when unknown.
    static CRuntimeClass* FromName(const char* className);
    static CObject* CreateObject(const char* className);
};

namespace px::detail {
// Adds a class to the by-name registry at static-initialisation time.
struct PX_API ClassRegistrar {
    explicit ClassRegistrar(CRuntimeClass* cls);
};
}  // namespace px::detail

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)              \
public:                                          \
    static CRuntimeClass class##class_name;      \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define PX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                       \
    CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), schema,    \
                                                   create, RUNTIME_CLASS(base_name)};          \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    PX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                                      \
    CObject* class_name::CreateObject() { return new class_name; }                      \
    PX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)  \
    static px::detail::ClassRegistrar px_registrar_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                      \
    PX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)  \
    static px::detail::ClassRegistrar px_registrar_##class_name(RUNTIME_CLASS(class_name));

class PX_API CObject {
public:
    static CRuntimeClass classCObject;

    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Stores or loads the object; the base does nothing.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// A binary archive over a CFile: writes and reads go straight to the file, little-endian
// values in their natural sizes. Strings are stored as a length prefix (one byte below 255,
// else 0xFF and a 16-bit length, else 0xFFFF and a 32-bit length) followed by the bytes.
// A read past the end of the file raises CArchiveException.
class PX_API CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive() = default;

    BOOL IsLoading() const { return (m_mode & load) != 0; }
    BOOL IsStoring() const { return (m_mode & load) == 0; }
    CFile* GetFile() const { return m_file; }
    void Flush() {}
    void Close() { m_file = nullptr; }

    UINT Read(void* buf, UINT count);
    void Write(const void* buf, UINT count);

    CArchive& operator<<(BYTE v) { return put(v); }
    CArchive& operator<<(WORD v) { return put(v); }
    CArchive& operator<<(LONG v) { return put(v); }
    CArchive& operator<<(DWORD v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(BYTE& v) { return get(v); }
    CArchive& operator>>(WORD& v) { return get(v); }
    CArchive& operator>>(LONG& v) { return get(v); }
    CArchive& operator>>(DWORD& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(CString& s);

private:
    template <class T>
    CArchive& put(const T& v) {
        Write(&v, sizeof v);
        return *this;
    }
    template <class T>
    CArchive& get(T& v) {
        readExactly(&v, sizeof v);
        return *this;
    }
    void readExactly(void* buf, UINT count);

    CFile* m_file;
    UINT m_mode;
};

class PX_API CArchiveException : public std::runtime_error {
public:
    enum { none = 0, generic = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5,
           badClass = 6, badSchema = 7 };
    explicit CArchiveException(int cause) : std::runtime_error("archive error"), m_cause(cause) {}
    int m_cause;
};
