// The area commands: boundaries traced by the host into the work list, the
// colour step of solid hatches, and the running mass properties of areas
// measured around picked points (host regions, the host's report read back).
#include <cmath>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/MassProp.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/core/MassPropRecord.h"
#include "db/AcDbHatch.h"
#include "db/AcDbRegion.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

const ads_point* AsAds(const AcGePoint3d& p, ads_point& out) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return &out;
}

// "_-boundary" around the UCS point with islands off and the object type
// given ("_P" polylines, "_R" regions); what it makes goes to the
// temporary list. The host's answer code.
int TraceBoundary(const AcGePoint3d& world, const wchar_t* objectType) {
    ads_point u;
    AsAds(construct::WcsToUcs(world), u);
    AcadDb* adb = TheAcadDb();
    adb->SetToTmpEnts(true);
    const int rc =
        acedCommandS(RTSTR, L"_-boundary", RTSTR, L"_a", RTSTR, L"_i", RTSTR, L"_N", RTSTR, L"", RTSTR, L"_o",
                     RTSTR, objectType, RTSTR, L"", RT3DPOINT, u, RTSTR, L"", RTNONE);
    adb->SetToTmpEnts(false);
    return rc;
}

// A fresh report file of this process in the user's temporary folder, made
// here so that nobody else's file is read; empty on failure.
std::wstring NewReportPath() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) return {};
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[MAX_PATH + 64];
        std::swprintf(name, MAX_PATH + 64, L"%lscvmp%lu_%u.mpr", folder,
                      static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
        HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        return name;
    }
    return {};
}

// The whole lines of a text file (any length); false when it cannot be opened.
bool ReadLines(const wchar_t* path, std::vector<std::wstring>& lines) {
    FILE* f = _wfopen(path, L"r");
    if (!f) return false;
    wchar_t buffer[512];
    std::wstring line;
    bool open = false;
    while (std::fgetws(buffer, 512, f)) {
        line += buffer;
        open = true;
        if (!line.empty() && line.back() == L'\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        }
    }
    if (open) lines.push_back(line);
    std::fclose(f);
    return true;
}

// The temporary entities that are not among `before`: what one boundary
// trace made (the list also holds what others put there, such as the
// boundaries of the work list).
AcDbObjectIdArray MadeSince(const AcDbObjectIdArray& before) {
    const std::set<AcDbObjectId> known(before.begin(), before.end());
    AcDbObjectIdArray now, made;
    TheAcadDb()->GetTmpEntities(now);
    for (const AcDbObjectId& id : now)
        if (!known.count(id)) made.append(id);
    return made;
}

// The host's mass properties of the regions, read into the record; 0 when
// values were read.
int RunMassProp(const AcDbObjectIdArray& regions, int sign) {
    std::vector<resbuf*> names;
    for (const AcDbObjectId& id : regions) {
        AcDbRegion* region = nullptr;
        if (acdbOpenObject(region, id, AcDb::kForRead) != Acad::eOk) continue;
        region->highlight();
        region->close();
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, id) != Acad::eOk) continue;
        resbuf* rb = acutNewRb(RTENAME);
        rb->resval.rlname[0] = name[0];
        rb->resval.rlname[1] = name[1];
        names.push_back(rb);
    }
    int result = 1;
    const std::wstring path = names.empty() ? std::wstring() : NewReportPath();
    if (!names.empty() && !path.empty() && AskYesNo(309, 1) == 1) {
        resbuf* head = acutBuildList(RTSTR, L"_massprop", 0);
        resbuf* tail = acutBuildList(RTSTR, L"", RTSTR, L"_y", RTSTR, path.c_str(), 0);
        if (head && tail) {
            resbuf* last = head;
            for (resbuf* rb : names) {
                last->rbnext = rb;
                last = rb;
            }
            names.clear();
            last->rbnext = tail;
            tail = nullptr;
            SuppressFileDia();
            acedCmdS(head);
            RestoreFileDia();
            result = ReadMassPropReport(MassPropRecord::Instance(), sign, path.c_str());
        }
        if (head) acutRelRb(head);
        if (tail) acutRelRb(tail);
    }
    for (resbuf* rb : names)
        acutRelRb(rb);
    if (!path.empty()) DeleteFileW(path.c_str());
    if (result != 0) construct::Alert(308);
    return result;
}

} // namespace

// ---------------------------------------------------------------- mass properties

MassPropLabels CatalogMassPropLabels() {
    return {DrafterText(302), DrafterText(303), DrafterText(304),
            DrafterText(305), DrafterText(306), DrafterText(307)};
}

void AccumulateMassProp(MassPropRecord& record, bool newTotal, const MassPropValues& v, int sign) {
    const double s = sign < 0 ? -1.0 : 1.0;
    record.markerPending = true;
    record.axesPending = true;
    if (newTotal) {
        record.area = s * v.area;
        record.perimeter = v.perimeter;
        record.centroid.set(v.cx, v.cy, 0.0);
        record.momentX = v.momentX;
        record.momentY = v.momentY;
        record.principalI = v.principalI;
        record.principalJ = v.principalJ;
        record.principalAxis.set(v.dx, v.dy, v.dz);
        return;
    }
    const double a0 = record.area, x0 = record.centroid.x, y0 = record.centroid.y;
    const double total = a0 + s * v.area;
    record.perimeter += v.perimeter;
    record.momentX += s * v.momentX;
    record.momentY += s * v.momentY;
    // Subtracting the whole total leaves no area to weight the centroid by:
    // the centroid stays, and so do the principal moments' reference.
    const double tolerance = 1e-10 * std::max({std::fabs(a0), std::fabs(v.area), 1.0});
    if (!(std::fabs(total) > tolerance) || !std::isfinite(total)) {
        record.area = 0.0;
        record.principalI += s * v.principalI;
        record.principalJ += s * v.principalJ;
        return;
    }
    const double x = (x0 * a0 + s * v.area * v.cx) / total;
    const double y = (y0 * a0 + s * v.area * v.cy) / total;
    record.principalI += (y - y0) * (y - y0) * a0 + s * (v.principalI + (y - v.cy) * (y - v.cy) * v.area);
    record.principalJ += (x - x0) * (x - x0) * a0 + s * (v.principalJ + (x - v.cx) * (x - v.cx) * v.area);
    record.centroid.x = x;
    record.centroid.y = y;
    record.area = total;
}

int ReadMassPropReport(MassPropRecord* record, int sign, const wchar_t* path) {
    std::vector<std::wstring> lines;
    if (!record || !path || !ReadLines(path, lines)) return 1;
    MassPropValues values;
    if (!ScanMassPropReport(lines, CatalogMassPropLabels(), values)) return 1;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    const bool running = vars && vars->GetMassPropStatus(true);
    AccumulateMassProp(*record, !running, values, sign);
    if (!running) {
        if (CorvaneVars* w = TheCorvaneVars(AcDb::kForWrite)) w->SetMassPropStatus(true, true);
    }
    return 0;
}

ActionMassProp::ActionMassProp(int sign) : m_sign(sign) {}

int ActionMassProp::Perform(InputData* input) {
    if (input->m_points->length() == 1) {
        AcDbObjectIdArray before;
        TheAcadDb()->GetTmpEntities(before);
        TraceBoundary(input->m_points->first(), L"_R");
        // Only the regions of this measurement: they are measured and erased.
        const AcDbObjectIdArray regions = MadeSince(before);
        RunMassProp(regions, m_sign);
        for (const AcDbObjectId& id : regions)
            TheAcadDb()->EraseTmpEntity(id);
    }
    input->ResetAll();
    return kNextState;
}

MassPropPlusChart::MassPropPlusChart()
    : ChartAction(1, new InputData, construct::States().Point(new ActionMassProp(1), 300).List()) {}

MassPropMinusChart::MassPropMinusChart()
    : ChartAction(1, new InputData, construct::States().Point(new ActionMassProp(-1), 301).List()) {}

// ---------------------------------------------------------------- boundaries

int ActionCreateBoundary::Perform(InputData* input) {
    if (input->m_points->length() == 1 && TraceBoundary(input->m_points->first(), L"_P") == RTNORM)
        TheAcadDb()->AddTmpEntitiesToWorkList();
    input->ResetAll();
    acedCommandS(RTSTR, L"_redraw", RTNONE);
    TheAcadDb()->HighlightWorkList(true);
    return kNextState;
}

CreateBoundaryChart::CreateBoundaryChart()
    : ChartAction(1, new InputData, construct::States().Point(new ActionCreateBoundary, 131).List()) {
    TheAcadDb()->ClearWorkList(false);
}

// ---------------------------------------------------------------- solid hatch colour

ActionChangeSolidHatchColor::ActionChangeSolidHatchColor() : ActionSelEntity(L"HATCH", 0, 0, 0, 0) {}

int ActionChangeSolidHatchColor::Perform(InputData* input) {
    const int r = ActionSelEntity::Perform(input);
    AcDbHatch* hatch = nullptr;
    if (r == kNextState && input->m_ids->length() == 1 &&
        acdbOpenObject(hatch, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
        ACHAR* name = hatch->patternName();
        // Exactly the solid pattern's name, case and all.
        const bool solid = hatch->patternType() == AcDbHatch::kPreDefined && name &&
                           (std::wcscmp(name, L"_SOLID") == 0 || std::wcscmp(name, L"SOLID") == 0);
        delete[] name;
        if (solid && hatch->upgradeOpen() == Acad::eOk) {
            const int next = hatch->colorIndex() + 1;
            hatch->setColorIndex(static_cast<Adesk::UInt16>(next <= 9 ? next : 1), true);
        }
        hatch->close();
    }
    input->ResetAll();
    return r;
}

ChangeSolidHatchColorChart::ChangeSolidHatchColorChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionChangeSolidHatchColor, 192).List()) {}
