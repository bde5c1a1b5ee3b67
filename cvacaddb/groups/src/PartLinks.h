// The dimension links of a group made a block reference, kept for that
// reference until it is made a group again (a part's edit passes them on to
// the part that replaces it). A link names the member it was on by its place
// in the group tree, not by where it lay: a part rebuilt at another size
// links the same line and end. The links are a record of the reference
// (saved with the drawing), the places of a block's entities a record of the
// block.
#pragma once

#include <string>
#include <vector>

#include "cvacaddb/GroupManager.h"
#include "db/AcDbObjectId.h"

struct PartLink {
    AcDbObjectId dimension, entity;
    int kind = 0, index = 0;
    // The places of the child groups (in key order, the order the group
    // block is built in) from the group made a block down to the member's
    // group, then the member's place in that group (CvGroup::PlaceOfMember).
    std::vector<int> path;
    // The member's class name: a place that now holds another kind of
    // entity is no longer that element (but the line or arc of which PEDIT
    // made the member a polyline).
    std::wstring type;
};

struct GroupManager::PartLinkStore {
    // While a group block is built: its links and the place of the group
    // being built.
    std::vector<PartLink> building;
    std::vector<int> place;
};
