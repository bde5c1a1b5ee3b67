// Values of the editor's small LISP: what symbols hold, what functions take
// and return.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ge/AcGePoint3d.h"

namespace ed {

// Sixteen bytes a value: numbers are held in the value itself; texts,
// lists, points and names in a shared block that copies of the value
// count, never change and free with the last of them. A list of a million
// numbers is one block and sixteen bytes a number.
class LispValue {
public:
    enum class Type : std::uint8_t {
        Nil,
        T,
        Int,
        Real,
        Str,
        Sym,
        List,
        Point2d,
        Point3d,
        EName,
        PickSet,
        Void
    };

    LispValue() : m_i(0) {}
    LispValue(const LispValue& o) : type(o.type), m_i(o.m_i) {
        if (onHeap()) ++m_heap->refs;
    }
    LispValue(LispValue&& o) noexcept : type(o.type), m_i(o.m_i) {
        o.type = Type::Nil;
        o.m_i = 0;
    }
    LispValue& operator=(LispValue o) noexcept {
        std::swap(type, o.type);
        std::swap(m_i, o.m_i);
        return *this;
    }
    ~LispValue() {
        if (onHeap() && --m_heap->refs == 0) delete m_heap;
    }

    static LispValue nil() { return {}; }
    static LispValue t() { return make(Type::T); }
    static LispValue voidValue() { return make(Type::Void); }
    static LispValue integer(long long x) {
        LispValue v = make(Type::Int);
        v.m_i = x;
        return v;
    }
    static LispValue real(double x) {
        LispValue v = make(Type::Real);
        v.m_r = x;
        return v;
    }
    static LispValue str(std::wstring x) {
        LispValue v = withHeap(Type::Str);
        v.m_heap->s = std::move(x);
        return v;
    }
    static LispValue sym(std::wstring x) {
        LispValue v = withHeap(Type::Sym);
        v.m_heap->s = std::move(x);
        return v;
    }
    static LispValue of(std::vector<LispValue> items) {
        if (items.empty()) return nil();
        items.shrink_to_fit();
        LispValue v = withHeap(Type::List);
        std::uint32_t depth = 0;
        std::uint64_t size = items.size();
        for (const LispValue& item : items) {
            depth = std::max(depth, item.depth());
            size += std::min(item.expandedSize(), kSizeCeiling - size);
        }
        v.m_heap->depth = depth + 1;
        v.m_heap->size = size;
        v.m_heap->list = std::move(items);
        return v;
    }
    // A list whose last item is its final cdr, not a member: (a . b) holds
    // a and b, (a b . c) holds a, b and c. The cdr is never a list or nil
    // (cons folds those into a proper list).
    static LispValue dotted(std::vector<LispValue> items) {
        LispValue v = of(std::move(items));
        if (v.type == Type::List) v.m_heap->dotted = true;
        return v;
    }
    static LispValue point(const AcGePoint3d& p, bool is3d) {
        LispValue v = withHeap(is3d ? Type::Point3d : Type::Point2d);
        v.m_heap->p = is3d ? p : AcGePoint3d(p.x, p.y, 0);
        return v;
    }
    static LispValue ename(std::int64_t a, std::int64_t b, bool pickSet) {
        LispValue v = withHeap(pickSet ? Type::PickSet : Type::EName);
        v.m_heap->name[0] = a;
        v.m_heap->name[1] = b;
        return v;
    }

    bool isNil() const { return type == Type::Nil; }
    // A list that ends in a dotted cdr (its last item).
    bool isDotted() const { return type == Type::List && m_heap->dotted; }
    // A list that is no dotted one.
    bool isProperList() const { return type == Type::List && !m_heap->dotted; }
    bool isNumber() const { return type == Type::Int || type == Type::Real; }
    double number() const {
        return type == Type::Int ? static_cast<double>(m_i) : type == Type::Real ? m_r : 0;
    }
    long long intValue() const { return type == Type::Int ? m_i : 0; }
    double realValue() const { return type == Type::Real ? m_r : 0; }
    // Str, Sym (upper case); empty for other values.
    const std::wstring& str() const { return onHeap() ? m_heap->s : empty().s; }
    // List; empty for other values.
    const std::vector<LispValue>& items() const { return onHeap() ? m_heap->list : empty().list; }
    // Point2d, Point3d.
    const AcGePoint3d& point() const { return onHeap() ? m_heap->p : empty().p; }
    // EName, PickSet: the two words of the name.
    const std::int64_t* ename() const { return onHeap() ? m_heap->name : empty().name; }
    // List: how deep lists lie in it (1 for a list of atoms); 0 for other values.
    std::uint32_t depth() const { return type == Type::List ? m_heap->depth : 0; }
    // List: how many values it holds with every shared part counted each time
    // it occurs (what printing it writes out); 0 for other values.
    std::uint64_t expandedSize() const { return type == Type::List ? m_heap->size : 0; }

    // Read freely; set only by the makers above.
    Type type = Type::Nil;

private:
    static constexpr std::uint64_t kSizeCeiling = std::uint64_t{1} << 62;

    struct Heap {
        std::size_t refs = 1;
        std::uint32_t depth = 0;
        std::uint64_t size = 0;
        bool dotted = false;
        std::wstring s;
        std::vector<LispValue> list;
        AcGePoint3d p;
        std::int64_t name[2] = {0, 0};
    };
    static const Heap& empty() {
        static const Heap e;
        return e;
    }
    static LispValue make(Type t) {
        LispValue v;
        v.type = t;
        return v;
    }
    static LispValue withHeap(Type t) {
        LispValue v;
        v.m_heap = new Heap;
        v.type = t;
        return v;
    }
    bool onHeap() const { return type >= Type::Str && type <= Type::PickSet; }

    union {
        long long m_i;
        double m_r;
        Heap* m_heap;
    };
};

// Printed form as the LISP prompt shows it: strings quoted with escapes.
std::wstring lispPrint(const LispValue& v);

} // namespace ed
