/*
 * Implements class lookup by name, derivation tests along base-class links, and archive transfer
 * of raw bytes and strings. Static registrars fill a mutex-guarded list, which FromName searches
 * and the by-name CreateObject uses to build an instance. Archived strings pass through the typed
 * operators for their length prefix, and every transfer ends in Read or Write, where the mode is
 * checked.
 */
#include "pxvision/platform/PxObject.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "pxvision/platform/PxFile.h"

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

namespace {
struct Registry {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};
Registry& registry() {
    static Registry r;  // constructed on first use, so static registrars may run in any order
    return r;
}
}  // namespace

px::detail::ClassRegistrar::ClassRegistrar(CRuntimeClass* cls) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.push_back(cls);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // The walk starts at this class itself, so a class counts as derived from itself; a null base
    // matches nothing and gives FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base) return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // If two classes share a name, the one registered first is returned.
    for (CRuntimeClass* c : r.classes) {
        if (strcmp(c->m_lpszClassName, className) == 0) return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* className) {
    const CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

// GetRuntimeClass is virtual, so the test uses the object's dynamic class.
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CArchive::CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode) {}

UINT CArchive::Read(void* buf, UINT count) {
    if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly);
    return m_file->Read(buf, count);
}

void CArchive::Write(const void* buf, UINT count) {
    if (IsLoading()) throw CArchiveException(CArchiveException::readOnly);
    m_file->Write(buf, count);
}

void CArchive::readExactly(void* buf, UINT count) {
    // A short count becomes an exception, so callers never go on with a partly filled value.
    if (Read(buf, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

CArchive& CArchive::operator<<(const CString& s) {
    const DWORD n = static_cast<DWORD>(s.GetLength());
    // 0xFF and 0xFFFF announce a longer form, so lengths equal to them move up: 254 takes one
    // byte, 255 is written as FF FF 00 and 300 as FF 2C 01.
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    Write(s.GetString(), n);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    BYTE b = 0;
    *this >> b;
    DWORD n = b;
    if (b == 0xFF) {
        WORD w = 0;
        *this >> w;
        n = w;
        if (w == 0xFFFF) *this >> n;
    }
    // Read in bounded pieces so that a corrupt length cannot force a huge allocation.
    std::string text;
    char chunk[4096];
    while (n > 0) {
        const UINT part = n < sizeof chunk ? n : static_cast<UINT>(sizeof chunk);
        readExactly(chunk, part);
        text.append(chunk, part);
        n -= part;
    }
    // Assigned only once every piece has arrived, so a read that throws leaves s unchanged.
    s = CString(text);
    return *this;
}
