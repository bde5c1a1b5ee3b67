#include "engine/input/GetLogicalPoint.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <utility>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "GetLogicalPointGeometry.h"
#include "ed/aced.h"

int EnterSnapMode = 9;

const wchar_t* EnterSnapModeString(int mode) {
    static const wchar_t* const kModes[] = {L"_END", L"_MID", L"_INT", L"_CEN", L"_QUA",
                                            L"_PER", L"_TAN", L"_NOD", L"_INS"};
    return mode >= 0 && mode <= 8 ? kModes[mode] : L"_NEA";
}

namespace {

// Typed angles are degrees.
constexpr double kDegToRad = 0.017453292519943295;
// The pick box of the entity identification per aperture pixel, as a
// fraction of VIEWSIZE.
constexpr double kPickFactorPerPixel = 0.00122;
// Enter widens the snap aperture in these steps up to the host's limit.
constexpr int kApertureStep = 5;
constexpr int kApertureMax = 50;

int ReadShortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSHORT) return fallback;
    return rb.resval.rint;
}

void WriteShortVar(const wchar_t* name, int value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    acedSetVar(name, &rb);
}

// The general keys in the order the option texts are tried.
struct KeyOption {
    const wchar_t* (CvAcadDbConfig::*key)();
    const wchar_t* option;
};

constexpr KeyOption kGeneralKeys[] = {
    {&CvAcadDbConfig::GetRelativeXKey, L"dx"}, {&CvAcadDbConfig::GetRelativeYKey, L"dy"},
    {&CvAcadDbConfig::GetAbsoluteXKey, L"X"},  {&CvAcadDbConfig::GetAbsoluteYKey, L"Y"},
    {&CvAcadDbConfig::GetAngleKey, L"w"},      {&CvAcadDbConfig::GetLengthKey, L"l"},
};

// The key's text read now (the configuration's buffer is shared).
std::wstring KeyText(const wchar_t* (CvAcadDbConfig::*key)()) {
    const wchar_t* text = (TheConfigMgr()->*key)();
    return text ? text : L"";
}

// Rewrites text as the option of the first key it equals.
template <std::size_t N> bool MatchKeys(std::wstring& text, const KeyOption (&keys)[N]) {
    for (const KeyOption& k : keys) {
        if (text == KeyText(k.key)) {
            text = k.option;
            return true;
        }
    }
    return false;
}

void AppendKeys(std::wstring& list, std::initializer_list<const wchar_t* (CvAcadDbConfig::*)()> keys) {
    for (auto key : keys) {
        list += L' ';
        list += KeyText(key);
    }
}

} // namespace

// --- GetLogicalPoint ------------------------------------------------------------

GetLogicalPoint::GetLogicalPoint(Sampler* sampler, const wchar_t* prompt, std::int32_t tmFlag)
    : GetPoint(sampler, prompt), m_promptBuffer(prompt ? prompt : L""), m_tmFlag(tmFlag) {
    // The entity identification of a pick before the first Enter snap uses
    // the aperture the user has set.
    m_reachedAperture = ReadShortVar(L"APERTURE", m_reachedAperture);
}

double GetLogicalPoint::UnitFactor() {
    return lpgeo::UnitFactor();
}

char GetLogicalPoint::OptionLetter(const std::wstring& option) {
    if (option == L"dx") return 'x';
    if (option == L"dy") return 'y';
    return option.empty() ? '0' : static_cast<char>(option[0]);
}

std::wstring GetLogicalPoint::TypedKeyword() {
    // Keys come from the registry and may be of any length.
    std::wstring buffer(16, L'\0');
    int rc = acedGetInput(buffer.data(), buffer.size());
    while (rc == RTINPUTTRUNCATED && buffer.size() < (1u << 20)) {
        buffer.assign(buffer.size() * 2, L'\0');
        rc = acedGetInput(buffer.data(), buffer.size());
    }
    if (rc != RTNORM && rc != RTINPUTTRUNCATED) return std::wstring();
    buffer.resize(std::wcslen(buffer.c_str()));
    return buffer;
}

void GetLogicalPoint::SetPromptText(std::wstring text) {
    m_promptBuffer = std::move(text);
    // The sampler keeps a pointer to the text; it must see the new one.
    if (m_sampler && m_input) m_sampler->SetInput(m_input, m_keywords.c_str(), m_promptBuffer.c_str());
}

int GetLogicalPoint::DragForPoint(InputData* input, bool dragEntities) {
    m_sampler->SetInput(input, m_keywords.c_str(), m_promptBuffer.c_str());
    if (dragEntities) m_sampler->m_dragEntities = 1;
    // The options measure from the last accepted point; a pick must not
    // move it before the getter has applied them (the getter sets it
    // itself once the point is accepted).
    resbuf last{};
    const bool haveLast = acedGetVar(L"LASTPOINT", &last) == RTNORM && last.restype == RT3DPOINT;
    const int rc = m_sampler->Drag();
    if (haveLast) acedSetVar(L"LASTPOINT", &last);
    m_point = m_sampler->m_cursorPoint;
    return rc;
}

int GetLogicalPoint::ReadReal(int initFlags, const std::wstring& prompt, double* value) {
    acedInitGet(initFlags, nullptr);
    return acedGetReal(prompt.c_str(), value);
}

int GetLogicalPoint::AskSingleValue(const std::wstring& option, double* value) {
    SetPromptText(L"\n " + std::wstring(m_prompt ? m_prompt : L"") + L": " + option + L": ");
    return ReadReal(RSG_NONULL | ValueFlags(option), m_promptBuffer, value);
}

int GetLogicalPoint::ValueFlags(const std::wstring&) const {
    return 0;
}

int GetLogicalPoint::Acquire(InputData* input) {
    if (!input || !m_sampler) return kInputError;
    m_input = input;
    BuildKeywords(m_keywords);
    const int rc = DragForPoint(input, UsesDrag());

    int code = kAskAgain;
    switch (rc) {
    case RTKWORD: {
        std::wstring text = TypedKeyword();
        if (text.empty()) return kInputError;
        // "mb2" takes the cursor of this prompt; without one there is
        // nothing to take.
        if (text == L"mb2") return m_sampler->CursorGiven() ? AcceptPoint() : kAskAgain;
        KeywordToOption(text);
        code = AskOptionValue(text);
        break;
    }
    case RTCAN:
        return kCancelled;
    case RTERROR:
        return kInputError;
    case RTNONE:
        code = OnEmptyInput();
        if (input->m_option == '0' && code != kAskAgain) input->m_option = 'p';
        break;
    default:
        code = OnPointPicked();
        if (input->m_option == '0' && code != kAskAgain) input->m_option = 'p';
        break;
    }
    if (code != kAccepted) return code;
    return AcceptPoint();
}

int GetLogicalPoint::AcceptPoint() {
    if (m_input->m_option != '0') ApplyOption();
    // A point the values have put beyond the drawing's range makes nothing;
    // its constraint goes with it.
    if (!IsPointInRange(m_point)) {
        ReportValueOutOfRange();
        m_input->m_option = '0';
        SetPromptText(m_prompt ? m_prompt : L"");
        return kAskAgain;
    }
    m_input->m_points->append(m_point);
    SetPromptText(m_prompt ? m_prompt : L"");
    // From here on the getter keeps the point in user coordinates.
    m_point = lpgeo::ToUcs(m_point);
    if (DoesAcadDbExist()) TheAcadDb()->SetLastPoint(m_point);
    return kAccepted;
}

void GetLogicalPoint::BuildKeywords(std::wstring& list) {
    list = L"mb2";
    AppendKeys(list, {&CvAcadDbConfig::GetRelativeXKey, &CvAcadDbConfig::GetRelativeYKey,
                      &CvAcadDbConfig::GetAbsoluteXKey, &CvAcadDbConfig::GetAbsoluteYKey,
                      &CvAcadDbConfig::GetAngleKey, &CvAcadDbConfig::GetLengthKey});
}

void GetLogicalPoint::KeywordToOption(std::wstring& text) {
    MatchKeys(text, kGeneralKeys);
}

bool GetLogicalPoint::UsesDrag() {
    return false;
}

void GetLogicalPoint::ApplyOption() {
    const AcGePoint3d last = lpgeo::LastPoint();
    AcGePoint3d p = lpgeo::ToUcs(m_point);
    // A length keeps the cursor's direction, held to the axes with ORTHOMODE.
    if (m_input->m_option == 'l' && ReadShortVar(L"ORTHOMODE", 0) != 0) p = lpgeo::OrthoPointUcs(last, p);
    if (!lpgeo::ConstrainUcs(m_input->m_option, m_input->m_optionValue, last, p)) return;
    m_point = lpgeo::ToWcs(p);
}

int GetLogicalPoint::AskOptionValue(const std::wstring& option) {
    const std::wstring prompt = m_prompt ? m_prompt : L"";
    double first = 0.0;
    const int rc1 = AskSingleValue(option, &first);
    if (rc1 != RTNORM) {
        // Nothing was constrained: the drag shows the plain prompt again.
        SetPromptText(prompt);
        return rc1 == RTCAN ? kCancelled : kAskAgain;
    }
    double converted = first;
    ValuePrompt(option, converted);

    double second = 0.0;
    const int rc2 = ReadReal(ValueFlags(option), m_promptBuffer, &second);
    if (rc2 == RTCAN) {
        SetPromptText(prompt);
        return kCancelled;
    }
    if (rc2 != RTNORM) {
        // One value: it constrains the following drag and pick.
        m_input->m_option = OptionLetter(option);
        m_input->m_optionValue = converted;
        return kAskAgain;
    }
    m_point = lpgeo::ToUcs(m_point);
    StoreValue(option, first, second);
    m_input->m_option = 'k';
    m_point = lpgeo::ToWcs(m_point);
    return kAccepted;
}

void GetLogicalPoint::ValuePrompt(const std::wstring& option, double& value) {
    const double typed = value;
    const double k = UnitFactor();
    const AcGePoint3d last = lpgeo::LastPoint();
    const wchar_t* secondKey = nullptr;
    if (option == L"X") {
        value /= k;
        secondKey = L"Y";
    } else if (option == L"Y") {
        value /= k;
        secondKey = L"X";
    } else if (option == L"dx") {
        value = value / k + last.x;
        secondKey = L"dy";
    } else if (option == L"dy") {
        value = value / k + last.y;
        secondKey = L"dx";
    } else if (option == L"l") {
        value /= k;
        secondKey = L"w";
    } else if (option == L"w") {
        value *= kDegToRad;
        secondKey = L"l";
    } else {
        value /= k;
        return;
    }
    SetPromptText(lpgeo::SecondValuePrompt(m_prompt, option, typed, secondKey));
}

void GetLogicalPoint::StoreValue(const std::wstring& option, double first, double second) {
    const double k = UnitFactor();
    if (option == L"w") {
        second /= k;
    } else {
        first /= k;
        if (option != L"l") second /= k;
    }
    const AcGePoint3d last = lpgeo::LastPoint();
    if (option == L"X") {
        m_point.set(first, second, last.z);
    } else if (option == L"Y") {
        m_point.set(second, first, last.z);
    } else if (option == L"dx") {
        m_point.set(last.x + first, last.y + second, last.z);
    } else if (option == L"dy") {
        m_point.set(last.x + second, last.y + first, last.z);
    } else if (option == L"l") {
        m_point = last + lpgeo::Polar(first, second * kDegToRad);
    } else if (option == L"w") {
        m_point = last + lpgeo::Polar(second, first * kDegToRad);
    }
}

int GetLogicalPoint::OnEmptyInput() {
    // Without a cursor at this prompt there is nothing under it: neither the
    // origin nor an earlier prompt's position is the user's. Enter then ends
    // the chart, as it ends the host's LINE; asking again would take what
    // the user types next, his next command, for a point.
    if (!m_sampler || !m_sampler->CursorGiven()) return kCancelled;
    const int mode = EnterSnapMode;
    const wchar_t* snap = EnterSnapModeString(mode);
    const AcGePoint3d pickPoint = m_point;
    m_point = lpgeo::ToUcs(m_point);

    // Widen the aperture until the snap finds something, then put it back.
    const int saved = ReadShortVar(L"APERTURE", 10);
    int aperture = saved;
    ads_point in = {m_point.x, m_point.y, m_point.z};
    ads_point snapped = {0, 0, 0};
    int rc = acedOsnap(in, snap, snapped);
    while (rc != RTNORM && aperture < kApertureMax) {
        aperture = std::min(aperture + kApertureStep, kApertureMax);
        WriteShortVar(L"APERTURE", aperture);
        rc = acedOsnap(in, snap, snapped);
    }
    m_reachedAperture = aperture;
    if (aperture != saved) WriteShortVar(L"APERTURE", saved);

    if (rc != RTNORM) {
        acedAlert(DrafterText(11).c_str());
        m_point = lpgeo::ToWcs(m_point);
        return kAskAgain;
    }
    m_point = lpgeo::ToWcs(AcGePoint3d(snapped[0], snapped[1], snapped[2]));
    PickEntityAtPoint(pickPoint, m_point);

    if (mode != 9) return kAccepted;
    if (m_tmFlag && m_input && m_input->m_ids->length() >= 1) {
        // The extended intersection with the entity picked before, nearest
        // to the snapped point.
        AcGePoint3d crossing;
        if (lpgeo::NearestIntersection(m_input->m_ids->last(), m_pickedEntity, m_point, crossing))
            m_point = crossing;
        return kAccepted;
    }
    if (m_input && m_input->m_option == '0') m_input->m_option = 'n';
    return kAccepted;
}

int GetLogicalPoint::OnPointPicked() {
    PickEntityAtPoint(m_point, m_point);
    return kAccepted;
}

void GetLogicalPoint::PickEntityAtPoint(const AcGePoint3d& pickPoint, const AcGePoint3d& referencePoint) {
    AcDbObjectId picked;
    {
        SelectionSet set;
        set.SetPickFactor(m_reachedAperture * kPickFactorPerPixel);
        set.SelectByPoint(pickPoint, 0);
        if (set.GetNumEntities() > 0) picked = set.GetClosestEntity(pickPoint, referencePoint);
    }
    m_pickedEntity = picked;
    lpgeo::FollowEntityScale(picked);
}
