/*
 * Supplies the small steps that edit charts and their actions share. A chart chains the States
 * calls into its list of getter and action pairs, each call appending one state, so the order of
 * calls is the order of the list. The actions draw on the other functions for UCS directions,
 * projection, angles and stored settings. SnapsOff and CopyModeOff change a setting for the length
 * of a scope and put it back in their destructors, so early returns restore it too.
 */
#include "EditSteps.h"

#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/ChartAction.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/GetLogicalPoint.h"
#include "engine/input/GetPoint.h"
#include "engine/input/JigEntity.h"
#include "engine/input/JigMarkers.h"
#include "engine/input/Sampler.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace edit {

const wchar_t* Prompt(int n) {
    return DrafterText(n).c_str();
}

// The arguments are started afresh in each round because a va_list cannot be reused once vswprintf
// has read it. The buffer doubles from 256 up to 2097152 characters; if formatting still fails
// there, the result is an empty string.
std::wstring Format(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        // vswprintf says only that the text did not fit: try twice the room.
        if (buffer.size() > (1u << 20)) return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

States& States::Add(GetPointBase* getter, Action* action) {
    m_list.Append(new ChartState{getter, action});
    return *this;
}

States& States::Pick(Action* action, int prompt) {
    return Add(new GetEntities(new Sampler(0), Prompt(prompt)), action);
}

// A null sampler is replaced by a plain one here; DragRot passes its sampler on as it is.
States& States::Point(Action* action, int prompt, Sampler* sampler) {
    return Add(new GetPoint(sampler ? sampler : new Sampler(0), Prompt(prompt)), action);
}

States& States::Jig(Action* action, int prompt) {
    return Add(new GetJigPoint(new JigEntity(0, 0), Prompt(prompt), 0), action);
}

States& States::Drag(Action* action, int prompt) {
    return Add(new GetPointDrag(new SamplerMoveEntities, Prompt(prompt)), action);
}

States& States::DragRot(Action* action, int prompt, Sampler* sampler) {
    return Add(new GetPointDragRot(sampler, Prompt(prompt)), action);
}

States& States::Trim(Action* action, int prompt) {
    return Add(new GetJigTrimPoint(new JigTrim, Prompt(prompt)), action);
}

namespace {

AcDbDatabase* WorkingDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

} // namespace

AcGeVector3d UcsNormal() {
    if (AcadDb* db = TheAcadDb()) return db->GetUcsNormal();
    return AcGeVector3d::kZAxis;
}

AcGeVector3d UcsXDir() {
    AcDbDatabase* db = WorkingDb();
    return db ? db->ucsxdir() : AcGeVector3d::kXAxis;
}

bool OrthoOn() {
    AcDbDatabase* db = WorkingDb();
    return db && db->orthomode();
}

// The foot of the perpendicular: (3,4,7) with the origin (0,0,0) and normal Z gives (3,4,0).
AcGePoint3d Project(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal) {
    return AcGePlane(origin, normal).closestPointTo(point);
}

AcGePoint3d OrthoSnap(const AcGePoint3d& base, const AcGePoint3d& point, const AcGeVector3d& direction) {
    AcadDb* db = TheAcadDb();
    return db ? db->GetOrthoPoint(base, point, direction) : point;
}

// The normal sets the turning sense: from X to Y is pi/2 about Z, but 3*pi/2 about -Z. The negated
// comparisons also catch NaN lengths, which a plain "<=" would let through.
double AngleAbout(const AcGeVector3d& from, const AcGeVector3d& to, const AcGeVector3d& normal) {
    const double tol = AcGeContext::gTol.equalVector();
    if (!(from.length() > tol) || !(to.length() > tol)) return 0.0;
    const double angle = from.angleTo(to, normal);
    return std::isfinite(angle) ? angle : 0.0;
}

SnapsOff::SnapsOff() : m_saved(static_cast<short>(ShortVar(L"OSMODE", 0))) {
    // Only the suppressing bit is added, so the chosen snap modes stay in the value: 35 becomes
    // 16419.
    SetShortVar(L"OSMODE", static_cast<short>(m_saved | 0x4000));
}

SnapsOff::~SnapsOff() {
    resbuf saved{};
    saved.restype = RTSHORT;
    saved.resval.rint = m_saved;
    RestoreOsmode(&saved);
}

AcGePoint3d ToUcs(const AcGePoint3d& world) {
    const ads_point p = {world.x, world.y, world.z};
    ads_point q = {world.x, world.y, world.z};
    // The false marks a point rather than a displacement, so the UCS origin counts as well as its
    // axes.
    if (!acdbWcs2Ucs(p, q, false)) return world;
    return AcGePoint3d(q[0], q[1], q[2]);
}

bool IsFinite(const AcGeMatrix3d& m) {
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            if (!std::isfinite(m(r, c))) return false;
    return true;
}

// Records of another type, and a null record, give 0.
int CopyFlagOf(const InputData* input) {
    const auto* trans = dynamic_cast<const InputDataTrans*>(input);
    return trans ? trans->m_copyFlag : 0;
}

CorvaneVars* Vars(AcDb::OpenMode mode) {
    return TheCorvaneVars(mode);
}

CopyModeOff::CopyModeOff() {
    // The old mode must be read before 0 is written; m_read lets the destructor write back only a
    // value that was really read.
    if (CorvaneVars* vars = Vars(AcDb::kForRead)) {
        m_saved = vars->GetCopyMode(true);
        m_read = true;
    }
    if (CorvaneVars* vars = Vars(AcDb::kForWrite)) vars->SetCopyMode(0, true);
}

CopyModeOff::~CopyModeOff() {
    if (!m_read) return;
    if (CorvaneVars* vars = Vars(AcDb::kForWrite)) vars->SetCopyMode(m_saved, true);
}

bool CopyModeOn() {
    CorvaneVars* vars = Vars(AcDb::kForRead);
    return vars && vars->GetCopyMode(true) != 0;
}

void StoreRepeat(const AcGeMatrix3d& m, int copy, int count) {
    if (CorvaneVars* vars = Vars(AcDb::kForWrite))
        vars->SetRepeatTransform(m, static_cast<Adesk::Int16>(copy), count, true);
}

} // namespace edit
