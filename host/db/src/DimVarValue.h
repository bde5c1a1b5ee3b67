#pragma once

// One dimension variable's value in the forms the library moves it between:
// the stored field, what its getter hands out and its setter takes, and a
// resbuf under its DXF group code (a style record's getByCode/setByCode, a
// dimension's overrides). Overloaded on the stored C++ type, so the
// expansions of the dimension variable list need no per-kind cases.

#include <map>
#include <string>

#include "db/AcCmColor.h"
#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/resbuf.h"

namespace cvdb {

resbuf* dimVarToRb(int code, double v);
resbuf* dimVarToRb(int code, int v);
resbuf* dimVarToRb(int code, bool v);
resbuf* dimVarToRb(int code, const ACHAR* v); // null as empty text
resbuf* dimVarToRb(int code, const std::wstring& v);
resbuf* dimVarToRb(int code, const AcCmColor& v);
resbuf* dimVarToRb(int code, AcDb::LineWeight v);
resbuf* dimVarToRb(int code, AcDbObjectId v);

void dimVarFromRb(const resbuf* rb, double& v);
void dimVarFromRb(const resbuf* rb, int& v);
void dimVarFromRb(const resbuf* rb, bool& v);
void dimVarFromRb(const resbuf* rb, std::wstring& v);
void dimVarFromRb(const resbuf* rb, AcCmColor& v);
void dimVarFromRb(const resbuf* rb, AcDb::LineWeight& v);
void dimVarFromRb(const resbuf* rb, AcDbObjectId& v);

// What a getter hands out for a stored field: text as a pointer into it.
template <class T> const T& dimVarOut(const T& field) {
    return field;
}
inline const ACHAR* dimVarOut(const std::wstring& field) {
    return field.c_str();
}

// Stores a setter's argument (null text as empty).
template <class T, class V> void dimVarIn(T& field, const V& v) {
    field = v;
}
inline void dimVarIn(std::wstring& field, const ACHAR* v) {
    field = v ? v : L"";
}

// A value read into a temporary, handed out by a getter: text is kept in
// `kept` under its code so the pointer stays valid.
template <class T> T keptDimVar(std::map<int, std::wstring>&, int, T v) {
    return v;
}
inline const ACHAR* keptDimVar(std::map<int, std::wstring>& kept, int code, std::wstring v) {
    std::wstring& k = kept[code];
    k = std::move(v);
    return k.c_str();
}

} // namespace cvdb
