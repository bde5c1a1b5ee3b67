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
        if (out.size() >= 3) return false;
    }
    return out.size() >= 2 && out.size() <= 3;
}

} // namespace

bool parsePoint(const std::wstring& raw, const AcGePoint3d& last, AcGePoint3d& out) {
    std::wstring text = trim(raw);
    if (text.empty()) return false;
    bool relative = false;
    if (text[0] == L'@') {
        relative = true;
        text = trim(text.substr(1));
        if (text.empty()) {
            out = last;
            return true;
        }
    }
    size_t lt = text.find(L'<');
    if (lt != std::wstring::npos) {
        double dist = 0, deg = 0;
        if (!parseReal(trim(text.substr(0, lt)), dist) || !parseReal(trim(text.substr(lt + 1)), deg))
            return false;
        double a = deg * AcGe::kPi / 180.0;
        AcGePoint3d base = relative ? last : AcGePoint3d(0, 0, 0);
        out.set(base.x + dist * std::cos(a), base.y + dist * std::sin(a), base.z);
        return std::isfinite(out.x) && std::isfinite(out.y);
    }
    std::vector<double> v;
    if (!splitNumbers(text, v)) return false;
    for (double d : v)
        if (!std::isfinite(d)) return false;
    if (relative)
        out.set(last.x + v[0], last.y + v[1], last.z + (v.size() == 3 ? v[2] : 0.0));
    else
        out.set(v[0], v[1], v.size() == 3 ? v[2] : 0.0);
    return true;
}

bool parseAngleDegrees(const std::wstring& raw, double& radians) {
    std::wstring text = trim(raw);
    if (!text.empty() && text[0] == L'<') text = trim(text.substr(1));
    double deg = 0;
    if (!parseReal(text, deg) || !std::isfinite(deg)) return false;
    radians = deg * AcGe::kPi / 180.0;
    return true;
}

std::wstring formatPoint(const AcGePoint3d& p) {
    return formatReal(p.x) + L"," + formatReal(p.y) + L"," + formatReal(p.z);
}

} // namespace ed
