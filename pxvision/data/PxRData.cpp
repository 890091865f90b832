/*
 * Holds single values whose type is picked at run time: a type code says how the untyped storage
 * pointer is allocated, copied, parsed and freed. The PXF_RD functions do this work on a bare code
 * and pointer, and CPxRData pairs the two with an id and a link and passes its storage through
 * them. The code and the pointer must stay in step, because storage is released according to its
 * code; a cell therefore frees under the old code before it takes a new one. Text goes through
 * strict parsers that write to the storage only after the whole value has been accepted.
 */
#include "pxvision/data/PxRData.h"

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace px::detail {
namespace {

// A range test, so it relies on the enumerators from PXRD_CHAR to PXRD_BLOCK having no gaps. The
// -1 of an untyped cell fails it.
bool validType(PXT_RDataType type) {
    return type >= PXRD_CHAR && type <= PXRD_BLOCK;
}

// A block is allocated with a small header in front that records its length; the storage
// pointer handed out is the address just behind the header.
struct BlockHeader {
    // The alignment also rounds the header's size up to a multiple of the strictest fundamental
    // alignment, so the bytes behind it are aligned as well as calloc's own result.
    alignas(std::max_align_t) size_t length;
};
constexpr size_t kBlockHeader = sizeof(BlockHeader);

void* allocBlock(size_t length) {
    // Without this test the sum below could wrap around, and a huge request would get a tiny
    // allocation.
    if (length > std::numeric_limits<size_t>::max() - kBlockHeader) throw std::bad_alloc();
    // The content starts as zero bytes. Length 0 still allocates the header, so an empty block has
    // a non-null pointer.
    void* raw = std::calloc(1, kBlockHeader + length);
    if (!raw) throw std::bad_alloc();
    static_cast<BlockHeader*>(raw)->length = length;
    return static_cast<char*>(raw) + kBlockHeader;
}
// Valid only for pointers returned by allocBlock; with other pointers it would step back into
// foreign memory.
BlockHeader* blockHeader(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kBlockHeader);
}
size_t blockLength(void* block) {
    return block ? blockHeader(block)->length : 0;
}
void freeBlock(void* block) {
    if (block) std::free(blockHeader(block));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Space plus tab, line feed, vertical tab, form feed and carriage return, whatever the current
// locale.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Empty text passes, so callers that need at least one digit must check the length themselves.
bool allDigits(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!isDigit(s[i])) return false;
    }
    return true;
}

// Signs and exponents are rejected: "1.5", "5." and ".5" pass, "-1.5" and "1e3" do not. Empty text
// and a lone "." pass too.
bool doubleForm(const char* s, size_t n) {
    int dots = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '.') {
            if (++dots > 1) return false;
        } else if (!isDigit(s[i])) {
            return false;
        }
    }
    return true;
}

// Decimal integer of a text made of digits only; false when it does not fit an int.
bool parseDigits(const char* s, size_t n, int& out) {
    int v = 0;
    const auto r = std::from_chars(s, s + n, v, 10);
    if (r.ec != std::errc() || r.ptr != s + n) return false;
    out = v;
    return true;
}

// Decimal number of a text made of digits and at most one '.'; a lone '.' reads as 0 (as the
// C library's conversion does), and so does a fraction too small for a double. false when the
// number is above the double range.
bool parseDecimal(const char* s, size_t n, double& out) {
    // from_chars finds no number in a lone dot and would report an error, so this case is answered
    // first.
    if (n == 1 && s[0] == '.') {
        out = 0.0;
        return true;
    }
    double v = 0.0;
    const auto r = std::from_chars(s, s + n, v, std::chars_format::fixed);
    if (r.ptr != s + n) return false;
    // from_chars gives the same error for too large and too small and leaves v unset. "0." with
    // 400 zeros and a 1 has only zeros before the dot and becomes 0; a 1 followed by 400 zeros is
    // refused.
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range with a zero integer part can only be an underflow: it rounds to 0.
        const void* dot = std::memchr(s, '.', n);
        const size_t whole = dot ? static_cast<size_t>(static_cast<const char*>(dot) - s) : n;
        for (size_t i = 0; i < whole; ++i) {
            if (s[i] != '0') return false;
        }
        v = 0.0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

// Integer the way atoi reads one: leading blanks, an optional sign, then the digits up to the
// first other character; no digits reads as 0. false when the digits do not fit an int.
bool parseLeadingInt(const char* s, size_t n, int& out) {
    size_t i = 0;
    while (i < n && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t first = i;
    while (i < n && isDigit(s[i])) ++i;
    if (i == first) {
        out = 0;
        return true;
    }
    // Parse as a 64-bit magnitude so that INT_MIN is reachable; 11 significant digits at most.
    size_t lead = first;
    while (lead + 1 < i && s[lead] == '0') ++lead;
    // More than ten digits after the leading zeros cannot fit an int, and ten digits fit a long
    // long, so the conversion below cannot overflow. "-2147483648" has magnitude 2147483648 and
    // passes the range test once negated.
    if (i - lead > 10) return false;
    long long mag = 0;
    std::from_chars(s + lead, s + i, mag, 10);
    const long long v = negative ? -mag : mag;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// "[x,y]": the text after the first '[' (all of it when there is none); x before the first
// ',', y between that ',' and the next ']'; both non-empty.
bool parsePoint(const char* s, size_t n, CPoint& out) {
    // "[3,-4]" gives (3,-4), and so does "3,-4]". "[3,4" fails for lack of ']' and "[,4]" for an
    // empty x, while "[a,b]" gives (0,0) because parts without digits read as 0.
    const void* open = std::memchr(s, '[', n);
    const char* p = open ? static_cast<const char*>(open) + 1 : s;
    const char* end = s + n;
    const void* comma = std::memchr(p, ',', static_cast<size_t>(end - p));
    if (!comma) return false;
    const char* c = static_cast<const char*>(comma);
    if (c == p) return false;
    const void* close = std::memchr(c + 1, ']', static_cast<size_t>(end - (c + 1)));
    if (!close) return false;
    const char* b = static_cast<const char*>(close);
    if (b == c + 1) return false;
    int x = 0;
    int y = 0;
    if (!parseLeadingInt(p, static_cast<size_t>(c - p), x)) return false;
    if (!parseLeadingInt(c + 1, static_cast<size_t>(b - (c + 1)), y)) return false;
    out = CPoint(x, y);
    return true;
}

// The text parsed into existing storage of the type; false when nothing was written because
// the text was empty or rejected (types without a text form answer true).
bool setFromText(PXT_RDataType type, void* data, const char* s, size_t n) {
    // Empty text is refused for all types, so it does not clear a string cell.
    if (!validType(type) || n == 0) return false;
    // Answered before the null test, so these two types report success even without storage.
    if (type == PXRD_RAW32 || type == PXRD_BLOCK) return true;
    if (!data) return false;
    switch (type) {
        // Only the first character counts; the rest of the text is ignored.
        case PXRD_CHAR:
            *static_cast<char*>(data) = s[0];
            return true;
        case PXRD_INT: {
            int v = 0;
            // The digit test rules out signs and blanks, so "-5" is refused here although a point
            // coordinate may be negative. Parsing into a local keeps the old value when the text
            // is refused.
            if (!allDigits(s, n) || !parseDigits(s, n, v)) return false;
            *static_cast<int32_t*>(data) = v;
            return true;
        }
        case PXRD_DOUBLE: {
            double v = 0.0;
            if (!doubleForm(s, n) || !parseDecimal(s, n, v)) return false;
            *static_cast<double*>(data) = v;
            return true;
        }
        case PXRD_POINT: {
            CPoint v;
            if (!parsePoint(s, n, v)) return false;
            *static_cast<CPoint*>(data) = v;
            return true;
        }
        case PXRD_STRING:
            *static_cast<CString*>(data) = CString(s, static_cast<int>(n));
            return true;
        default:
            return false;
    }
}

}  // namespace
}  // namespace px::detail

using namespace px::detail;

// The data pointer is read only for PXRD_BLOCK, where the length comes from the block header, 0
// for null and capped at the largest int. The other types answer a fixed number, so a string's
// result does not depend on its text.
int PXF_RDSizeOf(PXT_RDataType type, void* data) {
    switch (type) {
        case PXRD_CHAR:
            return 1;
        case PXRD_INT:
            return 4;
        case PXRD_RAW32:
            return 4;
        case PXRD_DOUBLE:
            return 8;
        case PXRD_POINT:
            return 8;
        case PXRD_STRING:
            return 4;
        case PXRD_BLOCK: {
            const size_t n = blockLength(data);
            return n > static_cast<size_t>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(n);
        }
        default:
            return 0;
    }
}

// The type must be the one the storage was allocated with, since it selects the matching delete.
// The pointer is nulled afterwards, so a second call does nothing; an invalid type leaves it
// untouched.
void PXF_RDFree(PXT_RDataType type, void*& data) {
    if (!data || !validType(type)) return;
    switch (type) {
        case PXRD_CHAR:
            delete static_cast<char*>(data);
            break;
        case PXRD_INT:
        case PXRD_RAW32:
            delete static_cast<int32_t*>(data);
            break;
        case PXRD_DOUBLE:
            delete static_cast<double*>(data);
            break;
        case PXRD_POINT:
            delete static_cast<CPoint*>(data);
            break;
        case PXRD_STRING:
            delete static_cast<CString*>(data);
            break;
        case PXRD_BLOCK:
            freeBlock(data);
            break;
    }
    data = nullptr;
}

// Existing storage is freed under the new type, so it must already be of that type or null;
// CPxRData frees under its old type first. The length matters only for blocks, where zero or less
// gives an empty block.
void PXF_RDAlloc(PXT_RDataType type, void*& data, int length) {
    if (!validType(type)) return;
    PXF_RDFree(type, data);
    switch (type) {
        case PXRD_CHAR:
            data = new char(0);
            break;
        case PXRD_INT:
        case PXRD_RAW32:
            data = new int32_t(0);
            break;
        case PXRD_DOUBLE:
            data = new double(0.0);
            break;
        case PXRD_POINT:
            data = new CPoint();
            break;
        case PXRD_STRING:
            data = new CString();
            break;
        case PXRD_BLOCK:
            data = allocBlock(length > 0 ? static_cast<size_t>(length) : 0);
            break;
    }
}

// Allocates storage when there is none and then copies. A null source leaves an existing value
// alone, or a fresh zero or empty one.
void PXF_RDSet(PXT_RDataType type, void*& data, void* src) {
    if (!validType(type)) return;
    if (type == PXRD_BLOCK) {
        const size_t n = blockLength(src);
        // A block that is already large enough is reused and keeps its recorded length: copying 3
        // bytes into an 8-byte block leaves length 8 and the last 5 bytes unchanged.
        if (!data || blockLength(data) < n) {
            // Replace first, then release: a failed allocation leaves the old block in place.
            void* fresh = allocBlock(n);
            freeBlock(data);
            data = fresh;
        }
        if (n && data != src) std::memcpy(data, src, n);
        return;
    }
    if (!data) PXF_RDAlloc(type, data, 0);
    if (src) PXF_RDGet(type, data, src);
}

// For PXRD_STRING and PXRD_POINT the destination must be a live object, as it is assigned to. For
// PXRD_BLOCK the source must come from allocBlock, and its length alone sets the copy size, so the
// destination needs that much room.
void PXF_RDGet(PXT_RDataType type, void* dst, void* src) {
    if (!dst || !src || !validType(type)) return;
    switch (type) {
        case PXRD_CHAR:
            *static_cast<char*>(dst) = *static_cast<const char*>(src);
            break;
        case PXRD_INT:
        case PXRD_RAW32:
            std::memcpy(dst, src, 4);
            break;
        case PXRD_DOUBLE:
            std::memcpy(dst, src, 8);
            break;
        case PXRD_POINT:
            *static_cast<CPoint*>(dst) = *static_cast<const CPoint*>(src);
            break;
        case PXRD_STRING:
            *static_cast<CString*>(dst) = *static_cast<const CString*>(src);
            break;
        case PXRD_BLOCK: {
            const size_t n = blockLength(src);
            if (n && dst != src) std::memmove(dst, src, n);
            break;
        }
    }
}

int PXF_RDSetFromString(PXT_RDataType type, void* data, CString text) {
    return setFromText(type, data, text.GetString(), static_cast<size_t>(text.GetLength())) ? 1 : 0;
}

// Empty text answers 1 here, although PXF_RDSetFromString refuses it.
int PXF_RDIsIntForm(const CString& text) {
    return allDigits(text.GetString(), static_cast<size_t>(text.GetLength())) ? 1 : 0;
}

int PXF_RDIsDoubleForm(CString text) {
    return doubleForm(text.GetString(), static_cast<size_t>(text.GetLength())) ? 1 : 0;
}

// ---- CPxRData ---------------------------------------------------------------------------------

void CPxRData::OnConstructed() {
    m_nType = static_cast<PXT_RDataType>(-1);
    m_pData = nullptr;
    m_pLink = nullptr;
    m_nID = -1;
}

void CPxRData::Clean() {
    // The free must come before the reset, which forgets both the type and the pointer.
    PXF_RDFree(m_nType, m_pData);
    OnConstructed();
}

CPxRData::CPxRData(PXT_RDataType type) {
    OnConstructed();
    Alloc(type);
}

CPxRData::CPxRData(PXT_RDataType type, void* value, int id) {
    OnConstructed();
    Set(type, value, id);
}

CPxRData::CPxRData(const CPxRData& other) {
    OnConstructed();
    Set(other);
}

CPxRData::CPxRData(const int& v) {
    OnConstructed();
    Set(v);
}
CPxRData::CPxRData(const double& v) {
    OnConstructed();
    Set(v);
}
CPxRData::CPxRData(const CString& v) {
    OnConstructed();
    Set(v);
}
CPxRData::CPxRData(const CPoint& v) {
    OnConstructed();
    Set(v);
}

// Replaces the value with a zero or empty one but keeps the id and link. The type is stored last:
// if allocation throws, the pointer is already null, which the readers check for.
void CPxRData::Alloc(PXT_RDataType type) {
    PXF_RDFree(m_nType, m_pData);
    if (!validType(type)) {
        m_nType = static_cast<PXT_RDataType>(-1);
        return;
    }
    PXF_RDAlloc(type, m_pData, 0);
    m_nType = type;
}

void CPxRData::Set(PXT_RDataType type, void* value, int id) {
    // This frees the cell's current storage, so value must not point into it. The link is dropped
    // as well.
    Clean();
    m_nID = id;
    if (!validType(type)) return;
    PXF_RDAlloc(type, m_pData, 0);
    m_nType = type;
    if (value) PXF_RDSet(type, m_pData, value);
}

void CPxRData::Set(const CPxRData& other) {
    if (&other == this) return;
    // Copy the value first so that an allocation failure leaves this cell as it was.
    void* copy = nullptr;
    // Starting from a null copy, a block gets exactly the source's length.
    if (validType(other.m_nType) && other.m_pData) PXF_RDSet(other.m_nType, copy, other.m_pData);
    Clean();
    m_nType = validType(other.m_nType) ? other.m_nType : static_cast<PXT_RDataType>(-1);
    m_pData = copy;
    // A source with a type but no storage yields a zero or empty value of that type.
    if (m_nType != -1 && !m_pData) PXF_RDAlloc(m_nType, m_pData, 0);
    m_pLink = other.m_pLink;
    m_nID = other.m_nID;
}

CPxRData& CPxRData::operator=(const CPxRData& other) {
    Set(other);
    return *this;
}

// T must be the C++ type that PXF_RDAlloc creates for the code. When the type already matches, the
// storage is reused and its address stays the same; id and link are kept either way.
template <class T>
void CPxRData::setTyped(PXT_RDataType type, const T& v) {
    if (m_nType != type) {
        PXF_RDFree(m_nType, m_pData);
        PXF_RDAlloc(type, m_pData, 0);
        m_nType = type;
    } else if (!m_pData) {
        PXF_RDAlloc(type, m_pData, 0);
    }
    *static_cast<T*>(m_pData) = v;
}

void CPxRData::Set(const int& v) {
    setTyped<int32_t>(PXRD_INT, v);
}
void CPxRData::Set(const double& v) {
    setTyped<double>(PXRD_DOUBLE, v);
}
void CPxRData::Set(const CString& v) {
    setTyped<CString>(PXRD_STRING, v);
}
void CPxRData::Set(const CPoint& v) {
    setTyped<CPoint>(PXRD_POINT, v);
}

// The source must hold a value of the cell's current type; for a block, it must be block storage
// with its header.
void CPxRData::setRaw(void* src) {
    if (!validType(m_nType) || !src) return;
    PXF_RDSet(m_nType, m_pData, src);
}

// An untyped or empty cell leaves the destination unchanged.
void CPxRData::Get(void* dst) const {
    if (dst) PXF_RDGet(m_nType, dst, m_pData);
}

// There is no conversion between types: a double cell holding 2.5 reads as int 0, the same answer
// as an untyped cell.
CPxRData::operator int() const {
    if ((m_nType == PXRD_INT || m_nType == PXRD_RAW32) && m_pData) {
        return *static_cast<const int32_t*>(m_pData);
    }
    return 0;
}

CPxRData::operator double() const {
    return m_nType == PXRD_DOUBLE && m_pData ? *static_cast<const double*>(m_pData) : 0.0;
}

CPxRData::operator CString() const {
    return m_nType == PXRD_STRING && m_pData ? *static_cast<const CString*>(m_pData) : CString();
}

CPxRData::operator CPoint() const {
    return m_nType == PXRD_POINT && m_pData ? *static_cast<const CPoint*>(m_pData) : CPoint();
}

// Refused text is dropped silently and the old value stays; an untyped cell takes no text.
void CPxRData::SetFromString(const char* text) {
    if (!text) return;
    setFromText(m_nType, m_pData, text, std::strlen(text));
}

void CPxRData::SetFromString(PXT_RDataType type, const char* text) {
    // The old value is gone before the text is parsed, so "abc" for PXRD_INT leaves 0.
    Alloc(type);
    SetFromString(text);
}
