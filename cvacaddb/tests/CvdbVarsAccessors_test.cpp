// The settings object in use: its life cycle in the document's record, the
// defaults, the change code of every setter, the closing flag, the texts for
// the status line and the sheet, and the refusals of unusable values.
#include <cmath>
#include <functional>
#include <limits>

#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbFixture.h"
#include "CvdbMemFiler.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbOpenStateError.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbXrecord.h"
#include "ge/AcGeMatrix3d.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/FileBytes.h"

namespace {

// Drives the settings object of a drawing through its lookup, setters and getters and checks what
// ends up in the document's record, the status line and the drawing limits. The record remembers
// the object's id and, while the object is open, its pointer, so repeated lookups give the same
// object until something closes it. The last argument of a setter or getter, when true, does that
// closing, and some calls close whatever is passed. The tests therefore fetch the object again
// after such a call instead of going on with the old pointer.
class CvdbVars : public CvdbTest {
protected:
    // Gives the pointer already held in the record if the object is open, otherwise opens it for
    // write. A pointer kept from before a close still points at the object, but its setters then
    // throw.
    CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    // The null argument selects the current document, the one whose object Vars() opens, so both
    // helpers look at the same record.
    DocumentData* Rec() { return CvDocumentDataOrAbort(nullptr); }
};

TEST_F(CvdbVars, ReadModeCreatesStoresAndOpensForWrite) {
    // The document was current before the module started: nothing looked
    // for its settings yet.
    EXPECT_TRUE(TheCorvaneVarsId().isNull());
    // Needed before the erase below, which does nothing while the object is held open.
    CloseTheCorvaneVars();
    // A drawing without the object: read mode makes it, stores it and
    // returns it open for write.
    EraseTheCorvaneVars(true);
    // The remembered id and the dictionary entry both have to go; with the two removed, the lookup
    // has no old object to return and must make one.
    Rec()->SetVarsId(AcDbObjectId());
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    nod->remove(L"CV_VARS");
    // The dictionary must be closed before the lookup. While it is held open for write the
    // settings cannot be stored in it, and a fallback object outside the drawing would come back.
    nod->close();
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    EXPECT_TRUE(vars->isWriteEnabled());
    EXPECT_TRUE(vars->isPersistent());
    EXPECT_EQ(TheCorvaneVarsId(), vars->objectId());
    // The record hands out the same open object whatever mode is asked.
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead), vars);
    // Closing empties the record's pointer but keeps the id, which is how the next lookup finds
    // the object without making another.
    CloseTheCorvaneVars();
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    EXPECT_EQ(TheCorvaneVarsId(), vars->objectId());
}

TEST_F(CvdbVars, AnotherObjectUnderTheKeyIsReplaced) {
    CloseTheCorvaneVars();
    // With the id forgotten, the lookup has to go through the dictionary, where it meets an object
    // of another class under its own key.
    Rec()->SetVarsId(AcDbObjectId());
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    nod->remove(L"CV_VARS");
    AcDbObjectId xrecId;
    auto* xrec = new AcDbXrecord;
    // After a successful setAt the database owns the record, so it is closed and not deleted.
    ASSERT_EQ(nod->setAt(L"CV_VARS", xrec, xrecId), Acad::eOk);
    xrec->close();
    nod->close();
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    // A different id together with the default scale shows that a fresh settings object took the
    // key, and that the foreign one was not read as settings.
    EXPECT_NE(vars->objectId(), xrecId);
    EXPECT_EQ(vars->GetScale(false), 1.0);
    CloseTheCorvaneVars();
}

// Each getter here is called with false, so one open object serves the whole list; the last one,
// with true, closes it.
TEST_F(CvdbVars, Defaults) {
    CorvaneVars* v = Vars();
    EXPECT_EQ(v->GetScale(false), 1.0);
    EXPECT_TRUE(v->GetDimLayer(false).isNull());
    EXPECT_EQ(v->GetPolygonType(false), 0);
    EXPECT_EQ(v->GetScaleText(false), 1);
    EXPECT_EQ(v->GetPropMode(false), 1);
    EXPECT_EQ(v->GetAxometricView(false), AcGeVector3d(-1, -1, 1));
    EXPECT_EQ(v->GetGroupColor(false), 1);
    EXPECT_EQ(v->GetReplaceBlock(false), 1);
    EXPECT_EQ(v->GetSelectMode(false), 1);
    EXPECT_EQ(v->GetCopyMode(false), 1);
    EXPECT_EQ(v->GetDivideNumParts(false), 2);
    EXPECT_STREQ(v->GetTextJustification(false), L"_bl");
    EXPECT_EQ(v->GetTextWidth(false), 1.0);
    EXPECT_EQ(v->GetDimType(false), CorvaneVars::kDimAligned);
    EXPECT_EQ(v->GetDimTextLeader(false), 1);
    EXPECT_EQ(v->GetPosNr(false), 1);
    EXPECT_EQ(v->GetCoordIncr(false), 1);
    EXPECT_EQ(v->GetBreakWidth(false), 5.0);
    EXPECT_EQ(v->GetDINFormat(false), 3); // the new drawing's limits are A3
    EXPECT_EQ(v->GetCoordScale(false), 1.0);
    EXPECT_EQ(v->GetSFK(false), 1.0);
    EXPECT_EQ(v->GetGroupRedraw(false), 1);
    EXPECT_EQ(v->GetKMD2GroupMode(false), 1);
    EXPECT_EQ(v->GetRepeatMatrix(false), AcGeMatrix3d());
    EXPECT_EQ(v->GetRepeatNum(false), 1);
    EXPECT_EQ(v->GetRotateHatch(false), 1);
    EXPECT_TRUE(v->GetMTextUseNewUI(false));
    EXPECT_TRUE(v->GetMTextAllowTabs(false));
    EXPECT_STREQ(v->GetDimPrefix(false), L"");
    EXPECT_STREQ(v->GetDimunitSuffix(false), L"");
    EXPECT_EQ(v->GetMassPropMode(false), 3);
    EXPECT_FALSE(v->GetMassPropStatus(false));
    EXPECT_TRUE(v->GetSaveCvData(false));
    EXPECT_EQ(v->GetSaveAsReleaseId(false), 2);
    EXPECT_FALSE(v->GetAutoDimSymInside(false));
    EXPECT_EQ(v->GetShowCvCoordinates(false), 0);
    // Checked after the getters above, so it shows both that a new object starts with code 0 and
    // that reading leaves it there.
    EXPECT_EQ(v->GetCvVarChanged(), 0);
    // An object open for write keeps the default as the text it gives.
    EXPECT_STREQ(v->GetCandPName(true), L"c:/temp/CandP.dwg");
}

// Table of setter calls and the change code each leaves behind. Only the code is compared, so the
// values passed merely have to be acceptable, except where a row tries a refused one.
TEST_F(CvdbVars, ChangeCodeOfEverySetter) {
    using V = CorvaneVars;
    // Any valid id will do for the rows that take one; the captured id and matrix outlive the
    // table that refers to them.
    const AcDbObjectId id = Db()->layerZero();
    const AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(1, 2, 3));
    struct Case {
        const char* name;
        std::function<void(V*)> set;
        // 0 and -1 differ: 0 means the setter resets the code, so 99 becomes 0, while -1 means it
        // does not touch it, so 99 is still there.
        int code; // -1: the code stays
    };
    // Related settings can share a code: the AutoDim rows all give 36, and DimAngle, DimBow and
    // DimType all give 6. A refused value does not act the same everywhere: a justification that
    // is too long still reports 19, whereas the sheet numbers 7 and -1 leave the code as it was.
    const Case cases[] = {
        {"ActGroupDictId", [&](V* v) { v->SetActGroupDictId(id, false); }, 0},
        {"AutoDimBothAxis", [](V* v) { v->SetAutoDimBothAxis(true, false); }, 36},
        {"AutoDimMode", [](V* v) { v->SetAutoDimMode(1, false); }, 36},
        {"AutoDimRotateText", [](V* v) { v->SetAutoDimRotateText(true, false); }, 36},
        {"AutoDimShortLines", [](V* v) { v->SetAutoDimShortLines(true, false); }, 36},
        {"AutoDimSymHalf", [](V* v) { v->SetAutoDimSymHalf(true, false); }, 36},
        {"AutoDimSymInside", [](V* v) { v->SetAutoDimSymInside(true, false); }, 36},
        {"AutoParallelDimMode", [](V* v) { v->SetAutoParallelDimMode(1, false); }, 36},
        {"AutoSymDimMode", [](V* v) { v->SetAutoSymDimMode(1, false); }, 36},
        {"AutoUCSOrig", [](V* v) { v->SetAutoUCSOrig(1, false); }, 26},
        {"AxometricView", [](V* v) { v->SetAxometricView(AcGeVector3d(1, 1, 1), false); }, 27},
        {"BreakWidth", [](V* v) { v->SetBreakWidth(2, false); }, 0},
        {"CandPName", [](V* v) { v->SetCandPName(L"x", false); }, 0},
        {"CoordIncr", [](V* v) { v->SetCoordIncr(2, false); }, 0},
        {"CoordNr", [](V* v) { v->SetCoordNr(2, false); }, 0},
        {"CoordScale", [](V* v) { v->SetCoordScale(2, false); }, 0},
        {"CopyMode", [](V* v) { v->SetCopyMode(0, false); }, 25},
        {"CreateAxisMode", [](V* v) { v->SetCreateAxisMode(1, false); }, 1},
        {"CreateMarkerMode", [](V* v) { v->SetCreateMarkerMode(1, false); }, 2},
        {"DimAngle", [](V* v) { v->SetDimAngle(1, false); }, 6},
        {"DimArrowAngle", [](V* v) { v->SetDimArrowAngle(V::kArrow30, false); }, 0},
        {"DimArrowStyle", [](V* v) { v->SetDimArrowStyle(V::kArrowFilled, false); }, 0},
        {"DimArrowType", [](V* v) { v->SetDimArrowType(V::kArrowDot, false); }, 0},
        {"DimBow", [](V* v) { v->SetDimBow(1, false); }, 6},
        {"DimConstExtLines", [](V* v) { v->SetDimConstExtLines(1, false); }, -1},
        {"DimFreeText", [](V* v) { v->SetDimFreeText(1, false); }, 5},
        {"DimLayer", [&](V* v) { v->SetDimLayer(id, false); }, 0},
        {"DimPrefix", [](V* v) { v->SetDimPrefix(L"M", false); }, 0},
        {"DimSuffix", [](V* v) { v->SetDimSuffix(L"s", false); }, 0},
        {"DimTextLeader", [](V* v) { v->SetDimTextLeader(0, false); }, 4},
        {"DimToleranced", [](V* v) { v->SetDimToleranced(1, false); }, 3},
        {"DimType", [](V* v) { v->SetDimType(V::kDimRotated, false); }, 6},
        {"DimunitSuffix", [](V* v) { v->SetDimunitSuffix(L"mm", false); }, 0},
        {"DivideMode", [](V* v) { v->SetDivideMode(1, false); }, 7},
        {"DivideNumParts", [](V* v) { v->SetDivideNumParts(4, false); }, 0},
        {"EditAttributeMode", [](V* v) { v->SetEditAttributeMode(1, false); }, 24},
        {"FilterFlag", [](V* v) { v->SetFilterFlag(1, false); }, 8},
        {"GroupColor", [](V* v) { v->SetGroupColor(2, false); }, 9},
        {"GroupConvertMode", [](V* v) { v->SetGroupConvertMode(1, false); }, 31},
        {"GroupMode", [](V* v) { v->SetGroupMode(1, false); }, 10},
        {"GroupRedraw", [](V* v) { v->SetGroupRedraw(0, false); }, 12},
        {"GroupSelectAll", [](V* v) { v->SetGroupSelectAll(1, false); }, 11},
        {"HatchLayer", [&](V* v) { v->SetHatchLayer(id, false); }, 0},
        {"KMD2GroupMode", [](V* v) { v->SetKMD2GroupMode(0, false); }, 35},
        {"MassPropMode", [](V* v) { v->SetMassPropMode(1, false); }, 28},
        {"MassPropStatus", [](V* v) { v->SetMassPropStatus(true, false); }, 29},
        {"MTextAllowTabs", [](V* v) { v->SetMTextAllowTabs(false, false); }, 39},
        {"MTextUseNewUI", [](V* v) { v->SetMTextUseNewUI(false, false); }, 38},
        {"PolygonType", [](V* v) { v->SetPolygonType(1, false); }, 13},
        {"PosIncr", [](V* v) { v->SetPosIncr(3, false); }, 0},
        {"PosNr", [](V* v) { v->SetPosNr(3, false); }, 0},
        {"PropMode", [](V* v) { v->SetPropMode(0, false); }, 14},
        {"RepeatCopy", [](V* v) { v->SetRepeatCopy(1, false); }, 0},
        {"RepeatMatrix", [&](V* v) { v->SetRepeatMatrix(m, false); }, 0},
        {"RepeatNum", [](V* v) { v->SetRepeatNum(3, false); }, 0},
        {"RepeatTransform", [&](V* v) { v->SetRepeatTransform(m, 1, 4, false); }, 0},
        {"ReplaceBlock", [](V* v) { v->SetReplaceBlock(0, false); }, 23},
        {"RotateHatch", [](V* v) { v->SetRotateHatch(false, false); }, 37},
        {"SaveAsReleaseId", [](V* v) { v->SetSaveAsReleaseId(1, false); }, 32},
        {"SaveCvData", [](V* v) { v->SetSaveCvData(false, false); }, 30},
        {"Scale", [](V* v) { v->SetScale(5, false); }, 15},
        {"ScaleText", [](V* v) { v->SetScaleText(0, false); }, 16},
        {"SelectMode", [](V* v) { v->SetSelectMode(0, false); }, 22},
        {"SFK", [](V* v) { v->SetSFK(2, false); }, 18},
        {"SymbolLayerMode", [](V* v) { v->SetSymbolLayerMode(1, false); }, 17},
        {"TextJustification", [](V* v) { v->SetTextJustification(L"_mc", false); }, 19},
        {"TextJustification too long", [](V* v) { v->SetTextJustification(L"_mcx", false); }, 19},
        {"TextLayer", [&](V* v) { v->SetTextLayer(id, false); }, 0},
        {"TextOblique", [](V* v) { v->SetTextOblique(0.1, false); }, 0},
        {"TextRotation", [](V* v) { v->SetTextRotation(0.1, false); }, 0},
        {"TextSizeAuto", [](V* v) { v->SetTextSizeAuto(1, false); }, 20},
        {"TextWidth", [](V* v) { v->SetTextWidth(0.8, false); }, 0},
        {"TrimMode", [](V* v) { v->SetTrimMode(1, false); }, 21},
        {"ShowCvCoordinates", [](V* v) { v->SetShowCvCoordinates(1, false); }, 33},
        {"ShowGroupNames", [](V* v) { v->SetShowGroupNames(1, false); }, 34},
        {"DINFormat A4", [](V* v) { v->SetDINFormat(4, false); }, 0},
        {"DINFormat other", [](V* v) { v->SetDINFormat(7, false); }, -1},
        {"DINFormat negative", [](V* v) { v->SetDINFormat(-1, false); }, -1},
        {"UpdateTextVars", [](V* v) { v->UpdateTextVars(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneVars* v = Vars();
        // 99 is a code that no row expects from a setter, so an untouched code can be told from
        // one that was set. The other settings are not reset and carry over from row to row.
        v->SetCvVarChanged(99);
        c.set(v);
        // Scale, SFK and the sheet close the object: look again.
        EXPECT_EQ(Vars()->GetCvVarChanged(), c.code < 0 ? 99 : c.code);
    }
    // Getters leave the code alone.
    CorvaneVars* v = Vars();
    // Sets code 10. The next setter does not touch the code, and the two getters must not either,
    // although GetNextPosNr changes the stored number, so 10 is what remains.
    v->SetGroupMode(2, false);
    v->SetDimConstExtLines(0, false);
    v->GetScale(false);
    v->GetNextPosNr(false);
    EXPECT_EQ(v->GetCvVarChanged(), 10);
    CloseTheCorvaneVars();
}

TEST_F(CvdbVars, ClosingFlagClosesTheCurrentDocumentsObject) {
    CorvaneVars* v = Vars();
    v->SetGroupMode(2, false);
    EXPECT_EQ(Rec()->GetOpenVars(), v);
    // The value is fetched before the object closes, so a caller can read and close in a single
    // call.
    EXPECT_EQ(v->GetGroupMode(true), 2);
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    // The pointer can still be asked after the close because the drawing owns the object; closing
    // ends the access, not the object.
    EXPECT_FALSE(v->isReadEnabled());
    CorvaneVars* again = Vars();
    EXPECT_TRUE(again->isWriteEnabled());
    again->SetTrimMode(1, true);
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    // A setter on an object that is not open ends the caller's work.
    EXPECT_THROW(again->SetTrimMode(0, false), AcDbOpenStateError);
    // Opened again by its remembered id, in the mode asked.
    CorvaneVars* reader = TheCorvaneVars(AcDb::kForRead);
    // The mode asked for counts only when the object has to be opened. Here it was closed, so
    // reading is all it allows, unlike a lookup that finds it already open for write.
    EXPECT_FALSE(reader->isWriteEnabled());
    // Still 1: the setter that threw on the closed object changed nothing.
    EXPECT_EQ(reader->GetTrimMode(false), 1);
    EXPECT_THROW(reader->SetTrimMode(0, false), AcDbOpenStateError);
    CloseTheCorvaneVars();
    CloseTheCorvaneVars(); // nothing open: nothing happens
}

TEST_F(CvdbVars, SpecialGetters) {
    CorvaneVars* v = Vars();
    // Returns the current number and then advances it by the increment. Three calls from 1 give 1,
    // 2 and 3 and leave 4 stored.
    EXPECT_EQ(v->GetNextPosNr(false), 1);
    EXPECT_EQ(v->GetNextPosNr(false), 2);
    EXPECT_EQ(v->GetNextPosNr(false), 3);
    // The increment acts on the step after the next number: 4 is already stored and is handed out
    // first, then 4 + 10 gives 14.
    v->SetPosIncr(10, false);
    EXPECT_EQ(v->GetNextPosNr(false), 4);
    EXPECT_EQ(v->GetNextPosNr(false), 14);
    // Works like the position number: 1 is returned and 2 is what stays stored.
    EXPECT_EQ(v->GetNextCoordNr(false), 1);
    EXPECT_EQ(v->GetCoordNr(false), 2);

    v->SetScale(4, false);
    // SetScale closes the object even with false, so it must be fetched again before the next
    // setter.
    v = Vars();
    // A new scale carries over to the coordinate scale, which can then be set apart from it, as
    // the 2.5 below shows.
    EXPECT_EQ(v->GetCoordScale(false), 4.0);
    v->SetCoordScale(2.5, false);
    EXPECT_EQ(v->GetCoordScale(false), 2.5);

    // The numbers are AcDbMText's attachment points, counted row by row from the top left: "_bl"
    // is 7, "_mc" is 5, and an empty text falls back to 1, top left.
    EXPECT_EQ(v->GetMTextJustification(false), 7); // "_bl"
    v->SetTextJustification(L"_mc", false);
    EXPECT_EQ(v->GetMTextJustification(false), 5);
    // Four characters are one more than the setter takes. It keeps the old text and does not
    // shorten the new one, unlike reading from a file, which cuts to three characters.
    v->SetTextJustification(L"_tlx", false); // too long: the old one stays
    EXPECT_STREQ(v->GetTextJustification(false), L"_mc");
    v->SetTextJustification(L"", false);
    EXPECT_EQ(v->GetMTextJustification(false), 1);

    // Null texts from other modules count as empty.
    v->SetDimPrefix(L"M", false);
    // The prefix was "M" just before, so the empty result shows that null clears the text and is
    // not simply ignored.
    v->SetDimPrefix(nullptr, false);
    v->SetDimSuffix(nullptr, false);
    v->SetDimunitSuffix(nullptr, false);
    v->SetCandPName(nullptr, false);
    v->SetTextJustification(nullptr, false);
    EXPECT_STREQ(v->GetDimPrefix(false), L"");
    EXPECT_STREQ(v->GetDimSuffix(false), L"");
    EXPECT_STREQ(v->GetTextJustification(false), L"");
    CloseTheCorvaneVars();

    // Open for read and upgradable: the default name is stored.
    CorvaneVars* reader = TheCorvaneVars(AcDb::kForRead);
    // The name was set to null above, and an empty name makes the getter supply the default. To
    // store it, the getter raises the object from read to write, yet the change code stays 0.
    EXPECT_STREQ(reader->GetCandPName(false), L"c:/temp/CandP.dwg");
    EXPECT_TRUE(reader->isWriteEnabled());
    EXPECT_EQ(reader->GetCvVarChanged(), 0);
    CloseTheCorvaneVars();
}

TEST_F(CvdbVars, TextValuesFollowTheCurrentTextStyle) {
    AcDbTextStyleTableRecord* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, Db()->textstyle(), AcDb::kForWrite), Acad::eOk);
    style->setObliquingAngle(0.25);
    style->setXScale(0.8);
    // Closed before UpdateTextVars, which has to read this style; an object open for write cannot
    // be opened a second time.
    style->close();
    CorvaneVars* v = Vars();
    // A code other than 0 is put in first, so that the 0 found later is known to come from
    // UpdateTextVars.
    v->SetCvVarChanged(19);
    v->UpdateTextVars(true);
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    v = Vars();
    EXPECT_EQ(v->GetTextOblique(false), 0.25);
    EXPECT_EQ(v->GetTextWidth(false), 0.8);
    EXPECT_EQ(v->GetCvVarChanged(), 0);
    CloseTheCorvaneVars();
}

TEST_F(CvdbVars, StatusLineAndScaleTexts) {
    // The label is taken from the message table, so the expected line follows whatever text is
    // stored there.
    const std::wstring label = CvMessageText(229);
    struct Case {
        double scale;
        double sfk;
        const wchar_t* ratio;
        const wchar_t* tail;
    };
    // Scales from 1 up read as 1:n, smaller ones are turned round: 0.25 gives 1 / 0.25 = 4, so
    // 4:1. Whole numbers appear without decimals, others with two, so 2.5 gives 1:2.50. The SFK
    // part appears only when the factor is not 1.
    const Case cases[] = {
        {50, 1, L"1:50", L""},
        {0.5, 1, L"2:1", L""},
        {2.5, 1, L"1:2.50", L""},
        {1, 1, L"1:1", L""},
        {0.25, 1, L"4:1", L""},
        {50, 2, L"1:50", L"    SFK 2"},
        {50, 1.5, L"1:50", L"    SFK 1.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // Each call closes the object, so every step fetches it anew. Both values are set in every
        // round because the object keeps those of the round before.
        Vars()->SetScale(c.scale, true);
        Vars()->SetSFK(c.sfk, true);
        EXPECT_EQ(StringVar(L"MODEMACRO"), label + L": " + c.ratio + L"    DIN A3" + c.tail);
        ACHAR buf[20];
        Vars()->GetScaleString(buf, true);
        EXPECT_STREQ(buf, c.ratio);
        EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    }
    ACHAR sheet[104];
    Vars()->GetDINText(sheet, false); // closes in any case
    EXPECT_STREQ(sheet, L"DIN A3");
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
    Vars()->GetDINText(nullptr, 0, false); // without a buffer only the flag closes
    EXPECT_NE(Rec()->GetOpenVars(), nullptr);
    Vars()->GetDINText(nullptr, 0, true);
    EXPECT_EQ(Rec()->GetOpenVars(), nullptr);
}

TEST_F(CvdbVars, TextsFitTheCallersBuffers) {
    // Scales and limits of any size: the texts are shortened, never written
    // past the buffer.
    Vars()->SetScale(1e25, true);
    ACHAR small[20];
    Vars()->GetScaleString(small, true);
    // Written out, 1e25 has 26 digits and would not fit into 20 characters with "1:" and the
    // closing null, so the exponent form is used.
    EXPECT_STREQ(small, L"1:1e+25");
    Vars()->SetScale(1e-300, true);
    Vars()->GetScaleString(small, true);
    // The scale is below 1 and is turned round: 1 / 1e-300 = 1e+300.
    EXPECT_STREQ(small, L"1e+300:1");
    // Room for two characters and the closing null. Since even the short form does not fit, the
    // text is left empty; a cut-off ratio would read as a different scale.
    ACHAR tiny[3];
    Vars()->GetScaleString(tiny, true);
    EXPECT_STREQ(tiny, L"");

    Db()->setLimmin(AcGePoint2d(0, 0));
    Db()->setLimmax(AcGePoint2d(500, 300));
    // Format 7 has no size of its own and leaves the limits alone, so the sheet text is made from
    // the limits: 500 - 0 by 300 - 0.
    Vars()->SetDINFormat(7, true);
    ACHAR sheet[104];
    Vars()->GetDINText(sheet, true);
    EXPECT_STREQ(sheet, L"500.0 x 300.0");
    Db()->setLimmin(AcGePoint2d(-1e300, 0));
    Db()->setLimmax(AcGePoint2d(1e300, 1e300));
    Vars()->GetDINText(sheet, true);
    // The width is the difference of the limits, 1e300 - (-1e300) = 2e+300. With one decimal it
    // would take about 300 digits, far more than the 104 characters of the buffer.
    EXPECT_STREQ(sheet, L"2e+300 x 1e+300");
}

TEST_F(CvdbVars, UnusableScalesAreRefused) {
    // NaN has its own place here because it compares false with everything, so a test for values
    // of 0 or less would let it through.
    const double bad[] = {0.0, -2.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    Vars()->SetScale(20, true);
    Vars()->SetSFK(3, true);
    for (double b : bad) {
        CorvaneVars* v = Vars();
        // Starts from 0, so a refused value that still reported a change, 15 for the scale or 18
        // for SFK, would show up in the last check of the round.
        v->SetCvVarChanged(0);
        v->SetScale(b, true);
        EXPECT_EQ(Rec()->GetOpenVars(), nullptr); // closed as always
        Vars()->SetSFK(b, true);
        EXPECT_EQ(Vars()->GetScale(false), 20.0);
        EXPECT_EQ(Vars()->GetSFK(false), 3.0);
        EXPECT_EQ(Vars()->GetCvVarChanged(), 0);
    }
    CloseTheCorvaneVars();

    // A scale of 0 from a drawing stays stored but counts as 1 wherever the
    // program divides by it.
    MemFiler f;
    {
        CorvaneVars blank;
        // Naming the base class skips the settings' own part, which is then written by hand:
        // version 1, followed by nothing but the scale.
        ASSERT_EQ(blank.AcDbObject::dwgOutFields(&f), Acad::eOk);
    }
    f.writeUInt8(1);
    f.writeDouble(0.0);
    CorvaneVars filed;
    ASSERT_EQ(filed.dwgInFields(&f), Acad::eOk);
    // The getter gives the stored 0 unchanged; the substitute 1 is used only where the ratio is
    // worked out, as the next check shows.
    EXPECT_EQ(filed.GetScale(false), 0.0);
    ACHAR buf[20];
    filed.GetScaleString(buf, false);
    EXPECT_STREQ(buf, L"1:1");
    filed.DisplayScaleAndFormat(false);
    EXPECT_EQ(StringVar(L"MODEMACRO"), CvMessageText(229) + L": 1:1    DIN A3");
}

TEST_F(CvdbVars, SheetFormats) {
    // Choosing a known sheet also sets the drawing limits, here to A4 lying on its long side.
    Vars()->SetDINFormat(4, true);
    EXPECT_EQ(Db()->limmin(), AcGePoint2d(0, 0));
    EXPECT_EQ(Db()->limmax(), AcGePoint2d(297, 210));
    EXPECT_EQ(Vars()->GetDINFormat(false), 4);
    // 7 is accepted as a format but changes no limits, so they stay at the A4 size from before,
    // and the status line shows message 230.
    Vars()->SetDINFormat(7, true);
    EXPECT_EQ(Db()->limmax(), AcGePoint2d(297, 210));
    EXPECT_EQ(Vars()->GetDINFormat(false), 7);
    EXPECT_NE(StringVar(L"MODEMACRO").find(CvMessageText(230)), std::wstring::npos);
    Vars()->SetDINFormat(-1, true);
    // A negative number is refused outright and the earlier 7 stays.
    EXPECT_EQ(Vars()->GetDINFormat(true), 7);

    // A drawing's sheet comes from its limits when its object is looked up.
    AcApDocument* portrait = acDocManager->newDocument();
    CloseTheCorvaneVars(portrait);
    // Forgetting the id makes the next call a real lookup, and only then is the sheet worked out
    // from the limits.
    CvDocumentDataOrAbort(portrait)->SetVarsId(AcDbObjectId());
    // A3 standing upright: 297 by 420 is not taken as A3 and gives 7, while 420 by 297 below gives
    // 3.
    portrait->database()->setLimmax(AcGePoint2d(297, 420));
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, portrait)->GetDINFormat(true), 7);
    CvDocumentDataOrAbort(portrait)->SetVarsId(AcDbObjectId());
    portrait->database()->setLimmax(AcGePoint2d(420, 297));
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, portrait)->GetDINFormat(true), 3);
}

TEST_F(CvdbVars, FallbackObjectWhenTheDrawingRefuses) {
    CloseTheCorvaneVars();
    // Without the id the lookup depends on the dictionary, which the next lines keep out of its
    // reach.
    Rec()->SetVarsId(AcDbObjectId());
    AcDbDictionary* nod = nullptr; // held open: the settings cannot get at it
    ASSERT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    // Switched on just for the failing lookup; its message must appear both in the command line
    // transcript and in the log file.
    InitCvErrorLog(1);
    CorvaneVars* fallback = TheCorvaneVars(AcDb::kForWrite);
    InitCvErrorLog(0);
    EXPECT_NE(Transcript().find(L"Sorry, can't access TheCorvaneVars"), std::wstring::npos);
    // The environment's home folder is C:\Users\corvane.
    std::string log;
    EXPECT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\Users\\corvane\\cvlog.txt"), log));
    EXPECT_NE(log.find("Sorry, can't access TheCorvaneVars"), std::string::npos) << log;
    // The caller still gets a usable object and no null, but it belongs to no drawing, so nothing
    // set on it is ever saved.
    EXPECT_FALSE(fallback->isPersistent());
    fallback->SetGroupMode(2, false);
    fallback->SetDimPrefix(L"kept", false);
    // A closing text getter of such an object hands out a copy that outlives it.
    EXPECT_STREQ(fallback->GetDimPrefix(true), L"kept");
    // From here on the lookup can reach the dictionary again, so the next call leaves the fallback
    // object and returns to the drawing's own.
    nod->close();
    // Its changes were lost with it; the drawing's own object is found again.
    EXPECT_EQ(Vars()->GetGroupMode(false), 0);
    EXPECT_TRUE(Vars()->isPersistent());
    CloseTheCorvaneVars();
}

TEST_F(CvdbVars, EraseAndUnerase) {
    // Opens the object on purpose, so that the erase below meets one that is in use.
    Vars();
    EraseTheCorvaneVars(true); // held open: nothing happens
    EXPECT_FALSE(Vars()->isErased());
    CloseTheCorvaneVars();
    // Taken before the erase, since the id stays usable for an erased object and can report its
    // state both times.
    AcDbObjectId id = TheCorvaneVarsId();
    EraseTheCorvaneVars(true);
    EXPECT_TRUE(id.isErased());
    // False takes the erase back: the same id is valid again and no new object is made.
    EraseTheCorvaneVars(false);
    EXPECT_FALSE(id.isErased());
}

} // namespace
