#include "ed/LispSelection.h"

#include <stdexcept>

#include "db/DbResbuf.h"
#include "db/resbuf.h"
#include "ed/RbUtil.h"
#include "ed/SupportPath.h"
#include "ed/aced.h"
#include "win/Environment.h"

namespace ed {

namespace {

// A point argument: a 2D or 3D point, or a list of two or three numbers.
bool toPoint(const LispValue& v, ads_point p) {
    if (v.type == LispValue::Type::Point2d || v.type == LispValue::Type::Point3d) {
        p[0] = v.point().x, p[1] = v.point().y, p[2] = v.point().z;
        return true;
    }
    if (!v.isProperList() || v.items().size() < 2 || v.items().size() > 3) return false;
    p[2] = 0.0;
    for (size_t c = 0; c < v.items().size(); ++c) {
        if (!v.items()[c].isNumber()) return false;
        p[c] = v.items()[c].number();
    }
    return true;
}

// A filter list, '((0 . "CIRCLE") (8 . "0") (62 . 1) (10 0.0 0.0 0.0)),
// as the chain of result buffers acedSSGet takes: each member a dotted pair
// of a group code and a value of the code's kind, or a code and a point.
// Null with the error the host names for anything else.
resbuf* filterChain(const LispValue& list) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const LispValue& item : list.items()) {
        resbuf* rb = nullptr;
        if (item.isDotted()) {
            rb = toResbuf(item);
            if (rb && (rb->restype == RTLB || rb->rbnext)) {
                acutRelRb(rb);
                rb = nullptr;
            }
        } else if (item.isProperList() && (item.items().size() == 3 || item.items().size() == 4) &&
                   item.items()[0].type == LispValue::Type::Int) {
            const long long code = item.items()[0].intValue();
            const int kind = code >= 0 && code < 5000 ? acdbRbValueKind(static_cast<int>(code)) : RTNONE;
            bool numbers = true;
            for (size_t c = 1; c < item.items().size(); ++c)
                numbers = numbers && item.items()[c].isNumber();
            if (numbers && (kind == RT3DPOINT || kind == RTPOINT)) {
                rb = acutNewRb(static_cast<int>(code));
                for (size_t c = 1; rb && c < item.items().size(); ++c)
                    rb->resval.rpoint[c - 1] = item.items()[c].number();
            }
        }
        if (!rb) {
            acutRelRb(head);
            throw std::invalid_argument("bad SSGET list value");
        }
        (head ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

// Whether the last argument is a filter list: a list of lists.
bool isFilterList(const LispValue& v) {
    if (!v.isProperList()) return false;
    for (const LispValue& item : v.items())
        if (item.type != LispValue::Type::List) return false;
    return true;
}

LispValue ssget(std::vector<LispValue> a) {
    ads_name ss = {0, 0};
    int rc = RTERROR;
    resbuf* filter = nullptr;
    if (!a.empty() && isFilterList(a.back())) {
        filter = filterChain(a.back());
        a.pop_back();
    }
    // The chain goes with this call, however it ends.
    struct Release {
        resbuf* rb;
        ~Release() { acutRelRb(rb); }
    } release{filter};
    if (a.empty()) {
        rc = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
    } else if (a[0].type == LispValue::Type::Str) {
        const std::wstring& mode = a[0].str();
        ads_point p1 = {0, 0, 0}, p2 = {0, 0, 0};
        size_t k = 1;
        const bool first = k < a.size() && toPoint(a[k], p1);
        if (first) ++k;
        const bool second = first && k < a.size() && toPoint(a[k], p2);
        if (second) ++k;
        if (k < a.size()) throw std::invalid_argument("bad argument type: ssget");
        rc = acedSSGet(mode.c_str(), first ? p1 : nullptr, second ? p2 : nullptr, filter, ss);
    } else {
        ads_point p = {0, 0, 0};
        if (a.size() != 1 || !toPoint(a[0], p)) throw std::invalid_argument("bad argument type: ssget");
        rc = acedSSGet(nullptr, p, nullptr, filter, ss);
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

// The selection set of an argument, or the error the host names.
void pickSetArg(const std::vector<LispValue>& a, ads_name ss) {
    if (a.empty()) throw std::invalid_argument("too few arguments");
    if (a[0].type != LispValue::Type::PickSet) throw std::invalid_argument("bad argument type: lselsetp");
    ss[0] = a[0].ename()[0];
    ss[1] = a[0].ename()[1];
}

LispValue sslength(const std::vector<LispValue>& a) {
    if (a.size() > 1) throw std::invalid_argument("too many arguments");
    ads_name ss;
    pickSetArg(a, ss);
    Adesk::Int32 n = 0;
    if (acedSSLength(ss, &n) != RTNORM) throw std::invalid_argument("bad argument type: lselsetp");
    return LispValue::integer(n);
}

LispValue ssname(const std::vector<LispValue>& a) {
    if (a.size() > 2) throw std::invalid_argument("too many arguments");
    ads_name ss;
    pickSetArg(a, ss);
    if (a.size() < 2) throw std::invalid_argument("too few arguments");
    if (!a[1].isNumber()) throw std::invalid_argument("bad argument type: numberp");
    const double index = a[1].number();
    // A negative or too large index answers nil, as on the host.
    if (!(index >= 0) || index > 2147483647.0) return LispValue::nil();
    ads_name ent;
    if (acedSSName(ss, static_cast<Adesk::Int32>(index), ent) != RTNORM) return LispValue::nil();
    return LispValue::ename(ent[0], ent[1], false);
}

LispValue entlast(const std::vector<LispValue>& a) {
    if (!a.empty()) throw std::invalid_argument("too many arguments");
    ads_name ent;
    if (acdbEntLast(ent) != RTNORM) return LispValue::nil();
    return LispValue::ename(ent[0], ent[1], false);
}

// An environment variable of the machine (the root's own ones included).
LispValue getenvValue(const std::vector<LispValue>& a) {
    if (a.empty()) throw std::invalid_argument("too few arguments");
    if (a.size() > 1) throw std::invalid_argument("too many arguments");
    if (a[0].type != LispValue::Type::Str) throw std::invalid_argument("bad argument type: stringp");
    // The current profile's settings come first ("ACAD" is its support
    // path), then the process's environment.
    if (std::wstring setting = ed::profileText(a[0].str()); !setting.empty()) return LispValue::str(setting);
    const DWORD size = GetEnvironmentVariableW(a[0].str().c_str(), nullptr, 0);
    if (size == 0) return LispValue::nil();
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(a[0].str().c_str(), value.data(), size);
    if (got == 0 || got >= size) return LispValue::nil();
    value.resize(got);
    return LispValue::str(value);
}

} // namespace

bool isLispSelectionFunction(const std::wstring& name) {
    return name == L"SSGET" || name == L"SSSETFIRST" || name == L"SSLENGTH" || name == L"SSNAME" ||
           name == L"ENTLAST" || name == L"GETENV";
}

LispValue lispSelectionCall(const std::wstring& name, const std::vector<LispValue>& args) {
    if (name == L"SSLENGTH") return sslength(args);
    if (name == L"SSNAME") return ssname(args);
    if (name == L"ENTLAST") return entlast(args);
    if (name == L"GETENV") return getenvValue(args);
    return name == L"SSGET" ? ssget(args) : sssetfirst(args);
}

} // namespace ed
