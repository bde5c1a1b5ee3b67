// Group attributes: attribute definitions among a group's members, shown by
// its origin marker through the group's attribute block, and edited as
// entities while the setting EditAttributeMode is 1.
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "CvOpen.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "ed/aced.h"

namespace {

constexpr int kMsgNoDefinitions = 131;

} // namespace

// Brings the origin marker's attributes up to date with the group's definitions, then hides the
// definitions. Only a failure to open the group is returned: an object that is no dictionary, or a
// group whose record cannot be had for write, is passed over with eOk.
Acad::ErrorStatus GroupManager::CreateGroupAttributes(AcDbObjectId group) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    if (es != Acad::eOk) return es;
    CvGroup* record = nullptr;
    if (auto* dict = AcDbDictionary::cast(obj);
        dict && GetGroupRecord(dict, record, AcDb::kForWrite) == Acad::eOk) {
        record->UpdateOriginAttributes(nullptr);
        record->SetAttributeDefinitionsVisible(false);
        record->close();
    }
    // The dictionary may belong to the running transaction, so it goes through CvClose, not a
    // plain close.
    CvClose(obj, viaTrans);
    return Acad::eOk;
}

// Switches the actual group between showing its definitions for editing and showing the marker's
// attributes. `mode` starts as the stored setting and moves only once the record has been changed,
// so a failed open leaves the setting as it was.
Acad::ErrorStatus GroupManager::EditActualGroupAttributes(bool edit) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
    if (!vars) return Acad::eOk;
    const int before = vars->GetEditAttributeMode(true);
    int mode = before;
    if (mode != (edit ? 1 : 0)) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, m_actualGroup, AcDb::kForRead, viaTrans);
        if (es != Acad::eOk) return es;
        CvGroup* record = nullptr;
        auto* dict = AcDbDictionary::cast(obj);
        es = dict ? GetGroupRecord(dict, record, AcDb::kForWrite) : Acad::eNotThatKindOfClass;
        if (es == Acad::eOk && record) {
            if (!edit) {
                record->RenewOriginBlockRef();
                record->UpdateOriginAttributes(nullptr);
                record->SetAttributeDefinitionsVisible(false);
                mode = 0;
            } else if (record->SetAttributeDefinitionsVisible(true) > 0) {
                // The count decides: with 0 definitions made visible, mode stays 0 and the alert
                // below follows.
                mode = 1;
            }
            record->close();
        }
        CvClose(obj, viaTrans);
    }
    if (edit && mode == 0) acedAlert(CvMessageText(kMsgNoDefinitions).c_str());
    // Written only on a change, such as 0 to 1; asking for the mode already set writes nothing.
    if (mode != before)
        if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite, m_document))
            w->SetEditAttributeMode(static_cast<Adesk::Int16>(mode), true);
    return es;
}
