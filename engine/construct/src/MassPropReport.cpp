// The scanner of the mass-properties report: plain text in, values out.
#include <cwchar>

#include "engine/construct/MassProp.h"

namespace {

// A label as literal text of a scan format: "%" doubled, so that a label
// never adds a conversion without an argument.
std::wstring Literal(const std::wstring& label) {
    std::wstring out;
    for (wchar_t c : label) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

bool Scan1(const std::wstring& line, const std::wstring& format, double& value) {
    double v = 0;
    if (std::swscanf(line.c_str(), format.c_str(), &v) < 1) return false;
    value = v;
    return true;
}

} // namespace

bool ScanMassPropReport(const std::vector<std::wstring>& lines, const MassPropLabels& labels,
                        MassPropValues& out) {
    const std::wstring area = Literal(labels.area) + L": %lf\n";
    const std::wstring perimeter = Literal(labels.perimeter) + L": %lf\n";
    const std::wstring centroidX = Literal(labels.centroid) + L": X: %lf\n";
    const std::wstring momentsX = Literal(labels.moments) + L": X: %lf\n";
    const std::wstring y = L" Y: %lf\n";
    const std::wstring i = L" I: %lf " + Literal(labels.along) + L" [%lf %lf]\n";
    const std::wstring j = L" J: %lf\n";
    bool read = false;
    std::size_t next = 0;
    while (next < lines.size()) {
        std::wstring line = lines[next++];
        if (Scan1(line, area, out.area) || Scan1(line, perimeter, out.perimeter)) {
            read = true;
            continue;
        }
        // A value with its second line; a second line that does not match
        // goes on to the following tests.
        if (Scan1(line, centroidX, out.cx)) {
            if (next >= lines.size()) break;
            line = lines[next++];
            if (Scan1(line, y, out.cy)) {
                read = true;
                continue;
            }
        }
        if (Scan1(line, momentsX, out.momentX)) {
            if (next >= lines.size()) break;
            line = lines[next++];
            if (Scan1(line, y, out.momentY)) {
                read = true;
                continue;
            }
        }
        if (!labels.principal.empty() && line.compare(0, labels.principal.size(), labels.principal) == 0) {
            if (next >= lines.size()) break;
            line = lines[next++];
            double v[3] = {out.principalI, out.dx, out.dy};
            const int n = std::swscanf(line.c_str(), i.c_str(), &v[0], &v[1], &v[2]);
            if (n >= 1) {
                out.principalI = v[0];
                if (n >= 2) out.dx = v[1];
                if (n >= 3) out.dy = v[2];
                if (next >= lines.size()) break;
                line = lines[next++];
                if (Scan1(line, j, out.principalJ)) read = true;
            }
        }
    }
    return read;
}
