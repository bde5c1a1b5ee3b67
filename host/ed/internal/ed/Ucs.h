// The current UCS of the working drawing and conversions between it and
// the world coordinate system.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

namespace ed {

struct Ucs {
    AcGePoint3d origin;
    AcGeVector3d xdir{1, 0, 0};
    AcGeVector3d ydir{0, 1, 0};
    AcGeVector3d zdir() const { return xdir.crossProduct(ydir).normal(); }
    AcGePoint3d toWcs(const AcGePoint3d& p) const;
    AcGePoint3d toUcs(const AcGePoint3d& p) const;
    AcGeVector3d toWcs(const AcGeVector3d& v) const;
    AcGeVector3d toUcs(const AcGeVector3d& v) const;
    // The world axes through the world origin.
    bool isWorld() const;
    // An angle in the UCS XY plane as the rotation about the UCS Z axis that
    // an entity with that normal stores (measured from its own X axis).
    double ocsRotation(double ucsAngle) const;
    // The UCS's frame as a matrix: UCS coordinates to world coordinates, and back.
    AcGeMatrix3d toWcsMatrix() const;
    AcGeMatrix3d toUcsMatrix() const;
};

Ucs currentUcs();
// Makes `ucs` current in the working drawing (UCSORG/UCSXDIR/UCSYDIR, which
// the drawing keeps: WORLDUCS is read from them); it has no name then.
void setCurrentUcs(const Ucs& ucs);
// The entities of `db` written out as a new drawing in the current UCS's
// frame, as WBLOCK and the clipboard write them: the UCS becomes the new
// drawing's world and `ucsBase` (UCS coordinates) its base point.
Acad::ErrorStatus wblockInUcs(AcDbDatabase* db, const AcDbObjectIdArray& ids, const AcGePoint3d& ucsBase,
                              AcDbDatabase*& out);

// The named UCSs of the working drawing: records of its UCS table, so that
// they are saved, exported and undone with it. Names are found without
// regard to case.
std::vector<std::pair<std::wstring, Ucs>> namedUcsList();
bool findNamedUcs(const std::wstring& name, Ucs& out, AcDbObjectId* id = nullptr);
bool namedUcsExists(const std::wstring& name);
// Makes or changes the record of the name, which becomes the current UCS's
// name when `isCurrent`; false when the drawing refused it.
bool saveNamedUcs(const std::wstring& name, const Ucs& u, bool isCurrent = true);
// Erases the record of the name; false when there is none.
bool eraseNamedUcs(const std::wstring& name);
// The name the current UCS was last saved or restored as while it has not
// changed since (the drawing keeps it), "" for none.
std::wstring currentUcsName();

} // namespace ed
