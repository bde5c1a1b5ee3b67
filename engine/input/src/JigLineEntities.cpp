/*
 * Previews a closed outline as separate database lines, one per side, while the cursor moves.
 * Start makes the lines with no length at the first point or restores earlier ones; UpdatePreview
 * in JigRect and JigPolygon then works out the corners and hands the sides to SetLine. The ids in
 * m_lineIds tie the steps together: Cancel erases the lines but keeps their ids, so that a later
 * Start can bring them back. The normal stored when the lines are made also sets the plane the
 * cursor is projected on.
 */
#include "engine/input/JigLineEntities.h"

#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "JigGeometry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

JigLineEntities::JigLineEntities() : JigEntity(0, 0), m_lineIds(0, 8) {}

int JigLineEntities::Start(InputData* input) {
    m_input = input;
    // At least the first point; the minimum field is not used.
    if (!input || !input->m_points || !input->m_ids || input->m_points->isEmpty()) return 0;
    // An empty id list in the record means no lines were made for it yet, so ids kept from an
    // earlier run are dropped first.
    if (input->m_ids->isEmpty()) {
        m_lineIds.setLogicalLength(0);
        m_normal = jiggeo::UcsNormal();
        const AcGePoint3d p0 = input->m_points->at(0);
        // Every attempt counts: a line that does not append is lost, the
        // others are still made (and a failing drawing cannot loop forever).
        for (int made = 0; made < LineCount(); ++made) {
            AcDbLine* line = jiggeo::NewLine(p0, p0);
            line->setNormal(m_normal);
            AcDbObjectId id;
            if (!DoesAcadDbExist() || TheAcadDb()->AppendEntity(id, line, false) != Acad::eOk) {
                delete line;
                continue;
            }
            input->m_ids->append(id);
            input->m_previewIds.append(id);
            m_lineIds.append(id);
        }
    } else {
        // The lines of an earlier acquisition come back, new once more.
        for (int i = 0; i < m_lineIds.length(); ++i) {
            if (!input->m_previewIds.contains(m_lineIds[i])) input->m_previewIds.append(m_lineIds[i]);
            AcDbEntity* ent = nullptr;
            if (OpenDrawnForWrite(ent, m_lineIds[i], true) != Acad::eOk) continue;
            if (ent->isErased()) ent->erase(false);
            ent->close();
            if (GroupManager* groups = TheGroupMgr()) groups->AddToNewEntities(m_lineIds[i]);
        }
    }
    // The base class works on a single preview entity, so the first line stands in for the group;
    // without lines the id is null.
    m_previewId = m_lineIds.isEmpty() ? AcDbObjectId() : m_lineIds[0];
    DrawPointMarkers();
    return 1;
}

void JigLineEntities::Cancel() {
    for (int i = 0; i < m_lineIds.length(); ++i) {
        AcDbLine* line = nullptr;
        if (OpenDrawnForWrite(line, m_lineIds[i]) != Acad::eOk) continue;
        line->erase(true);
        line->close();
    }
}

bool JigLineEntities::IsDragged(const AcDbObjectId& id) const {
    return !id.isNull() && m_lineIds.contains(id);
}

int JigLineEntities::LineCount() {
    return 0;
}

Adesk::Boolean JigLineEntities::subWorldDraw(AcGiWorldDraw* mode) {
    if (m_lineIds.isEmpty()) return true;
    m_previewId = m_lineIds[0];
    return JigEntity::subWorldDraw(mode);
}

// An index without a line is ignored, so a caller may ask for more sides than Start managed to
// make.
void JigLineEntities::SetLine(int i, const AcGePoint3d& from, const AcGePoint3d& to) {
    if (i < 0 || i >= m_lineIds.length()) return;
    AcDbLine* line = nullptr;
    if (OpenDrawnForWrite(line, m_lineIds[i]) != Acad::eOk) return;
    line->setStartPoint(from);
    line->setEndPoint(to);
    jiggeo::ApplyCurrentProperties(line);
    line->close();
}

int JigRect::LineCount() {
    return 4;
}

// The diagonal from the first point to the cursor is split along the UCS axes: with p0 at the
// origin and d = (4, 3), the corners are (0,0), (4,0), (4,3) and (0,3). The modulo leads the
// fourth side back to p0.
void JigRect::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_input || !m_input->m_points || m_input->m_points->isEmpty()) return;
    const AcGePoint3d p0 = m_input->m_points->at(0);
    const AcGePoint3d p = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), p0, m_normal);
    AcGeVector3d xdir = AcGeVector3d::kXAxis, ydir = AcGeVector3d::kYAxis;
    if (AcDbDatabase* db = jiggeo::DrawingDb()) {
        xdir = db->ucsxdir().normal();
        ydir = db->ucsydir().normal();
    }
    const AcGeVector3d d = p - p0;
    const AcGePoint3d corners[4] = {p0, p0 + xdir * d.dotProduct(xdir), p, p0 + ydir * d.dotProduct(ydir)};
    for (int i = 0; i < 4; ++i)
        SetLine(i, corners[i], corners[(i + 1) % 4]);
}

// Falls back to a triangle when the variable cannot be read or is not a short.
int JigPolygon::SidesFrom(int status, const resbuf& value) {
    return status == RTNORM && value.restype == RTSHORT ? value.resval.rint : 3;
}

int JigPolygon::LineCount() {
    resbuf rb{};
    const int status = acedGetVar(L"POLYSIDES", &rb);
    return SidesFrom(status, rb);
}

bool JigPolygon::IsOrthoGoverned() {
    return true;
}

void JigPolygon::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_input || !m_input->m_points || m_input->m_points->isEmpty()) return;
    const int n = LineCount();
    if (n < 1) return;
    const AcGePoint3d c = m_input->m_points->at(0);
    const AcGePoint3d p = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), c, m_normal);
    AcGeVector3d v = p - c;
    const double half = AcGe::kPi / n;
    Adesk::Int16 type = 0;
    if (DoesAcadDbExist())
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) type = vars->GetPolygonType(true);
    // Type 0, which also applies when the setting is unavailable, leaves a corner at the cursor.
    // Otherwise v is turned and lengthened to reach a corner: with n = 4 and the cursor 10 from
    // the centre, it turns 45 degrees and grows to 10 / cos 45, about 14.14.
    if (type != 0) {
        // The cursor marks the middle of a side.
        v.rotateBy(half, m_normal);
        v /= std::cos(half);
    }
    for (int i = 0; i < n; ++i) {
        const AcGePoint3d from = c + v;
        v.rotateBy(2.0 * half, m_normal);
        SetLine(i, from, c + v);
    }
}
