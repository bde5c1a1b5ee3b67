// Arbitrary VARIANTs, as a companion could answer a position request, through
// the conversion into a point: scalars, arrays of any element type, length,
// bounds and dimension count, and arrays without data.
// Invariants: nothing crashes, leaks or reads outside the array; a point is
// taken only from one dimension of exactly three doubles, and a refused
// answer leaves the point unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cvacaddb/CVMPoint.h"

namespace {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    double real() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | next();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2,      VT_I4,  VT_R4,
                          VT_R8,    VT_BSTR, VT_VARIANT, VT_UI1, VT_BOOL};

VARIANT Make(Bytes& in) {
    VARIANT v;
    VariantInit(&v);
    const std::uint8_t shape = in.next();
    const VARTYPE type = kTypes[in.next() % (sizeof kTypes / sizeof kTypes[0])];
    if (shape % 4 == 0) {
        // A scalar (or a type word claiming an array without one).
        v.vt = static_cast<VARTYPE>(shape & 0x80 ? (type | VT_ARRAY) : type);
        if (type == VT_R8) v.dblVal = in.real();
        if (v.vt & VT_ARRAY) v.parray = nullptr;
        return v;
    }
    if (type == VT_EMPTY || type == VT_NULL) return v;
    const UINT dims = shape % 4 == 3 ? 2u : 1u;
    SAFEARRAYBOUND bounds[2];
    for (UINT d = 0; d < dims; ++d) {
        bounds[d].cElements = in.next() % 6;
        bounds[d].lLbound = static_cast<std::int8_t>(in.next());
    }
    SAFEARRAY* array = SafeArrayCreate(type, dims, bounds);
    if (!array) return v;
    if (type == VT_R8 && dims == 1) {
        for (ULONG i = 0; i < bounds[0].cElements; ++i) {
            LONG at = bounds[0].lLbound + static_cast<LONG>(i);
            double d = in.real();
            SafeArrayPutElement(array, &at, &d);
        }
    }
    v.vt = static_cast<VARTYPE>(VT_ARRAY | type);
    v.parray = array;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    VARIANT v = Make(in);
    AcGePoint3d point(1, 2, 3);
    const HRESULT hr = CvmPointFromVariant(v, point);
    const bool threeDoubles = v.vt == (VT_ARRAY | VT_R8) && v.parray && SafeArrayGetDim(v.parray) == 1;
    if (SUCCEEDED(hr) && !threeDoubles) std::abort();
    if (FAILED(hr) && !(point.x == 1 && point.y == 2 && point.z == 3)) std::abort();
    VariantClear(&v);
    return 0;
}
