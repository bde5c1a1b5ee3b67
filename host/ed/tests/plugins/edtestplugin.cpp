// A sample plug-in for the editor's tests and the end-to-end test: it
// reports every application message on the command line, registers the
// command EDTESTDRAW (a point, a keyword, an entity), defines the LISP
// function EDTEST-HELLO in every drawing and watches commands.
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcEditorReactor.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

class CommandWatcher : public AcEditorReactor {
public:
    void commandEnded(const ACHAR* cmd) override { acutPrintf(L"[edtestplugin] commandEnded %s\n", cmd); }
};

CommandWatcher* gWatcher = nullptr;

Acad::ErrorStatus append(AcDbEntity* ent) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* ms = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(ms, db->currentSpaceId(), AcDb::kForWrite);
    if (es != Acad::eOk) {
        delete ent;
        return es;
    }
    ent->setDatabaseDefaults(db);
    es = ms->appendAcDbEntity(ent);
    ms->close();
    if (es == Acad::eOk)
        ent->close();
    else
        delete ent;
    return es;
}

// EDTESTDRAW: base point, then "Line" or "Circle", then optionally an
// entity to erase (Enter skips it).
void edTestDraw() {
    ads_point p;
    if (acedGetPoint(nullptr, L"\nBase point: ", p) != RTNORM) return;
    ads_point w;
    acdbUcs2Wcs(p, w, false);
    AcGePoint3d base(w[0], w[1], w[2]);
    acedInitGet(0, L"Line Circle");
    ACHAR kw[32];
    int rc = acedGetKword(L"\nShape [Line/Circle] <Line>: ", kw);
    if (rc == RTCAN) return;
    bool circle = rc == RTNORM && kw[0] == L'C';
    if (circle)
        append(new AcDbCircle(base, AcGeVector3d(0, 0, 1), 5.0));
    else
        append(new AcDbLine(base, base + AcGeVector3d(10, 0, 0)));
    ads_name ent;
    ads_point pick;
    rc = acedEntSel(L"\nObject to erase <none>: ", ent, pick);
    if (rc == RTNORM) {
        AcDbObjectId id;
        acdbGetObjectId(id, ent);
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForWrite) == Acad::eOk) {
            obj->erase();
            obj->close();
        }
    }
    acutPrintf(L"\n[edtestplugin] drew a %s\n", circle ? L"circle" : L"line");
}

class EdTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acutPrintf(L"[edtestplugin] kInitAppMsg\n");
        // Unloadable only when the drawing asks for it (USERI1 = 1), so that
        // tests can see both an unload and a refusal.
        resbuf rb;
        if (acedGetVar(L"USERI1", &rb) == RTNORM && rb.resval.rint == 1)
            acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"EDTEST", L"EDTESTDRAW", L"EDTESTDRAW", ACRX_CMD_MODAL, edTestDraw);
        gWatcher = new CommandWatcher;
        acedEditor->addReactor(gWatcher);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acutPrintf(L"[edtestplugin] kUnloadAppMsg\n");
        acedRegCmds->removeGroup(L"EDTEST");
        acedEditor->removeReactor(gWatcher);
        delete gWatcher;
        gWatcher = nullptr;
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kLoadDwgMsg(void*) override {
        acutPrintf(L"[edtestplugin] kLoadDwgMsg %s\n", acDocManager->curDocument()->docTitle());
        acedDefun(L"EDTEST-HELLO", 0);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadDwgMsg(void*) override {
        acutPrintf(L"[edtestplugin] kUnloadDwgMsg %s\n", acDocManager->curDocument()->docTitle());
        acedUndef(L"EDTEST-HELLO", 0);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kInvkSubrMsg(void*) override {
        if (acedGetFunCode() == 0) acedRetStr(L"hello from edtestplugin");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(EdTestApp)
