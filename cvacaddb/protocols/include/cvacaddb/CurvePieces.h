// What the pieces of a cut curve take over from the curve (break, divide,
// erase part): its extended data (the entity scale, the pen and the other
// records of the suite) and the links of the dimensions whose points lie on
// a piece, so that the pieces behave as the curve did.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"

class AcDbEntity;

// Gives `piece` the extended data of every application that `from` carries
// (a piece outside the drawing, or one open for write).
void CvKeepEntityData(const AcDbEntity* from, AcDbEntity* piece);

// Moves the dimension links of `from` (open) to its pieces (ids of closed
// entities in the drawing): a linked point goes to the piece on which it is
// a definition point; a link to the whole curve goes to the piece that
// holds both its points, else (a linear dimension) each point to its piece,
// else to the piece nearest the dimension. A point that is no piece's
// definition point loses its link, and the user is told how many; the
// dimension keeps its place.
void CvPassDimLinks(AcDbEntity* from, const AcDbObjectIdArray& pieces);
