// Drawings with groups that several benchmark programs build: lines appended
// to model space, a two-level group tree, and a work list of grouped lines.
#pragma once

#include "db/AcDbObjectId.h"

class GroupManager;

namespace benchhost {

// Appends n lines to the current drawing's model space (they reach the
// new-entities list); the ids of those appended.
AcDbObjectIdArray AppendLines(int n);

// A tree of n groups in the current drawing: top-level groups of up to 99
// children each, each group with ten lines of its own.
void BuildGroupTree(GroupManager* gm, int n);

// Puts the entities of the current drawing into top-level groups of `size`,
// one after the other, as the user makes them; false without groups.
bool GroupLines(const AcDbObjectIdArray& ids, int size);

// Closes every drawing and makes a new one of n lines in groups of `size`,
// all in the work list, grouping on; false when it could not be made.
bool GroupedWorkList(int n, int size);

} // namespace benchhost
