// Fuzz target: building a region from an untrusted rectangle buffer, optionally scaled.
//
// Input: one selector byte (bit 0: apply a transform taken from the next 24 bytes), then the
// buffer handed to CreateFromData with its exact size. A region that is accepted must be
// canonical enough to survive a write-out and read-back unchanged, and combining it with
// itself must give the expected results.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pxvision/platform/PxRgn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool scaled = data[0] & 1u;
    ++data;
    --size;
    XFORM xf{};
    if (scaled) {
        if (size < sizeof xf) return 0;
        std::memcpy(&xf, data, sizeof xf);
        data += sizeof xf;
        size -= sizeof xf;
    }
    if (size > (1u << 20)) return 0;
    // An exactly sized heap copy, so that any read past the end is caught.
    std::vector<uint8_t> buf(data, data + size);
    CRgn rgn;
    if (!rgn.CreateFromData(scaled ? &xf : nullptr, int(size),
                            reinterpret_cast<const RGNDATA*>(buf.data())))
        return 0;

    const int needed = rgn.GetRegionData(nullptr, 0);
    if (needed < 32) abort();
    std::vector<uint8_t> out(static_cast<size_t>(needed));
    if (rgn.GetRegionData(reinterpret_cast<RGNDATA*>(out.data()), needed) != needed) abort();
    CRgn back;
    if (!back.CreateFromData(nullptr, needed, reinterpret_cast<const RGNDATA*>(out.data())))
        abort();
    if (!back.EqualRgn(&rgn)) abort();

    CRgn x;
    if (x.CombineRgn(&rgn, &back, RGN_XOR) != NULLREGION) abort();
    if (x.CombineRgn(&rgn, &back, RGN_OR) != rgn.GetComplexity() || !x.EqualRgn(&rgn)) abort();
    return 0;
}
