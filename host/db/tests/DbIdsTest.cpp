/*
 * Checks the small types that name and carry drawing data: handles and their text, object ids and
 * their 64-bit values, ads names, resbuf chains and status codes. The id tests run on the
 * fixture's fresh database and get their ids from addPoint, while the handle, resbuf and status
 * tests need no database. An id is turned into a number, a handle or an ads name and back again,
 * and has to return unchanged. Input that names nothing has to end in a null id, a zero or an
 * error code.
 */
#include <cwchar>

#include "DbTestClasses.h"
#include "db/resbuf.h"

using DbIds = DbTest;

TEST(DbHandle, TextRoundTrip) {
    // Text is read as hexadecimal in either letter case, with leading zeros ignored, so 00ff gives
    // 255. Sixteen F digits just fill 64 bits. A seventeenth digit, a wrong one as in 12G, or
    // empty text makes the whole value 0; the 12 before the G is not kept.
    struct Case {
        const wchar_t* text;
        Adesk::UInt64 value;
    } cases[] = {{L"0", 0},   {L"1F", 0x1F}, {L"00ff", 0xFF},          {L"FFFFFFFFFFFFFFFF", ~0ULL},
                 {L"12G", 0}, {L"", 0},      {L"10000000000000000", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AcDbHandle(c.text).value(), c.value) << c.text;
    ACHAR buf[40];
    EXPECT_TRUE(AcDbHandle(0xABCDEF0ULL).getIntoAsciiBuffer(buf, 40));
    EXPECT_STREQ(buf, L"ABCDEF0");
    // ABCDEF0 has seven digits and needs eight characters with its terminator, so a length of 7 is
    // one short and must be refused.
    EXPECT_FALSE(AcDbHandle(0xABCDEF0ULL).getIntoAsciiBuffer(buf, 7));
}

TEST_F(DbIds, NullValidityEqualityOrderAndValue) {
    AcDbObjectId null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isValid());
    EXPECT_EQ(null.asOldId(), 0);
    AcDbObjectId a = addPoint(0, 0), b = addPoint(1, 1);
    EXPECT_TRUE(a.isValid());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b); // handle order within a drawing
    EXPECT_EQ(a.database(), db);
    // The two points are added back to back, so this also holds addPoint to using up exactly one
    // handle per call.
    EXPECT_EQ(b.handle().value(), a.handle().value() + 1);
    // The 64-bit value resolves back to the same id, also after erase.
    EXPECT_EQ(AcDbObjectId::fromOldId(a.asOldId()), a);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, a, AcDb::kForWrite), Acad::eOk);
    // Erasing only marks the object. Its id has to stay valid and keep resolving, since an erased
    // object can be brought back.
    e->erase();
    e->close();
    EXPECT_TRUE(a.isErased());
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(AcDbObjectId::fromOldId(a.asOldId()), a);
    // Values that name nothing give the null id.
    EXPECT_TRUE(AcDbObjectId::fromOldId(0x7FFFFF0000000001LL).isNull());
    // b was the last object added, so a value 1000 higher is expected to name no object.
    EXPECT_TRUE(AcDbObjectId::fromOldId(b.asOldId() + 1000).isNull());
    // Another database gives other values.
    AcDbDatabase other;
    // Handles are unique only within one drawing, so the 64-bit value must also tell databases
    // apart.
    EXPECT_NE(other.modelSpaceId().asOldId(), db->modelSpaceId().asOldId());
}

TEST_F(DbIds, AdsNamesAndHandles) {
    AcDbObjectId a = addPoint(0, 0);
    ads_name n;
    ASSERT_EQ(acdbGetAdsName(n, a), Acad::eOk);
    AcDbObjectId back;
    ASSERT_EQ(acdbGetObjectId(back, n), Acad::eOk);
    EXPECT_EQ(back, a);
    ads_name h;
    EXPECT_EQ(acdbHandEnt(a.handle().text().c_str(), h), RTNORM);
    EXPECT_TRUE(ads_name_equal(h, n));
    // FFFFFF is a well-formed handle that no object has, while zz is no hexadecimal number. Both
    // end in the same error code.
    EXPECT_EQ(acdbHandEnt(L"FFFFFF", h), RTERROR);
    EXPECT_EQ(acdbHandEnt(L"zz", h), RTERROR);
    AcDbObjectId byHandle;
    // The false asks for a lookup only. With true an unknown handle would get a new id instead of
    // eUnknownHandle.
    EXPECT_EQ(db->getAcDbObjectId(byHandle, false, a.handle()), Acad::eOk);
    EXPECT_EQ(byHandle, a);
    EXPECT_EQ(db->getAcDbObjectId(byHandle, false, AcDbHandle(0xFFFFFF)), Acad::eUnknownHandle);
}

TEST(DbResbuf, BuildDuplicateRelease) {
    ads_point p = {1, 2, 3};
    // The arguments are pairs of type and value, closed by a 0. RTLB and RTLE carry no value, so
    // six pairs and two list marks make eight nodes. 70000 does not fit in 16 bits and therefore
    // goes in as 1071, not 1070.
    resbuf* rb =
        acutBuildList(1001, L"APP", 1000, L"text", 1070, 7, 1040, 2.5, 1010, p, 1071, 70000, RTLB, RTLE, 0);
    ASSERT_NE(rb, nullptr);
    resbuf* dup = acutDupRb(rb);
    int n = 0;
    for (resbuf *a = rb, *b = dup; a; a = a->rbnext, b = b->rbnext, ++n) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->restype, b->restype);
    }
    EXPECT_EQ(n, 8);
    EXPECT_STREQ(dup->rbnext->resval.rstring, L"text");
    // The copy needs its own string, because each chain is released separately below and a shared
    // string would be freed twice.
    EXPECT_NE(dup->rbnext->resval.rstring, rb->rbnext->resval.rstring);
    EXPECT_EQ(dup->rbnext->rbnext->resval.rint, 7);
    // Four steps from the head lead to the 1010 node, whose third coordinate is the 3 of p.
    EXPECT_DOUBLE_EQ(dup->rbnext->rbnext->rbnext->rbnext->resval.rpoint[2], 3.0);
    EXPECT_EQ(dup->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rlong, 70000);
    acutRelRb(rb);
    acutRelRb(dup);
    EXPECT_EQ(acutBuildList(4242, 1, 0), nullptr); // unknown type
}

// The numbers are written out as literals, so inserting or reordering an enumerator fails here
// even though all callers still compile.
TEST(DbStatus, NumbersAndTexts) {
    struct Case {
        Acad::ErrorStatus es;
        int number;
        const wchar_t* text;
    } cases[] = {{Acad::eOk, 0, L"eOk"},
                 {Acad::eNotImplementedYet, 1, L"eNotImplementedYet"},
                 {Acad::eNotApplicable, 2, L"eNotApplicable"},
                 {Acad::eInvalidInput, 3, L"eInvalidInput"},
                 {Acad::eUnknownHandle, 13, L"eUnknownHandle"},
                 {Acad::eNullObjectPointer, 15, L"eNullObjectPointer"},
                 {Acad::eKeyNotFound, 22, L"eKeyNotFound"},
                 {Acad::eDuplicateKey, 26, L"eDuplicateKey"},
                 {Acad::eInvalidKey, 33, L"eInvalidKey"},
                 {Acad::eObjectToBeDeleted, 36, L"eObjectToBeDeleted"},
                 {Acad::eInvalidDwgVersion, 37, L"eInvalidDwgVersion"},
                 {Acad::eDuplicateRecordName, 95, L"eDuplicateRecordName"},
                 {Acad::eNoDatabase, 124, L"eNoDatabase"},
                 {Acad::eNotInDatabase, 137, L"eNotInDatabase"},
                 {Acad::eGeometryNotAllowed, 152, L"eGeometryNotAllowed"},
                 {Acad::eNoCurveFound, 155, L"eNoCurveFound"},
                 {Acad::eUserBreak, 180, L"eUserBreak"},
                 {Acad::eNoActiveTransactions, 250, L"eNoActiveTransactions"},
                 {Acad::eNoDefaultAttributes, 256, L"eNoDefaultAttributes"},
                 {Acad::eAlreadyPresent, 260, L"eAlreadyPresent"},
                 {Acad::eNotAMember, 261, L"eNotAMember"},
                 {Acad::eNotAllowed, 303, L"eNotAllowed"},
                 {Acad::eNoTag, 337, L"eNoTag"},
                 {Acad::eNoFileName, 365, L"eNoFileName"}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.es), c.number) << c.text;
        EXPECT_STREQ(acadErrorStatusText(c.es), c.text);
    }
    // A number outside the table must still give a text that can be printed.
    EXPECT_STREQ(acadErrorStatusText(static_cast<Acad::ErrorStatus>(9999)), L"Unknown error status");
}
