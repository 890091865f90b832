#include "pxvision/data/PxGUID.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pxvision/platform/PxFile.h"

namespace px::detail {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses the 36-character UUID text 8-4-4-4-12 (exactly that many characters at s) into g;
// false, with g untouched, when a hyphen is misplaced or a character is not hexadecimal.
bool parseUuidText(const char* s, _GUID& g) {
    BYTE bytes[16];
    int n = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = hexValue(s[i]);
        const int lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n++] = static_cast<BYTE>(hi << 4 | lo);
        i += 2;
    }
    // The text reads the first three fields as big-endian numbers and the last 8 bytes in order.
    g.Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
              static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return true;
}

bool randomBytes(BYTE* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::getrandom(out + done, n - done, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

// The kernel's own random UUID text, for systems where getrandom is not available.
bool kernelUuid(_GUID& g) {
    const int fd = ::open("/proc/sys/kernel/random/uuid", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[37] = {};
    size_t got = 0;
    while (got < 36) {
        const ssize_t r = ::read(fd, text + got, 36 - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return got == 36 && parseUuidText(text, g);
}

}  // namespace
}  // namespace px::detail

using namespace px::detail;

CPxGUID& CPxGUID::operator=(const _GUID& g) {
    Data1 = g.Data1;
    Data2 = g.Data2;
    Data3 = g.Data3;
    std::memcpy(Data4, g.Data4, 8);
    return *this;
}

CPxGUID::operator _GUID() const {
    _GUID g;
    g.Data1 = Data1;
    g.Data2 = Data2;
    g.Data3 = Data3;
    std::memcpy(g.Data4, Data4, 8);
    return g;
}

void CPxGUID::Empty() {
    Data1 = 0;
    Data2 = 0;
    Data3 = 0;
    std::memset(Data4, 0, 8);
}

bool CPxGUID::operator==(const CPxGUID& g) const {
    return Data1 == g.Data1 && Data2 == g.Data2 && Data3 == g.Data3 &&
           std::memcmp(Data4, g.Data4, 8) == 0;
}

int CPxGUID::Create() {
    _GUID g;
    BYTE raw[16];
    if (randomBytes(raw, sizeof raw)) {
        std::memcpy(&g.Data1, raw, 4);
        std::memcpy(&g.Data2, raw + 4, 2);
        std::memcpy(&g.Data3, raw + 6, 2);
        std::memcpy(g.Data4, raw + 8, 8);
        // Random UUID: version 4 in the top nibble of the third field, variant 10xx.
        g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);
        g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
    } else if (!kernelUuid(g)) {
        return 0;
    }
    *this = g;
    return 1;
}

CString CPxGUID::GetString(PXT_GUIDType type) const {
    const unsigned long d1 = Data1;
    const unsigned d2 = Data2;
    const unsigned d3 = Data3;
    const unsigned b0 = Data4[0], b1 = Data4[1], b2 = Data4[2], b3 = Data4[3];
    const unsigned b4 = Data4[4], b5 = Data4[5], b6 = Data4[6], b7 = Data4[7];
    // The registry form is the braced text; the other forms start with it as a comment line and
    // then list the same eleven fields in hexadecimal.
    CString registry;
    registry.Format("{%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}\r\n", d1, d2, d3, b0, b1,
                    b2, b3, b4, b5, b6, b7);
    CString words, bytes;
    words.Format("0x%lx, 0x%x, 0x%x, ", d1, d2, d3);
    bytes.Format("0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x", b0, b1, b2, b3, b4, b5, b6, b7);
    const CString comment = "// " + registry;
    CString s;
    switch (type) {
        case GUID_IMPLEMENT_OLECREATE:
            s = comment + "IMPLEMENT_OLECREATE(<<class>>, <<external_name>>, \r\n" + words + bytes +
                ");\r\n";
            break;
        case GUID_DEFINE_GUID:
            s = comment + "DEFINE_GUID(<<name>>, \r\n" + words + bytes + ");\r\n";
            break;
        case GUID_STATIC_CONST:
            s = comment + "static const GUID <<name>> = \r\n{ " + words + "{ " + bytes +
                " } };\r\n";
            break;
        case GUID_REGISTRY:
            s = registry;
            break;
        default:
            break;
    }
    return s;
}

int CPxGUID::SetString(const char* text) {
    if (!text) return 0;
    // Look at no more than three characters past the braced form: enough to tell "too long".
    const size_t n = ::strnlen(text, 41);
    if (n < 38 || text[0] != '{' || text[37] != '}') return 0;
    // The registry text form's own line break may follow.
    const char* rest = text + 38;
    if (std::strcmp(rest, "") != 0 && std::strcmp(rest, "\n") != 0 &&
        std::strcmp(rest, "\r\n") != 0) {
        return 0;
    }
    _GUID g;
    if (!parseUuidText(text + 1, g)) return 0;
    *this = g;
    return 1;
}

int CPxGUID::Write(CFile* file) const {
    if (!file) return 0;
    BYTE b[16];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(Data1 >> (8 * i));
    b[4] = static_cast<BYTE>(Data2);
    b[5] = static_cast<BYTE>(Data2 >> 8);
    b[6] = static_cast<BYTE>(Data3);
    b[7] = static_cast<BYTE>(Data3 >> 8);
    std::memcpy(b + 8, Data4, 8);
    file->Write(b, sizeof b);
    return 1;
}

int CPxGUID::Read(CFile* file) {
    if (!file) return 0;
    BYTE b[16];
    if (file->Read(b, sizeof b) != sizeof b) return 0;
    Data1 = static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 |
            static_cast<DWORD>(b[2]) << 16 | static_cast<DWORD>(b[3]) << 24;
    Data2 = static_cast<WORD>(b[4] | b[5] << 8);
    Data3 = static_cast<WORD>(b[6] | b[7] << 8);
    std::memcpy(Data4, b + 8, 8);
    return 1;
}
