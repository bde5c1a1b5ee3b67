// Extended data kept the cheap way: an object's first data of one
// application lies in one block, the application check remembers the last
// record it found, texts and items of released chains are used again. Each
// must behave as the plain chain and the plain look-up did.
#include <cwchar>
#include <thread>

#include "DbTestClasses.h"
#include "ge/AcGeMatrix3d.h"

using DbXData = DbTest;

namespace {

void registerApp(AcDbDatabase* database, const ACHAR* name) {
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(database->getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
    auto* app = new AcDbRegAppTableRecord;
    app->setName(name);
    ASSERT_EQ(apps->add(app), Acad::eOk);
    app->close();
    apps->close();
}

// The chain as text, one item per line: type and value.
std::wstring describe(const resbuf* rb) {
    std::wstring out;
    for (; rb; rb = rb->rbnext) {
        out += std::to_wstring(rb->restype) + L":";
        switch (rb->restype) {
        case 1000:
        case 1001:
        case 1002:
        case 1005:
            out += rb->resval.rstring;
            break;
        case 1011:
            out += std::to_wstring(rb->resval.rpoint[0]) + L"," + std::to_wstring(rb->resval.rpoint[1]);
            break;
        case 1040:
            out += std::to_wstring(rb->resval.rreal);
            break;
        default:
            out += std::to_wstring(rb->resval.rint);
            break;
        }
        out += L"\n";
    }
    return out;
}

std::wstring xdataOf(AcDbObjectId id, const ACHAR* app = nullptr) {
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return L"(not open)";
    resbuf* rb = obj->xData(app);
    std::wstring text = describe(rb);
    acutRelRb(rb);
    obj->close();
    return text;
}

Acad::ErrorStatus setXDataOf(AcDbObjectId id, resbuf* chain) {
    AcDbObject* obj = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(obj, id, AcDb::kForWrite);
    if (es == Acad::eOk) {
        es = obj->setXData(chain);
        obj->close();
    }
    acutRelRb(chain);
    return es;
}

} // namespace

TEST_F(DbXData, FirstDataOfAnObjectBehavesAsAPlainChain) {
    registerApp(db, L"CORVANEQ9Z4"); // "ACAD" every drawing has
    const AcDbObjectId id = addPoint(0, 0);
    // The name alone on an object without data leaves it without data.
    ASSERT_EQ(setXDataOf(id, acutBuildList(1001, L"ACAD", 0)), Acad::eOk);
    EXPECT_EQ(xdataOf(id), L"");

    const std::wstring longText(40, L'x');
    const ads_point at = {1.0, 2.0, 0.0};
    ASSERT_EQ(setXDataOf(id, acutBuildList(1001, L"CORVANEQ9Z4", 1002, L"{", 1070, 7, 1000, longText.c_str(),
                                           1000, L"", 1011, at, 1040, 2.5, 1002, L"}", 0)),
              Acad::eOk);
    const std::wstring first = L"1001:CORVANEQ9Z4\n1002:{\n1070:7\n1000:" + longText +
                               L"\n1000:\n1011:1.000000,2.000000\n1040:2.500000\n1002:}\n";
    EXPECT_EQ(xdataOf(id), first);
    EXPECT_EQ(xdataOf(id, L"corvaneq9z4"), first);

    // Points in the data follow a transformation.
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(e->xDataTransformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0))), Acad::eOk);
        e->close();
    }
    EXPECT_NE(xdataOf(id).find(L"1011:11.000000,2.000000"), std::wstring::npos);

    // Another application's group joins; a new group of the first replaces it.
    ASSERT_EQ(setXDataOf(id, acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 0)), Acad::eOk);
    ASSERT_EQ(setXDataOf(id, acutBuildList(1001, L"CORVANEQ9Z4", 1070, 8, 0)), Acad::eOk);
    EXPECT_EQ(xdataOf(id), L"1001:CORVANEQ9Z4\n1070:8\n1001:ACAD\n1000:DSTYLE\n");

    // A copy of the object and a hand-over carry the data along.
    const AcDbObjectId other = addPoint(5, 5);
    ASSERT_EQ(setXDataOf(other, acutBuildList(1001, L"ACAD", 1000, L"kept", 0)), Acad::eOk);
    DbTestEntity* old = nullptr;
    ASSERT_EQ(acdbOpenObject(old, other, AcDb::kForWrite), Acad::eOk);
    auto* copy = static_cast<DbTestEntity*>(old->clone());
    ASSERT_NE(copy, nullptr);
    resbuf* copied = copy->xData();
    EXPECT_EQ(describe(copied), L"1001:ACAD\n1000:kept\n");
    acutRelRb(copied);
    delete copy;
    auto* replacement = new DbTestEntity(AcGePoint3d(6, 6, 0));
    ASSERT_EQ(old->handOverTo(replacement, true), Acad::eObjectToBeDeleted);
    delete old;
    replacement->close();
    EXPECT_EQ(xdataOf(other), L"1001:ACAD\n1000:kept\n");
}

// The remembered record answers only while it is a live record of the
// drawing's table under that name.
TEST_F(DbXData, ApplicationCheckFollowsTheTable) {
    registerApp(db, L"MYAPP");
    const AcDbObjectId a = addPoint(0, 0);
    const AcDbObjectId b = addPoint(1, 0);
    const AcDbObjectId c = addPoint(2, 0);
    ASSERT_EQ(setXDataOf(a, acutBuildList(1001, L"MYAPP", 1070, 1, 0)), Acad::eOk);
    ASSERT_EQ(setXDataOf(a, acutBuildList(1001, L"myapp", 1070, 2, 0)), Acad::eOk); // without regard to case

    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    AcDbObjectId recordId;
    ASSERT_EQ(apps->getAt(L"MYAPP", recordId), Acad::eOk);
    apps->close();
    AcDbRegAppTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, recordId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(record->setName(L"OTHERAPP"), Acad::eOk);
    record->close();
    EXPECT_EQ(setXDataOf(b, acutBuildList(1001, L"MYAPP", 1070, 3, 0)), Acad::eRegappIdNotFound);
    EXPECT_EQ(setXDataOf(b, acutBuildList(1001, L"OTHERAPP", 1070, 3, 0)), Acad::eOk);

    ASSERT_EQ(acdbOpenObject(record, recordId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(record->erase(), Acad::eOk);
    record->close();
    EXPECT_EQ(setXDataOf(c, acutBuildList(1001, L"OTHERAPP", 1070, 4, 0)), Acad::eRegappIdNotFound);
    EXPECT_EQ(xdataOf(c), L"");

    // Another drawing has tables of its own.
    auto* second = new AcDbDatabase(true, true);
    const AcDbObjectId there = addPoint(0, 0, second);
    EXPECT_EQ(setXDataOf(there, acutBuildList(1001, L"OTHERAPP", 1070, 5, 0)), Acad::eRegappIdNotFound);
    registerApp(second, L"OTHERAPP");
    EXPECT_EQ(setXDataOf(there, acutBuildList(1001, L"OTHERAPP", 1070, 5, 0)), Acad::eOk);
    delete second;
    EXPECT_EQ(setXDataOf(c, acutBuildList(1001, L"OTHERAPP", 1070, 6, 0)), Acad::eRegappIdNotFound);
}

// Chains made, released and made again, with texts of every length and from
// several threads, keep their values.
TEST(DbResbufReuse, ChainsMadeAgainKeepTheirValues) {
    for (int round = 0; round < 3; ++round) {
        std::vector<resbuf*> chains;
        for (int n = 0; n < 40; ++n) {
            const std::wstring text(static_cast<std::size_t>(n), static_cast<wchar_t>(L'a' + n % 26));
            chains.push_back(acutBuildList(1000, text.c_str(), 1070, n, 1000, L"", 0));
        }
        for (int n = 0; n < 40; ++n) {
            resbuf* copy = acutDupRb(chains[static_cast<std::size_t>(n)]);
            EXPECT_EQ(std::wcslen(copy->resval.rstring), static_cast<std::size_t>(n));
            EXPECT_EQ(copy->rbnext->resval.rint, n);
            EXPECT_STREQ(copy->rbnext->rbnext->resval.rstring, L"");
            acutRelRb(copy);
        }
        // A text made elsewhere with new[] and longer than what it holds.
        resbuf* own = acutNewRb(1000);
        own->resval.rstring = new ACHAR[64];
        std::wcscpy(own->resval.rstring, L"ab");
        chains.push_back(own);
        // Released on another thread than the one that made them.
        std::thread([&chains] {
            for (resbuf* rb : chains)
                acutRelRb(rb);
        }).join();
    }
    resbuf* rb = acutBuildList(1000, L"ab", 1000, L"abcdefghijklmnopqrstuvwxyz0123456789", 0);
    EXPECT_STREQ(rb->resval.rstring, L"ab");
    EXPECT_STREQ(rb->rbnext->resval.rstring, L"abcdefghijklmnopqrstuvwxyz0123456789");
    acutRelRb(rb);
}

TEST(DbRxClasses, ALookUpAnswersAfterClassesComeAndGo) {
    DbTestCustom::rxInit();
    AcRxClass* first = DbTestCustom::desc();
    EXPECT_EQ(acrxFindAcRxClass(L"DbTestCustom"), first);
    EXPECT_EQ(acrxFindAcRxClass(L"DbTestCustom"), first);
    deleteAcRxClass(first);
    EXPECT_EQ(acrxFindAcRxClass(L"DbTestCustom"), nullptr);
    DbTestCustom::rxInit();
    AcRxClass* again = acrxFindAcRxClass(L"DbTestCustom");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, DbTestCustom::desc());
    acrxBuildClassHierarchy();
    EXPECT_EQ(acrxFindAcRxClass(L"NoSuchClassAnywhere"), nullptr);
}
