// The origin block reference of a group: the marker that stands at the
// group's origin, carries its placement, extended data and attributes, and
// references the shared marker block or the group's attribute block.
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvXData.h"
#include "CvOpen.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

// The document of the record's drawing (null for a drawing without one).
AcApDocument* DocumentOf(const AcDbObject* obj) {
    AcDbDatabase* db = obj ? obj->database() : nullptr;
    return db ? acDocManager->document(db) : nullptr;
}

// The scale the source holds, where it holds one: an entity the suite did
// not draw (the host's LINE) has none, and a marker given 1 for it would
// make 1 the drawing's scale where a chart's point takes the group.
void CopyScale(AcDbEntity* from, AcDbEntity* to) {
    resbuf* stored = nullptr;
    if (!from || !GetXDataPairValue(from, kCvAppName, kCvTagScale, stored)) return;
    acutRelRb(stored);
    CorvaneEntityProtocols* source = CvEntityProtocolsOf(from);
    CorvaneEntityProtocols* target = CvEntityProtocolsOf(to);
    if (source && target) target->SetEntityScale(to, source->GetEntityScale(from));
}

// The base point of the block a reference inserts (the origin when it
// cannot be read).
AcGePoint3d BasePointOf(const AcDbBlockReference* ref) {
    AcGePoint3d base = AcGePoint3d::kOrigin;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, ref->blockTableRecord(), AcDb::kForRead, viaTrans) != Acad::eOk) return base;
    if (auto* block = AcDbBlockTableRecord::cast(obj)) base = block->origin();
    CvClose(obj, viaTrans);
    return base;
}

} // namespace

void CvGroup::CreateOriginBlockRef(AcDbEntity* model, AcDbBlockTableRecord* space, AcDbObjectId block) {
    if (!m_originId.isNull()) return;
    AcApDocument* doc = DocumentOf(this);
    if (!doc) return;
    assertWriteEnabled();
    auto ref = std::make_unique<AcDbBlockReference>();
    if (model) {
        ref->setPropertiesFrom(model);
        if (auto* source = AcDbBlockReference::cast(model)) {
            // The marker stands at the model's insertion point with its turn
            // and scale: its own block's base point is the origin, so the
            // model's base point is taken out of the placement.
            ref->setNormal(source->normal());
            ref->setBlockTransform(source->blockTransform() *
                                   AcGeMatrix3d::translation(BasePointOf(source).asVector()));
        }
        if (resbuf* xdata = model->xData()) {
            ref->setXData(xdata);
            acutRelRb(xdata);
        }
        CopyScale(model, ref.get());
    } else {
        bool found = false;
        for (const AcDbObjectId& id : AcDbObjectIdArray(Members())) {
            if (id.isNull() || !id.isValid()) continue;
            AcDbObject* obj = nullptr;
            bool viaTrans = false;
            if (CvOpen(obj, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
            if (auto* ent = AcDbEntity::cast(obj)) {
                ref->setPropertiesFrom(ent);
                CopyScale(ent, ref.get());
                found = true;
            }
            CvClose(obj, viaTrans);
            if (found) break;
        }
        if (!found) ref->setDatabaseDefaults(database());
    }

    // The marker is no entity of the user's: it must not reach the new
    // entities of the actual group.
    DocumentModes& modes = CvDocumentDataOrAbort(doc)->Modes();
    const bool wasOn = modes.databaseReactorOn;
    modes.databaseReactorOn = false;
    AcadDb* adb = TheAcadDb(doc);
    if (block.isNull()) block = adb->GetDummyBlockId(AcDbObjectId(), false);
    AcDbObjectId made;
    Acad::ErrorStatus es = block.isNull() ? Acad::eNullObjectId : ref->setBlockTableRecord(block);
    if (es == Acad::eOk) es = adb->FastAppendEntity(made, ref.get(), space, false);
    if (es == Acad::eOk) ref.release();
    modes.databaseReactorOn = wasOn;
    if (es != Acad::eOk) return;
    m_originId = made;
    AddMember(made);
}

void CvGroup::SetBlockNameAndOrigin(const ACHAR* name, AcDbBlockReference* ref) {
    if (name) {
        assertWriteEnabled();
        m_blockName = name;
        m_hasBlockName = true;
    }
    CreateOriginBlockRef(ref, nullptr, AcDbObjectId());
}

void CvGroup::ForgetBlockName() {
    if (!m_hasBlockName) return;
    assertWriteEnabled();
    m_blockName.clear();
    m_hasBlockName = false;
}

Acad::ErrorStatus CvGroup::SetOriginPosition(const AcGePoint3d& point, AcDbBlockTableRecord* space) {
    if (m_originId.isNull()) CreateOriginBlockRef(nullptr, space, AcDbObjectId());
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, m_originId, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    if (auto* ref = AcDbBlockReference::cast(obj)) ref->setPosition(point);
    if (!viaTrans) es = obj->close();
    return es;
}

void CvGroup::RenewOriginBlockRef() {
    if (m_originId.isNull()) {
        CreateOriginBlockRef(nullptr, nullptr, AcDbObjectId());
        SetOriginPosition(AcGePoint3d::kOrigin, nullptr);
    }
    const AcDbObjectId old = m_originId;
    RemoveMember(old);
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, old, AcDb::kForWrite, viaTrans) != Acad::eOk) return;
    if (auto* ref = AcDbBlockReference::cast(obj)) {
        CreateOriginBlockRef(ref, nullptr, ref->blockTableRecord());
        ref->erase();
    }
    CvClose(obj, viaTrans);
}

void CvGroup::UpdateOriginAttributes(AcDbBlockReference* source) {
    assertWriteEnabled();
    AcApDocument* doc = DocumentOf(this);
    if (!doc || m_originId.isNull()) return;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, m_originId, AcDb::kForWrite, viaTrans) != Acad::eOk) return;
    auto* ref = AcDbBlockReference::cast(obj);
    if (!ref) {
        CvClose(obj, viaTrans);
        return;
    }
    AcadDb* adb = TheAcadDb(doc);
    const bool hasDefinitions = HasAttributeDefinitions();
    const AcDbObjectId block = adb->GetDummyBlockId(ref->blockTableRecord(), hasDefinitions);
    if (!block.isNull()) {
        ref->setBlockTableRecord(block);
        if (hasDefinitions) {
            AcGeMatrix3d toBlock = ref->blockTransform().inverse();
            adb->CloneAttributeDefinitions(AcDbObjectIdArray(Members()), block, toBlock);
        }
        if (source)
            adb->CloneAttributes(source, ref);
        else
            adb->UpdateAttributes(ref);
    }
    CvClose(obj, viaTrans);
}
