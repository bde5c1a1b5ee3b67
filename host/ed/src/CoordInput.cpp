/*
 * Turns typed text into points and angles, and points back into text. readPoint does the main
 * work: it trims the text, takes off a leading @, then reads either distance<angle or a comma
 * list, and tells text that is no point from a point whose numbers are out of range. parsePoint
 * reduces that answer to yes or no. Typed numbers and computed points are both held to
 * kInputLimit.
 */
#include "ed/CoordInput.h"

#include <cmath>
#include <vector>

#include "ed/EdText.h"
#include "ge/AcGeTypes.h"

namespace ed {

namespace {

std::wstring trim(const std::wstring& s) {
    size_t b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return {};
    size_t e = s.find_last_not_of(L" \t");
    return s.substr(b, e - b + 1);
}

bool splitNumbers(const std::wstring& s, std::vector<double>& out) {
    out.clear();
    size_t start = 0;
    while (true) {
        size_t comma = s.find(L',', start);
        std::wstring part =
            trim(s.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        double v = 0;
        if (!parseReal(part, v)) return false;
        out.push_back(v);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
        // This is reached only after a comma, so three stored numbers mean that a fourth part
        // follows: "1,2,3,4" is refused here.
        if (out.size() >= 3) return false;
    }
    return out.size() >= 2 && out.size() <= 3;
}

} // namespace

// The finite test is needed for its own sake, so that NaN and infinity are refused whatever the
// limit is.
bool valueInRange(double v) {
    return std::isfinite(v) && std::fabs(v) <= kInputLimit;
}

bool pointInRange(const AcGePoint3d& p) {
    return valueInRange(p.x) && valueInRange(p.y) && valueInRange(p.z);
}

// out is written only when the result is Point, so a caller may keep its old value on failure.
PointText readPoint(const std::wstring& raw, const AcGePoint3d& last, AcGePoint3d& out) {
    std::wstring text = trim(raw);
    if (text.empty()) return PointText::NotAPoint;
    bool relative = false;
    if (text[0] == L'@') {
        relative = true;
        text = trim(text.substr(1));
        if (text.empty()) {
            // A lone @ repeats the last point exactly, without a range check.
            out = last;
            return PointText::Point;
        }
    }
    AcGePoint3d p;
    size_t lt = text.find(L'<');
    if (lt != std::wstring::npos) {
        double dist = 0, deg = 0;
        if (!parseReal(trim(text.substr(0, lt)), dist) || !parseReal(trim(text.substr(lt + 1)), deg))
            return PointText::NotAPoint;
        if (!valueInRange(dist) || !valueInRange(deg)) return PointText::OutOfRange;
        double a = deg * AcGe::kPi / 180.0;
        AcGePoint3d base = relative ? last : AcGePoint3d(0, 0, 0);
        // With last at (5,5,2), "@10<90" gives (5,15,2); without the @ the base is the origin and
        // z is 0.
        p.set(base.x + dist * std::cos(a), base.y + dist * std::sin(a), base.z);
    } else {
        std::vector<double> v;
        if (!splitNumbers(text, v)) return PointText::NotAPoint;
        for (double d : v)
            if (!valueInRange(d)) return PointText::OutOfRange;
        if (relative)
            p.set(last.x + v[0], last.y + v[1], last.z + (v.size() == 3 ? v[2] : 0.0));
        else
            p.set(v[0], v[1], v.size() == 3 ? v[2] : 0.0);
    }
    // A relative point adds to the last one and may leave the range.
    if (!pointInRange(p)) return PointText::OutOfRange;
    out = p;
    return PointText::Point;
}

bool parsePoint(const std::wstring& raw, const AcGePoint3d& last, AcGePoint3d& out) {
    return readPoint(raw, last, out) == PointText::Point;
}

// The leading < is optional, so "<90" and "90" both give half of pi. radians is left alone on
// failure.
bool parseAngleDegrees(const std::wstring& raw, double& radians) {
    std::wstring text = trim(raw);
    if (!text.empty() && text[0] == L'<') text = trim(text.substr(1));
    double deg = 0;
    if (!parseReal(text, deg) || !valueInRange(deg)) return false;
    radians = deg * AcGe::kPi / 180.0;
    return true;
}

std::wstring formatPoint(const AcGePoint3d& p) {
    return formatReal(p.x) + L"," + formatReal(p.y) + L"," + formatReal(p.z);
}

} // namespace ed
