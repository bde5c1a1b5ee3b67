/*
 * Acquires a point by dragging a preview with the cursor, or from typed values such as a
 * coordinate, an angle or a length. Acquire drives the rest: it starts the jig entity, runs one
 * drag, turns the host's status into a result code, applies a pending constraint, checks the range
 * and appends the point to the record. A single typed value waits in the record's m_option and
 * m_optionValue for the next Acquire, which must run on the same object because m_basePoint is
 * kept there. The derived getters add keywords, change the intersection flag or record the picked
 * entity by overriding single steps.
 */
#include "engine/input/GetJigPoint.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "cvacaddb/AcadDb.h"
#include "CRVNJig.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/PiecePick.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "GetLogicalPointGeometry.h"
#include "engine/core/InputData.h"
#include "engine/input/JigEntity.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

constexpr double kJigDegToRad = 0.017453292519943295;
// Without the viewport's pixel extents the pick box per aperture pixel is
// this fraction of VIEWSIZE.
constexpr double kJigPickFactorPerPixel = 0.00122;

// The fallback also covers a variable that exists but is not a short.
int ReadJigShortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSHORT) return fallback;
    return rb.resval.rint;
}

using KeyGetter = const wchar_t* (CvAcadDbConfig::*)();

// The keys joined by single blanks; configured keys may be of any length.
std::wstring JoinKeys(std::initializer_list<KeyGetter> keys) {
    std::wstring list;
    CvAcadDbConfig* cfg = TheConfigMgr();
    for (KeyGetter key : keys) {
        const wchar_t* text = cfg ? (cfg->*key)() : nullptr;
        if (!list.empty()) list += L' ';
        list += text ? text : L"";
    }
    return list;
}

// The order is a contract with KeywordToOption: the host reports a keyword by its position counted
// from 1. These six take 1 to 6, so keys that a derived getter adds must follow them and start at
// 7.
std::wstring GeneralKeys() {
    return JoinKeys({&CvAcadDbConfig::GetRelativeXKey, &CvAcadDbConfig::GetRelativeYKey,
                     &CvAcadDbConfig::GetAbsoluteXKey, &CvAcadDbConfig::GetAbsoluteYKey,
                     &CvAcadDbConfig::GetAngleKey, &CvAcadDbConfig::GetLengthKey});
}

// A prompt given to the host as a format: every '%' stands for itself.
std::wstring AsFormat(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    // "5% slope" becomes "5%% slope", which the host prints with one sign again.
    for (wchar_t c : text) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

} // namespace

// --- GetJigPoint ------------------------------------------------------------------

GetJigPoint::GetJigPoint(JigEntity* jigEntity, const wchar_t* prompt, std::int32_t tmFlag)
    : m_prompt(prompt), m_jigEntity(jigEntity), m_tmFlag(tmFlag) {}

GetJigPoint::~GetJigPoint() {
    // The getter owns the jig entity; the CRVNJig made in Acquire only borrows it.
    delete m_jigEntity;
}

// Begin and End bracket the input with the point filter; each does nothing without a database
// object.
void GetJigPoint::Begin() {
    if (AcadDb* db = TheAcadDb()) db->InstallInputPointFilter(true);
}

void GetJigPoint::End() {
    if (AcadDb* db = TheAcadDb()) db->InstallInputPointFilter(false);
}

double GetJigPoint::UnitFactor() {
    return lpgeo::UnitFactor();
}

int GetJigPoint::Acquire(InputData* input) {
    if (!input || !m_jigEntity) return kInputError;
    m_input = input;
    if (!m_jigEntity->Start(input)) {
        // End follows a failed Start too, so the jig entity sees it on every path that called
        // Start.
        m_jigEntity->End();
        return kInputError;
    }
    std::wstring keywords;
    BuildKeywords(keywords);

    int status = AcEdJig::kCancel;
    {
        CRVNJig jig(m_jigEntity, keywords);
        jig.setDispPrompt(AsFormat(L"\n" + std::wstring(m_prompt ? m_prompt : L"")).c_str());
        // The preview's changes during the drag stay out of the undo
        // history. The switch nests: one call on and one off give back the
        // state the drawing had, whoever else has switched it off.
        AcDbDatabase* db = DoesAcadDbExist() ? TheAcadDb()->GetAcDbDatabase() : nullptr;
        if (db) db->disableUndoRecording(true);
        status = jig.drag();
        if (db) db->disableUndoRecording(false);
        // The results are copied out here because the jig ends with this block.
        m_point = jig.CurrentPoint();
        m_previousPoint = jig.PreviousPoint();
        m_hasCursor = jig.HasCursor();
    }

    int code = kInputError;
    switch (status) {
    case AcEdJig::kNormal:
        // The host setting that governs this is left open: always identify.
        PickEntityAtPoint();
        // '0' means that no option is set, and a plain pick is recorded as 'p'. The letter of a
        // pending constraint stays, since ApplyOption needs it below.
        if (input->m_option == '0') input->m_option = 'p';
        code = kAccepted;
        break;
    case AcEdJig::kNoChange:
        // Accepted where the last sample was: the entity is identified at
        // that point, never taken over from an earlier pick.
        m_previousPoint = m_point;
        PickEntityAtPoint();
        code = kAccepted;
        break;
    case AcEdJig::kCancel:
        code = kCancelled;
        break;
    case AcEdJig::kNull:
        code = OnEmptyInput(input);
        // OnEmptyInput may already have set 'n', which is then kept. When the prompt is to be
        // asked again the option stays untouched, so a pending constraint survives.
        if (input->m_option == '0' && code != kAskAgain) input->m_option = 'p';
        break;
    default:
        // A positive status is a keyword number; the remaining negative ones are errors.
        code = status > 0 ? HandleOption(KeywordToOption(status)) : kInputError;
        break;
    }

    if (code == kCancelled || code == kInputError) {
        m_jigEntity->Cancel();
    } else if (code == kAccepted) {
        // The constraint comes before the range check because it can move the point.
        if (input->m_option != '0') ApplyOption();
    }
    if (code == kAccepted && !IsPointInRange(m_point)) {
        // Beyond the drawing's range: nothing is made, the constraint goes.
        ReportValueOutOfRange();
        input->m_option = '0';
        code = kAskAgain;
    } else if (code == kAccepted) {
        input->m_points->append(m_point);
        if (DoesAcadDbExist()) TheAcadDb()->SetWcsLastPoint(m_point);
    }
    m_jigEntity->End();
    return code;
}

void GetJigPoint::BuildKeywords(std::wstring& list) {
    list = GeneralKeys();
}

// Lower case x and y are relative, upper case X and Y absolute: number 3 gives 'X', number 6 gives
// 'l'. Any other number gives '0', which HandleOption turns into kInputError.
char GetJigPoint::KeywordToOption(int number) {
    static const char kLetters[] = {'x', 'y', 'X', 'Y', 'w', 'l'};
    return number >= 1 && number <= 6 ? kLetters[number - 1] : '0';
}

int GetJigPoint::ReadReal(int initFlags, double* value) {
    // The flags hold for the next acedGet call only, so they are set anew before each read.
    acedInitGet(initFlags, nullptr);
    return acedGetReal(m_promptBuffer.c_str(), value);
}

void GetJigPoint::SingleValuePrompt(char option) {
    m_promptBuffer = L"\n " + std::wstring(m_prompt ? m_prompt : L"") + L": " + wchar_t(option) + L": ";
}

// Asks for the option's value and then offers its partner. Two values give the point at once;
// Enter at the second prompt leaves one value as a constraint.
int GetJigPoint::HandleOption(char option) {
    if (option == '0') return kInputError;
    // Taken before the prompts, so that both values and a constraint applied in the next Acquire
    // measure from the same point.
    m_basePoint = lpgeo::LastPoint();
    SingleValuePrompt(option);
    double first = 0.0;
    const int rc1 = ReadReal(RSG_NONULL | ValueFlags(option), &first);
    if (rc1 == RTCAN) return kCancelled;
    // Nothing typed: no constraint, the drag runs again.
    if (rc1 != RTNORM) return kAskAgain;
    // ValuePrompt changes this copy to the constraint's units. first stays as typed, because
    // StoreValue does its own conversion and would otherwise convert twice.
    double converted = first;
    ValuePrompt(option, converted);

    double second = 0.0;
    // RSG_NONULL is left out here: Enter is a valid answer and means that there is no second
    // value.
    const int rc2 = ReadReal(ValueFlags(option), &second);
    if (rc2 == RTCAN) return kCancelled;
    if (rc2 != RTNORM) {
        // One value: it constrains the next drag.
        m_input->m_option = option;
        m_input->m_optionValue = converted;
        return kAskAgain;
    }
    StoreValue(option, first, second);
    return kAccepted;
}

// No limits by default: coordinates, offsets and angles may be 0 or negative.
int GetJigPoint::ValueFlags(char) const {
    return 0;
}

// Converts the typed value to what the constraint works with and builds the prompt for the partner
// value. Angles become radians, lengths are divided by the unit factor, and relative offsets
// become UCS coordinates: with a factor of 10 and a base x of 3, 50 typed for 'x' gives 50 / 10 +
// 3 = 8. The prompt still shows the 50 as typed.
void GetJigPoint::ValuePrompt(char option, double& value) {
    const double typed = value;
    const wchar_t* secondKey = nullptr;
    if (option == 'w') {
        value *= kJigDegToRad;
        secondKey = L"l";
    } else {
        value /= UnitFactor();
        switch (option) {
        case 'X':
            secondKey = L"Y";
            break;
        case 'Y':
            secondKey = L"X";
            break;
        case 'x':
            value += m_basePoint.x;
            secondKey = L"y";
            break;
        case 'y':
            value += m_basePoint.y;
            secondKey = L"x";
            break;
        case 'l':
            secondKey = L"w";
            break;
        default:
            return;
        }
    }
    m_promptBuffer = lpgeo::SecondValuePrompt(m_prompt, std::wstring(1, wchar_t(option)), typed, secondKey);
}

// a belongs to the named option and b to its partner, so 'Y' with 5 and 7 gives x = 7 and y = 5.
// Lengths are divided by the unit factor here, while an angle stays in degrees until Polar is
// called. The point is built in user coordinates, with the base point's z for the coordinate
// options, and stored in world coordinates.
void GetJigPoint::StoreValue(char option, double a, double b) {
    const double k = UnitFactor();
    if (option == 'w') {
        b /= k;
    } else {
        a /= k;
        if (option != 'l') b /= k;
    }
    const AcGePoint3d& base = m_basePoint;
    AcGePoint3d p;
    switch (option) {
    case 'X':
        p.set(a, b, base.z);
        break;
    case 'x':
        p.set(base.x + a, base.y + b, base.z);
        break;
    case 'Y':
        p.set(b, a, base.z);
        break;
    case 'y':
        p.set(base.x + b, base.y + a, base.z);
        break;
    case 'l':
        p = base + lpgeo::Polar(a, b * kJigDegToRad);
        break;
    case 'w':
        p = base + lpgeo::Polar(b, a * kJigDegToRad);
        break;
    default:
        return;
    }
    m_point = lpgeo::ToWcs(p);
}

// Options measure along the user's axes, so the point goes to UCS and back. When ConstrainUcs
// returns false, the dragged point stays as it is.
void GetJigPoint::ApplyOption() {
    AcGePoint3d p = lpgeo::ToUcs(m_point);
    if (lpgeo::ConstrainUcs(m_input->m_option, m_input->m_optionValue, m_basePoint, p))
        m_point = lpgeo::ToWcs(p);
}

// Enter without a point takes one from the entity under the cursor: first the intersection with
// the entity picked before, if the flag asks for it, otherwise the closest point on the entity.
// With nothing there the user is told and asked again.
int GetJigPoint::OnEmptyInput(InputData* input) {
    // Without a cursor at this prompt nothing is under it: neither the
    // origin nor an earlier prompt's position is the user's. Enter then ends
    // the chart, as it ends the host's LINE, rather than taking the user's
    // next command for a point.
    if (!m_hasCursor) {
        m_pickedEntity.setNull();
        return kCancelled;
    }
    PickEntityAtPoint();
    if (m_pickedEntity.isNull()) {
        acedAlert(DrafterText(11).c_str());
        return kAskAgain;
    }
    // This needs exactly one id in the record. Without an intersection the code falls through to
    // the closest point.
    if (m_tmFlag && input->m_ids->length() == 1) {
        // The extended intersection with the entity picked before.
        AcGePoint3d crossing;
        if (lpgeo::NearestIntersection((*input->m_ids)[0], m_pickedEntity, m_point, crossing)) {
            m_point = crossing;
            return kAccepted;
        }
    }
    AcDbEntity* ent = nullptr;
    // If the entity cannot be opened, the cursor position itself is accepted.
    if (acdbOpenObject(ent, m_pickedEntity, AcDb::kForRead) != Acad::eOk) return kAccepted;
    // The entity's point under the cursor as the view shows it; where the
    // view shows several there (a curve seen edge-on), the one nearest along
    // the UCS normal.
    const AcGeVector3d normal = DoesAcadDbExist() ? TheAcadDb()->GetUcsNormal() : AcGeVector3d(0, 0, 1);
    // 2D polylines bypass their own curve method and go through the entity protocols, as entities
    // that are no curves do. The final false keeps the result on the entity instead of on its
    // extension. ent must stay open until both lookups are done.
    auto closest = [&](const AcGeVector3d& along, AcGePoint3d& onEntity) {
        AcDbCurve* curve = AcDbCurve::cast(ent);
        if (curve && !AcDb2dPolyline::cast(ent))
            return curve->getClosestPointTo(m_point, along, onEntity, false);
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent))
            return proto->GetClosestPoint(ent, m_point, along, onEntity, false);
        return Acad::eNotApplicable;
    };
    PiecePick under(m_point);
    AcGePoint3d inPlane, seen;
    // The point along the UCS normal is offered first, so the one along the view direction has to
    // be accepted against it. If neither lookup succeeds, m_point remains the cursor position.
    const bool foundInPlane = closest(normal, inPlane) == Acad::eOk;
    if (foundInPlane) under.Offer(inPlane);
    if (closest(CvViewDirection(), seen) == Acad::eOk && under.Offer(seen))
        m_point = seen;
    else if (foundInPlane)
        m_point = inPlane;
    // Set here so that Acquire does not record 'p'; the exits above leave the option alone.
    if (input->m_option == '0') input->m_option = 'n';
    ent->close();
    return kAccepted;
}

// Finds the entity under the cursor and makes the drawing's scale follow it. A pick that finds
// nothing sets m_pickedEntity to null, so no earlier pick survives.
void GetJigPoint::PickEntityAtPoint() {
    const int aperture = ReadJigShortVar(L"APERTURE", 10);
    double factor = aperture * kJigPickFactorPerPixel;
    int left = 0, bottom = 0, right = 0, top = 0;
    // The factor is the aperture as a share of the viewport's height: 10 pixels in a viewport 1000
    // high give 0.01, where the fallback gives 10 * 0.00122 = 0.0122. The test against equal edges
    // prevents a division by zero, and the cast an integer division.
    if (acgsGetViewportInfo(ReadJigShortVar(L"CVPORT", 2), left, bottom, right, top) && top != bottom)
        factor = aperture / static_cast<double>(std::abs(top - bottom));
    AcDbObjectId picked;
    {
        SelectionSet set;
        set.SetPickFactor(factor);
        // The search is made at the sample before the accepted one; after kNoChange, Acquire has
        // made the two equal.
        set.SelectByPoint(m_previousPoint, 0);
        // What the jig drags follows the cursor: it is never what the user
        // points at.
        AcDbObjectIdArray& found = *set.GetEntities();
        // Going backwards keeps the indices still to be checked valid after a removal.
        for (int i = found.length() - 1; i >= 0; --i)
            if (m_jigEntity && m_jigEntity->IsDragged(found[i])) found.removeAt(i);
        if (set.GetNumEntities() > 0) {
            // The accepted point serves as a separate reference only when it differs from the
            // search point.
            if (m_previousPoint.distanceTo(m_point) < AcGeContext::gTol.equalPoint())
                picked = set.GetClosestEntity(m_point, nullptr);
            else
                picked = set.GetClosestEntity(m_previousPoint, m_point);
        }
    }
    m_pickedEntity = picked;
    lpgeo::FollowEntityScale(picked);
}

// --- members ----------------------------------------------------------------------

GetJigPointTM::GetJigPointTM(JigEntity* jigEntity, const wchar_t* prompt)
    : GetJigPoint(jigEntity, prompt, 1) {}

// The flag 0 means that Enter does not try an intersection with an earlier pick.
GetJigDimPoint::GetJigDimPoint(JigEntity* jigEntity, const wchar_t* prompt)
    : GetJigPoint(jigEntity, prompt, 0) {}

int GetJigDimPoint::Acquire(InputData* input) {
    const int code = GetJigPoint::Acquire(input);
    // One id is appended for each accepted point, a null one where the pick found nothing, so the
    // ids grow along with the points.
    if (code == kAccepted) input->m_ids->append(m_pickedEntity);
    return code;
}

GetJigCirclePoint::GetJigCirclePoint(JigEntity* jigEntity, const wchar_t* prompt)
    : GetJigPoint(jigEntity, prompt, 0) {}

void GetJigCirclePoint::BuildKeywords(std::wstring& list) {
    // The added keys come after the general six, as numbers 7 and 8.
    list = GeneralKeys() + L' ' + JoinKeys({&CvAcadDbConfig::GetRadiusKey, &CvAcadDbConfig::GetDiameterKey});
}

char GetJigCirclePoint::KeywordToOption(int number) {
    if (number == 7) return 'r';
    if (number == 8) return 'd';
    return GetJigPoint::KeywordToOption(number);
}

// A radius or diameter needs no partner value. The point is placed at the radius from the last
// point along the UCS X axis: a diameter of 30 with a unit factor of 10 gives 30 / 2 / 10 = 1.5.
int GetJigCirclePoint::HandleOption(char option) {
    if (option != 'r' && option != 'd') return GetJigPoint::HandleOption(option);
    SingleValuePrompt(option);
    double value = 0.0;
    // A circle's size is positive: the host refuses 0 and negatives with its words.
    const int rc = ReadReal(RSG_NONULL | RSG_NOZERO | RSG_NONEG, &value);
    if (rc == RTCAN) return kCancelled;
    if (rc != RTNORM) return kAskAgain;
    if (option == 'd') value /= 2.0;
    value /= UnitFactor();
    const AcGePoint3d last = lpgeo::LastPoint();
    m_point = lpgeo::ToWcs(AcGePoint3d(last.x + value, last.y, last.z));
    // The point is final; a constraint left pending would make Acquire move it again.
    m_input->m_option = '0';
    return kAccepted;
}

GetJigEllipsePoint::GetJigEllipsePoint(JigEntity* jigEntity, const wchar_t* prompt)
    : GetJigPoint(jigEntity, prompt, 0) {}

void GetJigEllipsePoint::BuildKeywords(std::wstring& list) {
    list =
        GeneralKeys() + L' ' + JoinKeys({&CvAcadDbConfig::GetEllipseAKey, &CvAcadDbConfig::GetEllipseBKey});
}

char GetJigEllipsePoint::KeywordToOption(int number) {
    if (number == 7) return 'a';
    if (number == 8) return 'b';
    return GetJigPoint::KeywordToOption(number);
}

void GetJigEllipsePoint::ValuePrompt(char option, double& value) {
    if (option != 'a' && option != 'b') {
        GetJigPoint::ValuePrompt(option, value);
        return;
    }
    const double typed = value;
    // A half-axis is a plain length, so it is scaled without adding the base point.
    value /= UnitFactor();
    m_promptBuffer = lpgeo::SecondValuePrompt(m_prompt, std::wstring(1, wchar_t(option)), typed,
                                              option == 'a' ? L"b" : L"a");
}

// Half-axes are sizes: the host refuses 0 and negatives with its words.
int GetJigEllipsePoint::ValueFlags(char option) const {
    return option == 'a' || option == 'b' ? RSG_NOZERO | RSG_NONEG : 0;
}

void GetJigEllipsePoint::StoreValue(char option, double first, double second) {
    if (option != 'a' && option != 'b') {
        GetJigPoint::StoreValue(option, first, second);
        return;
    }
    const double k = UnitFactor();
    double a = first / k;
    double b = second / k;
    // The first number is always the half-axis along the first axis.
    if (option == 'b') std::swap(a, b);
    AcGePoint3d p;
    // If no point can be formed from the half-axes, m_point keeps its value from the drag.
    if (lpgeo::EllipsePointUcs(m_input, a, b, p)) m_point = lpgeo::ToWcs(p);
}

// The half-axis letters need the ellipse data in the record, which the general constraint is not
// given.
void GetJigEllipsePoint::ApplyOption() {
    const char option = m_input->m_option;
    if (option != 'a' && option != 'b') {
        GetJigPoint::ApplyOption();
        return;
    }
    AcGePoint3d p = lpgeo::ToUcs(m_point);
    if (lpgeo::EllipseConstrainUcs(m_input, option, m_input->m_optionValue, p)) m_point = lpgeo::ToWcs(p);
}

// The flag 1 lets Enter take the intersection with the one entity picked before.
GetJigTrimPoint::GetJigTrimPoint(JigEntity* jigEntity, const wchar_t* prompt)
    : GetJigPoint(jigEntity, prompt, 1) {}

void GetJigTrimPoint::BuildKeywords(std::wstring& list) {
    list = GeneralKeys() + L' ' +
           JoinKeys({&CvAcadDbConfig::GetTrimAbsoluteKey, &CvAcadDbConfig::GetTrimRelativeKey});
}

char GetJigTrimPoint::KeywordToOption(int number) {
    if (number == 7) return 'a';
    if (number == 8) return 'r';
    return GetJigPoint::KeywordToOption(number);
}

// A trim length is complete with one value and is accepted without another drag. It goes into the
// record as typed, not divided by the unit factor, and may be 0 or negative because only an empty
// answer is refused.
int GetJigTrimPoint::HandleOption(char option) {
    if (option != 'a' && option != 'r') return GetJigPoint::HandleOption(option);
    SingleValuePrompt(option);
    double value = 0.0;
    const int rc = ReadReal(RSG_NONULL, &value);
    if (rc == RTCAN) return kCancelled;
    // No length read: the drag runs again without a constraint, never with
    // a length of 0 taken as typed.
    if (rc != RTNORM) return kAskAgain;
    m_input->m_option = option;
    m_input->m_optionValue = value;
    return kAccepted;
}
