#include "ed/LispSelection.h"

#include <stdexcept>

#include "db/resbuf.h"
#include "ed/aced.h"

namespace ed {

namespace {

// A point argument: a 2D or 3D point, or a list of two or three numbers.
bool toPoint(const LispValue& v, ads_point p) {
    if (v.type == LispValue::Type::Point2d || v.type == LispValue::Type::Point3d) {
        p[0] = v.point().x, p[1] = v.point().y, p[2] = v.point().z;
        return true;
    }
    if (v.type != LispValue::Type::List || v.items().size() < 2 || v.items().size() > 3) return false;
    p[2] = 0.0;
    for (size_t c = 0; c < v.items().size(); ++c) {
        if (!v.items()[c].isNumber()) return false;
        p[c] = v.items()[c].number();
    }
    return true;
}

LispValue ssget(const std::vector<LispValue>& a) {
    ads_name ss = {0, 0};
    int rc = RTERROR;
    if (a.empty()) {
        rc = acedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
    } else if (a[0].type == LispValue::Type::Str) {
        const std::wstring& mode = a[0].str();
        ads_point p1 = {0, 0, 0}, p2 = {0, 0, 0};
        size_t k = 1;
        const bool first = k < a.size() && toPoint(a[k], p1);
        if (first) ++k;
        const bool second = first && k < a.size() && toPoint(a[k], p2);
        if (second) ++k;
        // Filter lists are not read here: refusing them is better than a
        // selection that ignores them.
        if (k < a.size()) throw std::invalid_argument("bad argument type: ssget");
        rc = acedSSGet(mode.c_str(), first ? p1 : nullptr, second ? p2 : nullptr, nullptr, ss);
    } else {
        ads_point p = {0, 0, 0};
        if (a.size() != 1 || !toPoint(a[0], p)) throw std::invalid_argument("bad argument type: ssget");
        rc = acedSSGet(nullptr, p, nullptr, nullptr, ss);
    }
    if (rc != RTNORM) return LispValue::nil();
    return LispValue::ename(ss[0], ss[1], true);
}

LispValue sssetfirst(const std::vector<LispValue>& a) {
    if (a.empty()) throw std::invalid_argument("too few arguments");
    for (const LispValue& v : a)
        if (!v.isNil() && v.type != LispValue::Type::PickSet)
            throw std::invalid_argument("bad argument type: lselsetp");
    // The grip set is not used (grips only appear on selected entities);
    // the pick set becomes the pick-first set, nil clears it.
    const bool havePick = a.size() > 1 && !a[1].isNil();
    ads_name pick = {0, 0};
    if (havePick) pick[0] = a[1].ename()[0], pick[1] = a[1].ename()[1];
    if (acedSSSetFirst(havePick ? pick : nullptr, nullptr) != RTNORM)
        throw std::invalid_argument("bad argument type: lselsetp");
    return LispValue::of({a[0], a.size() > 1 ? a[1] : LispValue::nil()});
}

} // namespace

bool isLispSelectionFunction(const std::wstring& name) {
    return name == L"SSGET" || name == L"SSSETFIRST";
}

LispValue lispSelectionCall(const std::wstring& name, const std::vector<LispValue>& args) {
    return name == L"SSGET" ? ssget(args) : sssetfirst(args);
}

} // namespace ed
