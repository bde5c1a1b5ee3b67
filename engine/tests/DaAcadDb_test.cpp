// The drawing-access service: its dispatch and the id arguments, the new
// drawing, the auxiliary entities, the coordinate list and table, and the
// symbol insertion.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CoordList.h"
#include "DaAcadDb.h"
#include "EngineFixture.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbText.h"
#include "ed/AcEditorReactor.h"
#include "ed/DocState.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbMText.h"
#include "db/AcDbHatch.h"
#include "db/resbuf.h"
#include "ed/SelectionSets.h"
#include "ed/SupportPath.h"
#include "install/CorvaneInstall.h"
#include "ed/aced.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

std::wstring Hex(AcDbObjectId id) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llx", static_cast<unsigned long long>(id.asOldId()));
    return text;
}

// The bytes of a file the module wrote in text mode (a file function first
// brings it up to date).
std::string FileText(const wchar_t* name) {
    GetFileAttributesW(name);
    std::ifstream in(win::MapPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reading back: a last line without a line break counts; equal numbers come
// in reverse order of reading; a line that does not parse is zeros.
class CoordList : public cvtest::RootTest {
protected:
    static std::vector<CoordRecord> ReadText(const char* text, wchar_t format) {
        const fs::path p = win::MapPath(L"c:\\temp\\list.txt");
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        std::FILE* f = _wfopen(L"c:\\temp\\list.txt", L"r");
        EXPECT_NE(f, nullptr);
        std::vector<CoordRecord> records = coordlist::Read(f, format);
        if (f) std::fclose(f);
        return records;
    }
};

TEST_F(CoordList, ReadSortsAndKeepsTheLastLine) {
    const struct {
        const char* text;
        wchar_t format;
        std::vector<int> numbers;
    } cases[] = {
        {" 3, 1.0, 2.0, 0.0\n 1, 5.0, 5.0, 0.0\n 2, 0.5, 0.5, 0.5", L'C', {1, 2, 3}},
        {" 5 1 0 0\n 5 2 0 0\n 4 3 0 0\n", L'S', {4, 5, 5}},
        {"garbage\n 2, 1, 1, 1\n", L'C', {0, 2}},
        {"", L'C', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<CoordRecord> records = ReadText(c.text, c.format);
        std::vector<int> numbers;
        for (const CoordRecord& r : records)
            numbers.push_back(r.number);
        EXPECT_EQ(numbers, c.numbers);
    }
    const std::vector<CoordRecord> twins = ReadText(" 5 1 0 0\n 5 2 0 0\n", L'S');
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_EQ(twins[0].x, 2.0f) << "the later of two equal numbers first";

    EXPECT_EQ(coordlist::PathIn(L"c:\\temp"), L"c:\\temp\\coordlist.txt");
    EXPECT_EQ(coordlist::PathIn(L"c:\\temp\\"), L"c:\\temp\\coordlist.txt");
    EXPECT_EQ(coordlist::PathIn(L"/tmp/"), L"/tmp/coordlist.txt");
}

class AcadDbService : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ed::supportPath().push_back(cvinstall::SupportFolder());
    }
    void TearDown() override {
        ed::supportPath().pop_back();
        EngineTest::TearDown();
    }
    int Execute(int code, const wchar_t* args = L"arg", std::vector<std::wstring> answers = {}) {
        QueueAnswers(answers);
        return Dispatcher()->GetService(3)->Execute(code, args);
    }
    static AcDbObjectId Line(double y) {
        return Append(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0)));
    }
    // A group below the actual group holding a new line.
    static AcDbObjectId NewGroup(const wchar_t* name) {
        GroupManager* groups = TheGroupMgr();
        AcGePoint3d origin(1, 2, 0);
        EXPECT_EQ(groups->CreateNewGroup(name, &origin, false), Acad::eOk);
        const AcDbObjectId group = groups->GetActualGroupDictId();
        Line(100);
        groups->AddNewEntitiesToActualGroup(false);
        groups->SetGroupUp(false);
        return group;
    }
    // A coordinate marker: a block "CV_COORD<n>" with the number and the
    // coordinate texts the coordinate commands give.
    AcDbObjectId CoordMarker(int number, double x, double y, double z) {
        const std::wstring name = L"CV_COORD" + std::to_wstring(number) + L"_" + std::to_wstring(m_markers++);
        AcDbObjectId block;
        EXPECT_EQ(TheAcadDb()->CreateBlock(block, AcGePoint3d::kOrigin, name.c_str()), Acad::eOk);
        const AcDbObjectId id = Append(new AcDbBlockReference(AcGePoint3d(0, 0, z), block));
        AcDbBlockReference* ref = nullptr;
        EXPECT_EQ(acdbOpenObject(ref, id, AcDb::kForWrite), Acad::eOk);
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"CV_COORD1", std::to_wstring(number)},
            {L"CV_COORDXPOS", std::to_wstring(x)},
            {L"CV_COORDYPOS", std::to_wstring(y)},
        };
        for (const auto& [tag, text] : values) {
            auto* att = new AcDbAttribute(AcGePoint3d::kOrigin, text.c_str(), tag);
            ref->appendAttribute(att);
            att->close();
        }
        ref->close();
        return id;
    }
    // Texts of model space, in drawing order.
    std::vector<std::pair<std::wstring, AcGePoint3d>> Texts() {
        std::vector<std::pair<std::wstring, AcGePoint3d>> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (AcDbText* t = AcDbText::cast(ent))
                out.emplace_back(t->textStringConst(), t->alignmentPoint());
        });
        return out;
    }
    int m_markers = 0;
};

// Every code but 16 and 17 clears the pick-first set; above 22 there is no
// such code.
TEST_F(AcadDbService, DispatchClearsPickFirstAndAnswers) {
    const struct {
        int code;
        int result;
        bool keepsPickFirst;
    } rows[] = {{0, 0, false},  {1, 0, false},  {3, 0, false},  {4, 1, false},
                {5, 1, false},  {14, 0, false}, {18, 0, false}, {19, 1, false},
                {20, 1, false}, {21, 1, false}, {23, 2, false}, {-1, 2, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const AcDbObjectId line = Line(0);
        ed::setPickfirst({line});
        EXPECT_EQ(Execute(r.code, L"0"), r.result);
        EXPECT_EQ(ed::pickfirst().empty(), !r.keepsPickFirst);
    }
    EXPECT_EQ(Execute(-1), 2);
}

// An id argument counts only when it names a live object of this drawing of
// the kind the code works on; anything else is the null id.
TEST_F(AcadDbService, IdArgumentsMustNameTheRightKindOfObject) {
    GroupManager* groups = TheGroupMgr();
    const AcDbObjectId group = NewGroup(L"G1");
    const AcDbObjectId line = Line(5);
    AcDbObjectId erased = NewGroup(L"G2");
    ASSERT_EQ(groups->ExplodeGroup(erased, false), Acad::eOk);
    AcDbDatabase other(true, true);
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(other.getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
    const AcDbObjectId foreign = named->objectId();
    named->close();
    const AcDbObjectId actual = groups->GetActualGroupDictId();
    for (const std::wstring& arg :
         {Hex(line), Hex(erased), Hex(foreign), std::wstring(L"zz"), std::wstring(L"0"),
          std::wstring(L"123456789abcdef01"), std::wstring(L"")}) {
        SCOPED_TRACE(arg);
        EXPECT_EQ(Execute(20, arg.c_str()), 1);
        EXPECT_EQ(groups->GetActualGroupDictId(), actual);
        EXPECT_EQ(Execute(19, arg.c_str()), 1);
        EXPECT_EQ(Execute(21, arg.c_str()), 1);
    }
    EXPECT_EQ(Execute(21, Hex(group).c_str()), 1) << "a group is no block reference";
    EXPECT_EQ(Execute(20, Hex(group).c_str()), 1);
    EXPECT_EQ(groups->GetActualGroupDictId(), group);
}

// Code 2 asks only about a modified drawing; "no" ends it.
TEST_F(AcadDbService, NewDrawingAsksOnlyWhenModified) {
    Line(0);
    CommandLog log;
    EXPECT_EQ(Execute(2, L"arg", {DrafterText(33)}), 0);
    EXPECT_EQ(Count(DrafterText(82)), 1) << Transcript();
    EXPECT_TRUE(log.m_started.empty());
    EXPECT_EQ(Execute(2, L"arg", {L""}), 0);
    ASSERT_FALSE(log.m_started.empty()) << Transcript();
    EXPECT_EQ(log.m_started.front(), L"NEW");
}

// The layer an entity is on.
std::wstring LayerOf(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return L"<not open>";
    ACHAR* name = ent->layer();
    std::wstring layer = name ? name : L"";
    delete[] name;
    ent->close();
    return layer;
}

// Codes 10 to 12 move the entities of their kind, in every group, to the
// type layer of their setting, and do nothing while it is not set.
TEST_F(AcadDbService, TypeLayersTakeTheirKindWhenSet) {
    const AcDbObjectId dim = Append(
        new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 5, 0)));
    const AcDbObjectId hatch = Append(new AcDbHatch);
    const AcDbObjectId mtext = Append(new AcDbMText);
    const AcDbObjectId line = Line(0);
    GroupManager* groups = TheGroupMgr();
    AcGePoint3d origin(0, 0, 0);
    ASSERT_EQ(groups->CreateNewGroup(L"G", &origin, false), Acad::eOk);
    const AcDbObjectId text = Append(new AcDbText(AcGePoint3d(0, 0, 0), L"T", AcDbObjectId::kNull, 2.5, 0));
    groups->AddNewEntitiesToActualGroup(false);
    groups->SetGroupUp(false);
    const std::wstring before = LayerOf(line);
    for (int code : {10, 11, 12})
        EXPECT_EQ(Execute(code), 0);
    for (const AcDbObjectId& id : {dim, hatch, mtext, text})
        EXPECT_EQ(LayerOf(id), before) << "no type layer set";

    AcDbObjectId dimLayer, hatchLayer, textLayer;
    ASSERT_EQ(TheAcadDb()->CreateLayer(L"T_DIM", dimLayer), Acad::eOk);
    ASSERT_EQ(TheAcadDb()->CreateLayer(L"T_HATCH", hatchLayer), Acad::eOk);
    ASSERT_EQ(TheAcadDb()->CreateLayer(L"T_TEXT", textLayer), Acad::eOk);
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    vars->SetDimLayer(dimLayer, false);
    vars->SetHatchLayer(hatchLayer, false);
    vars->SetTextLayer(textLayer, true);
    const struct {
        int code;
        std::vector<std::pair<AcDbObjectId, std::wstring>> layers;
    } rows[] = {
        {10, {{dim, L"T_DIM"}, {hatch, before}, {mtext, before}, {text, before}}},
        {11, {{dim, L"T_DIM"}, {hatch, L"T_HATCH"}, {mtext, before}, {text, before}}},
        {12, {{dim, L"T_DIM"}, {hatch, L"T_HATCH"}, {mtext, L"T_TEXT"}, {text, L"T_TEXT"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Execute(r.code), 0);
        for (const auto& [id, layer] : r.layers)
            EXPECT_EQ(LayerOf(id), layer);
        EXPECT_EQ(LayerOf(line), before);
    }
}

// Code 13 loads the fourteen wide ISO linetypes from acad.lin.
TEST_F(AcadDbService, WideIsoLinetypes) {
    auto has = [this](const wchar_t* name) {
        AcDbLinetypeTable* table = nullptr;
        if (Db()->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return false;
        const bool found = table->has(name);
        table->close();
        return found;
    };
    EXPECT_FALSE(has(L"ACAD_ISO02W100"));
    EXPECT_EQ(Execute(13), 0);
    for (int n = 2; n <= 15; ++n) {
        wchar_t name[32];
        std::swprintf(name, 32, L"ACAD_ISO%02dW100", n);
        EXPECT_TRUE(has(name)) << name;
    }
    EXPECT_FALSE(has(L"ACAD_ISO16W100"));
}

// FILEDIA as each command starts.
class FileDiaAtStart : public AcEditorReactor {
public:
    FileDiaAtStart() { acedEditor->addReactor(this); }
    ~FileDiaAtStart() override { acedEditor->removeReactor(this); }
    void commandWillStart(const ACHAR* name) override {
        resbuf rb{};
        acedGetVar(L"FILEDIA", &rb);
        m_seen.emplace_back(name, rb.resval.rint);
    }
    std::vector<std::pair<std::wstring, int>> m_seen;
};

int FileDia() {
    resbuf rb{};
    acedGetVar(L"FILEDIA", &rb);
    return rb.resval.rint;
}

// Code 15 extracts the part list with dialogs off and puts FILEDIA back;
// code 2 on an unchanged drawing asks nothing and starts a new one the same
// way.
TEST_F(AcadDbService, PartListAndUnchangedNewDrawingRunWithoutDialogs) {
    SetShort(L"FILEDIA", 1);
    {
        FileDiaAtStart seen;
        EXPECT_EQ(Execute(15), 0);
        ASSERT_FALSE(seen.m_seen.empty()) << Transcript();
        EXPECT_EQ(seen.m_seen.front(), std::make_pair(std::wstring(L"ATTEXT"), 0));
        EXPECT_EQ(FileDia(), 1);
    }
    ed::DocAccess::state(*m_doc).modified = false;
    FileDiaAtStart seen;
    EXPECT_EQ(Execute(2), 0);
    EXPECT_EQ(Count(DrafterText(82)), 0) << Transcript();
    ASSERT_FALSE(seen.m_seen.empty()) << Transcript();
    EXPECT_EQ(seen.m_seen.front(), std::make_pair(std::wstring(L"NEW"), 0));
    EXPECT_EQ(FileDia(), 1);
}

// Auxiliary points of every group go, and code 1 brings the last back.
TEST_F(AcadDbService, AuxiliaryPointsOfAllGroupsAndRecovery) {
    GroupManager* groups = TheGroupMgr();
    const AcDbObjectId construction = TheAcadDb()->GetConstructionLayer();
    auto point = [&](double x) {
        auto* p = new AcDbPoint(AcGePoint3d(x, 0, 0));
        p->setLayer(construction);
        return Append(p);
    };
    const AcDbObjectId loose = point(1);
    AcGePoint3d origin(0, 0, 0);
    ASSERT_EQ(groups->CreateNewGroup(L"G", &origin, false), Acad::eOk);
    const AcDbObjectId inGroup = point(2);
    groups->AddNewEntitiesToActualGroup(false);
    const AcDbObjectId plain = Append(new AcDbPoint(AcGePoint3d(3, 0, 0)));
    groups->AddNewEntitiesToActualGroup(false);
    EXPECT_EQ(Execute(8), 0);
    EXPECT_TRUE(IsErased(loose));
    EXPECT_TRUE(IsErased(inGroup));
    EXPECT_FALSE(IsErased(plain));
    EXPECT_EQ(Execute(1), 0);
    EXPECT_EQ(IsErased(loose) + IsErased(inGroup), 1);
}

// Code 16 writes the markers sorted; the pick-first set stays; a cancelled
// dialog writes nothing.
TEST_F(AcadDbService, CoordinateListFile) {
    for (const int n : {3, 1, 2})
        CoordMarker(n, n * 10.0, n * 20.0, 0.0);
    fs::create_directories(win::MapPath(L"c:\\temp"));
    EXPECT_EQ(Execute(16, L"c:\\temp\\k.txt"), 0) << Transcript();
    EXPECT_EQ(FileText(L"c:\\temp\\k.txt"), " 1, 10.000000, 20.000000, 0.000000\r\n"
                                            " 2, 20.000000, 40.000000, 0.000000\r\n"
                                            " 3, 30.000000, 60.000000, 0.000000\r\n");
    // With select mode 0 the pick-first set is the work list: only its
    // marker is extracted.
    TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(0, true);
    ed::setPickfirst({CoordMarker(7, 1.0, 2.0, 0.0)});
    EXPECT_EQ(Execute(16, L"c:\\temp\\k.txt"), 0) << Transcript();
    EXPECT_EQ(FileText(L"c:\\temp\\k.txt"), " 7, 1.000000, 2.000000, 0.000000\r\n");
    EXPECT_EQ(Execute(16, L"arg", {L"^C"}), 0);
    EXPECT_FALSE(fs::exists(win::MapPath(L"c:\\temp\\coordlist.txt")));
}

// Thirteen markers make two blocks of the same top; the last frame ends
// below its one row. A z of 0 leaves its cell empty, 0.5 shows 0.50.
TEST_F(AcadDbService, CoordinateTableBlocks) {
    EXPECT_EQ(Execute(17), 0);
    EXPECT_EQ(Count(DrafterText(258)), 1) << Transcript();
    for (int n = 1; n <= 13; ++n)
        CoordMarker(n, n, 2 * n, n == 13 ? 0.5 : 0.0);
    Db()->setDimdec(2);
    // A row count below 1 counts as the default 12.
    TheConfigMgr()->SetCoordTableNrOfLines(0);
    EXPECT_EQ(Execute(17, L"arg", {L"-10000,-10000", L"-9000,-10000"}), 1) << Transcript();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u * (13 + 2)) << Transcript();
    std::map<std::wstring, AcGePoint3d> at;
    for (const auto& [text, point] : texts)
        at.emplace(text, point);
    // The headings of both blocks stand at the same height.
    std::vector<double> headingHeights;
    for (const auto& [text, point] : texts)
        if (text == DrafterText(259)) headingHeights.push_back(point.y);
    ASSERT_EQ(headingHeights.size(), 2u);
    EXPECT_DOUBLE_EQ(headingHeights[0], headingHeights[1]);
    // Row 13 is the first of the second block, right under its heading.
    EXPECT_DOUBLE_EQ(at[L"13"].y, at[L"1"].y);
    EXPECT_EQ(at.count(L"0.50"), 1u);
    EXPECT_EQ(at.count(L"2.00"), 1u);
    int empty = 0;
    for (const auto& [text, point] : texts)
        empty += text.empty();
    EXPECT_EQ(empty, 12);
    // One new group holds the table.
    GroupManager* groups = TheGroupMgr();
    AcDbObjectIdArray children;
    int members = 0;
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(acdbOpenObject(root, groups->GetRootGroupDictId(), AcDb::kForRead), Acad::eOk);
    groups->GetChildGroups(root, children, members);
    root->close();
    ASSERT_EQ(children.length(), 1);
    ACHAR* name = groups->GetGroupName(children[0]);
    EXPECT_STREQ(name, L"CV_COORDLIST");
    delete[] name;
}

// A symbol drawing of loose lines with its own drawing scale, saved to the
// file. The settings refuse a scale they cannot use, so such a scale is
// patched into the saved bytes.
void SaveSymbol(const wchar_t* file, double scale, const wchar_t* layer = nullptr) {
    constexpr double kSentinel = 4321.125;
    const bool patch = !(scale > 0.0);
    AcDbDatabase sym(true, true);
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(sym.getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite), Acad::eOk);
    table->close();
    for (const double y : {0.0, 10.0}) {
        auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
        line->setDatabaseDefaults(&sym);
        if (layer) {
            AcDbLayerTable* layers = nullptr;
            ASSERT_EQ(sym.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
            if (!layers->has(layer)) {
                auto* rec = new AcDbLayerTableRecord;
                rec->setName(layer);
                layers->add(rec);
                rec->close();
            }
            layers->close();
            line->setLayer(layer);
        }
        model->appendAcDbEntity(line);
        line->close();
    }
    model->close();
    auto* vars = new CorvaneVars;
    vars->SetScale(patch ? kSentinel : scale, false);
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(sym.getNamedObjectsDictionary(named, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(named->setAt(CorvaneVars::kDictKey, vars, id), Acad::eOk);
    vars->close();
    named->close();
    fs::create_directories(win::MapPath(L"c:\\temp"));
    ASSERT_EQ(sym.saveAs(file), Acad::eOk);
    if (!patch) return;
    std::string bytes = FileText(file);
    const std::string from(reinterpret_cast<const char*>(&kSentinel), sizeof kSentinel);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, sizeof scale, reinterpret_cast<const char*>(&scale), sizeof scale);
    // The file ends with the CRC-32 (zlib's) of everything before it.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int b = 0; b < 8; ++b)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int b = 0; b < 4; ++b)
        bytes[bytes.size() - 4 + b] = static_cast<char>((crc >> (8 * b)) & 0xFF);
    std::ofstream(win::MapPath(file), std::ios::binary | std::ios::trunc) << bytes;
}

// The symbol's lines, placed without moving: scaled by the ratio of the
// drawing scales about the base point and shifted as the placement does.
TEST_F(AcadDbService, SymbolScaleNameAndLayer) {
    const struct {
        double scale;
        const wchar_t* lispName;
        double factor;
        const wchar_t* name;
    } cases[] = {{5.0, nullptr, 5.0, L"sym5"}, {0.0, L"Named", 1.0, L"Named"}, {-2.0, nullptr, 1.0, L"sym5"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::wstring file = L"c:\\temp\\sym" + std::to_wstring(n == 2 ? 5 : n * 5 + 5) + L".dwg";
        SaveSymbol(file.c_str(), c.scale, L"SYMLAYER");
        // Placing on a line takes its drawing scale over: back to 1.
        TheCorvaneVars(AcDb::kForWrite)->SetScale(1.0, true);
        resbuf* value = nullptr;
        if (c.lispName) {
            value = acutBuildList(RTSTR, c.lispName, 0);
            acedPutSym(L"cv_setgroupname", value);
        } else {
            value = acutBuildList(RTNIL, 0);
            acedPutSym(L"cv_setgroupname", value);
        }
        acutRelRb(value);
        const auto* service = static_cast<DaAcadDb*>(Dispatcher()->GetService(3));
        EXPECT_EQ(Execute(6, file.c_str(), {L"-1000,-1000", L"-900,-1000"}), 1) << Transcript();
        EXPECT_EQ(service->ScaleRatio(), c.factor);
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
        bool onSymbolLayer = false;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (AcDbLine* l = AcDbLine::cast(ent)) {
                lines.emplace_back(l->startPoint(), l->endPoint());
                ACHAR* layer = l->layer();
                onSymbolLayer |= std::wstring(layer) == L"SYMLAYER";
                delete[] layer;
            }
        });
        ASSERT_EQ(lines.size(), 2u * (n + 1)) << Transcript();
        ExpectPoint(lines.back().first, AcGePoint3d(-1000, -1000 + 10 * c.factor, 0), "start");
        ExpectPoint(lines.back().second, AcGePoint3d(-1000 + 10 * c.factor, -1000 + 10 * c.factor, 0), "end");
        EXPECT_FALSE(onSymbolLayer) << "the symbol's layer went with the insertion";
        // The new group under the root, named after the file or the LISP symbol.
        GroupManager* groups = TheGroupMgr();
        AcDbObjectIdArray children;
        int members = 0;
        AcDbDictionary* root = nullptr;
        ASSERT_EQ(acdbOpenObject(root, groups->GetRootGroupDictId(), AcDb::kForRead), Acad::eOk);
        groups->GetChildGroups(root, children, members);
        root->close();
        ASSERT_EQ(children.length(), n + 1);
        ACHAR* name = groups->GetGroupName(children[n]);
        EXPECT_STREQ(name, c.name);
        delete[] name;
        ++n;
    }
}

// With the mechanical add-on loaded, code 6 leaves the group to the queued
// request "cv 1003 22 arg ", typed without echo; code 22 then forms it.
TEST_F(AcadDbService, SymbolGroupWaitsForTheQueuedRequestWithTheAddOn) {
    m_input.push(L"(arxload \"acadm\")");
    ed::session().runCommandLoop();
    ASSERT_TRUE(IsArxAppLoaded(L"acadm.arx")) << Transcript();
    SaveSymbol(L"c:\\temp\\queued.dwg", 1.0);
    auto children = [] {
        GroupManager* groups = TheGroupMgr();
        AcDbObjectIdArray ids;
        int members = 0;
        AcDbDictionary* root = nullptr;
        if (acdbOpenObject(root, groups->GetRootGroupDictId(), AcDb::kForRead) != Acad::eOk) return -1;
        groups->GetChildGroups(root, ids, members);
        root->close();
        return ids.length();
    };
    ed::DocAccess::state(*m_doc).queued.clear();
    EXPECT_EQ(Execute(6, L"c:\\temp\\queued.dwg", {L"0,0", L"10,0"}), 1) << Transcript();
    const std::vector<ed::QueuedString> queued = ed::DocAccess::state(*m_doc).queued;
    ASSERT_EQ(queued.size(), 1u) << Transcript();
    EXPECT_EQ(queued[0].text, L"cv 1003 22 arg ");
    EXPECT_FALSE(queued[0].echo);
    EXPECT_EQ(children(), 0);
    ed::DocAccess::state(*m_doc).queued.clear();
    EXPECT_EQ(Execute(22), 1) << Transcript();
    EXPECT_EQ(children(), 1);
    m_input.push(L"(arxunload \"acadm\")");
    ed::session().runCommandLoop();
}

// A drawing that cannot be read: the alert, nothing inserted, and the
// request failed: it resumes nothing.
TEST_F(AcadDbService, UnreadableSymbolDrawing) {
    EXPECT_EQ(Execute(6, L"c:\\temp\\none.dwg"), 1);
    EXPECT_EQ(Count(DrafterText(233)), 1) << Transcript();
    EXPECT_EQ(Execute(6, L"arg", {L"^C"}), 0);
}

// Cancelled before its first drop, a placement takes back at once what its
// builder inserted, the group the insertion formed included; no chart of it
// waits to be resumed.
TEST_F(AcadDbService, CancelledPlacementErasesTheInsertionAtOnce) {
    SaveSymbol(L"c:\\temp\\gone.dwg", 1.0);
    CoordMarker(1, 10.0, 20.0, 0.0);
    auto count = [] {
        int n = 0;
        ForEachModelEntity([&](AcDbEntity*) { ++n; });
        return n;
    };
    auto groups = [] {
        AcDbObjectIdArray children;
        int members = 0;
        AcDbDictionary* root = nullptr;
        if (acdbOpenObject(root, TheGroupMgr()->GetRootGroupDictId(), AcDb::kForRead) != Acad::eOk) return -1;
        TheGroupMgr()->GetChildGroups(root, children, members);
        root->close();
        return children.length();
    };
    const struct {
        int code;
        const wchar_t* args;
    } cases[] = {{17, L"arg"}, {6, L"c:\\temp\\gone.dwg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int before = count();
        EXPECT_EQ(Execute(c.code, c.args, {L"^C"}), 1) << Transcript();
        EXPECT_EQ(count(), before);
        EXPECT_EQ(groups(), 0);
        EXPECT_EQ(Dispatcher()->GetRepeatChart(), nullptr);
    }
}

} // namespace
