// Host resources of the conversion: layer names, pen layers and the
// construction layer, linetypes, multiline styles and text styles, each made
// once per view; and multilines for lines with a multiline style.
#include <fstream>

#include "cvacaddb/AcadDb.h"
#include "ConvFixture.h"
#include "install/CorvaneInstall.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbLine.h"
#include "db/AcDbMline.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbSymbolTable.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

using convtest::SetDword;
using convtest::SetText;

const std::wstring kTree = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";

std::wstring NameOf(AcDbObjectId id) {
    AcDbObject* obj = nullptr;
    if (id.isNull() || acdbOpenObject(obj, id, AcDb::kForRead, false) != Acad::eOk) return L"<none>";
    std::wstring name;
    if (auto* rec = AcDbSymbolTableRecord::cast(obj))
        name = rec->getName();
    else if (auto* style = AcDbMlineStyle::cast(obj))
        name = style->name();
    // An object left open for read would block a later open for write, so it is closed before
    // returning; the name is already a copy.
    obj->close();
    return name;
}

// A linetype table that can't be opened also counts as "not there".
bool HasLinetype(AcDbDatabase* db, const wchar_t* name) {
    AcDbLinetypeTable* table = nullptr;
    if (db->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return false;
    const bool has = table->has(name);
    table->close();
    return has;
}

// Each test writes its settings first and then asks for a view, because View() loads the settings
// before building it. Names and ids are then compared through NameOf.
class ResourceTest : public ConvTest {
protected:
    // A view whose database slot holds the current drawing's access object.
    std::unique_ptr<GeomArxView> View() {
        // Picks up the registry values the test has just written; without it the view would work
        // from settings loaded earlier.
        TvxConvSettings::Instance().Load();
        m_slot = TheAcadDb();
        auto view = std::make_unique<GeomArxView>(&m_model);
        view->SetDatabaseSlot(&m_slot);
        view->InitLinetypes();
        view->InitLayers();
        return view;
    }
    // A file in the host's support folder.
    static void SupportFile(const std::wstring& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a view looks for it. Binary mode keeps the CR LF pairs as written.
        std::ofstream(win::MapPath(cvinstall::SupportFolder() + L"\\" + name), std::ios::binary) << text;
    }
    // A member, because the view is given its address and outlives the call to View().
    AcadDb* m_slot = nullptr;
};

TEST_F(ResourceTest, LayerNamesFromCommentsOrConfiguration) {
    struct Case {
        DWORD info;
        const wchar_t* comment;
        const wchar_t* configured; // null: none
        const wchar_t* layer;
    };
    // With Info 1 a non-empty comment wins over the configured name. With Info 0 the configured
    // name wins: an empty value gives the number "12", while an absent one falls back to the
    // comment. The last row shows that a slash becomes an underscore.
    const Case cases[] = {{1, L"", nullptr, L"12"},
                          {1, L"Mittellinien", L"AXES", L"Mittellinien"},
                          {0, L"Mittellinien", L"AXES", L"AXES"},
                          {0, L"Mittellinien", L"", L"12"},
                          {0, L"Mittellinien", nullptr, L"Mittellinien"},
                          {1, L"Achsen/Mitte", nullptr, L"Achsen_Mitte"}};
    for (const Case& c : cases) {
        SetDword(L"Layer", L"Info", c.info);
        HKEY key = nullptr;
        // Registry values last from one case to the next. The fourth case leaves an empty value
        // behind, and the fifth needs none at all, so the value is deleted before being set again.
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kTree + L"\\Layer\\Layer2Layer").c_str(), 0, KEY_ALL_ACCESS, &key);
        RegDeleteValueW(key, L"12");
        RegCloseKey(key);
        if (c.configured) SetText(L"Layer\\Layer2Layer", L"12", c.configured);
        m_model.layerTable[12].comment = c.comment;
        auto view = View();
        EXPECT_EQ(NameOf(view->LayerByNumber(12)), c.layer) << c.comment << " " << c.info;
    }
    auto view = View();
    // Layer 300 ends on the drawing's layer 0, not on a new layer named "300".
    EXPECT_EQ(NameOf(view->LayerByNumber(300)), L"0");
}

TEST_F(ResourceTest, PenLayersAuxiliaryElementsAndCaching) {
    SetText(L"Layer\\Pen2Layer", L"4", L"DICK");
    auto view = View();
    ISLineGeom line;
    line.pen = 4;
    line.layer = 9;
    // The pen's layer takes precedence over layer 9 for a line. The text below has the same pen
    // but stays on the layer of its own number.
    EXPECT_EQ(NameOf(view->ElementLayer(line)), L"DICK");
    ISTextGeom text;
    text.pen = 4;
    text.layer = 9;
    EXPECT_EQ(NameOf(view->ElementLayer(text)), L"9");
    // The answer of a view stays, whatever the settings say meanwhile.
    SetText(L"Layer\\Pen2Layer", L"4", L"DUENN");
    // Reloading makes DUENN the current setting, so a view still answering DICK can only be using
    // its cached layer.
    TvxConvSettings::Instance().Load();
    EXPECT_EQ(NameOf(view->ElementLayer(line)), L"DICK");

    // The entity is not added to a database, so the test owns it and deletes it.
    auto* entity = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    // The flag outranks pen 4, whose layer this view has already resolved to DICK.
    line.flags = ISGeom::kAuxiliaryFlag;
    view->ApplyPenProperties(entity, line);
    EXPECT_EQ(NameOf(entity->layerId()), L"CV_HILFSELEMENTE");
    delete entity;
}

TEST_F(ResourceTest, LinetypesByNumber) {
    SetText(L"Linestyle", L"5", L"ACAD_ISO02W100");
    auto view = View();
    EXPECT_EQ(NameOf(view->LinetypeByNumber(70)), L"Continuous");
    EXPECT_EQ(NameOf(view->LinetypeByNumber(63)), L"ACAD_ISO07W100");
    // A name without a file is loaded from the host's linetype file.
    EXPECT_EQ(NameOf(view->LinetypeByNumber(5)), L"ACAD_ISO02W100");
    // The default tree: the suite's own file.
    EXPECT_EQ(NameOf(view->LinetypeByNumber(3)), L"CV_FREIHAND");
    // Unknown numbers fall back to CONTINUOUS.
    EXPECT_EQ(NameOf(view->LinetypeByNumber(50)), L"Continuous");
}

TEST_F(ResourceTest, MultilineStylesLoadTheirLinetypesFirst) {
    SupportFile(L"welle.lin", "*WELLE-1,eins\r\nA,5,-2\r\n*WELLE-2,zwei\r\nA,1,-1\r\n");
    SupportFile(L"welle.mln",
                "*WELLE,Welle\r\n70\r\n0\r\n71\r\n2\r\n49\r\n0.5\r\n62\r\n256\r\n6\r\nWELLE-1\r\n"
                "49\r\n-0.5\r\n62\r\n256\r\n6\r\nWELLE-2\r\n");
    // Entries 7 and 3 name the same style, but 3 has no part after a bar and gives no style. Entry
    // 8 names a linetype file and gives none either.
    SetText(L"Linestyle", L"7", L"welle.mln@WELLE|2");
    SetText(L"Linestyle", L"8", L"welle.lin@WELLE-1");
    SetText(L"Linestyle", L"3", L"welle.mln@WELLE");
    auto view = View();
    EXPECT_EQ(NameOf(view->MlineStyleByNumber(7)), L"WELLE");
    EXPECT_TRUE(HasLinetype(Db(), L"WELLE-1"));
    EXPECT_TRUE(HasLinetype(Db(), L"WELLE-2"));
    EXPECT_TRUE(view->MlineStyleByNumber(8).isNull());
    EXPECT_TRUE(view->MlineStyleByNumber(3).isNull());
    // The default tree's styles come from the installed cvmline files.
    EXPECT_EQ(NameOf(view->MlineStyleByNumber(5)), L"N5");
    EXPECT_TRUE(HasLinetype(Db(), L"N5-2"));
    EXPECT_EQ(NameOf(view->MlineStyleByNumber(10)), L"N10");
    EXPECT_TRUE(view->MlineStyleByNumber(36).isNull());
}

TEST_F(ResourceTest, LinesWithAMultilineStyleBecomeMultilines) {
    ISLineGeom& line = Add<ISLineGeom>();
    line.linetype = 5;
    line.start = {0, 0};
    line.end = {10, 0};
    // This line keeps its default linetype and so must stay a plain AcDbLine beside the multiline.
    Add<ISLineGeom>().end = {5, 5};
    const GeomArxView::Statistics stats = Convert();
    // A line turned into a multiline still counts as a line.
    EXPECT_EQ(stats.lines, 2);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 2u);
    auto held = Open(ids[0]);
    auto* mline = AcDbMline::cast(held->entity);
    ASSERT_NE(mline, nullptr);
    EXPECT_EQ(NameOf(mline->style()), L"N5");
    EXPECT_EQ(mline->numVertices(), 2);
    // Vertex 0 is the line's end, (10, 0): the multiline runs against the line. The direction
    // matters, since it decides on which side the style's offsets lie.
    EXPECT_TRUE(mline->vertexAt(0).isEqualTo(AcGePoint3d(10, 0, 0)));
    EXPECT_NE(AcDbLine::cast(Open(ids[1])->entity), nullptr);
}

TEST_F(ResourceTest, TextStylesOfTheFontSets) {
    auto view = View();
    const AcDbObjectId std = view->TextStyleForFont(nullptr);
    EXPECT_EQ(NameOf(std), L"std");
    // Asking for "std" by name must return the very id given for a null font, not a second style.
    EXPECT_EQ(view->TextStyleForFont(L"std"), std);
    // Style names are found without regard to case: the drawing's own style.
    EXPECT_EQ(NameOf(view->TextStyleForFont(L"mass")), L"Standard");
    EXPECT_EQ(NameOf(view->TextStyleForFont(L"DIN1")), L"DIN1");
    // A font set without a subkey names its own style.
    EXPECT_EQ(NameOf(view->TextStyleForFont(L"iso")), L"iso");
}

} // namespace
