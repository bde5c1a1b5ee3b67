// ISGeom: base of every element of the foreign drawing model. An element is
// a component (it can carry views and answers its record code as type code)
// and a node of its group's owning member list.
#pragma once

#include "common/ISComponent.h"
#include "tvx/ISDList.h"
#include "tvx/ISMatrix.h"
#include "tvx/ISPoint.h"
#include "tvx/ISRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISGeomStream;
class ISGeomIdHash;
class ISLineGeom;
class ISArcGeom;
class ISEllipsisGeom;

// A reference from an element to another by the other's id; the target is
// found when the model resolves its references after the load.
struct ISGeomRef {
    std::int16_t key = 0;
    std::int64_t targetId = 0; // the 32-bit id of the file, widened with its sign
    class ISGeom* target = nullptr;
};

// The references of an element: most elements have none, so the list is
// kept outside the element and made on the first one (an element of a large
// drawing then carries a pointer, not an empty vector).
class ISGeomRefList {
public:
    using iterator = std::vector<ISGeomRef>::iterator;
    using const_iterator = std::vector<ISGeomRef>::const_iterator;

    ISGeomRefList() = default;
    ISGeomRefList(const ISGeomRefList& other)
        : m_refs(other.m_refs ? std::make_unique<std::vector<ISGeomRef>>(*other.m_refs) : nullptr) {}
    ISGeomRefList& operator=(const ISGeomRefList& other) {
        if (this != &other)
            m_refs = other.m_refs ? std::make_unique<std::vector<ISGeomRef>>(*other.m_refs) : nullptr;
        return *this;
    }
    ISGeomRefList(ISGeomRefList&&) noexcept = default;
    ISGeomRefList& operator=(ISGeomRefList&&) noexcept = default;

    bool empty() const { return !m_refs || m_refs->empty(); }
    std::size_t size() const { return m_refs ? m_refs->size() : 0; }
    ISGeomRef& operator[](std::size_t i) { return (*m_refs)[i]; }
    const ISGeomRef& operator[](std::size_t i) const { return (*m_refs)[i]; }
    iterator begin() { return m_refs ? m_refs->begin() : iterator(); }
    iterator end() { return m_refs ? m_refs->end() : iterator(); }
    const_iterator begin() const { return m_refs ? m_refs->cbegin() : const_iterator(); }
    const_iterator end() const { return m_refs ? m_refs->cend() : const_iterator(); }
    void push_back(const ISGeomRef& ref) { Refs().push_back(ref); }
    void clear() { m_refs.reset(); }
    // Puts the entries in front of those there already.
    template <class It> void prepend(It first, It last) {
        if (first == last) return;
        std::vector<ISGeomRef>& refs = Refs();
        refs.insert(refs.begin(), first, last);
    }

private:
    std::vector<ISGeomRef>& Refs() {
        if (!m_refs) m_refs = std::make_unique<std::vector<ISGeomRef>>();
        return *m_refs;
    }
    std::unique_ptr<std::vector<ISGeomRef>> m_refs;
};

// The name of an element: most have none, so it is kept outside the
// element and made when one is given.
class ISGeomName {
public:
    ISGeomName() = default;
    ISGeomName(const ISGeomName& other)
        : m_text(other.m_text ? std::make_unique<std::wstring>(*other.m_text) : nullptr) {}
    ISGeomName& operator=(const ISGeomName& other) {
        if (this != &other) m_text = other.m_text ? std::make_unique<std::wstring>(*other.m_text) : nullptr;
        return *this;
    }
    ISGeomName(ISGeomName&&) noexcept = default;
    ISGeomName& operator=(ISGeomName&&) noexcept = default;
    ISGeomName& operator=(std::wstring text) {
        if (text.empty())
            m_text.reset();
        else
            m_text = std::make_unique<std::wstring>(std::move(text));
        return *this;
    }

    const std::wstring& str() const {
        static const std::wstring none;
        return m_text ? *m_text : none;
    }
    operator const std::wstring&() const { return str(); }
    bool empty() const { return !m_text; }
    const wchar_t* c_str() const { return str().c_str(); }
    friend bool operator==(const ISGeomName& a, const ISGeomName& b) { return a.str() == b.str(); }
    friend bool operator==(const ISGeomName& a, const std::wstring& b) { return a.str() == b; }
    friend bool operator==(const ISGeomName& a, const wchar_t* b) { return a.str() == b; }

private:
    std::unique_ptr<std::wstring> m_text;
};

// Results of an intersection: the points on both elements, and candidates
// that failed the segment (or, for ellipses, the angle) test.
struct ISIntersectionLists {
    std::vector<ISPoint> onBoth;
    std::vector<ISPoint> other;
};

class ISGeom : public ISDNode, public ISComponent {
public:
    static constexpr std::uint8_t kAuxiliaryFlag = 0x10;

    ~ISGeom() override = default;

    // From the current load's arena when there is one (see ISGeomArena).
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    virtual bool IsEqual(const ISGeom& other) const;
    // Reads the record body that follows the record code.
    virtual void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash);
    virtual void ResolveReferences(const ISGeomIdHash& hash);
    virtual void Scale(double factor) = 0;
    virtual void Transform(const ISMatrix& m) = 0;
    // A copy with the same fields, empty references, unlinked; null for
    // elements that are never copied.
    virtual std::unique_ptr<ISGeom> Clone() const = 0;
    virtual ISPoint ClosestPoint(const ISPoint& p) const = 0;
    virtual ISPoint ClosestCarrierPoint(const ISPoint& p) const = 0;
    virtual const ISGeom* FindNearest(const ISPoint& p, double& distance) const;
    virtual void Intersect(ISIntersectionLists& lists, const ISGeom& other) const;
    virtual void IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const;
    virtual void IntersectArc(ISIntersectionLists& lists, const ISArcGeom& arc) const;
    virtual void IntersectEllipse(ISIntersectionLists& lists, const ISEllipsisGeom& ellipse) const;
    virtual void SetScale(double scale);
    // Finds the first line or arc of the element tree; tally sums the
    // elements passed on the way.
    virtual bool GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const;
    virtual std::uint8_t GetLayer() const;
    virtual bool IsValid() const { return true; }

    bool IsAuxiliary() const { return (flags & kAuxiliaryFlag) != 0; }

    // In reverse file order, as the reader puts each at the front.
    ISGeomRefList references;
    ISGeomName name; // empty when the file gives none
    ISRect extents;
    // Last, so that the small fields of the kinds share its padding.
    std::uint8_t flags = 0;

protected:
    ISGeom() = default;
    // Copies the fields a clone keeps (not references, not links).
    void CopyBaseTo(ISGeom& copy) const;
    void ReadBase(ISGeomStream& stream, ISGeomIdHash& hash);
};
