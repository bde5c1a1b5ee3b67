/*
 * Gives the scale tests a drawing session and short helpers for it. SetUp copies the prepared
 * installation, opens one new drawing, hands the session the fixture's input queue and, if
 * m_loadOnSetUp is set, loads the two modules; TearDown undoes this in reverse. The helpers work
 * by object id: each opens the entity, reaches the scale through its CorvaneEntityProtocols or
 * reads the geometry, and closes it again, so a test can run an edit between two calls.
 */
#include "ScaleFixture.h"

#include "cvacaddb/AcadDb.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcRxAbortException.h"
#include "ed/AcRxApp.h"
#include "install/CorvaneInstall.h"

void ScaleTest::SetUp() {
    RootTest::SetUp();
    // The default installation, made once in the process and copied.
    ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
        return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
    }));
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    m_doc = acDocManager->newDocument();
    ASSERT_NE(m_doc, nullptr);
    ed::session().clearTranscript();
    ed::session().pushInput(&m_input);
    if (m_loadOnSetUp) {
        ASSERT_TRUE(LoadModules());
    }
}

void ScaleTest::TearDown() {
    // The session was given a pointer to m_input, so it is taken back while the fixture still
    // exists.
    ed::session().popInput(&m_input);
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    RootTest::TearDown();
}

bool ScaleTest::LoadModules() {
    // The && stops at the first failure, so CRVNscale18 is not tried without cvacaddb24.
    const bool ok = acrxDynamicLinker->loadModule(L"cvacaddb24", false) &&
                    acrxDynamicLinker->loadModule(L"CRVNscale18", false);
    EXPECT_TRUE(ok) << acrxDynamicLinker->lastError();
    return ok;
}

AcDbObjectId ScaleTest::Add(AcDbEntity* ent, double scale) {
    AcDbObjectId id;
    EXPECT_EQ(TheAcadDb()->AppendEntity(id, ent, false), Acad::eOk);
    // A test that needs a stored scale of 0 or -2 has to call StoreScale itself.
    if (scale > 0.0) StoreScale(id, scale);
    return id;
}

void ScaleTest::StoreScale(AcDbObjectId id, double scale) {
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForWrite), Acad::eOk);
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    EXPECT_NE(proto, nullptr);
    if (proto) proto->SetEntityScale(ent, scale);
    ent->close();
}

double ScaleTest::StoredScale(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return -1.0;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    const double s = proto ? proto->GetEntityScale(ent) : -1.0;
    ent->close();
    return s;
}

double ScaleTest::Radius(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return -1.0;
    double r = -1.0;
    // At most one of the two casts matches; for any other entity r stays -1.0.
    if (AcDbCircle* c = AcDbCircle::cast(ent)) r = c->radius();
    if (AcDbArc* a = AcDbArc::cast(ent)) r = a->radius();
    ent->close();
    return r;
}

double ScaleTest::Value(IDynamicProperty* p, AcDbObjectId id) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(p->GetCurrentValueData(Old(id), &v), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    return v.dblVal;
}

VARIANT ScaleTest::R8(double v) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_R8;
    var.dblVal = v;
    return var;
}

VARIANT ScaleTest::Text(const wchar_t* text) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BSTR;
    // The string belongs to the VARIANT, so the caller frees it with VariantClear.
    var.bstrVal = SysAllocString(text);
    return var;
}
