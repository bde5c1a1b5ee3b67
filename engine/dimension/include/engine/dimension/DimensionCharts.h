// The dimension commands, each a repeating chart of ExeId 1000: the jig of
// the last state appends the dimension while the user drags; the state's
// action finishes it from the picked points, links it to what it measures
// (reactors on the entities and on the dimension, so that the dimension
// passes refit it when the geometry changes) and registers it as created.
// RegisterDimensionCharts puts them into the request table. The shared
// pieces (projection, the new rotated dimension, the scale check and the
// link operations) serve the chain and ordinate commands as well.
#pragma once

#include "engine/core/ChartAction.h"
#include "engine/input/ActionSelEntity.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbLine;
class AcDbRotatedDimension;
class AcDb2LineAngularDimension;
class AcDb3PointAngularDimension;

// Puts every chart of this family into the request table by its SubId.
void RegisterDimensionCharts();

namespace dimension {
// Orthogonal projection on the UCS plane through the UCS origin.
AcGePoint3d ProjectToUcs(const AcGePoint3d& point);
// Orthogonal projection on the plane through `origin` with `normal`.
AcGePoint3d ProjectOnPlane(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal);
} // namespace dimension

// The two-point dimension's action and the shared operations of the linear
// dimensions.
class Action2PointDim : public Action {
public:
    // Three points (first, second, dimension line) and three ids (the
    // entities under the points or null, the dimension): the dimension
    // line, the extension line origins, the links; the record is reset.
    int Perform(InputData* input) override;

    // Links the entity at a characteristic point (start, end, centre,
    // middle) of it to the dimension's extension line `index`; the entity's
    // id when linked, else null.
    static AcDbObjectId LinkEntityAtPoint(AcDbObjectId entity, const AcGePoint3d& point, int index,
                                          AcDbObjectId dimension);
    // Whether both entities carry the same drawing scale (one that does not
    // open counts with the drawing's); exact equality, a NaN never equals.
    static bool HaveSameScale(AcDbObjectId first, AcDbObjectId second);
    // A new rotated dimension outside the database, with the style, the
    // default text position, the drawing scale and the current settings.
    static AcDbRotatedDimension* NewRotatedDim(const AcGePoint3d& first, const AcGePoint3d& second,
                                               const AcGePoint3d& dimLine, const AcGeVector3d& normal,
                                               double rotation);
};

// Between the second point and the dimension line: entities of different
// scales under the two points restart the chart (alert 81); the last point
// becomes the first point.
class Action2PointDimScale : public Action {
public:
    int Perform(InputData* input) override;
};

// The entity dimension's action: the dimension line (or arc point, or
// radius leader) at the third point; the entity is linked as a whole when
// both definition points lie on it.
class ActionEntityDim : public Action {
public:
    int Perform(InputData* input) override;
};

// The first pick of the three-point angle: an arc goes straight to the jig
// (state 2).
class ActionSelEntAngDim : public ActionSelEntity {
public:
    ActionSelEntAngDim();
    int Perform(InputData* input) override;
};

// The second line of an angle: lines without a single intersection in the
// UCS plane give alert 87 and restart.
class ActionSelEntAngDim2 : public ActionSelEntity {
public:
    ActionSelEntAngDim2();
    int Perform(InputData* input) override;
};

class Action2LineAngDim : public Action {
public:
    int Perform(InputData* input) override;
    // Links the line as a whole to extension line `index` (1 or 2) of the
    // dimension when it holds both ends of that extension line; the line's
    // id when linked, else null.
    static AcDbObjectId LinkLine(AcDbObjectId line, int index, AcDb2LineAngularDimension* dim);
};

class Action3PointAngDim : public Action {
public:
    int Perform(InputData* input) override;
    // Links the line at its end on an extension line point of the
    // dimension: index 1 for the first, else 2; the line's id when linked,
    // else null.
    static AcDbObjectId LinkLine(AcDbObjectId line, AcDb3PointAngularDimension* dim);

private:
    // The same on the line open for write.
    static AcDbObjectId LinkOpenLine(AcDbLine* line, AcDb3PointAngularDimension* dim);
};

class Create2PointDimChart : public ChartAction {
public:
    Create2PointDimChart();
};
class CreateEntityDimChart : public ChartAction {
public:
    CreateEntityDimChart();
};
class Create2LineAngDimChart : public ChartAction {
public:
    Create2LineAngDimChart();
};
class Create3PointAngDimChart : public ChartAction {
public:
    Create3PointAngDimChart();
};

// ---- chains: continued (each member from the previous one's end) and
// running (every member from one base point) --------------------------------

// The first member of a continued chain: finished and linked, a new chain
// reactor; the record keeps [second point] and [entity there, member].
class ActionContinueDim1 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};
// Each further member on the previous member's dimension line; the record
// keeps [new point] and [entity there, new member].
class ActionContinueDim2 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};
// The first member of a running chain; the record keeps [base point] and
// [entity there, member].
class ActionNCDim1 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};
// Each further member from the base point on the chain member's dimension
// line; the record keeps its base and member.
class ActionNCDim2 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};
// Picks a member of a running chain (or ordinate set) with links: the
// record becomes [its base point] and [the entity at the base, member];
// -2 and a reset when it has no chain or no links.
class ActionSelNCDim : public ActionSelEntity {
public:
    ActionSelNCDim();
    int Perform(InputData* input) override;
};
// Picks a dimension and, when it belongs to a running chain and the user
// agrees, takes it out of the chain.
class ActionRemoveNCDim : public ActionSelEntity {
public:
    ActionRemoveNCDim();
    int Perform(InputData* input) override;
};

class CreateContinueDimChart : public ChartAction {
public:
    CreateContinueDimChart();
};
class CreateNCDimChart : public ChartAction {
public:
    CreateNCDimChart();
};
class AddNCDimChart : public ChartAction {
public:
    AddNCDimChart();
};
class RemoveNCDimChart : public ChartAction {
public:
    RemoveNCDimChart();
};

// ---- ordinate dimensions from one origin, held as a running chain ------------

// The origin dimension: the leader end, the entity at the origin linked at
// both indexes, a new chain; the record keeps [origin] and [entity, it].
class ActionOrdDim1 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};
// Each further ordinate dimension, measured from the first member's origin
// with its leader end aligned; the record keeps its origin and member.
class ActionOrdDim2 : public Action2PointDim {
public:
    int Perform(InputData* input) override;
};

class CreateOrdDimChart : public ChartAction {
public:
    CreateOrdDimChart();
};
class AddOrdDimChart : public ChartAction {
public:
    AddOrdDimChart();
};

// ---- editing existing dimensions and measuring ----------------------------------

// Places the dragged dimension line: 3 points (the line point before the
// drag, the text offset from the line's centre, the new point), 1 id.
class ActionMoveDimLine : public Action {
public:
    int Perform(InputData* input) override;
};
// Places the dragged text: 1 point, 1 id.
class ActionMoveDimText : public Action {
public:
    int Perform(InputData* input) override;
};
// The picked dimension's text back to its default place.
class ActionSetDimTextHome : public ActionSelEntity {
public:
    ActionSetDimTextHome();
    int Perform(InputData* input) override;
};
// Asks the picked dimension's text as with free text on.
class ActionSetDimText : public ActionSelEntity {
public:
    ActionSetDimText();
    int Perform(InputData* input) override;
};
// Alerts the distance of two points (scaled as a dimension measures it).
class ActionMeasure : public Action {
public:
    int Perform(InputData* input) override;
};
// The picked dimension's arrow blocks from the current dimension settings.
class ActionUpdateDimArrow : public ActionSelEntity {
public:
    ActionUpdateDimArrow();
    int Perform(InputData* input) override;
};
// Hands the picked dimensions to the host's dimension override command as
// the pick-first set; -4 when the command was started.
class ActionDimOverride : public ActionSelEntity {
public:
    ActionDimOverride();
    int Perform(InputData* input) override;
};

class MoveDimLineChart : public ChartAction {
public:
    MoveDimLineChart();
};
class MoveDimTextChart : public ChartAction {
public:
    MoveDimTextChart();
};
class SetDimTextHomeChart : public ChartAction {
public:
    SetDimTextHomeChart();
};
class SetDimTextChart : public ChartAction {
public:
    SetDimTextChart();
};
class MeasureChart : public ChartAction {
public:
    MeasureChart();
};
class UpdateDimArrowChart : public ChartAction {
public:
    UpdateDimArrowChart();
};
// Reached through the work-list service, not by a SubId.
class DimOverrideChart : public ChartAction {
public:
    DimOverrideChart();
};
