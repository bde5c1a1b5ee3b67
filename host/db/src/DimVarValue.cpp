/*
 * Converts a dimension variable between its stored C++ type and a new resbuf, where overload
 * choice alone picks the union member. Flags, colours and lineweights share the integer member
 * through intRb. The readers look at neither group code nor null, so a caller must pass a resbuf
 * whose code matches the target's type.
 */
#include "DimVarValue.h"

#include <cwchar>

namespace cvdb {

namespace {
resbuf* intRb(int code, int v) {
    resbuf* r = acutNewRb(code);
    r->resval.rint = static_cast<short>(v);
    return r;
}
} // namespace

resbuf* dimVarToRb(int code, double v) {
    resbuf* r = acutNewRb(code);
    r->resval.rreal = v;
    return r;
}
resbuf* dimVarToRb(int code, int v) {
    return intRb(code, v);
}
resbuf* dimVarToRb(int code, bool v) {
    return intRb(code, v ? 1 : 0);
}
resbuf* dimVarToRb(int code, const ACHAR* v) {
    resbuf* r = acutNewRb(code);
    if (!v) v = L"";
    const size_t n = std::wcslen(v);
    // The resbuf gets its own copy with the terminator, so it doesn't depend on the field's
    // lifetime: "ISO" takes four characters.
    r->resval.rstring = new ACHAR[n + 1];
    std::wmemcpy(r->resval.rstring, v, n + 1);
    return r;
}
resbuf* dimVarToRb(int code, const std::wstring& v) {
    return dimVarToRb(code, v.c_str());
}
resbuf* dimVarToRb(int code, const AcCmColor& v) {
    // The colour travels as its index, which the reader sets again with setColorIndex.
    return intRb(code, v.colorIndex());
}
resbuf* dimVarToRb(int code, AcDb::LineWeight v) {
    return intRb(code, static_cast<int>(v));
}
resbuf* dimVarToRb(int code, AcDbObjectId v) {
    resbuf* r = acutNewRb(code);
    r->resval.rlname[0] = v.asOldId();
    return r;
}

void dimVarFromRb(const resbuf* rb, double& v) {
    v = rb->resval.rreal;
}
void dimVarFromRb(const resbuf* rb, int& v) {
    v = rb->resval.rint;
}
void dimVarFromRb(const resbuf* rb, bool& v) {
    v = rb->resval.rint != 0;
}
void dimVarFromRb(const resbuf* rb, std::wstring& v) {
    v = rb->resval.rstring ? rb->resval.rstring : L"";
}
void dimVarFromRb(const resbuf* rb, AcCmColor& v) {
    v.setColorIndex(static_cast<Adesk::UInt16>(rb->resval.rint));
}
void dimVarFromRb(const resbuf* rb, AcDb::LineWeight& v) {
    v = static_cast<AcDb::LineWeight>(rb->resval.rint);
}
void dimVarFromRb(const resbuf* rb, AcDbObjectId& v) {
    v = AcDbObjectId::fromOldId(rb->resval.rlname[0]);
}

} // namespace cvdb
