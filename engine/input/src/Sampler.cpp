/*
 * Runs interactive drags: moving, rotating and trimming entities, and drawing rubber bands. A
 * sampler's Drag takes its geometry from the recorded points and calls Sampler::Drag, which builds
 * a selection set, makes the sampler active and hands control to acedDragGen. That calls
 * SamplerDragCallback on cursor movement, and the callback asks the active sampler's
 * CursorToTransform for a matrix. Movers fill the matrix and return RTNORM; rubber bands and
 * trimming do their own work and return RTNONE. Recorded points are in world coordinates, while
 * the cursor arrives in user coordinates. The flag m_drawn tells whether a band is on the screen
 * and has to be erased.
 */
#include "engine/input/Sampler.h"

#include <cmath>
#include <unordered_map>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/PiecePick.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigEntity.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"

namespace {

using AcGe::kPi;

AcGePoint3d ToWcs(const AcGePoint3d& ucs) {
    const ads_point p = {ucs.x, ucs.y, ucs.z};
    // The result starts as the input, so a conversion that fails gives the coordinates back
    // unchanged.
    ads_point q = {ucs.x, ucs.y, ucs.z};
    acdbUcs2Wcs(p, q, false);
    return AcGePoint3d(q[0], q[1], q[2]);
}

AcGePoint3d ToUcs(const AcGePoint3d& wcs) {
    const ads_point p = {wcs.x, wcs.y, wcs.z};
    ads_point q = {wcs.x, wcs.y, wcs.z};
    acdbWcs2Ucs(p, q, false);
    return AcGePoint3d(q[0], q[1], q[2]);
}

// The UCS X axis in world coordinates.
AcGeVector3d UcsXAxis() {
    const ads_point p = {1, 0, 0};
    ads_point q = {1, 0, 0};
    // The last argument marks a direction rather than a point, so the position of the UCS origin
    // does not enter into it.
    acdbUcs2Wcs(p, q, true);
    return AcGeVector3d(q[0], q[1], q[2]);
}

AcGeVector3d UcsNormal() {
    AcadDb* db = TheAcadDb();
    return db ? db->GetUcsNormal() : AcGeVector3d::kZAxis;
}

// A variable that cannot be read, or that has an unexpected type, counts as ortho off.
bool OrthoOn() {
    resbuf rb{};
    return acedGetVar(L"ORTHOMODE", &rb) == RTNORM && rb.restype == RTSHORT && rb.resval.rint != 0;
}

void Draw(const AcGePoint3d& from, const AcGePoint3d& to, int color, int highlight) {
    const ads_point a = {from.x, from.y, from.z};
    const ads_point b = {to.x, to.y, to.z};
    acedGrDraw(a, b, color, highlight);
}

// Exclusive-or ink: drawing the same line again erases it.
void XorDraw(const AcGePoint3d& from, const AcGePoint3d& to, int highlight) {
    Draw(from, to, -1, highlight);
}

// With back false it goes from user to display coordinates, with back true the other way. If the
// conversion fails, the point is returned as it came.
AcGePoint3d UcsToDisplay(const AcGePoint3d& ucs, bool back) {
    resbuf from{}, to{};
    from.restype = to.restype = RTSHORT;
    from.resval.rint = back ? AC_DCS : AC_UCS;
    to.resval.rint = back ? AC_UCS : AC_DCS;
    const ads_point p = {ucs.x, ucs.y, ucs.z};
    ads_point q = {ucs.x, ucs.y, ucs.z};
    if (acedTrans(p, &from, &to, 0, q) != RTNORM) return ucs;
    return AcGePoint3d(q[0], q[1], q[2]);
}

// The first point of the record in user coordinates, the origin without one.
AcGePoint3d FirstUcsPoint(const InputData* input) {
    if (!input || !input->m_points || input->m_points->length() == 0) return AcGePoint3d::kOrigin;
    return ToUcs((*input->m_points)[0]);
}

// A missing record or point array counts as no points, so callers can test the number without
// checking pointers first.
int SampledPointCount(const InputData* input) {
    return input && input->m_points ? input->m_points->length() : 0;
}

// The angle between two vectors about the normal; 0 when one is zero.
double AngleAbout(const AcGeVector3d& from, const AcGeVector3d& to, const AcGeVector3d& normal) {
    if (from.isZeroLength() || to.isZeroLength()) return 0.0;
    // The normal gives the angle its direction: it runs from 0 up to a full turn, counterclockwise
    // as seen against the normal.
    return from.angleTo(to, normal);
}

// Whether the layer is locked; layers are looked up once per drag.
class LockedLayers {
public:
    bool IsLocked(const AcDbObjectId& layer) {
        auto it = m_known.find(layer.asOldId());
        if (it != m_known.end()) return it->second;
        bool locked = false;
        AcDbLayerTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, layer, AcDb::kForRead) == Acad::eOk) {
            locked = rec->isLocked();
            rec->close();
        }
        // A layer that could not be opened is remembered as unlocked, so its entities take part in
        // the drag.
        m_known.emplace(layer.asOldId(), locked);
        return locked;
    }

private:
    std::unordered_map<decltype(AcDbObjectId().asOldId()), bool> m_known;
};

} // namespace

// --- Sampler ---------------------------------------------------------------

Sampler::Sampler(std::int32_t pointMarkers) : m_pointMarkers(pointMarkers) {}

Sampler::~Sampler() {
    // A later picking action must not read the prompt of a sampler that is gone.
    CommandDispatcher::ForgetSampler(this);
}

int Sampler::UsesPlainPoint() {
    return m_plainPoint;
}

// Has to come before Drag, which reads the record, the keywords and the prompt.
void Sampler::SetInput(InputData* input, const wchar_t* keywords, const wchar_t* prompt) {
    m_input = input;
    m_keywords = keywords;
    m_prompt = prompt;
}

void Sampler::MakeActive() {
    AcApdrafterDocManagerReactor* docs = AcApdrafterDocManagerReactor::Instance();
    CommandDispatcher* dispatcher = docs ? docs->GetCurrentDispatcher() : nullptr;
    // With no dispatcher there is nowhere to register. The callback, which looks in the same
    // place, then returns RTNONE.
    if (!dispatcher) return;
    dispatcher->SetActiveSampler(this);
}

// Sets m_drawn as well, so a rubber band must test that flag and erase its old lines before
// calling this.
void Sampler::TrackCursor(const AcGePoint3d& ucsCursor) {
    m_cursorPoint = ToWcs(ucsCursor);
    m_cursorGiven = true;
    m_drawn = 1;
}

// The plain sampler only follows the cursor. RTNONE tells the callback to leave the matrix alone.
int Sampler::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d&) {
    TrackCursor(ucsCursor);
    return RTNONE;
}

void Sampler::Undraw() {
    m_drawn = 0;
}

// Returns the status of acedDragGen, or RTERROR when the selection set cannot be built.
int Sampler::Drag() {
    m_cursorGiven = false;
    AcadDb* db = TheAcadDb();
    ads_name ss = {0, 0};
    bool haveSet = false;
    // The set and the dummy line go on every path out.
    auto finish = [&](int status) {
        if (haveSet) acedSSFree(ss);
        if (db) db->EraseDummyLine();
        return status;
    };
    // With two null names the call creates a new empty set. Only from here on is there a set for
    // finish to free.
    if (acedSSAdd(nullptr, nullptr, ss) != RTNORM) return finish(RTERROR);
    haveSet = true;

    int added = 0;
    if (m_dragEntities && m_input && m_input->m_ids && m_input->m_ids->length() > 0) {
        const AcDbObjectIdArray& ids = *m_input->m_ids;
        const int count = ids.length();
        CvAcadDbConfig* config = TheConfigMgr();
        int n = config ? config->GetMaxSamplerEntities() : 0;
        // A limit of zero or below, or one not under the number of ids, means all of them. With a
        // limit of 100 and 250 ids the first 100 are looked at, and those on locked layers use up
        // the limit too.
        if (n <= 0 || n >= count) n = count;
        LockedLayers layers;
        int skipped = 0;
        for (int i = 0; i < n; ++i) {
            const AcDbObjectId id = ids[i];
            AcDbEntity* ent = nullptr;
            // An entity that cannot be opened skips the layer test but still goes on to be added
            // by name.
            if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
                const AcDbObjectId layer = ent->layerId();
                ent->close();
                if (layers.IsLocked(layer)) {
                    ++skipped;
                    continue;
                }
            }
            ads_name name = {0, 0};
            // A single id without a name ends the whole drag, before anything has been shown.
            if (acdbGetAdsName(name, id) != Acad::eOk) return finish(RTERROR);
            if (acedSSAdd(name, ss, ss) != RTNORM) return finish(RTERROR);
            ++added;
        }
        ReportLockedLayerEntities(skipped);
    }
    // This is also the case when all the entities looked at are on locked layers.
    if (added == 0) {
        // Nothing of the record to show: the invisible dummy line carries the drag.
        const AcDbObjectId dummy = db ? db->CreateDummyLine() : AcDbObjectId();
        ads_name name = {0, 0};
        if (dummy.isNull() || acdbGetAdsName(name, dummy) != Acad::eOk) return finish(RTERROR);
        if (acedSSAdd(name, ss, ss) != RTNORM) return finish(RTERROR);
    }

    // Must come before acedDragGen, because the callback has no argument that carries the sampler
    // and finds it through the dispatcher.
    MakeActive();
    // These settings hold only for the next input call, so no other request for input may come
    // between this and acedDragGen.
    acedInitGet(m_otherInput ? RSG_OTHER : 0, m_keywords);
    acutPrintf(L"\n");
    if (m_pointMarkers) DrawPointMarkers(true);
    ads_point result = {0, 0, 0};
    const int status = acedDragGen(ss, m_prompt, 0, SamplerDragCallback, result);
    if (m_pointMarkers) DrawPointMarkers(false);
    finish(status);
    // When acedDragGen returns, the lines of the last cursor position are still on the screen;
    // this is where a band takes them away.
    Undraw();
    return status;
}

void Sampler::DrawPointMarkers(bool draw) {
    if (!m_input || !m_input->m_points) return;
    resbuf rb{};
    double viewSize = 0.0;
    if (acedGetVar(L"VIEWSIZE", &rb) == RTNORM && rb.restype == RTREAL) viewSize = rb.resval.rreal;
    // Ties the crosses to the height of the view so they look the same size at any zoom. A view
    // 400 units high gives h = 2, so a cross 4 units wide.
    const double h = viewSize / 200.0;
    const int color = draw ? 1 : 0;
    for (const AcGePoint3d& wcs : *m_input->m_points) {
        const AcGePoint3d p = ToUcs(wcs);
        Draw(AcGePoint3d(p.x + h, p.y + h, p.z), AcGePoint3d(p.x - h, p.y - h, p.z), color, 0);
        Draw(AcGePoint3d(p.x - h, p.y + h, p.z), AcGePoint3d(p.x + h, p.y - h, p.z), color, 0);
    }
}

// Takes the reference in user coordinates and gives the result in world coordinates. The starting
// point is the last tracked cursor, not the value already in out, so TrackCursor has to run first.
void Sampler::ConstrainPoint(AcGePoint3d& out, const AcGePoint3d& reference) {
    AcGePoint3d p = ToUcs(m_cursorPoint);
    const AcGePoint3d& r = reference;
    const char option = m_input ? m_input->m_option : '0';
    const double v = m_input ? m_input->m_optionValue : 0.0;
    switch (option) {
    case 'X':
    case 'x':
        p.x = v;
        p.z = r.z;
        break;
    case 'Y':
    case 'y':
        p.y = v;
        p.z = r.z;
        break;
    // Keeps the cursor's direction from the reference but sets the distance to v. With the
    // reference at the origin, the cursor at (3, 4) and v = 10, the result is (6, 8).
    case 'l': {
        if (OrthoOn()) {
            // GetOrthoPoint is given world points here, hence the conversion there and back.
            if (AcadDb* db = TheAcadDb()) p = ToUcs(db->GetOrthoPoint(ToWcs(r), ToWcs(p)));
        }
        p.z = r.z;
        double angle = std::atan2(p.y - r.y, p.x - r.x);
        if (angle < 0.0) angle += 2.0 * kPi;
        p = AcGePoint3d(r.x + v * std::cos(angle), r.y + v * std::sin(angle), r.z);
        break;
    }
    // Drops the cursor onto the line through the reference at angle v, in radians. With the
    // reference at the origin, v = 0 and the cursor at (3, 4), the length 5 times the cosine 0.6
    // gives (3, 0). Behind the reference the cosine is negative, so the line runs both ways.
    case 'w': {
        const AcGeVector3d d(std::cos(v), std::sin(v), 0.0);
        const AcGeVector3d toPoint = p - r;
        // A cursor exactly on the reference has no direction to measure, so the point stays where
        // it is.
        if (!toPoint.isZeroLength()) p = r + d * (toPoint.length() * std::cos(d.angleTo(toPoint)));
        break;
    }
    // Any other option, '0' among them, leaves the cursor point unconstrained.
    default:
        break;
    }
    out = ToWcs(p);
}

// Looks the sampler up on each call and does nothing when none is active.
int SamplerDragCallback(ads_point cursor, ads_matrix matrix) {
    AcApdrafterDocManagerReactor* docs = AcApdrafterDocManagerReactor::Instance();
    CommandDispatcher* dispatcher = docs ? docs->GetCurrentDispatcher() : nullptr;
    Sampler* sampler = dispatcher ? dispatcher->GetActiveSampler() : nullptr;
    if (!sampler || !cursor) return RTNONE;
    AcGeMatrix3d xform;
    const int status = sampler->CursorToTransform(AcGePoint3d(cursor[0], cursor[1], cursor[2]), xform);
    // The matrix is written only on RTNORM; with another status it keeps the values it came with.
    if (status == RTNORM && matrix) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                matrix[i][j] = xform.entry[i][j];
    }
    return status;
}

// --- moving and rotating ---------------------------------------------------

SamplerMoveEntities::SamplerMoveEntities() : Sampler(0) {
    m_plainPoint = 0;
}

int SamplerMoveEntities::Drag() {
    // Without a recorded point the base point keeps its earlier value.
    if (SampledPointCount(m_input) > 0) m_basePoint = (*m_input->m_points)[0];
    return Sampler::Drag();
}

int SamplerMoveEntities::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) {
    TrackCursor(ucsCursor);
    AcGePoint3d p = m_cursorPoint;
    // m_basePoint is a world point, while ConstrainPoint wants its reference in user coordinates.
    if (m_input && m_input->m_option != '0') ConstrainPoint(p, ToUcs(m_basePoint));
    // The shift is measured from the base point: a base at (10, 0, 0) and a cursor at (15, 5, 0)
    // move the entities by (5, 5, 0).
    xform = AcGeMatrix3d::translation(p - m_basePoint);
    return RTNORM;
}

SamplerMoveRotEntities::SamplerMoveRotEntities() : Sampler(0) {
    m_plainPoint = 0;
}

int SamplerMoveRotEntities::Drag() {
    // The first point is where the entities are taken from, the second where they go and what they
    // then turn about. Only a record with exactly two points sets this up.
    if (SampledPointCount(m_input) == 2) {
        const AcGePoint3d first = (*m_input->m_points)[0];
        m_pivot = (*m_input->m_points)[1];
        m_baseTransform = AcGeMatrix3d::translation(m_pivot - first);
    }
    return Sampler::Drag();
}

int SamplerMoveRotEntities::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) {
    TrackCursor(ucsCursor);
    const AcGeVector3d n = UcsNormal();
    // The angle of the cursor's direction in the UCS, as the drop measures it.
    AcGeVector3d reference = UcsXAxis();
    // The cursor is brought into the plane through the pivot parallel to the UCS, so height
    // differences do not affect the angle.
    AcGePoint3d p = AcGePlane(m_pivot, n).closestPointTo(m_cursorPoint);
    if (OrthoOn()) {
        reference = UcsXAxis();
        if (AcadDb* db = TheAcadDb()) p = db->GetOrthoPoint(m_pivot, p, reference);
    }
    const double angle = AngleAbout(reference, p - m_pivot, n);
    // The right-hand matrix acts first: the entities are moved to the pivot and then turned about
    // it. In the other order the move would not end at the pivot. A cursor on the pivot gives
    // angle 0, so only the move remains.
    xform = AcGeMatrix3d::rotation(angle, n, m_pivot) * m_baseTransform;
    return RTNORM;
}

SamplerMoveRotSym::SamplerMoveRotSym() = default;

int SamplerMoveRotSym::Drag() {
    // One point is enough, because the symbol waits at a known place, (-1000, -1000, 0). A pivot
    // at (50, 20, 0) gives a shift of (1050, 1020, 0), which brings the symbol exactly there.
    if (SampledPointCount(m_input) == 1) {
        m_pivot = (*m_input->m_points)[0];
        m_baseTransform =
            AcGeMatrix3d::translation(AcGeVector3d(m_pivot.x + 1000.0, m_pivot.y + 1000.0, m_pivot.z));
    }
    return Sampler::Drag();
}

SamplerMoveSym::SamplerMoveSym() : Sampler(0) {
    m_plainPoint = 0;
}

int SamplerMoveSym::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) {
    TrackCursor(ucsCursor);
    AcGePoint3d p = m_cursorPoint;
    if (m_input && m_input->m_option != '0') {
        AcadDb* db = TheAcadDb();
        // There is no base point to measure from, so a typed option refers to the drawing's last
        // point, or to the origin without a drawing.
        ConstrainPoint(p, db ? db->GetLastPoint() : AcGePoint3d::kOrigin);
    }
    // The symbol waits at (-1000, -1000, 0); this carries it to the cursor.
    xform = AcGeMatrix3d::translation(AcGeVector3d(p.x + 1000.0, p.y + 1000.0, 0.0));
    return RTNORM;
}

SamplerRotateEntities::SamplerRotateEntities() : Sampler(0) {
    m_plainPoint = 0;
}

int SamplerRotateEntities::Drag() {
    if (SampledPointCount(m_input) == 2) {
        m_center = (*m_input->m_points)[0];
        // Only the part of the second point that lies in the plane through the centre counts.
        // Directly above the centre, or on it, the reference has zero length; the angle is then 0
        // and ortho is skipped.
        m_reference = AcGePlane(m_center, UcsNormal()).closestPointTo((*m_input->m_points)[1]) - m_center;
    }
    return Sampler::Drag();
}

int SamplerRotateEntities::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d& xform) {
    TrackCursor(ucsCursor);
    const AcGeVector3d n = UcsNormal();
    AcGePoint3d p = AcGePlane(m_center, n).closestPointTo(m_cursorPoint);
    if (OrthoOn() && !m_reference.isZeroLength()) {
        // Hold the cursor direction to the UCS axes as seen from the centre.
        // A reference along an axis (within rounding) is that axis itself.
        double x = AngleAbout(m_reference, UcsXAxis(), n);
        // Takes off quarter turns until the reference meets the next UCS axis. A reference at 30
        // degrees is 330 degrees short of the X axis; three quarter turns less leave 60, which
        // turns it onto the Y axis. The small tolerance catches an angle that rounding left just
        // under a quarter turn, which would otherwise lead to the wrong axis.
        while (x >= kPi / 2.0 - 1e-9)
            x -= kPi / 2.0;
        AcGeVector3d direction = m_reference;
        direction.rotateBy(x, n);
        if (AcadDb* db = TheAcadDb()) p = db->GetOrthoPoint(m_center, p, direction);
    }
    xform = AcGeMatrix3d::rotation(AngleAbout(m_reference, p - m_center, n), n, m_center);
    return RTNORM;
}

// --- rubber bands ------------------------------------------------------------

SamplerSelectPoly::SamplerSelectPoly() : Sampler(0) {
    m_plainPoint = 0;
}

SamplerSelectPoly::~SamplerSelectPoly() {
    FreeChain();
}

void SamplerSelectPoly::FreeChain() {
    // acutRelRb releases the whole linked list from its head. m_last only points into that list
    // and must not be released itself.
    if (m_first) acutRelRb(m_first);
    m_first = m_last = nullptr;
}

// Joins neighbouring vertices without closing the polygon. Drag calls it to draw the edges, and
// Undraw calls it again on the same chain to erase them.
void SamplerSelectPoly::DrawEdges() {
    for (const resbuf* rb = m_first; rb && rb->rbnext; rb = rb->rbnext) {
        const resbuf* next = rb->rbnext;
        XorDraw(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], 0.0),
                AcGePoint3d(next->resval.rpoint[0], next->resval.rpoint[1], 0.0), 1);
    }
}

void SamplerSelectPoly::DrawClosingLines() {
    // Nothing to close before the first vertex exists.
    if (!m_first) return;
    const AcGePoint3d cursor(m_cursor.x, m_cursor.y, 0.0);
    // With a single vertex both lines would be the same, and drawing it twice in exclusive-or ink
    // would make it vanish. So it is drawn once.
    if (m_first != m_last)
        XorDraw(AcGePoint3d(m_first->resval.rpoint[0], m_first->resval.rpoint[1], 0.0), cursor, 1);
    XorDraw(AcGePoint3d(m_last->resval.rpoint[0], m_last->resval.rpoint[1], 0.0), cursor, 1);
}

int SamplerSelectPoly::Drag() {
    // A sampler may be dragged again, so the vertices of an earlier drag are released before the
    // chain is rebuilt from the record.
    FreeChain();
    if (m_input && m_input->m_points) {
        for (const AcGePoint3d& wcs : *m_input->m_points) {
            const AcGePoint3d p = ToUcs(wcs);
            resbuf* rb = acutNewRb(RTPOINT);
            // If memory runs out, the vertices gathered so far stay linked and the drag goes on
            // with them.
            if (!rb) break;
            rb->resval.rpoint[0] = p.x;
            rb->resval.rpoint[1] = p.y;
            rb->resval.rpoint[2] = 0.0;
            if (m_last)
                m_last->rbnext = rb;
            else
                m_first = rb;
            m_last = rb;
        }
    }
    DrawEdges();
    m_edgesDrawn = m_first != nullptr;
    return Sampler::Drag();
}

int SamplerSelectPoly::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d&) {
    // The old lines are erased while m_cursor still holds the position they were drawn to. Moving
    // it first would draw new lines and leave the old ones standing.
    if (m_drawn) DrawClosingLines();
    TrackCursor(ucsCursor);
    m_cursor = ucsCursor;
    DrawClosingLines();
    return RTNONE;
}

void SamplerSelectPoly::Undraw() {
    if (m_drawn) DrawClosingLines();
    // The edges have a flag of their own because they are drawn before the first cursor movement,
    // when m_drawn may still be 0.
    if (m_edgesDrawn) DrawEdges();
    m_drawn = 0;
    m_edgesDrawn = false;
}

SamplerSelectRect::SamplerSelectRect() : Sampler(0) {
    m_plainPoint = 0;
}

void SamplerSelectRect::DrawRect() {
    for (int i = 0; i < 4; ++i)
        XorDraw(m_corners[i], m_corners[(i + 1) % 4], 1);
}

int SamplerSelectRect::Drag() {
    const AcGePoint3d first = FirstUcsPoint(m_input);
    // Corner 0 stays at the first point for the whole drag, corner 2 opposite it follows the
    // cursor, and the two between them are worked out on movement.
    for (AcGePoint3d& corner : m_corners)
        corner = first;
    return Sampler::Drag();
}

int SamplerSelectRect::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d&) {
    // Has to run before any corner changes, since only the same four lines erase the old
    // rectangle.
    if (m_drawn) DrawRect();
    TrackCursor(ucsCursor);
    m_corners[2] = ucsCursor;
    // Upright on the screen: the other two corners are found in display
    // coordinates.
    const AcGePoint3d a = UcsToDisplay(m_corners[0], false);
    const AcGePoint3d c = UcsToDisplay(m_corners[2], false);
    // Mixes the display coordinates of the two opposite corners: (1, 1) and (5, 4) give (5, 1)
    // here and (1, 4) for corner 3. The sides thus stay parallel to the screen even when the UCS
    // is turned.
    m_corners[1] = UcsToDisplay(AcGePoint3d(c.x, a.y, a.z), true);
    m_corners[3] = UcsToDisplay(AcGePoint3d(a.x, c.y, c.z), true);
    DrawRect();
    return RTNONE;
}

void SamplerSelectRect::Undraw() {
    // Without this test, exclusive-or ink would leave a rectangle on the screen where none was
    // drawn.
    if (!m_drawn) return;
    DrawRect();
    m_drawn = 0;
}

SamplerSimpleLine::SamplerSimpleLine() : Sampler(0) {
    m_plainPoint = 0;
}

int SamplerSimpleLine::Drag() {
    m_start = m_end = FirstUcsPoint(m_input);
    return Sampler::Drag();
}

int SamplerSimpleLine::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d&) {
    if (m_drawn) XorDraw(m_start, m_end, 0);
    TrackCursor(ucsCursor);
    // Only x and y follow the cursor; the height stays that of the start point, set in Drag.
    m_end.x = ucsCursor.x;
    m_end.y = ucsCursor.y;
    XorDraw(m_start, m_end, 0);
    return RTNONE;
}

void SamplerSimpleLine::Undraw() {
    if (!m_drawn) return;
    XorDraw(m_start, m_end, 0);
    m_drawn = 0;
}

// --- trimming ----------------------------------------------------------------

SamplerTrim::SamplerTrim() : Sampler(0) {
    m_plainPoint = 0;
}

// Needs a trim record with at least one point and exactly one entity. Unlike the moving samplers
// it reshapes the curve itself, so it has to hold the curve open during the drag and put its ends
// back on a cancel.
int SamplerTrim::Drag() {
    auto* record = dynamic_cast<InputDataTrim*>(m_input);
    if (!record || SampledPointCount(record) < 1 || !record->m_ids || record->m_ids->length() != 1)
        return RTERROR;
    // The last pick is read before the array is emptied, and then becomes its only point.
    const AcGePoint3d picked = record->m_points->last();
    record->m_points->setLogicalLength(0);
    record->m_points->append(picked);

    AcDbCurve* curve = nullptr;
    const Acad::ErrorStatus opened = acdbOpenObject(curve, (*record->m_ids)[0], AcDb::kForWrite);
    if (opened == Acad::eOnLockedLayer) ReportLockedLayerEntities(1);
    if (opened != Acad::eOk || !curve) return RTERROR;
    AcGePoint3d start, end;
    // A curve without two end points cannot be trimmed here; it is closed before the function
    // leaves.
    if (curve->getStartPoint(start) != Acad::eOk || curve->getEndPoint(end) != Acad::eOk) {
        curve->close();
        return RTERROR;
    }
    // The end nearer to the pick as the view shows them; on equal distances
    // the end.
    PiecePick nearer(picked);
    nearer.Offer(end);
    m_trimAtStart = nearer.Offer(start) ? 1 : 0;
    record->m_trimAtStart = m_trimAtStart;
    // The record gets a copy of the curve as it is before the drag changes it.
    record->SetTrimEntity(static_cast<AcDbEntity*>(curve->clone()));
    // The curve's state before the drag goes into the undo record while
    // recording is still on: undo after the command finds the original shape.
    curve->assertWriteEnabled();
    // The followers are filed here for the same reason as the curve: a few lines further on,
    // recording is off.
    JigEntity::RecordFollowersForUndo(curve);
    // The curve stays open for read during the drag, and CursorToTransform raises this to write
    // only while it moves the end.
    curve->downgradeOpen();
    m_curve = curve;

    AcDbDatabase* database = curve->database();
    if (database) database->disableUndoRecording(true);
    const int status = Sampler::Drag();
    // Back to what recording was before (the switch nests).
    if (database) database->disableUndoRecording(false);

    // After a cancel or an error both ends go back to the points read at the beginning. With any
    // other status the curve keeps the shape of the last cursor position.
    if ((status == RTCAN || status == RTERROR) && curve->upgradeOpen() == Acad::eOk) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve)) {
            proto->ExtendToPoint(curve, true, start);
            proto->ExtendToPoint(curve, false, end);
        }
    }
    curve->close();
    // The pointer is good only while the curve is open, so it is cleared as soon as the curve has
    // been closed.
    m_curve = nullptr;
    return status;
}

int SamplerTrim::CursorToTransform(const AcGePoint3d& ucsCursor, AcGeMatrix3d&) {
    TrackCursor(ucsCursor);
    AcGePoint3d p = m_cursorPoint;
    if (m_input && m_input->m_option != '0') {
        AcadDb* db = TheAcadDb();
        ConstrainPoint(p, db ? db->GetLastPoint() : AcGePoint3d::kOrigin);
    }
    // The curve is there only while Drag runs. If write access is refused, this cursor position is
    // skipped and the curve keeps its shape.
    if (m_curve && m_curve->upgradeOpen() == Acad::eOk) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(m_curve))
            proto->ExtendToPoint(m_curve, m_trimAtStart != 0, p);
        m_curve->downgradeOpen();
    }
    return RTNONE;
}
