#pragma once

#include <cstdint>

#include "db/AcadErrorStatus.h"
#include "db/Adesk.h"

class AcDbObjectId;

// Result buffers: the host's linked lists of typed values (extended entity
// data, xrecords, LISP arguments and the ads-level interface).

using ads_real = double;
using ads_point = ads_real[3];
using ads_name = std::int64_t[2];
using ads_matrix = ads_real[4][4];
using ads_pointp = ads_real*;
using ads_namep = std::int64_t*;

inline constexpr int X = 0;
inline constexpr int Y = 1;
inline constexpr int Z = 2;

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    ACHAR* rstring;
    std::int64_t rlname[2];
    std::int32_t rlong;
    std::int64_t mnLongPtr;
    std::int64_t rint64;
    ads_binary rbinary;
    unsigned char ihandle[8];
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

// Result codes of the ads-level functions.
inline constexpr int RTNONE = 5000;
inline constexpr int RTREAL = 5001;
inline constexpr int RTPOINT = 5002;
inline constexpr int RTSHORT = 5003;
inline constexpr int RTANG = 5004;
inline constexpr int RTSTR = 5005;
inline constexpr int RTENAME = 5006;
inline constexpr int RTPICKS = 5007;
inline constexpr int RTORINT = 5008;
inline constexpr int RT3DPOINT = 5009;
inline constexpr int RTLONG = 5010;
inline constexpr int RTVOID = 5014;
inline constexpr int RTLB = 5016;
inline constexpr int RTLE = 5017;
inline constexpr int RTDOTE = 5018;
inline constexpr int RTNIL = 5019;
inline constexpr int RTDXF0 = 5020;
inline constexpr int RTT = 5021;
inline constexpr int RTRESBUF = 5023;
inline constexpr int RTMODELESS = 5027;
inline constexpr int RTINT64 = 5031;

inline constexpr int RTNORM = 5100;
inline constexpr int RTERROR = -5001;
inline constexpr int RTCAN = -5002;
inline constexpr int RTREJ = -5003;
inline constexpr int RTFAIL = -5004;
inline constexpr int RTKWORD = -5005;
inline constexpr int RTINPUTTRUNCATED = -5008;

// Allocation: strings in a resbuf of a string type (RTSTR, group codes
// 1000-1009, 1-9 ...) are owned by it and freed by acutRelRb.
resbuf* acutNewRb(int type);
int acutRelRb(resbuf* rb);
// acutBuildList(type, value, type, value, ..., 0): RTSTR and string group codes
// take const ACHAR*, RTREAL/real codes double, RTSHORT/16-bit codes int,
// RTLONG/32-bit codes int (Adesk::Int32), RTPOINT/RT3DPOINT/point codes
// const ads_real*, RTENAME const ads_name (std::int64_t*), RTLB/RTLE/RTNIL/RTT/
// RTDOTE nothing. Returns null on an unknown type.
resbuf* acutBuildList(int rtype, ...);
// Deep copy of a chain.
resbuf* acutDupRb(const resbuf* rb);

// Entity names <-> object ids.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name objName);
Acad::ErrorStatus acdbGetAdsName(ads_name& objName, AcDbObjectId objId);
// Handle text (hexadecimal) of the working database -> entity name. RTNORM or RTERROR.
int acdbHandEnt(const ACHAR* handle, ads_name entres);
// Registers an application name in the working database's RegApp table:
// RTNORM when added, RTERROR when it was there already or cannot be added.
int acdbRegApp(const ACHAR* appname);
// Entity name helpers.
inline void ads_name_set(const ads_name from, ads_name to) {
    to[0] = from[0];
    to[1] = from[1];
}
inline void ads_name_clear(ads_name n) {
    n[0] = 0;
    n[1] = 0;
}
inline bool ads_name_nil(const ads_name n) {
    return n[0] == 0 && n[1] == 0;
}
inline bool ads_name_equal(const ads_name a, const ads_name b) {
    return a[0] == b[0] && a[1] == b[1];
}
