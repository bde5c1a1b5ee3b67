// Small conversions several group sources share: an object's handle as text
// and a WCS point in the current UCS.
#pragma once

#include <string>

#include "cvacaddb/CvHatchXData.h"
#include "db/AcDbObjectId.h"
#include "ed/aced.h"
#include "ge/AcGePoint3d.h"

inline std::wstring HandleText(AcDbObjectId id) {
    ACHAR text[kCvHandleTextLength + 1] = {};
    id.handle().getIntoAsciiBuffer(text, kCvHandleTextLength + 1);
    return text;
}

inline AcGePoint3d WcsToUcs(const AcGePoint3d& p) {
    ads_point in = {p.x, p.y, p.z};
    ads_point out = {p.x, p.y, p.z};
    acdbWcs2Ucs(in, out, false);
    return AcGePoint3d(out[0], out[1], out[2]);
}
