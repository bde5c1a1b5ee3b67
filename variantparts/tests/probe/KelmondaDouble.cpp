// A double of the variant-parts plug-in's placement commands, for the tests
// of what other modules see of them. C:FKELMONDA asks for an insertion point
// with the plug-in's prompt and appends there a reference to a new one-line
// part block ("$KELMON" and a number), tagged as a placed part, as the last
// entity of the command. C:FKELMONDAEDIT takes the placed part as the entity
// name of its call (as acedInvoke passes it), asks for the new insertion
// point and appends a new reference to the same block with the same
// attributes and extended data; without a block reference it fails
// (RTERROR), and Enter or a cancel appends nothing.
#include <string>

#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/aced.h"

#include "ProbeApp.h"

namespace {

constexpr int kPlace = 1;
constexpr int kEdit = 2;
constexpr const ACHAR* kElementApp = L"KelmondaElem07329581736402";

// The first free part block name.
std::wstring NewBlockName(AcDbBlockTable* blocks) {
    for (int n = 1;; ++n) {
        std::wstring name = std::to_wstring(n);
        name = L"$KELMON" + std::wstring(name.size() < 6 ? 6 - name.size() : 0, L'0') + name;
        if (!blocks->has(name.c_str())) return name;
    }
}

// The part: a block holding one line of length 10 along x.
Acad::ErrorStatus MakePartBlock(AcDbDatabase* db, AcDbObjectId& blockId) {
    AcDbBlockTable* blocks = nullptr;
    Acad::ErrorStatus es = db->getBlockTable(blocks, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    auto* block = new AcDbBlockTableRecord;
    block->setName(NewBlockName(blocks).c_str());
    es = blocks->add(blockId, block);
    blocks->close();
    if (es != Acad::eOk) {
        delete block;
        return es;
    }
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    es = block->appendAcDbEntity(line);
    if (es != Acad::eOk)
        delete line;
    else
        line->close();
    block->close();
    return es;
}

Acad::ErrorStatus AppendReference(AcDbDatabase* db, const AcGePoint3d& at, AcDbObjectId blockId) {
    AcDbBlockTable* blocks = nullptr;
    Acad::ErrorStatus es = db->getBlockTable(blocks, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecord* model = nullptr;
    es = blocks->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    blocks->close();
    if (es != Acad::eOk) return es;
    auto* ref = new AcDbBlockReference(at, blockId);
    acdbRegApp(kElementApp);
    resbuf* tag = acutBuildList(AcDb::kDxfRegAppName, kElementApp, AcDb::kDxfXdAsciiString, L"double", 0);
    ref->setXData(tag);
    acutRelRb(tag);
    es = model->appendAcDbEntity(ref);
    if (es != Acad::eOk)
        delete ref;
    else
        ref->close();
    model->close();
    return es;
}

// Places one part; the host's result code
// (RTCAN when the point was cancelled, which cancels the LISP command).
int Place() {
    ads_point p = {0, 0, 0};
    const int rc = acedGetPoint(nullptr, L"\nEinf\u00fcgepunkt: ", p);
    if (rc != RTNORM) return rc;
    ads_point wcs = {p[0], p[1], p[2]};
    acdbUcs2Wcs(p, wcs, false);
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId blockId;
    if (!db || MakePartBlock(db, blockId) != Acad::eOk ||
        AppendReference(db, AcGePoint3d(wcs[0], wcs[1], wcs[2]), blockId) != Acad::eOk)
        return RTERROR;
    acedRetVoid();
    return RTNORM;
}

// A new reference like `ref` (block, scale, rotation, normal, properties,
// extended data, attributes) at `at`, appended to model space.
Acad::ErrorStatus AppendCopy(AcDbDatabase* db, const AcDbBlockReference* ref, const AcGePoint3d& at) {
    AcDbBlockTable* blocks = nullptr;
    Acad::ErrorStatus es = db->getBlockTable(blocks, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecord* model = nullptr;
    es = blocks->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    blocks->close();
    if (es != Acad::eOk) return es;
    auto* copy = new AcDbBlockReference(at, ref->blockTableRecord());
    copy->setPropertiesFrom(ref);
    copy->setNormal(ref->normal());
    copy->setRotation(ref->rotation());
    copy->setScaleFactors(ref->scaleFactors());
    if (resbuf* xdata = ref->xData()) {
        copy->setXData(xdata);
        acutRelRb(xdata);
    }
    es = model->appendAcDbEntity(copy);
    model->close();
    if (es != Acad::eOk) {
        delete copy;
        return es;
    }
    const AcGeMatrix3d shift = AcGeMatrix3d::translation(at - ref->position());
    AcDbObjectIterator* it = ref->attributeIterator();
    for (; it && !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        auto* moved = AcDbAttribute::cast(attribute->clone());
        attribute->close();
        if (!moved) continue;
        moved->transformBy(shift);
        if (copy->appendAttribute(moved) == Acad::eOk)
            moved->close();
        else
            delete moved;
    }
    delete it;
    copy->close();
    return Acad::eOk;
}

int Edit() {
    const resbuf* args = acedGetArgs();
    AcDbObjectId refId;
    if (!args || args->restype != RTENAME || acdbGetObjectId(refId, args->resval.rlname) != Acad::eOk)
        return RTERROR;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) != Acad::eOk) return RTERROR;
    ads_point p = {0, 0, 0};
    const int rc = acedGetPoint(nullptr, L"\nNeuer Einf\u00fcgepunkt: ", p);
    if (rc != RTNORM) {
        ref->close();
        // Enter keeps the part as it is; a cancel cancels.
        if (rc == RTNONE) acedRetNil();
        return rc == RTNONE ? RTNORM : rc;
    }
    ads_point wcs = {p[0], p[1], p[2]};
    acdbUcs2Wcs(p, wcs, false);
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const Acad::ErrorStatus es =
        db ? AppendCopy(db, ref, AcGePoint3d(wcs[0], wcs[1], wcs[2])) : Acad::eNoDatabase;
    ref->close();
    if (es != Acad::eOk) return RTERROR;
    acedRetVoid();
    return RTNORM;
}

} // namespace

class KelmondaDoubleApp : public ProbeArxApp {
public:
    AcRx::AppRetCode On_kLoadDwgMsg(void*) override {
        acedDefun(L"C:FKELMONDA", kPlace);
        acedRegFunc(Place, kPlace);
        acedDefun(L"C:FKELMONDAEDIT", kEdit);
        acedRegFunc(Edit, kEdit);
        return AcRx::kRetOK;
    }
};

IMPLEMENT_ARX_ENTRYPOINT(KelmondaDoubleApp)
