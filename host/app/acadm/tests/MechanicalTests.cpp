// The mechanical add-on and its part-reference companion as the suite meets
// them: found among the loaded applications or not, the companion reached
// through the host application's automation object, the standard layers,
// and the part lists and balloons the suite's filters look for.
#include <gtest/gtest.h>

#include <algorithm>

#include "AcmObjects.h"
#include "CvmInterface.h"
#include "com/AcadAutomation.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/HostAutomation.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "office/OfficePrograms.h"
#include "testsupport/ResetHooks.h"
#include "testsupport/TempRoot.h"

namespace {

// Logged searches the mechanical log for exact lines, so a line left by an earlier test could
// satisfy a later one; this hook hands the office state's reset to the test support.
const cvtest::Reset kLogs([] { office::ResetForTests(); });

// Gives each test an empty drawing, a running OLE and a queue that answers the prompts in place of
// a user. Tests push their answers first and then run the command loop, or make a call that
// prompts. Neither the add-on nor the companion is loaded until a test asks for it.
class Mechanical : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        ed::session().clearTranscript();
        // The session gets the address of the member, so TearDown has to take it out before the
        // fixture goes.
        ed::session().pushInput(&m_input);
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        // The drawings go before the modules, because their entities belong to classes whose code
        // lives in the add-on. The modules in turn go while OLE is still running.
        acDocManager->closeAll();
        acrxDynamicLinker->unloadAll();
        OleUninitialize();
        com::ResetForTests();
        RootTest::TearDown();
    }
    void run() { ed::session().runCommandLoop(); }
    // Loads the add-on as a user does.
    void LoadMechanical() {
        m_input.push(L"(arxload \"acadm\")");
        run();
        ASSERT_TRUE(Loaded(L"acadm.arx")) << ed::session().transcript();
    }
    // Walks the whole result list for an exact name. The list belongs to the caller and is
    // released here.
    static bool Loaded(const wchar_t* name) {
        bool found = false;
        resbuf* apps = acedArxLoaded();
        for (resbuf* rb = apps; rb; rb = rb->rbnext)
            if (rb->restype == RTSTR && std::wstring(rb->resval.rstring) == name) found = true;
        acutRelRb(apps);
        return found;
    }
    // The companion as the suite's bridge reaches it: only when "acadm.arx" is
    // loaded, through LoadArx (DISPID 19) and GetInterfaceObject (DISPID 20).
    static ICRVNMechanicalApp* Connect() {
        // Returns null when any step fails; otherwise the caller owns one reference and has to
        // release it.
        if (!Loaded(L"acadm.arx")) return nullptr;
        IDispatch* app = acedGetIDispatch(true);
        if (!app) return nullptr;
        // Passes one positional string argument and frees it after the call, whatever the outcome.
        auto call = [&](DISPID id, const wchar_t* text, VARIANT* result) {
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_BSTR;
            arg.bstrVal = SysAllocString(text);
            DISPPARAMS params{&arg, nullptr, 1, 0};
            const HRESULT hr =
                app->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
            VariantClear(&arg);
            return hr;
        };
        ICRVNMechanicalApp* companion = nullptr;
        VARIANT object;
        VariantInit(&object);
        // The order matters: loading the companion registers its class, and only then can the
        // ProgID be resolved.
        if (SUCCEEDED(call(19, L"CRVNcvm.arx", nullptr)) &&
            SUCCEEDED(call(20, L"CRVNcvm.CRVNMechanicalApp.1", &object)) && object.vt == VT_DISPATCH &&
            object.pdispVal) {
            // QueryInterface adds a reference of its own, so the companion outlives the clearing
            // of the variant below.
            object.pdispVal->QueryInterface(IID_ICRVNMechanicalApp, reinterpret_cast<void**>(&companion));
        }
        VariantClear(&object);
        app->Release();
        return companion;
    }
    // The caller owns the array and frees it with VariantClear.
    static VARIANT Point(double x, double y, double z) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_R8;
        v.parray = SafeArrayCreateVector(VT_R8, 0, 3);
        const double xyz[3] = {x, y, z};
        for (LONG i = 0; i < 3; ++i)
            SafeArrayPutElement(v.parray, &i, const_cast<double*>(&xyz[i]));
        return v;
    }
    // A null name is passed on as a null BSTR, which SysFreeString accepts as well. The result is
    // 0 when the call fails, after the failure has been recorded.
    static LONGLONG Create(ICRVNMechanicalApp* c, double x, double y, const wchar_t* name,
                           LONGLONG existing = 0) {
        VARIANT p = Point(x, y, 0);
        BSTR text = name ? SysAllocString(name) : nullptr;
        LONGLONG id = 0;
        EXPECT_EQ(c->CreatePartRef(p, text, existing, &id), S_OK);
        SysFreeString(text);
        VariantClear(&p);
        return id;
    }
    // The entities of a type the suite's selection filter finds.
    static std::vector<AcDbObjectId> Filtered(const wchar_t* type) {
        resbuf filter{};
        // Group code 0 is the entity type, so the filter compares the DXF class name, such as
        // "ACMBALLOON".
        filter.restype = 0;
        filter.resval.rstring = const_cast<wchar_t*>(type);
        ads_name ss;
        std::vector<AcDbObjectId> ids;
        // "X" searches the whole drawing without asking the user. An empty result is not RTNORM
        // either, so it comes back as an empty vector and there is no set to free.
        if (acedSSGet(L"X", nullptr, nullptr, &filter, ss) != RTNORM) return ids;
        Adesk::Int32 n = 0;
        acedSSLength(ss, &n);
        for (Adesk::Int32 i = 0; i < n; ++i) {
            ads_name e;
            AcDbObjectId id;
            if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) ids.push_back(id);
        }
        // Selection sets are a limited resource of the host and have to be given back.
        acedSSFree(ss);
        return ids;
    }
    static std::wstring CurrentLayer() {
        AcDbLayerTableRecord* layer = nullptr;
        std::wstring name;
        if (acdbOpenObject(layer, acdbHostApplicationServices()->workingDatabase()->clayer(),
                           AcDb::kForRead) == Acad::eOk) {
            name = layer->getName();
            layer->close();
        }
        return name;
    }
    // Compares whole lines, so the expected text must match to the last character.
    static bool Logged(const std::wstring& line) {
        const auto log = office::CallLog(office::Program::Mechanical);
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    ed::QueueInput m_input;
};

TEST_F(Mechanical, WithoutTheAddOnThereIsNoCompanion) {
    EXPECT_FALSE(Loaded(L"acadm.arx"));
    EXPECT_EQ(Connect(), nullptr);
    // Loading the companion alone is refused, and it stays unlisted.
    EXPECT_FALSE(acrxDynamicLinker->loadModule(L"CRVNcvm.arx", false));
    // The companion's init message returns an error without the add-on, so the module must not
    // appear in the list afterwards.
    EXPECT_FALSE(Loaded(L"CRVNcvm.arx"));
    // The add-on's commands are unknown.
    m_input.push(L"AMPARTLIST");
    run();
    EXPECT_NE(ed::session().transcript().find(L"Unknown command"), std::wstring::npos)
        << ed::session().transcript();
}

// Follows part references through the companion's interface: made, named by the user, located, and
// refused when the arguments are wrong.
TEST_F(Mechanical, CompanionCreatesEditsAndLocatesPartReferences) {
    LoadMechanical();
    ICRVNMechanicalApp* c = Connect();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Loaded(L"CRVNcvm.arx"));

    const LONGLONG shaft = Create(c, 100, 50, L"Welle");
    // Passing the first id makes the new reference stand for the same part, yet it keeps a
    // position of its own, which is read back below.
    const LONGLONG second = Create(c, 200, 50, L"Welle", shaft); // the same part
    const LONGLONG nut = Create(c, 10, 20, nullptr);
    EXPECT_NE(shaft, 0);
    VARIANT at;
    VariantInit(&at);
    ASSERT_EQ(c->GetPartRefPosition(second, &at), S_OK);
    // The position has to come back as an array of doubles, not of variants, or reading it into
    // doubles below would go wrong.
    ASSERT_EQ(at.vt, VT_ARRAY | VT_R8);
    double xyz[3] = {};
    for (LONG i = 0; i < 3; ++i)
        SafeArrayGetElement(at.parray, &i, &xyz[i]);
    EXPECT_EQ(xyz[0], 200);
    EXPECT_EQ(xyz[1], 50);
    // Clearing leaves the variant empty but valid, so it can be passed again further down.
    VariantClear(&at);

    // The user enters the part data.
    m_input.push(L"Mutter M8");
    // The prompt inside EditPartRef takes the queued line. The name has a space in it, which the
    // prompt must not take for the end of the answer.
    EXPECT_EQ(c->EditPartRef(nut), S_OK);
    AcmPartRef* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, AcDbObjectId::fromOldId(nut), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->name(), L"Mutter M8");
    EXPECT_EQ(ref->layerName(), std::wstring(L"AM_PAREF"));
    ref->close();

    // Refusals: not a part reference, a point that is none, an unknown master.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_R8;
    LONGLONG out = 0;
    // A single double is no array, so the point is refused before anything is made.
    EXPECT_EQ(c->CreatePartRef(bad, nullptr, 0, &out), DISP_E_TYPEMISMATCH);
    VARIANT p = Point(0, 0, 0);
    EXPECT_EQ(c->CreatePartRef(p, nullptr, 987654, &out), E_INVALIDARG);
    VariantClear(&p);
    // Zero is the null id. It means "no master" in CreatePartRef, but here there is no reference
    // to locate.
    EXPECT_EQ(c->GetPartRefPosition(0, &at), E_INVALIDARG);
    // The current layer is a live object of another class, so this reaches the class test and not
    // just the null test.
    EXPECT_EQ(c->EditPartRef(static_cast<LONGLONG>(
                  acdbHostApplicationServices()->workingDatabase()->clayer().asOldId())),
              E_INVALIDARG);
    c->Release();
    // The point is logged without its z, and existing 0 marks a part of its own.
    EXPECT_TRUE(Logged(L"CRVNcvm CreatePartRef 100,50 \"Welle\" existing 0"));
}

// Each row builds on the one before it: a key that names no layer must leave the current layer as
// it was. After "8", the keys "off", "xyz" and "13" therefore still expect AM_8, the last because
// the numbered layers end at 12. "info" shows that case does not matter, and "12N" that the N
// stays in the layer's name.
TEST_F(Mechanical, StandardLayersByKey) {
    LoadMechanical();
    struct Case {
        const wchar_t* key;
        const wchar_t* layer; // current afterwards
    } cases[] = {{L"7", L"AM_7"},   {L"KLIN", L"AM_CL"}, {L"8", L"AM_8"},        {L"off", L"AM_8"},
                 {L"xyz", L"AM_8"}, {L"13", L"AM_8"},    {L"info", L"AM_PAREF"}, {L"12N", L"AM_12N"}};
    for (const Case& c : cases) {
        // As the suite runs it: transparently, each answer a string.
        EXPECT_EQ(acedCommandS(RTSTR, L"'-amlayer", RTSTR, L"l", RTSTR, c.key, RTNONE), RTNORM);
        EXPECT_EQ(CurrentLayer(), c.layer) << c.key;
    }
    AcDbLayerTableRecord* cl = nullptr;
    AcDbObjectId id;
    AcDbLayerTable* layers = nullptr;
    acdbHostApplicationServices()->workingDatabase()->getLayerTable(layers, AcDb::kForRead);
    ASSERT_EQ(layers->getAt(L"AM_CL", id), Acad::eOk);
    layers->close();
    ASSERT_EQ(acdbOpenObject(cl, id, AcDb::kForRead), Acad::eOk);
    // AM_CL did not exist before its key was used; 2 is the colour it was given when it was made.
    EXPECT_EQ(cl->colorIndex(), 2);
    cl->close();
    // The key is logged as it was typed, followed by the layer it led to.
    EXPECT_TRUE(Logged(L"-AMLAYER l KLIN -> AM_CL"));
}

TEST_F(Mechanical, PartListBalloonsAndBillOfMaterialsFromThePartReferences) {
    LoadMechanical();
    ICRVNMechanicalApp* c = Connect();
    ASSERT_NE(c, nullptr);
    // Three references but two parts: the second one names the shaft as its master, while
    // "Scheibe" stands alone. The counts below follow from this.
    const LONGLONG shaft = Create(c, 100, 50, L"Welle");
    Create(c, 150, 50, L"Welle", shaft);
    Create(c, 120, 80, L"Scheibe");

    // As the suite sends them: "_ampartlist " and a balloon window round one
    // reference, then the point the balloons go to.
    m_input.push(L"_ampartlist").push(L"0,0");
    // The window runs from 97 to 103 in x and from 47 to 53 in y, so it takes the reference at
    // 100,50 and not those at 150,50 and 120,80. Enter closes the selection, and the last point
    // places the balloon.
    m_input.push(L"_amballoon")
        .push(L"_autoall")
        .push(L"_w")
        .push(L"97,53")
        .push(L"103,47")
        .enter()
        .push(L"100,60");
    // This window takes all three references, but balloons are made per part, so two are added to
    // the first one.
    m_input.push(L"_amballoon")
        .push(L"_autoall")
        .push(L"_w")
        .push(L"90,40")
        .push(L"160,90")
        .enter()
        .push(L"0,100");
    m_input.push(L"_ambom").enter();
    run();
    const std::vector<AcDbObjectId> lists = Filtered(L"ACMPARTLIST");
    ASSERT_EQ(lists.size(), 1u) << ed::session().transcript();
    const std::vector<AcDbObjectId> balloons = Filtered(L"ACMBALLOON");
    ASSERT_EQ(balloons.size(), 3u) << ed::session().transcript(); // one, then one per part
    EXPECT_EQ(Filtered(L"ACMPARTREF").size(), 3u);

    AcmPartList* list = nullptr;
    ASSERT_EQ(acdbOpenObject(list, lists[0], AcDb::kForRead), Acad::eOk);
    std::vector<AcmPartRow> rows = list->rows();
    list->close();
    // The rows are in item order: "Welle" as item 1 with both its references counted, then
    // "Scheibe" as item 2.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"Welle");
    EXPECT_EQ(rows[0].quantity, 2);
    EXPECT_EQ(rows[1].item, 2);
    AcmBalloon* balloon = nullptr;
    // The first balloon found is taken to be the one from the first command: it points at the
    // shaft's own position and sits at the point that was picked.
    ASSERT_EQ(acdbOpenObject(balloon, balloons[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(balloon->item(), 1);
    EXPECT_EQ(balloon->anchor(), AcGePoint3d(100, 50, 0));
    EXPECT_EQ(balloon->position(), AcGePoint3d(100, 60, 0));
    balloon->close();
    EXPECT_NE(ed::session().transcript().find(L"Bill of materials: 2 items"), std::wstring::npos);

    // A new part, then the list edited as the suite does: "_amedit" with the
    // list's name and the picked point.
    Create(c, 300, 300, L"Bolzen");
    ads_name name;
    acdbGetAdsName(name, lists[0]);
    ads_point pick = {10, 5, 0};
    // The list between RTLB and RTLE pairs an entity with the point it was picked at, the form
    // that entsel returns, so the command does not have to ask for a selection.
    EXPECT_EQ(acedCommandS(RTSTR, L"_amedit", RTLB, RTENAME, name, RTPOINT, pick, RTLE, RTNONE), RTNORM);
    // The list was closed before the command so that it could be opened for writing, and is opened
    // again here to see the new rows. "Bolzen" makes the third.
    ASSERT_EQ(acdbOpenObject(list, lists[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(list->rows().size(), 3u) << ed::session().transcript();
    list->close();
    c->Release();
    // The count is that of the first balloon command alone.
    EXPECT_TRUE(Logged(L"AMBALLOON autoall: 1 balloons at 100,60"));
}

// Sends whole command lines as queued text and checks the log for the options as understood and
// for the number of objects and dimensions. A space ends an answer as Enter does, so the second of
// the two trailing spaces is an empty answer that closes the selection.
TEST_F(Mechanical, AutomaticDimensioningAsTheWorkListSendsIt) {
    LoadMechanical();
    struct Case {
        const wchar_t* text;
        const wchar_t* logged;
    } cases[] = {
        {L"AMAUTODIM _p _b _y _n _select _p  ",
         L"AMAUTODIM PARALLEL BASELINE YES NO: 2 objects, 2 dimensions"},
        {L"AMAUTODIM _p _c _n _n _select _p  ", L"AMAUTODIM PARALLEL CHAIN NO NO: 2 objects, 1 dimensions"},
        {L"AMAUTODIM _o _o _y _n _y _n _select _p  ",
         L"AMAUTODIM ORDINATE ORDINATE YES NO YES NO: 2 objects, 2 dimensions"},
        {L"AMAUTODIM _s _f _n _y _n _select _p  ",
         L"AMAUTODIM SHAFT FULL NO YES NO: 2 objects, 1 dimensions"},
        {L"AMAUTODIM _s _v _y _n _select _p  ", L"AMAUTODIM SHAFT VERTICAL YES NO: 2 objects, 1 dimensions"},
        {L"AMAUTODIM _s _s _n _select _p  ", L"AMAUTODIM SHAFT SIMPLE NO: 2 objects, 1 dimensions"},
    };
    for (const Case& c : cases) {
        // Two lines gripped (the work list), then the text queued.
        std::vector<AcDbObjectId> lines;
        // Two parallel lines, 50 long and 20 apart. They are added anew for each case and the
        // earlier ones stay in the drawing, so a count of 2 objects shows that the selection was
        // used and not the whole drawing.
        for (double y : {0.0, 20.0}) {
            auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(50, y, 0));
            AcDbObjectId id;
            AcDbBlockTable* table = nullptr;
            acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead);
            AcDbBlockTableRecord* model = nullptr;
            table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
            table->close();
            model->appendAcDbEntity(id, line);
            // The drawing owns the line once it is appended, so it is closed and not deleted.
            line->close();
            model->close();
            lines.push_back(id);
        }
        ads_name a;
        ads_name b;
        acdbGetAdsName(a, lines[0]);
        acdbGetAdsName(b, lines[1]);
        ads_name set;
        // A null set makes a new one; the next call adds to that same set.
        acedSSAdd(a, nullptr, set);
        acedSSAdd(b, set, set);
        // The first argument is the set to be shown with grips, the way a user's own picks would
        // be.
        ASSERT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
        acedSSFree(set);
        // This only queues the text; the command runs in the loop started below.
        acDocManager->sendStringToExecute(acDocManager->curDocument(), c.text, true, false, true);
        run();
        EXPECT_TRUE(Logged(c.logged)) << c.text << "\n" << ed::session().transcript();
        // An answer the command did not take would reach the command line and be reported as
        // unknown, so this catches options left over.
        EXPECT_EQ(ed::session().transcript().find(L"Unknown command"), std::wstring::npos) << c.text;
    }
}

// Saves a drawing with all three kinds of object and reads it into a second database, so that what
// is checked has passed through the file and not just through memory.
TEST_F(Mechanical, ObjectsAreFiledWithTheDrawing) {
    LoadMechanical();
    ICRVNMechanicalApp* c = Connect();
    ASSERT_NE(c, nullptr);
    const LONGLONG shaft = Create(c, 1, 2, L"Welle");
    Create(c, 3, 4, L"Welle", shaft);
    c->Release();
    m_input.push(L"_ampartlist")
        .push(L"50,0")
        .push(L"_amballoon")
        .push(L"_autoall")
        .push(L"all")
        .enter()
        .push(L"0,30");
    run();
    const std::filesystem::path file = Drive('c') / "parts.dwg";
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->saveAs(L"C:\\parts.dwg"), Acad::eOk);

    // The database is made without default contents, since readDwgFile fills it, and is not tied
    // to a document.
    AcDbDatabase copy(false, true);
    ASSERT_EQ(copy.readDwgFile(L"C:\\parts.dwg"), Acad::eOk);
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(copy.getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead), Acad::eOk);
    table->close();
    AcDbBlockTableRecordIterator* it = nullptr;
    model->newIterator(it);
    std::vector<std::wstring> seen;
    for (; !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        it->getEntity(e, AcDb::kForRead);
        // The cast gives null for another class, so the branches sort the entities by type.
        if (AcmPartRef* r = AcmPartRef::cast(e)) {
            // The link to the master has to survive as an id in the new database, which the "of
            // another" ending shows.
            seen.push_back(L"ref " + r->name() + (r->master().isNull() ? L"" : L" of another"));
        } else if (AcmPartList* l = AcmPartList::cast(e)) {
            seen.push_back(L"list " + std::to_wstring(l->rows().size()) + L" " + l->rows()[0].name + L" x" +
                           std::to_wstring(l->rows()[0].quantity));
        } else if (AcmBalloon* b = AcmBalloon::cast(e)) {
            // "alone" would mean that the balloon had lost the reference it points at.
            seen.push_back(L"balloon " + std::to_wstring(b->item()) +
                           (b->partRef().isNull() ? L" alone" : L""));
        }
        e->close();
    }
    delete it;
    model->close();
    // The entities come back in the order they were made. Both references stand for one part,
    // hence one row with quantity 2 and one balloon although "all" was selected.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"ref Welle", L"ref Welle of another", L"list 1 Welle x2",
                                               L"balloon 1"}));
}

} // namespace
