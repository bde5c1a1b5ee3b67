// dbsample: writes a drawing with one object of every class the host
// database offers and its DXF export.
//   dbsample DRAWING.dwg DRAWING.dxf

#include <cstdio>
#include <string>

#include "SampleDrawing.h"
#include "ToolInput.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbXrecord.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbSymbolTable.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

// A module's own object: DXF carries its base data only.
class CvSampleObject : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(CvSampleObject);
    // The base class writes first, then a 16-bit number and a string follow. dwgInFields must read
    // the same fields in the same order, so a change here needs its match there.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override {
        if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
        filer->writeInt16(1);
        return filer->writeString(L"Einstellung");
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override {
        if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
        // The class keeps no data: both values are read only to move the filer past them, and the
        // status of the last read tells whether the object loaded.
        Adesk::Int16 version = 0;
        std::wstring text;
        filer->readInt16(&version);
        return filer->readString(text);
    }
};
// Ties the class to its DXF name and supplies the rxInit that main calls. The application name is
// the one addExtras registers for extended data.
ACRX_DXF_DEFINE_MEMBERS(CvSampleObject, AcDbObject, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0,
                        CVSAMPLEOBJECT, CORVANEQ9Z4)

// A module's own entity: its common properties reach DXF, its own data does not.
class CvSampleEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(CvSampleEntity);
};
ACRX_DXF_DEFINE_MEMBERS(CvSampleEntity, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0,
                        CVSAMPLEENTITY, CORVANEQ9Z4)

namespace {

// Records, extended data, an extension dictionary and paper space: every part of the DXF writer.
void addExtras(AcDbDatabase& db) {
    // Extended data is accepted only under a registered application name, so this record must
    // exist before setXData below.
    AcDbRegAppTable* apps = nullptr;
    if (db.getRegAppTable(apps, AcDb::kForWrite) == Acad::eOk) {
        auto* app = new AcDbRegAppTableRecord;
        app->setName(L"CORVANEQ9Z4");
        if (apps->add(app) == Acad::eOk)
            app->close();
        else
            delete app;
        apps->close();
    }
    AcDbObjectId dashed;
    AcDbLinetypeTable* lts = nullptr;
    if (db.getLinetypeTable(lts, AcDb::kForWrite) == Acad::eOk) {
        auto* lt = new AcDbLinetypeTableRecord;
        lt->setName(L"CV_DASHED");
        lt->setAsciiDescription(L"__ __ __");
        lt->setNumDashes(2);
        // A positive length is a drawn dash and a negative one a gap. The pattern length is the
        // sum without signs: 5.0 + 2.5 = 7.5.
        lt->setDashLengthAt(0, 5.0);
        lt->setDashLengthAt(1, -2.5);
        lt->setPatternLength(7.5);
        if (lts->add(dashed, lt) == Acad::eOk)
            lt->close();
        else
            delete lt;
        lts->close();
    }
    AcDbLayerTable* layers = nullptr;
    if (db.getLayerTable(layers, AcDb::kForWrite) == Acad::eOk) {
        auto* layer = new AcDbLayerTableRecord;
        layer->setName(L"CV_HILFSELEMENTE");
        AcCmColor red;
        red.setColorIndex(1);
        layer->setColor(red);
        // The layer refers to the linetype by id, which is why the linetype is added first; the id
        // stays null if its table did not open.
        layer->setLinetypeObjectId(dashed);
        layer->setIsOff(true);
        if (layers->add(layer) == Acad::eOk)
            layer->close();
        else
            delete layer;
        layers->close();
    }
    AcDbDimStyleTable* styles = nullptr;
    if (db.getDimStyleTable(styles, AcDb::kForWrite) == Acad::eOk) {
        auto* style = new AcDbDimStyleTableRecord;
        style->setName(L"corvane");
        style->setDimasz(3.5);
        style->setDimblk1(L"_OPEN30");
        style->setDimtxsty(db.textstyle());
        if (styles->add(style) == Acad::eOk)
            style->close();
        else
            delete style;
        styles->close();
    }
    auto* own = new CvSampleEntity;
    // The layer is given by name, so it must already be in the layer table.
    own->setLayer(L"CV_HILFSELEMENTE");
    own->setColorIndex(3);
    own->setLineWeight(AcDb::kLnWt050);
    // The entity is stored before its extended data is built, because the 1005 item below holds
    // its own handle, which it gets on entering the database. The extension dictionary needs a
    // stored owner too.
    AcDbObjectId ownId = appendToBlock(db.modelSpaceId(), own);
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, ownId, AcDb::kForWrite) == Acad::eOk) {
        ads_point p = {1, 2, 3};
        // Pairs of group code and value, ended by the 0. The application name under 1001 comes
        // first, the 1002 braces must balance, and each value's type must suit its code: 1040
        // takes a double, 1070 a short integer, 1011 a point.
        resbuf* xd = acutBuildList(1001, L"CORVANEQ9Z4", 1002, L"{", 1000, L"SCALE", 1040, 2.0, 1070, 7, 1005,
                                   ownId.handle().text().c_str(), 1011, p, 1002, L"}", 0);
        e->setXData(xd);
        // The list still belongs to this function after setXData and is freed here.
        acutRelRb(xd);
        e->createExtensionDictionary();
        e->close();
    }
    auto* onPaper = new CvSampleEntity;
    appendToBlock(db.paperSpaceId(), onPaper);
}
} // namespace

constexpr const char* kUsage = "usage: dbsample DRAWING.dwg DRAWING.dxf\n"
                               "Writes a drawing with one object of every class of the drawing database, "
                               "and its DXF export.\n";

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    for (int i = 1; i < argc; ++i) {
        // Options are checked before the argument count, so an unknown one is named even when the
        // count is wrong too.
        if (tools::IsOption(argv[i])) return tools::UnknownOption("dbsample", argv[i], kUsage);
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // Both classes must be registered, and the class hierarchy built after them, before an object
    // of either is made or read.
    CvSampleObject::rxInit();
    CvSampleEntity::rxInit();
    acrxBuildClassHierarchy();
    // True builds a new drawing with its standard tables and spaces, which the calls below rely
    // on.
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    buildSampleEntities(&db);
    addExtras(db);
    // Dictionaries, an xrecord and extended data.
    AcDbDictionary* nod = nullptr;
    if (db.getNamedObjectsDictionary(nod, AcDb::kForWrite) == Acad::eOk) {
        auto* dict = new AcDbDictionary;
        AcDbObjectId dictId;
        // The dictionary is stored before it is filled, and stays open for writing until the
        // xrecord is in.
        if (nod->setAt(L"CV_ROOTGROUP_DICT", dict, dictId) == Acad::eOk) {
            auto* x = new AcDbXrecord;
            // The codes set the value types: 1 a string, 70 a 16-bit integer, 40 a double. The 0
            // ends the list, which is freed once the xrecord has taken its values.
            resbuf* data = acutBuildList(1, L"Wert", 70, 3, 40, 0.5, 0);
            x->setFromRbChain(*data);
            acutRelRb(data);
            AcDbObjectId xid;
            if (dict->setAt(L"CV_GRPMEMBERS", x, xid) == Acad::eOk)
                x->close();
            else
                delete x;
            auto* own = new CvSampleObject;
            if (nod->setAt(L"CV_VARS", own, xid) == Acad::eOk)
                own->close();
            else
                delete own;
            dict->close();
        } else {
            delete dict;
        }
        nod->close();
    }
    std::wstring dwg = win::Utf8ToWide(argv[1]), dxf = win::Utf8ToWide(argv[2]);
    Acad::ErrorStatus es = db.saveAs(dwg.c_str(), false);
    if (es != Acad::eOk) {
        std::fprintf(stderr, "dbsample: saving failed: %ls\n", acadErrorStatusText(es));
        return 1;
    }
    // The DXF comes from the drawing read back, not from the one in memory, so its content has
    // passed through both writing and reading, including dwgInFields above. False leaves this
    // database empty, as readDwgFile expects.
    AcDbDatabase reopened(false);
    if ((es = reopened.readDwgFile(dwg.c_str())) != Acad::eOk) {
        std::fprintf(stderr, "dbsample: reading back failed: %ls\n", acadErrorStatusText(es));
        return 1;
    }
    if ((es = reopened.dxfOut(dxf.c_str())) != Acad::eOk) {
        std::fprintf(stderr, "dbsample: DXF export failed: %ls\n", acadErrorStatusText(es));
        return 1;
    }
    // The host services point to the local db, so the pointer is cleared before this return
    // destroys it.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}
