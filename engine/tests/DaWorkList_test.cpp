// The work-list service: which codes use the work list and which start a
// chart, the marker renumbering, the offset of joined entities, the
// automatic dimensioning texts and the zoom's OSMODE.
#include <string>
#include <vector>

#include "DaWorkList.h"
#include "EngineFixture.h"
#include "com/ComRuntime.h"
#include "com/ObjBase.h"
#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbLine.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/DocState.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/direct/ChartHooks.h"
#include "office/OfficePrograms.h"
#include "testsupport/ResetHooks.h"

namespace {

// The mechanical add-on's bridge connects once a process: each test starts
// without it.
const cvtest::Reset kMechanicalBridge([] { CCVMUtils::ResetForTests(); });

// The service charts asked for; none is built, so the service tells the
// user it is not there.
std::vector<ServiceChart> gCharts;
// Notes the kind in the order of the requests. The null result means no chart runs, so a test sees
// only the service's own choice.
ChartAction* RecordChart(ServiceChart kind) {
    gCharts.push_back(kind);
    return nullptr;
}

class WorkListService : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gCharts.clear();
        // The setter returns the builder it replaces. It is kept because the setting outlives the
        // test, and later tests in the process need their real charts back.
        m_previous = SetServiceChartBuilder(RecordChart);
    }
    void TearDown() override {
        SetServiceChartBuilder(m_previous);
        EngineTest::TearDown();
    }
    // Answers are queued before the call because the service may read them while it runs. With
    // none given, an empty set is queued.
    int Execute(int code, const std::vector<std::wstring>& answers = {}) {
        QueueAnswers(answers);
        return Dispatcher()->GetService(2)->Execute(code, L"arg");
    }
    static void SelectMode(int mode) { TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(mode, true); }
    static AcDbObjectId Line(AcGePoint3d a, AcGePoint3d b) { return Append(new AcDbLine(a, b)); }
    static void WorkList(std::initializer_list<AcDbObjectId> list) {
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : list)
            ids.append(id);
        TheAcadDb()->AddToWorkList(&ids);
    }
    static std::vector<AcDbObjectId> List() {
        std::vector<AcDbObjectId> out;
        // A null array counts as an empty list, so callers need not tell the two apart.
        if (AcDbObjectIdArray* ids = TheAcadDb()->GetWorkListEntities())
            for (int i = 0; i < ids->length(); ++i)
                out.push_back((*ids)[i]);
        return out;
    }
    static short Osmode() {
        resbuf rb{};
        acedGetVar(L"OSMODE", &rb);
        return rb.resval.rint;
    }
    // A block reference of a block named `block` with one attribute.
    AcDbObjectId Marker(const wchar_t* block, const wchar_t* tag, const wchar_t* text) {
        AcDbObjectId blockId;
        // Markers of the same name share one block definition: it is created for the first of them
        // and found again for the others.
        if (!TheAcadDb()->BlockExists(block, blockId)) {
            EXPECT_EQ(TheAcadDb()->CreateBlock(blockId, AcGePoint3d::kOrigin, block), Acad::eOk);
        }
        auto* ref = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
        const AcDbObjectId id = Append(ref);
        AcDbBlockReference* open = nullptr;
        // Opened again by id for writing, since the attribute goes onto the reference that is
        // already in the drawing.
        EXPECT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
        // The failed open has already been reported by the check above; this only avoids using a
        // null pointer.
        if (!open) return id;
        auto* att = new AcDbAttribute(AcGePoint3d::kOrigin, text, tag);
        EXPECT_EQ(open->appendAttribute(att), Acad::eOk);
        // The attribute stays open after it is appended and has to be closed here, or
        // AttributeText could not rely on opening it later.
        att->close();
        open->close();
        return id;
    }
    static std::wstring AttributeText(AcDbObjectId ref) {
        // Returned when no attribute could be read. No test writes "?", so it cannot pass for a
        // real number. Were there several attributes, the last one would win; Marker adds just
        // one.
        std::wstring out = L"?";
        AcDbBlockReference* open = nullptr;
        if (acdbOpenObject(open, ref, AcDb::kForRead) != Acad::eOk) return out;
        AcDbObjectIterator* it = open->attributeIterator();
        for (; it && !it->done(); it->step()) {
            AcDbAttribute* att = nullptr;
            // Skipping is enough here, as the loop header still steps the iterator.
            if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            ACHAR* text = att->textString();
            out = text;
            delete[] text;
            att->close();
        }
        // The iterator belongs to the caller. Deleting a null one does nothing, which fits the
        // null test in the loop.
        delete it;
        open->close();
        return out;
    }

    ServiceChartBuilder m_previous = nullptr;
};

// Codes that need the work list take it when the select mode is on and it
// holds entities; otherwise their chart lets the user pick.
TEST_F(WorkListService, CodesUseTheWorkListOrStartTheirChart) {
    constexpr int kNone = -1;
    // One request per row. `ask` holds the answers for the request itself, `answers` those for a
    // host command it leaves waiting; a null `command` means none is expected. Code 26 shows both
    // ways: with the line listed it starts ZOOM and returns 0, without it the kZoomObject chart is
    // asked for and the result is 1.
    const struct Row {
        int code;
        int selectMode;
        bool listed;
        std::vector<std::wstring> ask;
        std::vector<std::wstring> answers;
        int result;
        int chart; // ServiceChart or kNone
        const wchar_t* command;
        bool pickFirstIsList;
        bool listAfter;
    } rows[] = {
        {0, 1, true, {}, {}, 0, kNone, L"REDRAW", false, false},
        {3, 1, true, {}, {}, 0, kNone, nullptr, false, true},
        {3, 0, false, {}, {}, 1, kNone, nullptr, false, false},
        {5, 1, true, {}, {}, 1, kNone, L"PROPERTIES", true, true},
        {19, 1, true, {}, {L""}, 1, kNone, L"DIMOVERRIDE", false, true},
        {19, 1, false, {}, {}, 1, int(ServiceChart::kDimOverride), nullptr, false, false},
        {14, 1, true, {}, {}, 1, int(ServiceChart::kEquidistant), nullptr, false, true},
        {15, 1, false, {}, {}, 1, int(ServiceChart::kEquidistantThruPoint), nullptr, false, false},
        {17, 1, false, {}, {}, 1, int(ServiceChart::kBlockRef2Group), nullptr, false, false},
        {18, 1, false, {}, {}, 1, int(ServiceChart::kGroup2BlockRef), nullptr, false, false},
        {21, 0, true, {}, {}, 1, int(ServiceChart::kGetActualProps), nullptr, false, true},
        {21, 1, true, {L"N"}, {}, 0, kNone, nullptr, false, true},
        {22, 1, false, {}, {}, 1, int(ServiceChart::kSetLTScale), nullptr, false, false},
        {23, 0, false, {}, {}, 1, int(ServiceChart::kProjectToUcsPlane), nullptr, false, false},
        {23, 1, true, {L"J"}, {}, 0, kNone, L"REDRAW", false, true},
        {26, 1, false, {}, {}, 1, int(ServiceChart::kZoomObject), nullptr, false, false},
        {26, 1, true, {}, {}, 0, kNone, L"ZOOM", false, true},
        {24, 1, true, {}, {}, 1, kNone, nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        ed::session().clearTranscript();
        // The rows share one drawing, so the list, the pick-first set and the recorded charts are
        // emptied before each of them.
        TheAcadDb()->ClearWorkList(false);
        ed::setPickfirst({});
        gCharts.clear();
        SelectMode(row.selectMode);
        const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        if (row.listed) {
            // With the select mode on the line goes into the work list, with it off into the
            // pick-first set.
            if (row.selectMode)
                WorkList({line});
            else
                ed::setPickfirst({line});
        }
        // Has to exist before the request, as it is read below for the commands started by then.
        // It also covers what finishPendingHost completes.
        CommandLog log;
        EXPECT_EQ(Execute(row.code, row.ask), row.result);
        // A host command left waiting (the dimension override) takes the
        // rest from the input, as after the request.
        QueueAnswers(row.answers);
        ed::session().finishPendingHost();
        if (row.chart == kNone) {
            EXPECT_TRUE(gCharts.empty());
        } else {
            ASSERT_EQ(gCharts.size(), 1u);
            EXPECT_EQ(int(gCharts[0]), row.chart);
        }
        bool started = false;
        // A null command leaves `started` false, which is what the check below expects for such a
        // row.
        for (const std::wstring& c : log.m_started)
            started |= row.command && c == row.command;
        // The stand-in host has no property palette: the command is refused
        // by name.
        if (row.command && std::wstring(row.command) == L"PROPERTIES")
            started = Count(L"\"PROPERTIES\"") == 1;
        // Only for the failure message: the commands that did start.
        std::wstring names;
        for (const std::wstring& c : log.m_started)
            names += c + L" ";
        EXPECT_EQ(started, row.command != nullptr) << names << "\n" << Transcript();
        if (row.pickFirstIsList) {
            EXPECT_EQ(ed::pickfirst(), std::vector<AcDbObjectId>{line});
        }
        // The list is read with the mode on for all rows, also those that ran with it off. Code 21
        // with mode 0 had its line in the pick-first set, yet a list that is not empty is expected
        // here.
        SelectMode(1);
        EXPECT_EQ(!List().empty(), row.listAfter);
    }
    // The rows above use codes from 0 to 26. One step outside either end the service answers 2.
    EXPECT_EQ(Execute(27), 2);
    EXPECT_EQ(Execute(-1), 2);
}

// Renumbering takes every matching block reference when the work list is
// empty: the name must contain the marker text, the tag must equal it.
TEST_F(WorkListService, RenumberingTakesMatchingMarkersInOrder) {
    // The marker text stands inside a longer block name, which is enough for a match as long as
    // the tag is equal.
    const AcDbObjectId a = Marker(L"xCV_COORDy", L"CV_COORD1", L"0");
    // Made between the two matching markers on purpose: if its tag were accepted it would take 15
    // and leave 20 for the next one.
    const AcDbObjectId longerTag = Marker(L"CV_COORD", L"CV_COORD12", L"0");
    const AcDbObjectId b = Marker(L"CV_COORD", L"CV_COORD1", L"0");
    const AcDbObjectId position = Marker(L"CV_POSNR", L"CV_POS1", L"0");
    // The reverse case: the tag fits, but the block name does not contain the marker text.
    const AcDbObjectId other = Marker(L"CV_KOORD", L"CV_COORD1", L"0");
    // The answers are the first number and the step, so the two matches get 10 and 10 + 5 = 15 in
    // the order they were made.
    EXPECT_EQ(Execute(16, {L"10", L"5"}), 0);
    EXPECT_EQ(AttributeText(a), L"10");
    EXPECT_EQ(AttributeText(b), L"15");
    for (const AcDbObjectId id : {longerTag, position, other})
        EXPECT_EQ(AttributeText(id), L"0");
    EXPECT_TRUE(List().empty());

    // From the work list: only its entities, and the list is emptied.
    WorkList({position});
    // Code 11 renumbers the position markers, which code 16 left at 0 above.
    EXPECT_EQ(Execute(11, {L"7", L"1"}), 0);
    EXPECT_EQ(AttributeText(position), L"7");
    EXPECT_TRUE(List().empty());
}

// Several entities are joined on temporary copies; one that cannot be
// joined stops before anything changes, a join that leaves pieces erases
// the copies.
TEST_F(WorkListService, OffsetJoinsTemporaryCopies) {
    const AcDbObjectId first = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // The polyline starts exactly where the first line ends, so the refusal comes from the kind of
    // entity and not from a gap.
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, AcGePoint2d(10, 0));
    pl->addVertexAt(1, AcGePoint2d(10, 10));
    const AcDbObjectId light = Append(pl);
    WorkList({first, light});
    EXPECT_EQ(Execute(14), 1);
    EXPECT_EQ(Count(DrafterText(243)), 1) << Transcript();
    // The refusal comes before any copy is made, so the list still holds the user's own entities
    // in their order.
    EXPECT_EQ(List(), (std::vector<AcDbObjectId>{first, light}));
    EXPECT_TRUE(gCharts.empty());

    TheAcadDb()->ClearWorkList(false);
    // Shares the point 10,0 with the first line, so the two join into one piece.
    const AcDbObjectId touching = Line(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0));
    WorkList({first, touching});
    EXPECT_EQ(Execute(15), 1);
    ASSERT_EQ(gCharts.size(), 1u) << Transcript();
    EXPECT_EQ(gCharts[0], ServiceChart::kEquidistantThruPoint);
    const std::vector<AcDbObjectId> joined = List();
    ASSERT_EQ(joined.size(), 1u);
    // The list now holds the joined copy in place of the two lines. The copy is registered as
    // temporary, which is how clearing the list below finds and erases it.
    EXPECT_TRUE(TheAcadDb()->IsInTmpList(joined[0]));
    EXPECT_FALSE(IsErased(first));
    EXPECT_FALSE(IsErased(touching));

    TheAcadDb()->ClearWorkList(false);
    EXPECT_TRUE(IsErased(joined[0]));
    gCharts.clear();
    // Has no end in common with the first line, so the join leaves two pieces.
    const AcDbObjectId apart = Line(AcGePoint3d(50, 50, 0), AcGePoint3d(60, 50, 0));
    WorkList({first, apart});
    EXPECT_EQ(Execute(14), 1);
    EXPECT_EQ(Count(DrafterText(239)), 1) << Transcript();
    EXPECT_TRUE(gCharts.empty());
    // Unlike the refusal of the polyline, this failure comes after the list was switched to
    // copies, so the list ends up empty. The originals must survive all the same.
    EXPECT_TRUE(List().empty());
    AcDbObjectIdArray tmp;
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_TRUE(tmp.isEmpty());
    EXPECT_FALSE(IsErased(first));
    EXPECT_FALSE(IsErased(apart));
}

// The zoom suppresses running snaps only for its corners: the user's own
// OSMODE comes back whole, its suppression bit included.
TEST_F(WorkListService, ZoomGivesOsmodeBack) {
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // Both values are needed. Merely clearing the suppression bit afterwards would turn 16391 into
    // 7, and leaving it set would turn 7 into 16391.
    for (const int osmode : {7, 16384 | 7}) {
        SetShort(L"OSMODE", osmode);
        WorkList({line});
        EXPECT_EQ(Execute(26), 0);
        EXPECT_EQ(Osmode(), osmode);
    }
}

// Automatic dimensioning queues the add-on's command with the settings'
// answers and the pick-first selection; CMDDIA stays 0.
TEST_F(WorkListService, AutoDimensionTexts) {
    // S_OK means that OLE was not yet running on this thread; S_FALSE would mean that it was. The
    // call is paired with OleUninitialize at the end.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    m_input.push(L"(arxload \"acadm\")");
    // Runs the queued load now, so that the add-on is present before the first request for code
    // 25.
    ed::session().runCommandLoop();
    // The mode picks the first option: 0 gives _p, 1 gives _o, 2 gives _s. The number of answers
    // varies too: symmetry 2 has just one between its option and _select, symmetry 0 has three.
    // One answer too many or too few would shift all later ones to the wrong prompt.
    const struct {
        int mode, parallel, sym;
        bool both, rotate, shortLines, half, inside;
        const wchar_t* text;
    } cases[] = {
        {0, 0, 0, true, false, false, false, false, L"AMAUTODIM _p _b _y _n _select _p  "},
        {0, 1, 0, false, false, false, false, false, L"AMAUTODIM _p _c _n _n _select _p  "},
        {1, 0, 0, true, true, false, false, false, L"AMAUTODIM _o _o _y _n _y _n _select _p  "},
        {2, 0, 0, false, false, false, true, false, L"AMAUTODIM _s _f _y _n _n _select _p  "},
        {2, 0, 1, false, false, false, false, false, L"AMAUTODIM _s _v _n _n _select _p  "},
        {2, 0, 2, false, false, false, false, false, L"AMAUTODIM _s _s _n _select _p  "},
    };
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
        vars->SetAutoDimMode(static_cast<Adesk::Int16>(c.mode), false);
        vars->SetAutoParallelDimMode(static_cast<Adesk::Int16>(c.parallel), false);
        vars->SetAutoSymDimMode(static_cast<Adesk::Int16>(c.sym), false);
        vars->SetAutoDimBothAxis(c.both, false);
        vars->SetAutoDimRotateText(c.rotate, false);
        vars->SetAutoDimShortLines(c.shortLines, false);
        vars->SetAutoDimSymHalf(c.half, false);
        vars->SetAutoDimSymInside(c.inside, true);
        // Set to 1 in each round, so that the 0 read at the end is the work of the request.
        SetShort(L"CMDDIA", 1);
        WorkList({line});
        // Emptied so that the single entry checked below can only come from this request.
        ed::DocAccess::state(*m_doc).queued.clear();
        EXPECT_EQ(Execute(25), 1);
        const std::vector<ed::QueuedString> queued = ed::DocAccess::state(*m_doc).queued;
        ASSERT_EQ(queued.size(), 1u) << Transcript();
        EXPECT_EQ(queued[0].text, c.text);
        EXPECT_EQ(ed::pickfirst(), std::vector<AcDbObjectId>{line});
        resbuf rb{};
        acedGetVar(L"CMDDIA", &rb);
        EXPECT_EQ(rb.resval.rint, 0);
        // Leaves the list empty for the next case and, after the last one, for the check with
        // nothing to dimension.
        TheAcadDb()->ClearWorkList(false);
    }
    ed::DocAccess::state(*m_doc).queued.clear();
    // Nothing to dimension: the alert, nothing queued.
    EXPECT_EQ(Execute(25), 0);
    EXPECT_EQ(Count(DrafterText(154)), 1);
    EXPECT_TRUE(ed::DocAccess::state(*m_doc).queued.empty());
    // The bridge goes first: COM objects have to be released while OLE is still running on the
    // thread. The resets of the runtime and the office programs follow once it is closed.
    CCVMUtils::ResetForTests();
    OleUninitialize();
    com::ResetForTests();
    office::ResetForTests();
}

} // namespace
