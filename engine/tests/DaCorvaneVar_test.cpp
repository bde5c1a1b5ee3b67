// The settings service: every code's effect, result and change code, the
// argument rules, the numeric rows and the select mode with the pick-first set.
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "ChartTestKit.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "DaCorvaneVar.h"
#include "EngineFixture.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"
#include "win/WinPath.h"

namespace {

using AcGe::kPi;
// Negative, so it differs from each change code in the table, 0 included. A row that expects 0
// therefore proves that 0 was written, not that the code was left alone.
constexpr int kUntouched = -7; // change code planted before each row

// The object stays open after this call. In a chain of checks the getters get false, and only the
// last one gets true; a helper that passes no such flag calls CloseTheCorvaneVars() itself.
CorvaneVars* Read() {
    return TheCorvaneVars(AcDb::kForRead);
}

// A failed read and a value of another type both give -1.0. No row expects that number, so either
// case fails the check.
double RealVar(const wchar_t* name) {
    resbuf rb{};
    return acedGetVar(name, &rb) == RTNORM && rb.restype == RTREAL ? rb.resval.rreal : -1.0;
}

// As RealVar, with -1 for a failed read or a variable that is not a short.
int ShortVar(const wchar_t* name) {
    resbuf rb{};
    return acedGetVar(name, &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : -1;
}

// For a string variable acedGetVar allocates the text inside the buffer, so the buffer comes from
// acutNewRb and acutRelRb frees both. The text is copied into value before that. RTSHORT is only a
// starting type, which the call overwrites.
std::wstring TextVar(const wchar_t* name) {
    resbuf* rb = acutNewRb(RTSHORT);
    std::wstring value;
    if (acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR && rb->resval.rstring)
        value = rb->resval.rstring;
    acutRelRb(rb);
    return value;
}

// A null or unopenable id gives an empty name, so a comparison with an expected layer name fails
// instead of crashing. The record must be closed again, or a later open for write would be
// refused.
std::wstring LayerName(AcDbObjectId id) {
    std::wstring name;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead) == Acad::eOk) {
        layer->getName(name);
        layer->close();
    }
    return name;
}

// The tolerance is absolute. It suits angles and 1/25.4, but not values of its own size: nearly
// anything from 0 to 2e-6 counts as near 1e-6, which is why row 30 compares with ==.
bool Near(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

// A file in the current folder, where the host finds support files.
void WriteFile(const wchar_t* name, const char* text) {
    // Binary mode keeps the \r\n in the texts as written; text mode on Windows would make \r\r\n
    // of it. The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(win::MapPath(name), std::ios::binary) << text;
}

// The body of a multiline style as pairs of lines, a group code and then its value. The 2 after 71
// must agree with the two element blocks below, each starting at 49. SetUp puts the
// "*name,description" line in front.
constexpr const char* kMlineStyle = "70\r\n0\r\n71\r\n2\r\n49\r\n0.5\r\n62\r\n256\r\n6\r\nBYLAYER\r\n"
                                    "49\r\n-0.5\r\n62\r\n256\r\n6\r\nBYLAYER\r\n";

// Runs the codes through the service that the dispatcher holds, not through a copy. The helpers
// close the settings object after use, so each check opens it afresh and sees what the code
// stored.
class SettingsService : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Row 46 asks for DASHED by name.
        WriteFile(L"acad.lin", "*DASHED,Dashed\r\nA,12.7,-6.35\r\n");
        // Ends at DOUBLE-2 on purpose for the tests: NumericRows loads with a huge count and
        // expects that DOUBLE-3 does not appear. Adding a third linetype here would break that
        // check.
        WriteFile(L"lines.lin", "*DOUBLE-1,Eins\r\nA,5,-2\r\n*DOUBLE-2,Zwei\r\nA,2,-1\r\n");
        WriteFile(L"lines.mln", (std::string("*DOUBLE,Doppelt\r\n") + kMlineStyle).c_str());
        // The file code 105 uses when its argument names a style alone, as in "N4". An argument
        // such as "lines:DOUBLE|2" names the file before the colon.
        WriteFile(L"cvmline.mln", (std::string("*N4,Vier\r\n") + kMlineStyle).c_str());
    }
    // Answers false as well when the table cannot be opened. The table is closed before the
    // return, so that the service can open it for write afterwards.
    bool HasLinetype(const wchar_t* name) {
        AcDbLinetypeTable* table = nullptr;
        if (Db()->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return false;
        const bool has = table->has(name);
        table->close();
        return has;
    }
    // NumericRows casts this pointer to DaCorvaneVar to read the remembered default of code 52.
    DirectAction* Service() { return Dispatcher()->GetService(6); }
    // The lines all have the same geometry; the tests tell them apart by object id only.
    AcDbObjectId NewLine() { return Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)), true); }
    // Runs a code with the prompts' answers, the object closed around it.
    int Exec(int code, const wchar_t* args, const std::vector<std::wstring>& answers = {}) {
        // The answers must be queued first, because the prompts read them while Execute runs.
        QueueAnswers(answers, false);
        const int result = Service()->Execute(code, args);
        // The result is already saved, so closing here cannot disturb it, and the next Read() or
        // open for write starts from a closed object.
        CloseTheCorvaneVars();
        return result;
    }
    // Must run right before the code under test. Without it a change code left by the previous row
    // could pass for the one expected now.
    void PlantChangeCode() {
        Read()->SetCvVarChanged(kUntouched);
        CloseTheCorvaneVars();
    }
    // The code is copied out first, since the object must not be used once it is closed.
    int ChangeCode() {
        const int code = Read()->GetCvVarChanged();
        CloseTheCorvaneVars();
        return code;
    }
};

// One call of the service with all that is expected of it. The answers are used up in order, one
// per prompt, and an empty string stands for Enter.
struct Row {
    int code;
    const wchar_t* args;
    std::vector<std::wstring> answers;
    int changeCode; // kUntouched: no panel-visible setting changes
    // Gets the database for settings kept as drawing variables; checks of the service's own
    // settings ignore it and go through Read().
    std::function<bool(AcDbDatabase*)> check;
};

// The rows share one database and run in table order, so some build on earlier ones. Code 87 is
// left out because it hands the pick-first set over instead of just clearing it;
// SelectModeTakesAndGivesBackThePickFirstSet covers it.
TEST_F(SettingsService, EveryCodeSetsItsSettingClearsPickFirstAndAnswers) {
    AcDbDatabase* db = Db();
    // Keep the order when adding rows. Row 110 expects the first arrow block to be still the
    // "_DOT" that row 109 set, and row 77 turns MIRRTEXT on so that row 76 has something to turn
    // off.
    const std::vector<Row> rows = {
        {0, L"arg", {L"50"}, 15, [](AcDbDatabase*) { return Read()->GetScale(true) == 50.0; }},
        {1, L"arg", {}, 13, [](AcDbDatabase*) { return Read()->GetPolygonType(true) == 1; }},
        {2,
         L"arg",
         {},
         6,
         [](AcDbDatabase*) { return Read()->GetDimType(false) == 1 && Read()->GetDimAngle(true) == 0; }},
        {3, L"arg", {}, 6, [](AcDbDatabase*) { return Near(Read()->GetDimAngle(true), kPi / 2); }},
        {4, L"arg", {}, 6, [](AcDbDatabase*) { return Read()->GetDimType(true) == 0; }},
        {5,
         L"arg",
         {L"45"},
         6,
         [](AcDbDatabase*) {
             // The angle is typed in degrees and stored in radians: 45 becomes pi/4. The type 1 is
             // the rotated dimension, which ArgumentRules tests by its name.
             return Read()->GetDimType(false) == 1 && Near(Read()->GetDimAngle(true), kPi / 4);
         }},
        {6, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowType(true) == 0; }},
        {7, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowType(true) == 1; }},
        {8, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowType(true) == 2; }},
        {9, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowType(true) == 3; }},
        {10, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowStyle(true) == 0; }},
        {11, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowStyle(true) == 1; }},
        {12, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowStyle(true) == 2; }},
        {13, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowAngle(true) == 0; }},
        {14, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowAngle(true) == 1; }},
        {15, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowAngle(true) == 2; }},
        {16, L"arg", {}, 0, [](AcDbDatabase*) { return Read()->GetDimArrowAngle(true) == 3; }},
        {17, L"arg", {L"1.5"}, kUntouched, [](AcDbDatabase* d) { return d->dimgap() == 1.5; }},
        {18, L"arg", {L"3.5"}, kUntouched, [](AcDbDatabase* d) { return d->dimtxt() == 3.5; }},
        {19,
         L"arg",
         {L"3"},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimdec() == 3 && d->dimadec() == 3 && d->dimtdec() == 3; }},
        {20,
         L"0",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return (d->dimzin() & 8) == 0 && d->dimtzin() == d->dimzin(); }},
        {21,
         L"arg",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimexo() == 0.0 && Read()->GetDimConstExtLines(true) == 0; }},
        {22, L"arg", {L"0.75"}, kUntouched, [](AcDbDatabase* d) { return d->dimexo() == 0.75; }},
        {23, L"arg", {}, 0, [](AcDbDatabase*) { return std::wstring(Read()->GetDimPrefix(true)).empty(); }},
        {24, L"arg", {}, 0, [](AcDbDatabase*) { return std::wstring(Read()->GetDimPrefix(true)) == L"%%c"; }},
        {25,
         L"arg",
         {L"1.5"},
         0,
         [](AcDbDatabase*) {
             // The answer is kept as text and gets an "x" in front: 1.5 gives the prefix "M" and
             // the suffix "x1.5". The "%%c" that row 24 left as prefix must be gone.
             return std::wstring(Read()->GetDimPrefix(false)) == L"M" &&
                    std::wstring(Read()->GetDimSuffix(true)) == L"x1.5";
         }},
        {26,
         L"arg",
         {},
         0,
         [](AcDbDatabase*) { return std::wstring(Read()->GetDimPrefix(true)) == L"{\\Fcvdim;O} "; }},
        {27,
         L"arg",
         {},
         0,
         [](AcDbDatabase*) {
             // Row 26 left a font prefix, so an empty prefix here shows that the code clears it.
             // "%%d" is the AutoCAD text code for the degree sign.
             return std::wstring(Read()->GetDimPrefix(false)).empty() &&
                    std::wstring(Read()->GetDimSuffix(true)) == L"x45%%d";
         }},
        {28, L"arg", {L""}, 0, [](AcDbDatabase* d) { return d->dimlfac() == 1.0; }},
        {29, L"arg", {L""}, 0, [](AcDbDatabase* d) { return d->dimlfac() == 0.001; }},
        {30, L"arg", {L""}, 0, [](AcDbDatabase* d) { return d->dimlfac() == 1e-6; }},
        {31, L"arg", {L""}, 0, [](AcDbDatabase* d) { return Near(d->dimlfac(), 1 / 25.4); }},
        {32,
         L"arg",
         {L"4", L"dm", L""},
         0,
         [](AcDbDatabase* d) {
             // The typed unit is inverted: 4 gives the factor 1/4 = 0.25. The second answer
             // becomes the unit suffix, and the third prompt is passed with Enter.
             return d->dimlfac() == 0.25 && std::wstring(Read()->GetDimunitSuffix(true)) == L"dm";
         }},
        {33, L"arg", {L"2"}, 15, [](AcDbDatabase*) { return Read()->GetScale(true) == 0.5; }},
        {34, L"0", {}, kUntouched, [](AcDbDatabase* d) { return d->dimupt() && d->dimjust() == 0; }},
        {35, L"0", {}, 4, [](AcDbDatabase*) { return Read()->GetDimTextLeader(true) == 0; }},
        {36, L"arg", {}, kUntouched, [](AcDbDatabase*) { return ShortVar(L"CHAMMODE") == 1; }},
        {37, L"arg", {}, 21, [](AcDbDatabase*) { return Read()->GetTrimMode(true) == 1; }},
        {38, L"0", {}, 21, [](AcDbDatabase*) { return Read()->GetTrimMode(true) == 0; }},
        {39, L"arg", {}, 10, [](AcDbDatabase*) { return Read()->GetGroupMode(true) == 1; }},
        {40, L"2", {}, 9, [](AcDbDatabase*) { return Read()->GetGroupColor(true) == 2; }},
        {41, L"arg", {}, 11, [](AcDbDatabase*) { return Read()->GetGroupSelectAll(true) == 1; }},
        {42, L"arg", {L"3"}, kUntouched, [](AcDbDatabase*) { return RealVar(L"HPSPACE") == 3.0; }},
        {43, L"arg", {L"90"}, kUntouched, [](AcDbDatabase*) { return Near(RealVar(L"HPANG"), kPi / 2); }},
        {44, L"arg", {L"2"}, kUntouched, [](AcDbDatabase*) { return RealVar(L"HPSCALE") == 2.0; }},
        {45, L"arg", {L"ANSI37"}, kUntouched, [](AcDbDatabase*) { return TextVar(L"HPNAME") == L"ANSI37"; }},
        {46, L"DASHED", {}, kUntouched, [](AcDbDatabase* d) { return d->celtype() != d->byLayerLinetype(); }},
        {47, L"arg", {L"5"}, kUntouched, [](AcDbDatabase* d) { return d->textsize() == 5.0; }},
        {48, L"arg", {L"30"}, 0, [](AcDbDatabase*) { return Near(Read()->GetTextRotation(true), kPi / 6); }},
        {49,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_bl"; }},
        {50,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_bc"; }},
        {51,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_br"; }},
        {52, L"arg", {L"2"}, 18, [](AcDbDatabase*) { return Read()->GetSFK(true) == 2.0; }},
        {53,
         L"arg",
         {L"RahmenA3"},
         0,
         [](AcDbDatabase*) { return std::wstring(Read()->GetCandPName(true)) == L"RahmenA3"; }},
        {54,
         L"arg",
         {L"5", L"2"},
         kUntouched,
         [](AcDbDatabase*) {
             // SNAPUNIT is a point, which RealVar would reject because it accepts RTREAL only. The
             // two answers arrive as x = 5 and y = 2.
             resbuf rb{};
             return acedGetVar(L"SNAPUNIT", &rb) == RTNORM && rb.resval.rpoint[0] == 5 &&
                    rb.resval.rpoint[1] == 2;
         }},
        {55, L"0", {}, kUntouched, [](AcDbDatabase*) { return true; }},
        {56, L"arg", {}, kUntouched, [](AcDbDatabase*) { return TheAcadDb()->IsConstructionLayerCurrent(); }},
        {57, L"arg", {}, 3, [](AcDbDatabase*) { return Read()->GetDimToleranced(true) == 1; }},
        {58, L"arg", {}, 5, [](AcDbDatabase*) { return Read()->GetDimFreeText(true) == 1; }},
        {59, L"arg", {}, 17, [](AcDbDatabase*) { return Read()->GetSymbolLayerMode(true) == 1; }},
        {60,
         L"arg",
         {},
         6,
         [](AcDbDatabase*) { return Read()->GetDimType(false) == 0 && Read()->GetDimBow(true) == 1; }},
        {61,
         L"arg",
         {L"MASSE"},
         0,
         [](AcDbDatabase*) { return LayerName(Read()->GetDimLayer(true)) == L"MASSE"; }},
        {62,
         L"arg",
         {L"SCHRAFF"},
         0,
         [](AcDbDatabase*) { return LayerName(Read()->GetHatchLayer(true)) == L"SCHRAFF"; }},
        {63,
         L"arg",
         {L"TEXTE"},
         0,
         [](AcDbDatabase*) { return LayerName(Read()->GetTextLayer(true)) == L"TEXTE"; }},
        {64, L"arg", {}, 7, [](AcDbDatabase*) { return Read()->GetDivideMode(true) == 1; }},
        {65,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_tr"; }},
        {66,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_mr"; }},
        {67,
         L"arg",
         {},
         19,
         [](AcDbDatabase*) { return std::wstring(Read()->GetTextJustification(true)) == L"_br"; }},
        {68, L"0", {}, 16, [](AcDbDatabase*) { return Read()->GetScaleText(true) == 0; }},
        {69, L"arg", {L"15"}, 0, [](AcDbDatabase*) { return Near(Read()->GetTextOblique(true), kPi / 12); }},
        {70, L"arg", {L"0.8"}, 0, [](AcDbDatabase*) { return Read()->GetTextWidth(true) == 0.8; }},
        {71, L"arg", {}, 8, [](AcDbDatabase*) { return Read()->GetFilterFlag(true) == 1; }},
        {72, L"0", {}, 12, [](AcDbDatabase*) { return Read()->GetGroupRedraw(true) == 0; }},
        {73, L"arg", {L"7"}, 0, [](AcDbDatabase*) { return Read()->GetPosNr(true) == 7; }},
        {74, L"arg", {L"2"}, 0, [](AcDbDatabase*) { return Read()->GetPosIncr(true) == 2; }},
        {75, L"arg", {}, 20, [](AcDbDatabase*) { return Read()->GetTextSizeAuto(true) == 1; }},
        {77, L"arg", {}, kUntouched, [](AcDbDatabase* d) { return d->mirrtext(); }},
        {76, L"arg", {}, kUntouched, [](AcDbDatabase* d) { return !d->mirrtext(); }},
        {78, L"arg", {}, 2, [](AcDbDatabase*) { return Read()->GetCreateMarkerMode(true) == 1; }},
        {79,
         L"arg",
         {L"Standard"},
         kUntouched,
         [](AcDbDatabase*) { return TextVar(L"DIMTXSTY") == L"Standard"; }},
        {80, L"arg", {}, 1, [](AcDbDatabase*) { return Read()->GetCreateAxisMode(true) == 1; }},
        {81, L"0", {}, 14, [](AcDbDatabase*) { return Read()->GetPropMode(true) == 0; }},
        {82, L"arg", {L"11"}, 0, [](AcDbDatabase*) { return Read()->GetCoordNr(true) == 11; }},
        {83, L"arg", {L"5"}, 0, [](AcDbDatabase*) { return Read()->GetCoordIncr(true) == 5; }},
        {84,
         L"arg",
         {L"12"},
         kUntouched,
         [](AcDbDatabase*) { return TheConfigMgr()->GetCoordTableNrOfLines() == 12; }},
        {85, L"arg", {L"2.5"}, 0, [](AcDbDatabase*) { return Read()->GetBreakWidth(true) == 2.5; }},
        {86,
         L"arg",
         {L"4"},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimexo() == 4.0 && Read()->GetDimConstExtLines(true) == 1; }},
        {88, L"0", {}, 23, [](AcDbDatabase*) { return Read()->GetReplaceBlock(true) == 0; }},
        {89, L"0", {}, 25, [](AcDbDatabase*) { return Read()->GetCopyMode(true) == 0; }},
        {90, L"arg", {}, 26, [](AcDbDatabase*) { return Read()->GetAutoUCSOrig(true) == 1; }},
        {91,
         L"arg",
         {L"", L""},
         27,
         [](AcDbDatabase*) { return Near(Read()->GetAxometricView(true).x, -1.632993); }},
        {92, L"0", {}, 28, [](AcDbDatabase*) { return Read()->GetMassPropMode(true) == 2; }},
        {93, L"0", {}, 28, [](AcDbDatabase*) { return Read()->GetMassPropMode(true) == 0; }},
        {94, L"arg", {}, 28, [](AcDbDatabase*) { return Read()->GetMassPropMode(true) == 4; }},
        {95, L"arg", {}, 28, [](AcDbDatabase*) { return Read()->GetMassPropMode(true) == 12; }},
        {96, L"arg", {}, 28, [](AcDbDatabase*) { return Read()->GetMassPropMode(true) == 28; }},
        {97, L"0", {}, kUntouched, [](AcDbDatabase*) { return ShortVar(L"UCSICON") == 2; }},
        {98,
         L"arg",
         {},
         31,
         [](AcDbDatabase*) {
             // Code 98 writes two settings but reports one change code, 31, the same as codes 99
             // to 103, which set the group convert mode alone to 0 through 4.
             return Read()->GetSaveAsReleaseId(false) == 1 && Read()->GetGroupConvertMode(true) == 1;
         }},
        {99, L"arg", {}, 31, [](AcDbDatabase*) { return Read()->GetGroupConvertMode(true) == 0; }},
        {100, L"arg", {}, 31, [](AcDbDatabase*) { return Read()->GetGroupConvertMode(true) == 1; }},
        {101, L"arg", {}, 31, [](AcDbDatabase*) { return Read()->GetGroupConvertMode(true) == 2; }},
        {102, L"arg", {}, 31, [](AcDbDatabase*) { return Read()->GetGroupConvertMode(true) == 3; }},
        {103, L"arg", {}, 31, [](AcDbDatabase*) { return Read()->GetGroupConvertMode(true) == 4; }},
        {104, L"0", {}, 30, [](AcDbDatabase*) { return !Read()->GetSaveCvData(true); }},
        {105, L"N4", {}, kUntouched, [](AcDbDatabase* d) { return !d->cmlstyleID().isNull(); }},
        {106, L"arg", {}, 33, [](AcDbDatabase*) { return Read()->GetShowCvCoordinates(true) == 1; }},
        {107, L"arg", {}, 34, [](AcDbDatabase*) { return Read()->GetShowGroupNames(true) == 1; }},
        {108, L"0", {}, 35, [](AcDbDatabase*) { return Read()->GetKMD2GroupMode(true) == 0; }},
        {109,
         L"_DOT",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimblk1Name() == L"_DOT" && d->dimblk2Name() == L"_DOT"; }},
        {111, L"arg", {}, kUntouched, [](AcDbDatabase* d) { return d->dimsah(); }},
        {110,
         L"_OBLIQUE",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimblk2Name() == L"_OBLIQUE" && d->dimblk1Name() == L"_DOT"; }},
        {112, L"arg", {L"3"}, kUntouched, [](AcDbDatabase* d) { return d->dimasz() == 3.0; }},
        {113, L"0", {}, kUntouched, [](AcDbDatabase*) { return ShortVar(L"TRIMMODE") == 0; }},
        {114, L"2", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimMode(true) == 2; }},
        {115, L"1", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoParallelDimMode(true) == 1; }},
        {116, L"9", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoSymDimMode(true) == 0; }},
        {118, L"arg", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimBothAxis(true); }},
        {119, L"arg", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimRotateText(true); }},
        {120, L"arg", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimShortLines(true); }},
        {121, L"arg", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimSymHalf(true); }},
        {122, L"arg", {}, 36, [](AcDbDatabase*) { return Read()->GetAutoDimSymInside(true); }},
        {123,
         L"0",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimse1() && d->dimsd1() && !d->dimse2() && !d->dimsd2(); }},
        {124,
         L"0",
         {},
         kUntouched,
         [](AcDbDatabase* d) { return d->dimse2() && d->dimsd2() && !d->dimse1() && !d->dimsd1(); }},
        {125, L"0", {}, 37, [](AcDbDatabase*) { return Read()->GetRotateHatch(true) == 0; }},
        {126,
         L"0",
         {},
         39,
         [](AcDbDatabase*) { return !Read()->GetMTextUseNewUI(false) && !Read()->GetMTextAllowTabs(true); }},
        {127,
         L"arg",
         {},
         38,
         [](AcDbDatabase*) { return Read()->GetMTextUseNewUI(false) && Read()->GetMTextAllowTabs(true); }},
    };
    for (const Row& row : rows) {
        // Adds the code to each failure message, since all rows fail at the same source lines.
        SCOPED_TRACE(row.code);
        const AcDbObjectId line = NewLine();
        // A filled set before each row, so that finding it empty afterwards proves that this code
        // cleared it.
        ed::setPickfirst({line});
        // Comes after the line and the pick-first set are made and directly before the call, so
        // nothing else can alter the planted value.
        PlantChangeCode();
        EXPECT_EQ(Exec(row.code, row.args, row.answers), DirectAction::kDone);
        EXPECT_TRUE(ed::pickfirst().empty());
        EXPECT_EQ(ChangeCode(), row.changeCode);
        EXPECT_TRUE(row.check(db));
        // An answer left over means the code asked fewer questions than the row lists.
        EXPECT_EQ(m_input.remaining(), 0u) << "unread answers";
    }
    // No row: the set is cleared all the same, the answer is 2.
    for (int code : {117, 128, -1, 1000}) {
        // 117 is a gap inside the table, 128 lies just past its last code, -1 below its first, and
        // 1000 far outside.
        ed::setPickfirst({NewLine()});
        EXPECT_EQ(Exec(code, L"arg"), DirectAction::kNoSuchCode) << code;
        EXPECT_TRUE(ed::pickfirst().empty()) << code;
    }
}

// Each block first stores a known value and then gives an argument or answer that must, or must
// not, change it. The blocks share one database and leave their settings behind.
TEST_F(SettingsService, ArgumentRules) {
    struct Case {
        int code;
        const wchar_t* args;
        int polygonOrColor;
    };
    // Only the first character counts; "arg" means on.
    for (const Case& c : {Case{1, L"arg", 1}, Case{1, L"0", 0}, Case{1, L"07", 0}, Case{1, L"1", 1}}) {
        // The test is on the first character being '0': "07" therefore switches off like "0",
        // while "arg" and "1" switch on.
        Exec(c.code, c.args);
        EXPECT_EQ(Read()->GetPolygonType(true), c.polygonOrColor) << c.args;
    }
    // A colour choice without a row changes nothing.
    Exec(40, L"0");
    // A known code with an unusable choice is still answered with kDone; kNoSuchCode is kept for
    // codes without a row. The colour stays at the 0 stored just before.
    EXPECT_EQ(Exec(40, L"3"), DirectAction::kDone);
    EXPECT_EQ(Read()->GetGroupColor(true), 0);
    // Cancel, Enter and values outside the bound keep the setting.
    Exec(73, L"arg", {L"5"});
    // The starting value 5 is none of these answers, so a wrongly stored one would show. "^C" is
    // the cancel and the empty string is Enter.
    for (const wchar_t* answer : {L"0", L"-3", L"", L"^C"}) {
        Exec(73, L"arg", {answer});
        EXPECT_EQ(Read()->GetPosNr(true), 5) << answer;
    }
    // Code 5 turns the dimension rotated even when its prompt is cancelled.
    Exec(4, L"arg");
    // Code 4 has just set another dimension type, so the rotated type found below can only come
    // from code 5.
    Exec(5, L"arg", {L"^C"});
    EXPECT_EQ(Read()->GetDimType(true), CorvaneVars::kDimRotated);
    // Layers: "." clears the setting, an empty answer keeps it.
    Exec(61, L"arg", {L"MASSE"});
    Exec(61, L"arg", {L""});
    EXPECT_EQ(LayerName(Read()->GetDimLayer(true)), L"MASSE");
    for (int code : {61, 62, 63})
        Exec(code, L"arg", {L"."});
    // A cleared layer setting is a null id, not the id of some default layer.
    EXPECT_TRUE(Read()->GetDimLayer(false).isNull());
    EXPECT_TRUE(Read()->GetHatchLayer(false).isNull());
    EXPECT_TRUE(Read()->GetTextLayer(true).isNull());
    // A unit factor of 0 would make every dimension value infinite: kept.
    Exec(32, L"arg", {L"2", L"", L""});
    Exec(32, L"arg", {L"0", L"", L""});
    // The first call stored 1/2 = 0.5, and the 0 of the second call left it there.
    EXPECT_EQ(Db()->dimlfac(), 0.5);
    // Arrow blocks without an argument: done without resume, nothing changed.
    EXPECT_EQ(Exec(109, nullptr), DaCorvaneVar::kDoneNoResume);
    // Justification letters keep the other letter.
    Exec(65, L"arg");
    // Code 65 stored "_tr". Code 50 replaces only the horizontal letter, r by c, so the result is
    // "_tc"; in the table the same code gives "_bc", because the vertical letter was b there.
    Exec(50, L"arg");
    EXPECT_STREQ(Read()->GetTextJustification(true), L"_tc");
}

// A prompted setting refuses a value outside its range with a message and
// asks again; the cancel that follows keeps the value it had.
TEST_F(SettingsService, ValuesOutOfRangeAreRefusedAndKeepTheSetting) {
    AcDbDatabase* db = Db();
    // Known values that no case below types in, so "kept" can be told from "stored".
    db->setTextsize(2.5);
    db->setDimtxt(3.5);
    db->setDimdec(2);
    Exec(0, L"arg", {L"5"});
    // Sets the prefix "%%c" with an empty suffix, the state the two cases of code 25 must leave as
    // it is.
    Exec(24, L"arg");
    const std::wstring positive = L"Value must be positive and nonzero.";
    const std::wstring range = L"Value out of range.";
    const std::function<bool()> textsize = [db] { return db->textsize() == 2.5; };
    const std::function<bool()> scale = [] { return Read()->GetScale(true) == 5.0; };
    // Code 25 writes both prefix and suffix, so both are checked; a half-finished change would
    // show in one of them.
    const std::function<bool()> dimpost = [] {
        return std::wstring(Read()->GetDimPrefix(false)) == L"%%c" &&
               std::wstring(Read()->GetDimSuffix(true)).empty();
    };
    struct Case {
        int code;
        // A refused value brings the prompt back, so each list ends with "^C" to leave it.
        std::vector<std::wstring> answers;
        // Empty when no message is expected, as for the plain cancel; the transcript is then not
        // searched.
        std::wstring message;
        std::function<bool()> kept;
    };
    // Code 33 takes the reciprocal of the scale: its 1e-7 would give 1e7, the same value that code
    // 0 refuses when typed directly. The 31 digits for code 25 are one more than the 30 characters
    // allowed.
    const std::vector<Case> cases = {
        {47, {L"0", L"^C"}, positive, textsize},
        {47, {L"-3", L"^C"}, positive, textsize},
        {47, {L"1e308", L"^C"}, range, textsize},
        {18, {L"0", L"^C"}, positive, [db] { return db->dimtxt() == 3.5; }},
        {0, {L"0", L"^C"}, positive, scale},
        {0, {L"-2", L"^C"}, positive, scale},
        {0, {L"1e308", L"^C"}, range, scale},
        {0, {L"1e7", L"^C"}, range, scale},
        {33, {L"1e-7", L"^C"}, range, scale},
        {19, {L"9", L"^C"}, range, [db] { return db->dimdec() == 2; }},
        {19, {L"-1", L"^C"}, L"Value must be positive.", [db] { return db->dimdec() == 2; }},
        {69, {L"89", L"^C"}, range, [] { return Read()->GetTextOblique(true) == 0.0; }},
        {70, {L"0", L"^C"}, positive, [] { return Read()->GetTextWidth(true) > 0.0; }},
        {25, {L"^C"}, L"", dimpost},
        {25, {std::wstring(31, L'1'), L"^C"}, L"Bitte nicht mehr als 30 Zeichen eingeben.", dimpost},
    };
    for (const Case& c : cases) {
        // The first answer tells apart cases that share a code. It is cut to 8 characters because
        // one of them is 31 long.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.answers[0].substr(0, 8));
        // Without this, a message printed by an earlier case would satisfy the search below.
        ed::session().clearTranscript();
        Exec(c.code, L"arg", c.answers);
        EXPECT_TRUE(c.kept());
        if (!c.message.empty()) {
            EXPECT_NE(Transcript().find(c.message), std::wstring::npos) << Transcript();
        }
    }
    // After a refusal the next answer in range is taken.
    Exec(47, L"arg", {L"0", L"4"});
    // The text size was still 2.5 after all the refusals, so the 4.0 comes from the second answer
    // of this one call.
    EXPECT_EQ(db->textsize(), 4.0);
    Exec(25, L"arg", {std::wstring(31, L'1'), L"1.5"});
    EXPECT_EQ(std::wstring(Read()->GetDimSuffix(true)), L"x1.5");
}

TEST_F(SettingsService, NumericRows) {
    AcDbDatabase* db = Db();
    // Code 20: the trailing-zero bits of DIMZIN/DIMTZIN and DIMAZIN.
    db->setDimzin(12);
    // The trailing-zero bit is 8 in DIMZIN and DIMTZIN but 2 in DIMAZIN. Argument "0" clears it:
    // 12 - 8 = 4 and 3 - 2 = 1. Argument "1" sets it again, giving 12 and 3. The other bits, 4 and
    // 1, must survive both ways.
    db->setDimazin(3);
    Exec(20, L"0");
    EXPECT_EQ(db->dimzin(), 4);
    EXPECT_EQ(db->dimtzin(), 4);
    EXPECT_EQ(db->dimazin(), 1);
    Exec(20, L"1");
    EXPECT_EQ(db->dimzin(), 12);
    EXPECT_EQ(db->dimtzin(), 12);
    EXPECT_EQ(db->dimazin(), 3);

    // Code 34: "1" and "0" both justify 0, only "0" puts the text above.
    struct Just {
        const wchar_t* args;
        bool upt;
        int just;
    };
    // From "1" to "5" the stored value is the number less one: "2" gives 1 and "5" gives 4. "6"
    // lies outside and falls back to 0. As "0" runs before "2", the later cases also show that
    // DIMUPT is switched off again.
    for (const Just& j : {Just{L"1", false, 0}, Just{L"0", true, 0}, Just{L"2", false, 1},
                          Just{L"5", false, 4}, Just{L"6", false, 0}}) {
        Exec(34, j.args);
        EXPECT_EQ(db->dimupt(), j.upt) << j.args;
        EXPECT_EQ(db->dimjust(), j.just) << j.args;
    }

    // Code 52: -2 stores 1.0 and is the next default; Enter stores the default again.
    auto* service = static_cast<DaCorvaneVar*>(Service());
    Exec(52, L"arg", {L"2.5"});
    EXPECT_EQ(Read()->GetSFK(true), 2.5);
    // Enter takes the default, which the previous answer has set to 2.5.
    Exec(52, L"arg", {L""});
    EXPECT_EQ(Read()->GetSFK(true), 2.5);
    Exec(52, L"arg", {L"-2"});
    EXPECT_EQ(Read()->GetSFK(true), 1.0);
    EXPECT_EQ(service->SfkDefault(), 1.0);
    Exec(52, L"arg", {L"4"});
    // A cancel does not keep the 4 just stored: the setting goes to 1.0, while the remembered
    // default stays 4.0. Setting and default are therefore two values that can differ.
    Exec(52, L"arg", {L"^C"});
    EXPECT_EQ(Read()->GetSFK(true), 1.0);
    EXPECT_EQ(service->SfkDefault(), 4.0);
    Exec(52, L"0");
    EXPECT_EQ(Read()->GetSFK(true), 1.0);
    // The prompt shows the remembered default with six decimals.
    EXPECT_NE(Transcript().find(L"<4.000000>"), std::wstring::npos);

    // Code 91: the axonometric view direction; a sum of 90 or more alerts.
    struct Axo {
        const wchar_t* first;
        const wchar_t* second;
        AcGeVector3d view;
    };
    // In both rows z divided by the vector's length is sqrt(tan a * tan b). For 45 and 30 that is
    // sqrt(0.57735) = 0.7598, or 2.511852 / 3.30578. Two empty answers give the view of 30 and 30,
    // where the ratio is 0.57735.
    for (const Axo& a : {Axo{L"", L"", {-1.632993, -1.632993, 1.632993}},
                         Axo{L"45", L"30", {-1.300230, -1.711199, 2.511852}}}) {
        Exec(91, L"arg", {a.first, a.second});
        const AcGeVector3d v = Read()->GetAxometricView(true);
        EXPECT_NEAR(v.x, a.view.x, 1e-6);
        EXPECT_NEAR(v.y, a.view.y, 1e-6);
        EXPECT_NEAR(v.z, a.view.z, 1e-6);
    }
    // 60 + 40 = 100 is over the limit. The product of the tangents is about 1.45, and no direction
    // can have a ratio above 1, so the z of the 45 and 30 view must remain.
    Exec(91, L"arg", {L"60", L"40"});
    EXPECT_NEAR(Read()->GetAxometricView(true).z, 2.511852, 1e-6);
    EXPECT_NE(Transcript().find(L"Die Summe der beiden Achswinkel"), std::wstring::npos);

    // Code 105: style alone from cvmline.mln; a style with count loads its
    // linetypes first; a missing file changes nothing.
    Exec(105, L"N4");
    const AcDbObjectId n4 = db->cmlstyleID();
    EXPECT_FALSE(n4.isNull());
    // The state before the next call: loading a style alone brings in no linetypes, so DOUBLE-1
    // can only come from the argument with a count.
    EXPECT_FALSE(HasLinetype(L"DOUBLE-1"));
    // File, style and count in one argument: the style DOUBLE from lines.mln, after DOUBLE-1 and
    // DOUBLE-2 from lines.lin.
    Exec(105, L"lines:DOUBLE|2");
    EXPECT_NE(db->cmlstyleID(), n4);
    EXPECT_FALSE(db->cmlstyleID().isNull());
    EXPECT_TRUE(HasLinetype(L"DOUBLE-1"));
    EXPECT_TRUE(HasLinetype(L"DOUBLE-2"));
    const AcDbObjectId dbl = db->cmlstyleID();
    // A wild count ends at the first linetype the file lacks.
    Exec(105, L"lines:DOUBLE|2000000000");
    EXPECT_EQ(db->cmlstyleID(), dbl);
    EXPECT_FALSE(HasLinetype(L"DOUBLE-3"));
    Exec(105, L"missing:NONE");
    EXPECT_EQ(db->cmlstyleID(), dbl);
    Exec(105, L"0");
    // Neither the missing file nor the argument "0" resets the current style.
    EXPECT_EQ(db->cmlstyleID(), dbl);
}

TEST_F(SettingsService, SelectModeTakesAndGivesBackThePickFirstSet) {
    const AcDbObjectId a = NewLine();
    const AcDbObjectId b = NewLine();
    const AcDbObjectId tmp = NewLine();
    // Starts from off, so that the first call really switches the mode on.
    TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(0, true);
    ed::setPickfirst({a, b});
    // On: the pick-first set (outside the actual group too) joins the work list.
    EXPECT_EQ(Exec(87, L"arg"), DirectAction::kDone);
    EXPECT_EQ(Read()->GetSelectMode(true), 1);
    EXPECT_TRUE(TheAcadDb()->IsInWorkList(a));
    EXPECT_TRUE(TheAcadDb()->IsInWorkList(b));
    // Already on: nothing.
    ed::setPickfirst({tmp});
    EXPECT_EQ(Exec(87, L"arg"), DirectAction::kDone);
    // The work list is filled only at the change from off to on; a second "on" does not add the
    // new pick-first set.
    EXPECT_FALSE(TheAcadDb()->IsInWorkList(tmp));
    // Off: the work list without temporary entities becomes the pick-first
    // set; only the temporary entities stay listed; no resume.
    AcDbObjectIdArray extra;
    extra.append(tmp);
    // The line must be both temporary and in the work list; with one of the two missing, the
    // checks on tmp after switching off would prove nothing.
    TheAcadDb()->AddToTmpEntities(tmp);
    TheAcadDb()->AddToWorkList(&extra);
    EXPECT_EQ(Exec(87, L"0"), DaCorvaneVar::kDoneNoResume);
    EXPECT_EQ(Read()->GetSelectMode(true), 0);
    // Compared as a vector, so the order counts too: a before b, and tmp left out.
    EXPECT_EQ(ed::pickfirst(), (std::vector<AcDbObjectId>{a, b}));
    EXPECT_FALSE(TheAcadDb()->IsInWorkList(a));
    EXPECT_TRUE(TheAcadDb()->IsInWorkList(tmp));
    // Off while off: nothing, result 0.
    EXPECT_EQ(Exec(87, L"0"), DirectAction::kDone);
}

// The remembered chart after the request: it comes back at its first state
// (group mode on has also reset it); select mode off does not resume it.
TEST_F(SettingsService, GroupModeResetsTheRememberedChart) {
    enginetest::CallLog log; // outlives the chart, which the test drops
    struct Case {
        int code;
        const wchar_t* args;
        // The log records the chart's calls in order, so its first entry shows the state in which
        // the chart came back.
        const char* first; // first call of the chart after the request
    };
    // Group mode on, group mode off and an unrelated setting must all bring the chart back at its
    // start.
    for (const Case& c :
         {Case{39, L"1", "s0.begin"}, Case{39, L"0", "s0.begin"}, Case{1, L"1", "s0.begin"}}) {
        SCOPED_TRACE(c.code);
        Dispatcher()->RunChart(enginetest::MakeChart(&log, 1, {{-1}, {-1}}, {{1, 2, 2}, {2}}));
        // The chart has to be waiting in state 1 here. If it were still in state 0, an "s0.begin"
        // below would not show a restart.
        ASSERT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 1);
        // Drops the calls of the first run, which would otherwise be at the front of the log.
        log.calls.clear();
        Dispatcher()->Dispatch(1006, c.code, c.args);
        // Must stop the test when it fails, because front() on an empty log is undefined.
        ASSERT_FALSE(log.calls.empty());
        EXPECT_EQ(log.calls.front(), c.first);
        // Each case starts with a new chart; the old one must not be resumed by the next request.
        Dispatcher()->DropRepeatChart();
    }
    CloseTheCorvaneVars();
    // Select mode has to be on, since switching it off while it is off returns kDone, not
    // kDoneNoResume, and so would not test the missing resume.
    TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(1, true);
    Dispatcher()->RunChart(enginetest::MakeChart(&log, 1, {{-1}, {-1}}, {{1, 2, 2}, {2}}));
    log.calls.clear();
    Dispatcher()->Dispatch(1006, 87, L"0");
    EXPECT_TRUE(log.calls.empty());
    // The chart holds a pointer to the local log, so it is dropped before the test returns.
    Dispatcher()->DropRepeatChart();
}

TEST_F(SettingsService, TemporaryInstanceAsksNumbersWithoutDispatcher) {
    // An instance on the stack that the dispatcher knows nothing of; it must still prompt and
    // store by itself.
    DaCorvaneVar temporary;
    m_input.push(L"9");
    EXPECT_EQ(temporary.Execute(82, nullptr), DirectAction::kDone);
    CloseTheCorvaneVars();
    EXPECT_EQ(Read()->GetCoordNr(true), 9);
    // A null argument counts as "on" for a switch such as this one. Compare code 109, which needs
    // a block name and changes nothing without it.
    EXPECT_EQ(temporary.Execute(39, nullptr), DirectAction::kDone);
    CloseTheCorvaneVars();
    EXPECT_EQ(Read()->GetGroupMode(true), 1);
}

// Goes in by the CV command with the request number, the code and the argument as typed answers,
// so the whole way from the command line to the service is covered.
TEST_F(SettingsService, CvRequestReachesTheService) {
    Run(L"CV", {L"1006", L"1", L"arg"});
    EXPECT_EQ(Read()->GetPolygonType(true), 1);
    Run(L"CV", {L"1006", L"117", L"arg"});
    // Exactly one message: code 117 has no row and is reported, while code 1 before it was carried
    // out silently.
    EXPECT_EQ(Count(L"Not implemented yet"), 1);
}

} // namespace
