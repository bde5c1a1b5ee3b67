/*
 * Turns the part references of the model space into numbered parts, appends new entities there and
 * supplies the standard layers. The bill of materials walks the references, follows the chain of
 * masters from each to its root and counts the references that share a root; item numbers are then
 * looked up in that result. There is no cache, so a bill built before an edit does not show the
 * edit. The functions close the objects they open before they return, and hand back ids or copies.
 */
#include "AcmParts.h"

#include <algorithm>
#include <cwctype>
#include <set>

#include "AcmObjects.h"
#include "CvmInterface.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "office/OfficePrograms.h"

// The companion's interface and class (the companion links this module).
const IID IID_ICRVNMechanicalApp = {
    0xEA563093, 0xA397, 0x4846, {0x9E, 0xE2, 0xE8, 0x6F, 0x24, 0x13, 0xB8, 0x16}};
// The registration script in CrvnCvmApp.cpp spells this id as text, so the two must change
// together.
const CLSID CLSID_CRVNMechanicalApp = {
    0x3F0A7C41, 0x5B2E, 0x4D19, {0xA6, 0x0C, 0x2E, 0x71, 0x9B, 0x84, 0x55, 0x10}};

AcDbDatabase* AcmDatabase() {
    return acdbHostApplicationServices()->workingDatabase();
}

// The entity is given up in either outcome, so the caller may go on with the id but not with the
// pointer. A missing database counts as a failure too and ends in the delete.
Acad::ErrorStatus AcmAppend(AcDbEntity* entity, AcDbObjectId& id) {
    AcDbDatabase* db = AcmDatabase();
    AcDbBlockTable* table = nullptr;
    Acad::ErrorStatus es = db ? db->getBlockTable(table, AcDb::kForRead) : Acad::eNoDatabase;
    AcDbBlockTableRecord* model = nullptr;
    if (es == Acad::eOk) {
        es = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
        table->close();
    }
    if (es == Acad::eOk) {
        es = model->appendAcDbEntity(id, entity);
        model->close();
    }
    if (es == Acad::eOk) {
        entity->close();
    } else {
        delete entity;
    }
    return es;
}

std::vector<AcDbObjectId> AcmPartRefs() {
    std::vector<AcDbObjectId> refs;
    AcDbDatabase* db = AcmDatabase();
    AcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return refs;
    AcDbBlockTableRecord* model = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return refs;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (model->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            it->getEntityId(id);
            // The class is read from the id, so no entity has to be opened for the test.
            if (id.objectClass() && id.objectClass()->isDerivedFrom(AcmPartRef::desc())) refs.push_back(id);
        }
        delete it;
    }
    model->close();
    return refs;
}

// With B made for A and C made for B, C leads to B and then to A, whose master is null, so A is
// the part. A master that has been erased ends the chain at the reference naming it. The set of
// visited ids stops a circle: A to B to A returns A when started from A.
AcDbObjectId AcmPartOf(const AcDbObjectId& ref) {
    AcDbObjectId at = ref;
    std::set<AcDbObjectId> seen;
    while (seen.insert(at).second) {
        AcmPartRef* r = nullptr;
        if (acdbOpenObject(r, at, AcDb::kForRead) != Acad::eOk) return at;
        const AcDbObjectId master = r->master();
        r->close();
        if (master.isNull() || master.isErased()) return at;
        at = master;
    }
    return at;
}

// For references A, B (master A) and C the result is A as item 1 with quantity 2 and C as item 2
// with quantity 1. The name is the root's, whatever the other references are called.
std::vector<AcmPart> AcmBillOfMaterials() {
    std::vector<AcmPart> parts;
    for (const AcDbObjectId& ref : AcmPartRefs()) {
        const AcDbObjectId root = AcmPartOf(ref);
        auto it = std::find_if(parts.begin(), parts.end(), [&](const AcmPart& p) { return p.root == root; });
        if (it == parts.end()) {
            AcmPart part;
            part.root = root;
            part.item = static_cast<int>(parts.size()) + 1;
            AcmPartRef* r = nullptr;
            if (acdbOpenObject(r, root, AcDb::kForRead) == Acad::eOk) {
                part.name = r->name();
                r->close();
            }
            parts.push_back(part);
            // The push_back may have moved the elements, so the iterator is taken afresh before
            // the quantity is raised.
            it = parts.end() - 1;
        }
        ++it->quantity;
    }
    return parts;
}

int AcmItemOf(const std::vector<AcmPart>& parts, const AcDbObjectId& ref) {
    const AcDbObjectId root = AcmPartOf(ref);
    for (const AcmPart& p : parts)
        if (p.root == root) return p.item;
    return 0;
}

std::wstring AcmLayerOfKey(const std::wstring& key) {
    std::wstring k;
    for (wchar_t c : key)
        k += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    static const std::pair<const wchar_t*, const wchar_t*> kNamed[] = {
        {L"2A", L"AM_10"},     {L"4A", L"AM_11"},      {L"IP", L"AM_12"},      {L"2AN", L"AM_10N"},
        {L"4AN", L"AM_11N"},   {L"IPN", L"AM_12N"},    {L"KLIN", L"AM_CL"},    {L"INFO", L"AM_PAREF"},
        {L"RAHM5", L"AM_BOR"}, {L"VIEW", L"AM_VIEWS"}, {L"BEHIND", L"AM_INV"}, {L"TRAIL", L"AM_TR"}};
    for (const auto& [code, name] : kNamed)
        if (k == code) return name;
    // The numbered layers AM_0 … AM_12 and their N variants.
    std::wstring digits = k;
    if (!digits.empty() && digits.back() == L'N') digits.pop_back();
    // At most two digits get through, which keeps stoi within range.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return L"";
    const int n = std::stoi(digits);
    // Comparing the number's text with the digits refuses leading zeros: "07" gives 7, which is
    // not "07". "12N" gives AM_12N, while "13" is past the last layer and gives nothing.
    return n <= 12 && std::to_wstring(n) == digits ? L"AM_" + k : L"";
}

namespace {

// Standard colours: the numbered layers by their number, the others fixed.
Adesk::UInt16 StandardColour(const std::wstring& name) {
    static const std::pair<const wchar_t*, Adesk::UInt16> kFixed[] = {
        {L"AM_CL", 2}, {L"AM_PAREF", 7}, {L"AM_BOR", 7}, {L"AM_VIEWS", 7}, {L"AM_INV", 8}, {L"AM_TR", 6}};
    for (const auto& [n, c] : kFixed)
        if (name == n) return c;
    // Takes the digits after "AM_": "AM_12N" gives "12". When the name ends in digits the search
    // returns npos and substr cuts the oversized count at the end. The name must have at least
    // three characters, or substr throws.
    const std::wstring digits = name.substr(3, name.find_first_not_of(L"0123456789", 3) - 3);
    const int n = digits.empty() ? 7 : std::stoi(digits);
    // Index 0 stands for BYBLOCK, so AM_0 gets 7 instead.
    return static_cast<Adesk::UInt16>(n == 0 ? 7 : n);
}

} // namespace

AcDbObjectId AcmEnsureLayer(const std::wstring& name) {
    AcDbObjectId id;
    AcDbDatabase* db = AcmDatabase();
    AcDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return id;
    if (layers->getAt(name.c_str(), id) == Acad::eOk) {
        layers->close();
        return id;
    }
    // The table is opened for writing only once a layer has to be added.
    if (layers->upgradeOpen() == Acad::eOk) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name.c_str());
        AcCmColor colour;
        colour.setColorIndex(StandardColour(name));
        record->setColor(colour);
        if (layers->add(id, record) == Acad::eOk) {
            record->close();
        } else {
            // A record that the table did not take still belongs to this function.
            delete record;
            id = AcDbObjectId();
        }
    }
    layers->close();
    return id;
}

int AcmEditPartRefName(const AcDbObjectId& ref) {
    AcmPartRef* r = nullptr;
    if (acdbOpenObject(r, ref, AcDb::kForRead) != Acad::eOk) return RTERROR;
    const std::wstring current = r->name();
    // The reference is not kept open while the user is typing; it is opened again for writing once
    // there is an answer.
    r->close();
    wchar_t answer[256] = {};
    // The 1 lets the answer contain spaces, so that only Enter ends it.
    const int rc = acedGetString(1, (L"\nPart name <" + current + L">: ").c_str(), answer);
    if (rc != RTNORM || !*answer) return rc == RTNORM ? RTNONE : rc;
    if (acdbOpenObject(r, ref, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    r->setName(answer);
    r->close();
    return RTNORM;
}

void AcmLog(const std::wstring& line) {
    office::LogCall(office::Program::Mechanical, line);
}

std::wstring AcmPointText(const AcGePoint3d& p) {
    wchar_t buf[96];
    // The z coordinate is left out, and %g keeps six significant digits: 1234567 is written
    // 1.23457e+06.
    std::swprintf(buf, 96, L"%g,%g", p.x, p.y);
    return buf;
}
