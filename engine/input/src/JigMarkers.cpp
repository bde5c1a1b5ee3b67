#include "engine/input/JigMarkers.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/PiecePick.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "JigGeometry.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcGi.h"

namespace {

// The drawing's dimension text height, read anew at every draw.
double TextHeight() {
    AcDbDatabase* db = jiggeo::DrawingDb();
    return db ? db->dimtxt() : 2.5;
}

AcGeVector3d UcsXDir() {
    AcDbDatabase* db = jiggeo::DrawingDb();
    return db ? db->ucsxdir().normal() : AcGeVector3d::kXAxis;
}

bool HasFirstPoint(const InputData* input) {
    return input && input->m_points && !input->m_points->isEmpty();
}

} // namespace

JigCoord::JigCoord() : JigEntity(1, 0) {}

void JigCoord::UpdatePreview(const AcGePoint3d& cursor) {
    // No option applies: the marker's text goes where the cursor is.
    m_cursor = cursor;
}

Adesk::Boolean JigCoord::subWorldDraw(AcGiWorldDraw* mode) {
    if (!mode || !HasFirstPoint(m_input)) return true;
    const AcGePoint3d p = m_input->m_points->at(0);
    const AcGeVector3d n = jiggeo::UcsNormal();
    const AcGePoint3d c = jiggeo::ProjectOnPlane(m_cursor, p, n);
    AcGeVector3d s = UcsXDir();
    // The cursor on the negative X side of the point (the angle from the
    // leader to the X direction strictly between 90 and 270 degrees): the
    // shoulder points left. Straight above or below it points right.
    if ((c - p).dotProduct(s) < 0.0) s.negate();
    s *= 2.5 * TextHeight();
    const AcGePoint3d points[3] = {p, c, c + s};
    mode->geometry().polyline(3, points);
    return true;
}

JigPosNr::JigPosNr() : JigEntity(1, 0) {}

void JigPosNr::UpdatePreview(const AcGePoint3d& cursor) {
    m_cursor = cursor;
}

Adesk::Boolean JigPosNr::subWorldDraw(AcGiWorldDraw* mode) {
    if (!mode || !HasFirstPoint(m_input)) return true;
    const AcGePoint3d p = m_input->m_points->at(0);
    const AcGeVector3d n = jiggeo::UcsNormal();
    const AcGePoint3d c = jiggeo::ProjectOnPlane(m_cursor, p, n);
    const double r = 1.5 * TextHeight();
    const double b = p.distanceTo(c);
    if (b > r) {
        // The leader ends where it meets the balloon.
        const AcGePoint3d points[2] = {p, c + (p - c) * (r / b)};
        mode->geometry().polyline(2, points);
    }
    mode->geometry().circle(c, r, n);
    return true;
}

JigTrim::JigTrim() : JigEntity(0, 0) {}

int JigTrim::Start(InputData* input) {
    // Asked again on the same record after an option: the earlier drag left
    // the curve changed.
    const bool resumed = m_dragging && input == m_input;
    m_dragging = false;
    m_input = input;
    // Only a trim record has room for the flag and the copy.
    auto* trim = dynamic_cast<InputDataTrim*>(input);
    if (!trim || !trim->m_points || !trim->m_ids) return 0;
    if (trim->m_ids->length() != 1 || trim->m_points->length() != 1) return 0;
    const AcDbObjectId id = trim->m_ids->at(0);
    // The curve first gets back the ends it had before that drag, so that
    // the saved ends, the flag and the copy are those of the user's curve.
    if (resumed && id == m_previewId) RestoreEnds();
    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) return 0;
    if (curve->getStartPoint(m_savedStart) != Acad::eOk || curve->getEndPoint(m_savedEnd) != Acad::eOk) {
        curve->close();
        return 0;
    }
    m_savedLinetypeScale = curve->linetypeScale();
    const AcGePoint3d pick = trim->m_points->at(0);
    // The end nearer to the pick as the view shows them; a pick at the exact
    // middle trims the end.
    PiecePick nearer(pick);
    nearer.Offer(m_savedEnd);
    trim->m_trimAtStart = nearer.Offer(m_savedStart) ? 1 : 0;
    AcRxObject* copy = curve->clone();
    if (AcDbEntity* ent = AcDbEntity::cast(copy))
        trim->SetTrimEntity(ent);
    else
        delete copy;
    m_previewId = id;
    curve->close();
    // The drag changes the user's curve with undo recording off: its
    // present shape goes into the undo history first, so that undo after
    // the command gives it back.
    RecordForUndo(id);
    m_dragging = true;
    return 1;
}

void JigTrim::End() {
    // An accepted point has joined the record: the drag is over and the
    // curve keeps its shape for the trim action.
    if (m_input && m_input->m_points && m_input->m_points->length() > 1) m_dragging = false;
    JigEntity::End();
}

void JigTrim::UpdatePreview(const AcGePoint3d& cursor) {
    auto* trim = dynamic_cast<InputDataTrim*>(m_input);
    if (!trim || !trim->m_ids || trim->m_ids->isEmpty()) return;
    const AcGePoint3d p = ConstrainedCursor(cursor);
    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, trim->m_ids->last(), AcDb::kForWrite) != Acad::eOk) return;
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve)) {
        proto->ExtendToPoint(curve, trim->m_trimAtStart == 1, p);
        proto->AdjustLinetypeScale(curve);
    }
    curve->close();
}

void JigTrim::Cancel() {
    // Without a started drag no ends were saved: nothing to restore.
    if (!m_dragging) return;
    m_dragging = false;
    RestoreEnds();
}

void JigTrim::RestoreEnds() {
    if (!m_input || !m_input->m_ids || m_input->m_ids->isEmpty()) return;
    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, m_input->m_ids->last(), AcDb::kForWrite) != Acad::eOk) return;
    // Both ends, though only one moved: the curve gets its shape back.
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve)) {
        proto->ExtendToPoint(curve, true, m_savedStart);
        proto->ExtendToPoint(curve, false, m_savedEnd);
    }
    curve->setLinetypeScale(m_savedLinetypeScale);
    curve->close();
}
