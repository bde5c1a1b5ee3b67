// Associative hatches through the host's hatch editing: the carrier data
// with and without the user-defined pattern, the boundaries' back reference,
// a hatched square, what a hatch that is not made or a refused pattern
// leaves behind (nothing), layers that are off, and the boundary clean-up.
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvHatchXData.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/CvXData.h"
#include "CvdbFixture.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace cvdbhatch_test {

// The items of a chain as "type:value" texts.
std::vector<std::wstring> Items(const resbuf* rb) {
    std::vector<std::wstring> out;
    // A null chain gives an empty list. The chain is only read, so releasing it stays with the
    // caller.
    for (; rb; rb = rb->rbnext) {
        std::wstring v = std::to_wstring(rb->restype) + L":";
        switch (rb->restype) {
        case 1040:
            // Reals print with six decimals, so 2.5 becomes "1040:2.500000" and expected texts
            // must be spelled that way.
            v += std::to_wstring(rb->resval.rreal);
            break;
        case 62:
        case 1070:
            v += std::to_wstring(rb->resval.rint);
            break;
        case 1011:
            // Only the X coordinate is shown; a difference in Y or Z would not be noticed.
            v += std::to_wstring(rb->resval.rpoint[0]);
            break;
        default:
            // Every other type is read as a string, so a new numeric group code needs its own case
            // above before it is passed in.
            v += rb->resval.rstring ? rb->resval.rstring : L"(null)";
        }
        out.push_back(v);
    }
    return out;
}

TEST(CvdbHatchData, CarrierDataHoldTheValueOnlyForUserDefinedLines) {
    struct Case {
        const wchar_t* pattern;
        bool user;
    };
    // The name has to match as a whole, in either case and with or without the underscore: "_USER"
    // begins like "_U" but is not the user-defined pattern.
    for (const Case& c :
         {Case{L"ANSI31", false}, Case{L"_U", true}, Case{L"u", true}, Case{L"_USER", false}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        EXPECT_EQ(CvIsUserPattern(c.pattern), c.user);
        resbuf* head = CvHatchCarrierHead(c.pattern, 2.5, 0.5, 1, 4);
        ASSERT_NE(head, nullptr);
        std::vector<std::wstring> expected = {
            L"1001:ACAD",     L"1000:HATCH",   L"1002:{", L"1070:19", std::wstring(L"1000:") + c.pattern,
            L"1040:2.500000", L"1040:0.500000"};
        // This is the fourth argument. It goes in before the boundary part, so a user-defined
        // pattern gives twelve items and a named one eleven; the 4 at the end of both is the last
        // argument.
        if (c.user) expected.push_back(L"1070:1");
        for (const wchar_t* s : {L"1000:ASC_BOUNDS", L"1070:1", L"1070:2", L"1070:4"})
            expected.push_back(s);
        EXPECT_EQ(Items(head), expected);
        acutRelRb(head);
    }
    // The tail closes the "{" that the head opened. Neither half is balanced alone, so they belong
    // in one chain, head first.
    resbuf* tail = CvHatchCarrierTail();
    EXPECT_EQ(Items(tail), (std::vector<std::wstring>{L"1000:ASC_SEEDPOINT", L"1011:0.000000", L"1002:}"}));
    acutRelRb(tail);
}

TEST(CvdbHatchData, BackReferenceFollowsTheEntitysOwnItems) {
    const std::vector<std::wstring> backRef = {L"1000:ASC_BOUNDS", L"1002:{", L"1070:19", L"1005:2F",
                                               L"1002:}"};
    // No "ACAD" data yet: a new group.
    resbuf* made = CvAppendBoundsBackRef(nullptr, L"2F");
    std::vector<std::wstring> expected = {L"1001:ACAD"};
    expected.insert(expected.end(), backRef.begin(), backRef.end());
    EXPECT_EQ(Items(made), expected);
    EXPECT_TRUE(CvHasAscBounds(made));
    acutRelRb(made);

    // Own items stay first; a following application's group is not part of it.
    resbuf* own =
        acutBuildList(1001, L"ACAD", 1000, L"MINE", 1070, 7, 1001, L"OTHER", 1000, L"ASC_BOUNDS", 0);
    // The ASC_BOUNDS in this chain stands behind the name OTHER. A search that ran on past the
    // next 1001 item would answer true here.
    EXPECT_FALSE(CvHasAscBounds(own));
    // The result is a chain of its own: both it and the source are released below, so they must
    // not share items.
    made = CvAppendBoundsBackRef(own, L"2F");
    expected = {L"1001:ACAD", L"1000:MINE", L"1070:7"};
    expected.insert(expected.end(), backRef.begin(), backRef.end());
    EXPECT_EQ(Items(made), expected);
    acutRelRb(made);
    acutRelRb(own);

    // A handle text is cut to 32 digits.
    made = CvAppendBoundsBackRef(nullptr, L"0123456789ABCDEF0123456789ABCDEF0123");
    // Item 4 is the handle, after the application name, ASC_BOUNDS, the bracket and the 1070 item.
    // The text given has 36 digits, so the last four, 0123, are dropped.
    EXPECT_EQ(Items(made)[4], L"1005:0123456789ABCDEF0123456789ABCDEF");
    acutRelRb(made);
}

TEST(CvdbHatchData, FilterListLosesItsListBrackets) {
    resbuf* filter = acutBuildList(RTDXF0, L"LINE", 0);
    resbuf* newtmp = acutBuildList(RTLB, 8, L"0", RTLE, RTLB, 62, 1, RTLE, 0);
    resbuf* all = CvAppendFilterChain(filter, newtmp);
    // The filter's own head comes back with the other items linked behind it. Releasing the result
    // therefore releases both inputs, and neither may be released separately. Of the second
    // chain's six items the four brackets are gone.
    EXPECT_EQ(all, filter);
    EXPECT_EQ(Items(all), (std::vector<std::wstring>{L"5020:LINE", L"8:0", L"62:1"}));
    acutRelRb(all);
    // Without a filter the list becomes the filter; brackets alone leave none.
    EXPECT_EQ(CvAppendFilterChain(nullptr, acutBuildList(RTLB, RTLE, 0)), nullptr);
}

// Draws boundaries through AcadDb and compares the drawing before and after a call. The helpers
// close what they open, because the calls under test have to open the same entities and layers
// themselves.
class CvdbHatch : public CvdbTest {
protected:
    AcadDb* Adb() { return TheAcadDb(nullptr); }

    AcDbObjectId Line(double x1, double y1, double x2, double y2, const ACHAR* layer = nullptr) {
        auto* line = new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
        // The defaults include the layer, so they are set first; the other way round they would
        // replace the layer asked for.
        line->setDatabaseDefaults(Db());
        if (layer) {
            EXPECT_EQ(line->setLayer(layer), Acad::eOk);
        }
        AcDbObjectId id;
        // The line is not closed here after being handed over, yet the tests open it for write
        // later, so they rely on AppendEntity leaving it closed.
        EXPECT_EQ(Adb()->AppendEntity(id, line, true), Acad::eOk);
        return id;
    }
    // Each side starts where the last one ended, which gives the closed outline a hatch needs. The
    // order is bottom, right, top, left: Square(20, 0, 10) runs (20,0), (30,0), (30,10), (20,10)
    // and back. Tests pick sides by this index.
    AcDbObjectIdArray Square(double x, double y, double size, const ACHAR* layer = nullptr) {
        AcDbObjectIdArray ids;
        ids.append(Line(x, y, x + size, y, layer));
        ids.append(Line(x + size, y, x + size, y + size, layer));
        ids.append(Line(x + size, y + size, x, y + size, layer));
        ids.append(Line(x, y + size, x, y, layer));
        return ids;
    }
    // The counts overlap: a hatch or a block reference is also one of the live entities. The
    // blocks are counted in the block table, not in model space.
    struct Census {
        int hatches = 0, references = 0, liveEntities = 0, cvBlocks = 0;
        AcDbObjectId lastHatch;
    };
    Census Count() {
        Census c;
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e) != Acad::eOk) continue;
            ++c.liveEntities;
            if (AcDbHatch::cast(e)) {
                ++c.hatches;
                // With several hatches the last one in iteration order wins, which is how a test
                // finds the hatch just made. It stays null when there is none.
                c.lastHatch = e->objectId();
            }
            if (AcDbBlockReference::cast(e)) ++c.references;
            e->close();
        }
        // The iterator was allocated for the caller, as is the one for the block table below.
        delete it;
        ms->close();
        AcDbBlockTable* bt = nullptr;
        EXPECT_EQ(Db()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableIterator* bit = nullptr;
        bt->newIterator(bit);
        for (; !bit->done(); bit->step()) {
            AcDbSymbolTableRecord* rec = nullptr;
            if (bit->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix: "$CVB1" counts, "A$CVB" does not.
            if (std::wstring(rec->getName()).rfind(L"$CVB", 0) == 0) ++c.cvBlocks;
            rec->close();
        }
        delete bit;
        bt->close();
        return c;
    }
    static bool Visible(AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        // This is the entity's own flag. An entity on a layer that is off still counts as visible,
        // so the layer state is checked separately with IsOff.
        const bool v = e->visibility() == AcDb::kVisible;
        e->close();
        return v;
    }
    static std::vector<std::wstring> AcadData(AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        resbuf* xd = e->xData(L"ACAD");
        e->close();
        std::vector<std::wstring> items = Items(xd);
        // The list is a copy made for the caller, so it outlives the close above and is released
        // once turned into texts. An entity without such data gives an empty list.
        acutRelRb(xd);
        return items;
    }
    AcDbObjectId NewLayer(const ACHAR* name) {
        AcDbLayerTable* layers = nullptr;
        EXPECT_EQ(Db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
        auto* layer = new AcDbLayerTableRecord;
        layer->setName(name);
        AcDbObjectId id;
        EXPECT_EQ(layers->add(id, layer), Acad::eOk);
        // The table owns the record after the add, so it is closed rather than deleted.
        layer->close();
        layers->close();
        return id;
    }
    static void SwitchOff(AcDbObjectId layerId) {
        AcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
        layer->setIsOff(true);
        layer->close();
    }
    static bool IsOff(AcDbObjectId layerId) {
        AcDbLayerTableRecord* layer = nullptr;
        EXPECT_EQ(acdbOpenObject(layer, layerId, AcDb::kForRead), Acad::eOk);
        // A layer that does not open counts as on, in addition to the failed expectation.
        const bool off = layer && layer->isOff();
        if (layer) layer->close();
        return off;
    }
    static void SetAcadData(AcDbObjectId id, resbuf* data) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(e->setXData(data), Acad::eOk);
        e->close();
        // The helper takes the list over, so a test can pass a freshly built one directly and must
        // not use it afterwards.
        acutRelRb(data);
    }
};

TEST_F(CvdbHatch, SquareIsHatchedAndTheCarrierGoes) {
    struct Case {
        const wchar_t* pattern;
        double first, second;
        int value;
        AcDbHatch::HatchPatternType type;
    };
    double x = 0;
    for (const Case& c : {Case{L"ANSI31", 2.0, 0.5, 0, AcDbHatch::kPreDefined},
                          Case{L"_U", 3.0, 0.25, 1, AcDbHatch::kUserDefined}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        AcDbObjectIdArray sq = Square(x, 0, 10);
        // The second square covers 20 to 30 and cannot touch the first, whose boundaries are
        // hidden by then.
        x += 20;
        const Census before = Count();
        ASSERT_EQ(Adb()->CreateHatch(sq, c.pattern, c.first, c.second, c.value), Acad::eOk);
        const Census after = Count();
        EXPECT_EQ(after.hatches, before.hatches + 1);
        EXPECT_EQ(after.references, 0);
        EXPECT_EQ(after.cvBlocks, 0);
        // Exactly one more entity: the hatch came, the carrier went, and the four sides still
        // exist although they are hidden.
        EXPECT_EQ(after.liveEntities, before.liveEntities + 1);

        AcDbHatch* h = nullptr;
        ASSERT_EQ(acdbOpenObject(h, after.lastHatch, AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(h->associative());
        EXPECT_EQ(h->patternType(), c.type);
        // The first number has two meanings: the 2.0 given with ANSI31 is a scale, the 3.0 given
        // with _U is the distance between lines.
        EXPECT_NEAR(c.type == AcDbHatch::kUserDefined ? h->patternSpace() : h->patternScale(), c.first,
                    1e-12);
        EXPECT_NEAR(h->patternAngle(), c.second, 1e-12);
        // The integer is the crossing flag of user-defined lines.
        EXPECT_EQ(h->patternDouble(), c.value != 0);
        AcDbObjectIdArray assoc;
        h->getAssocObjIds(assoc);
        h->close();
        EXPECT_EQ(assoc.length(), 4);
        for (const AcDbObjectId& id : sq) {
            EXPECT_FALSE(Visible(id));
            const std::vector<std::wstring> data = AcadData(id);
            // The application name and the five items of the back reference; these lines had no
            // data of their own.
            ASSERT_EQ(data.size(), 6u);
            EXPECT_EQ(data[1], L"1000:ASC_BOUNDS");
        }
        // The hatch's boundaries come back from AppendAssocObjIds, after the ids given.
        AcDbObjectIdArray ids;
        ids.append(sq[0]);
        ids.append(after.lastHatch);
        EXPECT_EQ(Adb()->AppendAssocObjIds(ids), 4);
        // Two ids given and four boundaries added make six. The first side was already in the list
        // and appears again, so duplicates are kept.
        EXPECT_EQ(ids.length(), 6);
        // The search starts at index 2, so only the appended part can satisfy it.
        EXPECT_TRUE(ids.contains(sq[3], 2));
    }
    AcDbObjectIdArray plain;
    plain.append(Line(100, 100, 110, 100));
    // A line brings no boundaries along, and the list keeps its one id.
    EXPECT_EQ(Adb()->AppendAssocObjIds(plain), 0);
    EXPECT_EQ(plain.length(), 1);
}

TEST_F(CvdbHatch, HatchNotMadeLeavesTheBoundariesAsTheyWere) {
    // Parallel lines close no area; one lies on a layer that is off.
    const AcDbObjectId offId = NewLayer(L"AUS");
    AcDbObjectIdArray open;
    open.append(Line(0, 0, 10, 0));
    // Each line checks one thing that must be restored: the first has data of its own, this one
    // lies on the layer that is switched off, and the third is hidden beforehand.
    open.append(Line(0, 5, 10, 5, L"AUS"));
    SwitchOff(offId);
    open.append(Line(0, 9, 10, 9));
    SetAcadData(open[0], acutBuildList(1001, L"ACAD", 1000, L"MINE", 0));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, open[2], AcDb::kForWrite), Acad::eOk);
    e->setVisibility(AcDb::kInvisible);
    e->close();
    // Taken after the preparation, so the comparison below sees only what the failed call did.
    const Census before = Count();

    EXPECT_EQ(Adb()->CreateHatch(open, L"ANSI31", 1.0, 0.0, 0), 3);
    const Census after = Count();
    EXPECT_EQ(after.liveEntities, before.liveEntities);
    EXPECT_EQ(after.references, 0);
    EXPECT_EQ(after.cvBlocks, 0);
    // What this call hid is shown again; what was hidden before stays hidden.
    EXPECT_TRUE(Visible(open[0]));
    EXPECT_TRUE(Visible(open[1]));
    EXPECT_FALSE(Visible(open[2]));
    // Only the back reference may be taken out again; removing the whole ACAD group would lose the
    // entity's own item.
    EXPECT_EQ(AcadData(open[0]), (std::vector<std::wstring>{L"1001:ACAD", L"1000:MINE"}));
    EXPECT_TRUE(AcadData(open[1]).empty());
    EXPECT_TRUE(AcadData(open[2]).empty());
    // The layer is off again after the failed hatch editing.
    EXPECT_TRUE(IsOff(offId));
}

TEST_F(CvdbHatch, RefusedPatternChangesNothing) {
    AcDbObjectIdArray sq = Square(0, 0, 10);
    // Remembered before the calls, since hatch editing works with this drawing variable and a
    // refused pattern must not leave its name there.
    const std::wstring hpname = StringVar(L"HPNAME");
    const Census before = Count();
    // The cast gives the null entry the same type as the literals, without which the list would
    // have no common element type. All three patterns use the same square, so a trace left by one
    // of them would still show at the end.
    for (const wchar_t* pattern : {L"NOSUCHPATTERN", L"has space", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(Adb()->CreateHatch(sq, pattern, 1.0, 0.0, 0), 3);
    }
    const Census after = Count();
    EXPECT_EQ(after.liveEntities, before.liveEntities);
    EXPECT_EQ(after.cvBlocks, 0);
    EXPECT_EQ(StringVar(L"HPNAME"), hpname);
    for (const AcDbObjectId& id : sq) {
        EXPECT_TRUE(Visible(id));
        EXPECT_TRUE(AcadData(id).empty());
    }
}

TEST_F(CvdbHatch, BoundaryOnALayerThatIsOffAndOneWithABackReference) {
    const AcDbObjectId offId = NewLayer(L"AUS");
    AcDbObjectIdArray sq = Square(0, 0, 10, L"AUS");
    SwitchOff(offId);
    // The item 5 marks this back reference as the older one: a rewritten one would have the longer
    // bracketed form with a handle.
    SetAcadData(sq[1], acutBuildList(1001, L"ACAD", 1000, L"ASC_BOUNDS", 1070, 5, 0));

    ASSERT_EQ(Adb()->CreateHatch(sq, L"ANSI37", 1.0, 0.0, 0), Acad::eOk);
    EXPECT_EQ(Count().hatches, 1);
    // The hatch could only be made from sides on this layer, and success must leave the layer as
    // it was, just as failure does.
    EXPECT_TRUE(IsOff(offId));
    // Its own back reference stays as it was; it is hidden all the same.
    EXPECT_EQ(AcadData(sq[1]), (std::vector<std::wstring>{L"1001:ACAD", L"1000:ASC_BOUNDS", L"1070:5"}));
    EXPECT_FALSE(Visible(sq[1]));
}

TEST_F(CvdbHatch, CleanBoundaryListErasesBoundariesOfErasedHatches) {
    AcDbObjectIdArray sq = Square(0, 0, 10);
    ASSERT_EQ(Adb()->CreateHatch(sq, L"ANSI31", 1.0, 0.0, 0), Acad::eOk);
    // The drawing holds a single hatch, so the last one is the one just made.
    const AcDbObjectId hatch = Count().lastHatch;
    // One boundary is hidden by its pen (1500): it stays.
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, sq[0], AcDb::kForWrite), Acad::eOk);
    SetEntityPen(e, 1500);
    e->close();
    // This line never bounded a hatch; it shows that the clean-up leaves ordinary visible entities
    // alone.
    const AcDbObjectId visible = Line(50, 50, 60, 60);

    // While the hatch lives nothing goes.
    Adb()->CleanBoundaryList();
    for (const AcDbObjectId& id : sq)
        EXPECT_FALSE(id.isErased());
    // Checked before the hatch is erased, because the transcript keeps growing and the search
    // further down has to find the second call's message.
    EXPECT_EQ(Transcript().find(CvMessageText(4)), std::wstring::npos);

    ASSERT_EQ(acdbOpenObject(e, hatch, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    // The stand-in host detaches an erased hatch from its boundaries; the
    // platform's boundaries may still name it, as these do.
    for (const AcDbObjectId& id : sq) {
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        // Added only where it is missing, so that no boundary names the hatch twice.
        if (!e->hasPersistentReactor(hatch)) e->addPersistentReactor(hatch);
        e->close();
    }
    Adb()->CleanBoundaryList();
    // This side differs from the three erased ones only by its pen, so the pen is what keeps it.
    EXPECT_FALSE(sq[0].isErased());
    EXPECT_TRUE(sq[1].isErased());
    EXPECT_TRUE(sq[2].isErased());
    EXPECT_TRUE(sq[3].isErased());
    EXPECT_FALSE(visible.isErased());
    const std::wstring& t = Transcript();
    const size_t first = t.find(CvMessageText(4));
    ASSERT_NE(first, std::wstring::npos);
    // The message appears once for the whole run although three boundaries were erased; a second
    // one would be found from the next position on.
    EXPECT_EQ(t.find(CvMessageText(4), first + 1), std::wstring::npos);
}

TEST_F(CvdbHatch, TemporaryEntitiesStayAsOrdinaryEntities) {
    const AcDbObjectId line = Line(0, 0, 1, 1);
    Adb()->AddToTmpEntities(line);
    // Without this the check after the call would also pass for a line that had never been on the
    // list.
    ASSERT_TRUE(Adb()->IsInTmpList(line));
    Adb()->AddTmpEntitiesToBoundaryList();
    EXPECT_FALSE(Adb()->IsInTmpList(line));
    // Leaving the temporary list does not delete the entity: it is off the list and still in the
    // drawing.
    EXPECT_FALSE(line.isErased());
}

} // namespace cvdbhatch_test
