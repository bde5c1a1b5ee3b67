// Groups and block references: a group into a group block and back (free
// and taken names), references that cannot become groups, the names of
// placed variant parts, the conversion of all groups, and the default
// attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbGroups.h"
#include "cvacaddb/KelmondaNames.h"
#include "cvacaddb/KmdPartName.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "ui/MessageBoxLog.h"

namespace {

// Shared helpers for turning groups into block references and back. They read the drawing afresh
// at each call, so a test can compare the state before and after a conversion.
class CvdbGroupBlocks : public CvdbGroups {
protected:
    void SetUp() override {
        CvdbGroups::SetUp();
        // Tests start in group mode 1 with ReplaceBlock 0, so a block name already taken is not
        // filled again unless a test asks for it.
        SetGroupMode(1);
        SetReplaceBlock(0);
    }
    void SetReplaceBlock(int value) {
        TheCorvaneVars(AcDb::kForWrite, m_doc)->SetReplaceBlock(static_cast<Adesk::Int16>(value), true);
    }
    // The entities of a block definition by class name, in order.
    std::vector<std::wstring> Contents(AcDbObjectId block) const {
        std::vector<std::wstring> out;
        AcDbBlockTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return out;
        AcDbBlockTableRecordIterator* it = nullptr;
        rec->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            // An entity that cannot be opened is left out, so the list may be shorter than the
            // block.
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            out.push_back(ent->isA()->name());
            ent->close();
        }
        // newIterator hands the iterator to the caller, who must delete it.
        delete it;
        rec->close();
        return out;
    }
    // Gives the null id when the reference cannot be opened, for instance because it is erased.
    AcDbObjectId BlockOf(AcDbObjectId ref) const {
        AcDbBlockReference* r = nullptr;
        AcDbObjectId id;
        if (acdbOpenObject(r, ref, AcDb::kForRead) == Acad::eOk) {
            id = r->blockTableRecord();
            r->close();
        }
        return id;
    }
    // The model-space references made since (not erased).
    std::vector<AcDbObjectId> References() const {
        std::vector<AcDbObjectId> out;
        AcDbBlockTableRecord* ms = nullptr;
        if (acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            it->getEntityId(id);
            // Origin markers are references too, to CV_GRPBLK. They are skipped so that the counts
            // mean converted or inserted blocks. The class is read from the id, without opening
            // the entity.
            if (id.objectClass() == AcDbBlockReference::desc() && BlockNameOf(id) != L"CV_GRPBLK")
                out.push_back(id);
        }
        delete it;
        ms->close();
        return out;
    }
    void AddTo(AcDbObjectId block, AcDbEntity* ent) const {
        AcDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(rec->appendAcDbEntity(id, ent), Acad::eOk);
        // After the append the block owns the entity, so the caller must not delete it or use the
        // pointer again.
        ent->close();
        rec->close();
    }
    // A group of two lines with its origin at the first line's start.
    AcDbObjectId TwoLineGroup(const ACHAR* name) {
        const AcDbObjectId g = Group(name);
        Join(g, {Line(1), Line(2)});
        EXPECT_EQ(Gm()->SetGroupOrigin(g, nullptr, nullptr), Acad::eOk);
        return g;
    }
    // Extended data can be attached only under a registered application name, so this must run
    // before setXData. A name already in the table is left alone.
    void RegApp(const ACHAR* name) const {
        AcDbRegAppTable* table = nullptr;
        ASSERT_EQ(Db()->getRegAppTable(table, AcDb::kForWrite), Acad::eOk);
        if (!table->has(name)) {
            auto* rec = new AcDbRegAppTableRecord;
            rec->setName(name);
            AcDbObjectId id;
            table->add(id, rec);
            rec->close();
        }
        table->close();
    }
};

TEST_F(CvdbGroupBlocks, FlangeBecomesABlockReferenceAndBack) {
    const AcDbObjectId g = TwoLineGroup(L"Flange");
    const AcDbObjectId record = RecordOf(g);
    // The callback records its calls in GedCalls(), where a test can check document, group id and
    // reason code.
    GroupManager::RegisterGed(GedGroupChanged);
    ASSERT_EQ(Gm()->Group2BlockRef(g), Acad::eOk);
    std::vector<AcDbObjectId> refs = References();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(BlockNameOf(refs[0]), L"Flange");
    // Two lines and no third entity: the origin marker of the group does not go into the block.
    EXPECT_EQ(Contents(BlockOf(refs[0])), (std::vector<std::wstring>{L"AcDbLine", L"AcDbLine"}));
    EXPECT_TRUE(Keys(Root()).empty());
    // The detached group does not stay behind without owner.
    EXPECT_TRUE(g.isErased());
    EXPECT_TRUE(record.isErased());
    // One call with reason 3, still carrying the id of the group that is now erased.
    std::vector<GedCall> expected = {{m_doc, g, 3}};
    EXPECT_EQ(GedCalls(), expected);

    // Back: a group Flange below the actual group, the reference gone.
    GedCalls().clear();
    // Kept to show that the way back creates a group without making it the actual one.
    const AcDbObjectId actual = Gm()->GetActualGroupDictId();
    ASSERT_EQ(Gm()->BlockRef2Group(refs[0]), Acad::eOk);
    EXPECT_TRUE(refs[0].isErased());
    EXPECT_EQ(Gm()->GetActualGroupDictId(), actual);
    const std::vector<std::wstring> keys = Keys(Root());
    ASSERT_EQ(keys.size(), 1u);
    // The dictionary key is the prefix $CV$AAAA followed by the name.
    EXPECT_EQ(keys[0], L"$CV$AAAAFlange");
    ASSERT_EQ(GedCalls().size(), 1u);
    EXPECT_EQ(GedCalls()[0].reason, 1);
    // The new group's id is taken from the notification with reason 1, as BlockRef2Group returns
    // only a status.
    const AcDbObjectId back = GedCalls()[0].id;
    EXPECT_EQ(Members(back).length(), 3); // two lines and the origin marker
    CvGroup* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, RecordOf(back), AcDb::kForRead), Acad::eOk);
    // The group record remembers the block it came from.
    EXPECT_STREQ(rec->GetBlockName(), L"Flange");
    rec->close();
}

TEST_F(CvdbGroupBlocks, TakenNameGivesAGeneratedBlockWhoseGroupNameDropsThePrefix) {
    // An empty block takes the name first, so with ReplaceBlock 0 the conversion has to find
    // another one.
    NewBlock(L"Flange");
    const AcDbObjectId g = TwoLineGroup(L"Flange");
    ASSERT_EQ(Gm()->Group2BlockRef(g), Acad::eOk);
    std::vector<AcDbObjectId> refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const std::wstring name = BlockNameOf(refs[0]);
    // 4 characters of $CVB, 6 digits and the 6 letters of Flange make 16.
    ASSERT_EQ(name.size(), 16u) << name;
    EXPECT_EQ(name.substr(0, 4), L"$CVB");
    // The search starts at index 4 and stops at 10, so indexes 4 to 9 are digits and the group's
    // name begins at 10.
    EXPECT_EQ(name.find_first_not_of(L"0123456789", 4), 10u);
    EXPECT_EQ(name.substr(10), L"Flange");
    ASSERT_EQ(Gm()->BlockRef2Group(refs[0]), Acad::eOk);
    // The ten leading characters are dropped again, so the group is called Flange and not $CVB
    // with digits.
    EXPECT_EQ(Keys(Root()), (std::vector<std::wstring>{L"$CV$AAAAFlange"}));

    // With ReplaceBlock 1 the named block is filled again.
    const AcDbObjectId h = TwoLineGroup(L"Flange");
    SetReplaceBlock(1);
    ASSERT_EQ(Gm()->Group2BlockRef(h), Acad::eOk);
    bool found = false;
    // The block named Flange existed from the start without a reference in model space, so finding
    // one shows that this conversion used it.
    for (const AcDbObjectId& ref : References())
        found = found || BlockNameOf(ref) == L"Flange";
    EXPECT_TRUE(found);
}

TEST_F(CvdbGroupBlocks, NestedGroupsBecomeNestedReferencesAndComeBackAsChildren) {
    const AcDbObjectId g = TwoLineGroup(L"Getriebe");
    const AcDbObjectId k = Group(L"Welle", g);
    Join(k, {Line(5)});
    ASSERT_EQ(Gm()->Group2BlockRef(g), Acad::eOk);
    std::vector<AcDbObjectId> refs = References();
    ASSERT_EQ(refs.size(), 1u);
    // The child group becomes a reference inside the parent's block, which is why model space
    // shows one reference and not two.
    EXPECT_EQ(Contents(BlockOf(refs[0])),
              (std::vector<std::wstring>{L"AcDbLine", L"AcDbLine", L"AcDbBlockReference"}));
    EXPECT_TRUE(k.isErased());
    // One call on the outer reference brings the nested one back as a group too.
    ASSERT_EQ(Gm()->BlockRef2Group(refs[0]), Acad::eOk);
    const std::vector<std::wstring> keys = Keys(Root());
    ASSERT_EQ(keys.size(), 1u);
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForRead), Acad::eOk);
    AcDbObjectId back;
    root->getAt(keys[0].c_str(), back);
    root->close();
    // A child group's key lies in the parent's dictionary beside CV_GRPMEMBERS, so code walking
    // the entries must tell the two apart.
    EXPECT_EQ(Keys(back), (std::vector<std::wstring>{L"$CV$AAAAWelle", L"CV_GRPMEMBERS"}));
}

TEST_F(CvdbGroupBlocks, AGroupWithAnElementOnALockedLayerStaysAGroup) {
    // The locked element lies in a nested group; the references on a
    // locked layer stay references likewise.
    const AcDbObjectId g = TwoLineGroup(L"Flange");
    const AcDbObjectId bolt = Group(L"Bolt", g);
    const AcDbObjectId line = Line(3);
    Join(bolt, {line});
    AcDbObjectId layer;
    TheAcadDb(m_doc)->CreateLayer(L"GESPERRT", layer);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
    ent->setLayer(layer);
    ent->close();
    AcDbLayerTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, layer, AcDb::kForWrite), Acad::eOk);
    rec->setIsLocked(true);
    rec->close();
    // Taken before the attempt, since a refused conversion must leave the same members in the same
    // order.
    const AcDbObjectIdArray before = Members(g);
    // The lock sits on a line in Bolt, one level below the group being converted. The refusal
    // therefore has to come from a look through the nested groups, before anything is changed.
    EXPECT_EQ(Gm()->Group2BlockRef(g), Acad::eOnLockedLayer);
    EXPECT_TRUE(References().empty());
    EXPECT_EQ(Keys(Root()).size(), 1u);
    EXPECT_EQ(Members(g), before);
    EXPECT_EQ(Members(bolt).length(), 1);
    for (const AcDbObjectId& id : before)
        EXPECT_FALSE(id.isErased());
    EXPECT_FALSE(line.isErased());
    // The origin marker has to survive as well, or the group would be left without its origin.
    EXPECT_FALSE(OriginOf(g).isErased());
}

TEST_F(CvdbGroupBlocks, AGroupOnAHiddenLayerStaysAGroupButIsConvertedForASave) {
    // A member on a frozen or off layer holds the group back from a block
    // and from its dissolve; the conversion for a save converts it anyway.
    for (const bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "off");
        const AcDbObjectId g = TwoLineGroup(frozen ? L"Frozen" : L"Off");
        const AcDbObjectId line = Line(3);
        Join(g, {line});
        AcDbObjectId layer;
        TheAcadDb(m_doc)->CreateLayer(frozen ? L"GEFROREN" : L"AUS", layer);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
        ent->setLayer(layer);
        ent->close();
        AcDbLayerTableRecord* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, layer, AcDb::kForWrite), Acad::eOk);
        if (frozen)
            rec->setIsFrozen(true);
        else
            rec->setIsOff(true);
        rec->close();
        const AcDbObjectIdArray before = Members(g);
        // Frozen and off layers report the same status as a locked one, so a caller cannot tell
        // the three apart by it.
        EXPECT_EQ(Gm()->Group2BlockRef(g), Acad::eOnLockedLayer);
        EXPECT_EQ(Gm()->ExplodeGroup(g, true), Acad::eOnLockedLayer);
        EXPECT_TRUE(References().empty());
        EXPECT_EQ(Members(g), before);
        EXPECT_FALSE(line.isErased());
        EXPECT_FALSE(OriginOf(g).isErased());

        // The layer state is not touched between the refusal and this call: with mode 2 set,
        // ConvertGroups takes the very group that Group2BlockRef has just refused.
        TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupConvertMode(2, true);
        ASSERT_EQ(Gm()->ConvertGroups(), Acad::eOk);
        EXPECT_TRUE(Keys(Root()).empty());
        EXPECT_EQ(References().size(), 1u);
        EXPECT_TRUE(line.isErased());
        // The second pass of the loop again expects exactly one reference, so those of the first
        // pass are erased here.
        for (const AcDbObjectId& ref : References()) {
            AcDbObject* obj = nullptr;
            ASSERT_EQ(acdbOpenObject(obj, ref, AcDb::kForWrite), Acad::eOk);
            obj->erase();
            obj->close();
        }
    }
}

TEST_F(CvdbGroupBlocks, ReferencesThatCannotBecomeGroupsStay) {
    const AcDbObjectId block = NewBlock(L"Platte");
    AddTo(block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    // Unequal factors, 2 in x and 3 in y, are what keeps this reference from becoming a group.
    const AcDbObjectId stretched = Insert(block, AcGePoint3d(0, 0, 0), AcGeScale3d(2, 3, 1));
    const AcDbObjectId marker =
        Insert(TheAcadDb(m_doc)->GetDummyBlockId(AcDbObjectId(), false), AcGePoint3d::kOrigin);
    for (const AcDbObjectId& ref : {stretched, marker}) {
        // The status is eOk although nothing was converted. Whether it happened shows in the
        // reference being erased or not.
        EXPECT_EQ(Gm()->BlockRef2Group(ref), Acad::eOk);
        EXPECT_FALSE(ref.isErased());
    }
    EXPECT_TRUE(Keys(Root()).empty());
    // A dissolvable group's guard: the root and the actual group's ancestors.
    const AcDbObjectId a = Group(L"A"), b = Group(L"B", a);
    // With B actual, its parent A may not be dissolved into a block, and neither may the root.
    // Both are refused with eInvalidInput.
    Gm()->SetNewActualGroup(b, false);
    EXPECT_EQ(Gm()->Group2BlockRef(a), Acad::eInvalidInput);
    EXPECT_EQ(Gm()->Group2BlockRef(Root()), Acad::eInvalidInput);
    EXPECT_FALSE(a.isErased());
}

TEST_F(CvdbGroupBlocks, ABlockNamedLikeAGroupsKeyReplacesNoGroup) {
    const AcDbObjectId motor = Group(L"Motor 1");
    const AcDbObjectId member = Line(7);
    Join(motor, {member});
    // The space in Motor 1 becomes an underscore in the key, and the block below is given exactly
    // this spelling.
    ASSERT_EQ(KeyOf(motor), L"$CV$AAAAMotor_1");
    const AcDbObjectId block = NewBlock(L"$CV$AAAAMotor_1");
    AddTo(block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    const AcDbObjectId ref = Insert(block, AcGePoint3d(0, 0, 0));
    // Compared again at the end: pieces of the block placed in model space during the attempt
    // would show up as extra class names.
    const std::vector<std::wstring> modelBefore = Contents(Db()->modelSpaceId());
    // Again eOk without a conversion. The key is taken by Motor 1, and overwriting the entry would
    // cost that group its place in the dictionary.
    EXPECT_EQ(Gm()->BlockRef2Group(ref), Acad::eOk);
    EXPECT_FALSE(ref.isErased());
    EXPECT_FALSE(motor.isErased());
    EXPECT_EQ(Keys(Root()), std::vector<std::wstring>{L"$CV$AAAAMotor_1"});
    // The member still leads to its old group, so the link from entity to group is intact as well.
    EXPECT_EQ(Gm()->GetGroup(member), motor);
    EXPECT_EQ(Contents(Db()->modelSpaceId()), modelBefore) << "no pieces left beside the reference";
}

TEST_F(CvdbGroupBlocks, BlockNamesAndABlockHoldingItself) {
    // A short generated-looking name is taken whole.
    const AcDbObjectId shortName = NewBlock(L"$CVB12");
    AddTo(shortName, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    ASSERT_EQ(Gm()->BlockRef2Group(Insert(shortName, AcGePoint3d::kOrigin)), Acad::eOk);
    EXPECT_EQ(Keys(Root()), (std::vector<std::wstring>{L"$CV$AAAA$CVB12"}));

    // A damaged drawing: the block holds a reference to itself. The outer
    // reference converts; the inner one is refused and stays.
    const AcDbObjectId loop = NewBlock(L"Schleife");
    AddTo(loop, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    // The block must exist before the reference is made, because the reference takes the block's
    // own id.
    AddTo(loop, new AcDbBlockReference(AcGePoint3d(5, 0, 0), loop));
    const AcDbObjectId ref = Insert(loop, AcGePoint3d::kOrigin);
    ASSERT_EQ(Gm()->BlockRef2Group(ref), Acad::eOk);
    EXPECT_TRUE(ref.isErased());
    // One key from $CVB12 above and one from the outer Schleife reference.
    EXPECT_EQ(Keys(Root()).size(), 2u);
    int loose = 0;
    for (const AcDbObjectId& r : References())
        loose += BlockNameOf(r) == L"Schleife" ? 1 : 0;
    // The inner reference now lies in model space as an ordinary one. Converting it as well would
    // bring out another of its kind each time, without end.
    EXPECT_EQ(loose, 1);
}

TEST(CvdbKmdName, TemplatesFilledFromTheAttributes) {
    using Atts = std::vector<std::pair<std::wstring, std::wstring>>;
    // An empty value leaves its separators standing, so the first name ends in a space. A tag
    // whose value names itself yields nothing instead of looping, and brackets that form no
    // complete tag are kept as text.
    struct Case {
        const wchar_t* tmpl;
        Atts atts;
        const wchar_t* name;
    } cases[] = {
        {L"<NAME> <SIZE> <REST>", {{L"NAME", L"Screw"}, {L"SIZE", L"M8"}, {L"REST", L""}}, L"Screw M8 "},
        {L"<NAME>-<NAME>", {{L"NAME", L"A"}}, L"A-A"},
        {L"<A>", {{L"A", L"<A>"}}, L""},
        {L"x>y<z", {}, L"x>y<z"},
        {L"<open", {}, L"<open"},
        {L"", {{L"A", L"b"}}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildKmdPartName(c.tmpl, c.atts), c.name) << c.tmpl;
}

// Each text holding the next tag twice doubles the name: 40 such attributes
// would make 2^40 characters. The expansion stops at a bound and ends quickly.
TEST(CvdbKmdName, TextsThatMultiplyTheNameStopAtABound) {
    std::vector<std::pair<std::wstring, std::wstring>> atts;
    for (int i = 0; i < 40; ++i) {
        const std::wstring next = L"<T" + std::to_wstring(i + 1) + L">";
        // T0 becomes x<T1><T1>, T1 becomes x<T2><T2> and so on. The last text names T40, for which
        // there is no attribute.
        atts.emplace_back(L"T" + std::to_wstring(i), L"x" + next + next);
    }
    const std::wstring name = BuildKmdPartName(L"<T0>", atts);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 64u * 1024u);
    // Tags still open when the bound of 65536 characters applies must not show in the name.
    EXPECT_EQ(name.find(L'<'), std::wstring::npos);
}

TEST_F(CvdbGroupBlocks, PlacedPartsNamedByTheTemplateAndScaledToTheDrawing) {
    RegApp(kKelmondaElemApp);
    TheConfigMgr()->SetKMDAttElementName(L"<NAME> <SIZE> <REST>");
    const AcDbObjectId block = NewBlock(L"$KELMON0001");
    AddTo(block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    // The definitions have empty defaults, with the tag as prompt. The values come from the
    // attributes added to the reference below.
    for (const ACHAR* tag : {L"NAME", L"SIZE", L"REST"})
        AddTo(block, new AcDbAttributeDefinition(AcGePoint3d::kOrigin, L"", tag, tag));
    const AcDbObjectId ref = Insert(block, AcGePoint3d(10, 0, 0));
    AcDbBlockReference* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, ref, AcDb::kForWrite), Acad::eOk);
    const std::pair<const ACHAR*, const ACHAR*> values[] = {
        {L"NAME", L"Screw"}, {L"SIZE", L"M8"}, {L"REST", L""}};
    for (const auto& [tag, text] : values) {
        auto* att = new AcDbAttribute(AcGePoint3d::kOrigin, text, tag);
        r->appendAttribute(att);
        att->close();
    }
    // Group code 1001 names the application, 1000 carries a string, and the 0 ends the argument
    // list.
    resbuf* xd = acutBuildList(1001, kKelmondaElemApp, 1000, L"part", 0);
    r->setXData(xd);
    // The entity keeps its own copy of the data, so the list is released here.
    acutRelRb(xd);
    r->close();

    // As after a placement: the part is the last new entity; a drawing
    // scale of 0 divides as 1 and nothing is stored as NaN.
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetScale(0.0, true);
    ASSERT_EQ(Gm()->CreateKMDGroup(true), Acad::eOk);
    const std::vector<std::wstring> keys = Keys(Root());
    ASSERT_EQ(keys.size(), 1u);
    // The template gives "Screw M8 " with REST empty. Both spaces turn into underscores in the
    // key, the one at the end included.
    EXPECT_EQ(keys[0], L"$CV$AAAAScrew_M8_");
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForRead), Acad::eOk);
    AcDbObjectId part;
    root->getAt(keys[0].c_str(), part);
    root->close();
    EXPECT_TRUE(Gm()->IsKMDGroup(part));
    const AcDbObjectIdArray members = Members(part);
    ASSERT_FALSE(members.isEmpty());
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, members[0], AcDb::kForRead), Acad::eOk);
    const double scale = CvEntityProtocolsOf(ent)->GetEntityScale(ent);
    ent->close();
    // An undivided scale of 0 would give infinity or NaN here.
    EXPECT_TRUE(std::isfinite(scale));
    // The attributes move from the part's reference to the group's origin marker, the empty one
    // included.
    EXPECT_EQ(AttributesOf(OriginOf(part)), (std::vector<std::wstring>{L"NAME=Screw", L"SIZE=M8", L"REST="}));
}

TEST_F(CvdbGroupBlocks, ConvertingAllGroupsOnlyWhileTheRootIsActual) {
    const AcDbObjectId a = TwoLineGroup(L"A");
    const AcDbObjectId b = TwoLineGroup(L"B");
    const AcDbObjectId c = Group(L"C", b);
    GroupManager::RegisterGed(GedGroupChanged);
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupConvertMode(2, true);
    // The actual group is C, two levels down, so the conversion below returns eOk and leaves both
    // top groups and the callback list untouched.
    Gm()->SetNewActualGroup(c, false);
    ASSERT_EQ(Gm()->ConvertGroups(), Acad::eOk);
    EXPECT_EQ(Keys(Root()).size(), 2u);
    EXPECT_TRUE(GedCalls().empty());

    Gm()->SetRootGroup(false);
    ASSERT_EQ(Gm()->ConvertGroups(), Acad::eOk);
    EXPECT_TRUE(Keys(Root()).empty());
    // C goes into the block of B, so it adds no third reference to model space.
    EXPECT_EQ(References().size(), 2u);
    // The whole run is reported once, with a null id and reason 7, and not once per group.
    const std::vector<GedCall> expected = {{m_doc, AcDbObjectId(), 7}};
    EXPECT_EQ(GedCalls(), expected);
    // ReplaceBlock reads 0 after the run, as the fixture set it, so later conversions still spare
    // existing blocks.
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, m_doc)->GetReplaceBlock(true), 0);
    (void)a;
}

TEST_F(CvdbGroupBlocks, DefaultAttributesOnLeavesOnly) {
    CvAcadDbConfig* config = TheConfigMgr();
    // The pointer leads to the configuration's own list. It is changed in place and then saved.
    std::vector<CAttDef>* defaults = config->GetDefaultGroupAttributes();
    defaults->clear();
    defaults->push_back({L"NAME", L"CV_GROUPNAME", 0});
    config->SaveDefaultGroupAttributes();
    config->SetGrpCreateAttLeafs(1);
    config->SetGrpCreateAttRecursive(1);
    const AcDbObjectId top = Group(L"Oben");
    const AcDbObjectId leaf = Group(L"Blatt", top);
    Join(leaf, {Line()});
    // The leaf needs an origin marker first, because that is the reference its attributes hang on.
    ASSERT_EQ(Gm()->SetGroupOrigin(leaf, nullptr, nullptr), Acad::eOk);
    AcDbObjectId marker;
    // Called with a null id, the recursion still reaches the leaf below Oben and hands back its
    // marker.
    ASSERT_EQ(Gm()->CreateDefaultAttributes(AcDbObjectId(), marker, false), Acad::eOk);
    ASSERT_FALSE(marker.isNull());
    EXPECT_EQ(marker, OriginOf(leaf));
    // The default value CV_GROUPNAME is replaced by the name of the group.
    EXPECT_EQ(AttributesOf(marker), std::vector<std::wstring>({L"NAME=Blatt"}));
    // Oben has a child and so is no leaf: it gets neither attributes nor a marker.
    EXPECT_TRUE(OriginOf(top).isNull());
    // Again: the leaf has its definitions already.
    EXPECT_EQ(Gm()->CreateDefaultAttributes(leaf, marker, true), Acad::eAlreadyPresent);
    // Editing them, then removing them: the marker references the shared block again.
    Gm()->SetNewActualGroup(leaf, false);
    ui::ClearMessageBoxLog();
    EXPECT_EQ(Gm()->EditActualGroupAttributes(true), Acad::eOk);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, m_doc)->GetEditAttributeMode(true), 1);
    // Going back to the root group also ends attribute editing, as the mode read next shows.
    Gm()->SetRootGroup(false);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, m_doc)->GetEditAttributeMode(true), 0);
    config->SetGrpRemoveAttRecursive(1);
    // Also started with a null id, so it depends on the recursive setting to reach the leaf.
    ASSERT_EQ(Gm()->RemoveAttributes(AcDbObjectId()), Acad::eOk);
    EXPECT_EQ(BlockNameOf(OriginOf(leaf)), L"CV_GRPBLK");
    EXPECT_TRUE(AttributesOf(OriginOf(leaf)).empty());
}

TEST_F(CvdbGroupBlocks, EditingAttributesOfAGroupWithoutDefinitionsIsRefused) {
    const AcDbObjectId g = Group(L"G");
    Join(g, {Line()});
    Gm()->SetNewActualGroup(g, false);
    // The status is eOk even for a refusal. The mode staying 0 and message 131 in the transcript
    // are what tell it apart.
    EXPECT_EQ(Gm()->EditActualGroupAttributes(true), Acad::eOk);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, m_doc)->GetEditAttributeMode(true), 0);
    EXPECT_NE(Transcript().find(CvMessageText(131)), std::wstring::npos) << Transcript();
}

} // namespace
