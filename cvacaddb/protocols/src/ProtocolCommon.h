// What several entity protocols share: the display modes' colours and an
// entity's drawing scale.
#pragma once

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvXData.h"
#include "db/AcDbEntity.h"

// Colour 6 marks an entity; a stored pen above this offset belongs to a
// hidden entity.
inline constexpr int kMarkColor = 6;
inline constexpr int kHiddenOffset = 1000;

// The scale a dimension takes over from an entity it follows: the entity's
// own stored scale through its protocol, 0 (take none) for an entity drawn
// without one, such as a host LINE, whose default of 1 is no scale of its
// own and would undo the dimension's.
inline double FollowedScaleOf(AcDbEntity* entity) {
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity);
    resbuf* stored = nullptr;
    if (!proto || !GetXDataPairValue(entity, kCvAppName, kCvTagScale, stored)) return 0.0;
    acutRelRb(stored);
    return proto->GetEntityScale(entity);
}
