// Commands of the test module through which a script reaches the entity
// protocol and the drawing access as the engine does: CVDBPROTO calls one
// operation of the protocol by name on a picked entity and prints its
// result and outputs, CVDBMAKE appends an entity (curves, hatches, texts,
// multilines, dimensions) as the engine appends it, CVDBVARS sets drawing
// settings, CVDBTRIM and CVDBLENGTHEN run the engine's trim and lengthen
// sequences, and CVDBXDATA writes extended data exactly as given (as a
// damaged drawing could hold it). Every input is one line of text: a point
// is "x,y[,z]", an entity a pick point, a list ends with an empty line.
// Included by cvdbtestplugin.cpp only.
#pragma once

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimensionCvProto.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbMline.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGeCurve3d.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTypes.h"

namespace cvdbproto {

using AcGe::kPi;

// ---------------------------------------------------------------- input

// Reads the inputs of one call; the first input that fails stops the call.
struct Input {
    // Sticky state: reading methods clear it and none sets it back. Once it is false, Text and Id
    // return at once without prompting, so a caller can read several inputs in a row and test ok a
    // single time before using them.
    bool ok = true;

    // Basis of the other readers except Id. It returns an empty string both for a bare Enter and
    // after a failure, so where an empty line has a meaning the caller must look at ok as well.
    std::wstring Text(const wchar_t* what) {
        if (!ok) return L"";
        // 512 characters is the space acedGetString fills here, so it bounds the length of an
        // input line. The zero fill makes the buffer a valid empty string before the call.
        ACHAR buf[512] = {};
        const std::wstring prompt = std::wstring(L"\n") + what + L": ";
        // The first argument 1 lets the answer contain spaces, so that Enter alone ends it. With 0
        // a text such as "Start point" would end at the space and the rest would go to the next
        // prompt.
        if (acedGetString(1, prompt.c_str(), buf) != RTNORM) ok = false;
        return buf;
    }
    // Up to three numbers separated by commas.
    bool Numbers(const wchar_t* what, double v[3], int& count) {
        // Parses "x,y,z" from left to right. "10,5" gives v = {10, 5, 0} with count 2, so a
        // missing z is 0. Numbers after the third are ignored.
        const std::wstring t = Text(what);
        count = 0;
        // Cleared before parsing, so callers may pass an uninitialised array and still get zeros
        // for whatever was not entered, also after a failed input.
        v[0] = v[1] = v[2] = 0.0;
        const wchar_t* p = t.c_str();
        while (ok && *p && count < 3) {
            wchar_t* end = nullptr;
            v[count++] = std::wcstod(p, &end);
            // wcstod leaves end at p when it finds no number. Without this break the pointer would
            // stand still and the remaining slots would be filled from the same spot. The slot
            // already counted holds 0.
            if (end == p) break;
            p = *end == L',' ? end + 1 : end;
        }
        // An empty line counts as a failed input here, so a required point or number cannot be
        // skipped with Enter. NextPoint and Id are the readers for which an empty answer is valid.
        if (count == 0) ok = false;
        return ok;
    }
    // Yields 0,0,0 when the input failed. That value looks like a real point, so test ok before
    // using it.
    AcGePoint3d Point(const wchar_t* what = L"Point") {
        double v[3];
        int n = 0;
        Numbers(what, v, n);
        return AcGePoint3d(v[0], v[1], v[2]);
    }
    AcGeVector3d Vector(const wchar_t* what = L"Vector") {
        double v[3];
        int n = 0;
        Numbers(what, v, n);
        return AcGeVector3d(v[0], v[1], v[2]);
    }
    double Number(const wchar_t* what = L"Number") {
        double v[3];
        int n = 0;
        Numbers(what, v, n);
        return v[0];
    }
    // Goes through a double and drops the fraction towards zero: "2.9" gives 2 and "-1.5" gives
    // -1.
    int Int(const wchar_t* what = L"Integer") { return static_cast<int>(Number(what)); }
    // Looks at the first character alone: Y, y or 1 is true. Other text, an empty line included,
    // is false and leaves ok set, so a flag can be answered with Enter.
    bool Flag(const wchar_t* what = L"Flag (Y/N)") {
        const std::wstring t = Text(what);
        return !t.empty() && (t[0] == L'Y' || t[0] == L'y' || t[0] == L'1');
    }
    // An entity by pick point; an empty answer is the null id.
    AcDbObjectId Id(const wchar_t* what = L"Entity") {
        // Prompting goes through acedEntSel and not through Text, so the test for an earlier
        // failure has to be repeated here.
        if (!ok) return AcDbObjectId();
        ads_name name = {0, 0};
        ads_point at;
        const std::wstring prompt = std::wstring(L"\n") + what + L": ";
        const int rc = acedEntSel(prompt.c_str(), name, at);
        // RTNONE is a valid answer meaning no entity: the null id comes back and ok stays set.
        // Callers that need an entity must test isNull() too.
        if (rc == RTNONE) return AcDbObjectId();
        AcDbObjectId id;
        // The entity name is valid for conversion just when the pick succeeded; the short circuit
        // keeps acdbGetObjectId from running on the zero name otherwise.
        if (rc != RTNORM || acdbGetObjectId(id, name) != Acad::eOk) ok = false;
        return id;
    }
    // The next point of a list; false at the Enter that ends it.
    bool NextPoint(const wchar_t* what, AcGePoint3d& pt) {
        // Parses for itself and does not use Numbers, because Numbers would take the empty line
        // that ends a list for a failure and clear ok.
        const std::wstring t = Text(what);
        // False has two meanings: an empty line with ok still set is the normal end of the list, a
        // cancelled prompt has ok cleared. In both cases pt keeps its former value.
        if (!ok || t.empty()) return false;
        double v[3] = {0, 0, 0};
        int n = 0;
        const wchar_t* p = t.c_str();
        while (*p && n < 3) {
            wchar_t* end = nullptr;
            v[n++] = std::wcstod(p, &end);
            if (end == p) break;
            p = *end == L',' ? end + 1 : end;
        }
        pt.set(v[0], v[1], v[2]);
        return true;
    }
    // Collects until NextPoint returns false. The list may be empty or cut short by a cancel, so
    // test ok before using it. Duplicate points are kept in the order entered.
    AcGePoint3dArray Points(const wchar_t* what = L"Point (Enter ends)") {
        AcGePoint3dArray pts;
        AcGePoint3d pt;
        while (NextPoint(what, pt))
            pts.append(pt);
        return pts;
    }
    // Indices are kept as entered, with no range check, since the number of points of the entity
    // is not known here. Text that is not a number gives 0.
    AcDbIntArray Ints() {
        AcDbIntArray ints;
        while (ok) {
            const std::wstring t = Text(L"Index (Enter ends)");
            if (t.empty()) break;
            ints.append(static_cast<int>(std::wcstol(t.c_str(), nullptr, 10)));
        }
        return ints;
    }
    // Move d, Rotate base degrees, Mirror p1 p2.
    AcGeMatrix3d Matrix() {
        // The keywords are compared with exact case. The inputs that follow depend on the kind, so
        // a script must supply them in the order of the branch taken.
        const std::wstring kind = Text(L"Matrix [Move/Rotate/Mirror]");
        if (kind == L"Move") return AcGeMatrix3d::translation(Vector(L"Displacement"));
        if (kind == L"Rotate") {
            // Read in its own statement before the angle. As function arguments the two prompts
            // could run in either order, and a script answers them by position.
            const AcGePoint3d base = Point(L"Base point");
            // The angle is entered in degrees and needed in radians: 90 becomes 90 * pi / 180,
            // about 1.5708. The axis runs through base parallel to world Z.
            return AcGeMatrix3d::rotation(Number(L"Degrees") * kPi / 180, AcGeVector3d::kZAxis, base);
        }
        if (kind == L"Mirror") {
            // The initialisers of one declaration run from left to right, so the prompts keep this
            // order. The same holds for the other multiple declarations below.
            const AcGePoint3d a = Point(L"First point"), b = Point(L"Second point");
            const AcGeVector3d along = b - a;
            // Two equal points define no mirror line. After a cancelled input both are at the
            // origin or otherwise unusable, but then ok is already false.
            if (along.isZeroLength()) ok = false;
            // The mirror plane stands upright on the line a-b. For a = 0,0 and b = 10,0 the normal
            // is (10,0,0) x (0,0,1) = (0,-10,0), so the point 3,4 goes to 3,-4.
            return ok ? AcGeMatrix3d::mirroring(AcGePlane(a, along.crossProduct(AcGeVector3d::kZAxis)))
                      : AcGeMatrix3d();
        }
        // An unknown keyword is treated like a cancelled input, which keeps TransformEntity from
        // running with the identity returned below.
        ok = false;
        return AcGeMatrix3d();
    }
    AcGePlane Plane() {
        const AcGePoint3d origin = Point(L"Plane point");
        const AcGeVector3d normal = Vector(L"Plane normal");
        // A plane needs a direction, so a zero normal fails the input. The default plane returned
        // then is a filler that callers discard after testing ok.
        if (normal.isZeroLength()) ok = false;
        return ok ? AcGePlane(origin, normal) : AcGePlane();
    }
    AcDbObjectId TextStyle() {
        const std::wstring name = Text(L"Text style");
        AcDbObjectId id;
        AcDbTextStyleTable* table = nullptr;
        if (!ok || TheAcadDb(nullptr)->GetAcDbDatabase()->getTextStyleTable(table) != Acad::eOk) return id;
        // The result is not tested: a name missing from the table leaves ok set and gives the null
        // id. An operation can therefore be called with a null style on purpose or by a misspelt
        // name.
        table->getAt(name.c_str(), id);
        // The table came back open and must be closed here, or later opens for write would be
        // refused.
        table->close();
        return id;
    }
};

// ---------------------------------------------------------------- output

std::wstring Num(double v) {
    // Ten significant digits hide rounding noise, so that printed results can be compared as text:
    // 0.1 + 0.2 prints as 0.3, and 1.0 / 3 as 0.3333333333.
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.10g", v);
    return buf;
}
std::wstring Pt(const AcGePoint3d& p) {
    return Num(p.x) + L"," + Num(p.y) + L"," + Num(p.z);
}
std::wstring Vec(const AcGeVector3d& v) {
    return Num(v.x) + L"," + Num(v.y) + L"," + Num(v.z);
}
std::wstring Flag(bool b) {
    return b ? L"1" : L"0";
}
std::wstring Handle(const AcDbObjectId& id) {
    // Handle 0 stands for no object, so a null id prints as "0" and the number of fields in a
    // result stays the same.
    if (id.isNull()) return L"0";
    return id.handle().text();
}
std::wstring Pts(const AcGePoint3dArray& pts) {
    // Points are separated by semicolons, the coordinates within them by commas: two points print
    // as "0,0,0;10,0,0". An empty array gives an empty string.
    std::wstring s;
    for (int i = 0; i < pts.length(); ++i)
        s += (i ? L";" : L"") + Pt(pts[i]);
    return s;
}
std::wstring Ids(const AcDbObjectIdArray& ids) {
    std::wstring s;
    for (int i = 0; i < ids.length(); ++i)
        s += (i ? L";" : L"") + Handle(ids[i]);
    return s;
}
// Pieces made by an operation: their count; they are deleted.
std::wstring Pieces(AcDbVoidPtrArray& pieces) {
    // Takes over the entities in the array and is called for that effect as well as for the count.
    // They must be heap objects that no database owns; deleting a database resident object would
    // corrupt the drawing.
    const int n = pieces.length();
    for (void* p : pieces)
        delete static_cast<AcDbEntity*>(p);
    // Drops the pointers that now dangle. The caller's array stays usable, and a second call
    // returns "0" instead of deleting twice.
    pieces.setLogicalLength(0);
    return std::to_wstring(n);
}
std::wstring Join(std::initializer_list<std::wstring> parts) {
    std::wstring s;
    // Tracks the position separately and does not ask whether s is empty, because a first part may
    // itself be empty and the separator after it must still appear.
    bool first = true;
    for (const std::wstring& p : parts) {
        s += (first ? L"" : L" | ") + p;
        first = false;
    }
    return s;
}

// ---------------------------------------------------------------- CVDBPROTO

// Another entity an operation takes, open for read (the picked entity
// itself when it is the same).
struct Other {
    AcDbEntity* ent = nullptr;
    // True just when this object opened the entity itself and so owes a close.
    bool opened = false;
    Other(AcDbObjectId id, AcDbEntity* self) {
        // The null id leaves ent null. The operation then receives a null entity, which lets a
        // script exercise a call without its second entity.
        if (id.isNull()) return;
        // The picked entity may already be open for write, and a second open of it would fail. Its
        // pointer is reused, and opened stays false so that the destructor does not close it under
        // CmdProto.
        if (self && id == self->objectId()) {
            ent = self;
            return;
        }
        opened = acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk;
        // An entity that cannot be opened becomes a null pointer, which the operation cannot tell
        // from an empty answer.
        if (!opened) ent = nullptr;
    }
    ~Other() {
        // Closing at the end of the scope means that an operation may return early, and that its
        // entity stays open for the whole protocol call. Two objects on the same entity hold a
        // read open apiece.
        if (opened) ent->close();
    }
};

// What an operation works on. CmdProto owns it: the operation must not close ent, and since in is
// a reference, a failed input is visible to CmdProto afterwards.
struct Call {
    AcDbEntity* ent;
    CorvaneEntityProtocols* p;
    Input& in;
};

using OpFn = std::function<std::wstring(Call&)>;
// One table entry. The function reads its own inputs, makes the protocol call when they succeeded,
// and returns the text to print, with "-" standing where a call has no return value.
struct Op {
    // Open mode for the picked entity: for write when true. An operation that modifies the entity
    // needs true, since ObjectARX refuses changes to an object open for read.
    bool write;
    OpFn fn;
};

const std::map<std::wstring, Op>& Operations() {
    // Built at the first call and shared afterwards. Keys match with exact case. In the one-line
    // entries the comma operator makes the protocol call first and then yields "-". To add an
    // operation, give its write flag, read its inputs in a fixed order and test in.ok before the
    // call.
    static const std::map<std::wstring, Op> ops = {
        {L"InitNewEntity", {true, [](Call& c) { return c.p->InitNewEntity(c.ent), std::wstring(L"-"); }}},
        {L"RemoveEntityPen", {true, [](Call& c) { return c.p->RemoveEntityPen(c.ent), std::wstring(L"-"); }}},
        {L"ApplyTypeLayer", {true, [](Call& c) { return c.p->ApplyTypeLayer(c.ent), std::wstring(L"-"); }}},
        {L"GetEntityPen",
         {false,
          [](Call& c) {
              int pen = 0;
              const bool found = c.p->GetEntityPen(c.ent, pen);
              // The pen prints in both cases, so a result of "0 | 0" shows that nothing was found
              // and the initial value was left as it was.
              return Join({Flag(found), std::to_wstring(pen)});
          }}},
        {L"SetDisplayMode",
         {true,
          [](Call& c) {
              const int mode = c.in.Int(L"Mode");
              const bool flag = c.in.Flag();
              if (c.in.ok) c.p->SetDisplayMode(c.ent, mode, flag);
              return std::wstring(L"-");
          }}},
        {L"SetEntityScale",
         {true,
          [](Call& c) {
              const double s = c.in.Number(L"Scale");
              if (c.in.ok) c.p->SetEntityScale(c.ent, s);
              return std::wstring(L"-");
          }}},
        {L"AdjustLinetypeScale",
         {true, [](Call& c) { return c.p->AdjustLinetypeScale(c.ent), std::wstring(L"-"); }}},
        {L"GetEntityScale", {false, [](Call& c) { return Num(c.p->GetEntityScale(c.ent)); }}},
        {L"GetEntityGroup", {false, [](Call& c) { return Handle(c.p->GetEntityGroup(c.ent)); }}},
        {L"GetEntityGroups",
         {false,
          [](Call& c) {
              AcDbObjectIdArray ids;
              c.p->GetEntityGroups(c.ent, ids);
              return Join({L"-", Ids(ids)});
          }}},
        {L"TransformEntity",
         {true,
          [](Call& c) {
              // Matrix clears ok for an unknown keyword or a zero mirror line, so the test below
              // covers bad values as well as cancelled prompts.
              const AcGeMatrix3d m = c.in.Matrix();
              if (!c.in.ok) return std::wstring(L"-");
              return std::to_wstring(c.p->TransformEntity(c.ent, m));
          }}},
        {L"GetDefiningPoints",
         {false,
          [](Call& c) {
              AcGePoint3dArray pts;
              // Status codes are printed as plain integers, where 0 is Acad::eOk, and the points
              // follow even when the status is an error.
              const int es = c.p->GetDefiningPoints(c.ent, pts);
              return Join({std::to_wstring(es), Pts(pts)});
          }}},
        {L"CollectDefiningPoints",
         {false,
          [](Call& c) {
              AcGePoint3dArray pts;
              const int es = c.p->CollectDefiningPoints(c.ent, pts);
              return Join({std::to_wstring(es), Pts(pts)});
          }}},
        {L"MoveDefiningPoints",
         {true,
          [](Call& c) {
              // The index list comes first and needs its own empty line to end it before the
              // offset is asked for.
              const AcDbIntArray idx = c.in.Ints();
              const AcGeVector3d v = c.in.Vector(L"Offset");
              if (!c.in.ok) return std::wstring(L"-");
              return std::to_wstring(c.p->MoveDefiningPoints(c.ent, idx, v));
          }}},
        {L"StretchDefiningPoints",
         {true,
          [](Call& c) {
              const AcDbIntArray idx = c.in.Ints();
              const AcGeVector3d v = c.in.Vector(L"Offset");
              if (!c.in.ok) return std::wstring(L"-");
              return std::to_wstring(c.p->StretchDefiningPoints(c.ent, idx, v));
          }}},
        {L"GetStretchVectorForValue",
         {false,
          [](Call& c) {
              const AcGePoint3dArray poly = c.in.Points();
              const double value = c.in.Number(L"Value");
              // Input and output at once: the call gets the entered offset and may change it, and
              // the printed vector is the one after the call.
              AcGeVector3d offset = c.in.Vector(L"Offset");
              if (!c.in.ok) return std::wstring(L"-");
              const int r = c.p->GetStretchVectorForValue(c.ent, poly, value, offset);
              return Join({std::to_wstring(r), Vec(offset)});
          }}},
        {L"GetMeasuredValue", {false, [](Call& c) { return Num(c.p->GetMeasuredValue(c.ent)); }}},
        {L"GetLengthenPoint",
         {false,
          [](Call& c) {
              const bool atStart = c.in.Flag(L"At start");
              const std::wstring mode = c.in.Text(L"Mode (r/a)");
              const double length = c.in.Number(L"Length");
              // The entered point seeds pt, which the call takes as output. If the protocol leaves
              // it alone, the entered point is what prints.
              AcGePoint3d pt = c.in.Point();
              if (!c.in.ok) return std::wstring(L"-");
              // The protocol takes a single character. Enter gives 'r', and of a longer word the
              // first letter is used, so "absolute" acts as 'a' while "Absolute" passes 'A'.
              c.p->GetLengthenPoint(c.ent, atStart, mode.empty() ? L'r' : mode[0], length, pt);
              return Join({L"-", Pt(pt)});
          }}},
        {L"ExtendToPoint",
         {true,
          [](Call& c) {
              const bool atStart = c.in.Flag(L"At start");
              const AcGePoint3d pt = c.in.Point();
              if (c.in.ok) c.p->ExtendToPoint(c.ent, atStart, pt);
              return std::wstring(L"-");
          }}},
        {L"GetMidPerpendicular",
         {false,
          [](Call& c) {
              AcGePoint3d mid, on;
              const int es = c.p->GetMidPerpendicular(c.ent, mid, on);
              return Join({std::to_wstring(es), Pt(mid), Pt(on)});
          }}},
        {L"GetTangentPoints",
         {false,
          [](Call& c) {
              AcGePoint3d from = c.in.Point(L"From"), nearTo = c.in.Point(L"Near"), tangent;
              if (!c.in.ok) return std::wstring(L"-");
              const bool r = c.p->GetTangentPoints(c.ent, from, nearTo, tangent);
              // The two input points print as well, after the call, so a change the protocol makes
              // to them becomes visible.
              return Join({Flag(r), Pt(from), Pt(nearTo), Pt(tangent)});
          }}},
        {L"GetIntersectionPoints",
         {false,
          [](Call& c) {
              AcGePoint3dArray pts;
              c.p->GetIntersectionPoints(c.ent, pts);
              return Join({L"-", Pts(pts)});
          }}},
        {L"SplitAtPoints",
         {false,
          [](Call& c) {
              AcGePoint3dArray pts = c.in.Points();
              if (!c.in.ok) return std::wstring(L"-");
              AcDbVoidPtrArray pieces;
              c.p->SplitAtPoints(c.ent, pts, pieces);
              // A braced list is evaluated from left to right after the split has finished. The
              // points print as the call left them, and Pieces frees the new entities while
              // counting them.
              return Join({L"-", Pts(pts), Pieces(pieces)});
          }}},
        {L"TrimAtPoint",
         {false,
          [](Call& c) {
              const AcGePoint3d pick = c.in.Point(L"Pick");
              if (!c.in.ok) return std::wstring(L"-");
              // Starts empty here, unlike in CmdTrim, where SplitAtPoints has filled the array
              // first. The count shows what the protocol itself leaves in it.
              AcDbVoidPtrArray pieces;
              const int es = c.p->TrimAtPoint(c.ent, pick, pieces);
              return Join({std::to_wstring(es), Pieces(pieces)});
          }}},
        {L"ProjectToPlane",
         {true,
          [](Call& c) {
              const AcGePlane plane = c.in.Plane();
              if (!c.in.ok) return std::wstring(L"-");
              return std::to_wstring(c.p->ProjectToPlane(c.ent, plane));
          }}},
        {L"IntersectWithEntity",
         {false,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Other entity");
              // The number becomes AcDb::Intersect unchanged: 0 is kOnBothOperands, 1 kExtendThis,
              // 2 kExtendArg and 3 kExtendBothOperands.
              const int mode = c.in.Int(L"Intersect mode");
              if (!c.in.ok) return std::wstring(L"-");
              // Made after the test of ok, so a cancelled input opens nothing. Answering with the
              // picked entity itself intersects it with itself.
              Other other(id, c.ent);
              AcGePoint3dArray pts;
              const int es =
                  c.p->IntersectWithEntity(c.ent, other.ent, static_cast<AcDb::Intersect>(mode), pts);
              return Join({std::to_wstring(es), Pts(pts)});
          }}},
        {L"GetClosestPoint",
         {false,
          [](Call& c) {
              const AcGePoint3d pick = c.in.Point(L"Pick");
              const AcGeVector3d dir = c.in.Vector(L"View direction");
              const bool extend = c.in.Flag(L"Extend");
              if (!c.in.ok) return std::wstring(L"-");
              AcGePoint3d closest;
              const int es = c.p->GetClosestPoint(c.ent, pick, dir, closest, extend);
              return Join({std::to_wstring(es), Pt(closest)});
          }}},
        {L"IsPointInside",
         {false,
          [](Call& c) {
              const AcGePoint3d pt = c.in.Point();
              // "-" marks a call that was not made, as distinct from "0" for a point found
              // outside.
              return c.in.ok ? Flag(c.p->IsPointInside(c.ent, pt)) : std::wstring(L"-");
          }}},
        {L"FreeVertexObjects",
         {true, [](Call& c) { return c.p->FreeVertexObjects(c.ent), std::wstring(L"-"); }}},
        {L"GetHatchBlockData",
         {false,
          [](Call& c) {
              AcDbObjectIdArray ids;
              int flag = 0;
              const bool r = c.p->GetHatchBlockData(c.ent, ids, flag);
              return Join({Flag(r), Ids(ids), std::to_wstring(flag)});
          }}},
        {L"GetErasedAssocHatches",
         {false,
          [](Call& c) {
              AcDbObjectIdArray ids;
              const bool r = c.p->GetErasedAssocHatches(c.ent, ids);
              return Join({Flag(r), Ids(ids)});
          }}},
        {L"ApplyCurrentDimSettings",
         {true, [](Call& c) { return c.p->ApplyCurrentDimSettings(c.ent), std::wstring(L"-"); }}},
        {L"ApplyContinuedDimStyle",
         {true,
          [](Call& c) {
              const bool f = c.in.Flag();
              if (c.in.ok) c.p->ApplyContinuedDimStyle(c.ent, f);
              return std::wstring(L"-");
          }}},
        {L"ApplyRunningDimStyle",
         {true,
          [](Call& c) {
              const bool f = c.in.Flag(L"Is first");
              if (c.in.ok) c.p->ApplyRunningDimStyle(c.ent, f);
              return std::wstring(L"-");
          }}},
        {L"SetDimVarInt",
         {true,
          [](Call& c) {
              // Three numbers for one variable: its code, the value in the style and the value to
              // set. The script gives them in this order.
              const int code = c.in.Int(L"Code"), sv = c.in.Int(L"Style value"), v = c.in.Int(L"Value");
              if (c.in.ok) c.p->SetDimVarInt(c.ent, code, sv, v);
              return std::wstring(L"-");
          }}},
        {L"SetDimVarReal",
         {true,
          [](Call& c) {
              const int code = c.in.Int(L"Code");
              const double sv = c.in.Number(L"Style value"), v = c.in.Number(L"Value");
              if (c.in.ok) c.p->SetDimVarReal(c.ent, code, sv, v);
              return std::wstring(L"-");
          }}},
        {L"SetDimVarString",
         {true,
          [](Call& c) {
              const int code = c.in.Int(L"Code");
              const std::wstring sv = c.in.Text(L"Style value"), v = c.in.Text(L"Value");
              if (c.in.ok) c.p->SetDimVarString(c.ent, code, sv.c_str(), v.c_str());
              return std::wstring(L"-");
          }}},
        {L"SetDimUnitFactor",
         {true,
          [](Call& c) {
              const double f = c.in.Number(L"Factor");
              if (c.in.ok) c.p->SetDimUnitFactor(c.ent, f);
              return std::wstring(L"-");
          }}},
        {L"UpdateDimUnitSuffix",
         {true,
          [](Call& c) {
              const double f = c.in.Number(L"Factor");
              if (c.in.ok) c.p->UpdateDimUnitSuffix(c.ent, f);
              return std::wstring(L"-");
          }}},
        {L"ApplyDimTextMode",
         {true, [](Call& c) { return c.p->ApplyDimTextMode(c.ent), std::wstring(L"-"); }}},
        {L"GetDimTextMove", {false, [](Call& c) { return std::to_wstring(c.p->GetDimTextMove(c.ent)); }}},
        {L"SetDimTextMove",
         {true,
          [](Call& c) {
              const int m = c.in.Int(L"Mode");
              if (c.in.ok) c.p->SetDimTextMove(c.ent, m);
              return std::wstring(L"-");
          }}},
        {L"SetDimTextStyle",
         {true,
          [](Call& c) {
              const AcDbObjectId style = c.in.TextStyle();
              auto* dim = AcDbDimension::cast(c.ent);
              AcDbDimStyleTableRecord* rec = nullptr;
              // The short circuit matters: dim is tested before its style is read. An entity that
              // is no dimension, or a style record that cannot be opened, ends with "-" and no
              // protocol call.
              if (!c.in.ok || !dim || acdbOpenObject(rec, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk)
                  return std::wstring(L"-");
              c.p->SetDimTextStyle(c.ent, style, rec);
              // The record stays open for read during the call because the protocol gets the
              // pointer, and it must be closed on this path, the one on which it was opened.
              rec->close();
              return std::wstring(L"-");
          }}},
        {L"GetDimLinePoint", {false, [](Call& c) { return Pt(c.p->GetDimLinePoint(c.ent)); }}},
        {L"SetDimLinePoint",
         {true,
          [](Call& c) {
              const AcGePoint3d pt = c.in.Point();
              if (c.in.ok) c.p->SetDimLinePoint(c.ent, pt);
              return std::wstring(L"-");
          }}},
        {L"GetDimLineCenter", {false, [](Call& c) { return Pt(c.p->GetDimLineCenter(c.ent)); }}},
        {L"UpdateDimFromLinkedEntities",
         {true,
          [](Call& c) {
              AcGePoint3d pt = c.in.Point(L"Dimension line point");
              const AcDbObjectId a = c.in.Id(L"First entity");
              const AcDbObjectId b = c.in.Id(L"Second entity");
              if (!c.in.ok) return std::wstring(L"-");
              // Either entity may be null, so a dimension linked at one side or at none can be
              // tried. Both close after the result string has been built.
              Other first(a, c.ent), second(b, c.ent);
              c.p->UpdateDimFromLinkedEntities(c.ent, pt, first.ent, second.ent);
              return Join({L"-", Pt(pt)});
          }}},
        {L"ExtendExtLineToPoint",
         {true,
          [](Call& c) {
              const AcGePoint3d pt = c.in.Point();
              if (c.in.ok) c.p->ExtendExtLineToPoint(c.ent, pt);
              return std::wstring(L"-");
          }}},
        {L"SetExtLineOrigins",
         {true,
          [](Call& c) {
              const AcGePoint3d a = c.in.Point(L"First"), b = c.in.Point(L"Second");
              const bool nearLine = c.in.Flag(L"Place near"), setFlag = c.in.Flag(L"Set flag");
              if (c.in.ok) c.p->SetExtLineOrigins(c.ent, a, b, nearLine, setFlag);
              return std::wstring(L"-");
          }}},
        {L"SetDimLinkFlag",
         {true,
          [](Call& c) {
              const bool f = c.in.Flag(L"Linked");
              if (c.in.ok) c.p->SetDimLinkFlag(c.ent, f);
              return std::wstring(L"-");
          }}},
        {L"AttachEntDimReactor",
         {true,
          [](Call& c) {
              // The dimension goes to the protocol as an id and is not opened here, unlike the
              // operations that use Other.
              const AcDbObjectId dim = c.in.Id(L"Dimension");
              const int kind = c.in.Int(L"Kind"), index = c.in.Int(L"Index");
              if (c.in.ok) c.p->AttachEntDimReactor(c.ent, dim, kind, index);
              return std::wstring(L"-");
          }}},
        {L"AttachDimEntReactor",
         {true,
          [](Call& c) {
              const AcDbObjectId a = c.in.Id(L"First entity"), b = c.in.Id(L"Second entity");
              if (c.in.ok) c.p->AttachDimEntReactor(c.ent, a, b);
              return std::wstring(L"-");
          }}},
        {L"CreateContDimChain",
         {true, [](Call& c) { return c.p->CreateContDimChain(c.ent), std::wstring(L"-"); }}},
        {L"JoinContDimChain",
         {true,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Chain member");
              if (!c.in.ok) return std::wstring(L"-");
              Other member(id, c.ent);
              // The cast gives null for a null entity and for one that is no dimension, so the
              // protocol can receive null here.
              c.p->JoinContDimChain(c.ent, AcDbDimension::cast(member.ent));
              return std::wstring(L"-");
          }}},
        {L"CreateNCDimChain",
         {true, [](Call& c) { return c.p->CreateNCDimChain(c.ent), std::wstring(L"-"); }}},
        {L"JoinNCDimChain",
         {true,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Chain member");
              if (!c.in.ok) return std::wstring(L"-");
              Other member(id, c.ent);
              c.p->JoinNCDimChain(c.ent, AcDbDimension::cast(member.ent));
              return std::wstring(L"-");
          }}},
        {L"LeaveNCDimChain", {true, [](Call& c) { return c.p->LeaveNCDimChain(c.ent), std::wstring(L"-"); }}},
        {L"EraseEntDimReactors",
         {true, [](Call& c) { return c.p->EraseEntDimReactors(c.ent), std::wstring(L"-"); }}},
        {L"RemoveAllPersistentReactors",
         {true, [](Call& c) { return c.p->RemoveAllPersistentReactors(c.ent), std::wstring(L"-"); }}},
        {L"DetachFromGroups",
         {true,
          [](Call& c) {
              const bool keep = c.in.Flag(L"Keep");
              if (c.in.ok) c.p->DetachFromGroups(c.ent, keep);
              return std::wstring(L"-");
          }}},
        {L"GetDefPointKind",
         {false,
          [](Call& c) {
              const AcGePoint3d pt = c.in.Point();
              return c.in.ok ? std::to_wstring(c.p->GetDefPointKind(c.ent, pt)) : std::wstring(L"-");
          }}},
        {L"UpdateDimFromEntity",
         {true,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Changed entity");
              const int kind = c.in.Int(L"Kind"), index = c.in.Int(L"Index");
              if (!c.in.ok) return std::wstring(L"-");
              Other entity(id, c.ent);
              // Called on the dimension with the changed entity as argument, the reverse of
              // AttachEntDimReactor, where the entity is picked first.
              c.p->UpdateDimFromEntity(c.ent, entity.ent, kind, index);
              return std::wstring(L"-");
          }}},
        {L"AlignContinuedDim",
         {true,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Changed dimension");
              if (!c.in.ok) return std::wstring(L"-");
              Other changed(id, c.ent);
              c.p->AlignContinuedDim(c.ent, AcDbDimension::cast(changed.ent));
              return std::wstring(L"-");
          }}},
        {L"AlignNCDim",
         {true,
          [](Call& c) {
              const AcDbObjectId id = c.in.Id(L"Changed dimension");
              if (!c.in.ok) return std::wstring(L"-");
              Other changed(id, c.ent);
              c.p->AlignNCDim(c.ent, AcDbDimension::cast(changed.ent));
              return std::wstring(L"-");
          }}},
        {L"GetDefPoint",
         {false,
          [](Call& c) {
              AcGePoint3d a = c.in.Point(L"First"), b = c.in.Point(L"Second");
              const int kind = c.in.Int(L"Kind"), index = c.in.Int(L"Index");
              if (!c.in.ok) return std::wstring(L"-");
              // a and b go in as entered and print as the call leaves them, so an unchanged pair
              // shows that the protocol set nothing.
              c.p->GetDefPoint(c.ent, a, b, kind, index);
              return Join({L"-", Pt(a), Pt(b)});
          }}},
        {L"GetLinkedEntityPoints",
         {false,
          [](Call& c) {
              int l1 = 0, l2 = 0;
              AcGePoint3d a, b;
              c.p->GetLinkedEntityPoints(c.ent, l1, l2, a, b);
              return Join({L"-", std::to_wstring(l1), std::to_wstring(l2), Pt(a), Pt(b)});
          }}},
        {L"GetDimEntReactorEntities",
         {false,
          [](Call& c) {
              AcDbObjectIdArray ids;
              c.p->GetDimEntReactorEntities(c.ent, ids);
              return Join({L"-", Ids(ids)});
          }}},
        {L"HasContDimChain", {false, [](Call& c) { return Flag(c.p->HasContDimChain(c.ent)); }}},
        {L"HasNCDimChain", {false, [](Call& c) { return Flag(c.p->HasNCDimChain(c.ent)); }}},
        {L"OpenChainReactor",
         {false,
          [](Call& c) {
              const int kind = c.in.Int(L"Kind");
              if (!c.in.ok) return std::wstring(L"-");
              AcDbObject* r = c.p->OpenChainReactor(c.ent, kind);
              // No reactor of this kind prints as handle "0".
              if (!r) return Handle(AcDbObjectId());
              // The id must be read while the object is open; after close() the pointer may no
              // longer be used. The same order applies in GetDimReactorObjects.
              const std::wstring h = Handle(r->objectId());
              r->close();
              return h;
          }}},
        {L"GetDimReactorObjects",
         {false,
          [](Call& c) {
              AcDbVoidPtrArray objs;
              c.p->GetDimReactorObjects(c.ent, objs);
              AcDbObjectIdArray ids;
              // The protocol hands the reactors over open, so each one must be closed here. One
              // left open would block later commands from changing it.
              for (void* o : objs) {
                  ids.append(static_cast<AcDbObject*>(o)->objectId());
                  static_cast<AcDbObject*>(o)->close();
              }
              return Join({L"-", Ids(ids)});
          }}},
        {L"GetGeCurve",
         {false,
          [](Call& c) {
              AcGeCurve3d* curve = c.p->GetGeCurve(c.ent);
              const bool made = curve != nullptr;
              // The caller owns the curve. Deleting null does nothing, so the case without a curve
              // needs no branch, but made has to be taken beforehand.
              delete curve;
              return Flag(made);
          }}},
        {L"HasLengthUnits",
         {false,
          [](Call& c) {
              // Only dimensions have operation 73; callers check first.
              auto* dimProto = dynamic_cast<DimensionCvProto*>(c.p);
              // HasLengthUnits is called through DimensionCvProto, so both the protocol and the
              // entity must be of the dimension kind; otherwise the result is "-".
              if (!dimProto || !AcDbDimension::cast(c.ent)) return std::wstring(L"-");
              return std::to_wstring(dimProto->HasLengthUnits(c.ent));
          }}},
    };
    return ops;
}

void CmdProto() {
    // Reads the operation, then the entity, then whatever the operation asks for. The entity is
    // opened before those last inputs and stays open while they are read.
    Input in;
    const std::wstring name = in.Text(L"Operation");
    if (!in.ok) return;
    const auto& ops = Operations();
    // Looked up before the pick, because the entry decides the open mode and an unknown name
    // should end the command without asking for an entity.
    const auto op = ops.find(name);
    if (op == ops.end()) {
        acutPrintf(L"\nUnknown operation: %s", name.c_str());
        return;
    }
    const AcDbObjectId id = in.Id(L"Entity");
    if (!in.ok || id.isNull()) {
        acutPrintf(L"\n%s: no entity", name.c_str());
        return;
    }
    AcDbEntity* ent = nullptr;
    // The mode comes from the table. An entity on a locked layer, for instance, can be read but
    // fails to open for write, and the status is printed.
    const Acad::ErrorStatus es = acdbOpenObject(ent, id, op->second.write ? AcDb::kForWrite : AcDb::kForRead);
    if (es != Acad::eOk) {
        acutPrintf(L"\n%s: cannot open the entity (%d)", name.c_str(), static_cast<int>(es));
        return;
    }
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    if (!proto) {
        // From here on the entity is open, so each way out has to close it.
        ent->close();
        acutPrintf(L"\n%s: unsupported entity", name.c_str());
        return;
    }
    Call call{ent, proto, in};
    const std::wstring result = op->second.fn(call);
    // Closed before the result is judged, so a cancelled operation releases the entity too. The
    // result is already a string and needs nothing from the entity.
    ent->close();
    // Operations that read inputs skip the protocol call when one fails, so this message means
    // that the protocol was not called, and their "-" is not printed.
    if (!in.ok) {
        acutPrintf(L"\n%s: input cancelled", name.c_str());
        return;
    }
    acutPrintf(L"\n%s: %s", name.c_str(), result.c_str());
}

// ---------------------------------------------------------------- CVDBMAKE

// Appends as the engine does: database defaults, the protocol's
// initialisation, the access object's append; dimensions then take the
// drawing's current dimension settings.
void AppendAsEngine(AcDbEntity* ent) {
    AcadDb* adb = TheAcadDb(nullptr);
    ent->setDatabaseDefaults(adb->GetAcDbDatabase());
    // Runs before the append, while the entity is still outside the database. An entity type
    // without a protocol is appended with the database defaults alone.
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->InitNewEntity(ent);
    AcDbObjectId id;
    // Ownership changes here. After success the database owns the entity and it must not be
    // deleted; after failure it is still ours and is deleted below.
    if (adb->AppendEntity(id, ent, true) != Acad::eOk) {
        delete ent;
        acutPrintf(L"\nCVDBMAKE: not appended");
        return;
    }
    // The dimension settings come after the append and through the new id, on an entity opened
    // again for write. A failed open skips them, and the handle is still printed.
    if (AcDbDimension::cast(ent)) {
        AcDbEntity* dim = nullptr;
        if (acdbOpenObject(dim, id, AcDb::kForWrite) == Acad::eOk) {
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) proto->ApplyCurrentDimSettings(dim);
            dim->close();
        }
    }
    acutPrintf(L"\nCVDBMAKE: %s", Handle(id).c_str());
}

void CmdMake() {
    Input in;
    const std::wstring kind = in.Text(L"Kind");
    // Stays null until a branch has its inputs complete. Each constructor runs behind a test of
    // in.ok, so a cancel leaves nothing to free.
    AcDbEntity* ent = nullptr;
    if (kind == L"Aligned") {
        const AcGePoint3d a = in.Point(L"First point"), b = in.Point(L"Second point"),
                          d = in.Point(L"Line point");
        if (in.ok) ent = new AcDbAlignedDimension(a, b, d);
    } else if (kind == L"Rotated") {
        const double deg = in.Number(L"Degrees");
        const AcGePoint3d a = in.Point(L"First point"), b = in.Point(L"Second point"),
                          d = in.Point(L"Line point");
        if (in.ok) ent = new AcDbRotatedDimension(deg * kPi / 180, a, b, d);
    } else if (kind == L"Ordinate") {
        const std::wstring axis = in.Text(L"Axis [X/Y]");
        const AcGePoint3d o = in.Point(L"Origin"), d = in.Point(L"Defining point"),
                          l = in.Point(L"Leader end");
        if (in.ok) {
            // An axis other than exactly "Y" makes an X ordinate, Enter included. The constructor
            // takes the defining point and the leader end; the origin is set separately.
            auto* dim = new AcDbOrdinateDimension(axis != L"Y", d, l);
            dim->setOrigin(o);
            ent = dim;
        }
    } else if (kind == L"Radial") {
        const AcGePoint3d c = in.Point(L"Centre"), p = in.Point(L"Chord point");
        const double leader = in.Number(L"Leader length");
        if (in.ok) ent = new AcDbRadialDimension(c, p, leader);
    } else if (kind == L"Angular2Line") {
        const AcGePoint3d a = in.Point(L"Line 1 start"), b = in.Point(L"Line 1 end"),
                          c = in.Point(L"Line 2 start"), d = in.Point(L"Line 2 end"),
                          e = in.Point(L"Arc point");
        if (in.ok) ent = new AcDb2LineAngularDimension(a, b, c, d, e);
    } else if (kind == L"Angular3Point") {
        const AcGePoint3d c = in.Point(L"Centre"), a = in.Point(L"First point"),
                          b = in.Point(L"Second point"), e = in.Point(L"Arc point");
        if (in.ok) ent = new AcDb3PointAngularDimension(c, a, b, e);
    } else if (kind == L"Line") {
        const AcGePoint3d a = in.Point(L"Start"), b = in.Point(L"End");
        if (in.ok) ent = new AcDbLine(a, b);
    } else if (kind == L"Circle") {
        const AcGePoint3d c = in.Point(L"Centre");
        const double r = in.Number(L"Radius");
        if (in.ok) ent = new AcDbCircle(c, AcGeVector3d::kZAxis, r);
    } else if (kind == L"Arc") {
        const AcGePoint3d c = in.Point(L"Centre");
        const double r = in.Number(L"Radius"), s = in.Number(L"Start degrees"), e = in.Number(L"End degrees");
        if (in.ok) ent = new AcDbArc(c, r, s * kPi / 180, e * kPi / 180);
    } else if (kind == L"Ellipse") {
        // The ellipse takes its major axis as a vector from the centre. Centre 5,5 and end 15,5
        // give (10,0,0), and with ratio 0.5 the minor radius is 5.
        const AcGePoint3d c = in.Point(L"Centre"), end = in.Point(L"End of major axis");
        const double ratio = in.Number(L"Radius ratio"), a0 = in.Number(L"Start angle"),
                     a1 = in.Number(L"End angle");
        if (in.ok)
            ent = new AcDbEllipse(c, AcGeVector3d::kZAxis, end - c, ratio, a0 * kPi / 180, a1 * kPi / 180);
    } else if (kind == L"Polyline2d") {
        const bool closed = in.Flag(L"Closed");
        AcGePoint3dArray pts;
        AcGeDoubleArray bulges;
        AcGePoint3d pt;
        // Vertices and bulges alternate. A bulge is the tangent of a quarter of the arc's angle: 0
        // is a straight segment, 1 a half circle. It needs a number, since an empty line there
        // fails the input; a failure also ends the loop, as NextPoint then returns false.
        while (in.NextPoint(L"Vertex (Enter ends)", pt)) {
            pts.append(pt);
            // One bulge per vertex keeps both arrays the same length, as the polyline constructor
            // expects.
            bulges.append(in.Number(L"Bulge"));
        }
        if (in.ok) ent = new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, closed, 0.0, 0.0, &bulges);
    } else if (kind == L"MText") {
        const AcGePoint3d at = in.Point(L"Location");
        const std::wstring text = in.Text(L"Text");
        if (in.ok) {
            auto* m = new AcDbMText;
            m->setLocation(at);
            m->setContents(text.c_str());
            ent = m;
        }
    } else if (kind == L"Hatch") {
        const std::wstring pattern = in.Text(L"Pattern");
        const double angle = in.Number(L"Angle");
        const AcGePoint3dArray pts = in.Points(L"Boundary point (Enter ends)");
        if (in.ok) {
            auto* h = new AcDbHatch;
            // Pattern and angle are set before evaluateHatch, which generates the hatch lines from
            // them and the loop.
            h->setPattern(AcDbHatch::kPreDefined, pattern.c_str());
            h->setPatternAngle(angle * kPi / 180);
            AcGePoint2dArray loop;
            AcGeDoubleArray bulges;
            for (const AcGePoint3d& p : pts) {
                // Hatch loops are two-dimensional, so the z of the entered points is dropped. The
                // zero bulge per vertex makes the boundary edges straight.
                loop.append(AcGePoint2d(p.x, p.y));
                bulges.append(0.0);
            }
            h->appendLoop(AcDbHatch::kExternal, loop, bulges);
            h->evaluateHatch();
            ent = h;
        }
    } else if (kind == L"Mline") {
        // A multiline of the standard style through the vertices.
        const AcGePoint3dArray pts = in.Points(L"Vertex (Enter ends)");
        if (in.ok) {
            auto* m = new AcDbMline;
            for (const AcGePoint3d& p : pts)
                m->appendSeg(p);
            ent = m;
        }
    } else if (in.ok) {
        acutPrintf(L"\nCVDBMAKE: unknown kind %s", kind.c_str());
        return;
    }
    // Reached when a known kind had a failed input, or when the kind itself was cancelled.
    if (!ent) {
        acutPrintf(L"\nCVDBMAKE: input missing");
        return;
    }
    AppendAsEngine(ent);
}

// ---------------------------------------------------------------- CVDBVARS

// A layer of the current drawing by name, made when missing.
AcDbObjectId LayerNamed(const std::wstring& name) {
    AcDbLayerTable* table = nullptr;
    AcDbObjectId id;
    // An empty name gives the null id without touching the table, so a script can set a layer
    // setting to null by answering with Enter.
    if (name.empty() ||
        TheAcadDb(nullptr)->GetAcDbDatabase()->getLayerTable(table, AcDb::kForWrite) != Acad::eOk)
        return id;
    if (table->getAt(name.c_str(), id) != Acad::eOk) {
        auto* rec = new AcDbLayerTableRecord;
        rec->setName(name.c_str());
        // add() hands the record to the database and leaves it open, so it is then closed and not
        // deleted. When add() fails the record is still ours and has to be freed.
        if (table->add(id, rec) == Acad::eOk)
            rec->close();
        else
            delete rec;
    }
    table->close();
    return id;
}

// An enumeration setting from its number; numbers it does not have become 0,
// as when the settings are read from a drawing.
template <typename Enum> Enum EnumSetting(const std::wstring& value, int last) {
    // last is the highest number allowed, itself included. With last = 3, "3" stays 3, while "4",
    // "-1" and text without a number give 0.
    const long n = std::wcstol(value.c_str(), nullptr, 10);
    return static_cast<Enum>(n >= 0 && n <= last ? n : 0);
}

void CmdVars() {
    Input in;
    // Settings are handled in pairs of name and value until an empty name or a cancel. Earlier
    // pairs stay in effect, as each is applied before the next prompt.
    for (;;) {
        const std::wstring name = in.Text(L"Setting (Enter ends)");
        if (!in.ok || name.empty()) return;
        const std::wstring value = in.Text(L"Value");
        if (!in.ok) return;
        // Fetched anew for each pair, after both inputs are complete, so a cancelled prompt does
        // not leave the object fetched for write.
        CorvaneVars* v = TheCorvaneVars(AcDb::kForWrite);
        // The value is converted to both number forms up front, and a branch uses the one it needs
        // or the text itself. Text without a number gives 0, which is why switches can test i16 !=
        // 0.
        const auto i16 = static_cast<Adesk::Int16>(std::wcstol(value.c_str(), nullptr, 10));
        const double real = std::wcstod(value.c_str(), nullptr);
        // What the getter gives back afterwards, printed as "<setting>: <value>".
        std::optional<std::wstring> now;
        // %g prints six significant digits and no trailing zeros, so integers, flags and
        // enumeration values pass through it as plain numbers: 1 prints as "1", 0.25 as "0.25".
        auto number = [](double d) {
            wchar_t buf[64];
            std::swprintf(buf, 64, L"%g", d);
            return std::wstring(buf);
        };
        // A null text prints as empty, since building a std::wstring from a null pointer is
        // undefined.
        auto text = [](const ACHAR* t) { return std::wstring(t ? t : L""); };
        if (name == L"TrimMode")
            v->SetTrimMode(i16, true);
        else if (name == L"RotateHatch")
            v->SetRotateHatch(i16 != 0, true);
        else if (name == L"Scale") {
            v->SetScale(real, true);
            // Reads through a fresh call for read and not through v, so the printed value is what
            // the settings object returns after the change, not the text entered. The other
            // branches that set now do the same.
            now = number(TheCorvaneVars(AcDb::kForRead)->GetScale(true));
        } else if (name == L"HatchLayer")
            v->SetHatchLayer(LayerNamed(value), true);
        else if (name == L"TextLayer")
            v->SetTextLayer(LayerNamed(value), true);
        else if (name == L"TextJustification") {
            // "_l" too, which no code of the settings service sets.
            v->SetTextJustification(value.c_str(), true);
            now = text(TheCorvaneVars(AcDb::kForRead)->GetTextJustification(true));
        } else if (name == L"DimLayer")
            v->SetDimLayer(LayerNamed(value), true);
        else if (name == L"DimFreeText")
            v->SetDimFreeText(i16, true);
        else if (name == L"DimToleranced")
            v->SetDimToleranced(i16, true);
        else if (name == L"DimBow")
            v->SetDimBow(i16, true);
        else if (name == L"DimunitSuffix") {
            v->SetDimunitSuffix(value.c_str(), true);
            now = text(TheCorvaneVars(AcDb::kForRead)->GetDimunitSuffix(true));
        } else if (name == L"GroupMode") {
            v->SetGroupMode(i16, true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true));
        } else if (name == L"SaveCvData") {
            v->SetSaveCvData(i16 != 0, true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetSaveCvData(true));
        } else if (name == L"KMD2GroupMode") {
            v->SetKMD2GroupMode(i16, true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetKMD2GroupMode(true));
        } else if (name == L"DimArrowType") {
            v->SetDimArrowType(EnumSetting<CorvaneVars::DimArrowType>(value, 3), true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetDimArrowType(true));
        } else if (name == L"DimArrowStyle") {
            v->SetDimArrowStyle(EnumSetting<CorvaneVars::DimArrowStyle>(value, 2), true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetDimArrowStyle(true));
        } else if (name == L"DimArrowAngle") {
            v->SetDimArrowAngle(EnumSetting<CorvaneVars::DimArrowAngle>(value, 3), true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetDimArrowAngle(true));
        } else if (name == L"DimPrefix") {
            v->SetDimPrefix(value.c_str(), true);
            now = text(TheCorvaneVars(AcDb::kForRead)->GetDimPrefix(true));
        } else if (name == L"DimSuffix") {
            v->SetDimSuffix(value.c_str(), true);
            now = text(TheCorvaneVars(AcDb::kForRead)->GetDimSuffix(true));
        } else {
            // No setter or getter runs in this branch, so the object fetched for write above is
            // closed explicitly before the next prompt.
            CloseTheCorvaneVars();
            acutPrintf(L"\nCVDBVARS: unknown setting %s\n", name.c_str());
            continue;
        }
        // Empty for settings that are not read back; these are set without printing.
        if (now) acutPrintf(L"\n%s: %s\n", name.c_str(), now->c_str());
    }
}

// ---------------------------------------------------------------- CVDBTRIM, CVDBLENGTHEN

// The engine's trim: the cutting intersections, the split at them, the trim
// near the pick; what is left of the pieces is deleted.
void CmdTrim() {
    ads_name name;
    ads_point at;
    AcDbObjectId id;
    if (acedEntSel(L"\nSelect curve to trim: ", name, at) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk)
        return;
    AcDbEntity* ent = nullptr;
    // The pick and the open both have to succeed; otherwise the command ends without output.
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    if (!proto) {
        ent->close();
        return;
    }
    AcGePoint3dArray points;
    AcDbVoidPtrArray pieces;
    // The order is fixed by the data: the intersections tell SplitAtPoints where to cut, and its
    // pieces tell TrimAtPoint what lies around the pick.
    proto->GetIntersectionPoints(ent, points);
    proto->SplitAtPoints(ent, points, pieces);
    // The point at which the curve was picked also says which part goes, so a script has to pick
    // on the part to remove.
    const Acad::ErrorStatus es = proto->TrimAtPoint(ent, AcGePoint3d(at[0], at[1], at[2]), pieces);
    ent->close();
    // Called to free what remains in the array; the returned count is not needed.
    Pieces(pieces);
    acutPrintf(L"\nTrimAtPoint: %d\n", static_cast<int>(es));
}

// The engine's lengthen: the new end point, the extension to it, the
// linetype scale fitted to the new length.
void CmdLengthen() {
    Input in;
    const AcDbObjectId id = in.Id(L"Select curve to lengthen");
    if (!in.ok || id.isNull()) return;
    // The prompts come in the order end, mode, value, and the entity is opened after them, so a
    // cancel leaves it untouched.
    const std::wstring end = in.Text(L"Start/End"), mode = in.Text(L"Relative/Absolute");
    const double value = in.Number(L"Value");
    if (!in.ok) return;
    // Exact words are needed: anything but "Start" means the end of the curve, and anything but
    // "Absolute" means a relative length.
    const bool atStart = end == L"Start";
    const wchar_t m = mode == L"Absolute" ? L'a' : L'r';
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) {
        AcGePoint3d pt;
        // The three calls build on one another: the point found here is the target of
        // ExtendToPoint, and the linetype scale is fitted last because it depends on the extended
        // curve.
        proto->GetLengthenPoint(ent, atStart, m, value, pt);
        proto->ExtendToPoint(ent, atStart, pt);
        proto->AdjustLinetypeScale(ent);
        acutPrintf(L"\nGetLengthenPoint: %s\n", Pt(pt).c_str());
    }
    ent->close();
}

// ---------------------------------------------------------------- CVDBXDATA

// Extended data written as given: an application, then code and value
// pairs (1005 a handle text) until an empty code.
void CmdXData() {
    Input in;
    const AcDbObjectId id = in.Id(L"Select entity");
    if (!in.ok || id.isNull()) return;
    const std::wstring app = in.Text(L"Application");
    if (!in.ok || app.empty()) return;
    // Extended data must begin with a 1001 item naming the application. setXData accepts names
    // registered in the drawing and returns an error for others, which the command prints.
    resbuf* head = acutBuildList(1001, app.c_str(), 0);
    // Points at the last item of the chain, so new items are linked in the order entered. The head
    // is kept for setXData and for the release.
    resbuf* tail = head;
    for (;;) {
        const std::wstring code = in.Text(L"Code");
        // An empty code and a cancel both just end the list: the pairs collected so far are still
        // written. With no pairs the chain holds the application name alone, which makes setXData
        // remove that application's data.
        if (!in.ok || code.empty()) break;
        const std::wstring value = in.Text(L"Value");
        if (!in.ok) break;
        const int c = static_cast<int>(std::wcstol(code.c_str(), nullptr, 10));
        resbuf* rb = nullptr;
        // acutBuildList is variadic and reads its argument by the type the code implies: a double
        // for 1040 to 1042, an integer for 1070 and 1071, a string for the rest. The argument's
        // type must match, as the compiler does not convert it.
        if (c == 1040 || c == 1041 || c == 1042)
            rb = acutBuildList(c, std::wcstod(value.c_str(), nullptr), 0);
        else if (c == 1070)
            rb = acutBuildList(c, static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)), 0);
        else if (c == 1071)
            rb = acutBuildList(c, static_cast<Adesk::Int32>(std::wcstol(value.c_str(), nullptr, 10)), 0);
        else if (c == 1000 || c == 1001 || c == 1002 || c == 1003 || c == 1005)
            rb = acutBuildList(c, value.c_str(), 0);
        // Codes outside the lists, such as the point code 1010, are skipped with a message. Their
        // value has already been read, so the script stays in step with the prompts.
        if (!rb) {
            acutPrintf(L"\nCVDBXDATA: code %d not written\n", c);
            continue;
        }
        tail->rbnext = rb;
        tail = rb;
    }
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForWrite) == Acad::eOk) {
        const Acad::ErrorStatus es = obj->setXData(head);
        // Closed before printing; es keeps the status. When the open fails nothing is printed and
        // the chain is still released below.
        obj->close();
        acutPrintf(L"\nCVDBXDATA: %d\n", static_cast<int>(es));
    }
    // setXData leaves the chain with the caller. Releasing from the head frees the linked items
    // too, so they must not be released one by one.
    acutRelRb(head);
}

} // namespace cvdbproto
