// The running mass properties of the regions measured so far: one record for
// the process, filled by the mass-property commands, printed, placed as text
// and reset by the utilities service.
#pragma once

#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class MassPropRecord {
public:
    // The process's record, made with its initial values on first use.
    static MassPropRecord* Instance();
    // Drops the record (module unload, tests); the next Instance makes it anew.
    static void Destroy();

    // Back to the initial values: all zero, centroid at the origin, principal
    // axis the X axis, nothing pending.
    void Reset();

    double area = 0.0;
    double perimeter = 0.0;
    AcGePoint3d centroid{0.0, 0.0, 0.0}; // user coordinates
    double momentX = 0.0;
    double momentY = 0.0;
    double principalI = 0.0;
    double principalJ = 0.0;
    AcGeVector3d principalAxis{1.0, 0.0, 0.0}; // user coordinates
    bool markerPending = false;                // a centroid marker may be drawn
    bool axesPending = false;                  // principal centre axes may be drawn
};
