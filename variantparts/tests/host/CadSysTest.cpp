/*
 * Runs the drawing layer against a host session fed from a queue of typed answers. Entities are
 * made directly or by scripted commands, then read back through the holder class, which keeps an
 * entity name and can walk the drawing, a block or the attributes of an insert. Further tests
 * cover running commands with system variables restored afterwards, splitting dimension texts, and
 * point, distance and entity input. Queued answers are used up in order, so each case must leave
 * none behind for the next. Messages are checked in the transcript, which is cleared before the
 * step under test.
 */
#include <cmath>
#include <vector>

#include "KmdHostFixture.h"
#include "db/AcDbMText.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/LispRegistry.h"

namespace {

// Reads a short system variable past the layer under test, so a mistake in its own getter cannot
// hide one in its restoring. The buffer starts zeroed, so a read that writes nothing gives 0.
short ShortVar(const wchar_t* name) {
    resbuf rb{};
    acedGetVar(name, &rb);
    return rb.resval.rint;
}

} // namespace

class CadSysTest : public KmdHostTest {};

TEST_F(CadSysTest, HoldersKindsAndWalks) {
    // A holder can be built from a null name. It then counts as empty and has no kind, and asking
    // it is allowed.
    CadSysEntity empty(nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.Kind(), kCadSysNone);

    ads_point a = {0, 0, 0}, b = {10, 0, 0};
    CadSysEntity e;
    ASSERT_EQ(e.MakeLine(1, a, b), 1);
    EXPECT_EQ(e.Kind(), kCadSysLine);
    CadSysEntity copy(e);
    EXPECT_TRUE(ads_name_equal(copy.Name(), e.Name()));
    // The same holder is used again: each Make call lets it name the new entity, while the earlier
    // ones stay in the drawing for the walk below.
    ASSERT_EQ(e.MakeCircle(1, a, 2.0), 1);
    EXPECT_EQ(e.Kind(), kCadSysCircle);
    ASSERT_EQ(e.MakeText(a, L"Höhe"), 1);
    EXPECT_EQ(e.Kind(), kCadSysText);

    // The walk from the first entity meets the three in order.
    CadSysEntity w;
    int kinds[3] = {};
    int n = 0;
    // The bound of 3 protects the array if the walk does not end by itself.
    for (int ok = w.First(); ok && n < 3; ok = w.Next())
        kinds[n++] = w.Kind();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(kinds[0], kCadSysLine);
    EXPECT_EQ(kinds[2], kCadSysText);
    // The loop has already stepped past the text with its last Next. One more step must still
    // report the end and not start over.
    EXPECT_FALSE(w.Next());

    // The handle is a text, so finding the same entity name from it proves the round trip without
    // sharing a holder.
    const std::wstring handle = e.Handle();
    CadSysEntity byHandle;
    ASSERT_EQ(byHandle.FromHandle(handle.c_str()), 1);
    EXPECT_TRUE(ads_name_equal(byHandle.Name(), e.Name()));
}

namespace {

// Appends an entity to model space; its name.
void Append(AcDbEntity* e, ads_name& out) {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(
        acdbOpenObject(ms, acdbHostApplicationServices()->workingDatabase()->modelSpaceId(), AcDb::kForWrite),
        Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    ms->close();
    if (auto* d = AcDbDimension::cast(e)) d->recomputeDimBlock();
    e->close();
    acdbGetAdsName(out, id);
}

} // namespace

TEST_F(CadSysTest, KindsOfMoreEntities) {
    auto* mtext = new AcDbMText;
    mtext->setContents(L"Mehrzeilig");
    auto* pline = new AcDbPolyline;
    pline->addVertexAt(0, AcGePoint2d(0, 0));
    pline->addVertexAt(1, AcGePoint2d(5, 0));
    auto* dim = new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0),
                                         AcGePoint3d(10, 5, 0), L"M<> lang");
    // A multi-line text counts as text like a simple one, while a polyline has no kind of its own
    // and is reported as other.
    struct Case {
        AcDbEntity* entity;
        int kind;
    } cases[] = {{mtext, kCadSysText}, {pline, kCadSysOther}, {dim, kCadSysDimension}};
    ads_name names[3];
    for (int i = 0; i < 3; ++i) {
        Append(cases[i].entity, names[i]);
        EXPECT_EQ(CadSysEntity(names[i]).Kind(), cases[i].kind) << i;
    }
    // The dimension's text parts: prefix and suffix of the override around
    // the value its picture shows.
    std::wstring prefix, value, suffix;
    // The override M<> lang is divided at <>, giving M and " lang". The measured distance from x =
    // 0 to x = 20 is shown as 20.00 in between.
    ASSERT_EQ(CadSysEntity(names[2]).GetDimTextParts(&prefix, &value, &suffix), 1);
    EXPECT_EQ(prefix, L"M");
    EXPECT_EQ(suffix, L" lang");
    EXPECT_EQ(value, L"20.00");
}

TEST_F(CadSysTest, CommandRestoresVariablesOnEveryPath) {
    // A value other than 0 is needed here: if the command layer switched the variable off and did
    // not put it back, a 0 would hide it.
    CadSysSetVarShort(L"OSMODE", 37);
    ads_point a = {0, 0, 0}, b = {5, 5, 0};
    // The format names the arguments in order: ST for a string, 2P for a point. ST2P2PST therefore
    // takes the command, two points and the empty string that ends the line command. Format and
    // arguments must agree, because a variable argument list carries no types.
    EXPECT_EQ(CadSysCommand(L"ST2P2PST", L"._line", a, b, L""), 1);
    EXPECT_EQ(ShortVar(L"OSMODE"), 37);
    CadSysEntity last;
    ASSERT_EQ(last.Last(), 1);
    EXPECT_EQ(last.Kind(), kCadSysLine);

    // Failure texts by the host's answer; OSMODE comes back each time.
    struct Case {
        const wchar_t* command;
        const wchar_t* text;
    } cases[] = {{L"._nosuchcommand", L"<command list not valid>"}};
    for (const Case& c : cases) {
        ed::session().clearTranscript();
        EXPECT_EQ(CadSysCommand(L"ST", c.command), 0) << c.command;
        EXPECT_NE(transcript().find(c.text), std::wstring::npos) << transcript();
        EXPECT_EQ(ShortVar(L"OSMODE"), 37);
    }
    // A pause with no answer left: the user cancelled.
    ed::session().clearTranscript();
    EXPECT_EQ(CadSysCommand(L"STST", L"._line", L"\\"), 0);
    EXPECT_NE(transcript().find(L"<user cancelled request>"), std::wstring::npos) << transcript();
    EXPECT_EQ(ShortVar(L"OSMODE"), 37);
    // An empty format has nothing to run and counts as success.
    EXPECT_EQ(CadSysCommand(L""), 1);

    // Without a drawing the host rejects a drawing command.
    acDocManager->closeAll();
    ed::session().clearTranscript();
    EXPECT_EQ(CadSysCommand(L"ST", L"._line"), 0);
    EXPECT_NE(transcript().find(L"<ACAD rejected request>"), std::wstring::npos) << transcript();
}

TEST_F(CadSysTest, VariableDefaultsAndSmallOperations) {
    // Setter and getter in pairs, with the value that is read back after 0 has been set.
    struct Case {
        int (*set)(double);
        double (*get)();
        double stored;
    } cases[] = {{&CadSysSetDimScale, &CadSysGetDimScale, 1.0},
                 {&CadSysSetDimTextHeight, &CadSysGetDimTextHeight, 3.5},
                 {&CadSysSetTextSize, &CadSysGetTextSize, 3.5}};
    for (const Case& c : cases) {
        // A scale or height of 0 would be useless, so 0 brings the default: 3.5 for the two text
        // heights, 1 for the scale. A usable value such as 2.5 is kept as given.
        c.set(0.0);
        EXPECT_DOUBLE_EQ(c.get(), c.stored);
        c.set(2.5);
        EXPECT_DOUBLE_EQ(c.get(), 2.5);
    }
    short v = 0;
    ed::session().clearTranscript();
    EXPECT_EQ(CadSysGetVarShort(L"NOSUCHVAR", &v), 0);
    EXPECT_NE(transcript().find(L"failed to read variable NOSUCHVAR"), std::wstring::npos);

    ads_point o = {0, 0, 0}, down = {0, -1, 0};
    // Angles are counted upwards from 0, so straight down is 3π/2 and not -π/2.
    EXPECT_NEAR(CadSysAngle(o, down), 3 * AcGe::kPi / 2, 1e-12);
    // Two equal points have no direction. The result is defined as exactly 0.
    EXPECT_EQ(CadSysAngle(o, o), 0.0);
}

TEST_F(CadSysTest, InsertDataAttributesAndBlockWalk) {
    // A block with an attribute definition and a line, inserted with a value.
    ads_point o = {0, 0, 0};
    // The last two zeros differ in meaning: the first is the value of group 70, the second ends
    // the list. Groups 1, 2 and 3 are the default value, the tag and the prompt.
    resbuf* def = acutBuildList(RTDXF0, L"ATTDEF", 10, o, 40, 2.5, 1, L"7", 2, L"NR", 3, L"Nummer", 70, 0, 0);
    ASSERT_EQ(acdbEntMake(def), RTNORM);
    acutRelRb(def);
    ads_point a = {0, 0, 0}, b = {4, 0, 0};
    CadSysEntity line;
    ASSERT_EQ(line.MakeLine(1, a, b), 1);
    // Block B1 with base point 0,0 takes everything in the drawing, here the attribute definition
    // and the line. The empty answer ends the selection.
    m_input.push(L"_block").push(L"B1").push(L"0,0").push(L"_all").push(L"");
    // After name and point come the two scales and the rotation, and last the attribute value 42,
    // which replaces the default 7.
    m_input.push(L"_insert").push(L"B1").push(L"10,10").push(L"1").push(L"1").push(L"0").push(L"42");
    run();
    CadSysEntity ref;
    ASSERT_EQ(ref.Last(), 1);
    ASSERT_EQ(ref.Kind(), kCadSysInsert) << transcript();
    ASSERT_EQ(ref.HasAttributes(), 1) << transcript();
    CadSysEntity attribute;
    ASSERT_EQ(ref.FirstAttribute(attribute), 1);
    CadSysAttributeData d;
    ASSERT_EQ(attribute.GetAttributeData(d), 1);
    EXPECT_EQ(d.tag, L"NR");
    EXPECT_EQ(d.value, L"42");
    // The data are read again afterwards, so that the new value is seen to come from the drawing
    // and not from the structure filled before.
    EXPECT_EQ(attribute.SetAttributeValue(L"43"), 1);
    ASSERT_EQ(attribute.GetAttributeData(d), 1);
    EXPECT_EQ(d.value, L"43");
    EXPECT_EQ(ref.NextAttribute(attribute), 0);

    CadSysEntity inner;
    int count = 0;
    // The limit of 10 ends the test even if the walk does not stop. Expected are 2 entities, the
    // attribute definition and the line, as the block itself holds the definition and not the
    // attribute of the insert.
    for (int ok = ref.FirstBlockEntity(inner); ok && count < 10; ok = ref.NextBlockEntity(inner))
        ++count;
    EXPECT_EQ(count, 2);

    std::wstring name;
    ads_point p, normal;
    double rotation = 1;
    ed::session().clearTranscript();
    EXPECT_EQ(CadSysGetInsertData(ref, &name, p, normal, &rotation), 1);
    EXPECT_EQ(name, L"B1");
    EXPECT_DOUBLE_EQ(p[0], 10);
    EXPECT_DOUBLE_EQ(normal[2], 1);
    // Null stands for a part that is not wanted, both when writing and when reading: here the
    // normal is left out while point and rotation change, and below the name and the normal are
    // not fetched.
    const double turn = 0.5;
    const double to[3] = {20, 5, 0};
    EXPECT_EQ(CadSysSetInsertData(ref, to, nullptr, &turn), 1);
    EXPECT_EQ(CadSysGetInsertData(ref, nullptr, p, nullptr, &rotation), 1);
    EXPECT_DOUBLE_EQ(p[0], 20);
    EXPECT_DOUBLE_EQ(rotation, 0.5);

    // A block holding that reference (with its attribute) and then a line: the
    // nested reference's SEQEND does not end the walk, the line is reached.
    ads_point c = {0, 5, 0}, e = {4, 5, 0};
    ASSERT_EQ(line.MakeLine(1, c, e), 1);
    // _all now takes the B1 insert and the new line, in this order, so the insert with its
    // attribute comes before the line in B2.
    m_input.push(L"_block").push(L"B2").push(L"0,0").push(L"_all").push(L"");
    m_input.push(L"_insert").push(L"B2").push(L"0,0").push(L"1").push(L"1").push(L"0");
    run();
    CadSysEntity outer;
    ASSERT_EQ(outer.Last(), 1);
    ASSERT_EQ(outer.Kind(), kCadSysInsert) << transcript();
    std::vector<int> kinds;
    for (int ok = outer.FirstBlockEntity(inner); ok && kinds.size() < 10; ok = outer.NextBlockEntity(inner))
        kinds.push_back(inner.Kind());
    // The third kind, other, is the SEQEND that closes the attributes. A walk ending there would
    // return three kinds and miss the line.
    EXPECT_EQ(kinds, (std::vector<int>{kCadSysInsert, kCadSysAttrib, kCadSysOther, kCadSysLine}));
}

TEST_F(CadSysTest, DimensionTextParts) {
    // The override is what the user wrote, shown is the text in the picture. M<> x with M12.5 x
    // leaves 12.5 once both ends are taken off. With an empty override the whole text is the
    // value. Formatting codes in front of the number are dropped, so the third case gives 20. In
    // the last case the shown x does not begin with abc, so it is handed back whole as the prefix,
    // with no value.
    struct Case {
        // Legal as a field name, since override has a special meaning only after a member
        // function's declarator.
        const wchar_t* override;
        const wchar_t* shown;
        const wchar_t* prefix;
        const wchar_t* value;
        const wchar_t* suffix;
    } cases[] = {
        {L"", L"12.5", L"", L"12.5", L""},
        {L"M<> x", L"M12.5 x", L"M", L"12.5", L" x"},
        {L"<>",
         L"\\A1;\\U+2205"
         L"20",
         L"", L"20", L""},
        {L"abc<>", L"x", L"x", L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring p, v, s;
        CadSysSplitDimText(c.override, c.shown, &p, &v, &s);
        EXPECT_EQ(p, c.prefix) << c.override;
        EXPECT_EQ(v, c.value) << c.override;
        EXPECT_EQ(s, c.suffix) << c.override;
    }
}

namespace {
// A function for the Lisp side: the number goes back through acedRetReal, and the C++ return value
// is just the status.
int TwoPointFive() {
    return acedRetReal(2.5);
}
// Returns a point to Lisp, which makes it the wrong type for a distance request and the right one
// for a point request. The list is built here, so it is released here after it has been handed
// over.
int TwoD() {
    ads_point p = {1, 2, 0};
    resbuf* rb = acutBuildList(RTPOINT, p, 0);
    acedRetVal(rb);
    acutRelRb(rb);
    return RTNORM;
}
} // namespace

TEST_F(CadSysTest, TypedInputLoop) {
    // Registered first, because the typed expressions below are evaluated by name.
    ASSERT_EQ(CadSysRegisterLispFunction(L"kmdt_real", &TwoPointFive, L""), 1);
    ASSERT_EQ(CadSysRegisterLispFunction(L"kmdt_pt", &TwoD, L""), 1);
    struct Case {
        // Answers typed in turn, an empty string meaning Enter. The results are 1 for a value, 2
        // for the keyword, 0 for Enter and -1 for a cancel.
        std::vector<const wchar_t*> answers;
        int result;
        double value;
    } cases[] = {
        {{L"(kmdt_real)"}, 1, 2.5},  // expression
        {{L"Messen"}, 2, 0},         // the keyword
        {{L"xyz", L"7"}, 1, 7},      // not usable: asked again
        {{L"(kmdt_pt)", L""}, 0, 0}, // wrong type: asked again, then Enter
        {{}, -1, 0},                 // nothing left: cancel
    };
    for (const Case& c : cases) {
        for (const wchar_t* a : c.answers) {
            if (*a) {
                m_input.push(a);
            } else {
                m_input.enter();
            }
        }
        double d = 0;
        EXPECT_EQ(GetDistanceOrKeyword(L"\nLänge: ", L"Messen", &d), c.result);
        // The distance has a meaning only with result 1, so it is not compared for the other
        // results.
        if (c.result == 1) {
            EXPECT_DOUBLE_EQ(d, c.value);
        }
    }
    ads_point p;
    m_input.push(L"(kmdt_pt)");
    EXPECT_EQ(GetPointOrExpression(nullptr, L"\nPunkt: ", nullptr, p), 1);
    EXPECT_DOUBLE_EQ(p[1], 2);
    EXPECT_DOUBLE_EQ(p[2], 0);

    ads_point a = {0, 0, 0}, b = {10, 0, 0};
    CadSysEntity line;
    ASSERT_EQ(line.MakeLine(1, a, b), 1);
    ads_name picked;
    ed::session().clearTranscript();
    // The point 5,0 lies on the line from 0,0 to 10,0 and so picks it. A line is not an INSERT, so
    // it is refused with a message, and the request then finds no further answer and ends with -1.
    m_input.push(L"5,0");
    EXPECT_EQ(PickEntityOfType(L"\nTeil: ", L"INSERT", nullptr, picked), -1);
    EXPECT_NE(transcript().find(L"<invalid>"), std::wstring::npos);
    m_input.push(L"5,0");
    // The accepted types are one string separated by blanks, so the same pick now succeeds.
    EXPECT_EQ(PickEntityOfType(L"\nTeil: ", L"ARC LINE", nullptr, picked), 1);
    m_input.enter();
    EXPECT_EQ(PickEntityOfType(L"\nTeil: ", nullptr, nullptr, picked), 0);
    EXPECT_TRUE(TypeInList(L"LINE", L"LINE"));
    // Whole words are compared: LINE is only the beginning of LINEX and does not match it.
    EXPECT_FALSE(TypeInList(L"LINE", L"LINEX ARC"));
}

namespace {
// A file-level counter, because the callback is a plain function and gets nothing but two points.
// It must be set to 0 before each drag that is measured.
int gSamples = 0;
void CountSample(const ads_point, const ads_point) {
    ++gSamples;
}
} // namespace

TEST_F(CadSysTest, PointInputWithDefaultAndDrag) {
    CadSysRegisterLispFunction(L"kmdt_pt2", &TwoD, L"");
    const double def[3] = {1.5, 2.25, 0};
    // Enter takes the default if there is one and gives 0 if not. A typed point or an expression
    // wins over the default, and a cancel gives -1 even though a default was offered.
    struct Case {
        const wchar_t* answer; // null: Enter; L"": cancel
        const double* fallback;
        int result;
        double x;
    } cases[] = {{L"4,5", def, 1, 4},
                 {nullptr, def, 1, 1.5},
                 {nullptr, nullptr, 0, 0},
                 {L"(kmdt_pt2)", def, 1, 1},
                 {L"", def, -1, 0}};
    for (const Case& c : cases) {
        if (!c.answer) {
            m_input.enter();
        } else if (*c.answer) {
            m_input.push(c.answer);
        } else {
            m_input.cancel();
        }
        ads_point p = {0, 0, 0};
        ed::session().clearTranscript();
        EXPECT_EQ(CadSysGetPoint(L"\nBasis", c.fallback, p), c.result) << (c.answer ? c.answer : L"Enter");
        if (c.result == 1) {
            EXPECT_DOUBLE_EQ(p[0], c.x);
        }
    }
    // The default in the prompt follows the drawing's precision: with 2 places, 1.5 and 2.25
    // appear as 1.50,2.25.
    CadSysSetVarShort(L"LUPREC", 2);
    m_input.enter();
    ads_point p;
    ed::session().clearTranscript();
    CadSysGetPoint(L"\nBasis", def, p);
    EXPECT_NE(transcript().find(L"Basis <1.50,2.25> "), std::wstring::npos) << transcript();

    const ads_point base = {0, 0, 0};
    CadSysDragCallback callbacks[] = {&CountSample};
    gSamples = 0;
    // The first entry only moves the cursor to 3,3 and so triggers the callback. The second is the
    // answer that ends the drag, which is why the result must be 8 in y and not 3.
    m_input.sample(L"3,3").push(L"6,8");
    ASSERT_EQ(CadSysDragPoint(L"\nZiel: ", base, callbacks, 1, p), 1);
    EXPECT_DOUBLE_EQ(p[1], 8);
    EXPECT_GE(gSamples, 1);
    // The temporary point is gone.
    CadSysEntity last;
    // There may be no last entity at all, or one of another kind. Both are accepted.
    EXPECT_FALSE(last.Last() && last.Kind() == kCadSysOther);
}
