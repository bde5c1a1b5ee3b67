/*
 * Converts LispValue trees to linked chains of result buffers and back. Writing goes through
 * single, which recurses into lists and reports the last buffer it made so that its caller can
 * link the next value there. Reading goes through readOne, which takes one value off a chain and
 * returns the buffer after it, so appendFromResbuf can loop until the chain ends. Both directions
 * keep a (code . value) pair in a single buffer whose type is the group code, with acdbRbValueKind
 * telling which resval member holds the value. Nothing is kept between calls.
 */
#include "ed/RbUtil.h"

#include <cstdint>

#include "db/DbResbuf.h"

namespace ed {

ACHAR* newRbString(const std::wstring& s) {
    // Borrow the database's own allocation so that acutRelRb frees it alike.
    resbuf* tmp = acutBuildList(RTSTR, s.c_str(), 0);
    if (!tmp) return nullptr;
    ACHAR* str = tmp->resval.rstring;
    // The string now belongs to the caller; left in place, it would be freed with the buffer on
    // the next line.
    tmp->resval.rstring = nullptr;
    acutRelRb(tmp);
    return str;
}

namespace {

// A dotted pair (code . value) whose value is of the kind the group code
// carries is one result buffer of that code, as entity data and selection
// filters hold it; null for any other value.
resbuf* groupOf(const LispValue& v) {
    // (8 . "WALLS") has two items and can be a group; (1 2 . 3) has three, so single writes it as
    // an ordinary list.
    if (!v.isDotted() || v.items().size() != 2 || v.items()[0].type != LispValue::Type::Int) return nullptr;
    const long long code = v.items()[0].intValue();
    // Tested before the code is narrowed to int. The bounds match those in readOne; from 5000 up
    // lie the result type codes such as RTSHORT, which must not be taken for groups.
    if (code < -4 || code >= 5000) return nullptr;
    const LispValue& value = v.items()[1];
    const int kind = acdbRbValueKind(static_cast<int>(code));
    resbuf* rb = nullptr;
    if (kind == RTSTR && value.type == LispValue::Type::Str) {
        rb = acutNewRb(static_cast<int>(code));
        if (rb) rb->resval.rstring = newRbString(value.str());
    } else if (kind == RTREAL && value.isNumber()) {
        rb = acutNewRb(static_cast<int>(code));
        if (rb) rb->resval.rreal = value.number();
    } else if (kind == RTSHORT && value.type == LispValue::Type::Int && value.intValue() >= -32768 &&
               value.intValue() <= 32767) {
        rb = acutNewRb(static_cast<int>(code));
        if (rb) rb->resval.rint = static_cast<short>(value.intValue());
    } else if (kind == RTLONG && value.type == LispValue::Type::Int && value.intValue() >= INT32_MIN &&
               value.intValue() <= INT32_MAX) {
        rb = acutNewRb(static_cast<int>(code));
        if (rb) rb->resval.rlong = static_cast<std::int32_t>(value.intValue());
    } else if (kind == RTENAME && value.type == LispValue::Type::EName) {
        rb = acutNewRb(static_cast<int>(code));
        if (rb) rb->resval.rlname[0] = value.ename()[0], rb->resval.rlname[1] = value.ename()[1];
    }
    return rb;
}

// Returns the first buffer of the value and sets tail to its last. The two are the same for a
// plain value or a group; for a list, tail is the closing marker.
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
        // 32767 goes out as RTSHORT, 32768 as RTLONG. readOne turns both into an integer, so the
        // split does not show after a round trip.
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
    // Symbols and strings share RTSTR, so a symbol reads back as a string.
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
        // Tried before any list markers are made, so a list of pairs becomes RTLB, one buffer for
        // each group, then RTLE.
        if (resbuf* group = groupOf(v)) {
            tail = group;
            return group;
        }
        rb = acutNewRb(RTLB);
        resbuf* t = rb;
        // t stays on the last buffer linked so far, past the whole of a nested list: (1 (2 3))
        // gives RTLB 1 RTLB 2 3 RTLE RTLE. An empty list is RTLB followed at once by its closing
        // marker.
        for (const LispValue& item : v.items()) {
            resbuf* itemTail = nullptr;
            t->rbnext = single(item, itemTail);
            t = itemTail;
        }
        // A dotted list ends with RTDOTE after its cdr.
        t->rbnext = acutNewRb(v.isDotted() ? RTDOTE : RTLE);
        tail = t->rbnext;
        return rb;
    }
    }
    tail = rb;
    return rb;
}

// Reads the value that starts at rb and returns the buffer after it, or null at the end of the
// chain. out is set to nil first, so an early return leaves nil there.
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
    // Angles and orientations become plain reals, and are written back as RTREAL.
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
        // A nested list consumes its own closing marker in the recursive call, so a marker seen
        // here closes this list. A chain that ends without one yields the items read so far.
        while (p && p->restype != RTLE && p->restype != RTDOTE) {
            // Bounds the recursion. The null returned also ends the loops of the enclosing lists,
            // so nothing further on the chain is read.
            if (depth > 64) return nullptr;
            LispValue item;
            p = readOne(p, item, depth + 1);
            items.push_back(item);
        }
        if (p && p->restype == RTDOTE && items.size() >= 2) {
            // "(a b . c)": the last value is the cdr.
            LispValue rest = items.back();
            items.pop_back();
            // A cdr that is itself a list is spliced in: (1 . (2 3)) becomes (1 2 3), and (1 . (2
            // . 3)) becomes (1 2 . 3). A nil cdr just closes the list, so (1 . nil) is (1).
            if (rest.type == LispValue::Type::List) {
                items.insert(items.end(), rest.items().begin(), rest.items().end());
                out = rest.isDotted() ? LispValue::dotted(std::move(items)) : LispValue::of(std::move(items));
            } else if (rest.isNil()) {
                out = LispValue::of(std::move(items));
            } else {
                items.push_back(rest);
                out = LispValue::dotted(std::move(items));
            }
        } else {
            out = LispValue::of(std::move(items));
        }
        return p ? p->rbnext : nullptr;
    }
    default: {
        // A group of entity data or a filter: (code . value), a point as (code x y z).
        const int group = rb->restype == RTDXF0 ? 0 : rb->restype;
        const LispValue code = LispValue::integer(group);
        // A type outside the group range maps to RTNONE and reads as nil, as does a closing marker
        // with no open list; the chain still advances by one buffer.
        switch (group >= -4 && group < 5000 ? acdbRbValueKind(group) : RTNONE) {
        case RTSTR:
            out = LispValue::dotted({code, LispValue::str(rb->resval.rstring ? rb->resval.rstring : L"")});
            break;
        case RTREAL:
            out = LispValue::dotted({code, LispValue::real(rb->resval.rreal)});
            break;
        case RTSHORT:
            out = LispValue::dotted({code, LispValue::integer(rb->resval.rint)});
            break;
        case RTLONG:
            out = LispValue::dotted({code, LispValue::integer(rb->resval.rlong)});
            break;
        case RTENAME:
            out = LispValue::dotted(
                {code, LispValue::ename(rb->resval.rlname[0], rb->resval.rlname[1], false)});
            break;
        case RTPOINT:
        case RT3DPOINT:
            out =
                LispValue::of({code, LispValue::real(rb->resval.rpoint[0]),
                               LispValue::real(rb->resval.rpoint[1]), LispValue::real(rb->resval.rpoint[2])});
            break;
        default:
            out = LispValue::nil();
            break;
        }
        break;
    }
    }
    return rb->rbnext;
}

} // namespace

resbuf* toResbuf(const LispValue& v) {
    resbuf* tail = nullptr;
    return single(v, tail);
}

// Links the values side by side with no list markers around them; an empty vector gives null.
resbuf* toResbufChain(const std::vector<LispValue>& values) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const LispValue& v : values) {
        resbuf* itemTail = nullptr;
        resbuf* rb = single(v, itemTail);
        (head ? tail->rbnext : head) = rb;
        // A list value spans several buffers, so the next value must hang from its last one, not
        // from rb.
        tail = itemTail;
    }
    return head;
}

// Drops the outer list: ((0 . "LINE") (8 . "WALLS")) becomes two linked group buffers, the form
// passesFilter walks. An empty list gives null, while a nil value gives one RTNIL buffer.
resbuf* toResbufElements(const LispValue& v) {
    return v.type == LispValue::Type::List ? toResbufChain(v.items()) : toResbuf(v);
}

// Adds to what out already holds, and neither changes nor frees the chain.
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
    // A lone value comes back bare, several as a list, so the chain 1 2 and the single list (1 2)
    // give the same result. A null chain gives a list made of no items.
    if (items.size() == 1) return items[0];
    return LispValue::of(std::move(items));
}

} // namespace ed
