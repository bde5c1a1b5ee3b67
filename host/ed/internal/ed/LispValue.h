// Values of the editor's small LISP: what symbols hold, what functions take
// and return.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ge/AcGePoint3d.h"

namespace ed {

struct LispValue {
    enum class Type { Nil, T, Int, Real, Str, Sym, List, Point2d, Point3d, EName, PickSet, Void };
    Type type = Type::Nil;
    long long i = 0;
    double r = 0;
    std::wstring s; // Str, Sym (upper case)
    AcGePoint3d p;
    std::int64_t name[2] = {0, 0};
    std::vector<LispValue> list;

    static LispValue nil() { return {}; }
    static LispValue t() {
        LispValue v;
        v.type = Type::T;
        return v;
    }
    static LispValue integer(long long x) {
        LispValue v;
        v.type = Type::Int;
        v.i = x;
        return v;
    }
    static LispValue real(double x) {
        LispValue v;
        v.type = Type::Real;
        v.r = x;
        return v;
    }
    static LispValue str(std::wstring x) {
        LispValue v;
        v.type = Type::Str;
        v.s = std::move(x);
        return v;
    }
    static LispValue sym(std::wstring x) {
        LispValue v;
        v.type = Type::Sym;
        v.s = std::move(x);
        return v;
    }
    static LispValue of(std::vector<LispValue> items) {
        if (items.empty()) return nil();
        LispValue v;
        v.type = Type::List;
        v.list = std::move(items);
        return v;
    }
    bool isNil() const { return type == Type::Nil; }
    bool isNumber() const { return type == Type::Int || type == Type::Real; }
    double number() const { return type == Type::Int ? static_cast<double>(i) : r; }
};

// Printed form as the LISP prompt shows it: strings quoted with escapes.
std::wstring lispPrint(const LispValue& v);

} // namespace ed
