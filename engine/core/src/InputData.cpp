#include "engine/core/InputData.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbObject.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

int gQuietDepth = 0;

// The record's document still has its drafting data: it is open and its
// per-document record exists.
bool DocumentAlive(AcApDocument* doc) {
    if (!doc || !acDocManager->isOpen(doc)) return false;
    return DoesAcadDbExist(doc);
}

// A command of the record's document is running: only then may the record
// issue a host command of its own.
bool InsideCommandOf(AcApDocument* doc) {
    if (InputDataQuietScope::Active() || acDocManager->curDocument() != doc) return false;
    resbuf rb{};
    if (acedGetVar(L"CMDACTIVE", &rb) != RTNORM) return false;
    return rb.restype == RTSHORT && rb.resval.rint != 0;
}

} // namespace

InputDataQuietScope::InputDataQuietScope() {
    ++gQuietDepth;
}
InputDataQuietScope::~InputDataQuietScope() {
    --gQuietDepth;
}
bool InputDataQuietScope::Active() {
    return gQuietDepth > 0;
}

InputData::InputData() : m_document(acDocManager->curDocument()) {
    m_points = new AcGePoint3dArray(3, 1);
    m_ids = new AcDbObjectIdArray(1, 1);
}

InputData::~InputData() {
    delete m_points;
    m_points = nullptr;
    HighlightIds(false);
    delete m_ids;
    m_ids = nullptr;
}

void InputData::HighlightIds(bool on) {
    if (!m_ids || !DocumentAlive(m_document)) return;
    for (const AcDbObjectId& id : *m_ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
            if (on)
                ent->highlight(AcDbFullSubentPath(), false);
            else
                ent->unhighlight(AcDbFullSubentPath(), false);
            ent->close();
            continue;
        }
        AcDbDictionary* dict = nullptr;
        if (acdbOpenObject(dict, id, AcDb::kForRead) == Acad::eOk) {
            // A picked group: its entities are (un)highlighted as a whole.
            GroupManager* groups = TheGroupMgr(m_document);
            const bool isGroup = groups->IsAGroupDict(dict) != 0;
            dict->close();
            if (isGroup) groups->HighlightGroup(id, on);
        }
    }
    if (!on && !m_ids->isEmpty() && InsideCommandOf(m_document)) {
        acedCommandS(RTSTR, L"_redraw", RTNONE);
        // The picked entities were unhighlighted: the work list shows again.
        TheAcadDb(m_document)->HighlightWorkList(true);
    }
}

void InputData::ResetAll() {
    ClearPoints();
    ClearIds();
}

void InputData::ClearPoints() {
    delete m_points;
    m_points = new AcGePoint3dArray(3, 1);
}

void InputData::ClearIds() {
    delete m_ids;
    m_ids = new AcDbObjectIdArray(1, 1);
    m_previewIds.setLogicalLength(0);
}

InputDataTrans::InputDataTrans(std::int32_t copyFlag, std::int32_t extraValue)
    : m_copyFlag(copyFlag), m_extraValue(extraValue) {}

InputDataSymbol::InputDataSymbol(std::int32_t keepFlag) : InputDataTrans(keepFlag, 1) {}

InputDataSymbol::~InputDataSymbol() {
    if (m_copyFlag != 0 || !m_ids || !DocumentAlive(Document())) return;
    // The groups the insertion formed go with it: each is dissolved into the
    // actual group first, so that no empty group stays in the tree.
    if (GroupManager* groups = TheGroupMgr(Document())) {
        AcDbObjectIdArray formed;
        for (const AcDbObjectId& id : *m_ids) {
            const AcDbObjectId group = groups->GetTopGroup(id);
            if (!group.isNull() && !formed.contains(group)) formed.append(group);
        }
        for (const AcDbObjectId& group : formed)
            groups->ExplodeGroup(group, true);
    }
    AcadDb* adb = TheAcadDb(Document());
    for (const AcDbObjectId& id : *m_ids)
        adb->EraseEntity(id, false);
}

InputDataTrim::InputDataTrim() = default;

InputDataTrim::~InputDataTrim() {
    delete m_entityCopy;
    m_entityCopy = nullptr;
}

void InputDataTrim::SetTrimEntity(AcDbEntity* entity) {
    delete m_entityCopy;
    m_entityCopy = entity;
}
