/*
 * Turns the current element list into a block reference in the drawing, and later reads or changes
 * the height and region of such a part. InsertElements runs the path: BuildElements draws the
 * records into selection sets at a base point away from the view centre, the sets are turned into
 * the UCS and made into a block, and InsertBlock places it. WriteTag then stores the request's
 * integers on the entity, which ReadPartRegion and ChangePartRegion rely on. Changed system
 * variables, the current appearance and the layer lock are held by guard objects that put them
 * back on return.
 */
#include "kmdhost/Placement.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/Assembly.h"
#include "kmdhost/AttrNames.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/FaceTrace.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/XData.h"
#include "win/WinFile.h"

namespace {

constexpr double kUnset = -123456789.0;

// Shared by the whole placement: nonInteractive lasts until it is set again, while currentClass is
// started afresh by BuildElements and follows the class records in the list.
struct PlaceState {
    int nonInteractive = 0;
    int currentClass = 0;
};

PlaceState& Place() {
    static PlaceState state;
    return state;
}

struct Appearance {
    std::wstring layer;
    std::wstring linetype;
    int colour = 7;
};

// The module is asked with a number one higher than the local index, so local class 0 is its class
// 1. If the base module is missing or the query fails, the local table answers with the index as
// it is.
Appearance ClassAppearance(int index) {
    Appearance a;
    if (!BaseModuleMissing()) {
        wchar_t layer[kBrvPathChars] = {};
        wchar_t linetype[kBrvPathChars] = {};
        short colour = 7;
        if (LtypeModuleQueryClass(index + 1, 0.0, layer, linetype, &colour)) {
            a.layer = layer;
            a.linetype = linetype;
            a.colour = colour;
            return a;
        }
    }
    LineClassGetLocal(index, a.layer, a.linetype, a.colour);
    return a;
}

// The text of a variable and whether it could be read.
struct SavedText {
    const wchar_t* name;
    std::wstring value;
    bool read = false;
};

void SaveText(SavedText& v) {
    v.read = HostVarGetText(v.name, v.value);
}

void RestoreText(const SavedText& v) {
    if (v.read) HostVarSetText(v.name, v.value);
}

// Layer, linetype and colour as current variables, put back by the destructor.
class CurrentAppearance {
public:
    CurrentAppearance() {
        for (SavedText& v : m_vars)
            SaveText(v);
    }
    ~CurrentAppearance() {
        for (const SavedText& v : m_vars)
            RestoreText(v);
    }
    CurrentAppearance(const CurrentAppearance&) = delete;
    CurrentAppearance& operator=(const CurrentAppearance&) = delete;

private:
    SavedText m_vars[3] = {{L"CLAYER", {}, false}, {L"CELTYPE", {}, false}, {L"CECOLOR", {}, false}};
};

// Saves one short variable and puts it back on every way out of the scope, unless it could not be
// read. Guards for the same variable may nest: the inner one restores what it found, the outer one
// then the earlier value.
class ShortVarGuard {
public:
    explicit ShortVarGuard(const wchar_t* name) : m_name(name) {
        m_read = CadSysGetVarShort(name, &m_value) == 1;
    }
    ~ShortVarGuard() {
        if (m_read) CadSysSetVarShort(m_name, m_value);
    }
    ShortVarGuard(const ShortVarGuard&) = delete;
    ShortVarGuard& operator=(const ShortVarGuard&) = delete;
    short value() const { return m_value; }

private:
    const wchar_t* m_name;
    short m_value = 0;
    bool m_read = false;
};

// The last entity of the drawing (empty name when there is none).
void LastEntity(ads_name out) {
    out[0] = out[1] = 0;
    acdbEntLast(out);
}

bool SameName(const ads_name a, const ads_name b) {
    return a[0] == b[0] && a[1] == b[1];
}

// Makes an entity from its data list with the class appearance; 1 and the
// new entity added to `set`.
int MakeEntity(resbuf* data, ads_name set) {
    if (!data) return 0;
    // The list is released here whether or not the entity was made, so the caller must not use or
    // free it afterwards.
    const int rc = acdbEntMake(data);
    acutRelRb(data);
    if (rc != RTNORM) return 0;
    // The new entity is picked up as the last one of the drawing, so nothing else may be created
    // between making it and this call.
    ads_name last = {0, 0};
    LastEntity(last);
    return acedSSAdd(last, set, set) == RTNORM ? 1 : 0;
}

// Appends to the list in place and returns the same head. Groups 8, 6 and 62 are layer, linetype
// and colour in DXF; an empty layer becomes "0" and an empty linetype "BYLAYER". A null list
// passes through, and MakeEntity answers it with 0.
resbuf* WithAppearance(resbuf* data, const Appearance& a) {
    if (!data) return nullptr;
    resbuf* tail = data;
    while (tail->rbnext)
        tail = tail->rbnext;
    tail->rbnext = acutBuildList(8, a.layer.empty() ? L"0" : a.layer.c_str(), 6,
                                 a.linetype.empty() ? L"BYLAYER" : a.linetype.c_str(), 62, a.colour, 0);
    return data;
}

int MakeEllipse(const ads_point centre, const ads_point axisEnd, double ratio, const Appearance& a,
                ads_name set) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || ratio <= 0 || ratio > 1) return 0;
    const AcGeVector3d major(axisEnd[0] - centre[0], axisEnd[1] - centre[1], 0);
    if (major.length() <= 0) return 0;
    auto* e =
        new AcDbEllipse(AcGePoint3d(centre[0], centre[1], centre[2]), AcGeVector3d(0, 0, 1), major, ratio);
    e->setLayer(a.layer.empty() ? L"0" : a.layer.c_str());
    e->setLinetype(a.linetype.empty() ? L"BYLAYER" : a.linetype.c_str());
    e->setColorIndex(static_cast<Adesk::UInt16>(a.colour));
    AcDbBlockTable* blocks = nullptr;
    AcDbBlockTableRecord* model = nullptr;
    AcDbObjectId id;
    bool ok = db->getBlockTable(blocks, AcDb::kForRead) == Acad::eOk;
    if (ok) {
        ok = blocks->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite) == Acad::eOk;
        blocks->close();
    }
    if (ok) {
        ok = model->appendAcDbEntity(id, e) == Acad::eOk;
        model->close();
    }
    // Until the block table record accepts it, the ellipse belongs to this function and must be
    // deleted; once appended, the database owns it and it is only closed.
    if (!ok) {
        delete e;
        return 0;
    }
    e->close();
    ads_name name = {0, 0};
    if (acdbGetAdsName(name, id) != Acad::eOk) return 0;
    return acedSSAdd(name, set, set) == RTNORM ? 1 : 0;
}

// The part is built in world axes at the base point. The host makes a block
// in the UCS's frame, so the part is first turned into the UCS about that
// point: the block then holds it as built, and the reference placed in the
// UCS carries it into the UCS's plane.
void TurnIntoUcs(const ads_point base, const ads_name set) {
    ads_point x = {1, 0, 0}, y = {0, 1, 0};
    CadSysUcsToWcsDisp(x);
    CadSysUcsToWcsDisp(y);
    const AcGeVector3d xAxis(x[0], x[1], x[2]), yAxis(y[0], y[1], y[2]);
    // Only the directions matter: a UCS that is merely shifted from the world needs no turning.
    if (xAxis.isEqualTo(AcGeVector3d::kXAxis) && yAxis.isEqualTo(AcGeVector3d::kYAxis)) return;
    const AcGePoint3d at(base[0], base[1], base[2]);
    // Maps the world axes at the base point onto the UCS axes there. With the UCS turned 90
    // degrees about Z, a point 10 along X from the base ends up 10 along world Y. The base itself
    // stays put, so it still serves as the block's insertion point.
    const AcGeMatrix3d turn =
        AcGeMatrix3d::alignCoordSys(at, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis, at,
                                    xAxis, yAxis, xAxis.crossProduct(yAxis));
    Adesk::Int32 n = 0;
    acedSSLength(set, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name e = {0, 0};
        AcDbObjectId id;
        AcDbEntity* entity = nullptr;
        if (acedSSName(set, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
            acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        entity->transformBy(turn);
        entity->close();
    }
}

void Failed(const wchar_t* what) {
    LangPrint3(L"\nError: <unable to create ", what, L">!");
}

// Builds every element of the list at the base point.
void BuildElements(const InsertRequest& r, const ads_point base, ads_name geometry, ads_name attributes,
                   ads_name faceEdges) {
    PlaceState& ps = Place();
    ps.currentClass = r.initialClass;
    const double sizeSaved = CadSysGetTextSize();
    CurrentAppearance keep;
    ShortVarGuard osmode(L"OSMODE");
    CadSysSetVarShort(L"OSMODE", 0);
    double factor = CadSysGetDimScale();
    if (factor < 1e-60) factor = 1.0;
    const bool raiseCentre = KmdSettings().exaggerated != 0;

    InserterListRewind();
    int kind = 0, lineClass = 0, face = 0, ck = 0, cid = 0;
    double v[6] = {};
    const wchar_t* text = nullptr;
    const wchar_t* tag = nullptr;
    while (InserterListNext(&kind, &lineClass, &face, v, &text, &tag, &ck, &cid)) {
        // The appearance is fixed before the record is looked at, so a class record affects only
        // the records after it.
        const Appearance a = ClassAppearance(ps.currentClass);
        std::int64_t* target = face ? faceEdges : geometry;
        const double bx = base[0], by = base[1], bz = base[2];
        switch (kind) {
        case 10500:
            // Record classes 2 to 7 become indices 1 to 6 and others 0. Class 4 thus gives index
            // 3, whose lines are drawn 10 higher while the exaggerated setting is on.
            ps.currentClass = lineClass >= 2 && lineClass <= 7 ? lineClass - 1 : 0;
            break;
        case 10000: {
            const double z = raiseCentre && ps.currentClass == 3 ? 10.0 : 0.0;
            ads_point p = {bx + v[0], by + v[1], bz + z};
            ads_point q = {bx + v[2], by + v[3], bz + z};
            if (!MakeEntity(WithAppearance(acutBuildList(RTDXF0, L"LINE", 10, p, 11, q, 0), a), target))
                Failed(L"line");
            break;
        }
        case 10001: {
            // v holds a corner, two side lengths and an angle in radians. For 0, 0, 10, 5, 0 the
            // corners are p0 (0,0), p1 (10,0), p2 (0,5) and p3 (10,5), measured from the base.
            const double c = std::cos(v[4]), s = std::sin(v[4]);
            ads_point p0 = {bx + v[0], by + v[1], bz};
            ads_point p1 = {p0[0] + v[2] * c, p0[1] + v[2] * s, bz};
            ads_point p2 = {p0[0] - v[3] * s, p0[1] + v[3] * c, bz};
            ads_point p3 = {p2[0] + v[2] * c, p2[1] + v[2] * s, bz};
            // p3 lies opposite p0, so the outline has to run p0, p1, p3, p2; going by number would
            // draw the diagonals.
            const double* sides[4][2] = {{p0, p1}, {p1, p3}, {p3, p2}, {p2, p0}};
            for (const auto& side : sides) {
                ads_point from = {side[0][0], side[0][1], side[0][2]};
                ads_point to = {side[1][0], side[1][1], side[1][2]};
                if (!MakeEntity(WithAppearance(acutBuildList(RTDXF0, L"LINE", 10, from, 11, to, 0), a),
                                target))
                    Failed(L"line");
            }
            break;
        }
        case 10002: {
            ads_point c = {bx + v[0], by + v[1], bz};
            if (!MakeEntity(WithAppearance(acutBuildList(RTDXF0, L"CIRCLE", 10, c, 40, v[2], 0), a), target))
                Failed(L"circle");
            break;
        }
        case 10003: {
            ads_point c = {bx + v[0], by + v[1], bz};
            if (!MakeEntity(
                    WithAppearance(acutBuildList(RTDXF0, L"ARC", 10, c, 40, v[2], 50, v[3], 51, v[4], 0), a),
                    target))
                Failed(L"arc");
            break;
        }
        case 10004: {
            ads_point c = {bx + v[0], by + v[1], bz};
            ads_point end = {c[0] + v[2] * std::cos(v[4]), c[1] + v[2] * std::sin(v[4]), bz};
            // With v[2] 10, v[3] 20 and angle 0 the second axis is longer, so the main axis ends
            // 20 along Y from the centre and the ratio is 10 / 20 = 0.5. Equal lengths take the
            // other branch with ratio 1, and two zero lengths fail there before the division.
            const double major = std::fabs(v[2]), minor = std::fabs(v[3]);
            // The longer axis is the major one, as the host's command makes it.
            bool ok;
            if (minor > major) {
                ads_point other = {c[0] - v[3] * std::sin(v[4]), c[1] + v[3] * std::cos(v[4]), bz};
                ok = MakeEllipse(c, other, major / minor, a, target);
            } else {
                ok = major > 0 && MakeEllipse(c, end, minor / major, a, target);
            }
            if (!ok) Failed(L"ellipse");
            break;
        }
        case 10050: {
            const double h = v[2];
            // Colour follows the nominal height, not the scaled one: a 3.5 text at scale 10 is
            // drawn 35 high but gets colour 2. Layer and linetype still come from the class.
            const int colour = h <= 2.5 ? 1 : h <= 3.5 ? 2 : h <= 5 ? 7 : 4;
            Appearance ta = a;
            ta.colour = colour;
            ads_point p = {bx + v[0], by + v[1], bz};
            // The engine delivers the rotation in radians already.
            if (!MakeEntity(WithAppearance(acutBuildList(RTDXF0, L"TEXT", 10, p, 40, factor * h, 50, v[3], 1,
                                                         text ? text : L"", 0),
                                           ta),
                            geometry))
                Failed(L"text");
            break;
        }
        case 10051: {
            // Attribute definitions serve a block that stays together; without grouping the
            // reference is exploded afterwards, so none are made.
            if (!r.group) break;
            ads_point p = {bx + v[0], by + v[1], bz};
            const wchar_t* mapped = AttrNamesMap(tag ? tag : L"");
            const std::wstring attTag = mapped && *mapped ? mapped : (tag ? tag : L"");
            // Layer, colour and height are fixed here instead of following the class. Group 70 is
            // 9, that is 1 + 8: in DXF, invisible and preset, so the insert takes the default text
            // without asking.
            resbuf* data =
                acutBuildList(RTDXF0, L"ATTDEF", 8, L"0", 6, L"CONTINUOUS", 62, 7, 10, p, 40, 3.5, 1,
                              text ? text : L"", 3, L"", 2, attTag.empty() ? L"X" : attTag.c_str(), 70, 9, 0);
            if (!MakeEntity(data, attributes)) Failed(L"attribute");
            break;
        }
        case 10055: {
            // The opening record of an assembly; its components follow up to the closing one.
            if (ck != kAssemblyMarkKind) break;
            ads_point p = {bx + v[0], by + v[1], bz + v[2]};
            AssemblyBuild(p, geometry);
            break;
        }
        default:
            break;
        }
    }
    CadSysSetTextSize(sizeSaved);
}

void WriteTag(const InsertRequest& r, const ads_name entity) {
    // The order is a stored format: library 0, variant 1, view 2, value 3, regionsOff 4, region 5,
    // hidden 6, then the line classes and the exaggerated setting. kTagRegionsOff and kTagRegion
    // count on it, so moving an integer would make tags already in drawings read wrongly. The
    // second argument is 1 only for the first integer of the list.
    XDataAddInt(r.library, 1);
    for (int v : {r.variant, r.view, r.value, r.regionsOff, r.region, r.hidden})
        XDataAddInt(v, 0);
    for (int v : r.lineClass)
        XDataAddInt(v, 0);
    XDataAddInt(KmdSettings().exaggerated, 0);
    XDataWriteElem(entity);
}

std::wstring Number(double v) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.12g", v);
    return text;
}

// Inserts the part block; 1 with the new reference in `out`.
int InsertBlock(const InsertRequest& r, const wchar_t* block, ads_name out) {
    ShortVarGuard ortho(L"ORTHOMODE");
    ShortVarGuard osmode(L"OSMODE");
    CadSysSetVarShort(L"ORTHOMODE", 0);
    CadSysSetVarShort(L"OSMODE", 0);
    ads_name before = {0, 0};
    LastEntity(before);
    const bool stored = r.point[0] != kUnset || r.point[1] != kUnset || r.point[2] != kUnset;
    int rc = RTERROR;
    if (r.editMode && stored) {
        // The stored point is in world coordinates; the command reads the UCS.
        ads_point p = {r.point[0], r.point[1], r.point[2]};
        CadSysWcsToUcs(p);
        const std::wstring angle = Number(r.rotation * 180.0 / 3.14159265358979323846);
        rc = acedCommandS(RTSTR, L"._insert", RTSTR, block, RT3DPOINT, p, RTSTR, L"1.0", RTSTR, L"1.0", RTSTR,
                          angle.c_str(), RTNONE);
    } else if (r.assembly) {
        // Solids are placed by a point asked (or the origin), unturned. The
        // point is the user's as given, as at the insert's own prompt.
        ads_point p = {0, 0, 0};
        if (!Place().nonInteractive) {
            const std::wstring prompt = LangGetText(40, L"\n", L"Einf/uegepunkt", L": ");
            const OwnPoints own;
            if (GetPointOrExpression(nullptr, prompt.c_str(), nullptr, p) != 1) return 0;
        }
        rc = acedCommandS(RTSTR, L"._insert", RTSTR, block, RT3DPOINT, p, RTSTR, L"1.0", RTSTR, L"1.0", RTSTR,
                          L"0", RTNONE);
    } else if (Place().nonInteractive) {
        ads_point p = {0, 0, 0};
        rc = acedCommandS(RTSTR, L"._insert", RTSTR, block, RTSTR, L"_X", RTSTR, L"1.0", RTSTR, L"_Y", RTSTR,
                          L"1.0", RTSTR, L"_Z", RTSTR, L"1.0", RT3DPOINT, p, RTSTR, L"0", RTNONE);
    } else {
        LangPrint3(L"\n", LangGetText(40, nullptr, L"Einf/uegepunkt", nullptr), L": ");
        CadSysSetVarShort(L"ORTHOMODE", ortho.value());
        // Scales are settled in advance as 1; the two backslashes are pauses in which the user
        // gives the point and then the rotation.
        rc = acedCommandS(RTSTR, L"._insert", RTSTR, block, RTSTR, L"_X", RTSTR, L"1.0", RTSTR, L"_Y", RTSTR,
                          L"1.0", RTSTR, L"_Z", RTSTR, L"1.0", RTSTR, L"\\", RTSTR, L"\\", RTNONE);
        CadSysSetVarShort(L"ORTHOMODE", 0);
    }
    ads_name last = {0, 0};
    LastEntity(last);
    // Success needs all three: the command ended normally, the drawing has a new last entity, and
    // that one is a block reference. This also catches a cancelled insert.
    if (rc != RTNORM || SameName(before, last) || CadSysEntity(last).Kind() != kCadSysInsert) return 0;
    ads_name_set(last, out);
    return 1;
}

void CancelPending() {
    // RTNONE alone acts as a cancel. A command may need several, and the limit of 12 ends the loop
    // if one never finishes.
    for (int i = 0; i < 12 && CadSysCommandRunning(); ++i)
        acedCommandS(RTNONE);
}

} // namespace

int GetPartElevation(const ads_name entity, double* z) {
    AcDbObjectId id;
    if (!z || acdbGetObjectId(id, entity) != Acad::eOk) return 0;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return 0;
    const AcGePoint3d at = ref->position();
    ref->close();
    ads_point p = {at.x, at.y, at.z};
    CadSysWcsToUcs(p);
    *z = p[2];
    return 1;
}

// With the part at (3, 4, 0) in the UCS and z = 0.05, it moves to (3, 4, 0.05) there, which is
// then turned back into world coordinates. An infinite or NaN height is refused before the entity
// is opened.
int SetPartElevation(const ads_name entity, double z) {
    AcDbObjectId id;
    if (!std::isfinite(z) || acdbGetObjectId(id, entity) != Acad::eOk) return 0;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk) return 0;
    // The height is one in the current UCS: the point keeps its place in
    // the UCS's plane and goes along the UCS's Z axis.
    const AcGePoint3d at = ref->position();
    ads_point p = {at.x, at.y, at.z};
    CadSysWcsToUcs(p);
    p[2] = z;
    CadSysUcsToWcs(p);
    ref->setPosition(AcGePoint3d(p[0], p[1], p[2]));
    ref->close();
    return 1;
}

namespace {

// The place of the region and of the regions-off switch among a tag's integers.
constexpr int kTagRegionsOff = 4;
constexpr int kTagRegion = 5;

} // namespace

// Walks the tag's integers in order and gives 1 only if it reaches the region at index 5, so a
// shorter tag counts as having none. Either output pointer may be null.
int ReadPartRegion(const ads_name entity, int* region, int* regionsOff) {
    if (!XDataReadElem(entity)) return 0;
    short v = 0;
    int read = 0;
    for (int i = 0; XDataNextInt(&v, i == 0 ? 1 : 0); ++i) {
        if (i == kTagRegionsOff && regionsOff) *regionsOff = v;
        if (i == kTagRegion) {
            if (region) *region = v;
            read = 1;
        }
    }
    XDataClear();
    return read;
}

// Region 5 gives 0.05 with regions on; regions off gives 0 whatever the number.
double PartLift(int region, int regionsOff) {
    return regionsOff ? 0.0 : region * 0.01;
}

// Moves the part by the difference of two lifts: from region 2 to 5 that is 0.03, but 0.05 if the
// tag had regions off, since the old lift then counts as 0. The new lift is always reckoned with
// regions on, which is why the tag's switch is set to 0 as well.
int ChangePartRegion(const ads_name entity, int region) {
    int old = 0, off = 0;
    if (!ReadPartRegion(entity, &old, &off)) return 0;
    AcDbObjectId id;
    AcDbBlockReference* ref = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk)
        return 0;
    // The region is a lift along the part's own normal, whatever the UCS.
    const double by = PartLift(region, 0) - PartLift(old, off);
    ref->setPosition(ref->position() + ref->normal().normal() * by);
    ref->close();
    // The tag keeps its texts; only the two integers change.
    if (!XDataReadElem(entity)) return 0;
    std::vector<short> ints;
    short v = 0;
    for (int i = 0; XDataNextInt(&v, i == 0 ? 1 : 0); ++i)
        ints.push_back(v);
    if (ints.size() <= static_cast<std::size_t>(kTagRegion)) {
        XDataClear();
        return 0;
    }
    ints[kTagRegionsOff] = 0;
    ints[kTagRegion] = static_cast<short>(region);
    for (std::size_t i = 0; i < ints.size(); ++i)
        XDataAddInt(ints[i], i == 0 ? 1 : 0);
    return XDataWriteElem(entity);
}

void InsertSetNonInteractive(int on) {
    Place().nonInteractive = on;
}

// m_layer is set only if the layer was locked and could be unlocked, so it doubles as the sign
// that there is a lock to put back. The destructor uses this stored id, even if another layer is
// current by then.
CurrentLayerUnlock::CurrentLayerUnlock() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, db->clayer(), AcDb::kForRead) != Acad::eOk) return;
    const bool locked = layer->isLocked();
    layer->close();
    if (locked && SetLocked(false)) m_layer = db->clayer();
}

CurrentLayerUnlock::~CurrentLayerUnlock() {
    if (!m_layer.isNull()) SetLocked(true);
}

bool CurrentLayerUnlock::SetLocked(bool locked) const {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const AcDbObjectId id = m_layer.isNull() && db ? db->clayer() : m_layer;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForWrite) != Acad::eOk) return false;
    layer->setIsLocked(locked);
    layer->close();
    return true;
}

// Gives 1 once the reference is placed, otherwise 0. The guards unwind in reverse order: the short
// variables first, then the layer lock, then the current appearance.
int InsertElements(const InsertRequest& r) {
    CurrentAppearance keepAppearance;
    CurrentLayerUnlock unlocked;
    if (!InserterListRewind()) return 0;
    // A command still waiting for input would take the block and insert commands below as its own
    // answers, so it is ended first.
    CancelPending();
    ShortVarGuard blip(L"BLIPMODE");
    ShortVarGuard osmode(L"OSMODE");
    ShortVarGuard ortho(L"ORTHOMODE");
    CadSysSetVarShort(L"BLIPMODE", 0);
    ads_name geometry = {0, 0}, attributes = {0, 0}, faceEdges = {0, 0};
    // A call without name or set makes an empty set. Each is freed at the end, so a return added
    // in between would have to free all three.
    acedSSAdd(nullptr, nullptr, geometry);
    acedSSAdd(nullptr, nullptr, attributes);
    acedSSAdd(nullptr, nullptr, faceEdges);

    ads_point centre = {0, 0, 0};
    CadSysGetViewCentre(centre);
    // With a view size of 300 the base lies 200 below the view centre, more than half that size,
    // which puts the loose geometry below the visible area. The sum is done in the UCS and only
    // then turned into world coordinates.
    ads_point base = {centre[0], centre[1] - CadSysGetViewSize() / 1.5, centre[2]};
    CadSysUcsToWcs(base);

    CadSysSetVarShort(L"OSMODE", 0);
    BuildElements(r, base, geometry, attributes, faceEdges);
    Adesk::Int32 edges = 0;
    acedSSLength(faceEdges, &edges);
    for (Adesk::Int32 i = 0; i < edges; ++i) {
        ads_name e = {0, 0};
        if (acedSSName(faceEdges, i, e) == RTNORM) acedSSAdd(e, geometry, geometry);
    }

    CadSysSetVarShort(L"ORTHOMODE", 0);
    // With regions on, the region is the part's world elevation, also region 0.
    const bool elevated = !r.assembly && r.group && !r.regionsOff;
    double elevation = 0;
    if (elevated) {
        ads_name face = {0, 0};
        if (!FaceIsEmpty()) {
            if (FaceBuild(base, face))
                acedSSAdd(face, geometry, geometry);
            else
                LangPrint(L"\n... was not able to create pface!");
        }
        elevation = r.region * 0.01;
    }

    int placed = 0;
    const wchar_t* name = MakeUniqueBlockName(2);
    if (name && *name) {
        const std::wstring block = name;
        // The block command reads points in the UCS, so a converted copy is passed, while base
        // stays in world coordinates for the turning below.
        ads_point ucsBase = {base[0], base[1], base[2]};
        CadSysWcsToUcs(ucsBase);
        TurnIntoUcs(base, geometry);
        TurnIntoUcs(base, attributes);
        const int rc = acedCommandS(RTSTR, L"._block", RTSTR, block.c_str(), RT3DPOINT, ucsBase, RTPICKS,
                                    geometry, RTPICKS, attributes, RTSTR, L"", RTNONE);
        ads_name ref = {0, 0};
        if (rc == RTNORM && InsertBlock(r, block.c_str(), ref)) {
            placed = 1;
            // Only a placed part replaces the edited one.
            if (r.editMode && (r.edited[0] || r.edited[1])) {
                CadSysEntity old(r.edited);
                if (old.IsValid()) old.Delete();
            }
            if (elevated) {
                // A new part's region lifts it from the point it was placed at; an
                // edited one's stored point carries its old lift, which the new replaces.
                double typed = 0;
                if (!r.editMode) GetPartElevation(ref, &typed);
                // Region 3 adds 0.03: a new part placed at height 1 goes to 1.03, an edited one to
                // 0.03.
                SetPartElevation(ref, typed + elevation);
            }
            if (!r.group) {
                acedCommandS(RTSTR, L"._explode", RTENAME, ref, RTSTR, L"", RTNONE);
                // The explode replaces the reference with its contents, so an assembly's tag goes
                // on the last entity of the drawing; other ungrouped parts carry no tag.
                if (r.assembly) {
                    ads_name last = {0, 0};
                    LastEntity(last);
                    WriteTag(r, last);
                }
            } else {
                WriteTag(r, ref);
            }
        }
    }
    CancelPending();
    acedSSFree(geometry);
    acedSSFree(attributes);
    acedSSFree(faceEdges);
    return placed;
}

void PlacementResetForTests() {
    Place() = PlaceState{};
    MainDialogResetForTests();
}
