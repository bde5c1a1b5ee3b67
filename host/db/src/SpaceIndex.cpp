// The spatial index of a block's entities: an R-tree of their extents in x
// and y (Boost.Geometry), built at the first query of the block and kept
// current through the database's notifications. A change only marks the
// entity; the next query reads the extents of what was marked.
#include "SpaceIndexes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// Boost 1.74's geometry headers include some of its own deprecated headers.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "DbImpl.h"
#include "db/AcDbCurve.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEntity.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/SpaceIndex.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace cvdb {

namespace {

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, std::uint32_t>;
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

bool g_enabled = true;

enum class Place : unsigned char { kNone, kTree, kLoose };

// The box the index keeps for an entity: its extents in x and y, and for a
// circle also the square of its quadrant points (which an object snap finds
// even where the circle's plane is tilted). False when the entity has no
// finite extents.
bool indexBox(const AcDbEntity* ent, Box& box) {
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) != Acad::eOk) return false;
    double x0 = ext.minPoint().x, y0 = ext.minPoint().y, x1 = ext.maxPoint().x, y1 = ext.maxPoint().y;
    if (const AcDbCircle* c = AcDbCircle::cast(ent)) {
        const AcGePoint3d ctr = c->center();
        const double r = std::abs(c->radius());
        x0 = std::min(x0, ctr.x - r), y0 = std::min(y0, ctr.y - r);
        x1 = std::max(x1, ctr.x + r), y1 = std::max(y1, ctr.y + r);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || x0 > x1 ||
        y0 > y1)
        return false;
    box = Box(Point(x0, y0), Point(x1, y1));
    return true;
}

bool sameBox(const Box& a, const Box& b) {
    return a.min_corner().get<0>() == b.min_corner().get<0>() &&
           a.min_corner().get<1>() == b.min_corner().get<1>() &&
           a.max_corner().get<0>() == b.max_corner().get<0>() &&
           a.max_corner().get<1>() == b.max_corner().get<1>();
}

// Whether the entity's extents may change without a change of its own: they
// are made of other objects (block definitions, styles).
bool dependsOnOthers(const AcDbEntity* ent) {
    return !AcDbCurve::cast(ent) && !AcDbPoint::cast(ent);
}

} // namespace

class SpaceIndex {
public:
    explicit SpaceIndex(const AcDbBlockTableRecord* block) {
        DbInternalAccess access;
        const std::vector<AcDbObjectId>& ids = block->entityIds();
        // Room for the entities drawn next: the first of them does not move
        // or rehash every entry of a large drawing.
        const size_t room = ids.size() + ids.size() / 8 + 64;
        m_entries.reserve(room);
        m_slots.reserve(room);
        std::vector<Value> bulk;
        bulk.reserve(ids.size());
        for (const AcDbObjectId& id : ids) {
            AcDbStub* s = id.stub();
            if (!s || m_slots.count(s)) continue;
            const auto slot = static_cast<std::uint32_t>(m_entries.size());
            m_slots.emplace(s, slot);
            m_entries.push_back(makeEntry(s));
            Entry& e = m_entries.back();
            const AcDbEntity* ent = s->obj ? AcDbEntity::cast(s->obj) : nullptr;
            if (!ent || s->erased) continue;
            if (AcDbImpl::openForWrite(ent)) {
                markDirty(slot);
                continue;
            }
            if (dependsOnOthers(ent)) {
                e.dependent = true;
                m_dependents.push_back(slot);
            }
            if (indexBox(ent, e.box)) {
                e.place = Place::kTree;
                bulk.emplace_back(e.box, slot);
            } else {
                e.place = Place::kLoose;
                m_loose.insert(slot);
            }
        }
        // Packed at once: a tree loaded in bulk is built faster and answers faster.
        m_tree = Tree(bulk.begin(), bulk.end());
    }

    // The entity changed (or was appended, erased, unerased, undone).
    void touch(AcDbStub* s) {
        auto it = m_slots.find(s);
        std::uint32_t slot;
        if (it == m_slots.end()) {
            slot = static_cast<std::uint32_t>(m_entries.size());
            m_slots.emplace(s, slot);
            m_entries.push_back(makeEntry(s));
        } else {
            slot = it->second;
        }
        markDirty(slot);
    }

    // Something the dependent entities are made of changed.
    void dependentsChanged() { m_dependentsStale = true; }

    void query(double x0, double y0, double x1, double y1, std::vector<AcDbObjectId>& out) {
        update();
        std::vector<Value> found;
        m_tree.query(bgi::intersects(Box(Point(x0, y0), Point(x1, y1))), std::back_inserter(found));
        std::vector<std::uint32_t> hits;
        hits.reserve(found.size() + m_loose.size() + m_dirty.size());
        for (const Value& v : found)
            hits.push_back(v.second);
        hits.insert(hits.end(), m_loose.begin(), m_loose.end());
        hits.insert(hits.end(), m_dirty.begin(), m_dirty.end());
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        out.reserve(hits.size());
        for (std::uint32_t slot : hits) {
            AcDbStub* s = m_entries[slot].stub;
            if (s->obj && !s->erased) out.emplace_back(s);
        }
    }

private:
    struct Entry {
        AcDbStub* stub = nullptr;
        Box box;
        Place place = Place::kNone;
        bool dirty = false;
        bool dependent = false;
    };

    static Entry makeEntry(AcDbStub* s) {
        Entry e;
        e.stub = s;
        return e;
    }

    void markDirty(std::uint32_t slot) {
        Entry& e = m_entries[slot];
        if (e.dirty) return;
        e.dirty = true;
        m_dirty.push_back(slot);
    }

    void unplace(std::uint32_t slot) {
        Entry& e = m_entries[slot];
        if (e.place == Place::kTree)
            m_tree.remove(Value(e.box, slot));
        else if (e.place == Place::kLoose)
            m_loose.erase(slot);
        e.place = Place::kNone;
    }

    // Reads the extents of every marked entity; one still open for write
    // stays marked (and a candidate of every query) until it is closed.
    void update() {
        if (m_dependentsStale) {
            m_dependentsStale = false;
            for (std::uint32_t slot : m_dependents)
                markDirty(slot);
        }
        if (m_dirty.empty()) return;
        DbInternalAccess access;
        std::vector<std::uint32_t> pending;
        for (std::uint32_t slot : m_dirty) {
            Entry& e = m_entries[slot];
            AcDbStub* s = e.stub;
            const AcDbEntity* ent = s->obj ? AcDbEntity::cast(s->obj) : nullptr;
            if (ent && !s->erased && AcDbImpl::openForWrite(ent)) {
                pending.push_back(slot);
                continue;
            }
            e.dirty = false;
            Box box;
            const bool boxed = ent && !s->erased && indexBox(ent, box);
            if (boxed && e.place == Place::kTree && sameBox(box, e.box)) continue;
            unplace(slot);
            if (!ent || s->erased) continue;
            if (!e.dependent && dependsOnOthers(ent)) {
                e.dependent = true;
                m_dependents.push_back(slot);
            }
            if (boxed) {
                e.box = box;
                e.place = Place::kTree;
                m_tree.insert(Value(box, slot));
            } else {
                e.place = Place::kLoose;
                m_loose.insert(slot);
            }
        }
        m_dirty = std::move(pending);
    }

    // Slots in the block's order: those of the entities there at the build,
    // then each appended one as it came.
    std::vector<Entry> m_entries;
    std::unordered_map<const AcDbStub*, std::uint32_t> m_slots;
    Tree m_tree;
    std::set<std::uint32_t> m_loose; // live entities without extents
    std::vector<std::uint32_t> m_dirty;
    std::vector<std::uint32_t> m_dependents;
    bool m_dependentsStale = false;
};

SpaceIndexes::SpaceIndexes() = default;
SpaceIndexes::~SpaceIndexes() = default;

SpaceIndex* SpaceIndexes::find(const AcDbStub* block) {
    for (auto& [b, index] : m_indexes)
        if (b == block) return index.get();
    return nullptr;
}

SpaceIndex& SpaceIndexes::of(const AcDbBlockTableRecord* block, const AcDbStub* stub) {
    if (SpaceIndex* index = find(stub)) return *index;
    m_indexes.emplace_back(stub, std::make_unique<SpaceIndex>(block));
    return *m_indexes.back().second;
}

void SpaceIndexes::drop(const AcDbStub* block) {
    std::erase_if(m_indexes, [&](const auto& entry) { return entry.first == block; });
}

void SpaceIndexes::changed(AcDbObject* obj) {
    if (m_indexes.empty()) return;
    AcDbStub* s = AcDbImpl::stubOf(obj);
    if (!s) return;
    // An entity that another entity owns (an attribute, a vertex) changes the
    // extents of its owner.
    AcDbObject* at = obj;
    for (int depth = 0; depth < 8; ++depth) {
        AcDbStub* owner = AcDbImpl::ownerOf(at).stub();
        if (!owner) break;
        if (SpaceIndex* index = find(owner)) {
            index->touch(s);
            return;
        }
        AcDbObject* up = owner->obj;
        if (!up || !AcDbEntity::cast(up)) break;
        s = owner;
        at = up;
    }
    // Entities of other blocks, blocks and styles make up block references,
    // dimensions and texts.
    if (AcDbEntity::cast(obj) || AcDbBlockTableRecord::cast(obj) || AcDbTextStyleTableRecord::cast(obj) ||
        AcDbDimStyleTableRecord::cast(obj))
        for (auto& [b, index] : m_indexes)
            index->dependentsChanged();
}

std::vector<AcDbObjectId> entitiesMeeting(const AcDbObjectId& block, double x0, double y0, double x1,
                                          double y1) {
    std::vector<AcDbObjectId> out;
    AcDbStub* stub = block.stub();
    if (!stub || !stub->obj || stub->erased) return out;
    auto* btr = AcDbBlockTableRecord::cast(stub->obj);
    AcDbImpl* impl = AcDbImpl::of(stub->db);
    if (!btr || !impl) return out;
    if (!g_enabled) {
        for (const AcDbObjectId& id : btr->entityIds())
            if (id.stub() && id.stub()->obj && !id.stub()->erased) out.push_back(id);
        return out;
    }
    if (!impl->spaceIndexes) impl->spaceIndexes = std::make_unique<SpaceIndexes>();
    impl->spaceIndexes->of(btr, stub).query(x0, y0, x1, y1, out);
    return out;
}

void setSpaceIndexEnabled(bool on) {
    g_enabled = on;
}

bool spaceIndexEnabled() {
    return g_enabled;
}

} // namespace cvdb
