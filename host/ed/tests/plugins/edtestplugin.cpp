// A sample plug-in for the editor's tests and the end-to-end test: it
// reports every application message on the command line, registers the
// commands EDTESTDRAW (a point, a keyword, an entity) and EDTESTJIG (a
// highlighted entity and a dragged ring of its own entity class), defines the LISP
// function EDTEST-HELLO in every drawing and watches commands; its DllMain
// reports the loader's attach and detach.
#include "db/AcDbCircle.h"
#include "db/AcGi.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcEdJig.h"
#include "ed/AcEditorReactor.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/WinProcess.h"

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

// A green ring of radius 10 with a short cross at its centre: an entity of
// the plug-in's own class, which draws itself.
class EdTestRing : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(EdTestRing);
    void setCenter(const AcGePoint3d& at) {
        assertWriteEnabled();
        m_at = at;
    }
    const AcGePoint3d& center() const { return m_at; }

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override {
        wd->subEntityTraits().setColor(3);
        wd->geometry().circle(m_at, 10, AcGeVector3d::kZAxis);
        const AcGePoint3d cross[] = {m_at - AcGeVector3d(2, 0, 0), m_at + AcGeVector3d(2, 0, 0)};
        wd->geometry().polyline(2, cross);
        return true;
    }

private:
    AcGePoint3d m_at;
};

ACRX_DXF_DEFINE_MEMBERS(EdTestRing, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, EDTESTRING,
                        EDTEST)

// Drags the ring; a placed ring becomes a circle of the drawing.
class RingJig : public AcEdJig {
public:
    DragStatus sampler() override {
        setDispPrompt(L"\nRing centre: ");
        return acquirePoint(m_at);
    }
    Adesk::Boolean update() override {
        m_ring.setCenter(m_at);
        return true;
    }
    AcDbEntity* entity() const override { return const_cast<EdTestRing*>(&m_ring); }
    const AcGePoint3d& at() const { return m_at; }

private:
    AcGePoint3d m_at;
    EdTestRing m_ring;
};

// Calls highlight or unhighlight on the entity of an id.
void setHighlight(const AcDbObjectId& id, bool on) {
    AcDbEntity* ent = nullptr;
    if (id.isNull() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    on ? ent->highlight() : ent->unhighlight();
    ent->close();
}

// EDTESTJIG: an entity to highlight (Enter skips it), then a ring dragged
// to its place; the highlight ends with the command.
void edTestJig() {
    ads_name ent;
    ads_point pick;
    AcDbObjectId picked;
    if (acedEntSel(L"\nObject to highlight <none>: ", ent, pick) == RTNORM) acdbGetObjectId(picked, ent);
    setHighlight(picked, true);
    RingJig jig;
    const AcEdJig::DragStatus status = jig.drag();
    if (status == AcEdJig::kNormal) append(new AcDbCircle(jig.at(), AcGeVector3d(0, 0, 1), 10.0));
    setHighlight(picked, false);
    acutPrintf(L"\n[edtestplugin] ring %s\n", status == AcEdJig::kNormal ? L"placed" : L"cancelled");
}

} // namespace

// The loader's attach and detach, with the instance the module is mapped at.
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    acutPrintf(L"[edtestplugin] DllMain %s %s\n", reason == DLL_PROCESS_ATTACH ? L"attach" : L"detach",
               instance ? L"instance" : L"null");
    return TRUE;
}

namespace {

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
        acedRegCmds->addCommand(L"EDTEST", L"EDTESTJIG", L"EDTESTJIG", ACRX_CMD_MODAL, edTestJig);
        EdTestRing::rxInit();
        gWatcher = new CommandWatcher;
        acedEditor->addReactor(gWatcher);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acutPrintf(L"[edtestplugin] kUnloadAppMsg\n");
        acedRegCmds->removeGroup(L"EDTEST");
        deleteAcRxClass(EdTestRing::desc());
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
