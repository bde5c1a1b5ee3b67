// The dimension links of a group made a block reference, kept for that
// reference until it is made a group again (a part's edit passes them on to
// the part that replaces it). A link names the member it was on by its place
// in the group tree, not by where it lay: a part rebuilt at another size
// links the same line and end.
#pragma once

#include <unordered_map>
#include <vector>

#include "cvacaddb/GroupManager.h"
#include "db/AcDbObjectId.h"

class AcRxClass;

struct PartLink {
    AcDbObjectId dimension, entity;
    int kind = 0, index = 0;
    // The places of the child groups (in key order, the order the group
    // block is built in) from the group made a block down to the member's
    // group, then the member's place in that group (CvGroup::PlaceOfMember).
    std::vector<int> path;
    // The member's class: a place that now holds another kind of entity is
    // no longer that element.
    AcRxClass* type = nullptr;
};

struct GroupManager::PartLinkStore {
    // The links kept for each block reference a group became.
    std::unordered_map<AcDbObjectId, std::vector<PartLink>> byReference;
    // While a group block is built: its links and the place of the group
    // being built.
    std::vector<PartLink> building;
    std::vector<int> place;
    // The members' places of each block made of a group, in block order (its
    // entities that are no references), for the group made of it again.
    std::unordered_map<AcDbObjectId, std::vector<int>> placesByBlock;
};
