// Text forms of typed values on arbitrary bytes: the first byte picks the type (including types
// outside the valid range), the rest is the text. Every parse must stay inside its text and
// storage, and a refused text must leave the value exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pxvision/data/PxRData.h"

namespace {

bool sameValue(PXT_RDataType type, const CPxRData& a, const CPxRData& b) {
    switch (type) {
        case PXRD_CHAR:
            return *static_cast<char*>(a.Get()) == *static_cast<char*>(b.Get());
        case PXRD_INT:
        case PXRD_RAW32:
            return static_cast<int>(a) == static_cast<int>(b);
        case PXRD_DOUBLE:
            return std::memcmp(a.Get(), b.Get(), sizeof(double)) == 0;
        case PXRD_POINT:
            return static_cast<CPoint>(a) == static_cast<CPoint>(b);
        case PXRD_STRING:
            return static_cast<CString>(a) == static_cast<CString>(b);
        case PXRD_BLOCK:
            return a.GetSize() == b.GetSize() && std::memcmp(a.Get(), b.Get(), a.GetSize()) == 0;
        default:
            return a.Get() == nullptr && b.Get() == nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<PXT_RDataType>(static_cast<int>(data[0] % 9) - 1);  // -1 ... 7
    // Exactly the text, terminated, in its own allocation so that a read past it is caught.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string cText = text.c_str();  // up to the first NUL, as const char* callers see it

    CPxRData value(type);
    const int seed = 1234;
    if (type == PXRD_INT || type == PXRD_RAW32) *static_cast<int32_t*>(value.Get()) = seed;
    CPxRData before(value);
    const int result = PXF_RDSetFromString(type, value.Get(), CString(cText.c_str()));
    if (!result && !sameValue(type, value, before)) std::abort();
    if (result && (type < PXRD_CHAR || type > PXRD_BLOCK)) std::abort();

    // The member form must agree with the free function.
    CPxRData member(before);
    member.SetFromString(cText.c_str());
    if (!sameValue(type, member, value)) std::abort();

    CString forms(text);
    const int isInt = PXF_RDIsIntForm(forms);
    const int isDouble = PXF_RDIsDoubleForm(forms);
    if (isInt && !isDouble) std::abort();  // every integer form is a double form
    return 0;
}
