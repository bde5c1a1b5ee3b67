#include "engine/input/JigEntity.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "GetLogicalPointGeometry.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "db/AcDbDimension.h"
#include "db/AcDbHatch.h"
#include "db/AcDbObject.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace {

// The picture block of a preview dimension, null for other previews.
AcDbObjectId PictureOf(AcDbEntity* ent) {
    auto* dim = AcDbDimension::cast(ent);
    return dim ? dim->dimBlockId() : AcDbObjectId();
}

} // namespace

JigEntity::JigEntity(int minPoints, int maxEntities) : m_minPoints(minPoints), m_maxEntities(maxEntities) {}

int JigEntity::Start(InputData* input) {
    m_input = input;
    if (!input || !input->m_points || !input->m_ids) return 0;
    if (input->m_points->length() < m_minPoints) return 0;
    const int n = input->m_ids->length();
    if (n < m_maxEntities) {
        AcDbEntity* ent = MakeEntity();
        if (!ent) return 0;
        AcDbObjectId id;
        if (!DoesAcadDbExist() || TheAcadDb()->AppendEntity(id, ent, false) != Acad::eOk) {
            // Still outside the drawing: ours to free.
            delete ent;
            return 0;
        }
        m_previewId = id;
        input->m_ids->append(id);
        input->m_previewIds.append(id);
    } else if (n != 0 && n == m_maxEntities) {
        // The preview made at an earlier acquisition: bring it back if a
        // cancel erased it; it is new to the actual group once more.
        m_previewId = input->m_ids->last();
        if (!input->m_previewIds.contains(m_previewId)) input->m_previewIds.append(m_previewId);
        AcDbEntity* ent = nullptr;
        if (OpenDrawnForWrite(ent, m_previewId, true) == Acad::eOk) {
            SetPictureErased(PictureOf(ent), false);
            if (ent->isErased()) ent->erase(false);
            ent->close();
            if (GroupManager* groups = TheGroupMgr()) groups->AddToNewEntities(m_previewId);
        }
        Finish();
    }
    DrawPointMarkers();
    return 1;
}

void JigEntity::End() {
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}

void JigEntity::Cancel() {
    AcDbEntity* ent = nullptr;
    if (m_previewId.isNull() || OpenDrawnForWrite(ent, m_previewId) != Acad::eOk) return;
    const AcDbObjectId picture = PictureOf(ent);
    ent->erase(true);
    ent->close();
    SetPictureErased(picture, true);
}

// A preview dimension's picture block goes and comes back with it: a
// cancelled preview leaves no block of its own in the drawing, and one
// brought back (also after U took it back) shows itself in its old block
// instead of a new one.
void JigEntity::SetPictureErased(AcDbObjectId blockId, bool erasing) {
    AcDbBlockTableRecord* rec = nullptr;
    if (blockId.isNull() || acdbOpenObject(rec, blockId, AcDb::kForWrite, true) != Acad::eOk) return;
    if (rec->isErased() != erasing) rec->erase(erasing);
    rec->close();
}

void JigEntity::UpdatePreview(const AcGePoint3d&) {}

void JigEntity::ApplyConstraint(AcGePoint3d& point, const AcGePoint3d& reference) {
    if (!m_input) return;
    AcGePoint3d p = lpgeo::ToUcs(point);
    if (lpgeo::ConstrainUcs(m_input->m_option, m_input->m_optionValue, reference, p)) point = lpgeo::ToWcs(p);
}

bool JigEntity::IsOrthoGoverned() {
    return false;
}

bool JigEntity::IsDragged(const AcDbObjectId& id) const {
    return !id.isNull() && id == m_previewId;
}

AcDbEntity* JigEntity::MakeEntity() {
    return nullptr;
}

void JigEntity::Finish() {}

void JigEntity::DrawPointMarkers() {
    if (!m_input || !m_input->m_points) return;
    resbuf rb{};
    if (acedGetVar(L"VIEWSIZE", &rb) != RTNORM || rb.restype != RTREAL) return;
    const double h = rb.resval.rreal / 200.0;
    for (int i = 0; i < m_input->m_points->length(); ++i) {
        const AcGePoint3d p = lpgeo::ToUcs(m_input->m_points->at(i));
        const ads_point a1 = {p.x + h, p.y + h, p.z}, a2 = {p.x - h, p.y - h, p.z};
        const ads_point b1 = {p.x - h, p.y + h, p.z}, b2 = {p.x + h, p.y - h, p.z};
        acedGrDraw(a1, a2, 1, 0);
        acedGrDraw(b1, b2, 1, 0);
    }
}

Adesk::Boolean JigEntity::subWorldDraw(AcGiWorldDraw*) {
    AcDbEntity* ent = nullptr;
    if (m_previewId.isNull() || OpenDrawnForWrite(ent, m_previewId) != Acad::eOk) return true;
    // Only the drag changed it: nothing for the undo history.
    ent->assertWriteEnabled(false, true);
    if (ent->downgradeOpen() == Acad::eOk) ent->draw();
    ent->close();
    return true;
}

AcGePoint3d JigEntity::ConstrainedCursor(const AcGePoint3d& cursor) {
    AcGePoint3d p = cursor;
    if (m_input && m_input->m_option != '0') ApplyConstraint(p, lpgeo::LastPoint());
    return p;
}

void JigEntity::RecordForUndo(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (id.isNull() || OpenDrawnForWrite(ent, id) != Acad::eOk) return;
    // Unchanged, but its state goes into the undo history now.
    ent->assertWriteEnabled(true, false);
    RecordFollowersForUndo(ent);
    ent->close();
}

void JigEntity::RecordFollowersForUndo(const AcDbEntity* entity) {
    if (!entity) return;
    const AcDbObjectIdArray reactors = entity->getPersistentReactors();
    for (const AcDbObjectId& id : reactors) {
        AcDbHatch* hatch = nullptr;
        // A hatch follows its boundary whatever its layer's lock.
        if (id.isNull() || OpenDrawnForWrite(hatch, id) != Acad::eOk) continue;
        if (hatch->associative()) hatch->assertWriteEnabled(true, false);
        hatch->close();
    }
}
