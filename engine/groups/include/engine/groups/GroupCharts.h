// The group commands: the user works on the drawing's tree of named groups
// by picking. Assign entities to the actual group, change the actual group,
// step down, find, rename and dissolve groups; turn groups into group blocks
// and back, move a group's origin, edit its attributes and its variant part;
// give groups part references and balloons and edit part lists; change the
// draw order of whole groups; store a group as a symbol drawing. Each
// command is a chart of picking states; the group manager of the document
// does the work. RegisterGroupCharts puts the charts of ExeId 1000 into the
// request table; the services build the others.
#pragma once

#include "engine/core/ChartAction.h"
#include "engine/input/ActionSelEntity.h"

#include <cstdint>

// Puts the charts of ExeId 1000 of this family into the request table.
void RegisterGroupCharts();

// ---------------------------------------------------------------- the group tree
// The picked entities (anywhere in the tree) join the actual group.
class ActionAssignToGroup : public ActionSelEntity {
public:
    ActionAssignToGroup();
    int Perform(InputData* input) override;
};
// The picked entity's own group becomes the actual group; the chart ends.
class ActionChangeGroup : public ActionSelEntity {
public:
    ActionChangeGroup();
    int Perform(InputData* input) override;
};
// The group below the actual group that holds the pick becomes actual; the
// chart ends.
class ActionGroupDown : public ActionSelEntity {
public:
    ActionGroupDown();
    int Perform(InputData* input) override;
};
// The group editor is asked to show the picked group.
class ActionFindGroup : public ActionSelEntity {
public:
    ActionFindGroup();
    int Perform(InputData* input) override;
};
// Asks for a new name of the picked group.
class ActionGroupName : public ActionSelEntity {
public:
    ActionGroupName();
    int Perform(InputData* input) override;
};
// Asks whether to dissolve the picked group into the actual group.
class ActionExplodeGroup : public ActionSelEntity {
public:
    ActionExplodeGroup();
    int Perform(InputData* input) override;
};

class AssignToGroupChart : public ChartAction {
public:
    static constexpr int kSubId = 99;
    AssignToGroupChart();
};
class ChangeGroupChart : public ChartAction {
public:
    static constexpr int kSubId = 46;
    ChangeGroupChart();
};
class GroupDownChart : public ChartAction {
public:
    static constexpr int kSubId = 45;
    GroupDownChart();
};
class FindGroupChart : public ChartAction {
public:
    static constexpr int kSubId = 100;
    FindGroupChart();
};
class GroupNameChart : public ChartAction {
public:
    static constexpr int kSubId = 47;
    GroupNameChart();
};
class ExplodeGroupChart : public ChartAction {
public:
    static constexpr int kSubId = 17;
    ExplodeGroupChart();
};

// ---------------------------------------------------------------- group blocks, origin, attributes
// Asks whether to turn the picked block references into groups.
class ActionBlockRef2Group : public ActionSelEntity {
public:
    ActionBlockRef2Group();
    int Perform(InputData* input) override;
};
// Asks whether to turn the picked group into a group block.
class ActionGroup2BlockRef : public ActionSelEntity {
public:
    ActionGroup2BlockRef();
    int Perform(InputData* input) override;
};
// Edits the attributes of the picked group's block reference.
class ActionGroupAttrChange : public ActionSelEntity {
public:
    ActionGroupAttrChange();
    int Perform(InputData* input) override;
};
// Leaves the picked group as the last id and its origin as the last point.
class ActionGroupSetOrigin1 : public ActionSelEntity {
public:
    ActionGroupSetOrigin1();
    int Perform(InputData* input) override;
};
// Moves the origin of the record's last group to the record's last point.
class ActionGroupSetOrigin2 : public Action {
public:
    int Perform(InputData* input) override;
};
// Hands a placed variant part to the variant-parts plug-in's edit command.
class ActionEditKMDGroup : public ActionSelEntity {
public:
    ActionEditKMDGroup();
    int Perform(InputData* input) override;
};

// Built by the work-list service when the work list is empty.
class BlockRef2GroupChart : public ChartAction {
public:
    BlockRef2GroupChart();
};
class Group2BlockRefChart : public ChartAction {
public:
    Group2BlockRefChart();
};
class GroupAttrChangeChart : public ChartAction {
public:
    static constexpr int kSubId = 91;
    GroupAttrChangeChart();
};
class GroupSetOriginChart : public ChartAction {
public:
    static constexpr int kSubId = 92;
    GroupSetOriginChart();
};
// Built by the drawing-access service with a record that holds the group
// (last id) and its origin (last point); the chart owns the record.
class GroupSetOriginChart2 : public ChartAction {
public:
    explicit GroupSetOriginChart2(InputData* input);
};
class EditKMDGroupChart : public ChartAction {
public:
    static constexpr int kSubId = 101;
    EditKMDGroupChart();
};

// ---------------------------------------------------------------- part references
// A part reference for the picked group: a new one, or for the part of the
// record's first id when the record carries [reference, group] (code 1).
class ActionCreatePartRef : public ActionSelEntity {
public:
    ActionCreatePartRef();
    int Perform(InputData* input) override;
};
// Picks a group with a part reference; the record becomes [reference, group].
class ActionSelectGroupWithPartRef : public ActionSelEntity {
public:
    ActionSelectGroupWithPartRef();
    int Perform(InputData* input) override;
};
class ActionEditPartRef : public ActionSelEntity {
public:
    ActionEditPartRef();
    int Perform(InputData* input) override;
};
class ActionErasePartRef : public ActionSelEntity {
public:
    ActionErasePartRef();
    int Perform(InputData* input) override;
};
// Requests balloons for the picked group; the chart ends after it.
class ActionCreateBalloon : public ActionSelEntity {
public:
    ActionCreateBalloon();
    int Perform(InputData* input) override;
};
// Edits the picked part list or balloon (the chart's filter) at its pick point.
class ActionEditPartList : public ActionSelEntity {
public:
    // filter: "ACMPARTLIST" or "ACMBALLOON" (not owned).
    explicit ActionEditPartList(const wchar_t* filter);
    int Perform(InputData* input) override;
};

class CreatePartRefChart : public ChartAction {
public:
    static constexpr int kSubId = 104;
    CreatePartRefChart();
};
class CreatePartRefChart2 : public ChartAction {
public:
    static constexpr int kSubId = 107;
    CreatePartRefChart2();
};
class EditPartRefChart : public ChartAction {
public:
    static constexpr int kSubId = 105;
    EditPartRefChart();
};
class ErasePartRefChart : public ChartAction {
public:
    static constexpr int kSubId = 106;
    ErasePartRefChart();
};
// Built by the group service when no group is named and the work list is empty.
class CreateBalloonChart : public ChartAction {
public:
    CreateBalloonChart();
};
class EditPartListChart : public ChartAction {
public:
    static constexpr int kSubId = 108;
    EditPartListChart();
};
class EditBalloonChart : public ChartAction {
public:
    static constexpr int kSubId = 109;
    EditBalloonChart();
};

// ---------------------------------------------------------------- draw order
// Moves the first picked entity's group above (mode 0) or under (mode 1)
// the last picked entity's group, or the actual group's entities.
class ActionChangeDrawOrder : public ActionSelEntity {
public:
    explicit ActionChangeDrawOrder(std::int32_t mode);
    int Perform(InputData* input) override;

    std::int32_t m_orderMode = 0;
};

class BringToTopChart : public ChartAction {
public:
    static constexpr int kSubId = 72;
    BringToTopChart();
};
class SendToBackChart : public ChartAction {
public:
    static constexpr int kSubId = 74;
    SendToBackChart();
};
class BringAboveObjectChart : public ChartAction {
public:
    static constexpr int kSubId = 73;
    BringAboveObjectChart();
};
class SendUnderObjectChart : public ChartAction {
public:
    static constexpr int kSubId = 90;
    SendUnderObjectChart();
};

// ---------------------------------------------------------------- symbol store
// Picks the group to store; its id becomes the record's last id.
class ActionDWGSymStore1 : public ActionSelEntity {
public:
    ActionDWGSymStore1();
    int Perform(InputData* input) override;
};
// Asks for the file and writes the group with the base point.
class ActionDWGSymStore2 : public Action {
public:
    int Perform(InputData* input) override;
};
class DWGSymStoreChart : public ChartAction {
public:
    static constexpr int kSubId = 51;
    DWGSymStoreChart();
};
