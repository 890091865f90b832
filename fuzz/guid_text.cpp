// GUID text parsing on arbitrary bytes: SetString must read no further than its text, refuse
// anything but the braced 38-character form and then keep the value, and an accepted text must
// print back (ignoring case) as the registry form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pxvision/data/PxGUID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A terminated copy in an allocation of exactly its size: any read past it is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    _GUID seed{0xA1B2C3D4, 0x1122, 0x3344, {1, 2, 3, 4, 5, 6, 7, 8}};
    CPxGUID g(seed);
    const int ok = g.SetString(text.get());
    if (!ok) {
        if (!(g == seed)) std::abort();
        return 0;
    }
    const size_t len = std::strlen(text.get());
    if (len < 38 || len > 40) std::abort();
    const CString back = g.GetString(CPxGUID::GUID_REGISTRY);
    if (back.GetLength() != 40 || back.Left(38).CompareNoCase(CString(text.get(), 38)) != 0) {
        std::abort();
    }
    CPxGUID again;
    if (again.SetString(back.Left(38)) != 1 || !(again == g)) std::abort();
    return 0;
}
