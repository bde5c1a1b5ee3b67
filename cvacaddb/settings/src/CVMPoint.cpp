/*
 * Converts between an AcGePoint3d and the array of three doubles that crosses the companion
 * interface; both directions report failure as an HRESULT and fill the caller's result only after
 * all three elements went through.
 */
#include "cvacaddb/CVMPoint.h"

HRESULT CvmPointToVariant(const AcGePoint3d& point, VARIANT& out) {
    VariantInit(&out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
    if (!array) return E_OUTOFMEMORY;
    double xyz[3] = {point.x, point.y, point.z};
    for (LONG i = 0; i < 3; ++i) {
        const HRESULT hr = SafeArrayPutElement(array, &i, &xyz[i]);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    // On each earlier return the VARIANT is still VT_EMPTY, so a failed call leaves nothing to
    // clear.
    out.vt = VT_ARRAY | VT_R8;
    out.parray = array;
    return S_OK;
}

HRESULT CvmPointFromVariant(const VARIANT& in, AcGePoint3d& point) {
    // The companion answers with what it likes: the array is checked before
    // any element is read.
    if (in.vt != (VT_ARRAY | VT_R8) || !in.parray) return DISP_E_TYPEMISMATCH;
    if (SafeArrayGetDim(in.parray) != 1) return DISP_E_TYPEMISMATCH;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(in.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(in.parray, 1, &upper)))
        return DISP_E_TYPEMISMATCH;
    // Both bounds are inclusive, so three elements differ by 2: 0..2 and 1..3 pass, 0..3 does not.
    // Subtracting in 64 bits keeps bounds that lie far apart from overflowing a LONG.
    if (upper < lower || static_cast<long long>(upper) - lower != 2) return DISP_E_BADINDEX;
    double xyz[3] = {};
    for (LONG i = 0; i < 3; ++i) {
        LONG at = lower + i;
        const HRESULT hr = SafeArrayGetElement(in.parray, &at, &xyz[i]);
        if (FAILED(hr)) return hr;
    }
    point.set(xyz[0], xyz[1], xyz[2]);
    return S_OK;
}
