// dbsample: writes a drawing with one object of every class the host
// database offers and its DXF export.
//   dbsample DRAWING.dwg DRAWING.dxf

#include <cstdio>
#include <string>

#include "SampleDrawing.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbXrecord.h"
#include "db/AcDbDwgFiler.h"
#include "win/CodePage.h"

// A module's own object: DXF carries its base data only.
class CvSampleObject : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(CvSampleObject);
    // Writes the base class's data, then a 16-bit 1, then the string. dwgInFields reads in this
    // same order, so a change to one needs the same change in the other.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override {
        if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
        filer->writeInt16(1);
        return filer->writeString(L"Einstellung");
    }
    // Both values land in locals and are dropped; reading them still moves the filer past what
    // dwgOutFields wrote.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override {
        if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
        Adesk::Int16 version = 0;
        std::wstring text;
        filer->readInt16(&version);
        return filer->readString(text);
    }
};
ACRX_DXF_DEFINE_MEMBERS(CvSampleObject, AcDbObject, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, CVSAMPLEOBJECT,
                        CORVANEQ9Z4)

int main(int argc, char** argv) {
    // argc counts the program name, so two file arguments make 3.
    if (argc != 3) {
        std::fprintf(stderr, "usage: dbsample DRAWING.dwg DRAWING.dxf\n");
        return 2;
    }
    // The class must be registered and the class tree rebuilt before objects of it are created or
    // read from a drawing.
    CvSampleObject::rxInit();
    acrxBuildClassHierarchy();
    // true gives the database its default contents, among them the named objects dictionary
    // fetched below.
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    buildSampleEntities(&db);
    // Dictionaries, an xrecord and extended data.
    AcDbDictionary* nod = nullptr;
    if (db.getNamedObjectsDictionary(nod, AcDb::kForWrite) == Acad::eOk) {
        auto* dict = new AcDbDictionary;
        AcDbObjectId dictId;
        // Once setAt succeeds the database owns the object, which is then closed; after a failure
        // it still belongs to this function and is deleted.
        if (nod->setAt(L"CV_ROOTGROUP_DICT", dict, dictId) == Acad::eOk) {
            auto* x = new AcDbXrecord;
            // Codes and values alternate: 1 with the string, 70 with 3, 40 with 0.5; the final 0
            // ends the list.
            resbuf* data = acutBuildList(1, L"Wert", 70, 3, 40, 0.5, 0);
            x->setFromRbChain(*data);
            acutRelRb(data);
            AcDbObjectId xid;
            if (dict->setAt(L"CV_GRPMEMBERS", x, xid) == Acad::eOk) x->close();
            else delete x;
            auto* own = new CvSampleObject;
            if (nod->setAt(L"CV_VARS", own, xid) == Acad::eOk) own->close();
            else delete own;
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
    // The export runs on the drawing read back, so the DXF shows what the DWG file kept. false
    // leaves out the default contents, as readDwgFile needs an empty database.
    AcDbDatabase reopened(false);
    if ((es = reopened.readDwgFile(dwg.c_str())) != Acad::eOk) {
        std::fprintf(stderr, "dbsample: reading back failed: %ls\n", acadErrorStatusText(es));
        return 1;
    }
    if ((es = reopened.dxfOut(dxf.c_str())) != Acad::eOk) {
        std::fprintf(stderr, "dbsample: DXF export failed: %ls\n", acadErrorStatusText(es));
        return 1;
    }
    // db is a local destroyed on return, so the host services let go of it first.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}
