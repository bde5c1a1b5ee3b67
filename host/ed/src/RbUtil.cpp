#include "ed/RbUtil.h"

namespace ed {

ACHAR* newRbString(const std::wstring& s) {
    // Borrow the database's own allocation so that acutRelRb frees it alike.
    resbuf* tmp = acutBuildList(RTSTR, s.c_str(), 0);
    if (!tmp) return nullptr;
    ACHAR* str = tmp->resval.rstring;
    tmp->resval.rstring = nullptr;
    acutRelRb(tmp);
    return str;
}

namespace {

resbuf* single(const LispValue& v, resbuf*& tail) {
    resbuf* rb = nullptr;
    switch (v.type) {
    case LispValue::Type::Nil:
        rb = acutNewRb(RTNIL);
        break;
    case LispValue::Type::T:
        rb = acutNewRb(RTT);
        break;
    case LispValue::Type::Void:
        rb = acutNewRb(RTVOID);
        break;
    case LispValue::Type::Int:
        if (v.intValue() >= -32768 && v.intValue() <= 32767) {
            rb = acutNewRb(RTSHORT);
            rb->resval.rint = static_cast<short>(v.intValue());
        } else {
            rb = acutNewRb(RTLONG);
            rb->resval.rlong = static_cast<std::int32_t>(v.intValue());
        }
        break;
    case LispValue::Type::Real:
        rb = acutNewRb(RTREAL);
        rb->resval.rreal = v.realValue();
        break;
    case LispValue::Type::Str:
    case LispValue::Type::Sym:
        rb = acutNewRb(RTSTR);
        rb->resval.rstring = newRbString(v.str());
        break;
    case LispValue::Type::Point2d:
    case LispValue::Type::Point3d:
        rb = acutNewRb(v.type == LispValue::Type::Point2d ? RTPOINT : RT3DPOINT);
        rb->resval.rpoint[0] = v.point().x;
        rb->resval.rpoint[1] = v.point().y;
        rb->resval.rpoint[2] = v.type == LispValue::Type::Point2d ? 0.0 : v.point().z;
        break;
    case LispValue::Type::EName:
    case LispValue::Type::PickSet:
        rb = acutNewRb(v.type == LispValue::Type::EName ? RTENAME : RTPICKS);
        rb->resval.rlname[0] = v.ename()[0];
        rb->resval.rlname[1] = v.ename()[1];
        break;
    case LispValue::Type::List: {
        rb = acutNewRb(RTLB);
        resbuf* t = rb;
        for (const LispValue& item : v.items()) {
            resbuf* itemTail = nullptr;
            t->rbnext = single(item, itemTail);
            t = itemTail;
        }
        t->rbnext = acutNewRb(RTLE);
        tail = t->rbnext;
        return rb;
    }
    }
    tail = rb;
    return rb;
}

const resbuf* readOne(const resbuf* rb, LispValue& out, int depth) {
    out = LispValue::nil();
    if (!rb) return nullptr;
    switch (rb->restype) {
    case RTNIL:
        out = LispValue::nil();
        break;
    case RTT:
        out = LispValue::t();
        break;
    case RTVOID:
        out = LispValue::voidValue();
        break;
    case RTSHORT:
        out = LispValue::integer(rb->resval.rint);
        break;
    case RTLONG:
        out = LispValue::integer(rb->resval.rlong);
        break;
    case RTREAL:
    case RTANG:
    case RTORINT:
        out = LispValue::real(rb->resval.rreal);
        break;
    case RTSTR:
        out = LispValue::str(rb->resval.rstring ? rb->resval.rstring : L"");
        break;
    case RTPOINT:
        out = LispValue::point(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], 0), false);
        break;
    case RT3DPOINT:
        out = LispValue::point(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]),
                               true);
        break;
    case RTENAME:
    case RTPICKS:
        out = LispValue::ename(rb->resval.rlname[0], rb->resval.rlname[1], rb->restype != RTENAME);
        break;
    case RTLB: {
        std::vector<LispValue> items;
        const resbuf* p = rb->rbnext;
        while (p && p->restype != RTLE) {
            if (depth > 64) return nullptr;
            LispValue item;
            p = readOne(p, item, depth + 1);
            items.push_back(item);
        }
        out = LispValue::of(std::move(items));
        return p ? p->rbnext : nullptr;
    }
    default:
        out = LispValue::nil();
        break;
    }
    return rb->rbnext;
}

} // namespace

resbuf* toResbuf(const LispValue& v) {
    resbuf* tail = nullptr;
    return single(v, tail);
}

resbuf* toResbufChain(const std::vector<LispValue>& values) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const LispValue& v : values) {
        resbuf* itemTail = nullptr;
        resbuf* rb = single(v, itemTail);
        (head ? tail->rbnext : head) = rb;
        tail = itemTail;
    }
    return head;
}

resbuf* toResbufElements(const LispValue& v) {
    return v.type == LispValue::Type::List ? toResbufChain(v.items()) : toResbuf(v);
}

void appendFromResbuf(const resbuf* rb, std::vector<LispValue>& out) {
    while (rb) {
        LispValue v;
        rb = readOne(rb, v, 0);
        out.push_back(v);
    }
}

LispValue fromResbuf(const resbuf* rb) {
    std::vector<LispValue> items;
    appendFromResbuf(rb, items);
    if (items.size() == 1) return items[0];
    return LispValue::of(std::move(items));
}

} // namespace ed
