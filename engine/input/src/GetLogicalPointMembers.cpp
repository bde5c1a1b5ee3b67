// The members of the logical point family: each overrides a few slots.
#include <cmath>
#include <cwchar>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/input/GetLogicalPoint.h"
#include "GetLogicalPointGeometry.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"

namespace {

constexpr double kMemberDegToRad = 0.017453292519943295;

// A std::wstring must not be built from a null pointer, so a key that is not set becomes empty
// text.
std::wstring KeyText(const wchar_t* text) {
    return text ? text : L"";
}

// Rewrites text as the option of the first of the two keys it equals.
bool MatchOwnKeys(std::wstring& text, const wchar_t* (CvAcadDbConfig::*first)(), const wchar_t* firstOption,
                  const wchar_t* (CvAcadDbConfig::*second)(), const wchar_t* secondOption) {
    // The first key wins when both are configured alike. Without a match text stays as it was,
    // which lets the callers hand it on to the base class.
    CvAcadDbConfig* cfg = TheConfigMgr();
    if (text == KeyText((cfg->*first)())) {
        text = firstOption;
        return true;
    }
    if (text == KeyText((cfg->*second)())) {
        text = secondOption;
        return true;
    }
    return false;
}

// The leading space separates the keywords, so the list must already hold an entry, such as "mb2",
// before the first call.
void AppendKey(std::wstring& list, const wchar_t* key) {
    list += L' ';
    list += KeyText(key);
}

} // namespace

GetLogicalPointTM::GetLogicalPointTM(Sampler* sampler, const wchar_t* prompt)
    : GetLogicalPoint(sampler, prompt, 1) {}

// --- GetPointDrag -------------------------------------------------------------

GetPointDrag::GetPointDrag(Sampler* sampler, const wchar_t* prompt) : GetLogicalPoint(sampler, prompt, 0) {}

bool GetPointDrag::UsesDrag() {
    return true;
}

// --- GetPointDragRot ----------------------------------------------------------

GetPointDragRot::GetPointDragRot(Sampler* sampler, const wchar_t* prompt)
    : GetLogicalPoint(sampler, prompt, 0) {}

// Runs one drag and sorts its outcome into two ways. A rotation given as a value is recorded by
// acceptAngle and returned at once; a picked point, or Enter with a cursor, goes through its
// handler and then AcceptPoint. kAskAgain leaves the record without a new point from this
// function.
int GetPointDragRot::Acquire(InputData* input) {
    if (!input || !m_sampler) return kInputError;
    m_input = input;
    const std::wstring angleKey = KeyText(TheConfigMgr()->GetAngleKey());
    m_keywords = L"mb2 " + angleKey;
    m_sampler->m_otherInput = 1;
    const int rc = DragForPoint(input, true);

    // A rotation given as a value: the actions take the last point as it
    // is, in user coordinates.
    auto acceptAngle = [&](double degrees) {
        // The option value is in radians: a typed 90 is stored as about 1.5708. This path does not
        // call AcceptPoint, so the append below is what adds the point to the record.
        input->m_option = 'w';
        input->m_optionValue = degrees * kMemberDegToRad;
        input->m_points->append(lpgeo::LastPoint());
        return kAccepted;
    };
    int code = kAskAgain;
    switch (rc) {
    case RTKWORD: {
        const std::wstring text = TypedKeyword();
        // "mb2" takes the cursor of this prompt; without one there is
        // nothing to take.
        if (text == L"mb2") return m_sampler->CursorGiven() ? AcceptPoint() : kAskAgain;
        if (text != angleKey) {
            // A number typed at the prompt is the angle in degrees.
            wchar_t* end = nullptr;
            const double degrees = text.empty() ? 0.0 : std::wcstod(text.c_str(), &end);
            // The whole text has to be a number: "45" passes, while "45x" stops before the
            // terminator and "abc" converts nothing. wcstod also reads "inf" and "nan", which
            // isfinite turns away.
            if (!text.empty() && end && *end == L'\0' && std::isfinite(degrees)) return acceptAngle(degrees);
            acutPrintf(L"\nInvalid point.");
            return kAskAgain;
        }
        double degrees = 0.0;
        const int got = AskSingleValue(L"w", &degrees);
        // AskSingleValue works with a prompt of its own. The original is put back before the
        // result is judged, so that cancel, retry and success all leave it in place.
        SetPromptText(m_prompt ? m_prompt : L"");
        if (got == RTCAN) return kCancelled;
        if (got != RTNORM) return kAskAgain;
        return acceptAngle(degrees);
    }
    case RTCAN:
        return kCancelled;
    case RTERROR:
        return kInputError;
    case RTNONE:
        // Enter without a cursor keeps the entities' own direction; with one
        // it snaps under the cursor as at the other point prompts.
        if (!m_sampler->CursorGiven()) return acceptAngle(0.0);
        code = OnEmptyInput();
        // '0' means that no option was set. The 'p' sets an accepted Enter apart from a clicked
        // point, which keeps '0'; an option that OnEmptyInput has set itself is not overwritten.
        if (input->m_option == '0' && code != kAskAgain) input->m_option = 'p';
        break;
    default:
        // The option stays "0": the rotation actions snap to ORTHOMODE.
        code = OnPointPicked();
        break;
    }
    // Cancel, error and retry codes from the two handlers leave here, before AcceptPoint can add a
    // point.
    if (code != kAccepted) return code;
    return AcceptPoint();
}

// --- GetCirclePoint -----------------------------------------------------------

GetCirclePoint::GetCirclePoint(Sampler* sampler, const wchar_t* prompt)
    : GetLogicalPoint(sampler, prompt, 0) {}

void GetCirclePoint::BuildKeywords(std::wstring& list) {
    // The base fills the list first; the two circle keys are added to its keywords, not put in
    // their place.
    GetLogicalPoint::BuildKeywords(list);
    CvAcadDbConfig* cfg = TheConfigMgr();
    AppendKey(list, cfg->GetRadiusKey());
    AppendKey(list, cfg->GetDiameterKey());
}

void GetCirclePoint::KeywordToOption(std::wstring& text) {
    // The circle's own keys are tried before the base class, so they take precedence if a base
    // keyword is configured with the same text.
    if (!MatchOwnKeys(text, &CvAcadDbConfig::GetRadiusKey, L"r", &CvAcadDbConfig::GetDiameterKey, L"dm"))
        GetLogicalPoint::KeywordToOption(text);
}

// Turns a typed radius or diameter into a point, so that the command can measure the size as if it
// had been picked. Other options go to the base class.
int GetCirclePoint::AskOptionValue(const std::wstring& option) {
    if (option != L"r" && option != L"dm") return GetLogicalPoint::AskOptionValue(option);
    double value = 0.0;
    // A circle's size is positive: the host refuses 0 and negatives with its words.
    SetPromptText(L"\n " + std::wstring(m_prompt ? m_prompt : L"") + L": " + option + L": ");
    const int got = ReadReal(RSG_NONULL | RSG_NOZERO | RSG_NONEG, m_promptBuffer, &value);
    if (got != RTNORM) {
        // No number came, so the size prompt is replaced by the original one before the caller
        // cancels or asks again.
        SetPromptText(m_prompt ? m_prompt : L"");
        return got == RTCAN ? kCancelled : kAskAgain;
    }
    // With a unit factor of 10, a diameter of 40 becomes 4 and then a radius of 2. From a last
    // point of (5, 5, 0) the result is (7, 5, 0) in user coordinates, converted to world below.
    double distance = value / UnitFactor();
    if (option == L"dm") distance /= 2.0;
    const AcGePoint3d last = lpgeo::LastPoint();
    m_point = lpgeo::ToWcs(AcGePoint3d(last.x + distance, last.y, last.z));
    // The size is already contained in m_point, so no option is left in the record to constrain it
    // again.
    m_input->m_option = '0';
    return kAccepted;
}

// --- GetEllipsePoint ----------------------------------------------------------

GetEllipsePoint::GetEllipsePoint(Sampler* sampler, const wchar_t* prompt)
    : GetLogicalPoint(sampler, prompt, 0) {}

void GetEllipsePoint::BuildKeywords(std::wstring& list) {
    CvAcadDbConfig* cfg = TheConfigMgr();
    // Assigns instead of calling the base class, so the prompt offers just "mb2" and the keys
    // appended here.
    list = L"mb2";
    AppendKey(list, cfg->GetRelativeXKey());
    AppendKey(list, cfg->GetRelativeYKey());
    AppendKey(list, cfg->GetAbsoluteXKey());
    AppendKey(list, cfg->GetAbsoluteYKey());
    AppendKey(list, cfg->GetEllipseAKey());
    AppendKey(list, cfg->GetEllipseBKey());
}

void GetEllipsePoint::KeywordToOption(std::wstring& text) {
    // The configured keys are reduced to the fixed letters 'a' and 'b', which the other overrides
    // of this class compare against.
    if (!MatchOwnKeys(text, &CvAcadDbConfig::GetEllipseAKey, L"a", &CvAcadDbConfig::GetEllipseBKey, L"b"))
        GetLogicalPoint::KeywordToOption(text);
}

void GetEllipsePoint::ApplyOption() {
    const char option = m_input->m_option;
    if (option != 'a' && option != 'b') {
        GetLogicalPoint::ApplyOption();
        return;
    }
    AcGePoint3d p = lpgeo::ToUcs(m_point);
    // The constraint needs the centre and axis end in the record. If they are missing or coincide
    // it returns false and m_point keeps its position.
    if (lpgeo::EllipseConstrainUcs(m_input, option, m_input->m_optionValue, p)) m_point = lpgeo::ToWcs(p);
}

void GetEllipsePoint::ValuePrompt(const std::wstring& option, double& value) {
    if (option != L"a" && option != L"b") {
        GetLogicalPoint::ValuePrompt(option, value);
        return;
    }
    // value is both input and output: the caller gets it back in drawing units, while the prompt
    // shows the number as typed. With a factor of 2, a typed 10 is returned as 5 but displayed as
    // 10. The prompt then asks for the other half-axis.
    const double typed = value;
    value /= UnitFactor();
    SetPromptText(lpgeo::SecondValuePrompt(m_prompt, option, typed, option == L"a" ? L"b" : L"a"));
}

// Half-axes are sizes: the host refuses 0 and negatives with its words.
int GetEllipsePoint::ValueFlags(const std::wstring& option) const {
    // Options other than the half-axes get no restriction from here, so a coordinate or offset may
    // be zero or negative.
    return option == L"a" || option == L"b" ? RSG_NOZERO | RSG_NONEG : 0;
}

void GetEllipsePoint::StoreValue(const std::wstring& option, double first, double second) {
    if (option != L"a" && option != L"b") {
        GetLogicalPoint::StoreValue(option, first, second);
        return;
    }
    // Both numbers arrive as typed and are divided here, because EllipsePointUcs expects drawing
    // units.
    const double k = UnitFactor();
    double a = first / k;
    // The numbers come in typing order. After option 'b', typing 3 and then 5 means b = 3 and a =
    // 5, so they change places.
    double b = second / k;
    // The first number is always the half-axis along the first axis.
    if (option == L"b") std::swap(a, b);
    lpgeo::EllipsePointUcs(m_input, a, b, m_point);
}

// --- GetDimPoint --------------------------------------------------------------

GetDimPoint::GetDimPoint(Sampler* sampler, const wchar_t* prompt) : GetLogicalPoint(sampler, prompt, 0) {}

int GetDimPoint::Acquire(InputData* input) {
    const int code = GetLogicalPoint::Acquire(input);
    // The id is added only on acceptance, so a cancelled or repeated prompt leaves no entry in
    // m_ids.
    if (code == kAccepted) input->m_ids->append(m_pickedEntity);
    return code;
}

// --- GetTrimPoint -------------------------------------------------------------

GetTrimPoint::GetTrimPoint(Sampler* sampler, const wchar_t* prompt) : GetLogicalPoint(sampler, prompt, 1) {}

void GetTrimPoint::BuildKeywords(std::wstring& list) {
    CvAcadDbConfig* cfg = TheConfigMgr();
    // The list starts afresh without the base keywords; the relative X and Y keys are not offered
    // here.
    list = L"mb2";
    AppendKey(list, cfg->GetAbsoluteXKey());
    AppendKey(list, cfg->GetAbsoluteYKey());
    AppendKey(list, cfg->GetTrimAbsoluteKey());
    AppendKey(list, cfg->GetTrimRelativeKey());
}

void GetTrimPoint::KeywordToOption(std::wstring& text) {
    // These letters have meaning only together with this class: 'a' is a half-axis at the ellipse
    // prompt and "r" a radius at the circle prompt.
    if (!MatchOwnKeys(text, &CvAcadDbConfig::GetTrimAbsoluteKey, L"a", &CvAcadDbConfig::GetTrimRelativeKey,
                      L"r"))
        GetLogicalPoint::KeywordToOption(text);
}

int GetTrimPoint::AskOptionValue(const std::wstring& option) {
    if (option != L"a" && option != L"r") return GetLogicalPoint::AskOptionValue(option);
    double value = 0.0;
    const int got = AskSingleValue(option, &value);
    if (got != RTNORM) {
        // Puts the original prompt back, since the next round would otherwise still show the
        // request for a length.
        SetPromptText(m_prompt ? m_prompt : L"");
        return got == RTCAN ? kCancelled : kAskAgain;
    }
    // The trim length as typed; the point is the cursor when the key came.
    m_input->m_option = static_cast<char>(option[0]);
    // Unlike the circle and ellipse sizes, this number is not divided by UnitFactor: with a factor
    // of 10, a typed 25 is stored as 25. Whoever reads the option value has to allow for that.
    m_input->m_optionValue = value;
    return kAccepted;
}
