// CVLWCONVERT: gives the entities of the current drawing and the dimension
// styles "corvane" and "corvane$4" the lineweights that the configured pen
// table assigns to their colours.
#pragma once

class AcDbBlockTableRecord;

void CvLwConvertCommand();
// Converts the entities of one block, block references' definitions and
// attributes included; the number of entities and attributes changed.
int ConvertBlockLineWeights(AcDbBlockTableRecord* block);
