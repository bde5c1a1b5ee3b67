// Tagged pairs in an application's extended entity data:
//   (1001 app) [(1000 subGroup)] (1002 "{") (1070 tag)(value) ... (1002 "}")
// The suite keeps its drawing scale (tag 41), pen (62) and dimension link
// (42) this way under "CORVANEQ9Z4"; dimension-style overrides use the same
// routines with "ACAD" and the sub-group "DSTYLE". The chains come from
// drawings, so every scan stops at the end of the chain, at the next
// application and at a tag that has no value after it.
#pragma once

#include "db/AcDbObjectId.h"
#include "db/Adesk.h"
#include "db/resbuf.h"

class AcDbEntity;
class AcDbObject;

inline constexpr const ACHAR* kCvAppName = L"CORVANEQ9Z4";
inline constexpr int kCvTagScale = 41;
inline constexpr int kCvTagDimLink = 42;
inline constexpr int kCvTagPen = 62;

// The object's extended data cut down to the group of appName (its 1001
// item up to, not including, the next 1001 item); null when there is none.
// The name is compared exactly. The caller releases the chain (acutRelRb).
resbuf* GetAppXData(const AcDbObject* obj, const ACHAR* appName);

// 1 and a copy of the value item of the first pair with that tag (a new
// single resbuf, released by the caller with acutRelRb), else 0 and null.
int GetXDataPairValue(const AcDbObject* obj, const ACHAR* appName, int tag, resbuf*& value,
                      const ACHAR* subGroup = nullptr);

// Writes a pair list of two items (built with acutBuildList), replacing the
// pair with the same tag or adding it. The object must be open for write.
// The pair list is released in every case.
void SetXDataPair(AcDbObject* obj, resbuf* pair, const ACHAR* appName, const ACHAR* subGroup = nullptr);

// Removes the first pair with that tag (object open for write).
void RemoveXDataPair(AcDbObject* obj, int tag, const ACHAR* appName, const ACHAR* subGroup = nullptr);

// (1070 62)(1070 pen) under "CORVANEQ9Z4" (entity open for write).
void SetEntityPen(AcDbEntity* ent, int pen);

// The boundary of an old hatch block's "ACAD" data (the chain from its 1001
// item), as GetHatchBlockData reads it; handles are resolved by `resolve`.
// False, with both outputs untouched, for a chain that is no complete record.
bool CvReadHatchBlockRecord(const resbuf* chain, AcDbObjectIdArray& boundary, int& patternFlag,
                            bool (*resolve)(const wchar_t* handle, AcDbObjectId& id));
