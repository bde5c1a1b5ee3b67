#pragma once

#include "db/AcDbObjectId.h"

class AcDbDatabase;
class AcDbEntity;

// Appends ent to the block and closes it; a null id (and ent deleted) when
// the block does not open or refuses it.
AcDbObjectId appendToBlock(AcDbObjectId blockId, AcDbEntity* ent);

// Adds one entity of every kind the host database offers to the model space
// of db (and a block with an attribute definition for the block reference).
void buildSampleEntities(AcDbDatabase* db);
