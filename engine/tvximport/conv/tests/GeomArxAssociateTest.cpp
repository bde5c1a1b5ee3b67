// The dimension links after a pass: running (NC) chains with and without a
// zero-point dimension, continued chains, and insertion as one group.
#include <string>

#include "ConvFixture.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/GroupManager.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

using convtest::SetDword;

// Checks that converted dimensions are linked to the entities they measure and to the other
// dimensions of their chain. The fixture fills the model with lines and dimensions that point at
// each other, a pass converts them, and Split sorts the resulting model space into line ids and
// dimension ids. LinksOf then reads the chain flags and linked entities back through the protocols
// of cvacaddb. Ids are matched to model elements by position alone, so the order in which elements
// are added matters. Two tests also call a view directly, one for a head that is held open and one
// for insertion as a group.
class AssociateTest : public ConvTest {
protected:
    // An origin line and three measured lines; a running chain over them:
    // the head and two members, each naming the origin line first.
    void AddRunningChain(int headFlags = 4) {
        // The raw pointers stay good while the model holds the elements, because Add moves the
        // owning unique_ptr and not the element. The origin is added before the measured lines so
        // that it is lines[0] after a pass.
        m_origin = &AddLine({0, 0}, {0, -10});
        for (int i = 1; i <= 3; ++i)
            m_measured[i - 1] = &AddLine({10.0 * i, 0}, {10.0 * i, -10});
        for (int i = 0; i < 3; ++i) {
            ISDimensionGeom& d = Add<ISDimensionGeom>();
            d.kind = ISDimensionGeom::kLinear;
            d.orientation = 1;
            // By default the flags run 4, 5, 5, so head and members differ only in the lowest bit.
            // With headFlags 5 all three are members and no dimension starts a chain.
            d.layoutFlags = static_cast<std::uint8_t>(i == 0 ? headFlags : 5);
            d.defPoint1 = {0, 0};
            // Each dimension starts at the origin, so the spans are 10, 20 and 30 rather than 10
            // each.
            d.defPoint2 = {10.0 * (i + 1), 0};
            d.lineDistance = 5;
            d.textHeight = 3.5f;
            d.refElem1 = m_origin;
            d.refElem2 = m_measured[i];
            m_dims[i] = &d;
        }
        // Only the first dimension refers to others. The references hold the members' addresses,
        // so this loop has to wait until all three exist.
        for (int i = 1; i < 3; ++i)
            m_dims[0]->references.push_back(ISGeomRef{2, 0, m_dims[i]});
    }
    ISLineGeom& AddLine(ISPoint a, ISPoint b) {
        ISLineGeom& line = Add<ISLineGeom>();
        line.start = a;
        line.end = b;
        return line;
    }
    // Model-space ids of the dimensions and of the lines, in order.
    void Split(std::vector<AcDbObjectId>& lines, std::vector<AcDbObjectId>& dims) const {
        for (AcDbObjectId id : ModelSpace()) {
            auto held = Open(id);
            // The casts give null for other classes, so entities that are neither lines nor
            // dimensions are dropped. An ordinate dimension derives from AcDbDimension and
            // therefore lands in dims as well.
            if (AcDbLine::cast(held->entity)) lines.push_back(id);
            if (AcDbDimension::cast(held->entity)) dims.push_back(id);
        }
    }
    struct Links {
        bool ncChain = false, contChain = false;
        std::vector<AcDbObjectId> entities;
    };
    Links LinksOf(AcDbObjectId dim) const {
        Links links;
        auto held = Open(dim);
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(held->entity);
        // An entity without the protocols yields the default result, with both flags false and no
        // entities, so a test sees it as unlinked.
        if (!proto) return links;
        links.ncChain = proto->HasNCDimChain(held->entity);
        links.contChain = proto->HasContDimChain(held->entity);
        AcDbObjectIdArray ids;
        proto->GetDimEntReactorEntities(held->entity, ids);
        links.entities.assign(ids.begin(), ids.end());
        return links;
    }

    // These point into m_model, which owns the elements, and are null until AddRunningChain has
    // run.
    ISLineGeom* m_origin = nullptr;
    ISLineGeom* m_measured[3] = {};
    ISDimensionGeom* m_dims[3] = {};
};

TEST_F(AssociateTest, RunningChainLinksEveryMemberToTheOrigin) {
    AddRunningChain();
    Convert();
    std::vector<AcDbObjectId> lines, dims;
    Split(lines, dims);
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(dims.size(), 3u) << "no zero-point dimension without ordinates";
    for (std::size_t j = 0; j < dims.size(); ++j) {
        const Links links = LinksOf(dims[j]);
        EXPECT_TRUE(links.ncChain) << j;
        ASSERT_EQ(links.entities.size(), 2u) << j;
        EXPECT_EQ(links.entities[0], lines[0]) << j;
    }
}

TEST_F(AssociateTest, OrdinateChainGetsAZeroPointHead) {
    // The chain is the same as in the test before; this setting alone raises the number of
    // dimensions from three to four.
    SetDword(L"Dimension", L"ACADKoord", 1);
    AddRunningChain();
    Convert();
    std::vector<AcDbObjectId> lines, dims;
    Split(lines, dims);
    ASSERT_EQ(dims.size(), 4u);
    // The zero-point copy comes last in model space, with both points at
    // the origin entity.
    const AcDbObjectId zero = dims.back();
    const Links links = LinksOf(zero);
    EXPECT_TRUE(links.ncChain);
    // The origin line is listed twice, once for each point, so equal ids must not be folded into
    // one.
    ASSERT_EQ(links.entities.size(), 2u);
    EXPECT_EQ(links.entities[0], lines[0]);
    EXPECT_EQ(links.entities[1], lines[0]);
    auto held = Open(zero);
    auto* ordinate = AcDbOrdinateDimension::cast(held->entity);
    ASSERT_NE(ordinate, nullptr);
    EXPECT_EQ(ordinate->definingPoint(), ordinate->origin());
    // No model element stands for the added dimension, yet it has to sit in the same group as the
    // first dimension of the chain.
    EXPECT_EQ(TheGroupMgr()->GetGroup(zero), TheGroupMgr()->GetGroup(dims[0]));
}

TEST_F(AssociateTest, MembersAloneStartNoChain) {
    // The first dimension still refers to the other two, but without the head's flags that is not
    // enough to start a chain.
    AddRunningChain(5);
    Convert();
    std::vector<AcDbObjectId> lines, dims;
    Split(lines, dims);
    for (AcDbObjectId dim : dims) {
        const Links links = LinksOf(dim);
        EXPECT_FALSE(links.ncChain);
        EXPECT_TRUE(links.entities.empty());
    }
}

TEST_F(AssociateTest, AHeadThatCannotBeOpenedIsJoinedByNone) {
    AddRunningChain(5); // converted without links
    Convert();
    std::vector<AcDbObjectId> lines, dims;
    Split(lines, dims);
    ASSERT_EQ(dims.size(), 3u);
    // Pairs each model element with its converted id by hand, because LinkNCChain is called here
    // outside a pass. The measured lines are shifted by one, since lines[0] is the origin.
    GeomArxView::ElementMap map;
    map.Set(m_origin, lines[0]);
    for (int i = 0; i < 3; ++i) {
        map.Set(m_measured[i], lines[i + 1]);
        map.Set(m_dims[i], dims[i]);
    }
    AcadDb* slot = nullptr;
    GeomArxView view(&m_model);
    view.SetDatabaseSlot(&slot);
    {
        // While this holder has the head open for read, the call cannot get it for write. The
        // scope ends before LinksOf, so the links are read back with no hold left.
        auto busy = Open(dims[0]); // the head is held open
        view.LinkNCChain(*m_dims[0], nullptr, map, dims[0]);
    }
    EXPECT_FALSE(LinksOf(dims[0]).ncChain);
    for (int j = 1; j < 3; ++j) {
        const Links links = LinksOf(dims[j]);
        EXPECT_FALSE(links.ncChain) << "no head to join";
        EXPECT_EQ(links.entities.size(), 2u) << "its entity links stay";
    }
}

TEST_F(AssociateTest, ContinuedChainHoldsTheConvertedMembers) {
    ISDimensionGeom* dims[3] = {};
    for (int i = 0; i < 3; ++i) {
        ISDimensionGeom& d = Add<ISDimensionGeom>();
        d.kind = ISDimensionGeom::kLinear;
        d.orientation = static_cast<std::uint8_t>(i == 2 ? 3 : 1); // the last one evaluated
        d.layoutFlags = static_cast<std::uint8_t>(i == 0 ? 2 : 0);
        // Here each dimension starts where the one before it ends: 0 to 10, 10 to 20, 20 to 30.
        d.defPoint1 = {10.0 * i, 0};
        d.defPoint2 = {10.0 * i + 10, 0};
        d.lineDistance = 5;
        d.textHeight = 3.5f;
        dims[i] = &d;
    }
    dims[0]->references.push_back(ISGeomRef{2, 0, dims[1]});
    dims[0]->references.push_back(ISGeomRef{2, 0, dims[2]});
    Convert();
    std::vector<AcDbObjectId> lines, hostDims;
    Split(lines, hostDims);
    // Three dimensions go in and two come out, as the one with orientation 3 yields no dimension
    // in the drawing. The head still refers to it, and the chain must form from the other two all
    // the same.
    ASSERT_EQ(hostDims.size(), 2u);
    EXPECT_TRUE(LinksOf(hostDims[0]).contChain);
    EXPECT_TRUE(LinksOf(hostDims[1]).contChain);
}

TEST_F(AssociateTest, InsertAsGroupNamesTheGroup) {
    struct Case {
        const wchar_t* symbol; // cv_setgroupname, null: unset
        const wchar_t* groupName;
        const wchar_t* file;
        const wchar_t* expected;
    };
    // The rows run down the order of precedence: the symbol wins over the group's name, and the
    // file name serves when both are unset. The file name loses its folder, with either kind of
    // slash, and its extension if it has one. The last row shows the cut to 20 characters.
    const Case cases[] = {
        {L"Vorgabe", L"Gruppe", L"c:\\a\\b.tvx", L"Vorgabe"},
        {nullptr, L"Gruppe", L"c:\\a\\b.tvx", L"Gruppe"},
        {nullptr, nullptr, L"c:\\zeichnungen\\probe.tvx", L"probe"},
        {nullptr, nullptr, L"/home/x/ohne", L"ohne"},
        {nullptr, nullptr, L"ein-sehr-langer-dateiname.tvx", L"ein-sehr-langer-date"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so model and drawing are renewed on each turn. Otherwise
        // lines of earlier cases would remain and the count of one line below would fail.
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        resbuf value{};
        // RTNIL unsets the symbol; without it the value of the first case would still win in the
        // second.
        value.restype = c.symbol ? RTSTR : RTNIL;
        value.resval.rstring = const_cast<ACHAR*>(c.symbol);
        acedPutSym(L"cv_setgroupname", &value);
        m_model.fileName = c.file;
        // A named group gives the model a name to offer, whereas a bare line leaves only the file
        // name.
        if (c.groupName) {
            auto group = std::make_unique<ISGroupGeom>();
            group->name = c.groupName;
            group->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{1, 1}));
            m_model.elements.AddMember(std::move(group));
        } else {
            AddLine({0, 0}, {2, 2});
        }
        // The view is used directly here and not through the fixture's Convert, so the settings
        // are loaded by hand before it is made.
        TvxConvSettings::Instance().Load();
        AcadDb* slot = nullptr;
        GeomArxView view(&m_model);
        view.SetDatabaseSlot(&slot);
        AcDbObjectId group;
        view.InsertAsGroup(group);
        ASSERT_FALSE(group.isNull()) << c.file;
        ACHAR* name = TheGroupMgr()->GetGroupName(group);
        EXPECT_EQ(std::wstring(name ? name : L""), c.expected);
        // The caller owns the returned name, and it may be freed here because the comparison
        // worked on a copy.
        delete[] name;
        // If the new group stayed current, entities drawn later would fall into it.
        EXPECT_TRUE(TheGroupMgr()->RootGroupIsActual());
        std::vector<AcDbObjectId> lines, dims;
        Split(lines, dims);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(TheGroupMgr()->GetGroup(lines[0]), group);
    }
    resbuf none{};
    none.restype = RTNIL;
    acedPutSym(L"cv_setgroupname", &none);
}

} // namespace
