#pragma once

#include "db/AcDbEntity.h"

// The end marker after the sub-entities of a polyline or a block reference.
class AcDbSequenceEnd : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbSequenceEnd);
    AcDbSequenceEnd();
    ~AcDbSequenceEnd() override;
};
