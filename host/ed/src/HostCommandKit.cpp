/*
 * Turns input tokens into points, numbers, keywords and selections, and carries out steps that
 * commands share on the working drawing, from adding entities to changing the view. The answer
 * functions write their result only on success and share one out-of-range flag, which keeps a
 * refusal from being reported twice. A selection is fed token by token: feed handles names, sets
 * and option words, passes tokens to feedShape while a window, polygon or fence is being drawn,
 * and both hand what they find to add. Views replaced by setView are stacked per database for
 * previousView.
 */
#include "ed/HostCommandKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/CoordInput.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

namespace ed {

AcDbDatabase* workingDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

bool& answerOutOfRange() {
    // One flag for all callers, handed out by reference so that it can be read and lowered again;
    // the answer functions only ever raise it.
    static bool refused = false;
    return refused;
}

namespace {
bool refuseOutOfRange() {
    // The message appears only when the flag goes up, so further refusals stay silent while it is
    // still raised. The result is false so that callers can return it directly.
    if (!answerOutOfRange()) session().noteError(L"Value out of range.\n");
    answerOutOfRange() = true;
    return false;
}
} // namespace

bool answerPoint(const Token& t, AcGePoint3d& ucs) {
    AcGePoint3d p;
    if (t.kind == Token::Kind::Point || t.kind == Token::Kind::TanPick) {
        p = t.point;
        if (!pointInRange(p)) return refuseOutOfRange();
    } else if (t.kind != Token::Kind::Text) {
        return false;
    } else {
        // Typed text is read with the last point at hand, and the status separates text that is no
        // point from a point that lies too far out; only the latter raises the flag.
        const PointText read = readPoint(t.text, lastPointUcs(), p);
        if (read == PointText::OutOfRange) return refuseOutOfRange();
        if (read != PointText::Point) return false;
    }
    ucs = p;
    // Only an accepted point becomes the new last point, so a refused answer does not shift the
    // base for the next one.
    setLastPointUcs(ucs);
    return true;
}

bool answerReal(const Token& t, double& v) {
    double d = 0;
    if (t.kind == Token::Kind::Real)
        d = t.real;
    else if (t.kind == Token::Kind::Int)
        d = static_cast<double>(t.ival);
    else if (t.kind != Token::Kind::Text || !parseReal(t.text, d))
        return false;
    // Whole numbers and typed text pass the same range test as reals, and v is not written until
    // it succeeds.
    if (!valueInRange(d)) return refuseOutOfRange();
    v = d;
    return true;
}

bool answerInt(const Token& t, long& v) {
    if (t.kind == Token::Kind::Int) {
        v = static_cast<long>(t.ival);
        return true;
    }
    return t.kind == Token::Kind::Text && parseInt(t.text, v);
}

std::wstring answerWord(const Token& t) {
    if (t.kind != Token::Kind::Text) return {};
    std::wstring u = upper(t.text);
    // Strips leading marks in any number and mix, so "_.line" becomes "LINE". A text of marks
    // alone ends up empty, just like a token that is not text.
    while (!u.empty() && (u[0] == L'_' || u[0] == L'.'))
        u.erase(0, 1);
    return u;
}

bool isKeyword(const std::wstring& word, const wchar_t* abbrev, const wchar_t* full) {
    std::wstring f = full, a = abbrev;
    if (word.empty() || word.size() > f.size()) return false;
    // The abbreviation sets only the least length; the letters are compared with the full word.
    // With U and UNDO, "UN" matches, while "UX" and "UNDOS" do not. Both sides must be in the same
    // case.
    return word.size() >= a.size() && f.compare(0, word.size(), word) == 0;
}

// Takes ownership of ent in every case: it is deleted on failure and belongs to the database on
// success. Since it is also closed then, the caller must go on with the returned id and not the
// pointer.
AcDbObjectId appendEntity(AcDbEntity* ent) {
    AcDbDatabase* db = workingDb();
    if (!db || !ent) {
        delete ent;
        return {};
    }
    // Gives the entity the drawing's current layer, colour and linetype before it is added.
    ent->setDatabaseDefaults(db);
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        delete ent;
        return {};
    }
    AcDbObjectId id;
    Acad::ErrorStatus es = space->appendAcDbEntity(id, ent);
    space->close();
    if (es != Acad::eOk) {
        delete ent;
        return {};
    }
    ent->close();
    return id;
}

bool finiteAround(const AcGePoint3d& centre, double radius) {
    // A finite centre and radius can still overflow together: 1e308 + 1e308 is infinite in a
    // double. NaN fails the same test.
    for (double v : {centre.x, centre.y, centre.z})
        if (!std::isfinite(v - radius) || !std::isfinite(v + radius)) return false;
    return std::isfinite(radius);
}

bool eraseEntity(const AcDbObjectId& id, bool erase) {
    AcDbObject* obj = nullptr;
    // Restoring has to open an object that is already erased, so erased objects are admitted
    // exactly when erase is false.
    if (acdbOpenObject(obj, id, AcDb::kForWrite, !erase) != Acad::eOk) return false;
    bool ok = obj->erase(erase) == Acad::eOk;
    obj->close();
    return ok;
}

Acad::ErrorStatus openMadeForWrite(AcDbEntity*& ent, const AcDbObjectId& id) {
    ent = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
    // Success leaves here too. Only a locked layer is worked around; if a later step to unlock it
    // fails, the caller still gets this first status.
    if (es != Acad::eOnLockedLayer) return es;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return es;
    const AcDbObjectId layerId = ent->layerId();
    ent->close();
    ent = nullptr;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForWrite) != Acad::eOk) return es;
    AcDbDatabase* db = layer->database();
    // Recording is paused so that the brief unlocking leaves no undo step, and is resumed only if
    // it was on before.
    const bool recording = db && db->undoRecording();
    if (recording) db->disableUndoRecording(true);
    layer->setIsLocked(false);
    es = acdbOpenObject(ent, id, AcDb::kForWrite);
    if (es != Acad::eOk) ent = nullptr;
    // Locked again whether or not the open succeeded. The lock matters when an entity is being
    // opened, so ent stays open for write and the caller must close it.
    layer->setIsLocked(true);
    layer->close();
    if (recording) db->disableUndoRecording(false);
    return es;
}

// --- selection answers ------------------------------------------------------------

std::wstring SelectionCollector::prompt() const {
    switch (m_shape) {
    case Shape::Window:
    case Shape::Crossing:
    case Shape::Box:
        return m_points.empty() ? L"\nSpecify first corner: " : L"\nSpecify opposite corner: ";
    case Shape::WindowPolygon:
    case Shape::CrossingPolygon:
        return m_points.empty() ? L"\nFirst polygon point: " : L"\nSpecify endpoint of line or [Undo]: ";
    case Shape::Fence:
        return m_points.empty() ? L"\nFirst fence point: " : L"\nSpecify endpoint of line or [Undo]: ";
    case Shape::None:
        break;
    }
    return m_removing ? L"\nRemove objects: " : L"\nSelect objects: ";
}

// The set keeps the order in which entities came; a look-up set beside it
// keeps a selection of a whole large drawing (ALL) linear.
void SelectionCollector::add(const std::vector<AcDbObjectId>& found) {
    // In remove mode every way of selecting takes entities out instead, so the callers of add need
    // not know the mode.
    if (m_removing) {
        remove(found);
        return;
    }
    for (const auto& id : found)
        if (m_has.insert(id).second) m_ids.push_back(id);
}

void SelectionCollector::remove(const std::vector<AcDbObjectId>& ids) {
    std::unordered_set<AcDbObjectId> gone;
    // Only ids that were really in the set are gathered, and the ordered list is then cleaned in a
    // single pass.
    for (const auto& id : ids)
        if (m_has.erase(id) > 0) gone.insert(id);
    if (!gone.empty()) std::erase_if(m_ids, [&](const AcDbObjectId& id) { return gone.count(id) > 0; });
}

SelectionCollector::State SelectionCollector::feed(const Token& t) {
    if (t.kind == Token::Kind::Cancel) return State::Cancelled;
    if (m_inList) {
        // "(entity point)": the entity counts, the point is its pick point.
        if (t.kind == Token::Kind::EName && !m_listHasEntity) {
            AcDbObjectId id;
            ads_name n = {t.name[0], t.name[1]};
            if (acdbGetObjectId(id, n) == Acad::eOk) add({id});
            // Set even if the name led to no entity, so a second name in the same list is not
            // taken in its place.
            m_listHasEntity = true;
        } else if (t.kind == Token::Kind::ListEnd) {
            m_inList = false;
        }
        return State::More;
    }
    // A shape being drawn gets the token first, so Enter closes a polygon there instead of ending
    // the whole selection.
    if (m_shape != Shape::None) return feedShape(t);
    switch (t.kind) {
    case Token::Kind::Enter:
        return State::Done;
    case Token::Kind::ListBegin:
        m_inList = true;
        m_listHasEntity = false;
        return State::More;
    case Token::Kind::EName: {
        AcDbObjectId id;
        ads_name n = {t.name[0], t.name[1]};
        if (acdbGetObjectId(id, n) == Acad::eOk && !id.isNull()) add({id});
        return State::More;
    }
    case Token::Kind::SelSet: {
        ads_name n = {t.name[0], t.name[1]};
        if (auto* set = selectionSet(n)) add(*set);
        return State::More;
    }
    default:
        break;
    }
    std::wstring w = answerWord(t);
    if (w == L"ALL") {
        add(selectAll());
    } else if (w == L"L" || w == L"LAST") {
        add(selectLast());
    } else if (w == L"P" || w == L"PREVIOUS") {
        add(previousSelection());
    } else if (w == L"R" || w == L"REMOVE") {
        m_removing = true;
    } else if (w == L"A" || w == L"ADD") {
        m_removing = false;
    } else if (w == L"W" || w == L"WINDOW") {
        m_shape = Shape::Window;
    } else if (w == L"C" || w == L"CROSSING") {
        m_shape = Shape::Crossing;
    } else if (w == L"BOX") {
        m_shape = Shape::Box;
    } else if (w == L"WP" || w == L"WPOLYGON") {
        m_shape = Shape::WindowPolygon;
    } else if (w == L"CP" || w == L"CPOLYGON") {
        m_shape = Shape::CrossingPolygon;
    } else if (w == L"F" || w == L"FENCE") {
        m_shape = Shape::Fence;
    } else {
        AcGePoint3d p;
        // Picked points arrive here as well, since answerWord gives an empty word for them. Text
        // that is no option gets its chance as a typed point.
        if (!answerPoint(t, p)) {
            if (!answerOutOfRange()) session().noteError(L"*Invalid selection*\n");
            return State::More;
        }
        AcDbObjectId id = pickEntity(currentUcs().toWcs(p));
        if (id.isNull())
            session().output(L"*Invalid selection*\n");
        else
            add({id});
    }
    return State::More;
}

SelectionCollector::State SelectionCollector::feedShape(const Token& t) {
    const bool corners = m_shape == Shape::Window || m_shape == Shape::Crossing || m_shape == Shape::Box;
    const bool fence = m_shape == Shape::Fence;
    // Leaves shape mode before adding. The count is of what the shape found, so 5 entities of
    // which 3 were already selected still print as 5.
    auto finish = [&](std::vector<AcDbObjectId> found) {
        m_shape = Shape::None;
        m_points.clear();
        add(found);
        session().output(std::to_wstring(found.size()) + L" found\n");
        return State::More;
    };
    if (!corners && !m_points.empty()) {
        if (t.kind == Token::Kind::Enter) {
            // The polygon or fence is drawn: its points in the world.
            const Ucs ucs = currentUcs();
            std::vector<AcGePoint3d> wcs;
            for (const AcGePoint3d& p : m_points)
                wcs.push_back(ucs.toWcs(p));
            if (fence) return finish(selectByFence(wcs));
            return finish(selectByPolygon(wcs, m_shape == Shape::CrossingPolygon));
        }
        if (isKeyword(answerWord(t), L"U", L"UNDO")) {
            // There is at least one point here; taking back the only one returns to the first
            // prompt.
            m_points.pop_back();
            return State::More;
        }
    }
    AcGePoint3d p;
    if (!answerPoint(t, p)) {
        // Enter before a polygon or fence has a point ends the shape empty.
        if (!corners && t.kind == Token::Kind::Enter) return finish({});
        if (!answerOutOfRange()) session().noteError(L"Invalid point.\n");
        return State::More;
    }
    m_points.push_back(p);
    if (!corners || m_points.size() < 2) return State::More;
    const Ucs ucs = currentUcs();
    const AcGePoint3d a = ucs.toWcs(m_points[0]), b = ucs.toWcs(m_points[1]);
    ads_point p1 = {a.x, a.y, a.z}, p2 = {b.x, b.y, b.z};
    // A box drawn from right to left (on the view, plan to the world) is a
    // crossing, from left to right a window.
    const bool crossing = m_shape == Shape::Crossing || (m_shape == Shape::Box && b.x < a.x);
    return finish(selectByWindow(p1, p2, crossing));
}

// --- view ------------------------------------------------------------------------------

namespace {
std::map<const AcDbDatabase*, std::vector<std::pair<AcGePoint3d, double>>>& viewStacks() {
    static std::map<const AcDbDatabase*, std::vector<std::pair<AcGePoint3d, double>>> s;
    return s;
}
} // namespace

void setView(const AcGePoint3d& center, double height) {
    SysVars& sv = SysVars::instance();
    auto& stack = viewStacks()[workingDb()];
    // The view being left is saved before it is overwritten, and beyond ten the oldest goes.
    stack.emplace_back(sv.point(L"VIEWCTR"), sv.real(L"VIEWSIZE"));
    if (stack.size() > 10) stack.erase(stack.begin());
    // Written as a negation so that NaN fails as well as zero and negative heights; all of them,
    // and infinity, become 1.
    if (!(height > 0) || !std::isfinite(height)) height = 1;
    sv.setPoint(L"VIEWCTR", center);
    sv.setReal(L"VIEWSIZE", height);
}

bool previousView() {
    auto& stack = viewStacks()[workingDb()];
    if (stack.empty()) return false;
    // Copied out before the pop. The view is set directly and not through setView, so repeated
    // calls keep walking back.
    auto [c, h] = stack.back();
    stack.pop_back();
    SysVars& sv = SysVars::instance();
    sv.setPoint(L"VIEWCTR", c);
    sv.setReal(L"VIEWSIZE", h);
    return true;
}

void installUndoViewHooks() {
    // The view of the current document's drawing: centre, height, direction.
    auto current = [](const AcDbDatabase* db) {
        // The view variables describe the current document, so a database belonging to another one
        // gets an empty record and is never given a view.
        AcApDocument* doc = acDocManager->curDocument();
        return db && doc && doc->database() == db;
    };
    cvdb::UndoViewHooks hooks;
    hooks.take = [current](const AcDbDatabase* db) {
        if (!current(db)) return std::vector<double>();
        SysVars& sv = SysVars::instance();
        const AcGePoint3d c = sv.point(L"VIEWCTR");
        const AcGePoint3d d = sv.point(L"VIEWDIR");
        return std::vector<double>{c.x, c.y, c.z, sv.real(L"VIEWSIZE"), d.x, d.y, d.z};
    };
    hooks.give = [current](AcDbDatabase* db, const std::vector<double>& v) {
        // Seven numbers in the order take wrote them: centre, height, direction. An empty record
        // from take is passed over here.
        if (!current(db) || v.size() != 7) return;
        SysVars& sv = SysVars::instance();
        sv.setPoint(L"VIEWCTR", AcGePoint3d(v[0], v[1], v[2]));
        sv.setReal(L"VIEWSIZE", v[3]);
        sv.setPoint(L"VIEWDIR", AcGePoint3d(v[4], v[5], v[6]));
    };
    cvdb::setUndoViewHooks(std::move(hooks));
}

bool drawingExtents(AcGePoint3d& mn, AcGePoint3d& mx) {
    AcDbExtents all;
    bool any = false;
    // The extents are those of what the drawing shows: an invisible entity
    // or attribute definition and what lies on a frozen layer add nothing;
    // a layer that is only off counts, as on the host.
    std::unordered_map<AcDbObjectId, bool> frozen;
    // Remembers the answer for each layer, so a layer's record is opened once however many
    // entities lie on it. A layer that cannot be opened counts as not frozen.
    auto onFrozenLayer = [&frozen](const AcDbEntity* ent) {
        const AcDbObjectId layer = ent->layerId();
        auto it = frozen.find(layer);
        if (it != frozen.end()) return it->second;
        bool isFrozen = false;
        AcDbLayerTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, layer, AcDb::kForRead) == Acad::eOk) {
            isFrozen = rec->isFrozen();
            rec->close();
        }
        frozen.emplace(layer, isFrozen);
        return isFrozen;
    };
    for (const auto& id : currentSpaceEntities()) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        const auto* def = AcDbAttributeDefinition::cast(ent);
        if (ent->visibility() == AcDb::kInvisible || (def && def->isInvisible()) || onFrozenLayer(ent)) {
            ent->close();
            continue;
        }
        AcDbExtents e;
        if (ent->getGeomExtents(e) == Acad::eOk && !e.isEmpty()) {
            all.addExt(e);
            any = true;
        }
        ent->close();
    }
    // With nothing to measure, mn and mx stay as the caller had them.
    if (!any) return false;
    mn = all.minPoint();
    mx = all.maxPoint();
    return true;
}

std::vector<GrVector>& transientGraphics() {
    static std::map<const AcApDocument*, std::vector<GrVector>> perDoc;
    // The list is created empty on a document's first use, and adding lists for other documents
    // does not move it, as std::map keeps its elements in place.
    return perDoc[acDocManager->curDocument()];
}

} // namespace ed
