// Commands of the test module through which a script reaches the entity
// protocol as the engine does: CVDBPROTO calls one operation by name,
// CVDBMAKE appends an entity as the engine appends it, CVDBVARS sets
// drawing settings, CVDBTRIM and CVDBLENGTHEN run the engine's trim and
// lengthen sequences, and CVDBXDATA writes extended data exactly as given
// (as a damaged drawing could hold it). Included by cvdbtestplugin.cpp only.
#pragma once

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbMline.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGeCurve3d.h"
#include "ge/AcGePlane.h"

namespace cvdbproto {

constexpr double kDegree = 0.017453292519943295;

// ---------------------------------------------------------------- input

bool GetPt(const wchar_t* prompt, AcGePoint3d& p) {
    ads_point r;
    if (acedGetPoint(nullptr, prompt, r) != RTNORM) return false;
    p.set(r[0], r[1], r[2]);
    return true;
}

bool GetVec(const wchar_t* prompt, AcGeVector3d& v) {
    AcGePoint3d p;
    if (!GetPt(prompt, p)) return false;
    v.set(p.x, p.y, p.z);
    return true;
}

bool GetNum(const wchar_t* prompt, double& v) {
    return acedGetReal(prompt, &v) == RTNORM;
}

bool GetInt(const wchar_t* prompt, int& v) {
    return acedGetInt(prompt, &v) == RTNORM;
}

bool GetText(const wchar_t* prompt, std::wstring& text) {
    wchar_t buf[512] = {};
    if (acedGetString(1, prompt, buf) != RTNORM) return false;
    text = buf;
    return true;
}

bool GetFlag(const wchar_t* prompt, bool& flag) {
    std::wstring t;
    if (!GetText(prompt, t)) return false;
    flag = !t.empty() && (t[0] == L'Y' || t[0] == L'y');
    return true;
}

// An entity by pick point; an empty answer is the null id.
bool GetEntityId(const wchar_t* prompt, AcDbObjectId& id) {
    ads_name name;
    ads_point at;
    id = AcDbObjectId();
    const int rc = acedEntSel(prompt, name, at);
    if (rc == RTNONE) return true;
    return rc == RTNORM && acdbGetObjectId(id, name) == Acad::eOk;
}

bool GetPoints(const wchar_t* prompt, AcGePoint3dArray& pts) {
    for (;;) {
        ads_point r;
        const int rc = acedGetPoint(nullptr, prompt, r);
        if (rc == RTNONE) return true;
        if (rc != RTNORM) return false;
        pts.append(AcGePoint3d(r[0], r[1], r[2]));
    }
}

bool GetInts(const wchar_t* prompt, AcDbIntArray& values) {
    for (;;) {
        int v = 0;
        const int rc = acedGetInt(prompt, &v);
        if (rc == RTNONE) return true;
        if (rc != RTNORM) return false;
        values.append(v);
    }
}

bool GetIds(const wchar_t* prompt, AcDbObjectIdArray& ids) {
    for (;;) {
        AcDbObjectId id;
        if (!GetEntityId(prompt, id)) return false;
        if (id.isNull()) return true;
        ids.append(id);
    }
}

// `Move` d, `Rotate` base degrees, `Mirror` p1 p2.
bool GetMatrix(AcGeMatrix3d& m) {
    std::wstring kind;
    if (!GetText(L"\nMove/Rotate/Mirror: ", kind)) return false;
    if (kind == L"Move") {
        AcGeVector3d d;
        if (!GetVec(L"\nOffset: ", d)) return false;
        m = AcGeMatrix3d::translation(d);
        return true;
    }
    if (kind == L"Rotate") {
        AcGePoint3d base;
        double deg = 0;
        if (!GetPt(L"\nBase: ", base) || !GetNum(L"\nDegrees: ", deg)) return false;
        m = AcGeMatrix3d::rotation(deg * kDegree, AcGeVector3d::kZAxis, base);
        return true;
    }
    if (kind == L"Mirror") {
        AcGePoint3d a, b;
        if (!GetPt(L"\nFirst point: ", a) || !GetPt(L"\nSecond point: ", b)) return false;
        // The mirror of the drawing plane: about the plane through the line
        // and the z axis.
        m = AcGeMatrix3d::mirroring(AcGePlane(a, (b - a).crossProduct(AcGeVector3d::kZAxis)));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- output

std::wstring Num(double v) {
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

std::wstring Handle(AcDbObjectId id) {
    if (id.isNull()) return L"0";
    ACHAR buf[32] = {};
    id.handle().getIntoAsciiBuffer(buf, 32);
    return buf;
}

std::wstring Pts(const AcGePoint3dArray& pts) {
    std::wstring out;
    for (int i = 0; i < pts.length(); ++i)
        out += (i ? L";" : L"") + Pt(pts[i]);
    return out;
}

std::wstring Ids(const AcDbObjectIdArray& ids) {
    std::wstring out;
    for (int i = 0; i < ids.length(); ++i)
        out += (i ? L";" : L"") + Handle(ids[i]);
    return out;
}

std::wstring Flag(bool b) {
    return b ? L"1" : L"0";
}

std::wstring Status(Acad::ErrorStatus es) {
    return std::to_wstring(static_cast<int>(es));
}

std::wstring Pieces(AcDbVoidPtrArray& pieces) {
    const int n = pieces.length();
    for (void* p : pieces)
        delete static_cast<AcRxObject*>(p);
    pieces.setLogicalLength(0);
    return std::to_wstring(n);
}

// ---------------------------------------------------------------- CVDBPROTO

// An operation: how it opens the entity and what it does with the inputs;
// it returns the result and its outputs, or false when an input is missing.
struct Operation {
    bool write;
    std::function<bool(CorvaneEntityProtocols*, AcDbEntity*, std::vector<std::wstring>&)> call;
};

// Another entity given by pick, opened for the call and closed after it.
struct Other {
    AcDbEntity* ent = nullptr;
    ~Other() {
        if (ent) ent->close();
    }
    bool get(const wchar_t* prompt) {
        AcDbObjectId id;
        if (!GetEntityId(prompt, id)) return false;
        if (!id.isNull() && acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk)
            acdbOpenObject(ent, id, AcDb::kForRead);
        return true;
    }
};

using Out = std::vector<std::wstring>;
using P = CorvaneEntityProtocols*;
using E = AcDbEntity*;

const std::map<std::wstring, Operation>& Operations() {
    static const std::map<std::wstring, Operation> ops = {
        {L"InitNewEntity", {true, [](P p, E e, Out& o) { return p->InitNewEntity(e), o.push_back(L"-"), true; }}},
        {L"RemoveEntityPen", {true, [](P p, E e, Out& o) { return p->RemoveEntityPen(e), o.push_back(L"-"), true; }}},
        {L"ApplyTypeLayer", {true, [](P p, E e, Out& o) { return p->ApplyTypeLayer(e), o.push_back(L"-"), true; }}},
        {L"GetEntityPen", {false,
                           [](P p, E e, Out& o) {
                               int pen = 0;
                               o = {Flag(p->GetEntityPen(e, pen)), std::to_wstring(pen)};
                               return true;
                           }}},
        {L"SetDisplayMode", {true,
                             [](P p, E e, Out& o) {
                                 int mode = 0;
                                 bool flag = false;
                                 if (!GetInt(L"\nMode: ", mode) || !GetFlag(L"\nFlag: ", flag)) return false;
                                 p->SetDisplayMode(e, mode, flag);
                                 o.push_back(L"-");
                                 return true;
                             }}},
        {L"SetEntityScale", {true,
                             [](P p, E e, Out& o) {
                                 double s = 0;
                                 if (!GetNum(L"\nScale: ", s)) return false;
                                 p->SetEntityScale(e, s);
                                 o.push_back(L"-");
                                 return true;
                             }}},
        {L"AdjustLinetypeScale",
         {true, [](P p, E e, Out& o) { return p->AdjustLinetypeScale(e), o.push_back(L"-"), true; }}},
        {L"GetEntityScale", {false, [](P p, E e, Out& o) { return o.push_back(Num(p->GetEntityScale(e))), true; }}},
        {L"GetEntityGroup", {false, [](P p, E e, Out& o) { return o.push_back(Handle(p->GetEntityGroup(e))), true; }}},
        {L"GetEntityGroups", {false,
                              [](P p, E e, Out& o) {
                                  AcDbObjectIdArray ids;
                                  p->GetEntityGroups(e, ids);
                                  o = {L"-", Ids(ids)};
                                  return true;
                              }}},
        {L"TransformEntity", {true,
                              [](P p, E e, Out& o) {
                                  AcGeMatrix3d m;
                                  if (!GetMatrix(m)) return false;
                                  o.push_back(Status(p->TransformEntity(e, m)));
                                  return true;
                              }}},
        {L"GetDefiningPoints", {false,
                                [](P p, E e, Out& o) {
                                    AcGePoint3dArray pts;
                                    o.push_back(Status(p->GetDefiningPoints(e, pts)));
                                    o.push_back(Pts(pts));
                                    return true;
                                }}},
        {L"CollectDefiningPoints", {false,
                                    [](P p, E e, Out& o) {
                                        AcGePoint3dArray pts;
                                        o.push_back(Status(p->CollectDefiningPoints(e, pts)));
                                        o.push_back(Pts(pts));
                                        return true;
                                    }}},
        {L"MoveDefiningPoints", {true,
                                 [](P p, E e, Out& o) {
                                     AcDbIntArray idx;
                                     AcGeVector3d v;
                                     if (!GetInts(L"\nIndex: ", idx) || !GetVec(L"\nOffset: ", v)) return false;
                                     o.push_back(Status(p->MoveDefiningPoints(e, idx, v)));
                                     return true;
                                 }}},
        {L"StretchDefiningPoints", {true,
                                    [](P p, E e, Out& o) {
                                        AcDbIntArray idx;
                                        AcGeVector3d v;
                                        if (!GetInts(L"\nIndex: ", idx) || !GetVec(L"\nOffset: ", v)) return false;
                                        o.push_back(Status(p->StretchDefiningPoints(e, idx, v)));
                                        return true;
                                    }}},
        {L"GetStretchVectorForValue", {false,
                                       [](P p, E e, Out& o) {
                                           AcGePoint3dArray poly;
                                           double value = 0;
                                           AcGeVector3d v;
                                           if (!GetPoints(L"\nPolygon point: ", poly) || !GetNum(L"\nValue: ", value))
                                               return false;
                                           const int r = p->GetStretchVectorForValue(e, poly, value, v);
                                           o = {std::to_wstring(r), Vec(v)};
                                           return true;
                                       }}},
        {L"GetMeasuredValue", {false, [](P p, E e, Out& o) { return o.push_back(Num(p->GetMeasuredValue(e))), true; }}},
        {L"GetLengthenPoint", {false,
                               [](P p, E e, Out& o) {
                                   bool atStart = false;
                                   std::wstring mode;
                                   double value = 0;
                                   if (!GetFlag(L"\nAt start: ", atStart) || !GetText(L"\nMode: ", mode) ||
                                       !GetNum(L"\nValue: ", value))
                                       return false;
                                   AcGePoint3d pt;
                                   p->GetLengthenPoint(e, atStart, mode.empty() ? L' ' : mode[0], value, pt);
                                   o = {L"-", Pt(pt)};
                                   return true;
                               }}},
        {L"ExtendToPoint", {true,
                            [](P p, E e, Out& o) {
                                bool atStart = false;
                                AcGePoint3d pt;
                                if (!GetFlag(L"\nAt start: ", atStart) || !GetPt(L"\nPoint: ", pt)) return false;
                                p->ExtendToPoint(e, atStart, pt);
                                o.push_back(L"-");
                                return true;
                            }}},
        {L"GetMidPerpendicular", {false,
                                  [](P p, E e, Out& o) {
                                      AcGePoint3d a, b;
                                      o.push_back(Status(p->GetMidPerpendicular(e, a, b)));
                                      o.push_back(Pt(a));
                                      o.push_back(Pt(b));
                                      return true;
                                  }}},
        {L"GetTangentPoints", {false,
                               [](P p, E e, Out& o) {
                                   AcGePoint3d from, nearTo, t;
                                   if (!GetPt(L"\nFrom: ", from) || !GetPt(L"\nNear: ", nearTo)) return false;
                                   const bool r = p->GetTangentPoints(e, from, nearTo, t);
                                   o = {Flag(r), Pt(from), Pt(nearTo), Pt(t)};
                                   return true;
                               }}},
        {L"GetIntersectionPoints", {false,
                                    [](P p, E e, Out& o) {
                                        AcGePoint3dArray pts;
                                        p->GetIntersectionPoints(e, pts);
                                        o = {L"-", Pts(pts)};
                                        return true;
                                    }}},
        {L"SplitAtPoints", {false,
                            [](P p, E e, Out& o) {
                                AcGePoint3dArray pts;
                                if (!GetPoints(L"\nSplit point: ", pts)) return false;
                                AcDbVoidPtrArray pieces;
                                p->SplitAtPoints(e, pts, pieces);
                                o = {L"-", Pts(pts), Pieces(pieces)};
                                return true;
                            }}},
        {L"TrimAtPoint", {false,
                          [](P p, E e, Out& o) {
                              AcGePoint3d pick;
                              if (!GetPt(L"\nPick: ", pick)) return false;
                              AcDbVoidPtrArray pieces;
                              o.push_back(Status(p->TrimAtPoint(e, pick, pieces)));
                              return true;
                          }}},
        {L"ProjectToPlane", {true,
                             [](P p, E e, Out& o) {
                                 AcGePoint3d at;
                                 AcGeVector3d n;
                                 if (!GetPt(L"\nPlane point: ", at) || !GetVec(L"\nPlane normal: ", n)) return false;
                                 o.push_back(Status(p->ProjectToPlane(e, AcGePlane(at, n))));
                                 return true;
                             }}},
        {L"IntersectWithEntity", {false,
                                  [](P p, E e, Out& o) {
                                      Other other;
                                      int mode = 0;
                                      if (!other.get(L"\nOther entity: ") || !GetInt(L"\nIntersect mode: ", mode))
                                          return false;
                                      AcGePoint3dArray pts;
                                      o.push_back(Status(p->IntersectWithEntity(
                                          e, other.ent, static_cast<AcDb::Intersect>(mode), pts)));
                                      o.push_back(Pts(pts));
                                      return true;
                                  }}},
        {L"GetClosestPoint", {false,
                              [](P p, E e, Out& o) {
                                  AcGePoint3d pick, c;
                                  AcGeVector3d dir;
                                  bool extend = false;
                                  if (!GetPt(L"\nPick: ", pick) || !GetVec(L"\nView direction: ", dir) ||
                                      !GetFlag(L"\nExtend: ", extend))
                                      return false;
                                  o.push_back(Status(p->GetClosestPoint(e, pick, dir, c, extend)));
                                  o.push_back(Pt(c));
                                  return true;
                              }}},
        {L"IsPointInside", {false,
                            [](P p, E e, Out& o) {
                                AcGePoint3d pt;
                                if (!GetPt(L"\nPoint: ", pt)) return false;
                                o.push_back(Flag(p->IsPointInside(e, pt)));
                                return true;
                            }}},
        {L"FreeVertexObjects", {false, [](P p, E e, Out& o) { return p->FreeVertexObjects(e), o.push_back(L"-"), true; }}},
        {L"GetHatchBlockData", {false,
                                [](P p, E e, Out& o) {
                                    AcDbObjectIdArray ids;
                                    int flag = 0;
                                    const bool r = p->GetHatchBlockData(e, ids, flag);
                                    o = {Flag(r), Ids(ids), std::to_wstring(flag)};
                                    return true;
                                }}},
        {L"GetErasedAssocHatches", {false,
                                    [](P p, E e, Out& o) {
                                        AcDbObjectIdArray ids;
                                        const bool r = p->GetErasedAssocHatches(e, ids);
                                        o = {Flag(r), Ids(ids)};
                                        return true;
                                    }}},
        {L"ApplyCurrentDimSettings",
         {true, [](P p, E e, Out& o) { return p->ApplyCurrentDimSettings(e), o.push_back(L"-"), true; }}},
        {L"ApplyContinuedDimStyle", {true,
                                     [](P p, E e, Out& o) {
                                         bool f = false;
                                         if (!GetFlag(L"\nFlag: ", f)) return false;
                                         p->ApplyContinuedDimStyle(e, f);
                                         o.push_back(L"-");
                                         return true;
                                     }}},
        {L"ApplyRunningDimStyle", {true,
                                   [](P p, E e, Out& o) {
                                       bool f = false;
                                       if (!GetFlag(L"\nIs first: ", f)) return false;
                                       p->ApplyRunningDimStyle(e, f);
                                       o.push_back(L"-");
                                       return true;
                                   }}},
        {L"SetDimVarInt", {true,
                           [](P p, E e, Out& o) {
                               int code = 0, style = 0, value = 0;
                               if (!GetInt(L"\nCode: ", code) || !GetInt(L"\nStyle value: ", style) ||
                                   !GetInt(L"\nValue: ", value))
                                   return false;
                               p->SetDimVarInt(e, code, style, value);
                               o.push_back(L"-");
                               return true;
                           }}},
        {L"SetDimVarReal", {true,
                            [](P p, E e, Out& o) {
                                int code = 0;
                                double style = 0, value = 0;
                                if (!GetInt(L"\nCode: ", code) || !GetNum(L"\nStyle value: ", style) ||
                                    !GetNum(L"\nValue: ", value))
                                    return false;
                                p->SetDimVarReal(e, code, style, value);
                                o.push_back(L"-");
                                return true;
                            }}},
        {L"SetDimVarString", {true,
                              [](P p, E e, Out& o) {
                                  int code = 0;
                                  std::wstring style, value;
                                  if (!GetInt(L"\nCode: ", code) || !GetText(L"\nStyle value: ", style) ||
                                      !GetText(L"\nValue: ", value))
                                      return false;
                                  p->SetDimVarString(e, code, style.c_str(), value.c_str());
                                  o.push_back(L"-");
                                  return true;
                              }}},
        {L"SetDimUnitFactor", {true,
                               [](P p, E e, Out& o) {
                                   double f = 0;
                                   if (!GetNum(L"\nFactor: ", f)) return false;
                                   p->SetDimUnitFactor(e, f);
                                   o.push_back(L"-");
                                   return true;
                               }}},
        {L"UpdateDimUnitSuffix", {true,
                                  [](P p, E e, Out& o) {
                                      double f = 0;
                                      if (!GetNum(L"\nFactor: ", f)) return false;
                                      p->UpdateDimUnitSuffix(e, f);
                                      o.push_back(L"-");
                                      return true;
                                  }}},
        {L"ApplyDimTextMode", {true, [](P p, E e, Out& o) { return p->ApplyDimTextMode(e), o.push_back(L"-"), true; }}},
        {L"GetDimTextMove",
         {false, [](P p, E e, Out& o) { return o.push_back(std::to_wstring(p->GetDimTextMove(e))), true; }}},
        {L"SetDimTextMove", {true,
                             [](P p, E e, Out& o) {
                                 int m = 0;
                                 if (!GetInt(L"\nMode: ", m)) return false;
                                 p->SetDimTextMove(e, m);
                                 o.push_back(L"-");
                                 return true;
                             }}},
        {L"SetDimTextStyle", {true,
                              [](P p, E e, Out& o) {
                                  std::wstring name;
                                  if (!GetText(L"\nText style: ", name)) return false;
                                  AcDbObjectId style;
                                  AcDbTextStyleTable* table = nullptr;
                                  if (e->database() &&
                                      e->database()->getTextStyleTable(table, AcDb::kForRead) == Acad::eOk) {
                                      table->getAt(name.c_str(), style);
                                      table->close();
                                  }
                                  p->SetDimTextStyle(e, style, nullptr);
                                  o.push_back(L"-");
                                  return true;
                              }}},
        {L"GetDimLinePoint", {false, [](P p, E e, Out& o) { return o.push_back(Pt(p->GetDimLinePoint(e))), true; }}},
        {L"SetDimLinePoint", {true,
                              [](P p, E e, Out& o) {
                                  AcGePoint3d pt;
                                  if (!GetPt(L"\nPoint: ", pt)) return false;
                                  p->SetDimLinePoint(e, pt);
                                  o.push_back(L"-");
                                  return true;
                              }}},
        {L"GetDimLineCenter", {false, [](P p, E e, Out& o) { return o.push_back(Pt(p->GetDimLineCenter(e))), true; }}},
        {L"UpdateDimFromLinkedEntities", {true,
                                          [](P p, E e, Out& o) {
                                              AcGePoint3d pt;
                                              Other a, b;
                                              if (!GetPt(L"\nDimension line point: ", pt) ||
                                                  !a.get(L"\nFirst entity: ") || !b.get(L"\nSecond entity: "))
                                                  return false;
                                              p->UpdateDimFromLinkedEntities(e, pt, a.ent, b.ent);
                                              o = {L"-", Pt(pt)};
                                              return true;
                                          }}},
        {L"ExtendExtLineToPoint", {true,
                                   [](P p, E e, Out& o) {
                                       AcGePoint3d pt;
                                       if (!GetPt(L"\nPoint: ", pt)) return false;
                                       p->ExtendExtLineToPoint(e, pt);
                                       o.push_back(L"-");
                                       return true;
                                   }}},
        {L"SetExtLineOrigins", {true,
                                [](P p, E e, Out& o) {
                                    AcGePoint3d a, b;
                                    bool placeNear = false, setFlag = false;
                                    if (!GetPt(L"\nFirst: ", a) || !GetPt(L"\nSecond: ", b) ||
                                        !GetFlag(L"\nPlace near: ", placeNear) || !GetFlag(L"\nSet flag: ", setFlag))
                                        return false;
                                    p->SetExtLineOrigins(e, a, b, placeNear, setFlag);
                                    o.push_back(L"-");
                                    return true;
                                }}},
        {L"SetDimLinkFlag", {true,
                             [](P p, E e, Out& o) {
                                 bool f = false;
                                 if (!GetFlag(L"\nLinked: ", f)) return false;
                                 p->SetDimLinkFlag(e, f);
                                 o.push_back(L"-");
                                 return true;
                             }}},
        {L"AttachEntDimReactor", {true,
                                  [](P p, E e, Out& o) {
                                      AcDbObjectId dim;
                                      int kind = 0, index = 0;
                                      if (!GetEntityId(L"\nDimension: ", dim) || !GetInt(L"\nKind: ", kind) ||
                                          !GetInt(L"\nIndex: ", index))
                                          return false;
                                      p->AttachEntDimReactor(e, dim, kind, index);
                                      o.push_back(L"-");
                                      return true;
                                  }}},
        {L"AttachDimEntReactor", {true,
                                  [](P p, E e, Out& o) {
                                      AcDbObjectId a, b;
                                      if (!GetEntityId(L"\nFirst: ", a) || !GetEntityId(L"\nSecond: ", b)) return false;
                                      p->AttachDimEntReactor(e, a, b);
                                      o.push_back(L"-");
                                      return true;
                                  }}},
        {L"CreateContDimChain",
         {true, [](P p, E e, Out& o) { return p->CreateContDimChain(e), o.push_back(L"-"), true; }}},
        {L"JoinContDimChain", {true,
                               [](P p, E e, Out& o) {
                                   Other m;
                                   if (!m.get(L"\nChain member: ")) return false;
                                   p->JoinContDimChain(e, AcDbDimension::cast(m.ent));
                                   o.push_back(L"-");
                                   return true;
                               }}},
        {L"CreateNCDimChain", {true, [](P p, E e, Out& o) { return p->CreateNCDimChain(e), o.push_back(L"-"), true; }}},
        {L"JoinNCDimChain", {true,
                             [](P p, E e, Out& o) {
                                 Other m;
                                 if (!m.get(L"\nChain member: ")) return false;
                                 p->JoinNCDimChain(e, AcDbDimension::cast(m.ent));
                                 o.push_back(L"-");
                                 return true;
                             }}},
        {L"LeaveNCDimChain", {true, [](P p, E e, Out& o) { return p->LeaveNCDimChain(e), o.push_back(L"-"), true; }}},
        {L"EraseEntDimReactors",
         {true, [](P p, E e, Out& o) { return p->EraseEntDimReactors(e), o.push_back(L"-"), true; }}},
        {L"RemoveAllPersistentReactors",
         {true, [](P p, E e, Out& o) { return p->RemoveAllPersistentReactors(e), o.push_back(L"-"), true; }}},
        {L"DetachFromGroups", {true,
                               [](P p, E e, Out& o) {
                                   bool keep = false;
                                   if (!GetFlag(L"\nKeep: ", keep)) return false;
                                   p->DetachFromGroups(e, keep);
                                   o.push_back(L"-");
                                   return true;
                               }}},
        {L"GetDefPointKind", {false,
                              [](P p, E e, Out& o) {
                                  AcGePoint3d pt;
                                  if (!GetPt(L"\nPoint: ", pt)) return false;
                                  o.push_back(std::to_wstring(p->GetDefPointKind(e, pt)));
                                  return true;
                              }}},
        {L"UpdateDimFromEntity", {true,
                                  [](P p, E e, Out& o) {
                                      Other ent;
                                      int kind = 0, index = 0;
                                      if (!ent.get(L"\nEntity: ") || !GetInt(L"\nKind: ", kind) ||
                                          !GetInt(L"\nIndex: ", index))
                                          return false;
                                      p->UpdateDimFromEntity(e, ent.ent, kind, index);
                                      o.push_back(L"-");
                                      return true;
                                  }}},
        {L"AlignContinuedDim", {true,
                                [](P p, E e, Out& o) {
                                    Other m;
                                    if (!m.get(L"\nChanged dimension: ")) return false;
                                    p->AlignContinuedDim(e, AcDbDimension::cast(m.ent));
                                    o.push_back(L"-");
                                    return true;
                                }}},
        {L"AlignNCDim", {true,
                         [](P p, E e, Out& o) {
                             Other m;
                             if (!m.get(L"\nChanged dimension: ")) return false;
                             p->AlignNCDim(e, AcDbDimension::cast(m.ent));
                             o.push_back(L"-");
                             return true;
                         }}},
        {L"GetDefPoint", {false,
                          [](P p, E e, Out& o) {
                              AcGePoint3d a, b;
                              int kind = 0, index = 0;
                              if (!GetPt(L"\nFirst: ", a) || !GetPt(L"\nSecond: ", b) || !GetInt(L"\nKind: ", kind) ||
                                  !GetInt(L"\nIndex: ", index))
                                  return false;
                              p->GetDefPoint(e, a, b, kind, index);
                              o = {L"-", Pt(a), Pt(b)};
                              return true;
                          }}},
        {L"GetLinkedEntityPoints", {false,
                                    [](P p, E e, Out& o) {
                                        int f = -1, s = -1;
                                        AcGePoint3d a, b;
                                        p->GetLinkedEntityPoints(e, f, s, a, b);
                                        o = {L"-", std::to_wstring(f), std::to_wstring(s), Pt(a), Pt(b)};
                                        return true;
                                    }}},
        {L"GetDimEntReactorEntities", {false,
                                       [](P p, E e, Out& o) {
                                           AcDbObjectIdArray ids;
                                           p->GetDimEntReactorEntities(e, ids);
                                           o = {L"-", Ids(ids)};
                                           return true;
                                       }}},
        {L"HasContDimChain", {false, [](P p, E e, Out& o) { return o.push_back(Flag(p->HasContDimChain(e))), true; }}},
        {L"HasNCDimChain", {false, [](P p, E e, Out& o) { return o.push_back(Flag(p->HasNCDimChain(e))), true; }}},
        {L"OpenChainReactor", {false,
                               [](P p, E e, Out& o) {
                                   int kind = 0;
                                   if (!GetInt(L"\nKind: ", kind)) return false;
                                   AcDbObject* r = p->OpenChainReactor(e, kind);
                                   o.push_back(r ? Handle(r->objectId()) : L"0");
                                   if (r) r->close();
                                   return true;
                               }}},
        {L"GetDimReactorObjects", {false,
                                   [](P p, E e, Out& o) {
                                       AcDbVoidPtrArray objs;
                                       p->GetDimReactorObjects(e, objs);
                                       AcDbObjectIdArray ids;
                                       for (void* r : objs) {
                                           ids.append(static_cast<AcDbObject*>(r)->objectId());
                                           static_cast<AcDbObject*>(r)->close();
                                       }
                                       o = {L"-", Ids(ids)};
                                       return true;
                                   }}},
        {L"GetGeCurve", {false,
                         [](P p, E e, Out& o) {
                             AcGeCurve3d* c = p->GetGeCurve(e);
                             o.push_back(Flag(c != nullptr));
                             delete c;
                             return true;
                         }}},
    };
    return ops;
}

void Print(const std::wstring& name, const Out& out) {
    std::wstring line = name + L": ";
    for (size_t i = 0; i < out.size(); ++i)
        line += (i ? L" | " : L"") + out[i];
    acutPrintf(L"\n%s\n", line.c_str());
}

void CmdProto() {
    std::wstring name;
    if (!GetText(L"\nOperation: ", name)) return;
    auto op = Operations().find(name);
    if (op == Operations().end()) {
        acutPrintf(L"\n%s: unknown operation\n", name.c_str());
        return;
    }
    AcDbObjectId id;
    if (!GetEntityId(L"\nSelect entity: ", id) || id.isNull()) {
        acutPrintf(L"\n%s: no entity\n", name.c_str());
        return;
    }
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, op->second.write ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) {
        acutPrintf(L"\n%s: the entity does not open\n", name.c_str());
        return;
    }
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    Out out;
    const bool ok = proto && op->second.call(proto, ent, out);
    ent->close();
    if (!ok) {
        acutPrintf(L"\n%s: %s\n", name.c_str(), proto ? L"input missing" : L"unsupported entity");
        return;
    }
    Print(name, out);
}

// ---------------------------------------------------------------- CVDBMAKE

// Appends as the engine does: database defaults, the protocol's
// initialisation, the drawing access object's append.
bool AppendAsEngine(AcDbEntity* ent) {
    AcadDb* adb = TheAcadDb(nullptr);
    ent->setDatabaseDefaults(adb->GetAcDbDatabase());
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->InitNewEntity(ent);
    AcDbObjectId id;
    if (adb->AppendEntity(id, ent, true) != Acad::eOk) {
        delete ent;
        acutPrintf(L"\nCVDBMAKE: not appended\n");
        return false;
    }
    acutPrintf(L"\nCVDBMAKE: %s\n", Handle(id).c_str());
    return true;
}

AcDbEntity* MakeEllipse() {
    AcGePoint3d c, end;
    double ratio = 1, a0 = 0, a1 = 360;
    if (!GetPt(L"\nCentre: ", c) || !GetPt(L"\nEnd of major axis: ", end) ||
        !GetNum(L"\nRadius ratio: ", ratio) || !GetNum(L"\nStart angle: ", a0) ||
        !GetNum(L"\nEnd angle: ", a1))
        return nullptr;
    return new AcDbEllipse(c, AcGeVector3d::kZAxis, end - c, ratio, a0 * kDegree, a1 * kDegree);
}

AcDbEntity* MakePolyline2d() {
    bool closed = false;
    if (!GetFlag(L"\nClosed: ", closed)) return nullptr;
    AcGePoint3dArray pts;
    AcGeDoubleArray bulges;
    for (;;) {
        ads_point r;
        const int rc = acedGetPoint(nullptr, L"\nVertex: ", r);
        if (rc == RTNONE) break;
        double bulge = 0;
        if (rc != RTNORM || !GetNum(L"\nBulge: ", bulge)) return nullptr;
        pts.append(AcGePoint3d(r[0], r[1], r[2]));
        bulges.append(bulge);
    }
    return new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, closed, 0.0, 0.0, &bulges);
}

AcDbEntity* MakeMText() {
    AcGePoint3d at;
    std::wstring text;
    if (!GetPt(L"\nLocation: ", at) || !GetText(L"\nText: ", text)) return nullptr;
    auto* m = new AcDbMText;
    m->setLocation(at);
    m->setContents(text.c_str());
    return m;
}

AcDbEntity* MakeHatch() {
    std::wstring pattern;
    double angle = 0;
    AcGePoint3dArray pts;
    if (!GetText(L"\nPattern: ", pattern) || !GetNum(L"\nAngle: ", angle) ||
        !GetPoints(L"\nBoundary point: ", pts))
        return nullptr;
    auto* h = new AcDbHatch;
    h->setPattern(AcDbHatch::kPreDefined, pattern.c_str());
    h->setPatternAngle(angle * kDegree);
    AcGePoint2dArray loop;
    AcGeDoubleArray bulges;
    for (const AcGePoint3d& p : pts) {
        loop.append(AcGePoint2d(p.x, p.y));
        bulges.append(0.0);
    }
    h->appendLoop(AcDbHatch::kExternal, loop, bulges);
    h->evaluateHatch();
    return h;
}

// Kinds of other subsystems (dimensions) join this table.
// A multiline of the standard style through the vertices given (Enter ends).
AcDbEntity* MakeMline() {
    auto* m = new AcDbMline;
    for (;;) {
        ads_point r;
        const int rc = acedGetPoint(nullptr, L"\nVertex: ", r);
        if (rc == RTNONE) break;
        if (rc != RTNORM) {
            delete m;
            return nullptr;
        }
        m->appendSeg(AcGePoint3d(r[0], r[1], r[2]));
    }
    return m;
}

const std::map<std::wstring, AcDbEntity* (*)()>& MakeKinds() {
    static const std::map<std::wstring, AcDbEntity* (*)()> kinds = {
        {L"Ellipse", MakeEllipse}, {L"Polyline2d", MakePolyline2d}, {L"MText", MakeMText},
        {L"Hatch", MakeHatch},     {L"Mline", MakeMline},
    };
    return kinds;
}

void CmdMake() {
    std::wstring kind;
    if (!GetText(L"\nKind: ", kind)) return;
    auto make = MakeKinds().find(kind);
    if (make == MakeKinds().end()) {
        acutPrintf(L"\nCVDBMAKE: unknown kind %s\n", kind.c_str());
        return;
    }
    AcDbEntity* ent = make->second();
    if (!ent) {
        acutPrintf(L"\nCVDBMAKE: input missing\n");
        return;
    }
    AppendAsEngine(ent);
}

// ---------------------------------------------------------------- CVDBVARS

// A layer of the current drawing by name, made when missing.
AcDbObjectId LayerNamed(const std::wstring& name) {
    AcDbLayerTable* table = nullptr;
    AcDbObjectId id;
    if (name.empty() ||
        TheAcadDb(nullptr)->GetAcDbDatabase()->getLayerTable(table, AcDb::kForWrite) != Acad::eOk)
        return id;
    if (table->getAt(name.c_str(), id) != Acad::eOk) {
        auto* rec = new AcDbLayerTableRecord;
        rec->setName(name.c_str());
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
    const long n = std::wcstol(value.c_str(), nullptr, 10);
    return static_cast<Enum>(n >= 0 && n <= last ? n : 0);
}

void CmdVars() {
    for (;;) {
        std::wstring name, value;
        if (!GetText(L"\nSetting: ", name) || name.empty()) return;
        if (!GetText(L"\nValue: ", value)) return;
        CorvaneVars* v = TheCorvaneVars(AcDb::kForWrite);
        const auto i16 = static_cast<Adesk::Int16>(std::wcstol(value.c_str(), nullptr, 10));
        const double real = std::wcstod(value.c_str(), nullptr);
        // What the getter gives back afterwards, printed as "<setting>: <value>".
        std::optional<std::wstring> now;
        auto number = [](double d) {
            wchar_t buf[64];
            std::swprintf(buf, 64, L"%g", d);
            return std::wstring(buf);
        };
        auto text = [](const ACHAR* t) { return std::wstring(t ? t : L""); };
        if (name == L"TrimMode")
            v->SetTrimMode(i16, true);
        else if (name == L"RotateHatch")
            v->SetRotateHatch(i16 != 0, true);
        else if (name == L"Scale") {
            v->SetScale(real, true);
            now = number(TheCorvaneVars(AcDb::kForRead)->GetScale(true));
        } else if (name == L"HatchLayer")
            v->SetHatchLayer(LayerNamed(value), true);
        else if (name == L"TextLayer")
            v->SetTextLayer(LayerNamed(value), true);
        else if (name == L"DimLayer")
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
            CloseTheCorvaneVars();
            acutPrintf(L"\nCVDBVARS: unknown setting %s\n", name.c_str());
            continue;
        }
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
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    if (!proto) {
        ent->close();
        return;
    }
    AcGePoint3dArray points;
    AcDbVoidPtrArray pieces;
    proto->GetIntersectionPoints(ent, points);
    proto->SplitAtPoints(ent, points, pieces);
    const Acad::ErrorStatus es = proto->TrimAtPoint(ent, AcGePoint3d(at[0], at[1], at[2]), pieces);
    ent->close();
    Pieces(pieces);
    acutPrintf(L"\nTrimAtPoint: %d\n", static_cast<int>(es));
}

// The engine's lengthen: the new end point, the extension to it, the
// linetype scale fitted to the new length.
void CmdLengthen() {
    ads_name name;
    ads_point at;
    AcDbObjectId id;
    if (acedEntSel(L"\nSelect curve to lengthen: ", name, at) != RTNORM ||
        acdbGetObjectId(id, name) != Acad::eOk)
        return;
    std::wstring end, mode;
    double value = 0;
    if (!GetText(L"\nStart/End: ", end) || !GetText(L"\nRelative/Absolute: ", mode) ||
        !GetNum(L"\nValue: ", value))
        return;
    const bool atStart = end == L"Start";
    const wchar_t m = mode == L"Absolute" ? L'a' : L'r';
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) {
        AcGePoint3d pt;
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
    AcDbObjectId id;
    if (!GetEntityId(L"\nSelect entity: ", id) || id.isNull()) return;
    std::wstring app;
    if (!GetText(L"\nApplication: ", app) || app.empty()) return;
    resbuf* head = acutBuildList(1001, app.c_str(), 0);
    resbuf* tail = head;
    for (;;) {
        std::wstring code, value;
        if (!GetText(L"\nCode: ", code) || code.empty()) break;
        if (!GetText(L"\nValue: ", value)) break;
        const int c = static_cast<int>(std::wcstol(code.c_str(), nullptr, 10));
        resbuf* rb = nullptr;
        if (c == 1040 || c == 1041 || c == 1042)
            rb = acutBuildList(c, std::wcstod(value.c_str(), nullptr), 0);
        else if (c == 1070)
            rb = acutBuildList(c, static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)), 0);
        else if (c == 1071)
            rb = acutBuildList(c, static_cast<Adesk::Int32>(std::wcstol(value.c_str(), nullptr, 10)), 0);
        else if (c == 1000 || c == 1001 || c == 1002 || c == 1003 || c == 1005)
            rb = acutBuildList(c, value.c_str(), 0);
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
        obj->close();
        acutPrintf(L"\nCVDBXDATA: %d\n", static_cast<int>(es));
    }
    acutRelRb(head);
}

} // namespace cvdbproto
