// Move, move-and-rotate, rotate, mirror, N-copy and scale: the actions and
// their charts. Every transform goes through AcadDb::TransformEntities; all
// but the scaling and the single move leave their matrix as the drawing's
// repeat memory.
#include "engine/edit/EditCharts.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbText.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

// Each chart walks its states while the user picks, and the actions here turn the gathered points,
// ids and options of the shared InputData into a matrix, apply it and say which state comes next.
// The points an action leaves in the record matter as much as the transform, since moving and
// rotating go round again with them as base or reference. Charts for picked entities begin with a
// pick state, while their list counterparts expect the ids in the record already. Scaling goes its
// own way, entity by entity, because each may have a different old scale.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

// Passes the record's own id array rather than a copy, so whatever TransformEntities does to the
// array is what the action finds there afterwards. Without a current AcadDb nothing is
// transformed.
void TransformIds(InputData* input, AcGeMatrix3d& xform, int copy, int mirror) {
    if (AcadDb* db = TheAcadDb()) db->TransformEntities(input->m_ids, xform, copy, mirror);
}

// Ids that cannot be opened, such as those of erased entities, are passed over. Read access is
// enough, as highlighting does not change the stored entity.
void UnhighlightIds(const AcDbObjectIdArray& ids) {
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        ent->unhighlight();
        ent->close();
    }
}

} // namespace

// ---------------------------------------------------------------- mirror

ActionMirrorEntities::ActionMirrorEntities() : ActionSelEntity(L"LINE", 0, 0, 0, 0) {}

// The mirror line is picked into the same id list as the entities, so it stands last and is taken
// off before the rest is transformed. Every way out clears the points, and the ids of the entities
// stay in the record.
int ActionMirrorEntities::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState || input->m_ids->isEmpty()) {
        input->ClearPoints();
        return picked;
    }
    const AcDbObjectId lineId = input->m_ids->last();
    input->m_ids->removeLast();
    AcDbLine* line = nullptr;
    if (acdbOpenObject(line, lineId, AcDb::kForRead) != Acad::eOk) {
        input->ClearPoints();
        return kStayState;
    }
    const AcGePoint3d start = line->startPoint();
    const AcGeVector3d normal = edit::UcsNormal();
    // The end is brought into the plane through the start that is square to the UCS normal, so a
    // sloping line counts as it looks in plan: in the world UCS, (0,0,0) to (0,10,4) is taken as
    // running to (0,10,0).
    const AcGePoint3d end = edit::Project(line->endPoint(), start, normal);
    line->close();
    // A line of no length, or one along the UCS normal, spans no plane:
    // nothing is mirrored and nothing remembered.
    const AcGeVector3d along = end - start;
    // The test is a negated greater-than so that a length that is not a number ends here too; a
    // plain less-or-equal would let it through.
    if (!(along.length() > AcGeContext::gTol.equalPoint())) {
        input->ClearPoints();
        return kStayState;
    }
    AcGeMatrix3d xform;
    // The plane holds both the line and the UCS normal, so entities flip across the line and keep
    // their height. With a line along the world Y axis, (3,2,1) goes to (-3,2,1).
    xform.setToMirroring(AcGePlane(start, along, normal));
    if (!edit::IsFinite(xform)) {
        input->ClearPoints();
        return kStayState;
    }
    const int copy = edit::CopyFlagOf(input);
    // What lies on a locked layer is not mirrored, nor copied onto it, and
    // the user is told.
    if (copy == 0)
        ReportLockedLayerUnchanged(CountOnLockedLayers(*input->m_ids));
    else
        LeaveLockedForCopy(*input->m_ids);
    TransformIds(input, xform, copy, 1);
    edit::StoreRepeat(xform, copy, -1);
    input->ClearPoints();
    return picked;
}

// ---------------------------------------------------------------- move

int ActionMoveEntities::Perform(InputData* input) {
    // The single point is read as a displacement from the world origin, not as a place: (5,0,0)
    // moves the entities by 5 along X. With any other number of points nothing moves, but the
    // record is reset all the same.
    if (input->m_points->length() == 1) {
        AcGeMatrix3d xform = AcGeMatrix3d::translation((*input->m_points)[0] - AcGePoint3d::kOrigin);
        TransformIds(input, xform, 0, 0);
    }
    input->ResetAll();
    return kNextState;
}

// Expects base, target and a third point that shows the direction. On success one point is left,
// so going back one state asks for the next target with its base already known.
int ActionMoveRotEntities::Perform(InputData* input) {
    AcGePoint3dArray& points = *input->m_points;
    if (points.length() != 3) {
        input->ClearPoints();
        return kPreviousState;
    }
    const AcGePoint3d base = points[0];
    const AcGePoint3d target = points[1];
    const AcGeMatrix3d move = AcGeMatrix3d::translation(target - base);
    // The turn is the angle of the picked direction in the UCS, about its
    // normal: from its X axis, held to its axes with ORTHOMODE.
    const AcGeVector3d normal = edit::UcsNormal();
    const AcGeVector3d reference = edit::UcsXDir();
    AcGePoint3d turn = edit::Project(points[2], target, normal);
    // ORTHOMODE holds only a direction shown with the cursor; a typed angle arrives with option
    // 'w' and is taken exactly.
    if (input->m_option == '0' && edit::OrthoOn()) turn = edit::OrthoSnap(target, turn, reference);
    double angle = 0.0;
    if (input->m_option == 'w') {
        // The typed value goes into the rotation unconverted, thus in radians, and one that is not
        // finite counts as no turn. The option is put back to '0' because the record lives on into
        // the next round, where a leftover 'w' would repeat the typed angle instead of following
        // the cursor.
        angle = std::isfinite(input->m_optionValue) ? input->m_optionValue : 0.0;
        input->m_option = '0';
    } else {
        angle = edit::AngleAbout(reference, turn - target, normal);
    }
    // The right-hand matrix acts first: entities move to the target and then turn about it. With
    // base (0,0), target (10,0) and 90 degrees, the point (1,0) goes to (11,0) and ends at (10,1).
    // The other order would also turn the displacement.
    AcGeMatrix3d xform = AcGeMatrix3d::rotation(angle, normal, target) * move;
    if (!edit::IsFinite(xform)) {
        input->ClearPoints();
        return kPreviousState;
    }
    const int copy = edit::CopyFlagOf(input);
    // A copy adds nothing to a locked layer; the user is told once.
    if (copy != 0) LeaveLockedForCopy(*input->m_ids);
    TransformIds(input, xform, copy, 0);
    edit::StoreRepeat(xform, copy, 1);

    // Copies without copy mode keep coming from the first place; otherwise
    // the target is the next base point.
    if (copy != 0 && !edit::CopyModeOn())
        points.removeAt(1);
    else
        points.removeAt(0);
    // Two points are left here, the kept base and the turn point. Dropping the turn point leaves
    // just the base, so that the next target and turn bring the count to three again.
    points.removeLast();
    if (AcadDb* db = TheAcadDb()) db->SetWcsLastPoint(points[0]);
    return kPreviousState;
}

// ---------------------------------------------------------------- rotate

int ActionRotateEntities::Perform(InputData* input) {
    AcGePoint3dArray& points = *input->m_points;
    if (points.length() != 3) {
        input->ClearPoints();
        return kStayState;
    }
    const AcGePoint3d center = points[0];
    const AcGeVector3d normal = edit::UcsNormal();
    // Reference and target are both flattened into the UCS plane through the center, so the
    // heights of the picked points have no part in the angle.
    const AcGeVector3d reference = edit::Project(points[1], center, normal) - center;
    AcGePoint3d target = edit::Project(points[2], center, normal);
    if (input->m_option == '0' && edit::OrthoOn() && !reference.isZeroLength()) {
        // The dragged direction is held to the UCS axes as seen from the
        // reference direction.
        // A reference along an axis (within rounding) is that axis itself.
        double c = edit::AngleAbout(reference, edit::UcsXDir(), normal);
        // Quarter turns come off until the axis next after the reference is found. With the
        // reference at 30 degrees, c starts at 330 and ends at 60, and turning the reference by 60
        // gives the UCS Y axis. The 1e-9 takes off one more quarter when c is a hair under 90
        // degrees, so the axis stays on the reference.
        while (c >= kHalfPi - 1e-9)
            c -= kHalfPi;
        AcGeVector3d axis = reference;
        axis.rotateBy(c, normal);
        target = edit::OrthoSnap(center, target, axis);
    }
    double angle = 0.0;
    if (input->m_option == 'w') {
        angle = std::isfinite(input->m_optionValue) ? input->m_optionValue : 0.0;
        input->m_option = '0';
    } else {
        angle = edit::AngleAbout(reference, target - center, normal);
    }
    AcGeMatrix3d xform = AcGeMatrix3d::rotation(angle, normal, center);
    if (!edit::IsFinite(xform)) {
        input->ClearPoints();
        return kStayState;
    }
    const int copy = edit::CopyFlagOf(input);
    // A copy adds nothing to a locked layer; the user is told once.
    if (copy != 0) LeaveLockedForCopy(*input->m_ids);
    TransformIds(input, xform, copy, 0);
    edit::StoreRepeat(xform, copy, 1);

    AcGeVector3d turned = reference;
    turned.transformBy(xform);
    // The point is worked out from the turn really made, because the picked one lies elsewhere
    // when the angle was typed or held by ORTHOMODE. As the new reference it makes the next turn
    // start from the entities' present direction.
    points[2] = center + turned;
    // Moved entities, or copies that become the selection, turn on from
    // where they are; other copies keep turning from the first reference.
    if (copy == 0 || edit::CopyModeOn())
        points.removeAt(1);
    else
        points.removeLast();
    // Center and reference remain, so this state needs only one more target. After a turn of 30
    // degrees from a reference at 0, a cursor at 45 turns moved entities by 15 more, while
    // separate copies are again measured at 45 from the first reference.
    return kStayState;
}

// ---------------------------------------------------------------- N-copy

int ActionNCopyEntities::Perform(InputData* input) {
    // Needs base and target, then asks for angle and count on the command line; both must be
    // answered before anything is copied or remembered. The points are dropped whatever happens,
    // and the ids are left to the caller.
    if (input->m_points->length() == 2) {
        const AcGePoint3d base = (*input->m_points)[0];
        const AcGePoint3d target = (*input->m_points)[1];
        const AcGeMatrix3d move = AcGeMatrix3d::translation(target - base);
        double degrees = 0.0;
        const std::wstring anglePrompt = edit::Format(L"\n%ls [%f]: ", DrafterText(116).c_str(), degrees);
        // With no control bits set, a bare Enter, zero and negative numbers are all accepted.
        // Enter comes back as RTNONE and is taken as agreement with the value in brackets.
        acedInitGet(0, nullptr);
        int rc = acedGetReal(anglePrompt.c_str(), &degrees);
        // A cancelled or failed prompt makes no copy and keeps the memory.
        if (rc == RTNORM || rc == RTNONE) {
            const double angle = std::isfinite(degrees) ? degrees * kDegToRad : 0.0;
            // Each copy turns about the UCS normal through its target point.
            const AcGeMatrix3d step = AcGeMatrix3d::rotation(angle, edit::UcsNormal(), target) * move;
            int count = 1;
            const std::wstring countPrompt = edit::Format(L"\n%ls [%d]: ", DrafterText(117).c_str(), count);
            acedInitGet(0, nullptr);
            rc = acedGetInt(countPrompt.c_str(), &count);
            if ((rc == RTNORM || rc == RTNONE) && edit::IsFinite(step)) {
                // A negative count becomes 0: no copy is made, yet the step is still remembered,
                // with that count.
                if (count < 0) count = 0;
                {
                    // Copy k lies at the step applied k times, each made from
                    // the selected entities.
                    edit::CopyModeOff off;
                    // The row adds nothing to a locked layer.
                    LeaveLockedForCopy(*input->m_ids);
                    AcGeMatrix3d xform = step;
                    AcadDb* db = TheAcadDb();
                    for (int k = 0; k < count && db; ++k) {
                        // TransformEntities may write to the array it is given, so each pass gets
                        // a fresh one and the selection stays the source of every copy.
                        AcDbObjectIdArray ids = *input->m_ids;
                        db->TransformEntities(&ids, xform, 1, 0);
                        // The turn adds up along with the move. For base (0,0), target (10,0) and
                        // 90 degrees, the base point lands at (10,0), (10,10), (0,10) and with the
                        // fourth copy back at (0,0); with no angle the copies stand at 10, 20, 30
                        // and so on.
                        xform = xform * step;
                    }
                }
                // What is remembered is the single step with its count, not xform, which by now
                // lies one step beyond the last copy.
                edit::StoreRepeat(step, 1, count);
            }
        }
    }
    input->ClearPoints();
    return kNextState;
}

// For the chart that picks its own entities: the selection is released after the copies so that
// the next pick starts empty. The highlight has to go first, while the ids are still known.
int ActionNCopySingleEntity::Perform(InputData* input) {
    const int result = ActionNCopyEntities::Perform(input);
    UnhighlightIds(*input->m_ids);
    input->ClearIds();
    return result;
}

// ---------------------------------------------------------------- scale

int ActionScaleEntities::Perform(InputData* input) {
    if (input->m_points->length() != 1) return kStayState;
    const auto* record = dynamic_cast<const InputDataScale*>(input);
    // A record that is not an InputDataScale yields 0 and is turned away by the check that
    // follows.
    const double scale = record ? record->m_scaleValue : 0.0;
    // A drawing scale nothing can divide by changes nothing.
    if (!std::isfinite(scale) || scale <= 0.0) return kStayState;
    if (AskYesNo(143, 0) != 1) return kStayState;

    const AcGePoint3d base = (*input->m_points)[0];
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    const bool scaleText = vars && vars->GetScaleText(true) != 0;
    // A hatch boundary that was itself selected is scaled on its own turn; this set keeps it from
    // being scaled again through its hatch.
    const std::unordered_set<AcDbObjectId> listed(input->m_ids->begin(), input->m_ids->end());
    std::unordered_set<AcDbObjectId> boundaries;
    // Everything opened stays open until all are done: a boundary shared by
    // two hatches moves once.
    std::vector<AcDbEntity*> opened;
    int locked = 0;
    for (const AcDbObjectId& id : *input->m_ids) {
        AcDbEntity* ent = nullptr;
        // An id listed twice fails to open the second time, because the first open still holds it
        // for write, so it is not scaled twice.
        const Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
        locked += es == Acad::eOnLockedLayer ? 1 : 0;
        if (es != Acad::eOk) continue;
        opened.push_back(ent);
        CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
        double old = proto ? proto->GetEntityScale(ent) : 1.0;
        if (!std::isfinite(old) || old <= 0.0) old = 1.0;
        // The old scale has to be read before this overwrites it. The call stands ahead of the
        // text exit, so text that keeps its size still takes on the new scale.
        if (proto) proto->SetEntityScale(ent, scale);
        if (!scaleText && (AcDbText::cast(ent) || AcDbMText::cast(ent))) continue;
        // The size follows the ratio of old to new scale: an entity at scale 1 taken to 2 shrinks
        // to half, and one at 10 taken to 5 doubles. Entities with different old scales therefore
        // get different factors about the same base point.
        const AcGeMatrix3d xform = AcGeMatrix3d::scaling(old / scale, base);
        if (proto)
            proto->TransformEntity(ent, xform);
        else
            ent->transformBy(xform);
        auto* hatch = AcDbHatch::cast(ent);
        if (!hatch) continue;
        AcDbObjectIdArray assoc;
        hatch->getAssocObjIds(assoc);
        for (const AcDbObjectId& b : assoc) {
            if (listed.count(b) || !boundaries.insert(b).second) continue;
            AcDbEntity* boundary = nullptr;
            if (acdbOpenObject(boundary, b, AcDb::kForWrite) != Acad::eOk) continue;
            opened.push_back(boundary);
            // Only a hidden boundary follows its hatch, with the hatch's factor; a visible one
            // that was not selected keeps its size.
            if (boundary->visibility() != AcDb::kInvisible) continue;
            if (CorvaneEntityProtocols* bp = EngineProtocolsOf(boundary))
                bp->TransformEntity(boundary, xform);
            else
                boundary->transformBy(xform);
        }
    }
    for (AcDbEntity* ent : opened)
        ent->close();
    // What lies on a locked layer keeps its scale, and the user is told.
    ReportLockedLayerUnchanged(locked);
    // The drawing's scale is set once, after the entities are closed, and also when none of them
    // could be opened.
    if (CorvaneVars* write = edit::Vars(AcDb::kForWrite)) write->SetScale(scale, true);
    return kStayState;
}

// ---------------------------------------------------------------- charts

MoveEntChart::MoveEntChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Pick(new ActionSelEntity(kTransformFilter, 1, 1, 1, 0), 35)
                      .Jig(new Action, 36)
                      .Drag(new Action, 37)
                      .DragRot(new ActionMoveRotEntities, 41, new SamplerMoveRotEntities)
                      .List()) {
    HighlightsPicks();
}

// The three states supply the three points ActionMoveRotEntities checks for: base, target and
// turn. As that action steps back one state with one point left, the chart alternates between Drag
// and DragRot from then on.
MoveListChart::MoveListChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Jig(new Action, 36)
                      .Drag(new Action, 37)
                      .DragRot(new ActionMoveRotEntities, 41, new SamplerMoveRotEntities)
                      .List()) {}

// After copying, the group manager's editor group id is reset to null; a plain move leaves it
// alone. The body can still read m_input because the base class destructor runs only afterwards.
MoveListChart::~MoveListChart() {
    if (edit::CopyFlagOf(m_input) == 0) return;
    if (GroupManager* groups = TheGroupMgr(m_input->Document()))
        groups->SetEditorGroupDictId(AcDbObjectId::kNull);
}

// There is no state for a base point, so the single dragged point reaches ActionMoveEntities as a
// displacement from the origin.
MoveSingleEntChart::MoveSingleEntChart(InputDataTrans* input)
    : ChartAction(0, input, edit::States().Drag(new ActionMoveEntities, 37).List()) {}

RotateEntChart::RotateEntChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Pick(new ActionSelEntity(kTransformFilter, 1, 1, 1, 0), 38)
                      .Jig(new Action, 39)
                      .Jig(new Action, 40)
                      .DragRot(new ActionRotateEntities, 41, new SamplerRotateEntities)
                      .List()) {
    HighlightsPicks();
}

// Center and reference come from the two Jig states. ActionRotateEntities stays in DragRot and
// leaves two points behind, so neither is asked for again.
RotateListChart::RotateListChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Jig(new Action, 39)
                      .Jig(new Action, 40)
                      .DragRot(new ActionRotateEntities, 41, new SamplerRotateEntities)
                      .List()) {}

MirrorEntChart::MirrorEntChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Pick(new ActionSelEntity(kTransformFilter, 1, 1, 1, 0), 42)
                      .Pick(new ActionMirrorEntities, 43)
                      .List()) {
    HighlightsPicks();
}

// The entities must be in the record before the line is picked, since ActionMirrorEntities takes
// the last id as the line and mirrors those before it.
MirrorListChart::MirrorListChart(InputDataTrans* input)
    : ChartAction(1, input, edit::States().Pick(new ActionMirrorEntities, 43).List()) {}

NCopyChart::NCopyChart(InputDataTrans* input)
    : ChartAction(1, input,
                  edit::States()
                      .Pick(new ActionSelEntity(kTransformFilter, 1, 1, 1, 0), 113)
                      .Jig(new Action, 114)
                      .Jig(new ActionNCopySingleEntity, 115)
                      .List()) {
    HighlightsPicks();
}

// Uses the action that keeps the ids, because this chart has no pick state that could fill them
// again.
NCopyListChart::NCopyListChart(InputDataTrans* input)
    : ChartAction(1, input, edit::States().Jig(new Action, 114).Jig(new ActionNCopyEntities, 115).List()) {}

namespace {

// Called within the constructors' initializer lists, so the record holds the drawing's scale
// before ChartAction receives it. A null record is passed through, and without drawing variables
// the record keeps the scale it came with.
InputDataScale* WithDrawingScale(InputDataScale* input) {
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    if (input && vars) input->m_scaleValue = vars->GetScale(true);
    return input;
}

} // namespace

ScaleChart::ScaleChart(InputDataScale* input)
    : ChartAction(0, WithDrawingScale(input),
                  edit::States()
                      .Pick(new ActionSelEntity(kTransformFilter, 1, 1, 1, 0), 141)
                      .Jig(new ActionScaleEntities, 142)
                      .List()) {}

ScaleListChart::ScaleListChart(InputDataScale* input)
    : ChartAction(0, WithDrawingScale(input), edit::States().Jig(new ActionScaleEntities, 142).List()) {}
