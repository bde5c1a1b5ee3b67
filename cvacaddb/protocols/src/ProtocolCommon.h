// What several entity protocols share: the display modes' colours and an
// entity's drawing scale.
#pragma once

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "db/AcDbEntity.h"

// Colour 6 marks an entity; a stored pen above this offset belongs to a
// hidden entity.
inline constexpr int kMarkColor = 6;
inline constexpr int kHiddenOffset = 1000;

// The entity's scale through its protocol, 1 without one.
inline double ScaleOf(AcDbEntity* entity) {
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(entity);
    return proto ? proto->GetEntityScale(entity) : 1.0;
}
