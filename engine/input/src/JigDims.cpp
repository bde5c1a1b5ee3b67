/*
 * Builds and steers the dimensions a user sees while placing them: linear, chained, ordinate,
 * radial and angular. MakeEntity turns the points or picked entities of the shared input record
 * m_input into a new dimension, and FinishNewDimension gives it style, scale and text rule once
 * its normal is set. UpdatePreview then reopens that dimension through m_previewId and moves it to
 * the cursor, and Finish applies the last settings and may swap an aligned dimension for a rotated
 * one or back. Jig2PointDim1 stands apart: with a single point known it only draws lines. Objects
 * are opened for short spells, so the early returns have to close what they opened.
 */
#include "engine/input/JigDims.h"

#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "GetLogicalPointGeometry.h"
#include "JigGeometry.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcGi.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

using AcGe::kPi;
using AcGe::kTwoPi;

// Orthogonal projection on the UCS plane through UCSORG.
AcGePoint3d Projected(const AcGePoint3d& p) {
    // Without the AcadDb object there is no UCS plane to ask for, so the point comes back
    // unchanged.
    return DoesAcadDbExist() ? TheAcadDb()->GetOrthoProjectPoint(p) : p;
}

// Null when there is no AcadDb object. The readers in JigDim each answer that with a fallback of
// their own, so their callers need no null test.
CorvaneVars* Vars() {
    return DoesAcadDbExist() ? TheCorvaneVars(AcDb::kForRead) : nullptr;
}

void Alert(int number) {
    acedAlert(DrafterText(number).c_str());
}

// The first two ids of a record as lines open for read; false (nothing
// left open) when either is no line or does not open.
bool OpenLinePair(const AcDbObjectIdArray& ids, AcDbLine*& l1, AcDbLine*& l2) {
    // The caller must have checked that the array holds at least two ids, as both are read here
    // without a length test. On success the caller closes both lines.
    if (acdbOpenObject(l1, ids.at(0), AcDb::kForRead) != Acad::eOk) return false;
    if (acdbOpenObject(l2, ids.at(1), AcDb::kForRead) != Acad::eOk) {
        l1->close();
        return false;
    }
    return true;
}

// The preview dimension open for write, null when it does not open.
AcDbDimension* OpenPreview(AcDbObjectId id) {
    AcDbDimension* dim = nullptr;
    // The null id is tested first, so a jig whose preview does not exist yet simply gets null and
    // its update does nothing. A dimension returned from here is closed by the caller.
    if (id.isNull() || OpenDrawnForWrite(dim, id) != Acad::eOk) return nullptr;
    return dim;
}

// A new linear dimension of the asked kind (DimType 1 rotated, else
// aligned) with both extension lines, dimension line point and text.
AcDbDimension* NewLinearDim(bool rotated, const AcGePoint3d& x1, const AcGePoint3d& x2,
                            const AcGePoint3d& line, const AcGeVector3d& normal, double rotation) {
    // The rotation counts for the rotated kind only; an aligned dimension takes its direction from
    // its two extension points. The text starts on the dimension line point, and the caller owns
    // the object until it passes it on.
    AcDbDimension* dim = nullptr;
    if (rotated) {
        auto* r = new AcDbRotatedDimension();
        r->setXLine1Point(x1);
        r->setXLine2Point(x2);
        r->setDimLinePoint(line);
        r->setRotation(rotation);
        dim = r;
    } else {
        auto* a = new AcDbAlignedDimension();
        a->setXLine1Point(x1);
        a->setXLine2Point(x2);
        a->setDimLinePoint(line);
        dim = a;
    }
    dim->setNormal(normal);
    dim->setTextPosition(line);
    return dim;
}

// The record's points 0 and 1 replaced by (or set to) the two points.
void SetFirstPoints(InputData* input, const AcGePoint3d& a, const AcGePoint3d& b) {
    if (!input || !input->m_points) return;
    // Filled up with origins first so that both writes below hit existing elements. Points from
    // index 2 on are left as they are.
    while (input->m_points->length() < 2)
        input->m_points->append(AcGePoint3d::kOrigin);
    input->m_points->at(0) = a;
    input->m_points->at(1) = b;
}

} // namespace

// ---- JigDim ----------------------------------------------------------------

JigDim::JigDim(int minPoints, int maxEntities) : JigEntity(minPoints, maxEntities) {}

int JigDim::DimType() {
    CorvaneVars* vars = Vars();
    // Without settings the type is 0, which is not the rotated type 1, so NewLinearDim is then
    // asked for an aligned dimension.
    return vars ? static_cast<int>(vars->GetDimType(true)) : 0;
}

double JigDim::ScaleSetting() {
    CorvaneVars* vars = Vars();
    // The fallback 1.0 is positive, so FinishNewDimension still applies it; a scale of 0 would
    // make it skip the scale.
    return vars ? vars->GetScale(true) : 1.0;
}

bool JigDim::DimBow() {
    CorvaneVars* vars = Vars();
    return vars && vars->GetDimBow(true) != 0;
}

bool JigDim::DimConstExtLines() {
    CorvaneVars* vars = Vars();
    return vars && vars->GetDimConstExtLines(true) != 0;
}

double JigDim::UcsDimAngle() {
    // In radians, as it goes straight into cosines and into the rotation of rotated dimensions.
    return DoesAcadDbExist() ? TheAcadDb()->GetUcsDimAngle() : 0.0;
}

AcGePoint3d JigDim::ProjectedPoint(int i) const {
    // Does not test the record: the caller makes sure that m_input and m_points exist and that
    // point i is there.
    return Projected(m_input->m_points->at(i));
}

void JigDim::ApplyDimupt(AcDbDimension* dim) {
    // With DIMUPT on, the text stays where the user puts it; with it off, or with no drawing, the
    // dimension places its own text.
    AcDbDatabase* db = jiggeo::DrawingDb();
    if (db && db->dimupt())
        dim->useSetTextPosition();
    else
        dim->useDefaultTextPosition();
}

void JigDim::KeepTextAt(AcDbDimension* dim, const AcGePoint3d& point) {
    // While the dimension places its own text the point is ignored, so the previews can call this
    // on each move whichever rule is in force.
    if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(point);
}

// Gives a freshly built dimension everything but its geometry. The normal has to be set before the
// call, because the horizontal rotation is worked out from it. A styleKind of -1 is passed for all
// but radial dimensions, which pass 4. A scale of 0 or less means that none is set, and extra is
// 39 or 40 for chain dimensions and 0 otherwise.
void JigDim::FinishNewDimension(AcDbDimension* dim, int styleKind, TextMode text, double scale, int extra) {
    AcDbObjectId style;
    AcDbDimStyleTableRecord* rec = nullptr;
    if (DoesAcadDbExist() && TheAcadDb()->GetDimStyle(rec, styleKind) == Acad::eOk && rec) {
        style = rec->objectId();
        // GetDimStyle hands the record over open. Only its id is needed, so it is closed at once;
        // otherwise the style would stay locked for later writers.
        rec->close();
    } else if (AcDbDatabase* db = jiggeo::DrawingDb()) {
        // Second choice is the drawing's current dimension style. With neither source the id stays
        // null.
        style = db->dimstyle();
    }
    dim->setDimensionStyle(style);
    dim->setDatabaseDefaults();
    // Must follow setDatabaseDefaults, which sets the linetype to the drawing's current one and
    // would undo this.
    dim->setLinetype(L"CONTINUOUS", true);
    // Readable in the UCS it is made in (an ordinate's X axis, which it
    // measures along, is that UCS's X axis too).
    dim->setHorizontalRotation(jiggeo::UcsHorizontalRotation(dim->normal()));
    switch (text) {
    case TextMode::DimuptRule:
        ApplyDimupt(dim);
        break;
    case TextMode::Default:
        dim->useDefaultTextPosition();
        break;
    case TextMode::UserSet:
        dim->useSetTextPosition();
        break;
    }
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    // An entity without protocols keeps the style, linetype and text rule set so far; only the
    // scale and the settings below are passed over.
    if (!proto) return;
    if (scale > 0.0) proto->SetEntityScale(dim, scale);
    proto->ApplyCurrentDimSettings(dim);
    if (extra == 39) proto->ApplyContinuedDimStyle(dim, true);
    if (extra == 40) proto->ApplyRunningDimStyle(dim, true);
}

// Ends the jig on the placed dimension. The dimension type is read again here, because it may
// differ from the one in force when MakeEntity ran. An aligned preview then becomes a rotated
// dimension, or a rotated one an aligned one, on the same extension and dimension line points.
void JigDim::Finish() {
    AcDbDimension* dim = OpenPreview(m_previewId);
    if (!dim) return;
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim)) proto->ApplyCurrentDimSettings(dim);
    // A radial dimension keeps the text position the user gave it; JigEntityDim makes it with
    // TextMode::UserSet, and DIMUPT being off would throw that away.
    if (!AcDbRadialDimension::cast(dim)) ApplyDimupt(dim);

    const int type = DimType();
    AcDbDimension* replacement = nullptr;
    if (auto* aligned = AcDbAlignedDimension::cast(dim); aligned && type == CorvaneVars::kDimRotated) {
        // The aligned dimension has no rotation to pass on, so the new one takes the current UCS
        // dimension angle.
        replacement = NewLinearDim(true, aligned->xLine1Point(), aligned->xLine2Point(),
                                   aligned->dimLinePoint(), aligned->normal(), UcsDimAngle());
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim); rotated && type == CorvaneVars::kDimAligned) {
        replacement = NewLinearDim(false, rotated->xLine1Point(), rotated->xLine2Point(),
                                   rotated->dimLinePoint(), rotated->normal(), 0.0);
    }
    if (replacement) {
        replacement->setDatabaseDefaults(dim->database());
        replacement->setLinetype(L"CONTINUOUS", true);
        // NewLinearDim put the text on the dimension line. The old position and the old choice
        // between default and set text are carried over, so that a text placed by the user does
        // not jump.
        replacement->setTextPosition(dim->textPosition());
        if (dim->isUsingDefaultTextPosition())
            replacement->useDefaultTextPosition();
        else
            replacement->useSetTextPosition();
        replacement->setDimensionStyle(dim->dimensionStyle());
        replacement->setHorizontalRotation(dim->horizontalRotation());
        // Read before the handover, since the old dimension is deleted once that succeeds and
        // could no longer be asked.
        const AcDbObjectId oldPicture = dim->dimBlockId();
        // Success is reported as eObjectToBeDeleted, not eOk. With any other status the
        // replacement never entered the drawing and is deleted below.
        if (HandOver(dim, replacement) == Acad::eObjectToBeDeleted) {
            // The new object holds the id now; the old one is ours to free.
            // The new one pictures itself in a block of its own: the old
            // dimension's block goes with it.
            delete dim;
            dim = replacement;
            dim->close();
            SetPictureErased(oldPicture, true);
            return;
        }
        // Refused: the old dimension stays as it was.
        delete replacement;
    }
    dim->close();
}

Acad::ErrorStatus JigDim::HandOver(AcDbDimension* old, AcDbDimension* replacement) {
    // The two flags keep the old object's extended data and extension dictionary on the
    // replacement, which also takes over its id and handle. References to the dimension therefore
    // stay valid.
    return old->handOverTo(replacement, true, true);
}

// ---- Jig2PointDim1 -----------------------------------------------------------

Jig2PointDim1::Jig2PointDim1() : JigEntity(1, 0) {}

void Jig2PointDim1::UpdatePreview(const AcGePoint3d& cursor) {
    // There is no dimension to move yet. The cursor is only stored, and subWorldDraw builds the
    // lines from it.
    m_cursor = cursor;
}

Adesk::Boolean Jig2PointDim1::subWorldDraw(AcGiWorldDraw* mode) {
    if (!mode || !m_input || !m_input->m_points || m_input->m_points->isEmpty()) return true;
    const AcGePoint3d p = Projected(m_input->m_points->at(0));
    const AcGePoint3d c = Projected(m_cursor);
    // Any type but rotated previews as the straight line from the first point to the cursor, which
    // is the direction an aligned dimension would measure.
    if (JigDim::DimType() != CorvaneVars::kDimRotated) {
        const AcGePoint3d points[2] = {p, c};
        mode->geometry().polyline(2, points);
        return true;
    }
    // For a rotated dimension the preview is an angled path: first across the dimension direction,
    // then along it to the cursor. In the world UCS with angle 0, point (0,0) and cursor (3,4), v
    // has length 5 and theta is about 53.13 degrees, so s is 3 and the corner is (0,4). The path
    // runs (0,0), (0,4), (3,4), and its last leg shows the measured length 3.
    const double a = JigDim::UcsDimAngle();
    const AcGeVector3d v = c - p;
    double theta = jiggeo::UcsNormal().perpVector().angleTo(v);
    // angleTo gives only 0 to pi, so a cursor below the reference direction needs the angle
    // mirrored into pi to 2 pi. With cursor (3,-4) and a dimension angle of 90 degrees this makes
    // s equal to -4 rather than 4.
    if (v.y < 0.0) theta = kTwoPi - theta;
    const double s = v.length() * std::cos(a - theta);
    // The part along the dimension direction, a UCS displacement.
    const AcGeVector3d along =
        lpgeo::ToWcs(AcGePoint3d(s * std::cos(a), s * std::sin(a), 0.0)) - lpgeo::ToWcs(AcGePoint3d::kOrigin);
    const AcGePoint3d corner = c.isEqualTo(p) ? c : c - along;
    const AcGePoint3d points[3] = {p, corner, c};
    mode->geometry().polyline(3, points);
    return true;
}

// ---- Jig2PointDim2, JigContinueDim, JigNCDim ------------------------------------

Jig2PointDim2::Jig2PointDim2() : JigDim(2, 3) {}

AcDbEntity* Jig2PointDim2::MakeEntity() {
    if (!m_input || !m_input->m_points || m_input->m_points->length() < 2) return nullptr;
    // The dimension line starts on the second point, since the cursor has not been asked for its
    // place yet; UpdatePreview moves it from there.
    const AcGePoint3d p0 = ProjectedPoint(0), p1 = ProjectedPoint(1);
    AcDbDimension* dim =
        NewLinearDim(DimType() == CorvaneVars::kDimRotated, p0, p1, p1, jiggeo::UcsNormal(), UcsDimAngle());
    FinishNewDimension(dim, -1, TextMode::DimuptRule, ScaleSetting(), 0);
    return dim;
}

void Jig2PointDim2::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_input || !m_input->m_points || m_input->m_points->length() < 2) return;
    const AcGePoint3d c = Projected(ConstrainedCursor(cursor));
    AcDbDimension* dim = OpenPreview(m_previewId);
    if (!dim) return;
    if (auto* aligned = AcDbAlignedDimension::cast(dim)) {
        aligned->setDimLinePoint(c);
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
        rotated->setDimLinePoint(c);
        // The angle is read again on each move, so a change of it during the prompt shows at once.
        // If the type is no longer rotated the old angle stays, and Finish deals with the change
        // of kind.
        if (DimType() == CorvaneVars::kDimRotated) rotated->setRotation(UcsDimAngle());
    }
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim))
        proto->SetExtLineOrigins(dim, ProjectedPoint(0), ProjectedPoint(1), DimConstExtLines(), true);
    KeepTextAt(dim, c);
    dim->close();
}

// Builds the first dimension of a chain. It is a rotated one even when the type setting is
// aligned; the direction from point 0 to point 1 then becomes its fixed rotation. Points (0,0) and
// (3,3) in the world UCS give 45 degrees. With the rotated type the UCS dimension angle is used
// and the direction of the points plays no part.
AcDbEntity* Jig2PointDim2::MakeChainDim(int extra) {
    if (!m_input || !m_input->m_points || m_input->m_points->length() < 2) return nullptr;
    const AcGePoint3d p0 = ProjectedPoint(0), p1 = ProjectedPoint(1);
    const AcGeVector3d n = jiggeo::UcsNormal();
    // Two equal points give no direction: the chain then runs along the
    // UCS's X axis, as it does along the world's in the world.
    AcGeVector3d along = p1 - p0;
    if (along.isZeroLength()) {
        AcDbDatabase* db = jiggeo::DrawingDb();
        along = db ? db->ucsxdir() : AcGeVector3d::kXAxis;
    }
    const double rotation =
        DimType() == CorvaneVars::kDimRotated ? UcsDimAngle() : jiggeo::AngleAbout(along, n);
    AcDbDimension* dim = NewLinearDim(true, p0, p1, p1, n, rotation);
    FinishNewDimension(dim, -1, TextMode::Default, ScaleSetting(), extra);
    return dim;
}

// Used in place of JigDim::Finish, which would turn the rotated chain dimension into an aligned
// one under the aligned type and would apply DIMUPT to its default text.
void Jig2PointDim2::FinishChainDim() {
    AcDbDimension* dim = OpenPreview(m_previewId);
    if (!dim) return;
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim)) proto->ApplyCurrentDimSettings(dim);
    dim->close();
}

AcDbEntity* JigContinueDim::MakeEntity() {
    // The value 39 makes FinishNewDimension call ApplyContinuedDimStyle.
    return MakeChainDim(39);
}

void JigContinueDim::Finish() {
    FinishChainDim();
}

AcDbEntity* JigNCDim::MakeEntity() {
    // The value 40 makes FinishNewDimension call ApplyRunningDimStyle; the geometry is the same as
    // for JigContinueDim.
    return MakeChainDim(40);
}

void JigNCDim::Finish() {
    FinishChainDim();
}

// ---- JigOrdDim -------------------------------------------------------------------

JigOrdDim::JigOrdDim() : JigDim(1, 2) {}

bool JigOrdDim::IsOrthoGoverned() {
    return true;
}

bool JigOrdDim::MeasuresX(double along, double across) {
    // Off the diagonals: X when the leader runs more across than along,
    // that is for 45 < alpha < 135 and 225 < alpha < 315 degrees.
    const double tol = AcGeContext::gTol.equalPoint();
    // Only the sizes are compared, so a leader and its opposite measure the same axis. Along 3 and
    // across 4 give d = 1 and X; along 4 and across 3 give d = -1 and Y. On the diagonal the sign
    // of the product decides: -5 and 5 give X, 5 and 5 give Y.
    const double d = std::fabs(across) - std::fabs(along);
    if (std::fabs(d) > tol) return d > 0.0;
    // On a diagonal, within the point tolerance so that the rounding of a
    // point carried through a UCS does not choose: X at 135 and 315
    // degrees, Y at 45 and 225, and Y for no leader at all (whatever signs
    // the rounding left it).
    return std::fabs(along) > tol && along * across < 0.0;
}

AcDbEntity* JigOrdDim::MakeEntity() {
    if (!m_input || !m_input->m_points || m_input->m_points->isEmpty()) return nullptr;
    const AcGePoint3d p0 = ProjectedPoint(0);
    // The dimension lies in the UCS plane and measures along the UCS axes:
    // its horizontal rotation (set with the new dimension's settings) turns
    // the plane's reference direction onto the UCS X axis.
    const AcGeVector3d n = jiggeo::UcsNormal();
    // Origin, text, leader end and measured point all start on the picked point. The X axis chosen
    // here is only a start value, and it stays until the leader in UpdatePreview has a length.
    auto* dim = new AcDbOrdinateDimension();
    dim->setNormal(n);
    dim->setOrigin(p0);
    dim->setDefiningPoint(p0);
    dim->setTextPosition(p0);
    dim->setLeaderEndPoint(p0);
    dim->useXAxis();
    FinishNewDimension(dim, -1, TextMode::Default, ScaleSetting(), 0);
    return dim;
}

void JigOrdDim::UpdatePreview(const AcGePoint3d& cursor) {
    const AcGePoint3d c = ConstrainedCursor(cursor);
    AcDbDimension* opened = OpenPreview(m_previewId);
    if (!opened) return;
    auto* dim = AcDbOrdinateDimension::cast(opened);
    if (!dim) {
        // A preview of another kind is left unchanged, but it was opened for write and has to be
        // closed before leaving.
        opened->close();
        return;
    }
    const AcGeVector3d n = dim->normal();
    const AcGePoint3d d = dim->definingPoint();
    // The leader end is brought into the plane of the dimension itself, through its own defining
    // point, and not into whatever UCS is current by now.
    const AcGePoint3d leader = jiggeo::ProjectOnPlane(c, d, n);
    AcGeVector3d h = n.perpVector();
    // Turned back by the horizontal rotation (the same as 2 pi minus it,
    // without the rounding of 2 pi that would move the 45 degree border).
    h.rotateBy(-dim->horizontalRotation(), n);
    const AcGeVector3d v = leader - d;
    // The leader along h and across it (counter-clockwise about the normal).
    // A leader of no length (its end on the point, up to the rounding of a
    // turned UCS) has no direction: the datum stays as it was, so that the
    // same answers give the same datum in every UCS.
    if (!v.isZeroLength()) {
        // In the world UCS with the point at (0,0), a leader to (2,5) has 2 along and 5 across and
        // gives the X axis, while one to (5,2) gives the Y axis.
        if (MeasuresX(v.dotProduct(h), v.dotProduct(n.crossProduct(h))))
            dim->useXAxis();
        else
            dim->useYAxis();
    }
    dim->setLeaderEndPoint(leader);
    dim->close();
}

// ---- JigEntityDim ----------------------------------------------------------------

JigEntityDim::JigEntityDim() : JigDim(0, 2) {}

// Makes a dimension for one picked entity. An arc gets an angular dimension when DimBow is on and
// a radial one otherwise; a line gets a linear dimension between its ends, a circle one across its
// diameter. Other entities give null. The entity stays open for read until the end, because its
// scale is read late, so each early return closes it.
AcDbEntity* JigEntityDim::MakeEntity() {
    if (!m_input || !m_input->m_ids || !m_input->m_points || m_input->m_ids->isEmpty()) return nullptr;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, m_input->m_ids->at(0), AcDb::kForRead) != Acad::eOk) return nullptr;
    const AcGeVector3d n = jiggeo::UcsNormal();
    AcGePoint3d a1, a2, m;
    AcDbDimension* dim = nullptr;
    bool radial = false;
    if (auto* arc = AcDbArc::cast(ent)) {
        // The parallel test accepts the opposite normal too, so an arc drawn on the reverse side
        // of the UCS plane still passes.
        if (!arc->normal().isParallelTo(n)) {
            Alert(280);
            ent->close();
            return nullptr;
        }
        AcGePoint3d s, e;
        arc->getStartPoint(s);
        arc->getEndPoint(e);
        a1 = Projected(s);
        a2 = Projected(e);
        const AcGePoint3d c = Projected(arc->center());
        if (DimBow()) {
            auto* ang = new AcDb3PointAngularDimension();
            ang->setNormal(n);
            ang->setCenterPoint(c);
            ang->setXLine1Point(a1);
            ang->setXLine2Point(a2);
            ang->setArcPoint(a1);
            dim = ang;
        } else {
            auto* rad = new AcDbRadialDimension();
            rad->setNormal(n);
            rad->setCenter(c);
            rad->setChordPoint(a1);
            dim = rad;
            radial = true;
        }
    } else if (auto* line = AcDbLine::cast(ent)) {
        a1 = line->startPoint();
        a2 = line->endPoint();
        // The dimension line of a line starts through its midpoint: ends (0,0) and (10,0) give
        // (5,0).
        m = a1 + (a2 - a1) * 0.5;
    } else if (auto* circle = AcDbCircle::cast(ent)) {
        if (!circle->normal().isParallelTo(n)) {
            Alert(280);
            ent->close();
            return nullptr;
        }
        // A circle's parameter is its angle in radians, so 0 and pi are the two ends of one
        // diameter and their distance is the full diameter.
        circle->getPointAtParam(0.0, a1);
        circle->getPointAtParam(kPi, a2);
        m = circle->center();
    } else {
        ent->close();
        return nullptr;
    }
    // Still null here only for lines and circles. The arc branch has projected its own points
    // already.
    if (!dim) {
        a1 = Projected(a1);
        a2 = Projected(a2);
        m = Projected(m);
        dim = NewLinearDim(DimType() == CorvaneVars::kDimRotated, a1, a2, m, n, UcsDimAngle());
    }
    // UpdatePreview reads the extension line origins from the record, so the ends found here are
    // stored in it. In a record without points they become points 0 and 1.
    m_input->m_points->append(a1);
    m_input->m_points->append(a2);

    // The dimension takes the picked entity's scale.
    double scale = 0.0;
    // Stays 0 when the entity has no protocols, and FinishNewDimension then sets no scale.
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) scale = proto->GetEntityScale(ent);
    // The radial dimension gets user-set text because UpdatePreview carries its text along with
    // the cursor.
    FinishNewDimension(dim, radial ? 4 : -1, radial ? TextMode::UserSet : TextMode::DimuptRule, scale, 0);
    if (radial)
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim)) proto->SetDimTextMove(dim, 1);
    ent->close();
    return dim;
}

// Moves the dimension according to its kind, with the picked entity open for read beside it. The
// cursor is not projected up front: the angular and linear branches each bring it into the plane
// of their own dimension.
void JigEntityDim::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_input || !m_input->m_ids || !m_input->m_points || m_input->m_ids->isEmpty()) return;
    const AcGePoint3d c = ConstrainedCursor(cursor);
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, m_input->m_ids->at(0), AcDb::kForRead) != Acad::eOk) return;
    AcDbDimension* dim = OpenPreview(m_previewId);
    if (!dim) {
        ent->close();
        return;
    }
    CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
    auto* circle = AcDbCircle::cast(ent);
    if (auto* rad = AcDbRadialDimension::cast(dim)) {
        AcGePoint3d p = c;
        if (proto) proto->UpdateDimFromLinkedEntities(dim, p, ent, nullptr);
        // The text goes to c and not to p, so it follows the cursor whatever the update call does
        // with p.
        rad->setTextPosition(c);
    } else if (auto* ang = AcDb3PointAngularDimension::cast(dim)) {
        const AcGePoint3d p = jiggeo::ProjectOnPlane(c, ang->centerPoint(), ang->normal());
        ang->setArcPoint(p);
        KeepTextAt(ang, p);
    } else if (auto* aligned = AcDbAlignedDimension::cast(dim)) {
        // Around a circle an aligned dimension turns with the cursor: its ends are those of the
        // diameter square to the direction from centre to cursor. With centre (0,0), radius 5,
        // normal +Z and cursor (8,0), d is (5,0) and the ends are (0,-5) and (0,5), so it measures
        // 10 with its line through the cursor.
        if (circle) {
            const AcGePoint3d centre = circle->center();
            const AcGePoint3d onPlane = jiggeo::ProjectOnPlane(c, centre, circle->normal());
            // With the cursor on the centre there is no direction to normalise, so the ends keep
            // their last place.
            if (onPlane.distanceTo(centre) >= AcGeContext::gTol.equalPoint()) {
                AcGeVector3d d = (onPlane - centre).normal() * circle->radius();
                AcGeVector3d d1 = d, d2 = d;
                d1.rotateBy(-kPi / 2, circle->normal());
                d2.rotateBy(kPi / 2, circle->normal());
                const AcGePoint3d x1 =
                    jiggeo::ProjectOnPlane(centre + d1, aligned->xLine1Point(), aligned->normal());
                const AcGePoint3d x2 =
                    jiggeo::ProjectOnPlane(centre + d2, aligned->xLine1Point(), aligned->normal());
                aligned->setXLine1Point(x1);
                aligned->setXLine2Point(x2);
                // The record has to follow the turned ends, because SetExtLineOrigins below takes
                // them from there and would otherwise get the old ones.
                SetFirstPoints(m_input, x1, x2);
            }
        }
        const AcGePoint3d p = jiggeo::ProjectOnPlane(c, aligned->xLine1Point(), aligned->normal());
        aligned->setDimLinePoint(p);
        KeepTextAt(aligned, p);
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
        // Here the diameter lies along the dimension's rotation instead of following the cursor.
        // In the world UCS with radius 5 and rotation 0 the ends are 5 to the right and 5 to the
        // left of the centre, and the cursor only shifts the dimension line.
        if (circle) {
            AcGeVector3d d = circle->normal().perpVector() * circle->radius();
            d.rotateBy(rotated->rotation(), rotated->normal());
            const AcGePoint3d centre = circle->center();
            const AcGePoint3d x1 =
                jiggeo::ProjectOnPlane(centre + d, rotated->xLine1Point(), rotated->normal());
            const AcGePoint3d x2 =
                jiggeo::ProjectOnPlane(centre - d, rotated->xLine1Point(), rotated->normal());
            rotated->setXLine1Point(x1);
            rotated->setXLine2Point(x2);
            SetFirstPoints(m_input, x1, x2);
        }
        const AcGePoint3d p = jiggeo::ProjectOnPlane(c, rotated->xLine1Point(), rotated->normal());
        rotated->setDimLinePoint(p);
        rotated->setRotation(UcsDimAngle());
        KeepTextAt(rotated, p);
    }
    // Comes last, after the branches above have settled the dimension line and, for circles,
    // points 0 and 1. The length test guards both reads.
    if (proto && m_input->m_points->length() >= 2)
        proto->SetExtLineOrigins(dim, m_input->m_points->at(0), m_input->m_points->at(1), DimConstExtLines(),
                                 true);
    dim->close();
    ent->close();
}

// ---- Jig2LineAngDim --------------------------------------------------------------

Jig2LineAngDim::Jig2LineAngDim() : JigDim(0, 3) {}

AcDbEntity* Jig2LineAngDim::MakeEntity() {
    if (!m_input || !m_input->m_ids || m_input->m_ids->length() < 2) return nullptr;
    AcDbLine* l1 = nullptr;
    AcDbLine* l2 = nullptr;
    if (!OpenLinePair(*m_input->m_ids, l1, l2)) return nullptr;
    const AcGePoint3d s1 = Projected(l1->startPoint()), e1 = Projected(l1->endPoint());
    const AcGePoint3d s2 = Projected(l2->startPoint()), e2 = Projected(l2->endPoint());
    // Only the copied end points are needed from here on, so the lines are closed before the first
    // return that could skip it.
    l1->close();
    l2->close();
    // Parallel lines, in the same or in opposite directions, have no corner to measure an angle
    // at, so no dimension is made.
    if ((s1 - e1).isParallelTo(s2 - e2)) return nullptr;
    auto* dim = new AcDb2LineAngularDimension();
    dim->setNormal(jiggeo::UcsNormal());
    dim->setXLine1Start(s1);
    dim->setXLine1End(e1);
    dim->setXLine2Start(s2);
    dim->setXLine2End(e2);
    FinishNewDimension(dim, -1, TextMode::DimuptRule, 0.0, 0);
    return dim;
}

void Jig2LineAngDim::UpdatePreview(const AcGePoint3d& cursor) {
    const AcGePoint3d c = ConstrainedCursor(cursor);
    AcDbDimension* opened = OpenPreview(m_previewId);
    if (!opened) return;
    if (auto* dim = AcDb2LineAngularDimension::cast(opened)) {
        const AcGePoint3d p = jiggeo::ProjectOnPlane(c, dim->xLine1Start(), dim->normal());
        // The arc point sets the size of the arc and also which of the angles between the two
        // lines is measured, so the value can change as the cursor crosses a line.
        dim->setArcPoint(p);
        KeepTextAt(dim, p);
    }
    opened->close();
}

// ---- Jig3PointAngDim -------------------------------------------------------------

Jig3PointAngDim::Jig3PointAngDim() : JigDim(0, 3) {}

int Jig3PointAngDim::Start(InputData* input) {
    // One arc: the dimension becomes id 1; two lines: id 2. Set from the
    // record each time, as the jig serves arcs and line pairs alike.
    m_maxEntities = 3;
    if (input && input->m_ids && !input->m_ids->isEmpty()) {
        AcDbArc* arc = nullptr;
        // The typed open doubles as the test of kind: it fails for anything but an arc, and the
        // limit of 3 then stays. All this comes before the base Start, so that the limit is right
        // when that runs.
        if (acdbOpenObject(arc, input->m_ids->at(0), AcDb::kForRead) == Acad::eOk) {
            m_maxEntities = 2;
            arc->close();
        }
    }
    return JigDim::Start(input);
}

AcDbEntity* Jig3PointAngDim::MakeEntity() {
    if (!m_input || !m_input->m_ids) return nullptr;
    const AcGeVector3d n = jiggeo::UcsNormal();
    AcGePoint3d c, a1, a2;
    // One id means an arc, measured about its centre between its ends. Two ids mean two lines,
    // measured about their meeting point. Any other number gives null.
    if (m_input->m_ids->length() == 1) {
        AcDbArc* arc = nullptr;
        if (acdbOpenObject(arc, m_input->m_ids->at(0), AcDb::kForRead) != Acad::eOk) return nullptr;
        AcGePoint3d s, e;
        arc->getStartPoint(s);
        arc->getEndPoint(e);
        c = Projected(arc->center());
        a1 = Projected(s);
        a2 = Projected(e);
        arc->close();
        m_maxEntities = 2;
    } else if (m_input->m_ids->length() == 2) {
        AcDbLine* l1 = nullptr;
        AcDbLine* l2 = nullptr;
        if (!OpenLinePair(*m_input->m_ids, l1, l2)) return nullptr;
        AcGePoint3dArray meet;
        const AcGePlane plane = DoesAcadDbExist() ? TheAcadDb()->GetUcsPlane() : AcGePlane::kXYPlane;
        // Both lines count as endless here, so they need not touch. Parallel lines give no meeting
        // point, and without exactly one the jig makes nothing.
        l1->intersectWith(l2, AcDb::kExtendBoth, plane, meet);
        bool ok = meet.length() == 1;
        if (ok) {
            c = Projected(meet[0]);
            // Picks the end farther from the corner, so that the extension point does not fall on
            // the corner, where it would give no direction. For a line from (0,0) to (10,0) with
            // the corner at (2,0) the distances are 2 and 8, and (10,0) is taken. At equal
            // distances the start point wins.
            auto farther = [&c](const AcDbLine* l) {
                return l->endPoint().distanceTo(c) > l->startPoint().distanceTo(c) ? l->endPoint()
                                                                                   : l->startPoint();
            };
            a1 = Projected(farther(l1));
            a2 = Projected(farther(l2));
        }
        // Closed after the last use by the lambda and before the test of ok, so that neither way
        // out leaves a line open.
        l1->close();
        l2->close();
        if (!ok) return nullptr;
    } else {
        return nullptr;
    }
    auto* dim = new AcDb3PointAngularDimension();
    dim->setNormal(n);
    dim->setXLine1Point(a1);
    dim->setXLine2Point(a2);
    dim->setCenterPoint(c);
    // The arc starts through the first extension point, which gives it a radius until the cursor
    // moves it.
    dim->setArcPoint(a1);
    FinishNewDimension(dim, -1, TextMode::DimuptRule, 0.0, 0);
    return dim;
}

void Jig3PointAngDim::UpdatePreview(const AcGePoint3d& cursor) {
    const AcGePoint3d c = ConstrainedCursor(cursor);
    AcDbDimension* opened = OpenPreview(m_previewId);
    if (!opened) return;
    auto* dim = AcDb3PointAngularDimension::cast(opened);
    if (!dim) {
        opened->close();
        return;
    }
    AcGePoint3d p = jiggeo::ProjectOnPlane(c, dim->centerPoint(), dim->normal());
    dim->setArcPoint(p);
    KeepTextAt(dim, p);
    // Three ids are the two lines followed by the dimension itself. A record made from an arc
    // holds only two at this stage, so it skips the update from linked lines and just follows the
    // cursor.
    if (m_input && m_input->m_ids && m_input->m_ids->length() == 3) {
        AcDbEntity* l1 = nullptr;
        AcDbEntity* l2 = nullptr;
        if (acdbOpenObject(l1, m_input->m_ids->at(0), AcDb::kForRead) == Acad::eOk) {
            if (acdbOpenObject(l2, m_input->m_ids->at(1), AcDb::kForRead) == Acad::eOk) {
                if (CorvaneEntityProtocols* proto = EngineProtocolsOf(dim))
                    proto->UpdateDimFromLinkedEntities(dim, p, l1, l2);
                l2->close();
            }
            l1->close();
        }
    }
    dim->close();
}
