// The drawing's named records through the drawing access object: layers and
// the construction layer, linetypes, text and multiline styles, the
// viewport configuration, the suite's dimension styles, arrow blocks and
// the dimension variables that follow the settings.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "CvdbFixture.h"
#include "cvacaddb/DimensionCvProto.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSymbolTable.h"
#include "win/WinCrt.h"

namespace {

// Calls the members of the drawing access object that make, find or switch named records, then
// opens those records directly in the database to compare them. For the dimension variables the
// path is longer: settings are written through Vars(), an update call carries them into the
// database, and the test reads them there. Several tests repeat a creating call, because the
// second one must find the record and not make another. Records and tables are closed as soon as
// they are read, since an open reader blocks writing; two tests hold a table open to bring about
// just that.
class CvdbTables : public CvdbAcadDbTest {
protected:
    // Asks for the document's settings object anew at each use, opened for write, so no test keeps
    // the pointer across calls that may open the settings themselves.
    CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite, m_doc); }

    // Returns false when the layer cannot be opened, so a false alone does not prove that it is
    // on; the failed expectation tells the two apart.
    bool LayerOff(AcDbObjectId id) {
        AcDbLayerTableRecord* layer = nullptr;
        EXPECT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
        if (!layer) return false;
        const bool off = layer->isOff();
        layer->close();
        return off;
    }
    void SetLayerOff(AcDbObjectId id, bool off) {
        AcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForWrite), Acad::eOk);
        layer->setIsOff(off);
        layer->close();
    }
    // The status of getAt is not looked at: a missing name leaves the id null, and tests ask for
    // exactly that.
    AcDbObjectId LayerId(const ACHAR* name) {
        AcDbLayerTable* layers = nullptr;
        EXPECT_EQ(Db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
        AcDbObjectId id;
        if (layers) {
            layers->getAt(name, id);
            layers->close();
        }
        return id;
    }
    bool HasBlock(const ACHAR* name) {
        AcDbBlockTable* blocks = nullptr;
        EXPECT_EQ(Db()->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
        const bool has = blocks && blocks->has(name);
        if (blocks) blocks->close();
        return has;
    }
    // The entities of a block, by class name, with their points.
    struct Item {
        // Holds either kind of entity: a line fills a and b, a solid also c. A class that is
        // neither would keep an empty kind and so fail the comparison.
        std::wstring kind;
        AcGePoint3d a, b, c;
        std::wstring layer, linetype;
        int color = -1;
    };
    // Fills in only the kind and the points; layer, linetype and colour are the same for all
    // arrows and are compared apart. The default for c equals the c a line leaves untouched in
    // BlockItems.
    static Item Shape(const wchar_t* kind, const AcGePoint3d& a, const AcGePoint3d& b,
                      const AcGePoint3d& c = AcGePoint3d::kOrigin) {
        Item item;
        item.kind = kind;
        item.a = a;
        item.b = b;
        item.c = c;
        return item;
    }
    // Lists the entities in the order the block holds them, which the callers compare by index.
    // The table is closed as soon as the record is open, and the iterator belongs to this
    // function, which deletes it.
    std::vector<Item> BlockItems(const ACHAR* name) {
        std::vector<Item> items;
        AcDbBlockTable* blocks = nullptr;
        EXPECT_EQ(Db()->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecord* block = nullptr;
        const Acad::ErrorStatus es = blocks->getAt(name, block, AcDb::kForRead);
        blocks->close();
        EXPECT_EQ(es, Acad::eOk);
        // A missing block gives an empty list besides the failed expectation, so callers can go on
        // without a null check.
        if (es != Acad::eOk) return items;
        // The base point lies at (1, 0, 0), where the arrows drawn in the blocks have their tip.
        EXPECT_EQ(block->origin(), AcGePoint3d(1, 0, 0));
        AcDbBlockTableRecordIterator* it = nullptr;
        block->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            Item item;
            // The host hands out copies of both names.
            ACHAR* layer = ent->layer();
            ACHAR* linetype = ent->linetype();
            // The strings are copied into the item before the host's buffers are freed just below.
            item.layer = layer;
            item.linetype = linetype;
            delete[] layer;
            delete[] linetype;
            item.color = ent->colorIndex();
            if (auto* line = AcDbLine::cast(ent)) {
                item.kind = L"LINE";
                item.a = line->startPoint();
                item.b = line->endPoint();
            } else if (auto* solid = AcDbSolid::cast(ent)) {
                item.kind = L"SOLID";
                solid->getPointAt(0, item.a);
                solid->getPointAt(1, item.b);
                solid->getPointAt(2, item.c);
            }
            items.push_back(item);
            ent->close();
        }
        delete it;
        block->close();
        return items;
    }
};

// ---------------------------------------------------------------- layers

TEST_F(CvdbTables, LayerNamesAreCleaned) {
    // Each character that is not allowed, the blank included, becomes one underscore, so the
    // length stays the same until the cut at 255. In the last case 254 letters and "a/b" make 257
    // characters; the cut keeps the "a" and drops the rest.
    struct Case {
        std::wstring in, out;
    };
    for (const Case& c :
         {Case{L"Kontur", L"Kontur"}, Case{L"a/b c", L"a_b_c"}, Case{L" \"*,/:;<=>?\\|`", L"______________"},
          Case{L"Maß-Ä.1", L"Maß-Ä.1"}, Case{std::wstring(300, L'x'), std::wstring(255, L'x')},
          Case{std::wstring(254, L'x') + L"a/b", std::wstring(254, L'x') + L"a"}})
        EXPECT_EQ(AcadDb::CleanLayerName(c.in.c_str()), c.out) << c.out.size();
    EXPECT_EQ(AcadDb::CleanLayerName(nullptr), L"");
}

TEST_F(CvdbTables, CreateLayerMakesOneLayerAndFindsItAgain) {
    const AcDbObjectId current = Db()->clayer();
    AcDbObjectId id;
    ASSERT_EQ(m_adb.CreateLayer(L"Teil/1 oben", id), Acad::eOk);
    ASSERT_FALSE(id.isNull());
    // The record carries the cleaned name, yet the second call below finds it by the raw one, so
    // the look-up must clean its argument too.
    EXPECT_EQ(LayerId(L"Teil_1_oben"), id);
    EXPECT_EQ(Db()->clayer(), current);
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(layer->colorIndex(), 7);
    EXPECT_EQ(layer->linetypeObjectId(), Db()->continuousLinetype());
    EXPECT_FALSE(layer->isOff());
    EXPECT_FALSE(layer->isFrozen());
    EXPECT_FALSE(layer->isLocked());
    layer->close();

    AcDbObjectId again;
    // An existing layer is reported by status 26 together with its id. Callers that only want the
    // layer must accept this status besides eOk.
    EXPECT_EQ(m_adb.CreateLayer(L"Teil/1 oben", again), 26);
    EXPECT_EQ(again, id);
    EXPECT_EQ(m_adb.CreateLayer(L"TEIL_1_OBEN", again), 26);
    EXPECT_EQ(again, id);

    for (const ACHAR* bad : {static_cast<const ACHAR*>(nullptr), L""}) {
        // Starts from a valid id, so a null afterwards proves that the failing call cleared it.
        again = id;
        EXPECT_NE(m_adb.CreateLayer(bad, again), Acad::eOk);
        EXPECT_TRUE(again.isNull());
    }
}

TEST_F(CvdbTables, ConstructionLayerIsMadeOffOnceAndSwitchedWithTheCurrentLayer) {
    // Opening the drawing does not make the layer; the first GetConstructionLayer does, and makes
    // it switched off.
    ASSERT_TRUE(LayerId(L"CV_HILFSELEMENTE").isNull());
    const AcDbObjectId zero = Db()->clayer();
    EXPECT_FALSE(m_adb.IsConstructionLayerCurrent());
    const AcDbObjectId cl = m_adb.GetConstructionLayer();
    ASSERT_EQ(cl, LayerId(L"CV_HILFSELEMENTE"));
    EXPECT_TRUE(LayerOff(cl));
    // Later calls use the remembered layer and leave it as the user set it.
    SetLayerOff(cl, false);
    EXPECT_EQ(m_adb.GetConstructionLayer(), cl);
    EXPECT_FALSE(LayerOff(cl));

    // Made current twice: the layer before is remembered once.
    m_adb.SetConstructionLayerCurrent(false);
    EXPECT_TRUE(m_adb.IsConstructionLayerCurrent());
    // The second call finds the construction layer current already. Were it remembered as the
    // layer before, the restoring call with true would lead back to it and not to the layer that
    // was current at the start.
    m_adb.SetConstructionLayerCurrent(false);
    EXPECT_EQ(Db()->clayer(), cl);
    m_adb.SetConstructionLayerCurrent(true);
    EXPECT_EQ(Db()->clayer(), zero);
    EXPECT_FALSE(m_adb.IsConstructionLayerCurrent());

    m_adb.TurnConstructionLayerOff(true);
    EXPECT_TRUE(LayerOff(cl));
    m_adb.TurnConstructionLayerOff(false);
    EXPECT_FALSE(LayerOff(cl));

    // A drawing that has the layer already keeps its state; a deleted
    // remembered layer is made again.
    AcadDb other;
    // A second access object on the same document has nothing remembered and must find the layer
    // by its name. It has been left on, so creation steps run by mistake would show as a layer
    // switched off.
    ASSERT_EQ(other.Open(m_doc), Acad::eOk);
    EXPECT_EQ(other.GetConstructionLayer(), cl);
    EXPECT_FALSE(LayerOff(cl));
    other.Close();
}

TEST_F(CvdbTables, TurnLayerOffReportsAChangeOnly) {
    AcDbObjectId id;
    ASSERT_EQ(m_adb.CreateLayer(L"Schraffur", id), Acad::eOk);
    struct Case {
        const ACHAR* name;
        bool off, result, offAfter;
    };
    // The cases build on each other, as they all act on one layer: on to off is a change (true),
    // off to off is none (false), and the same on the way back. Unknown, empty and null names
    // return false and must leave this layer on.
    for (const Case& c : {Case{L"Schraffur", true, true, true}, Case{L"SCHRAFFUR", true, false, true},
                          Case{L"Schraffur", false, true, false}, Case{L"Schraffur", false, false, false},
                          Case{L"fehlt", true, false, false}, Case{L"", true, false, false},
                          Case{nullptr, true, false, false}}) {
        EXPECT_EQ(m_adb.TurnLayerOff(c.name, c.off), c.result) << (c.name ? c.name : L"<null>");
        EXPECT_EQ(LayerOff(id), c.offAfter);
    }
    // Never opened, so it has no drawing to look in and answers false.
    AcadDb closed;
    EXPECT_FALSE(closed.TurnLayerOff(L"Schraffur", false));
}

TEST_F(CvdbTables, SetDefaultLayerPutsDimensionsOnTheDimensionLayer) {
    AcDbObjectId dimLayer;
    ASSERT_EQ(m_adb.CreateLayer(L"Bemassung", dimLayer), Acad::eOk);
    // The dimension layer comes from the settings and must be set before the entities are sorted
    // onto layers.
    Vars()->SetDimLayer(dimLayer, true);
    AcDbObjectId dimId, lineId;
    auto* dim = new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0));
    dim->setDatabaseDefaults(Db());
    ASSERT_EQ(m_adb.AppendEntity(dimId, dim, false), Acad::eOk);
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    line->setDatabaseDefaults(Db());
    ASSERT_EQ(m_adb.AppendEntity(lineId, line, false), Acad::eOk);
    AcDbObjectIdArray ids;
    ids.append(dimId);
    ids.append(lineId);
    ids.append(AcDbObjectId()); // skipped
    m_adb.SetDefaultLayer(ids);
    // The dimension moves to the layer from the settings; the line, handled in the same call, is
    // expected on layer 0.
    for (const auto& [id, layer] : {std::pair{dimId, dimLayer}, std::pair{lineId, Db()->layerZero()}}) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(ent->layerId(), layer);
        ent->close();
    }
}

// ---------------------------------------------------------------- linetypes and styles

TEST_F(CvdbTables, LinetypesComeFromTheHostsFile) {
    AcDbObjectId first, again;
    for (const ACHAR* name : {L"ACAD_ISO02W100", L"ACAD_ISO10W100", L"ACAD_ISO15W100"}) {
        ASSERT_EQ(m_adb.CreateLinetype(name, L"acad.lin", first), Acad::eOk) << name;
        EXPECT_FALSE(first.isNull());
        // Unlike CreateLayer, a repeated call returns eOk for a linetype that is already loaded,
        // with the same id.
        EXPECT_EQ(m_adb.CreateLinetype(name, L"acad.lin", again), Acad::eOk);
        EXPECT_EQ(again, first);
    }
    // After the loop this id belongs to the last name, ACAD_ISO15W100. More than two dashes show
    // that the definition from the file arrived and not just an empty record.
    AcDbLinetypeTableRecord* lt = nullptr;
    ASSERT_EQ(acdbOpenObject(lt, first, AcDb::kForRead), Acad::eOk);
    EXPECT_GT(lt->numDashes(), 2);
    lt->close();
    // A linetype the file does not define: the look-up's status, no id.
    EXPECT_EQ(m_adb.CreateLinetype(L"KEINE", L"acad.lin", again), Acad::eKeyNotFound);
    EXPECT_TRUE(again.isNull());
    // A file that cannot be read ends in the same status as an unknown name, because the result is
    // that of the look-up after the load. The caller cannot tell the two apart by it.
    EXPECT_EQ(m_adb.CreateLinetype(L"ACAD_ISO03W100", L"fehlt.lin", again), Acad::eKeyNotFound);
}

TEST_F(CvdbTables, CreateTextStyleMakesOrFindsTheStyle) {
    const AcDbObjectId current = Db()->textstyle();
    AcDbObjectId id;
    // A null name is no error but yields no style, so eOk alone does not promise a usable id.
    EXPECT_EQ(m_adb.CreateTextStyle(nullptr, L"romans.shx", id), Acad::eOk);
    EXPECT_TRUE(id.isNull());

    // Without a font the style gets isoct.shx, as the loop below reads back.
    ASSERT_EQ(m_adb.CreateTextStyle(L"CV_ISO", nullptr, id), Acad::eOk);
    ASSERT_FALSE(id.isNull());
    AcDbObjectId named;
    ASSERT_EQ(m_adb.CreateTextStyle(L"CV_ROMAN", L"romans.shx", named), Acad::eOk);
    for (const auto& [style, font] : {std::pair{id, L"isoct.shx"}, std::pair{named, L"romans.shx"}}) {
        AcDbTextStyleTableRecord* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, style, AcDb::kForRead), Acad::eOk);
        EXPECT_STREQ(rec->fileName(), font);
        rec->close();
    }
    AcDbObjectId again;
    // The name alone decides, whatever its case; a different font does not lead to a second style.
    EXPECT_EQ(m_adb.CreateTextStyle(L"cv_iso", L"other.shx", again), Acad::eOk);
    EXPECT_EQ(again, id);
    EXPECT_EQ(Db()->textstyle(), current);
}

TEST_F(CvdbTables, CreateTextStyleReportsATableThatCannotBeWritten) {
    // Another reader holds the table: it cannot be upgraded, and the call
    // says so instead of succeeding without an id.
    AcDbTextStyleTable* held = nullptr;
    ASSERT_EQ(Db()->getTextStyleTable(held, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    // The status comes from raising the table from read to write while the held pointer is a
    // second reader. The id must stay null, so that no caller takes it for a style.
    EXPECT_EQ(m_adb.CreateTextStyle(L"CV_NEU", nullptr, id), Acad::eHadMultipleReaders);
    EXPECT_TRUE(id.isNull());
    EXPECT_FALSE(held->has(L"CV_NEU"));
    // An existing style is still found.
    EXPECT_EQ(m_adb.CreateTextStyle(L"Standard", nullptr, id), Acad::eOk);
    EXPECT_FALSE(id.isNull());
    held->close();
    // The same call succeeds once the reader is gone, so the refusal came from the held table and
    // left nothing behind that would hinder a retry.
    EXPECT_EQ(m_adb.CreateTextStyle(L"CV_NEU", nullptr, id), Acad::eOk);
    EXPECT_FALSE(id.isNull());
}

TEST_F(CvdbTables, CreateMLineStyleLoadsAMissingStyle) {
    const std::filesystem::path file = m_root / "cv.mln";
    // The stream is a temporary and is closed at the end of this statement, so the text is on disk
    // before the style is loaded. Binary mode keeps the line ends as written.
    std::ofstream(file, std::ios::binary)
        << "*CV2,Zwei\r\n71\r\n2\r\n49\r\n1.0\r\n62\r\n256\r\n6\r\nBYLAYER\r\n"
           "49\r\n-1.0\r\n62\r\n256\r\n6\r\nBYLAYER\r\n";
    const std::wstring path = file.wstring();
    AcDbObjectId id, again;
    ASSERT_EQ(m_adb.CreateMLineStyle(L"CV2", path.c_str(), id), Acad::eOk);
    ASSERT_FALSE(id.isNull());
    AcDbMlineStyle* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(style->numElements(), 2);
    style->close();
    // A style that exists is found without reading the file, so even a path that leads nowhere
    // gives eOk.
    EXPECT_EQ(m_adb.CreateMLineStyle(L"CV2", L"/none/x.mln", again), Acad::eOk);
    EXPECT_EQ(again, id);
    // The load's failure is the result.
    EXPECT_EQ(m_adb.CreateMLineStyle(L"CV3", L"/none/x.mln", again), Acad::eFileNotFound);
    EXPECT_TRUE(again.isNull());
    // This time the file can be read but holds only CV2. The result is eKeyNotFound and differs
    // from the eFileNotFound of a missing file.
    EXPECT_EQ(m_adb.CreateMLineStyle(L"CV3", path.c_str(), again), Acad::eKeyNotFound);
}

TEST_F(CvdbTables, ViewportConfigurationHasFourTilesAndIsMadeOnce) {
    // A configuration is the group of viewport records that share one name. The matching records
    // are returned open for read and must be closed by the caller; the others are closed here.
    auto tiles = [&](const ACHAR* name) {
        std::vector<AcDbViewportTableRecord*> found;
        AcDbViewportTable* table = nullptr;
        EXPECT_EQ(Db()->getViewportTable(table, AcDb::kForRead), Acad::eOk);
        for (AcDbObjectId id : table->recordIds()) {
            AcDbViewportTableRecord* rec = nullptr;
            if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
            if (rec->name() == name)
                found.push_back(rec);
            else
                rec->close();
        }
        table->close();
        return found;
    };
    ASSERT_EQ(m_adb.CreateViewportConfiguration(L"CV4"), Acad::eOk);
    std::vector<AcDbViewportTableRecord*> made = tiles(L"CV4");
    ASSERT_EQ(made.size(), 4u);
    // Each row gives the lower left corner, the upper right corner and the view direction. The
    // four tiles of half the width and height fill the unit square; the upper right one looks in
    // from (-1, -1, 1), the others along an axis. The rows rely on the order in which the table
    // lists the records.
    const double expected[4][7] = {{0.5, 0.5, 1, 1, -1, -1, 1},
                                   {0, 0.5, 0.5, 1, -1, 0, 0},
                                   {0, 0, 0.5, 0.5, 0, 0, 1},
                                   {0.5, 0, 1, 0.5, 0, -1, 0}};
    for (size_t i = 0; i < made.size(); ++i) {
        const double* e = expected[i];
        EXPECT_EQ(made[i]->lowerLeftCorner(), AcGePoint2d(e[0], e[1])) << i;
        EXPECT_EQ(made[i]->upperRightCorner(), AcGePoint2d(e[2], e[3])) << i;
        EXPECT_EQ(made[i]->viewDirection(), AcGeVector3d(e[4], e[5], e[6])) << i;
        made[i]->close();
    }
    // The name differs only in case and must count as the same configuration; a second making
    // would show as eight tiles.
    EXPECT_EQ(m_adb.CreateViewportConfiguration(L"cv4"), Acad::eOk);
    std::vector<AcDbViewportTableRecord*> again = tiles(L"CV4");
    EXPECT_EQ(again.size(), 4u);
    for (AcDbViewportTableRecord* rec : again)
        rec->close();
}

// ---------------------------------------------------------------- dimension styles

TEST_F(CvdbTables, OpenMakesTheSuitesDimensionStylesWithoutMakingThemCurrent) {
    const AcDbObjectId current = Db()->dimstyle();
    // The parent and its child with the suffix $4 share all the values below and differ only in
    // dimtofl.
    for (const auto& [name, tofl] : {std::pair{L"corvane", true}, std::pair{L"corvane$4", false}}) {
        AcDbDimStyleTableRecord* rec = nullptr;
        ASSERT_EQ(m_adb.GetDimStyle(rec, name), Acad::eOk) << name;
        EXPECT_EQ(rec->dimtofl(), tofl);
        EXPECT_EQ(rec->dimasz(), 3.5);
        EXPECT_EQ(rec->dimtxt(), 3.5);
        EXPECT_EQ(rec->dimdli(), 7.0);
        EXPECT_EQ(rec->dimexe(), 1.5);
        EXPECT_EQ(rec->dimexo(), 0.0);
        EXPECT_EQ(rec->dimgap(), 2.0);
        EXPECT_EQ(rec->dimcen(), 0.0);
        EXPECT_DOUBLE_EQ(rec->dimtfac(), 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(rec->dimaltf(), 0.03937007874015748);
        EXPECT_EQ(rec->dimdsep(), L',');
        EXPECT_STREQ(rec->dimapost(), L"\"");
        EXPECT_EQ(rec->dimclrd().colorIndex(), 1);
        EXPECT_EQ(rec->dimclre().colorIndex(), 1);
        EXPECT_EQ(rec->dimclrt().colorIndex(), 5);
        EXPECT_EQ(rec->dimlwd(), AcDb::kLnWt025);
        EXPECT_EQ(rec->dimlwe(), AcDb::kLnWt025);
        EXPECT_EQ(rec->dimadec(), 2);
        EXPECT_EQ(rec->dimaltd(), 2);
        EXPECT_EQ(rec->dimazin(), 2);
        EXPECT_EQ(rec->dimatfit(), 0);
        EXPECT_EQ(rec->dimtolj(), 1);
        EXPECT_TRUE(rec->dimupt());
        EXPECT_EQ(rec->dimtad(), 1);
        EXPECT_TRUE(rec->dimblk().isNull());
        rec->close();
    }
    EXPECT_EQ(Db()->dimstyle(), current);

    // A style the user changed is kept by the next open.
    AcDbDimStyleTableRecord* rec = nullptr;
    AcDbDimStyleTable* table = nullptr;
    ASSERT_EQ(Db()->getDimStyleTable(table, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(table->getAt(L"corvane", rec, AcDb::kForWrite), Acad::eOk);
    // Counted before the second Open, to show afterwards that it added no further styles.
    const size_t records = table->recordIds().size();
    table->close();
    // Differs from the 3.5 the styles are made with, so a second Open that wrote its defaults
    // again would be noticed.
    rec->setDimasz(5.0);
    rec->close();
    AcadDb again;
    ASSERT_EQ(again.Open(m_doc), Acad::eOk);
    ASSERT_EQ(again.GetDimStyle(rec, L"corvane"), Acad::eOk);
    EXPECT_EQ(rec->dimasz(), 5.0);
    rec->close();
    ASSERT_EQ(Db()->getDimStyleTable(table, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(table->recordIds().size(), records);
    table->close();
    again.Close();
}

TEST_F(CvdbTables, GetDimStyleFindsTheCurrentStyleOrItsChild) {
    AcDbDimStyleTableRecord* rec = nullptr;
    ASSERT_EQ(m_adb.GetDimStyle(rec, L"corvane"), Acad::eOk);
    const AcDbObjectId corvane = rec->objectId();
    rec->close();
    // The overload with a number starts from the current style, so corvane has to be current for
    // the cases below.
    ASSERT_EQ(Db()->setDimstyle(corvane), Acad::eOk);

    struct Case {
        int child;
        const ACHAR* name;
    };
    // -1 asks for the current style itself and 4 for its child. For 7 and 0 there is no child, and
    // the current style is returned in its place.
    for (const Case& c :
         {Case{-1, L"corvane"}, Case{4, L"corvane$4"}, Case{7, L"corvane"}, Case{0, L"corvane"}}) {
        ASSERT_EQ(m_adb.GetDimStyle(rec, c.child), Acad::eOk) << c.child;
        EXPECT_EQ(rec->name(), c.name) << c.child;
        rec->close();
    }
    // The cast picks the overload that takes a name; a null name means the current style.
    ASSERT_EQ(m_adb.GetDimStyle(rec, static_cast<const ACHAR*>(nullptr)), Acad::eOk);
    EXPECT_EQ(rec->objectId(), corvane);
    rec->close();
    EXPECT_EQ(m_adb.GetDimStyle(rec, L"fehlt"), Acad::eKeyNotFound);
    // The pointer still held the record closed above; a failed look-up must reset it, so that
    // nobody goes on to use it.
    EXPECT_EQ(rec, nullptr);
    // Both styles were closed again: they open for write.
    ASSERT_EQ(acdbOpenObject(rec, corvane, AcDb::kForWrite), Acad::eOk);
    rec->close();
}

// ---------------------------------------------------------------- dimension arrows

TEST_F(CvdbTables, ArrowBlocksHaveTheirShapeOnLayerZeroByBlock) {
    // The angle in a name is the full opening, so half of it counts here. With an arrow of length
    // 1 the barbs end at x = 0 at heights of about 0.176 for 20 degrees and 0.268 for 30.
    const double t20 = std::tan(10.0 * AcGe::kPi / 180.0);
    const double t30 = std::tan(15.0 * AcGe::kPi / 180.0);
    const AcGePoint3d o(0, 0, 0), tip(1, 0, 0);
    struct Case {
        const ACHAR* name;
        std::vector<Item> items;
    };
    const AcGePoint3d u20(0, t20, 0), l20(0, -t20, 0), u30(0, t30, 0), l30(0, -t30, 0);
    // At 90 degrees barbs of full length would end at a height of 1. They stop halfway instead, at
    // (0.5, 0.5) and (0.5, -0.5), and the closed form adds a line from the origin to that back
    // edge.
    const AcGePoint3d u90(0.5, 0.5, 0), l90(0.5, -0.5, 0);
    const std::vector<Case> cases = {
        {L"_OPEN20", {Shape(L"LINE", o, tip), Shape(L"LINE", tip, u20), Shape(L"LINE", tip, l20)}},
        {L"_CLOSED30", {Shape(L"LINE", u30, l30), Shape(L"LINE", tip, u30), Shape(L"LINE", tip, l30)}},
        {L"_FILLED20", {Shape(L"SOLID", u20, tip, l20)}},
        {L"_CLOSED90",
         {Shape(L"LINE", u90, l90), Shape(L"LINE", tip, u90), Shape(L"LINE", tip, l90),
          Shape(L"LINE", o, AcGePoint3d(0.5, 0, 0))}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(m_adb.CreateDimArrow(c.name), Acad::eOk) << c.name;
        const std::vector<Item> items = BlockItems(c.name);
        // Must stop the test on a difference, as the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(items.size(), c.items.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].kind, c.items[i].kind) << c.name << i;
            EXPECT_TRUE(items[i].a.isEqualTo(c.items[i].a)) << c.name << i;
            EXPECT_TRUE(items[i].b.isEqualTo(c.items[i].b)) << c.name << i;
            EXPECT_TRUE(items[i].c.isEqualTo(c.items[i].c)) << c.name << i;
            // Layer 0, linetype BYBLOCK and colour 0 let the arrow take its looks from the
            // dimension that uses it.
            EXPECT_EQ(items[i].layer, L"0");
            EXPECT_EQ(_wcsicmp(items[i].linetype.c_str(), L"BYBLOCK"), 0) << items[i].linetype;
            EXPECT_EQ(items[i].color, 0);
        }
        // The second call finds the block and adds nothing.
        EXPECT_EQ(m_adb.CreateDimArrow(c.name), Acad::eDuplicateRecordName);
        EXPECT_EQ(BlockItems(c.name).size(), c.items.size());
    }
    // The host's own open right-angle arrow needs no block; a name without
    // an angle makes none.
    EXPECT_EQ(m_adb.CreateDimArrow(L"_OPEN90"), Acad::eOk);
    EXPECT_FALSE(HasBlock(L"_OPEN90"));
    for (const ACHAR* bad : {L"_OPENxx", L"5", L""}) {
        EXPECT_EQ(m_adb.CreateDimArrow(bad), Acad::eInvalidInput) << bad;
        if (*bad) {
            EXPECT_FALSE(HasBlock(bad));
        }
    }
    EXPECT_EQ(m_adb.CreateDimArrow(nullptr), Acad::eInvalidInput);
}

TEST_F(CvdbTables, UpdateDimArrowFollowsTheSettings) {
    struct Case {
        int type, style, angle;
        const ACHAR* arrow;
        double size;
        bool block;
    };
    using V = CorvaneVars;
    // The last column says whether a block of the suite's own is expected. _OPEN90 comes from the
    // block type too but is the host's arrow, so no block is made for it.
    const Case cases[] = {
        {V::kArrowOblique, 0, 0, L"_OBLIQUE", 3.18, false}, {V::kArrowDot, 2, 0, L"_DOT", 1.125, false},
        {V::kArrowDot, 1, 0, L"_ORIGIN", 1.875, false},     {V::kArrowNone, 1, 2, L"_NONE", 0.0, false},
        {V::kArrowBlock, 1, 0, L"_CLOSED15", 3.72, true},   {V::kArrowBlock, 0, 1, L"_OPEN20", 3.69, true},
        {V::kArrowBlock, 2, 2, L"_FILLED30", 2.9, true},    {V::kArrowBlock, 0, 3, L"_OPEN90", 3.18, false},
        {V::kArrowBlock, 1, 3, L"_CLOSED90", 3.18, true},
    };
    for (const Case& c : cases) {
        // All three settings are written in each pass, because they would otherwise carry over
        // from the case before.
        Vars()->SetDimArrowType(static_cast<V::DimArrowType>(c.type), true);
        Vars()->SetDimArrowStyle(static_cast<V::DimArrowStyle>(c.style), true);
        Vars()->SetDimArrowAngle(static_cast<V::DimArrowAngle>(c.angle), true);
        // None of the expected sizes is 9.0, so a variable left untouched cannot pass for one that
        // was set.
        Db()->setDimasz(9.0);
        EXPECT_EQ(m_adb.UpdateDimArrow(), Acad::eOk) << c.arrow;
        EXPECT_EQ(Db()->dimblk1Name(), c.arrow);
        EXPECT_EQ(Db()->dimblk2Name(), c.arrow);
        EXPECT_DOUBLE_EQ(Db()->dimasz(), c.size) << c.arrow;
        if (c.block) {
            EXPECT_FALSE(BlockItems(c.arrow).empty()) << c.arrow;
            // Again: the block is there already (95), the variables are set all the same.
            Db()->setDimasz(9.0);
            // A duplicate block is passed on as the status, yet the update is complete. Callers
            // must not take this value for a failure.
            EXPECT_EQ(m_adb.UpdateDimArrow(), Acad::eDuplicateRecordName) << c.arrow;
            EXPECT_DOUBLE_EQ(Db()->dimasz(), c.size);
        }
    }
}

TEST_F(CvdbTables, UpdateDimArrowChangesNothingWhenTheBlockCannotBeMade) {
    Vars()->SetDimArrowType(CorvaneVars::kArrowBlock, true);
    Vars()->SetDimArrowStyle(CorvaneVars::kArrowFilled, true);
    Vars()->SetDimArrowAngle(CorvaneVars::kArrow30, true);
    // Dot and 9.0 are marks that the update would overwrite; finding both afterwards shows that
    // the block is made first and the variables are set only once it exists.
    ASSERT_EQ(Db()->setDimblk1(L"_DOT"), Acad::eOk);
    Db()->setDimasz(9.0);
    // A reader holds the block table: no block can be added.
    AcDbBlockTable* held = nullptr;
    ASSERT_EQ(Db()->getBlockTable(held, AcDb::kForRead), Acad::eOk);
    const Acad::ErrorStatus es = m_adb.UpdateDimArrow();
    // Closed before the expectations, so the table is free again whatever they find.
    held->close();
    EXPECT_NE(es, Acad::eOk);
    // A duplicate status would mean that the block is there and the variables were set, which is
    // the opposite of this case.
    EXPECT_NE(es, Acad::eDuplicateRecordName);
    EXPECT_FALSE(HasBlock(L"_FILLED30"));
    EXPECT_EQ(Db()->dimblk1Name(), L"_DOT");
    EXPECT_EQ(Db()->dimasz(), 9.0);
    // With the table free the same settings go through, so the failed attempt left nothing that
    // would stop a retry.
    EXPECT_EQ(m_adb.UpdateDimArrow(), Acad::eOk);
    EXPECT_EQ(Db()->dimblk1Name(), L"_FILLED30");
}

TEST_F(CvdbTables, UpdateDimPrefixSuffixBuildsDimpost) {
    struct Case {
        double lfac;
        const ACHAR *prefix, *suffix, *unit;
        const ACHAR* post;
    };
    // The length factor picks the unit: 0.001 gives m, 0.000001 km, 1/25.4 the inch mark, each in
    // place of the unit set; otherwise the unit set is used. The user's suffix follows the unit,
    // as in "km max". The placeholder <> for the measured value is written only when a prefix must
    // stand before it. A factor of 0.0010000001 no longer counts as 0.001, so cm stays.
    const Case cases[] = {
        {0.001, L"M", L"", L"", L"M<>m"},
        {0.001, L"", L"", L"", L"m"},
        {0.000001, L"", L" max", L"mm", L"km max"},
        {1.0 / 25.4, L"", L"", L"mm", L"\""},
        {1.0, L"", L"", L"mm", L"mm"},
        {1.0, L"%%c", L"h7", L"", L"%%c<>h7"},
        {1.0, L"", L"", L"", L""},
        {0.0010000001, L"", L"", L"cm", L"cm"},
    };
    for (const Case& c : cases) {
        Db()->setDimlfac(c.lfac);
        // Some text must be there beforehand, or the case that expects an empty dimpost would pass
        // without anything being written.
        Db()->setDimpost(L"alt");
        Vars()->SetDimPrefix(c.prefix, true);
        Vars()->SetDimSuffix(c.suffix, true);
        Vars()->SetDimunitSuffix(c.unit, true);
        EXPECT_EQ(m_adb.UpdateDimPrefixSuffix(), Acad::eOk);
        EXPECT_STREQ(Db()->dimpost(), c.post) << c.post;
    }
}

TEST_F(CvdbTables, UpdateDimsUnitfacReachesEveryDimension) {
    std::vector<AcDbObjectId> dims;
    // Two dimensions, so that an update that stops after the first one is noticed.
    for (double y : {0.0, 10.0}) {
        auto* dim =
            new AcDbAlignedDimension(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0), AcGePoint3d(0, y + 5, 0));
        dim->setDatabaseDefaults(Db());
        AcDbObjectId id;
        ASSERT_EQ(m_adb.AppendEntity(id, dim, false), Acad::eOk);
        dims.push_back(id);
    }
    EXPECT_EQ(m_adb.UpdateDimsUnitfac(0.001), Acad::eOk);
    for (AcDbObjectId id : dims) {
        AcDbDimension* dim = nullptr;
        ASSERT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        // The factor is read from the dimension itself, not from the drawing's variable, as the
        // update has to reach dimensions that already exist.
        EXPECT_DOUBLE_EQ(DimensionCvProto::GetDimLfac(dim), 0.001);
        dim->close();
    }
    // Without an open drawing each of the three update calls returns 124 before it touches
    // anything.
    AcadDb closed;
    EXPECT_EQ(closed.UpdateDimsUnitfac(2.0), 124);
    EXPECT_EQ(closed.UpdateDimArrow(), 124);
    EXPECT_EQ(closed.UpdateDimPrefixSuffix(), 124);
}

} // namespace
