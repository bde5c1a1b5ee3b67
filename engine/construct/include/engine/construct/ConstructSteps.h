// Steps that every construction command shares: finishing the entity that a
// jig appended, the centre marks after circles and ellipses, the unit
// factor of typed lengths, and the building of a chart's state list.
#pragma once

#include "engine/core/ChartAction.h"
#include "common/ISList.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbCurve;
class AcDbEntity;
class GetPointBase;
class JigEntity;

namespace construct {

// Current colour (sub-entities included), the protocol's new-entity set-up,
// registration as created, then close.
void FinishJigEntity(AcDbEntity* ent);

// The centre axes (as CreateAxisMode says) and the centre marker (as
// CreateMarkerMode says) of a circle or ellipse about C with the normal N:
// the first axis runs along `first` with half-length r1 (plus the overhang
// percent), the second at right angles to it with half-length r2.
void CenterMarks(const AcGePoint3d& center, double r1, double r2, const AcGeVector3d& first,
                 const AcGeVector3d& normal);
// The circle form: r1 = r2 = radius, the first axis along the UCS X axis.
void CenterMarks(const AcGePoint3d& center, double radius, const AcGeVector3d& normal);
// The centre marker alone, when CreateMarkerMode asks for it.
void MarkerIfWanted(const AcGePoint3d& center, const AcGeVector3d& normal);

// Drawing scale times DIMLFAC: typed and shown lengths are drawing lengths
// times this. A product that is not finite and positive counts as 1, so a
// drawing carrying DIMLFAC 0 neither divides by zero nor refuses every length.
double LengthFactor();

// The UCS normal of the drawing.
AcGeVector3d UcsNormal();
// The normal of the line `id` (opened for read), or the UCS normal when it
// cannot be opened.
AcGeVector3d LineNormal(const AcDbObjectId& id);
// `point` projected perpendicularly on the plane through `origin` with
// `normal`.
AcGePoint3d Project(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal);

// The point of `curve` that the view shows under the pick point `pick`
// (world): `found` (the curve's point found in the UCS plane or in space)
// unless the view shows another point of the curve nearer to the pick, as a
// UCS standing steep or edge-on to the view does.
AcGePoint3d ShownAtPick(AcDbCurve* curve, const AcGePoint3d& pick, const AcGePoint3d& found);

// Alerts catalogue text n.
void Alert(int number);

// A world point in the current UCS, as host commands take points.
AcGePoint3d WcsToUcs(const AcGePoint3d& point);

// Asks "\n<text> <shown>: " for a real (no init flags, no keywords); the
// host's answer code, `answer` set only on RTNORM.
int AskReal(int text, double shown, double& answer, int initFlags = 0);

// The state list of a chart under construction: each state's action is made
// first, then its getter with the catalogue prompt.
class States {
public:
    States() = default;
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    // A GetJigPoint over `jig` (a plain JigEntity when null) with prompt n.
    States& Jig(Action* action, JigEntity* jig, int prompt);
    // GetJigDimPoint over `jig` (a plain JigEntity when null).
    States& DimJig(Action* action, JigEntity* jig, int prompt);
    // The same with the TM flag: GetJigPointTM.
    States& JigTM(Action* action, JigEntity* jig, int prompt);
    // GetJigCirclePoint / GetJigEllipsePoint over the jig.
    States& JigCircle(Action* action, JigEntity* jig, int prompt);
    States& JigEllipse(Action* action, JigEntity* jig, int prompt);
    // GetEntities or GetPoint with a plain sampler.
    States& Pick(Action* action, int prompt);
    States& Point(Action* action, int prompt);
    ISList* List() { return &m_list; }

private:
    States& Add(GetPointBase* getter, Action* action);
    ISList m_list;
};

} // namespace construct
