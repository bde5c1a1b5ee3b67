// What the add-on's commands and its part-reference companion share: the
// drawing's parts (its bill of materials), the standard layers, the log.
#pragma once

#include <string>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbObjectId.h"

class AcmPartRef;

// One part of the bill of materials: the first reference of the part, its
// item number, how many references stand for it, its name.
struct AcmPart {
    AcDbObjectId root;
    int item = 0;
    int quantity = 0;
    std::wstring name;
};

// The working database.
AcDbDatabase* AcmDatabase();
// Appends an entity to the model space (the entity is closed afterwards, or
// deleted when it cannot be appended).
Acad::ErrorStatus AcmAppend(AcDbEntity* entity, AcDbObjectId& id);

// The part reference ids of the model space, in the order they were made.
std::vector<AcDbObjectId> AcmPartRefs();
// The first reference of the part a reference stands for (itself when it has
// no master); a broken or circular chain ends where it breaks.
AcDbObjectId AcmPartOf(const AcDbObjectId& ref);
// The parts in the order their first references were made; items from 1.
std::vector<AcmPart> AcmBillOfMaterials();
// The item number of a reference's part; 0 when it is none.
int AcmItemOf(const std::vector<AcmPart>& parts, const AcDbObjectId& ref);

// The standard layer of a key of the layer command ("7" is AM_7, "KLIN"
// AM_CL, "INFO" AM_PAREF …); empty for an unknown key.
std::wstring AcmLayerOfKey(const std::wstring& key);
// The layer of that name, made with its standard colour when missing.
AcDbObjectId AcmEnsureLayer(const std::wstring& name);
// The layer that part references are put on.
inline constexpr const wchar_t* kAcmPartRefLayer = L"AM_PAREF";

// Asks for a part reference's name ("Enter" keeps it); the prompt's status.
int AcmEditPartRefName(const AcDbObjectId& ref);

// A line in the mechanical log (ROOT/office/mechanical.log).
void AcmLog(const std::wstring& line);
std::wstring AcmPointText(const AcGePoint3d& p);
