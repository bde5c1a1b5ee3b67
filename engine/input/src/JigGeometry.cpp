/*
 * Shared helpers that give the jigs their plane, new lines and entity properties. DrawingDb picks
 * the database the UCS X direction is read from, and UcsNormal supplies the normal that NewLine
 * sets on its lines. Without an AcadDb they fall back to the host's working database, the world Z
 * axis or the plane's own projection.
 */
#include "JigGeometry.h"

#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "ge/AcGePlane.h"

namespace jiggeo {

AcDbDatabase* DrawingDb() {
    if (DoesAcadDbExist())
        if (AcDbDatabase* db = TheAcadDb()->GetAcDbDatabase()) return db;
    return acdbHostApplicationServices()->workingDatabase();
}

// An entity not yet in a database takes the values of the working database; with neither, it stays
// unchanged.
void ApplyCurrentProperties(AcDbEntity* ent) {
    if (!ent) return;
    AcDbDatabase* db = ent->database();
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return;
    ent->setLayer(db->clayer(), true);
    ent->setLinetype(db->celtype(), true);
    ent->setColor(db->cecolor(), true);
    ent->setLineWeight(db->celweight(), true);
}

AcGeVector3d UcsNormal() {
    return DoesAcadDbExist() ? TheAcadDb()->GetUcsNormal() : AcGeVector3d::kZAxis;
}

// Measured about the normal from the UCS X direction to the normal's perpVector, so a = pi/2
// returns 3pi/2. Zero stays 0 instead of becoming a full turn, and a non-finite angle also gives
// 0.
double UcsHorizontalRotation(const AcGeVector3d& normal) {
    AcDbDatabase* db = DrawingDb();
    const AcGeVector3d x = db ? db->ucsxdir() : AcGeVector3d::kXAxis;
    const double a = normal.perpVector().angleTo(x, normal);
    return std::isfinite(a) && a > 0.0 ? AcGe::kTwoPi - a : 0.0;
}

AcDbLine* NewLine(const AcGePoint3d& start, const AcGePoint3d& end) {
    auto* line = new AcDbLine(start, end);
    line->setDatabaseDefaults();
    line->setNormal(UcsNormal());
    return line;
}

AcGePoint3d ProjectOnPlane(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal) {
    const AcGePlane plane(origin, normal);
    return DoesAcadDbExist() ? TheAcadDb()->GetOrthoProjectPoint(point, plane) : plane.closestPointTo(point);
}

double AngleAbout(const AcGeVector3d& v, const AcGeVector3d& normal) {
    return v.angleOnPlane(normal);
}

void AdjustLinetypeScale(AcDbEntity* ent) {
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->AdjustLinetypeScale(ent);
}

} // namespace jiggeo
