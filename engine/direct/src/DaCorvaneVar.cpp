/*
 * Carries out one numbered drafting setting per call. Execute handles code 87 itself, clears the
 * pick-first set for the others, refuses codes outside the table and passes the rest to the switch
 * in RunRow. A row either stores the switch or digit in the argument text, or prompts with the
 * current value as default through the Ask helpers. Values go to the settings object from Vars(),
 * the drawing database or system variables. Accessors of the settings object get false as last
 * argument while another access follows and true on the last; paths without that final true call
 * CloseTheCorvaneVars.
 */
#include "DaCorvaneVar.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace {

using AcGe::kPi;
constexpr double kToRadians = kPi / 180.0;

// The message numbers of the prompts and alerts.
enum Msg {
    // DrafterText fetches the wording by these values, so changing a number changes the text
    // shown. The yes and no texts also serve as the keywords the user can answer with in
    // UnitFactor.
    kMsgYes = 32,
    kMsgNo = 33,
    kMsgDimAngle = 71,
    kMsgDimGap = 72,
    kMsgDimText = 73,
    kMsgDimDecimals = 74,
    kMsgExtOffset = 75,
    kMsgThreadSuffix = 76,
    kMsgUnitFactor = 77,
    kMsgScale = 78,
    kMsgScaleInverse = 79,
    kMsgHatchSpace = 132,
    kMsgHatchAngle = 133,
    kMsgHatchScale = 134,
    kMsgHatchName = 135,
    kMsgTextSize = 145,
    kMsgTextRotation = 146,
    kMsgSfk = 150,
    kMsgCandPName = 159,
    kMsgSnapX = 160,
    kMsgSnapY = 161,
    kMsgDimLayer = 182,
    kMsgHatchLayer = 183,
    kMsgTextLayer = 184,
    kMsgLayerHint = 185,
    kMsgTextOblique = 199,
    kMsgTextWidth = 200,
    kMsgUpdateDims = 204,
    kMsgPosNr = 225,
    kMsgPosIncr = 226,
    kMsgDimTextStyle = 231,
    kMsgCoordNr = 251,
    kMsgCoordIncr = 252,
    kMsgCoordLines = 264,
    kMsgBreakWidth = 267,
    kMsgConstExtOffset = 274,
    kMsgAxoFirst = 297,
    kMsgAxoSecond = 298,
    kMsgAxoTooLarge = 299,
    kMsgArrowSize = 332,
    kMsgUnitSuffix = 345,
};

// The settings object open for write; the document's record may still hold
// it open for read from an earlier getter.
CorvaneVars* Vars() {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    if (!vars->isWriteEnabled()) vars->upgradeOpen();
    return vars;
}

// Null when there is no AcadDb object, so callers test the result before they touch a dimension
// variable.
AcDbDatabase* Db() {
    AcadDb* acadDb = TheAcadDb();
    return acadDb ? acadDb->GetAcDbDatabase() : nullptr;
}

// "0" as first character is off; anything else (the placeholder "arg" too) on.
bool Toggle(const wchar_t* args) {
    // Only the first character counts and a null argument is on, so nullptr, "1" and "arg" all
    // give true while "0" gives false.
    return !(args && args[0] == L'0');
}

// A null argument yields the terminator, which matches no digit, so callers can compare the result
// without a null test of their own.
wchar_t First(const wchar_t* args) {
    return args ? args[0] : L'\0';
}

// Init flags of the prompts: any number, not negative, greater than 0.
constexpr int kAnyValue = 0;
// Zero passes here and negative numbers do not, which suits offsets and arrow sizes.
constexpr int kNotNegative = RSG_NONEG;
// Refuses 0 as well as negative numbers. Enter still gets through, because no flag forbids an
// empty answer, and the callers take it as keeping the current value.
constexpr int kPositive = RSG_NOZERO | RSG_NONEG;

// The host's range of the decimal places of dimensions.
constexpr int kMaxDecimals = 8;

// Asks a real with the current value as default; true when a value was
// entered (RTNORM), which is then in `value`. The host refuses what the init
// flags exclude and asks again; a value outside [low, high] is refused here
// with the host's words and asked again, so a setting never takes it. Enter,
// cancel or an input error leave `value` as it was.
// The input function's result: RTNORM (the value is in `value`), RTNONE for
// Enter, anything else for a cancel or an input error.
int AskRealResult(int msg, double& value, const wchar_t* lead = L"\n", int initFlags = kAnyValue,
                  double low = -kMaxDrawingValue, double high = kMaxDrawingValue) {
    // The default is built into the prompt once, before the loop, so a refused answer is asked
    // again with the same default.
    const std::wstring prompt = lead + DrafterText(msg) + L" <" + ShortNumber(value) + L">: ";
    while (true) {
        // The init flags hold for the next input call only, so they are set again on each pass;
        // set once before the loop, they would be gone after a value out of range.
        acedInitGet(initFlags, nullptr);
        ads_real entered = 0.0;
        const int rc = NotePrompt(acedGetReal(prompt.c_str(), &entered));
        if (rc != RTNORM) return rc;
        // Both limits are allowed values. With 0.5 and 10 as limits, 10 is taken, while 10.1 is
        // reported and asked again.
        if (entered >= low && entered <= high) {
            value = entered;
            return RTNORM;
        }
        ReportValueOutOfRange();
    }
}

bool AskReal(int msg, double& value, const wchar_t* lead = L"\n", int initFlags = kAnyValue,
             double low = -kMaxDrawingValue, double high = kMaxDrawingValue) {
    return AskRealResult(msg, value, lead, initFlags, low, high) == RTNORM;
}

// Prompts in degrees but takes and returns radians; the limits are in degrees. A stored pi/2 is
// offered as 90, and an answer of 45 comes back as about 0.785. Without an answer `radians` is not
// rewritten, so it picks up no rounding from the conversion there and back.
bool AskAngle(int msg, double& radians, double lowDegrees = -kMaxDrawingValue,
              double highDegrees = kMaxDrawingValue) {
    double degrees = radians / kToRadians;
    if (!AskReal(msg, degrees, L"\n", kAnyValue, lowDegrees, highDegrees)) return false;
    radians = degrees * kToRadians;
    return true;
}

bool AskPositiveReal(int msg, double& value) {
    return AskReal(msg, value, L"\n", kPositive);
}

// Works like AskRealResult, but merges Enter, cancel and input errors into false. The default
// limits span a 16-bit integer; a row with a narrower range passes its own, as the decimal places
// do with 0 to 8.
bool AskInt(int msg, int& value, int initFlags = kAnyValue, int low = -32768, int high = 32767) {
    wchar_t def[32];
    std::swprintf(def, 32, L"%d", value);
    const std::wstring prompt = L"\n" + DrafterText(msg) + L" <" + def + L">: ";
    while (true) {
        acedInitGet(initFlags, nullptr);
        int entered = 0;
        if (NotePrompt(acedGetInt(prompt.c_str(), &entered)) != RTNORM) return false;
        if (entered >= low && entered <= high) {
            value = entered;
            return true;
        }
        ReportValueOutOfRange();
    }
}

bool AskPositiveInt(int msg, int& value) {
    return AskInt(msg, value, kPositive);
}

// A text of up to `maxLen` characters; false on cancel or an input error.
// A longer answer is refused with the words of the dialogs' length check and
// asked again.
bool AskText(int cronly, const std::wstring& prompt, std::size_t maxLen, std::wstring& text) {
    while (true) {
        // One character more than the limit, for the terminator. Assigning from c_str() below then
        // cuts the text at that terminator instead of keeping the padding.
        std::wstring buf(maxLen + 1, L'\0');
        const int rc = NotePrompt(acedGetString(cronly, prompt.c_str(), buf.data(), buf.size()));
        if (rc == RTNORM) {
            text = buf.c_str();
            return true;
        }
        // Only a too long answer goes round again. An empty answer has already returned true with
        // an empty text, so callers that need a name must test for that.
        if (rc != RTINPUTTRUNCATED) return false;
        acutPrintf(L"\nBitte nicht mehr als %d Zeichen eingeben.", static_cast<int>(maxLen));
    }
}

// A name of up to `maxLen` characters; false on cancel, error or an empty answer.
bool AskName(int msg, const std::wstring& current, std::size_t maxLen, std::wstring& name) {
    const std::wstring prompt = L"\n" + DrafterText(msg) + L" <" + current + L">: ";
    // The 0 makes a blank end the input, so names asked here cannot contain one. Enter gives an
    // empty text and hence false, which is how the current name shown in the prompt is kept.
    return AskText(0, prompt, maxLen, name) && !name.empty();
}

// Besides the return value, callers check `restype` before they read the union in `resval`, since
// only the matching member holds the value.
bool GetVar(const wchar_t* name, resbuf& rb) {
    rb.rbnext = nullptr;
    rb.restype = RTNONE;
    return acedGetVar(name, &rb) == RTNORM;
}

// A system variable asked as a real (angles in degrees, stored in radians).
void AskRealVar(const wchar_t* name, int msg, bool angle, int initFlags = kAnyValue) {
    double value = RealVar(name, 0.0);
    if (angle ? AskAngle(msg, value) : AskReal(msg, value, L"\n", initFlags)) SetRealVar(name, value);
}

void AskTextVar(const wchar_t* name, int msg) {
    std::wstring value;
    if (AskName(msg, TextVar(name), 63, value)) SetTextVar(name, value.c_str());
}

// Replaces letter `at` (1 vertical, 2 horizontal) of the justification text.
void SetJustificationLetter(int at, wchar_t letter) {
    const ACHAR* current = Vars()->GetTextJustification(false);
    if (!current || std::wcslen(current) < 3) {
        // The getter above was called with false and no setter with true follows on this path, so
        // the settings object is closed here.
        CloseTheCorvaneVars();
        return;
    }
    std::wstring text(current, 3);
    text[at] = letter;
    Vars()->SetTextJustification(text.c_str(), true);
}

// Stores both parts before the dimension update runs, so that it finds the new pair and not a new
// prefix with the old suffix.
void SetPrefixSuffix(const wchar_t* prefix, const std::wstring& suffix) {
    Vars()->SetDimPrefix(prefix, false);
    Vars()->SetDimSuffix(suffix.c_str(), true);
    if (AcadDb* acadDb = TheAcadDb()) acadDb->UpdateDimPrefixSuffix();
}

// Called after an arrow setting is stored, to carry the new type, style or angle over to the
// dimension arrows.
void UpdateArrows() {
    if (AcadDb* acadDb = TheAcadDb()) acadDb->UpdateDimArrow();
}

// Codes 20: trailing-zero suppression of linear and angular dimensions.
void TrailingZeros(bool on) {
    AcDbDatabase* db = Db();
    if (!db) return;
    int zin = db->dimzin();
    int azin = db->dimazin();
    if (!on) {
        // In DIMZIN the 8 stands for trailing zeros, so & 7 drops it and keeps the settings below:
        // 12 becomes 4 and leading zeros stay suppressed. DIMAZIN uses 2 for the same purpose, so
        // 3 becomes 1.
        if (zin & 8) zin &= 7;
        if (azin & 2) azin &= 1;
    } else {
        zin |= 8;
        azin |= 2;
    }
    db->setDimzin(zin);
    // Tolerances get the same value as the main dimension text, so both show their zeros alike.
    db->setDimtzin(zin);
    db->setDimazin(azin);
}

// Code 34: text above the line and its justification.
void TextPosition(wchar_t first) {
    AcDbDatabase* db = Db();
    if (!db) return;
    // Only "0" hands the text position to the user's cursor. In the other cases the digits 2 to 5
    // become justification 1 to 4, and anything else, a null argument included, gives 0, which is
    // centred.
    db->setDimupt(first == L'0');
    int just = 0;
    if (first >= L'2' && first <= L'5') just = first - L'1';
    db->setDimjust(just);
}

// Code 46: the linetype of that name, loaded when missing, becomes current.
void CurrentLinetype(const wchar_t* args) {
    if (!args || First(args) == L'0') return;
    AcadDb* acadDb = TheAcadDb();
    AcDbDatabase* db = Db();
    if (!acadDb || !db) return;
    // Names beginning with CV_ come from the application's own linetype file, all others from the
    // standard one.
    const wchar_t* file = std::wcsncmp(args, L"CV_", 3) == 0 ? L"corvane.lin" : L"acad.lin";
    AcDbObjectId id;
    acadDb->CreateLinetype(args, file, id);
    // The current linetype changes only if CreateLinetype delivered an id; otherwise the old one
    // stays current.
    if (!id.isNull()) db->setCeltype(id);
}

// Code 54: the snap spacing, X then Y.
void SnapSpacing() {
    resbuf rb{};
    if (!GetVar(L"snapunit", rb) || rb.restype != RTPOINT) return;
    double x = rb.resval.rpoint[X];
    double y = rb.resval.rpoint[Y];
    // The results are not needed: without an answer x or y keeps the value read from the variable.
    // Cancelling one prompt therefore still lets the other value through, and the point is written
    // back in either case.
    AskReal(kMsgSnapX, x, L"\n", kPositive);
    AskReal(kMsgSnapY, y, L"", kPositive);
    rb.resval.rpoint[X] = x;
    rb.resval.rpoint[Y] = y;
    acedSetVar(L"snapunit", &rb);
}

// Codes 61 to 63: the layer of dimensions, hatches or texts.
void SettingLayer(int code) {
    const int msg = code == 61 ? kMsgDimLayer : code == 62 ? kMsgHatchLayer : kMsgTextLayer;
    CorvaneVars* vars = Vars();
    const AcDbObjectId current = code == 61   ? vars->GetDimLayer(true)
                                 : code == 62 ? vars->GetHatchLayer(true)
                                              : vars->GetTextLayer(true);
    std::wstring currentName;
    AcDbLayerTableRecord* layer = nullptr;
    if (!current.isNull() && acdbOpenObject(layer, current, AcDb::kForRead) == Acad::eOk) {
        const ACHAR* name = nullptr;
        // The name pointer belongs to the open layer record, so the text is copied before the
        // record is closed. Without a layer the prompt shows an empty default.
        if (layer->getName(name) == Acad::eOk && name) currentName = name;
        layer->close();
    }
    const std::wstring prompt =
        L"\n" + DrafterText(msg) + L" " + DrafterText(kMsgLayerHint) + L" <" + currentName + L">: ";
    std::wstring text;
    // The 1 lets the answer contain blanks, as layer names may. An empty answer keeps the present
    // layer.
    if (!AskText(1, prompt, 131, text) || text.empty()) return;
    const wchar_t* answer = text.c_str();
    AcDbObjectId id;
    // An answer starting with a point skips the layer creation and leaves `id` null, and that null
    // id is then stored as the setting. Any other answer must lead to a valid layer id, or nothing
    // is stored.
    if (answer[0] != L'.') {
        AcadDb* acadDb = TheAcadDb();
        if (!acadDb) return;
        acadDb->CreateLayer(answer, id);
        if (id.isNull()) return;
    }
    if (code == 61)
        Vars()->SetDimLayer(id, true);
    else if (code == 62)
        Vars()->SetHatchLayer(id, true);
    else
        Vars()->SetTextLayer(id, true);
}

// Code 91: the view direction of an axonometry from its two axis angles.
void AxonometricView() {
    double first = 30.0;
    double second = 30.0;
    AskReal(kMsgAxoFirst, first, L"\n", RSG_NOZERO | RSG_NONEG);
    AskReal(kMsgAxoSecond, second, L"\n", RSG_NOZERO | RSG_NONEG);
    // The two axis angles and the remaining angle g add up to 90 degrees, so the first two must
    // stay below that. 30 and 30 leave 30 for g; 45 and 45 would leave nothing and are refused.
    if (first + second >= 90.0) {
        acedAlert(DrafterText(kMsgAxoTooLarge).c_str());
        return;
    }
    const double a = std::fabs(first) * kToRadians;
    const double b = std::fabs(second) * kToRadians;
    const double g = std::fabs(kPi / 2 - a - b);
    // Equals the square root of 1 - tan(u) * tan(v). For three angles that add up to 90 degrees
    // the pairwise tangent products sum to 1, so no product exceeds 1 and the arcsine is defined.
    auto c = [](double u, double v) { return std::cos(std::asin(std::sqrt(std::tan(u) * std::tan(v)))); };
    auto divisor = [](double angle) {
        const double s = std::sin(angle);
        return s == 0.0 ? 1.0 : s;
    };
    // Each component uses the two angles other than its divisor's. With 30 and 30 every product is
    // 1/3, the cosine about 0.816 and the sine 0.5, which gives about (-1.633, -1.633, 1.633), the
    // isometric direction.
    const AcGeVector3d view(-c(b, g) / divisor(a), -c(a, g) / divisor(b), c(a, b) / divisor(g));
    Vars()->SetAxometricView(view, true);
}

// Code 105: file ":" style "|" count; the file part and the count optional.
void MultilineStyle(const wchar_t* args) {
    if (!args || First(args) == L'0') return;
    AcadDb* acadDb = TheAcadDb();
    AcDbDatabase* db = Db();
    if (!acadDb || !db) return;
    std::wstring text = args;
    std::wstring file = L"cvmline";
    int count = 0;
    // The count is cut off first, then the file part. "walls:BRICK|3" gives count 3, file "walls"
    // and style "BRICK"; plain "BRICK" gives count 0, the file "cvmline" and no linetypes to load.
    const std::size_t bar = text.find(L'|');
    if (bar != std::wstring::npos) {
        count = static_cast<int>(std::wcstol(text.c_str() + bar + 1, nullptr, 10));
        text.erase(bar);
    }
    const std::size_t colon = text.find(L':');
    if (colon != std::wstring::npos) {
        file = text.substr(0, colon);
        text.erase(0, colon + 1);
    }
    const std::wstring& style = text;
    // The style's linetypes are numbered from 1 without gaps: the first one
    // the file lacks ends the loop, so a wild count cannot keep it going.
    for (int i = 1; i <= count; ++i) {
        // For style BRICK these are BRICK-1, BRICK-2 and so on, taken from the .lin file with the
        // same base name as the .mln file. They are loaded before the style is created, so that
        // they are in the drawing by then.
        const std::wstring linetype = style + L"-" + std::to_wstring(i);
        AcDbObjectId ltId;
        if (acadDb->CreateLinetype(linetype.c_str(), (file + L".lin").c_str(), ltId) != Acad::eOk ||
            ltId.isNull())
            break;
    }
    AcDbObjectId id;
    acadDb->CreateMLineStyle(style.c_str(), (file + L".mln").c_str(), id);
    if (!id.isNull()) db->setCmlstyleID(id);
}

// Codes 109 and 110: the arrow blocks of dimensions and leaders.
void ArrowBlock(int code, const wchar_t* name) {
    AcDbDatabase* db = Db();
    if (!db) return;
    // With DIMSAH off both ends share one arrow, so either code sets every block name, the
    // leader's included. With it on, 109 sets the first end and the leader, and 110 only the
    // second end.
    if (!db->dimsah()) {
        db->setDimblk(name);
        db->setDimblk1(name);
        db->setDimblk2(name);
        db->setDimldrblk(name);
    } else if (code == 109) {
        db->setDimblk1(name);
        db->setDimldrblk(name);
    } else {
        db->setDimblk2(name);
    }
}

// Codes 123 and 124: suppress the extension and dimension line of one side.
void SuppressSide(int code, bool keepOther) {
    AcDbDatabase* db = Db();
    if (!db) return;
    const bool firstSide = code == 123;
    // `on` means suppressed here: the extension line and the dimension line of a side are switched
    // together.
    auto set = [&](bool side1, bool on) {
        if (side1) {
            db->setDimse1(on);
            db->setDimsd1(on);
        } else {
            db->setDimse2(on);
            db->setDimsd2(on);
        }
    };
    // An argument of "0" hides the side named by the code and shows the other, so these rows never
    // leave both sides hidden. Any other argument shows the named side again and does not touch
    // the other.
    if (!keepOther) {
        set(firstSide, true);
        set(!firstSide, false);
    } else {
        set(firstSide, false);
    }
}

} // namespace

int DaCorvaneVar::Execute(int code, const wchar_t* args) {
    // The select mode takes the pick-first set over, so it must still be there.
    if (code == 87) return SelectMode(args);
    // Empties the pick-first set, so that entities selected beforehand do not feed into what the
    // row does.
    acedSSSetFirst(nullptr, nullptr);
    // The cast turns a negative code into a very large number, so one comparison covers both ends:
    // -1 becomes more than 4 billion and is refused like 128.
    if (static_cast<unsigned>(code) > 127u || code == 117) return kNoSuchCode;
    return RunRow(code, args);
}

// Moves entities between the pick-first set and the work list. Switching on fills the work list
// from the picked entities; switching off puts the list back as the pick-first set. The stored
// mode guards both directions, so a repeated on or off does nothing.
int DaCorvaneVar::SelectMode(const wchar_t* args) {
    AcadDb* acadDb = TheAcadDb();
    if (!acadDb) return kDone;
    const Adesk::Int16 mode = Vars()->GetSelectMode(true);
    if (Toggle(args)) {
        if (mode != 0) return kDone;
        SelectionSet picked;
        picked.SetGroupSelectAll(1);
        picked.SelectPickfirstSet();
        acadDb->AddToWorkList(picked.GetEntities());
        Vars()->SetSelectMode(1, true);
        return kDone;
    }
    if (mode != 1) return kDone;
    AcDbObjectIdArray keep;
    // Works on a copy, because temporary entities are taken out of it below while the work list
    // itself stays whole until ClearWorkList.
    if (AcDbObjectIdArray* list = acadDb->GetWorkListEntities()) keep = *list;
    AcDbObjectIdArray tmp;
    acadDb->GetTmpEntities(tmp);
    // Runs backwards because removeAt moves the later entries down; a forward loop would skip the
    // entry after each removed one.
    for (int i = keep.length() - 1; i >= 0; --i) {
        if (tmp.contains(keep[i])) keep.removeAt(i);
    }
    SelectionSet pickFirst;
    pickFirst.AddToPickfirstSet(keep, 0, 1);
    acadDb->ClearWorkList(true);
    Vars()->SetSelectMode(0, true);
    return kDoneNoResume;
}

// Codes 28 to 32: the unit factor of dimension values and its suffix, then
// whether the existing dimensions follow.
void DaCorvaneVar::UnitFactor(int code) {
    AcDbDatabase* db = Db();
    AcadDb* acadDb = TheAcadDb();
    if (!db || !acadDb) return;
    const std::wstring keywords = DrafterText(kMsgYes) + L" " + DrafterText(kMsgNo);
    // The question; false when it is cancelled or fails, else `follow` says
    // whether the answer was yes (Enter counts as no).
    auto askFollow = [&](bool& follow) {
        acedInitGet(0, keywords.c_str());
        ACHAR answer[20] = {};
        const int rc = NotePrompt(acedGetKword(DrafterText(kMsgUpdateDims).c_str(), answer));
        if (rc != RTNORM && rc != RTNONE) return false;
        // Enter returns RTNONE and leaves `follow` false, so existing dimensions change only on an
        // explicit yes.
        follow = rc == RTNORM && DrafterText(kMsgYes) == answer;
        return true;
    };
    bool follow = false;
    if (code != 32) {
        // A fixed factor is stored before the question; a cancel there only
        // leaves the existing dimensions as they are.
        Vars()->SetDimunitSuffix(L"", true);
        // Code 28 keeps factor 1. The others divide the measured value: 29 by 1000, 30 by a
        // million and 31 by 25.4, so 50.8 mm reads as 2 inches.
        double factor = 1.0;
        if (code == 29) factor = 0.001;
        if (code == 30) factor = 1e-6;
        if (code == 31) factor = 1.0 / 25.4;
        db->setDimlfac(factor);
        acadDb->UpdateDimPrefixSuffix();
        if (askFollow(follow) && follow) acadDb->UpdateDimsUnitfac(factor);
        return;
    }
    // A factor of one's own: nothing changes before the last answer, so a
    // cancel or an input error at any of the three prompts keeps factor,
    // suffix and dimensions as they were.
    double factor = db->dimlfac();
    // The prompt shows the divisor, not the stored factor: 0.001 is offered as 1000, and an answer
    // of 100 stores 0.01. A stored factor of 0 has no inverse, so 1 is offered instead.
    double entered = factor != 0.0 ? 1.0 / factor : 1.0;
    // 1 / 0 would make every dimension value infinite: such an answer
    // keeps the factor.
    const int rc = AskRealResult(kMsgUnitFactor, entered, L"\n", kPositive);
    // Enter goes on to the suffix with the old factor; only a cancel or an error ends the row.
    if (rc != RTNORM && rc != RTNONE) return;
    if (rc == RTNORM) factor = 1.0 / entered;
    const std::wstring prompt = L"\n" + DrafterText(kMsgUnitSuffix) + L" ";
    std::wstring suffix;
    if (!AskText(0, prompt, 131, suffix)) return;
    if (!askFollow(follow)) return;
    Vars()->SetDimunitSuffix(suffix.c_str(), true);
    db->setDimlfac(factor);
    acadDb->UpdateDimPrefixSuffix();
    if (follow) acadDb->UpdateDimsUnitfac(factor);
}

// Code 52: the scale factor of symbols, its last value the next default.
void DaCorvaneVar::ScaleFactor(const wchar_t* args) {
    if (First(args) == L'0') {
        // Switching off stores 1.0 but leaves m_sfkDefault alone, so the next prompt still offers
        // the last value entered. A cancel further down does the same.
        Vars()->SetSFK(1.0, true);
        return;
    }
    const std::wstring prompt = L"\n" + DrafterText(kMsgSfk) + L" <" + ShortNumber(m_sfkDefault) + L">: ";
    acedInitGet(0, nullptr);
    ads_real entered = 0.0;
    const int rc = NotePrompt(acedGetReal(prompt.c_str(), &entered));
    if (rc == RTCAN) {
        Vars()->SetSFK(1.0, true);
        return;
    }
    if (rc == RTNORM) m_sfkDefault = entered;
    // Catches 0 and negative answers, which the prompt lets through, and being written as a
    // negation it catches NaN too. After Enter the remembered value is stored again.
    if (!(m_sfkDefault > 0.0)) m_sfkDefault = 1.0;
    Vars()->SetSFK(m_sfkDefault, true);
}

int DaCorvaneVar::RunRow(int code, const wchar_t* args) {
    // For plain switch rows. Rows that need a certain digit read First(args) instead, where a
    // missing argument counts as no digit rather than as on.
    const bool on = Toggle(args);
    const Adesk::Int16 flag = on ? 1 : 0;
    AcadDb* acadDb = TheAcadDb();
    AcDbDatabase* db = Db();
    switch (code) {
    case 0: {
        double scale = Vars()->GetScale(true);
        if (AskReal(kMsgScale, scale, L"\n", kPositive, kMinDrawingScale, kMaxDrawingScale))
            Vars()->SetScale(scale, true);
        break;
    }
    case 1:
        Vars()->SetPolygonType(flag, true);
        break;
    case 2:
    case 3:
        Vars()->SetDimType(CorvaneVars::kDimRotated, false);
        Vars()->SetDimBow(0, false);
        // Code 2 measures horizontally at 0 and code 3 vertically at 90 degrees. Only this last
        // setter gets true, so the three changes share one opening of the settings object.
        Vars()->SetDimAngle(code == 2 ? 0.0 : kPi / 2, true);
        break;
    case 4:
        Vars()->SetDimType(CorvaneVars::kDimAligned, false);
        Vars()->SetDimBow(0, true);
        break;
    case 5: {
        double angle = Vars()->GetDimAngle(false);
        Vars()->SetDimType(CorvaneVars::kDimRotated, false);
        Vars()->SetDimBow(0, false);
        if (AskAngle(kMsgDimAngle, angle)) Vars()->SetDimAngle(angle, false);
        // Every access in this row passes false because the prompt may end without an angle to
        // store, so the close is explicit. The type is then rotated with the previous angle.
        CloseTheCorvaneVars();
        break;
    }
    case 6:
    case 7:
    case 8:
    case 9:
        // The enum value is the distance from the first code of the group, here 0 to 3. The two
        // groups below count the same way, so codes and enumerators must keep the same order.
        Vars()->SetDimArrowType(static_cast<CorvaneVars::DimArrowType>(code - 6), true);
        UpdateArrows();
        break;
    case 10:
    case 11:
    case 12:
        Vars()->SetDimArrowStyle(static_cast<CorvaneVars::DimArrowStyle>(code - 10), true);
        UpdateArrows();
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        Vars()->SetDimArrowAngle(static_cast<CorvaneVars::DimArrowAngle>(code - 13), true);
        UpdateArrows();
        break;
    case 17:
        if (db) {
            double v = db->dimgap();
            // Negative gaps are allowed on purpose: the host draws a frame around the dimension
            // text for them.
            if (AskReal(kMsgDimGap, v)) db->setDimgap(v);
        }
        break;
    case 18:
        if (db) {
            double v = db->dimtxt();
            if (AskPositiveReal(kMsgDimText, v)) db->setDimtxt(v);
        }
        break;
    case 19:
        if (db) {
            int v = db->dimdec();
            if (AskInt(kMsgDimDecimals, v, kNotNegative, 0, kMaxDecimals)) {
                // Linear, angular and tolerance values get the same number of places from the one
                // answer.
                db->setDimdec(v);
                db->setDimadec(v);
                db->setDimtdec(v);
            }
        }
        break;
    case 20:
        TrailingZeros(on);
        break;
    case 21:
        Vars()->SetDimConstExtLines(0, true);
        if (db) db->setDimexo(0.0);
        break;
    case 22:
    case 86:
        if (db) {
            double v = db->dimexo();
            // Both codes ask for the same offset and differ in the constant extension line mode, 0
            // for 22 and 1 for 86. Mode and offset are written only after an answer, so they
            // change together.
            if (AskReal(code == 22 ? kMsgExtOffset : kMsgConstExtOffset, v, L"\n", kNotNegative)) {
                Vars()->SetDimConstExtLines(code == 22 ? 0 : 1, true);
                db->setDimexo(v);
            }
        }
        break;
    case 23:
        SetPrefixSuffix(L"", L"");
        break;
    case 24:
        // The host draws %%c as the diameter sign, and the %%d in code 27 as the degree sign.
        SetPrefixSuffix(L"%%c", L"");
        break;
    case 25: {
        // Only an answer changes the prefix and suffix (Enter: an empty
        // pitch); a cancel or an input error leaves them as they were.
        acutPrintf(L"\n");
        std::wstring pitch;
        // A pitch of 1.5 gives the suffix "x1.5", so a measured 10 reads M10x1.5.
        if (AskText(0, DrafterText(kMsgThreadSuffix), 30, pitch)) SetPrefixSuffix(L"M", L"x" + pitch);
        break;
    }
    case 26:
        // The braces limit the font change to the letter O, so the value after it keeps the font
        // of the dimension text.
        SetPrefixSuffix(L"{\\Fcvdim;O} ", L"");
        break;
    case 27:
        SetPrefixSuffix(L"", L"x45%%d");
        break;
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
        UnitFactor(code);
        break;
    case 33: {
        const double scale = Vars()->GetScale(true);
        double inverse = scale != 0.0 ? 1.0 / scale : 1.0;
        // The limits swap places when inverted: the largest scale gives the smallest permitted
        // answer. A scale of 0.02 is offered as 50, and an answer of 100 stores 0.01.
        if (AskReal(kMsgScaleInverse, inverse, L"\n", kPositive, 1.0 / kMaxDrawingScale,
                    1.0 / kMinDrawingScale))
            Vars()->SetScale(1.0 / inverse, true);
        break;
    }
    case 34:
        TextPosition(First(args));
        break;
    case 35:
        Vars()->SetDimTextLeader(flag, true);
        break;
    case 36:
        SetShortVar(L"chammode", flag);
        break;
    case 37:
    case 38:
        Vars()->SetTrimMode(flag, true);
        break;
    case 39:
        Vars()->SetGroupMode(flag, true);
        // Only switching on brings the work list up to date and resets the dispatcher's repeat
        // chart; the mode is already stored by then.
        if (on) {
            if (acadDb) acadDb->UpdateWorkList();
            if (m_dispatcher) m_dispatcher->ResetRepeatChart();
        }
        break;
    case 40: {
        const wchar_t c = First(args);
        // Anything but 0, 1 or 2 leaves the colour as it is, a missing argument included.
        if (c < L'0' || c > L'2') break;
        Vars()->SetGroupColor(static_cast<Adesk::Int16>(c - L'0'), true);
        if (acadDb) acadDb->SetEntityColor(c - L'0');
        break;
    }
    case 41:
        Vars()->SetGroupSelectAll(flag, true);
        break;
    case 42:
        AskRealVar(L"hpspace", kMsgHatchSpace, false, kPositive);
        break;
    case 43:
        AskRealVar(L"hpang", kMsgHatchAngle, true);
        break;
    case 44:
        AskRealVar(L"hpscale", kMsgHatchScale, false, kPositive);
        break;
    case 45:
        AskTextVar(L"hpname", kMsgHatchName);
        break;
    case 46:
        CurrentLinetype(args);
        break;
    case 47:
        if (db) {
            double v = db->textsize();
            if (AskPositiveReal(kMsgTextSize, v)) db->setTextsize(v);
        }
        break;
    case 48: {
        double v = Vars()->GetTextRotation(true);
        if (AskAngle(kMsgTextRotation, v)) Vars()->SetTextRotation(v, true);
        break;
    }
    case 49:
        SetJustificationLetter(2, L'l');
        break;
    case 50:
        SetJustificationLetter(2, L'c');
        break;
    case 51:
        SetJustificationLetter(2, L'r');
        break;
    case 52:
        ScaleFactor(args);
        break;
    case 53: {
        const ACHAR* current = Vars()->GetCandPName(true);
        std::wstring name;
        if (AskName(kMsgCandPName, current ? current : L"", 131, name))
            Vars()->SetCandPName(name.c_str(), true);
        break;
    }
    case 54:
        SnapSpacing();
        break;
    case 55:
        // The switch is inverted for this call and for the one in code 56: "0" passes true. The
        // regeneration afterwards makes the drawing window show the change.
        if (acadDb) acadDb->TurnConstructionLayerOff(!on);
        acedCommandS(RTSTR, L"_regen", RTNONE);
        break;
    case 56:
        if (acadDb) acadDb->SetConstructionLayerCurrent(!on);
        break;
    case 57:
        Vars()->SetDimToleranced(flag, true);
        break;
    case 58:
        Vars()->SetDimFreeText(flag, true);
        break;
    case 59:
        Vars()->SetSymbolLayerMode(flag, true);
        break;
    case 60:
        Vars()->SetDimType(CorvaneVars::kDimAligned, false);
        Vars()->SetDimBow(1, true);
        break;
    case 61:
    case 62:
    case 63:
        SettingLayer(code);
        break;
    case 64:
        Vars()->SetDivideMode(flag, true);
        break;
    case 65:
        SetJustificationLetter(1, L't');
        break;
    case 66:
        SetJustificationLetter(1, L'm');
        break;
    case 67:
        SetJustificationLetter(1, L'b');
        break;
    case 68:
        Vars()->SetScaleText(flag, true);
        break;
    case 69: {
        // The host's texts lean at most 85 degrees either way.
        double v = Vars()->GetTextOblique(true);
        if (AskAngle(kMsgTextOblique, v, -85.0, 85.0)) Vars()->SetTextOblique(v, true);
        break;
    }
    case 70: {
        double v = Vars()->GetTextWidth(true);
        if (AskPositiveReal(kMsgTextWidth, v)) Vars()->SetTextWidth(v, true);
        break;
    }
    case 71:
        Vars()->SetFilterFlag(flag, true);
        break;
    case 72:
        Vars()->SetGroupRedraw(flag, true);
        break;
    case 73: {
        int v = Vars()->GetPosNr(true);
        if (AskPositiveInt(kMsgPosNr, v)) Vars()->SetPosNr(v, true);
        break;
    }
    case 74: {
        int v = Vars()->GetPosIncr(true);
        if (AskPositiveInt(kMsgPosIncr, v)) Vars()->SetPosIncr(v, true);
        break;
    }
    case 75:
        Vars()->SetTextSizeAuto(flag, true);
        break;
    case 76:
    case 77:
        // The code itself carries the value, 0 for 76 and 1 for 77; the argument is not read.
        if (db) db->setMirrtext(code == 77);
        break;
    case 78:
        Vars()->SetCreateMarkerMode(flag, true);
        break;
    case 79:
        AskTextVar(L"dimtxsty", kMsgDimTextStyle);
        break;
    case 80:
        Vars()->SetCreateAxisMode(flag, true);
        break;
    case 81:
        Vars()->SetPropMode(flag, true);
        break;
    case 82: {
        int v = Vars()->GetCoordNr(true);
        if (AskPositiveInt(kMsgCoordNr, v)) Vars()->SetCoordNr(v, true);
        break;
    }
    case 83: {
        int v = Vars()->GetCoordIncr(true);
        if (AskPositiveInt(kMsgCoordIncr, v)) Vars()->SetCoordIncr(v, true);
        break;
    }
    case 84:
        // This number is held by the configuration manager and not by the settings object; without
        // a manager the row does nothing.
        if (CvAcadDbConfig* config = TheConfigMgr()) {
            int v = config->GetCoordTableNrOfLines();
            if (AskPositiveInt(kMsgCoordLines, v)) config->SetCoordTableNrOfLines(v);
        }
        break;
    case 85: {
        double v = Vars()->GetBreakWidth(true);
        if (AskPositiveReal(kMsgBreakWidth, v)) Vars()->SetBreakWidth(v, true);
        break;
    }
    case 88:
        Vars()->SetReplaceBlock(flag, true);
        break;
    case 89:
        Vars()->SetCopyMode(flag, true);
        break;
    case 90:
        Vars()->SetAutoUCSOrig(flag, true);
        break;
    case 91:
        AxonometricView();
        break;
    case 92:
    case 93:
    case 94:
    case 95:
    case 96: {
        // Codes 92 to 96 stand for the bits 1, 2, 4, 8 and 16 of one mode. Code 94 turns mode 3
        // into 7, and with "0" turns 7 back into 3, leaving the other bits alone.
        const int bit = 1 << (code - 92);
        int mode = Vars()->GetMassPropMode(false);
        mode = First(args) == L'0' ? mode & ~bit : mode | bit;
        Vars()->SetMassPropMode(static_cast<Adesk::Int16>(mode), true);
        break;
    }
    case 97: {
        resbuf rb{};
        if (GetVar(L"UCSICON", rb) && rb.restype == RTSHORT) {
            // Bit 1 shows the icon and bit 2 places it at the origin. Switching off turns 3 into
            // 2, so the placement survives and switching on gives 3 again.
            const short v = First(args) == L'0' ? rb.resval.rint & 2 : rb.resval.rint | 1;
            SetShortVar(L"UCSICON", v);
        }
        break;
    }
    case 98:
        Vars()->SetSaveAsReleaseId(on ? 1 : 2, false);
        // Writes the same mode as codes 99 to 103, which store 0 to 4, so whichever row runs last
        // decides.
        Vars()->SetGroupConvertMode(flag, true);
        break;
    case 99:
    case 100:
    case 101:
    case 102:
    case 103:
        Vars()->SetGroupConvertMode(static_cast<Adesk::Int16>(code - 99), true);
        break;
    case 104:
        Vars()->SetSaveCvData(on, true);
        break;
    case 105:
        MultilineStyle(args);
        break;
    case 106:
        Vars()->SetShowCvCoordinates(flag, true);
        break;
    case 107:
        Vars()->SetShowGroupNames(flag, true);
        break;
    case 108:
        Vars()->SetKMD2GroupMode(flag, true);
        break;
    case 109:
    case 110:
        // A block name is required here, so a missing argument ends the row before any arrow is
        // changed.
        if (!args) return kDoneNoResume;
        ArrowBlock(code, args);
        break;
    case 111:
        // This decides whether codes 109 and 110 set each end separately or all arrows at once.
        if (db) db->setDimsah(on);
        break;
    case 112:
        if (db) {
            double v = db->dimasz();
            if (AskReal(kMsgArrowSize, v, L"\n", kNotNegative)) db->setDimasz(v);
        }
        break;
    case 113:
        SetShortVar(L"TRIMMODE", flag);
        break;
    case 114:
    case 116: {
        const wchar_t c = First(args);
        // Three states: 1, 2, and 0 for anything else, so a missing argument switches off here,
        // unlike in the plain switch rows. Code 115 treats it the same way.
        const Adesk::Int16 v = c == L'1' ? 1 : c == L'2' ? 2 : 0;
        if (code == 114)
            Vars()->SetAutoDimMode(v, true);
        else
            Vars()->SetAutoSymDimMode(v, true);
        break;
    }
    case 115:
        Vars()->SetAutoParallelDimMode(First(args) == L'1' ? 1 : 0, true);
        break;
    case 118:
        Vars()->SetAutoDimBothAxis(on, true);
        break;
    case 119:
        Vars()->SetAutoDimRotateText(on, true);
        break;
    case 120:
        Vars()->SetAutoDimShortLines(on, true);
        break;
    case 121:
        Vars()->SetAutoDimSymHalf(on, true);
        break;
    case 122:
        Vars()->SetAutoDimSymInside(on, true);
        break;
    case 123:
    case 124:
        SuppressSide(code, on);
        break;
    case 125:
        Vars()->SetRotateHatch(on, true);
        break;
    case 126:
        if (on) {
            Vars()->SetMTextUseNewUI(true, true);
        } else {
            // Tabs go off together with the new editor, and code 127 turns the editor on when it
            // allows tabs. These two rows thus never leave tabs allowed with the editor off.
            // Switching the editor on does not change the tab setting.
            Vars()->SetMTextUseNewUI(false, false);
            Vars()->SetMTextAllowTabs(false, true);
        }
        break;
    case 127:
        if (on) {
            Vars()->SetMTextAllowTabs(true, false);
            Vars()->SetMTextUseNewUI(true, true);
        } else {
            Vars()->SetMTextAllowTabs(false, true);
        }
        break;
    default:
        break;
    }
    // Cancelled prompts and rows skipped for want of a database end here too, so the caller cannot
    // tell from this result whether a setting changed.
    return kDone;
}
