// Bolted joints of the shipped joint library: the build in two and three
// dimensions with its record, the rebuild of an edited joint (which keeps
// the old joint when the rebuild fails), KMDJOINT.CFG, the size list and the
// hand-back of a normal library from the joint dialog to the main dialog.
#include <cmath>
#include <cstring>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "LibraryFixture.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"
#include "db/AcDbSymbolTable.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/JointBuild.h"
#include "kmdhost/JointDialog.h"
#include "kmdhost/JointTable.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "win/WinPath.h"

using namespace kmdtest;

namespace {

// Ends in a backslash, so file names are appended directly. The paths built on it are Windows
// paths; win::MapPath turns them into host paths before a file is touched.
constexpr const wchar_t* kKelmonda = L"C:\\Corvane\\Kelmonda\\";

// Binary mode keeps the line ends as stored, so results can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadJointFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes a Windows path. The parent folders are made first, because ofstream creates the file but
// no folders; an existing file is replaced.
void WriteJointFile(const std::wstring& path, const std::string& bytes) {
    const std::filesystem::path p = win::MapPath(path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The name is relative to the Kelmonda folder of the install directory and uses forward slashes,
// as in "Normteile/VERSCHR.KMD".
std::string Shipped(const char* name) {
    return ReadJointFile(std::filesystem::path(KMD_INSTALL_DIR) / "Kelmonda" / name);
}

// Values copied out of a block reference, so they stay usable after the entity is closed or
// erased. With ok false the other fields hold their defaults and mean nothing.
struct JointRef {
    bool ok = false;
    AcGePoint3d position;
    double rotation = 0;
    AcGeVector3d normal;
    AcDbObjectId block;
};

// Works for joints and for single parts. The typed open fails for an entity that is not a block
// reference, and the caller then gets ok == false with a null block id.
JointRef RefOf(const ads_name e) {
    JointRef r;
    AcDbObjectId id;
    AcDbBlockReference* ref = nullptr;
    if (acdbGetObjectId(id, e) != Acad::eOk || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return r;
    r.ok = true;
    r.position = ref->position();
    r.rotation = ref->rotation();
    r.normal = ref->normal();
    r.block = ref->blockTableRecord();
    ref->close();
    return r;
}

// Returns a copy of the ids and closes the record before the callers open the entities. A block
// that cannot be opened, such as the null id of a failed RefOf, gives an empty list.
std::vector<AcDbObjectId> LiveIds(AcDbObjectId block) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return ids;
    for (AcDbObjectId id : record->entityIds())
        if (!id.isErased()) ids.push_back(id);
    record->close();
    return ids;
}

// The attribute texts of the component blocks inside the joint's block, in build order.
std::vector<std::wstring> ComponentSizes(const ads_name joint) {
    std::vector<std::wstring> sizes;
    for (AcDbObjectId id : LiveIds(RefOf(joint).block)) {
        AcDbBlockReference* part = nullptr;
        // The typed open doubles as a filter: an entity that is not a block reference is skipped.
        if (acdbOpenObject(part, id, AcDb::kForRead) != Acad::eOk) continue;
        // The id is taken before close(), since the pointer must not be used afterwards.
        const AcDbObjectId block = part->blockTableRecord();
        part->close();
        for (AcDbObjectId inner : LiveIds(block)) {
            AcDbAttributeDefinition* def = nullptr;
            if (acdbOpenObject(def, inner, AcDb::kForRead) != Acad::eOk) continue;
            const std::wstring text = def->textStringConst();
            // Sizes are recognised by their leading M, as in "M10x40"; other attribute texts drop
            // out. A part without such a text adds nothing, so the list can be shorter than the
            // number of parts.
            if (text.rfind(L"M", 0) == 0) sizes.push_back(text);
            def->close();
        }
    }
    return sizes;
}

// Every line of model space in world coordinates, through the nested block
// references of joints and parts.
void CollectLines(AcDbObjectId block, const AcGeMatrix3d& to, std::vector<AcGePoint3d>& out) {
    for (AcDbObjectId id : LiveIds(block)) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* line = AcDbLine::cast(e)) {
            // The points are copied on purpose: transformBy changes the point it is called on, and
            // the line itself must stay as it is.
            for (AcGePoint3d p : {line->startPoint(), line->endPoint()})
                out.push_back(p.transformBy(to));
        } else if (auto* ref = AcDbBlockReference::cast(e)) {
            const AcDbObjectId inner = ref->blockTableRecord();
            // The order of the product matters: the reference's own transform is applied first,
            // then that of the blocks around it. Swapped, a part in a rotated joint would land in
            // the wrong place.
            const AcGeMatrix3d xf = to * ref->blockTransform();
            // Closed before the recursion, so no reference is held open while its block is walked.
            // The continue then skips the close at the end of the loop, which would be a second
            // one.
            e->close();
            CollectLines(inner, xf, out);
            continue;
        }
        e->close();
    }
}

// Starts from model space with the identity matrix. A line adds two points, its start and its end,
// so the result has twice as many entries as there are lines.
std::vector<AcGePoint3d> WorldLines(AcDbDatabase* db) {
    AcDbBlockTable* blocks = nullptr;
    db->getBlockTable(blocks, AcDb::kForRead);
    AcDbObjectId model;
    blocks->getAt(ACDB_MODEL_SPACE, model);
    blocks->close();
    std::vector<AcGePoint3d> out;
    CollectLines(model, AcGeMatrix3d(), out);
    return out;
}

// How many line ends of `before` are not found in `after` (in x and y only
// with `flat`).
int Moved(const std::vector<AcGePoint3d>& before, const std::vector<AcGePoint3d>& after, bool flat = false) {
    // A different number of points counts as 1000 moved, so the result cannot be 0 when lines were
    // added or lost. If 8 points become 10 and the old 8 are all found, the result is 1000.
    int moved = before.size() == after.size() ? 0 : 1000;
    for (const AcGePoint3d& p : before) {
        bool found = false;
        // The order of the points does not matter, since a rebuilt joint has new entities. The
        // search goes by position alone, within 1e-9 on each axis.
        for (const AcGePoint3d& q : after)
            found = found || (std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9 &&
                              (flat || std::fabs(p.z - q.z) < 1e-9));
        moved += found ? 0 : 1;
    }
    return moved;
}

// The UCS cases of placing and editing: world, turned and lifted.
struct UcsCase {
    // The name labels the failures of a case through SCOPED_TRACE. The ucs field holds the answers
    // to the _ucs command; an empty list stands for the world UCS and runs no command.
    const wchar_t* name;
    std::vector<const wchar_t*> ucs;
};
const UcsCase kUcsCases[] = {
    {L"world", {}},
    {L"UCS Z 30", {L"_z", L"30"}},
    {L"UCS O 0,0,10", {L"_o", L"0,0,10"}},
};

// Gives a test an install folder with the shipped libraries and a register with one more library.
// In that register, index 0 is the library of normal parts, 1 the joint library and 2 the added
// "Alleine". Tests either call JointBuild directly through Open and BuildAt, or run the plug-in's
// commands with scripted input.
class JointTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        ASSERT_NE(TheAppEnv(), nullptr);
        for (const char* name : {"KELMONDA.REG", "Normteile/NORMTEIL.KMD", "Normteile/VERSCHR.KMD",
                                 "Normteile/VERSCHR.KML", "Normteile/VERSCHR.MAC"}) {
            std::wstring to = std::wstring(kKelmonda) + std::wstring(name, name + std::strlen(name));
            // The list uses forward slashes because the same names are read from the host's
            // install directory; the target is a Windows path.
            for (wchar_t& c : to)
                if (c == L'/') c = L'\\';
            WriteJointFile(to, Shipped(name));
        }
        // A library with the screws only.
        WriteJointFile(std::wstring(kKelmonda) + L"Normteile\\ALONE.KMD", Shipped("Normteile/VERSCHR.KMD"));
        // Uses the same variants as VERSCHR.KMD, but its table has one screw and no other
        // component list. A joint of this library therefore consists of the screw alone.
        WriteJointFile(
            std::wstring(kKelmonda) + L"Normteile\\ALONE.KML",
            "[S1] [Sechskantschraube ISO 4017] [Sechskantschraube] [0] [] [] [] [] [] [] [] [] []\n");
        // The new line goes to the end of the shipped register, so the indexes of the shipped
        // libraries stay as they are. Tests that set KELMONDA.REG do not see this library.
        WriteJointFile(std::wstring(kKelmonda) + L"REG2.REG",
                       Shipped("KELMONDA.REG") + "Alleine;Normteile\\ALONE.KMD;\n");
        KmdSettings().registerPath = std::wstring(kKelmonda) + L"REG2.REG";
    }
    // The joint table, element lists and open libraries are kept outside the fixture object. They
    // are released here so that the next test does not start with the ones of this test.
    void TearDown() override {
        JointTableFree();
        ClearElementLists();
        LibReleaseAll();
        KmdHostTest::TearDown();
    }
    // Opens a library of the register and its table, every component at its first entry.
    void Open(int library) {
        ASSERT_EQ(RegLoad(KmdSettings().registerPath.c_str()), 1);
        ASSERT_EQ(RegOpenLibrary(library), 1);
        std::wstring table = LibGetPath();
        // The table lies beside its library and differs in the last letter only: VERSCHR.KMD
        // becomes VERSCHR.KML.
        table.back() = L'L';
        ASSERT_EQ(JointTableLoad(table.c_str()), 1);
        JointSelectionsReset();
    }
    // A joint at a given point: the edit form of the build, with no old joint.
    int BuildAt(double x, double y, double setLength, int view = 0, double angle = 0,
                const wchar_t* size = L"M10", const ads_name old = nullptr) {
        JointBuildRequest q;
        q.size = size;
        q.view = view;
        // In the edit form the place, angle and lengths come from the request, so no points have
        // to be queued in m_input.
        q.editMode = 1;
        // An entity name has two halves and both must be copied. Without an old joint the request
        // keeps its default entity.
        if (old) q.entity[0] = old[0], q.entity[1] = old[1];
        q.point[0] = x;
        q.point[1] = y;
        q.angle = angle;
        q.setLength = setLength;
        // The set length is split evenly between the two shanks: 40 gives 20 and 20.
        q.shank1 = setLength / 2;
        q.shank2 = setLength / 2;
        return JointBuild(q);
    }
    // A new joint is appended to the drawing, so right after a build the last entity is that
    // joint. The result goes into out; the returned string is empty.
    static std::wstring Last(ads_name out) {
        acdbEntLast(out);
        return L"";
    }
    // An entity name can outlive its entity, so the id is also asked whether it was erased. This
    // tells a replaced joint from one that was kept.
    static int Live(const ads_name e) {
        AcDbObjectId id;
        return acdbGetObjectId(id, e) == Acad::eOk && !id.isErased() ? 1 : 0;
    }
    // A fresh drawing with the plug-in's functions, the UCS of the case set.
    void FreshDrawing(const UcsCase& c) {
        // The old drawings go first, so entities of an earlier case cannot turn up in WorldLines.
        // The functions are registered again for the new document, before any UCS command runs.
        acDocManager->closeAll();
        m_doc = acDocManager->newDocument();
        ASSERT_EQ(RegisterLispFunctions(), 1);
        KmdSettings().registerPath = std::wstring(kKelmonda) + L"KELMONDA.REG";
        // A new drawing starts in the world UCS, so the world case needs no command.
        if (c.ucs.empty()) return;
        m_input.push(L"_ucs");
        for (const wchar_t* a : c.ucs)
            m_input.push(a);
        run();
    }
    // Runs a command of the plug-in on the entity as the pick-first set.
    static int OnPicked(const ads_name e, int (*command)()) {
        // acedSSAdd with a null set creates a new one holding the entity. It must stay alive until
        // the command has run, because the command takes its selection from it, and it is freed
        // afterwards.
        ads_name set = {0, 0};
        acedSSAdd(e, nullptr, set);
        acedSSSetFirst(set, nullptr);
        const int r = command();
        acedSSFree(set);
        return r;
    }
    // Converts a point of the current UCS to world coordinates; code 1 is the current UCS and 0
    // the world. The fourth argument 0 means a point rather than a displacement, so the UCS origin
    // counts: under "UCS O 0,0,10" the point 5,5 becomes 5,5,10.
    static AcGePoint3d World(double x, double y) {
        resbuf from{}, to{};
        from.restype = to.restype = RTSHORT;
        from.resval.rint = 1;
        to.resval.rint = 0;
        ads_point p = {x, y, 0}, w = {0, 0, 0};
        acedTrans(p, &from, &to, 0, w);
        return AcGePoint3d(w[0], w[1], w[2]);
    }
};

TEST_F(JointTest, ScrewAloneTakesTheSetLengthAndTheRecordNamesTheRest) {
    Open(2);
    const struct {
        double setLength;
        const wchar_t* size;
    } cases[] = {{40, L"M10x40"}, {0, L"M10x1"}};
    // With nothing else in the joint the set length is the screw's length. A set length of 0 does
    // not give M10x0: the screw comes out with length 1.
    for (const auto& c : cases) {
        ASSERT_EQ(BuildAt(100, 50, c.setLength), 1);
        ads_name joint = {0, 0};
        Last(joint);
        EXPECT_EQ(ComponentSizes(joint), std::vector<std::wstring>{c.size});
        int view = -1;
        std::wstring texts[15];
        ASSERT_EQ(JointRecordRead(joint, &view, texts), 1);
        EXPECT_EQ(view, 0);
        // Slot 0 holds the library's name in the register and slot 1 the size.
        EXPECT_EQ(texts[0], L"Alleine");
        EXPECT_EQ(texts[1], L"M10");
        wchar_t length[64];
        // The record keeps lengths as text with 15 decimals, so 40 is stored as
        // 40.000000000000000. An edit reads them back without a loss that matters at 1e-9.
        std::swprintf(length, 64, L"%.15f", c.setLength);
        EXPECT_EQ(texts[2], length);
        EXPECT_EQ(texts[5], L"9");
        EXPECT_EQ(texts[6], L"Sechskantschraube ISO 4017");
        // These slots belong to the component lists that ALONE.KML leaves empty.
        for (int i = 7; i < 15; ++i)
            EXPECT_EQ(texts[i], L"<NONE>") << i;
        const JointRef ref = RefOf(joint);
        EXPECT_NEAR(ref.position.x, 100, 1e-9);
        EXPECT_NEAR(ref.position.y, 50, 1e-9);
    }
}

TEST_F(JointTest, PointInputStacksThePartsAlongTheAxis) {
    Open(1);
    // Start, second point (the direction), end point off the axis: projected.
    m_input.push(L"10,10").push(L"10,20").push(L"13,60");
    JointBuildRequest q;
    q.size = L"M10";
    ASSERT_EQ(JointBuild(q), 1);
    ads_name joint = {0, 0};
    Last(joint);
    std::wstring texts[15];
    ASSERT_EQ(JointRecordRead(joint, nullptr, texts), 1);
    // The direction from 10,10 to 10,20 is straight up, so the end point 13,60 is projected to
    // 10,60. That gives a set length of 50, a first shank of 10 up to the second point, and 40 for
    // the rest.
    EXPECT_EQ(texts[2], L"50.000000000000000");
    EXPECT_EQ(texts[3], L"10.000000000000000");
    EXPECT_EQ(texts[4], L"40.000000000000000");
    // The second shaft's list is empty.
    EXPECT_EQ(texts[10], L"<NONE>");
    EXPECT_EQ(texts[14], L"<NONE>");
    EXPECT_EQ(texts[13], L"Sechskantmutter ISO 4032");
    const JointRef ref = RefOf(joint);
    EXPECT_NEAR(ref.rotation, std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(ref.position.x, 10, 1e-9);
    // Washer turned under the head (2), the other washer (2) and the nut (8.4) lengthen the screw.
    const std::vector<std::wstring> sizes = ComponentSizes(joint);
    ASSERT_EQ(sizes.size(), 4u);
    // The screw is the last of the four parts, so back() is its size: 50 + 2 + 2 + 8.4 = 62.4.
    EXPECT_EQ(sizes.back(), L"M10x62.4");

    // The end views: one point, the screw's length is what the stacked parts leave.
    for (int view : {1, 2}) {
        // One queued point is enough here, since no direction or length is asked for. The length
        // falls back to 1, as for the screw alone with a set length of 0.
        m_input.push(L"0,0");
        q.view = view;
        ASSERT_EQ(JointBuild(q), 1) << view;
        Last(joint);
        EXPECT_EQ(ComponentSizes(joint).back(), L"M10x1") << view;
    }
    // A cancelled point builds nothing.
    ads_name before = {0, 0};
    // The last entity is noted before and after the call. If both halves of the name are equal,
    // nothing was appended to the drawing.
    acdbEntLast(before);
    m_input.push(L"^C");
    q.view = 0;
    EXPECT_EQ(JointBuild(q), 0);
    EXPECT_NE(transcript().find(L"User canceled request!"), std::wstring::npos);
    ads_name after = {0, 0};
    acdbEntLast(after);
    EXPECT_TRUE(before[0] == after[0] && before[1] == after[1]);
}

TEST_F(JointTest, EditRebuildsAtTheStoredPlaceAndKeepsTheJointWhenTheRebuildFails) {
    Open(1);
    ASSERT_EQ(BuildAt(20, 30, 40, 0, 0.5), 1);
    ads_name first = {0, 0};
    Last(first);
    // Under a turned UCS the rebuild still takes the stored point and rotation.
    m_input.push(L"_ucs").push(L"_z").push(L"45");
    run();
    // Read before the rebuild, because a successful rebuild erases the first joint.
    const JointRef was = RefOf(first);
    ASSERT_EQ(BuildAt(was.position.x, was.position.y, 40, 0, was.rotation, L"M12", first), 1);
    ads_name second = {0, 0};
    Last(second);
    EXPECT_EQ(Live(first), 0);
    const JointRef now = RefOf(second);
    // If the stored point were taken as a point of the UCS turned by 45 degrees, the joint would
    // land at about -7.07,35.36 and its rotation would grow by 0.785.
    EXPECT_NEAR(now.position.x, 20, 1e-9);
    EXPECT_NEAR(now.position.y, 30, 1e-9);
    EXPECT_NEAR(now.rotation, 0.5, 1e-9);
    // Only the start of the text is compared, since the length depends on the thickness of the M12
    // washers and nut.
    EXPECT_EQ(ComponentSizes(second).back().rfind(L"M12x", 0), 0u);

    // A size no component has: nothing built, the old joint stays.
    ed::session().clearTranscript();
    // A failed rebuild returns 0 and must not have erased the old joint. The messages name both
    // the failure as a whole and the selector that was not found.
    EXPECT_EQ(BuildAt(20, 30, 40, 0, 0.5, L"M99", second), 0);
    EXPECT_EQ(Live(second), 1);
    EXPECT_NE(transcript().find(L"Joint not built: no component!"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Selektor M99 nicht gefunden!"), std::wstring::npos);
    // An empty size is refused with a message of its own, and the old joint stays as well.
    EXPECT_EQ(BuildAt(20, 30, 40, 0, 0.5, L"", second), 0);
    EXPECT_NE(transcript().find(L"Joint not built: no size!"), std::wstring::npos);
    EXPECT_EQ(Live(second), 1);
}

TEST_F(JointTest, EditThatChangesNothingLeavesTheGeometryAsItWas) {
    // Placed by points in the world UCS with a region, then edited unchanged
    // under a turned UCS: every line stays where it was, also in height.
    Open(1);
    // Gives the joint's bounding box in world coordinates. If the joint cannot be read, the box
    // keeps its default, empty state.
    const auto extents = [](const ads_name joint) {
        AcDbObjectId id;
        AcDbBlockReference* ref = nullptr;
        AcDbExtents e;
        if (acdbGetObjectId(id, joint) == Acad::eOk && acdbOpenObject(ref, id, AcDb::kForRead) == Acad::eOk) {
            ref->getGeomExtents(e);
            ref->close();
        }
        return e;
    };
    m_input.push(L"5,5").push(L"15,15").push(L"30,30");
    JointBuildRequest q;
    q.size = L"M10";
    q.region = 7;
    ASSERT_EQ(JointBuild(q), 1) << transcript();
    ads_name placed = {0, 0};
    Last(placed);
    const AcDbExtents before = extents(placed);
    // A default box has its minimum above its maximum. This check keeps the comparison below from
    // passing on two boxes that were never filled.
    ASSERT_LT(before.minPoint().x, before.maxPoint().x);
    m_input.push(L"_ucs").push(L"_z").push(L"30");
    run();

    const JointRef ref = RefOf(placed);
    std::wstring texts[15];
    ASSERT_EQ(JointRecordRead(placed, nullptr, texts), 1);
    JointBuildRequest edit;
    edit.size = L"M10";
    // A region is a hundredth of a drawing unit: region 7 put the joint at height 0.07, and that
    // height leads back to 7.
    edit.region = JointRegionOfElevation(ref.position.z);
    EXPECT_EQ(edit.region, 7);
    edit.editMode = 1;
    ads_name_set(placed, edit.entity);
    // The place and rotation come from the block reference and the lengths from the record; an
    // unchanged rebuild needs both sources.
    edit.point[0] = ref.position.x;
    edit.point[1] = ref.position.y;
    edit.point[2] = ref.position.z;
    edit.angle = ref.rotation;
    edit.setLength = std::wcstod(texts[2].c_str(), nullptr);
    edit.shank1 = std::wcstod(texts[3].c_str(), nullptr);
    edit.shank2 = std::wcstod(texts[4].c_str(), nullptr);
    ASSERT_EQ(JointBuild(edit), 1) << transcript();
    ads_name rebuilt = {0, 0};
    Last(rebuilt);
    EXPECT_EQ(Live(placed), 0);
    const AcDbExtents after = extents(rebuilt);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(after.minPoint()[i], before.minPoint()[i], 1e-9) << i;
        EXPECT_NEAR(after.maxPoint()[i], before.maxPoint()[i], 1e-9) << i;
    }
    // The user's UCS is back.
    resbuf rb{};
    ASSERT_EQ(acedGetVar(L"UCSXDIR", &rb), RTNORM);
    // The X axis of a UCS turned by 30 degrees has the Y part sin 30 = 0.5. In the world UCS it
    // would be 0.
    EXPECT_NEAR(rb.resval.rpoint[1], 0.5, 1e-9);
}

TEST_F(JointTest, SolidJointStacksAlongZAndTurnsTheWasherUnderTheHead) {
    Open(1);
    m_input.push(L"0,0,0").push(L"0,0,50");
    JointBuildRequest q;
    q.size = L"M10";
    q.view = 4;
    ASSERT_EQ(JointBuild(q), 1);
    // The axis points straight up Z, so both angles are shown as 0.
    EXPECT_NE(transcript().find(L"Angle_XY: <0.000000>"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Angle_XZ: <0.000000>"), std::wstring::npos);
    ads_name joint = {0, 0};
    Last(joint);
    int view = 0;
    std::wstring texts[15];
    ASSERT_EQ(JointRecordRead(joint, &view, texts), 1);
    EXPECT_EQ(view, 4);
    EXPECT_EQ(texts[2], L"50.000000000000000");
    // Two points give no dividing point between the shanks, so the 50 is halved.
    EXPECT_EQ(texts[3], L"25.000000000000000");
    // The first washer (rotation 180) was turned over about X: its normal points down.
    bool turned = false;
    for (AcDbObjectId id : LiveIds(RefOf(joint).block)) {
        AcDbBlockReference* part = nullptr;
        if (acdbOpenObject(part, id, AcDb::kForRead) != Acad::eOk) continue;
        // Half a turn about X maps the normal 0,0,1 to 0,0,-1. The limit of -0.99 leaves room for
        // rounding, and one such part is enough.
        turned = turned || part->normal().z < -0.99;
        part->close();
    }
    EXPECT_TRUE(turned);
}

TEST_F(JointTest, ConfigFileAndRegions) {
    // A first disk list of five entries, so that positions can be told apart.
    std::string table = "[S1] [Screw] [Sechskantschraube] [0] [] [] [] [] [] [] [] [] []\n\\2\n";
    // Entries before the first heading fill list 0; \2 starts list 1 and \3 list 2, as
    // JointTableSelectedPosition counts them. With five disks the positions 3 and 4 are valid,
    // while the other lists are too short for them.
    for (int i = 0; i < 5; ++i)
        table += "[D" + std::to_string(i) + "] [Disk " + std::to_string(i) +
                 "] [Scheibe] [] [] [] [] [] [] [] [] [] []\n";
    table += "\\3\n[D9] [Other] [Scheibe] [] [] [] [] [] [] [] [] [] []\n[D8] [More] [Scheibe] [] [] [] [] "
             "[] [] [] [] [] []\n";
    ASSERT_EQ(JointTableLoadBytes(table, L"T.KML"), 1);
    // Key 1000 is the view, 1002 the preview, 1051 and 1052 the positions in lists 1 and 2. A
    // heading without its last letter is still accepted, one without the last two is not. View 9
    // falls back to 0, "x3y" is read as 3, and "1051 x" after "1050 3" ends at 3, the number of
    // the line before.
    const struct {
        std::string bytes;
        int view, preview, disk, second;
    } cases[] = {
        {"KMDJOINTCONFIGFIL\n1000 2\n1002 0\n1051 3\n", 2, 0, 3, 0},
        {"KMDJOINTCONFIGFILE\n1002 x\n1051 4\n1052 1\n", 0, 1, 4, 1},
        {"KMDJOINTCONFIGFILE\n1051 3\n1052 x\n", 0, 1, 3, 0},
        {"KMDJOINTCONFIGFILE\n1050 3\n1051 x\n", 0, 1, 3, 0},
        {"KMDJOINTCONFIGFI\n1000 2\n", 0, 1, 0, 0},
        {"KMDJOINTCONFIGFILE\n1000 9\n1000\n1051 x3y\n", 0, 1, 3, 0},
    };
    for (const auto& c : cases) {
        // Parsing writes to the shared dialog state and the table's selections. Values of the case
        // before must not show through: the refused heading has to give view 0, preview 1 and
        // position 0, although the case before it left the disk at 3.
        JointConfigParse(c.bytes);
        EXPECT_EQ(JointDialog().view, c.view) << c.bytes;
        EXPECT_EQ(JointDialog().preview, c.preview) << c.bytes;
        EXPECT_EQ(JointTableSelectedPosition(1), c.disk) << c.bytes;
        EXPECT_EQ(JointTableSelectedPosition(2), c.second) << c.bytes;
    }
    // Written in the joint folder, read back the same.
    JointConfigParse("KMDJOINTCONFIGFILE\n1000 4\n1001 2\n1002 0\n1051 4\n1052 1\n");
    ASSERT_EQ(JointConfigWrite(), 1);
    const std::string written = ReadJointFile(win::MapPath(JointConfigPath()));
    // The keys are written in rising order, including those whose value is 0.
    EXPECT_EQ(written, "KMDJOINTCONFIGFILE\n1000 4\n1001 2\n1002 0\n1050 0\n1051 4\n1052 1\n1053 0\n1054 0\n"
                       "1055 0\n1056 0\n1057 0\n1058 0\n");
    // The selections are cleared first, so the 4 and the 1 can only come from the file.
    // JointConfigText then builds its text from the current state.
    JointSelectionsReset();
    ASSERT_EQ(JointConfigRead(), 1);
    EXPECT_EQ(JointConfigText(), written);

    // Regions: elevations round, typed numbers and joints out of range are clamped.
    EXPECT_EQ(JointRegionOfElevation(0.29), 29);
    EXPECT_EQ(JointRegionOfElevation(-0.29), -29);
    // Height 5 would be region 500; the range ends at 88 on both sides.
    EXPECT_EQ(JointRegionOfElevation(5), 88);
    // Text without a number gives the second argument, the region in force before.
    EXPECT_EQ(JointRegionOfText(L"abc", 12), 12);
    EXPECT_EQ(JointRegionOfText(L"-99", 12), -88);
    EXPECT_EQ(JointRegionOfText(L" 7", 12), 7);
}

TEST_F(JointTest, SizeListIsTheScrewsSizesEveryOtherPartHas) {
    VariantDesc screw = SampleVariant(L"Screw");
    screw.sections[kValnames].table = {{L"M8"}, {L"M10"}, {L"M12"}};
    screw.sections[kValues].table = {{L"8", L"40"}, {L"10", L"50"}, {L"12", L"60"}};
    VariantDesc disk = SampleVariant(L"Disk");
    // M8 is missing here and M16 is not a size of the screw, so neither can be in the common list.
    disk.sections[kValnames].table = {{L"M10"}, {L"M12"}, {L"M16"}};
    disk.sections[kValues].table = {{L"8", L"40"}, {L"10", L"50"}, {L"12", L"60"}};
    // The nut has its sizes in another order than the screw, so the checks below show whose order
    // the list follows.
    VariantDesc nut = SampleVariant(L"Nut");
    nut.sections[kValnames].table = {{L"M12"}, {L"M10"}};
    const auto bytes = BuildLibrary({screw, disk, nut});
    WriteJointFile(std::wstring(kKelmonda) + L"S.KMD", std::string(bytes.begin(), bytes.end()));
    // The lists between \2 and \8 are empty. They must not count as parts without a matching size,
    // or no size would be left.
    WriteJointFile(std::wstring(kKelmonda) + L"S.KML",
                   "[S] [Screw] [Screw] [] [] [] [] [] [] [] [] [] []\n\\2\n"
                   "[D] [Disk] [Disk] [] [] [] [] [] [] [] [] [] []\n\\8\n"
                   "[N] [Nut] [Nut] [] [] [] [] [] [] [] [] [] []\n");
    WriteJointFile(std::wstring(kKelmonda) + L"S.REG", "Sizes;S.KMD;\n");
    KmdSettings().registerPath = std::wstring(kKelmonda) + L"S.REG";
    Open(0);
    // Needs the library and the joint table opened by Open, since it compares the sizes of the
    // selected components.
    JointBuildSizeList();
    int count = 0;
    const std::wstring* sizes = JointSizeList(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sizes[0], L"M10");
    EXPECT_EQ(sizes[1], L"M12");
    // A remembered size picks its position.
    JointDialog().sizeText = L"M12";
    // The remembered text counts only with this flag set. M12 is the second entry, hence position
    // 1.
    JointDialog().hasSizeText = true;
    JointBuildSizeList();
    EXPECT_EQ(JointDialog().sizePosition, 1);
}

TEST_F(JointTest, NormalLibraryChosenInTheJointDialogGoesBackToTheMainDialog) {
    ASSERT_EQ(RegisterLispFunctions(), 1);
    KmdSettings().registerPath = std::wstring(kKelmonda) + L"KELMONDA.REG";
    // The settings choose the joint library: the joint dialog opens first.
    KmdSettings().library = 1;
    ASSERT_EQ(ConfigReadWrite(1), 1);
    // The first pair of answers goes to the joint dialog: it prints itself, then library 0 is
    // chosen, which leads to the main dialog. The second pair is answered there. The titles
    // printed by "show" prove the order through their places in the transcript.
    m_input.push(L"show").push(L"select libralist 0");
    m_input.push(L"show").push(L"cancel");
    EXPECT_EQ(PlaceCommand(), 1);
    const std::wstring& t = transcript();
    const std::size_t joint = t.find(L"[Verschraubung]");
    const std::size_t main = t.find(L"[Kelmonda]");
    ASSERT_NE(joint, std::wstring::npos) << t;
    ASSERT_NE(main, std::wstring::npos) << t;
    EXPECT_LT(joint, main);
    // The choice made in the joint dialog holds although the main dialog was cancelled.
    EXPECT_EQ(KmdSettings().library, 0);
    // No joint was built, so no configuration of the joint dialog was written.
    EXPECT_FALSE(std::filesystem::exists(win::MapPath(JointConfigPath())));
}

TEST_F(JointTest, PlacedThroughTheDialogAndEditedByTheEditCommand) {
    ASSERT_EQ(RegisterLispFunctions(), 1);
    KmdSettings().registerPath = std::wstring(kKelmonda) + L"KELMONDA.REG";
    KmdSettings().library = 1;
    ASSERT_EQ(ConfigReadWrite(1), 1);
    // Entry 1 of the size list is M10. The text "abc" is refused with a message and the dialog
    // stays open, so the 12 after it is the region that counts.
    m_input.push(L"select sizelist 1").push(L"set regionedb abc").push(L"set regionedb 12").push(L"ok");
    m_input.push(L"0,0").push(L"10,0").push(L"40,0");
    EXPECT_EQ(PlaceCommand(), 1);
    ads_name joint = {0, 0};
    Last(joint);
    // Region 12 is a height of 0.12.
    EXPECT_NEAR(RefOf(joint).position.z, 0.12, 1e-9);
    EXPECT_NE(transcript().find(L"Bitte eine ganze Zahl eingeben."), std::wstring::npos) << "abc refused";
    std::wstring texts[15];
    ASSERT_EQ(JointRecordRead(joint, nullptr, texts), 1);
    EXPECT_EQ(texts[1], L"M10");
    // Building through the dialog writes the configuration. The 27 characters are the heading, the
    // line for view 0 and the first digit of the next key.
    EXPECT_EQ(ReadJointFile(win::MapPath(JointConfigPath())).substr(0, 27), "KMDJOINTCONFIGFILE\n1000 0\n1");

    // The edit command on the joint: the dialog opens on the record's choices.
    m_input.push(L"select sizelist 2").push(L"ok");
    // Clears the pick-first selection, so that the edit command finds the joint set below and
    // nothing else.
    ASSERT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
    ads_name set = {0, 0};
    acedSSAdd(joint, nullptr, set);
    acedSSSetFirst(set, nullptr);
    EXPECT_EQ(EditCommand(), 1);
    acedSSFree(set);
    EXPECT_NE(transcript().find(L"Joint-Editor"), std::wstring::npos);
    EXPECT_EQ(Live(joint), 0);
    ads_name edited = {0, 0};
    Last(edited);
    ASSERT_EQ(JointRecordRead(edited, nullptr, texts), 1);
    EXPECT_EQ(texts[1], L"M12");
    // A new size leaves the set length, 40 from the points 0,0 and 40,0, and the region as they
    // were.
    EXPECT_EQ(texts[2], L"40.000000000000000");
    EXPECT_NEAR(RefOf(edited).position.z, 0.12, 1e-9);
}

TEST_F(JointTest, PlacedAndEditedAlikeInAnyUcs) {
    for (const UcsCase& c : kUcsCases) {
        SCOPED_TRACE(c.name);
        FreshDrawing(c);
        KmdSettings().library = 1;
        ASSERT_EQ(ConfigReadWrite(1), 1);
        m_input.push(L"select sizelist 1").push(L"set regionedb 7").push(L"ok");
        m_input.push(L"5,5").push(L"15,15").push(L"30,30");
        ASSERT_EQ(PlaceCommand(), 1);
        ads_name joint = {0, 0};
        Last(joint);
        // Where the user picked, along the picked direction, lifted by the region
        // along the UCS's Z axis (which each case leaves the world's).
        const AcGePoint3d start = World(5, 5), second = World(15, 15);
        // The angle is measured between world points because the reference's rotation is compared
        // in the world. Under "UCS Z 30" the picked 45 degrees become 75, and 5,5 becomes about
        // 1.83,6.83.
        const double angle = JointVectorAngle(second.x - start.x, second.y - start.y);
        const JointRef placed = RefOf(joint);
        ASSERT_TRUE(placed.ok);
        EXPECT_NEAR(placed.position.x, start.x, 1e-9);
        EXPECT_NEAR(placed.position.y, start.y, 1e-9);
        // The region is added to the height of the UCS: under "UCS O 0,0,10" the joint stands at
        // 10.07.
        EXPECT_NEAR(placed.position.z, start.z + 0.07, 1e-9);
        // Normalized first, so that a rotation differing by full turns still compares equal.
        EXPECT_NEAR(JointNormalizeAngle(placed.rotation), angle, 1e-9);
        int recorded = 0;
        // The region is read from the record and not from the world height. In the lifted UCS a
        // height of 10.07 would be clamped to 88 by JointRegionOfElevation.
        EXPECT_EQ(JointRecordRegion(joint, &recorded), 1);
        EXPECT_EQ(recorded, 7);
        // Every part stands on the joint's axis.
        for (AcDbObjectId id : LiveIds(placed.block)) {
            AcDbBlockReference* part = nullptr;
            ASSERT_EQ(acdbOpenObject(part, id, AcDb::kForRead), Acad::eOk);
            AcGePoint3d p = part->position();
            part->close();
            AcDbBlockReference* ref = nullptr;
            AcDbObjectId jointId;
            acdbGetObjectId(jointId, joint);
            ASSERT_EQ(acdbOpenObject(ref, jointId, AcDb::kForRead), Acad::eOk);
            // A part's position is given in the coordinates of the joint's block, so it needs the
            // joint's transform before it can be compared with the picked points.
            p.transformBy(ref->blockTransform());
            ref->close();
            // The distance of the part from the line through the start point at this angle. It is
            // 0 on the axis, wherever along it the part stands.
            const double off = (p.x - start.x) * std::sin(angle) - (p.y - start.y) * std::cos(angle);
            EXPECT_NEAR(off, 0, 1e-9);
        }
        const std::vector<AcGePoint3d> lines = WorldLines(db());
        ASSERT_FALSE(lines.empty());

        // An edit that changes nothing leaves every line where it was.
        m_input.push(L"ok");
        EXPECT_EQ(OnPicked(joint, EditCommand), 1);
        ads_name edited = {0, 0};
        Last(edited);
        EXPECT_EQ(Live(joint), 0);
        // WorldLines walks all of model space, so a leftover old joint would change the number of
        // points and show up here as well.
        EXPECT_EQ(Moved(lines, WorldLines(db())), 0);
        EXPECT_NEAR(RefOf(edited).position.z, start.z + 0.07, 1e-9);

        // A new region lifts the joint's base point, and the next edit shows it.
        m_input.push(L"set regionedb 12").push(L"ok");
        EXPECT_EQ(OnPicked(edited, EditCommand), 1);
        ads_name lifted = {0, 0};
        Last(lifted);
        const JointRef now = RefOf(lifted);
        EXPECT_NEAR(now.position.x, start.x, 1e-9);
        EXPECT_NEAR(now.position.y, start.y, 1e-9);
        EXPECT_NEAR(now.position.z, start.z + 0.12, 1e-9);
        EXPECT_EQ(JointRecordRegion(lifted, &recorded), 1);
        EXPECT_EQ(recorded, 12);
        // The new region changes the height alone, so x and y must still match for every line end.
        EXPECT_EQ(Moved(lines, WorldLines(db()), true), 0);
    }
}

namespace {
// The height of a world point in the current UCS.
double UcsHeight(const AcGePoint3d& p) {
    // Converted in a copy, because CadSysWcsToUcs writes its result into the point it is given.
    ads_point at = {p.x, p.y, p.z};
    CadSysWcsToUcs(at);
    return at[2];
}
} // namespace

TEST_F(JointTest, PartsTakeTheRegionAsAHeightInTheirUcs) {
    for (const UcsCase& c : kUcsCases) {
        SCOPED_TRACE(c.name);
        FreshDrawing(c);
        // A nut of library 0, M10: no request of its own.
        PartSettings& s = KmdSettings();
        s.library = 0;
        s.variant = 1;
        s.selection = 2;
        ASSERT_EQ(ConfigReadWrite(1), 1);
        // The answers are the region, the insertion point and a rotation of 0. Region 25 is a
        // height of 0.25.
        m_input.push(L"set regionedb 25").push(L"ok").push(L"20,20").push(L"0");
        ASSERT_EQ(PlaceCommand(), 1);
        ads_name part = {0, 0};
        Last(part);
        const JointRef placed = RefOf(part);
        ASSERT_TRUE(placed.ok);
        // Measured in the UCS because the region counts from its plane; in the lifted case the
        // world height is 10.25.
        EXPECT_NEAR(UcsHeight(placed.position), 0.25, 1e-9);
        EXPECT_EQ(RegionOfEditedZ(UcsHeight(placed.position)), 25);
        const std::vector<AcGePoint3d> lines = WorldLines(db());
        ASSERT_FALSE(lines.empty());

        // An edit and the properties, both unchanged: nothing moves.
        m_input.push(L"ok");
        EXPECT_EQ(OnPicked(part, EditCommand), 1);
        ads_name edited = {0, 0};
        Last(edited);
        EXPECT_EQ(Live(part), 0);
        EXPECT_EQ(Moved(lines, WorldLines(db())), 0);
        m_input.push(L"ok");
        // The properties command must keep the same entity, since the edit below still uses its
        // name.
        EXPECT_EQ(OnPicked(edited, PropCommand), 1);
        EXPECT_EQ(Moved(lines, WorldLines(db())), 0);

        // A new region in the edit: the part stands at its height, and its
        // tag and the next edit say so.
        m_input.push(L"set regionedb 40").push(L"ok");
        EXPECT_EQ(OnPicked(edited, EditCommand), 1);
        ads_name lifted = {0, 0};
        Last(lifted);
        const JointRef now = RefOf(lifted);
        EXPECT_NEAR(now.position.x, placed.position.x, 1e-9);
        EXPECT_NEAR(now.position.y, placed.position.y, 1e-9);
        EXPECT_NEAR(UcsHeight(now.position), 0.40, 1e-9);
        EXPECT_NEAR(now.rotation, placed.rotation, 1e-9);
        EXPECT_EQ(Moved(lines, WorldLines(db()), true), 0);
        // ReadPartTag loads the part's stored values into the settings, which is why the region is
        // looked up there.
        ASSERT_EQ(ReadPartTag(lifted), 1);
        EXPECT_EQ(KmdSettings().region, 40);
    }
}

TEST_F(JointTest, OneUndoTakesBackAJointEdit) {
    // Under a turned UCS the edit switches to the world UCS and back.
    FreshDrawing(kUcsCases[1]);
    KmdSettings().library = 1;
    ASSERT_EQ(ConfigReadWrite(1), 1);
    m_input.push(L"select sizelist 1").push(L"ok").push(L"0,0").push(L"10,0").push(L"40,0");
    ASSERT_EQ(PlaceCommand(), 1);
    ads_name placed = {0, 0};
    Last(placed);
    const std::vector<AcGePoint3d> lines = WorldLines(db());
    // Called through the command line and not directly as in the other tests, so that the undo
    // below has one command to take back.
    m_input.push(L"(C:fKelmondaEdit (entlast))").push(L"select sizelist 2").push(L"ok");
    run();
    // Makes sure the edit really replaced the joint; otherwise the undo checks would pass without
    // proving anything.
    ASSERT_EQ(Live(placed), 0) << transcript();
    m_input.push(L"_u");
    run();
    // Undo brings back the erased entity itself, so the name taken before the edit is valid again.
    EXPECT_EQ(Live(placed), 1) << "the edited joint is back";
    EXPECT_EQ(Moved(lines, WorldLines(db())), 0) << "and the new one gone";
    resbuf rb{};
    ASSERT_EQ(acedGetVar(L"UCSXDIR", &rb), RTNORM);
    // 0.5 is sin 30, the Y part of the X axis of the UCS turned by 30 degrees.
    EXPECT_NEAR(rb.resval.rpoint[1], 0.5, 1e-9) << "in the user's UCS";
}

} // namespace
