#pragma once

class AcDbDatabase;

// Adds one entity of every kind the host database offers to the model space
// of db (and a block with an attribute definition for the block reference).
void buildSampleEntities(AcDbDatabase* db);
