/*
 * Builds a screw joint from the components selected in the joint table and reads back the record
 * stored with it. A build copies the selection, takes its points from the user or from an edited
 * joint, and inserts the components in the world's axes from both ends towards the middle. They
 * are then made into one block, inserted, carried into the joint's plane and given the record. An
 * edited joint is deleted after its successor stands. The module state holds the values that the
 * component inserts and the record share, so it must be filled before either runs.
 */
#include "kmdhost/JointBuild.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <numbers>
#include <string>

#include "db/AcDbEntity.h"
#include "ed/aced.h"
#include "ge/AcGeMatrix3d.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/JointTable.h"
#include "kmdhost/LangText.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/Placement.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/XData.h"

namespace {

constexpr double kJointFullTurn = 2.0 * std::numbers::pi;

// The flags tell a missing entry from an empty text. A component without a variant is not built;
// one without a name is recorded as <NONE>.
struct ComponentSnapshot {
    std::wstring variant, name;
    bool hasVariant = false, hasName = false;
    double rotation = 0; // degrees
};

struct JointState {
    std::wstring size;
    int view = 0;
    int region = 0;
    // Nonzero for a joint that is stacked along Z; otherwise it is laid out flat along X.
    int assembly = 0;
    int editMode = 0;
    double setLength = 0, shank1 = 0, shank2 = 0;
    std::wstring library;
    ComponentSnapshot parts[kJointComponents];
};

JointState& Joint() {
    static JointState state;
    return state;
}

bool SameEntity(const ads_name a, const ads_name b) {
    return a[0] == b[0] && a[1] == b[1];
}

// Copies the current selection, so that the build and the record work from the same values.
void TakeSnapshot(JointState& s) {
    for (int k = 0; k < kJointComponents; ++k) {
        ComponentSnapshot& c = s.parts[k];
        c = ComponentSnapshot{};
        const int at = JointTableSelectedPosition(k);
        if (const wchar_t* v = JointTableVariantAt(k, at)) c.variant = v, c.hasVariant = true;
        if (const wchar_t* n = JointTableNameAt(k, at)) c.name = n, c.hasName = true;
        c.rotation = JointTableRotationAt(k, at);
    }
}

// The point-or-expression input: LASTPOINT at the base point, OSMODE as given
// for this one input and put back afterwards.
// The joint's points are the user's picks as they are: the joint takes the
// drawing scale itself (JointBuild), so it asks with its own points.
int AskJointPoint(const double* base, const std::wstring& prompt, int osmode, ads_point out) {
    const OwnPoints own;
    short saved = 0;
    // The old value is put back only if it could be read, otherwise 0 would be written over the
    // user's setting.
    const bool read = CadSysGetVarShort(L"OSMODE", &saved) == 1;
    if (base) {
        resbuf rb{};
        rb.restype = RT3DPOINT;
        for (int i = 0; i < 3; ++i)
            rb.resval.rpoint[i] = base[i];
        acedSetVar(L"LASTPOINT", &rb);
    }
    // A negative value leaves the user's own snap setting in force for this input.
    if (osmode >= 0) CadSysSetVarShort(L"OSMODE", static_cast<short>(osmode));
    const int r = GetPointOrExpression(base, prompt.c_str(), nullptr, out);
    if (read) CadSysSetVarShort(L"OSMODE", saved);
    return r;
}

std::wstring JointPrompt(int id, const wchar_t* text) {
    return LangGetText(id, L"\n", text, L": ");
}

double Distance(const ads_point a, const ads_point b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The point projected onto the joint axis through `start` at angle `a`.
void ProjectOnAxis(const ads_point start, double a, ads_point p) {
    // The distance times the cosine of the angle off the axis gives the length along it. From
    // start (0,0,0) with angle 0, the point (3,4,0) has distance 5 and ends at (3,0,0). A point
    // behind the start gets a negative length.
    const double d = Distance(start, p) * std::cos(a - JointVectorAngle(p[0] - start[0], p[1] - start[1]));
    p[0] = start[0] + std::cos(a) * d;
    p[1] = start[1] + std::sin(a) * d;
    p[2] = start[2];
}

// The temporary vectors of the point input; each is drawn again to erase it.
struct TempVectors {
    ads_point from[3] = {}, to[3] = {};
    int count = 0;
    void Draw(const ads_point a, const ads_point b) {
        if (count >= 3) return;
        CadSysPointCopy(from[count], a);
        CadSysPointCopy(to[count], b);
        // Colour -1 draws by inverting the pixels, which is why a second drawing removes the
        // vector.
        acedGrDraw(a, b, -1, 0);
        ++count;
    }
    // Runs on every way out of JointAskPoints, so a cancelled input leaves no vectors on the
    // screen.
    ~TempVectors() {
        for (int i = 0; i < count; ++i)
            acedGrDraw(from[i], to[i], -1, 0);
    }
};

// Whether the current UCS is the world, read from the UCS itself.
bool UcsIsWorld() {
    ads_point o = {0, 0, 0}, x = {1, 0, 0}, y = {0, 1, 0};
    CadSysUcsToWcs(o);
    // The axes are converted as displacements, so a shifted origin does not distort them. X and Y
    // suffice, since they fix Z.
    CadSysUcsToWcsDisp(x);
    CadSysUcsToWcsDisp(y);
    const double world[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const double* got[3] = {o, x, y};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            if (std::fabs(got[k][i] - world[k][i]) > 1e-12) return false;
    return true;
}

// The current UCS as a matrix from its coordinates to the world's.
AcGeMatrix3d UcsToWorld() {
    ads_point o = {0, 0, 0}, x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    CadSysUcsToWcs(o);
    CadSysUcsToWcsDisp(x);
    CadSysUcsToWcsDisp(y);
    CadSysUcsToWcsDisp(z);
    return AcGeMatrix3d().setCoordSystem(AcGePoint3d(o[0], o[1], o[2]), AcGeVector3d(x[0], x[1], x[2]),
                                         AcGeVector3d(y[0], y[1], y[2]), AcGeVector3d(z[0], z[1], z[2]));
}

// The plane of a placed joint: its normal's own axes (in which its rotation
// is measured) through `origin`.
AcGeMatrix3d JointPlane(const AcGePoint3d& origin, const AcGeVector3d& normal) {
    const AcGeMatrix3d axes = AcGeMatrix3d::planeToWorld(normal);
    AcGeVector3d x = AcGeVector3d::kXAxis, y = AcGeVector3d::kYAxis;
    // Transforming unit vectors yields pure directions. The normal must already have length 1,
    // since it is used as the third axis as it is.
    x.transformBy(axes);
    y.transformBy(axes);
    return AcGeMatrix3d().setCoordSystem(origin, x, y, normal);
}

// The drawing's scale as the suite's engine keeps it (1 without the engine):
// picks are drawing lengths, a joint is built in real lengths and drawn at
// the drawing's scale when it is placed.
double DrawingScale() {
    resbuf* args = acutBuildList(RTSTR, L"cvgetscale", 0);
    resbuf* result = nullptr;
    double scale = 1.0;
    // Anything but a finite positive real is ignored, since the lengths are multiplied by this
    // value.
    if (args && acedInvoke(args, &result) == RTNORM && result && result->restype == RTREAL &&
        std::isfinite(result->resval.rreal) && result->resval.rreal > 0)
        scale = result->resval.rreal;
    if (args) acutRelRb(args);
    if (result) acutRelRb(result);
    return scale;
}

int Cancelled() {
    acutPrintf(L"\nUser canceled request!");
    return 0;
}

void PrintBuildFailure(const wchar_t* why) {
    acutPrintf(L"\nJoint not built: %ls!", why);
}

// One component inserted at the running point, which it moves on.
int BuildComponent(int component, int view, int region, double givenLength, ads_point running, ads_name out) {
    JointState& s = Joint();
    const ComponentSnapshot& c = s.parts[component];
    ads_name before = {0, 0};
    const bool hadLast = acdbEntLast(before) == RTNORM;
    if (s.library.empty() || !c.hasVariant) return 0;
    const int variant = VariantPositionByName(c.variant.c_str());
    if (variant <= 0) return 0;
    // The lookups count from 1 and keep 0 for not found, while the selection counts from 0.
    LibSelectVariant(variant - 1);
    const int value = ValuePositionByName(s.size.c_str());
    if (value <= 0) return 0;
    LibSelectValue(value - 1);
    const double length = givenLength;
    if (!EvaluateVariant(s.library.c_str(), c.variant.c_str(), s.size.c_str(), view, 1, 0, value - 1, 0,
                         &length))
        return 0;
    const double penX = PenGetX(), penY = PenGetY(), penZ = PenGetZ();

    InsertRequest r;
    r.library = 1;
    r.variant = variant - 1;
    r.view = view;
    r.value = value - 1;
    r.regionsOff = 0;
    // A stacked joint has real heights and takes no region.
    r.region = s.assembly ? 0 : region;
    r.group = 1;
    r.initialClass = 1;
    r.editMode = 1;
    // The joint is built in the world UCS: the running point is a world point.
    for (int i = 0; i < 3; ++i)
        r.point[i] = running[i];
    r.assembly = s.assembly;
    if (!s.assembly) {
        // The flat travel follows the component's rotation: a pen at (10, 0) with 180 degrees
        // moves the running point by -10 in X, which is how parts from the far end grow back
        // towards the start.
        const double advance = std::sqrt(penX * penX + penY * penY);
        r.rotation = c.rotation * std::numbers::pi / 180.0;
        InsertElements(r);
        running[0] += advance * std::cos(r.rotation);
        running[1] += advance * std::sin(r.rotation);
    } else {
        r.rotation = 0;
        InsertElements(r);
        // Below 90 degrees the component stands upright and the stack grows upwards. From 90
        // degrees on it is turned over after the insert and the stack grows downwards.
        if (c.rotation < 90.0) {
            running[2] += penZ;
        } else {
            // Turned about the line through the running point parallel to X.
            ads_name last = {0, 0}, set = {0, 0};
            if (acdbEntLast(last) == RTNORM && acedSSAdd(last, nullptr, set) == RTNORM) {
                const double a = c.rotation * std::numbers::pi / 180.0;
                ads_matrix m = {};
                for (int i = 0; i < 4; ++i)
                    m[i][i] = 1;
                // The turn works about the origin, so the component is moved there, turned and
                // moved back. The matrix m is used for both moves with the sign of its last column
                // changed.
                for (int i = 0; i < 3; ++i)
                    m[i][3] = -running[i];
                acedXformSS(set, m);
                ads_matrix turn = {{1, 0, 0, 0},
                                   {0, std::cos(a), -std::sin(a), 0},
                                   {0, std::sin(a), std::cos(a), 0},
                                   {0, 0, 0, 1}};
                acedXformSS(set, turn);
                for (int i = 0; i < 3; ++i)
                    m[i][3] = running[i];
                acedXformSS(set, m);
                acedSSFree(set);
            }
            running[2] -= penZ;
        }
    }
    // Success is judged by the drawing: if the last entity is still the one from before, nothing
    // was inserted.
    if (acdbEntLast(out) != RTNORM) return 0;
    return !hadLast || !SameEntity(before, out) ? 1 : 0;
}

void WriteRecord(const ads_name entity) {
    const JointState& s = Joint();
    XDataClear();
    // The order of these integers is fixed: JointRecordRead takes the second as the view and
    // JointRecordRegion the third as the region.
    XDataAddInt(1, 1);
    XDataAddInt(s.view, 0);
    // The region, so that an edit finds the plane the joint was placed in.
    XDataAddInt(s.region, 0);
    auto real = [](double v) {
        wchar_t b[64];
        std::swprintf(b, 64, L"%.15f", v);
        return std::wstring(b);
    };
    // The labels depend on the language, so the texts are found again by their position. Six
    // values come first, then one name for each component.
    XDataAddText(LangGetText(129, nullptr, L"library", nullptr), s.library.c_str(), 1);
    XDataAddText(LangGetText(130, nullptr, L"selection", nullptr), s.size.c_str(), 0);
    XDataAddText(LangGetText(131, nullptr, L"setlength", nullptr), real(s.setLength).c_str(), 0);
    XDataAddText(LangGetText(132, nullptr, L"shanklength 1", nullptr), real(s.shank1).c_str(), 0);
    XDataAddText(LangGetText(133, nullptr, L"shanklength 2", nullptr), real(s.shank2).c_str(), 0);
    XDataAddText(LangGetText(134, nullptr, L"variantcount", nullptr), L"9", 0);
    for (int k = 0; k < kJointComponents; ++k) {
        const std::wstring key =
            std::wstring(LangGetText(135, nullptr, L"variant", nullptr)) + L" " + std::to_wstring(k + 1);
        const ComponentSnapshot& c = s.parts[k];
        // An absent component still writes an entry, which keeps the later names in their places.
        XDataAddText(key.c_str(), c.hasName ? c.name.c_str() : L"<NONE>", 0);
    }
    XDataWriteJoint(entity);
}

} // namespace

// Brings an angle into the range from 0 up to, but not including, a full turn. A value that is not
// finite gives 0.
double JointNormalizeAngle(double a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, kJointFullTurn);
    if (a < 0) a += kJointFullTurn;
    // Adding a full turn to something like -1e-20 rounds to the full turn itself, which has to
    // become 0.
    return a >= kJointFullTurn ? 0 : a;
}

// Two points that practically coincide have no direction, and the angle is 0.
double JointVectorAngle(double dx, double dy) {
    if (std::fabs(dx) + std::fabs(dy) < 1e-9) return 0;
    return JointNormalizeAngle(std::atan2(dy, dx));
}

// Returns the position counted from 1, or 0 after telling the user that the name was not found.
int VariantPositionByName(const wchar_t* name) {
    int position = 1;
    for (const wchar_t* v = VariantFirstName(); v; v = VariantNextName(), ++position)
        if (NamesEqual(name, v)) return position;
    AlertNotFound(LangGetText(42, nullptr, L"Variante", nullptr), name);
    return 0;
}

int ValuePositionByName(const wchar_t* name) {
    int position = 1;
    for (const wchar_t* v = ValueFirstName(); v; v = ValueNextName(), ++position)
        if (NamesEqual(name, v)) return position;
    AlertNotFound(LangGetText(43, nullptr, L"Selektor", nullptr), name);
    return 0;
}

int JointAskPoints(int view, double start[3], double* angle, double* setLength, double* shank1,
                   double* shank2) {
    *angle = *setLength = *shank1 = *shank2 = 0;
    // These views ask for a location alone and leave the angle and all lengths at 0.
    if (view == 1 || view == 2)
        return AskJointPoint(nullptr, JointPrompt(122, L"Standort der Verschraubung"), -1, start) == 1
                   ? 1
                   : Cancelled();
    if (AskJointPoint(nullptr, JointPrompt(123, L"startpoint of joint"), -1, start) != 1) return Cancelled();
    TempVectors vectors;
    ads_point second = {0, 0, 0};
    if (AskJointPoint(start, JointPrompt(124, L"second point of joint"), 128, second) != 1)
        return Cancelled();
    // The first two points fix the axis; the later points are projected onto it, so a pick beside
    // the axis does no harm.
    const double a = JointVectorAngle(second[0] - start[0], second[1] - start[1]);
    *angle = a;
    vectors.Draw(start, second);
    ads_point end = {0, 0, 0};
    const int r =
        AskJointPoint(start, JointPrompt(125, L"endpoint of joint (Return -> third point)"), -1, end);
    // The endpoint was given at once, so both parts meet at the second point. On an axis from 0
    // with the second point at 20 and the end at 50, the lengths are 50, 20 and 30.
    if (r == 1) {
        ProjectOnAxis(start, a, end);
        *setLength = Distance(start, end);
        *shank1 = Distance(start, second);
        *shank2 = Distance(second, end);
        return 1;
    }
    // Return gives 0 and leads on to the third point; anything else is a cancel. With a third
    // point the second shank starts there, so a gap between the two parts is left out of both.
    if (r != 0) return Cancelled();
    ads_point third = {0, 0, 0};
    if (AskJointPoint(start, JointPrompt(126, L"third point of joint"), -1, third) != 1) return Cancelled();
    ProjectOnAxis(start, a, third);
    vectors.Draw(second, third);
    if (AskJointPoint(start, JointPrompt(127, L"endpoint of joint"), -1, end) != 1) return Cancelled();
    ProjectOnAxis(start, a, end);
    vectors.Draw(third, end);
    *setLength = Distance(start, end);
    *shank1 = Distance(start, second);
    *shank2 = Distance(third, end);
    return 1;
}

// Returns 1 once the new joint stands and carries its record, otherwise 0. In edit mode nothing is
// asked: point, angle and lengths come from the request.
int JointBuild(const JointBuildRequest& q) {
    JointState& s = Joint();
    s.size = q.size ? q.size : L"";
    s.view = q.view;
    s.region = q.region;
    s.editMode = q.editMode;
    ads_point start = {0, 0, 0};
    double angle = 0;
    if (q.editMode) {
        CadSysPointCopy(start, q.point);
        angle = q.angle;
        s.setLength = q.setLength;
        s.shank1 = q.shank1;
        s.shank2 = q.shank2;
    }
    const wchar_t* library = LibGetName();
    s.library = library ? library : L"";
    if (s.library.empty() || s.size.empty()) {
        PrintBuildFailure(s.library.empty() ? L"no library" : L"no size");
        return 0;
    }
    TakeSnapshot(s);
    s.assembly = 0;
    // The first component decides for the whole joint whether it is stacked or flat.
    if (s.parts[0].hasVariant) {
        const int n = VariantPositionByName(s.parts[0].variant.c_str());
        if (n > 0) s.assembly = VariantIsAssembly(n - 1, s.view) > 0 ? 1 : 0;
    }

    // The input.
    ads_point oldPoint = {0, 0, 0}, oldNormal = {0, 0, 1};
    double oldRotation = 0;
    bool oldRead = false;
    if (q.editMode) {
        if (s.assembly)
            oldRead =
                CadSysGetInsertData(CadSysEntity(q.entity), nullptr, oldPoint, oldNormal, &oldRotation) == 1;
    } else if (s.assembly) {
        angle = s.setLength = s.shank1 = s.shank2 = 0;
        if (AskJointPoint(nullptr, JointPrompt(123, L"startpoint of joint"), -1, start) != 1)
            return Cancelled();
        ads_point end = {0, 0, 0};
        if (AskJointPoint(start, L"\nEndPunkt der Verschraubung: ", -1, end) != 1) return Cancelled();
        // Copies are converted, because the start point is still needed in UCS coordinates further
        // down.
        ads_point a = {start[0], start[1], start[2]}, b = {end[0], end[1], end[2]};
        CadSysUcsToWcs(a);
        CadSysUcsToWcs(b);
        s.setLength = Distance(a, b);
        // No point between the ends is asked for here, so each side gets half of the length.
        s.shank1 = s.shank2 = s.setLength * 0.5;
    } else if (!JointAskPoints(s.view, start, &angle, &s.setLength, &s.shank1, &s.shank2)) {
        return 0;
    }

    // The picked lengths in real lengths (an edit's come from the record).
    if (!q.editMode) {
        // A picked length of 5 at a scale of 10 is built as 50.
        const double scale = DrawingScale();
        s.setLength *= scale;
        s.shank1 *= scale;
        s.shank2 *= scale;
    }

    // The joint is built in the world's axes as in its own plane and then
    // carried there: a new one's plane is the UCS's, its picks UCS points
    // and its angle a UCS angle; an edited one's plane is the one it was
    // placed in, found from its normal and the region its record names, and
    // its point and rotation are read in that plane.
    AcGeMatrix3d plane;
    if (!q.editMode) {
        plane = UcsToWorld();
        // A flat joint lies in the plane, its base lifted by the region only.
        if (!s.assembly) start[2] = 0;
    } else {
        AcGeVector3d normal(q.normal[0], q.normal[1], q.normal[2]);
        // A zero normal cannot be brought to length 1, so the Z axis stands in for it.
        normal = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
        const AcGePoint3d at(q.point[0], q.point[1], q.point[2]);
        // A placed region of -1000 means that none is known; the plane then passes through the
        // world origin. Otherwise the lift is taken back first: region 3 puts the plane 0.03 below
        // the point along the normal.
        const double lift = !s.assembly && q.placedRegion != -1000 ? q.placedRegion * 0.01 : 0;
        const AcGePoint3d origin = q.placedRegion != -1000 ? at - normal * lift : AcGePoint3d::kOrigin;
        plane = JointPlane(origin, normal);
        // The inverse expresses the stored point in the plane's own coordinates, in which the
        // build below works.
        const AcGePoint3d local = plane.inverse() * at;
        start[0] = local.x;
        start[1] = local.y;
        start[2] = local.z;
    }

    static const wchar_t* const kQuiet[] = {L"CMDECHO", L"BLIPMODE", L"OSMODE"};
    short saved[3] = {};
    bool read[3] = {};
    for (int i = 0; i < 3; ++i) {
        read[i] = CadSysGetVarShort(kQuiet[i], &saved[i]) == 1;
        CadSysSetVarShort(kQuiet[i], 0);
    }
    // Placing and editing build alike in world coordinates, in which the
    // joint's point and rotation are stored. The user's UCS comes back as the
    // previous one, which leaves the UCS history as it was.
    const bool turned = !UcsIsWorld();
    if (turned) HostUcs(L"_world");
    CurrentLayerUnlock unlocked;

    // Two running points work towards each other: p0 from the start and p1 from the far end. The
    // joint's angle is left out here and applied when the finished block is inserted.
    ads_point p0 = {start[0], start[1], start[2]};
    ads_point p1 = {start[0], start[1], start[2]};
    p1[s.assembly ? 2 : 0] += s.setLength;

    // The old joint stays until the new one stands.
    struct Step {
        int component;
        bool fromEnd;
        int given; // 0 none, 1 shank 1, 2 shank 2, 3 the screw's length
        int regions[3];
    };
    // The order matters twice: parts on the same side stack up in sequence, and component 0 comes
    // last because its length is the distance left between the two running points.
    static constexpr Step kSteps[] = {
        {4, true, 2, {1, -1, 1}},  {5, true, 0, {3, -2, 2}},  {6, true, 0, {3, -3, 3}},
        {7, true, 0, {3, -4, 4}},  {8, true, 0, {4, -5, 5}},  {3, false, 1, {1, 1, -1}},
        {2, false, 0, {3, 2, -2}}, {1, false, 0, {3, 3, -3}}, {0, false, 3, {2, 4, 6}},
    };
    ads_name set = {0, 0};
    acedSSAdd(nullptr, nullptr, set);
    long members = 0;
    for (const Step& step : kSteps) {
        double given = 0;
        if (step.given == 1) given = s.shank1;
        if (step.given == 2) given = s.shank2;
        if (step.given == 3) {
            given = Distance(p0, p1);
            // Coinciding points would ask for a screw without length, so it gets 1.
            if (given < 1e-30) given = 1.0;
        }
        int region = 0;
        if (!s.assembly && s.view != 4)
            region = s.view == 1 ? step.regions[1] : s.view == 2 ? step.regions[2] : step.regions[0];
        ads_name made = {0, 0};
        // A component that cannot be built is passed over, and the joint is made from those that
        // succeeded.
        if (BuildComponent(step.component, s.view, region, given, step.fromEnd ? p1 : p0, made)) {
            acedSSAdd(made, set, set);
            ++members;
        }
    }

    int built = 0;
    if (members == 0) {
        PrintBuildFailure(L"no component");
    } else {
        // The region is the world elevation of the joint's base point.
        ads_point base = {start[0], start[1], s.assembly ? start[2] : s.region * 0.01};
        const wchar_t* made = MakeUniqueBlockName(2);
        const std::wstring name = made ? made : L"";
        // Noted after the components are in place, so that the comparison below recognises the
        // block reference as a new entity.
        ads_name before = {0, 0}, last = {0, 0};
        const bool hadLast = acdbEntLast(before) == RTNORM;
        if (name.empty()) {
            PrintBuildFailure(L"no block name");
        } else if (acedCommandS(RTSTR, L"._block", RTSTR, name.c_str(), RT3DPOINT, base, RTPICKS, set, RTSTR,
                                L"", RTNONE) != RTNORM ||
                   acedCommandS(RTSTR, L"._insert", RTSTR, name.c_str(), RT3DPOINT, base, RTREAL, 1.0, RTREAL,
                                1.0, RTREAL, angle / kJointFullTurn * 360.0, RTNONE) != RTNORM) {
            PrintBuildFailure(L"a command failed");
        } else if (acdbEntLast(last) != RTNORM || (hadLast && SameEntity(before, last))) {
            PrintBuildFailure(L"no block reference");
        } else {
            // The block was inserted in world axes; this moves the reference into the plane worked
            // out above. For an identity plane there is nothing to move.
            if (!plane.isEqualTo(AcGeMatrix3d::kIdentity)) {
                AcDbObjectId id;
                AcDbEntity* joint = nullptr;
                if (acdbGetObjectId(id, last) == Acad::eOk &&
                    acdbOpenObject(joint, id, AcDb::kForWrite) == Acad::eOk) {
                    joint->transformBy(plane);
                    joint->close();
                }
            }
            WriteRecord(last);
            built = 1;
            // An edited stacked joint takes over position, normal and rotation from the old
            // reference.
            if (q.editMode && s.assembly && oldRead)
                CadSysSetInsertData(CadSysEntity(last), oldPoint, oldNormal, &oldRotation);
            if (!q.editMode && s.assembly) {
                acutPrintf(L"\nAngle_XY: <%lf>", 0.0);
                acutPrintf(L"\nAngle_XZ: <%lf>", 0.0);
            }
            // Only now the edited joint gives way to the new one.
            if (q.editMode && (q.entity[0] || q.entity[1])) acdbEntDel(q.entity);
        }
        // Cancels a block or insert command that may have stopped halfway, before further commands
        // are sent.
        if (!built) acedCommandS(RTNONE);
    }
    acedSSFree(set);
    // The UCS returns before the variables do, so this command still runs with the echo switched
    // off.
    if (turned) HostUcs(L"_previous");
    if (q.hide) acedCommandS(RTSTR, L"._hide", RTNONE);
    for (int i = 2; i >= 0; --i)
        if (read[i]) CadSysSetVarShort(kQuiet[i], saved[i]);
    return built;
}

// Reads the view and up to 15 texts of a joint's record, in the order in which WriteRecord stored
// them. Returns 0 if the entity has no record; entries without a stored text keep what the caller
// put there.
int JointRecordRead(const ads_name entity, int* view, std::wstring texts[15]) {
    if (!XDataReadJoint(entity)) return 0;
    short value = 0;
    XDataNextInt(&value, 1);
    if (XDataNextInt(&value, 0) && view) *view = value;
    int i = 0;
    for (const wchar_t* t = XDataNextText(1); t && i < 15; t = XDataNextText(0), ++i) {
        std::wstring text = t;
        const std::size_t colon = text.find(L':');
        // Everything up to the first colon is the label. "selection: M12" gives "M12", and a text
        // without a colon gives an empty entry.
        text = colon == std::wstring::npos ? std::wstring() : text.substr(colon + 1);
        const std::size_t lead = text.find_first_not_of(L' ');
        texts[i] = lead == std::wstring::npos ? std::wstring() : text.substr(lead);
    }
    return 1;
}

// Returns 1 if the record holds a region. A record with fewer than three integers gives 0 and
// leaves the caller's value unchanged.
int JointRecordRegion(const ads_name entity, int* region) {
    if (!XDataReadJoint(entity)) return 0;
    short value = 0;
    int read = 0;
    for (int i = 0; XDataNextInt(&value, i == 0 ? 1 : 0); ++i)
        if (i == 2) {
            if (region) *region = value;
            read = 1;
        }
    XDataClear();
    return read;
}

void JointBuildResetForTests() {
    Joint() = JointState{};
}
