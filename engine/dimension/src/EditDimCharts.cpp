// Changing existing dimensions: the dragged dimension line or text placed,
// the text put home or asked anew, the arrows brought up to the current
// settings, the host's dimension override started on picked dimensions;
// and measuring the distance of two points as a dimension would.
#include "engine/dimension/DimensionCharts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "DimShared.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "engine/input/JigMoveDims.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"

namespace {

// Null means there is no drawing to ask; the callers then skip the ortho step or the arrow update,
// or measure with default factors.
AcDbDatabase* EditDrawingDb() {
    if (DoesAcadDbExist())
        if (AcDbDatabase* db = TheAcadDb()->GetAcDbDatabase()) return db;
    return nullptr;
}

// The id's dimension open for write, null when it does not open; one on a
// locked layer stays as it is, and the user is told.
AcDbDimension* OpenDimForWrite(AcDbObjectId id) {
    // The caller closes what it gets. Only the locked layer is reported; other failures, such as
    // an erased id, end silently with null.
    AcDbDimension* dim = nullptr;
    const Acad::ErrorStatus es = acdbOpenObject(dim, id, AcDb::kForWrite);
    if (es == Acad::eOnLockedLayer) ReportLockedLayerUnchanged(1);
    if (es != Acad::eOk) return nullptr;
    return dim;
}

} // namespace

namespace dimension {

std::wstring MeasureMessage(double value, int decimals) {
    // The drawing's DIMDEC comes from outside: only 0 to 8 places.
    const int places = std::clamp(decimals, 0, 8);
    // The clamp keeps the precision valid for the format: 12 becomes 8 and -1 becomes 0. A value
    // of 2.5 with 3 places reads 2.500.
    wchar_t number[64] = L"";
    std::swprintf(number, 64, L"%.*f", places, value);
    return DrafterText(177) + L"  " + number;
}

} // namespace dimension

// ---- the dragged parts -----------------------------------------------------------

int ActionMoveDimLine::Perform(InputData* input) {
    // Expects three points and one id: the start of the drag, the text's offset from the middle of
    // the dimension line stored as a point, and the new place. With any other input nothing is
    // changed, but the input is still cleared and the chart moves on.
    AcDbDimension* dim = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 1 &&
        (dim = OpenDimForWrite(input->m_ids->at(0))) != nullptr) {
        const AcGePoint3d before = input->m_points->at(0);
        const AcGeVector3d offset = input->m_points->at(1).asVector();
        // The picked point is brought into the dimension's own plane, which may differ from the
        // current UCS plane, so that neither line nor text leaves it.
        AcGePoint3d q = dimension::ProjectOnPlane(input->m_points->at(2), dim->textPosition(), dim->normal());
        AcDbDatabase* db = EditDrawingDb();
        // Ortho mode binds only ordinate dimensions here, and it yields to an option the user
        // typed. The start of the drag is the base from which the point is straightened.
        if (!jigdims::HasTypedOption(input) && db && db->orthomode() && AcDbOrdinateDimension::cast(dim))
            q = TheAcadDb()->GetOrthoPoint(before, q, jigdims::OrdinateHorizontal(dim));
        CorvaneEntityProtocols* proto = dimension::Protocols(dim);
        if (proto) {
            // The linked points are brought up to date before the line is placed, so the picked
            // position is applied to the current geometry and is set last.
            proto->UpdateDimFromLinkedEntities(dim, q, nullptr, nullptr);
            proto->SetDimLinePoint(dim, q);
            const int move = proto->GetDimTextMove(dim);
            // With text move 1 or 2, text placed by hand keeps its distance from the line: a new
            // line centre of (10, 5) and an offset of (0, 2) put it at (10, 7). The centre must
            // therefore be read after SetDimLinePoint. In the other cases, radial dimensions
            // included, hand-placed text goes to the picked point itself. Text in its default
            // position is left to the dimension.
            if ((move == 1 || move == 2) && !AcDbRadialDimension::cast(dim) &&
                !dim->isUsingDefaultTextPosition())
                dim->setTextPosition(proto->GetDimLineCenter(dim) + offset);
            else if (!dim->isUsingDefaultTextPosition())
                dim->setTextPosition(q);
        }
        dim->close();
    }
    input->ResetAll();
    return kNextState;
}

// Works on one point and one id. Unlike the move of the line, it sets no dimension line point of
// its own; it refreshes the dimension from its linked entities with the new point and then places
// the text.
int ActionMoveDimText::Perform(InputData* input) {
    AcDbDimension* dim = nullptr;
    if (input->m_points->length() == 1 && input->m_ids->length() == 1 &&
        (dim = OpenDimForWrite(input->m_ids->at(0))) != nullptr) {
        AcGePoint3d q = dimension::ProjectOnPlane(input->m_points->at(0), dim->textPosition(), dim->normal());
        if (CorvaneEntityProtocols* proto = dimension::Protocols(dim))
            proto->UpdateDimFromLinkedEntities(dim, q, nullptr, nullptr);
        // Asked after the refresh, so it is the state the dimension has by then that decides. Text
        // still in its default position is not pinned to the point.
        if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(q);
        dim->close();
    }
    input->ResetAll();
    return kNextState;
}

// ---- the text --------------------------------------------------------------------------

ActionSetDimTextHome::ActionSetDimTextHome() : ActionSelEntity(L"DIMENSION", 0, 0, 0, 0) {}

// The base action does the picking, and its code is returned unchanged, so a cancel or a repeated
// pick passes through. The input is cleared in either case, which leaves it empty for the next
// pick.
int ActionSetDimTextHome::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    if (code == kNextState && input->m_ids->length() == 1)
        if (AcDbDimension* dim = OpenDimForWrite(input->m_ids->at(0))) {
            CorvaneEntityProtocols* proto = dimension::Protocols(dim);
            // Radial dimensions are left as they are, and so is a dimension without protocols.
            if (!AcDbRadialDimension::cast(dim) && proto) {
                dim->useDefaultTextPosition();
                // A member of a continued chain keeps moving its text with a
                // leader, any other dimension moves it with the line.
                proto->SetDimTextMove(dim, proto->HasContDimChain(dim) ? 1 : 0);
                // No place was picked for the text, so the refresh is given the world origin as
                // its point.
                AcGePoint3d origin = AcGePoint3d::kOrigin;
                proto->UpdateDimFromLinkedEntities(dim, origin, nullptr, nullptr);
            }
            dim->close();
        }
    input->ResetAll();
    return code;
}

ActionSetDimText::ActionSetDimText() : ActionSelEntity(L"DIMENSION", 1, 0, 0, 0) {}

// Lets the text of one dimension be asked anew by turning the free text setting on for the length
// of a single ApplyDimTextMode call. The document's own setting is put back afterwards, so later
// dimensions are not affected.
int ActionSetDimText::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    if (code == kNextState && input->m_ids->length() == 1)
        if (AcDbDimension* dim = OpenDimForWrite(input->m_ids->at(0))) {
            CorvaneVars* vars = DoesAcadDbExist() ? TheCorvaneVars(AcDb::kForWrite) : nullptr;
            if (vars) {
                const Adesk::Int16 saved = vars->GetDimFreeText(false);
                vars->SetDimFreeText(1, true);
                if (CorvaneEntityProtocols* proto = dimension::Protocols(dim)) proto->ApplyDimTextMode(dim);
                // The variables are fetched again after the call instead of reusing the earlier
                // pointer, and the saved value is restored only if they open.
                if ((vars = TheCorvaneVars(AcDb::kForWrite)) != nullptr) vars->SetDimFreeText(saved, true);
            }
            // The highlight is taken off once the dimension is no longer open for write.
            if (dim->downgradeOpen() == Acad::eOk) dim->unhighlight();
            dim->close();
        }
    input->ResetAll();
    return code;
}

// ---- measuring -------------------------------------------------------------------------

int ActionMeasure::Perform(InputData* input) {
    // Needs both points and the id found under each, null for a free point. With anything less no
    // message appears, and the input is only cleared.
    if (input->m_ids->length() == 2 && input->m_points->length() == 2) {
        std::wstring message;
        // A distance between entities of different scales has no single factor to convert it, so
        // the alert text takes the place of a value.
        if (!Action2PointDim::HaveSameScale(input->m_ids->at(0), input->m_ids->at(1))) {
            message = DrafterText(81);
        } else {
            // Both points are projected first, so a difference in height above the UCS plane does
            // not add to the distance.
            const AcGePoint3d p0 = dimension::ProjectToUcs(input->m_points->at(0));
            const AcGePoint3d p1 = dimension::ProjectToUcs(input->m_points->at(1));
            double d = p0.distanceTo(p1);
            CorvaneVars* vars = DoesAcadDbExist() ? TheCorvaneVars(AcDb::kForRead) : nullptr;
            if (vars && vars->GetDimType(true) != 0) {
                // Only the share along the dimension angle.
                const AcGeVector3d n = TheAcadDb()->GetUcsNormal();
                // The plane through p0 holds both the normal and the measuring direction u, so the
                // closest point to p1 keeps only the share along u. With the normal along Z and u
                // along X, (0, 0, 0) and (3, 4, 0) give 3 instead of 5.
                AcGeVector3d u = n.perpVector();
                u.rotateBy(TheAcadDb()->GetUcsDimAngle(), n);
                d = p0.distanceTo(AcGePlane(p0, n, u).closestPointTo(p1));
            }
            AcDbDatabase* db = EditDrawingDb();
            // Drawing length times drawing scale times the linear factor: 5 at scale 10 and factor
            // 1 shows 50.00 with two places. Without a database the factor is 1 and two places are
            // used.
            const double value = d * dimension::DrawingScale() * (db ? db->dimlfac() : 1.0);
            message = dimension::MeasureMessage(value, db ? db->dimdec() : 2);
        }
        acedAlert(message.c_str());
    }
    input->ResetAll();
    return kNextState;
}

// ---- arrows and overrides ---------------------------------------------------------

ActionUpdateDimArrow::ActionUpdateDimArrow() : ActionSelEntity(L"DIMENSION", 0, 0, 0, 1) {}

// Copies the arrow settings now current in the drawing onto one picked dimension as overrides of
// its own; its dimension style is not changed.
int ActionUpdateDimArrow::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    AcDbDatabase* db = EditDrawingDb();
    if (code == kNextState && db && input->m_ids->length() == 1 && input->m_points->length() == 1)
        if (AcDbDimension* dim = OpenDimForWrite(input->m_ids->at(0))) {
            AcDbDimStyleTableRecord* current = nullptr;
            // The call hands over a new record outside the database, so it is deleted below and
            // not closed. Deleting it is harmless when it stayed null.
            if (db->getDimstyleData(current) == Acad::eOk && current) {
                // Set first, because it decides which blocks count: two separate arrow blocks when
                // on, one common block when off. Blocks are written only where they differ.
                dim->setDimsah(current->dimsah());
                if (dim->dimsah()) {
                    if (dim->dimblk1() != current->dimblk1()) dim->setDimblk1(current->dimblk1());
                    if (dim->dimblk2() != current->dimblk2()) dim->setDimblk2(current->dimblk2());
                } else if (dim->dimblk() != current->dimblk()) {
                    dim->setDimblk(current->dimblk());
                }
            }
            delete current;
            dim->close();
        }
    input->ResetAll();
    return code;
}

ActionDimOverride::ActionDimOverride() : ActionSelEntity(L"DIMENSION", 1, 1, 0, 0) {}

// Gathers the picked dimensions into a host selection set, makes it the current selection and
// starts the host command on it. Only when all of that succeeds does the chart abort to leave the
// field to the command; otherwise the code of the pick is returned.
int ActionDimOverride::Perform(InputData* input) {
    int code = ActionSelEntity::Perform(input);
    if (code == kNextState && !input->m_ids->isEmpty()) {
        ads_name set = {0, 0};
        bool made = false;
        for (int i = 0; i < input->m_ids->length(); ++i) {
            ads_name ename = {0, 0};
            if (acdbGetAdsName(ename, input->m_ids->at(i)) != Acad::eOk) continue;
            // The first successful add gets a null set and so creates one; later adds extend it.
            // An id without a name is skipped: of three ids with the second failing, the set holds
            // two.
            if (acedSSAdd(ename, made ? set : nullptr, set) == RTNORM) made = true;
        }
        Adesk::Int32 members = 0;
        if (made && acedSSLength(set, &members) == RTNORM && members > 0 &&
            acedSSSetFirst(set, set) == RTNORM && acedCommandS(RTSTR, L"_DIMOVERRIDE", RTNONE) == RTNORM)
            code = kAbortChart;
        // The host has only a limited number of selection sets open at a time, so a created one is
        // freed whether or not the command ran.
        if (made) acedSSFree(set);
    }
    input->ResetAll();
    return code;
}

// ---- charts ------------------------------------------------------------------------------

MoveDimLineChart::MoveDimLineChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelEntity(L"DIMENSION", 0, 0, 0, 0), 83)
                      .Jig(new ActionMoveDimLine, new JigMoveDimLine, 70)
                      .List()) {}

MoveDimTextChart::MoveDimTextChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelEntity(L"DIMENSION", 0, 0, 0, 0), 83)
                      .Jig(new ActionMoveDimText, new JigMoveDimText, 70)
                      .List()) {}

SetDimTextHomeChart::SetDimTextHomeChart()
    : ChartAction(1, new InputData, dimension::States().Pick(new ActionSetDimTextHome, 83).List()) {}

SetDimTextChart::SetDimTextChart()
    : ChartAction(1, new InputData, dimension::States().Pick(new ActionSetDimText, 83).List()) {}

// The first state only collects its point and the entity under it through the plain action; the
// second adds the other pair, and ActionMeasure then finds two of each.
MeasureChart::MeasureChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .DimPoint(new Action, nullptr, 175)
                      .DimPoint(new ActionMeasure, new Jig2PointDim1, 176)
                      .List()) {}

UpdateDimArrowChart::UpdateDimArrowChart()
    : ChartAction(1, new InputData, dimension::States().Pick(new ActionUpdateDimArrow, 83).List()) {}

DimOverrideChart::DimOverrideChart()
    : ChartAction(1, new InputData, dimension::States().Pick(new ActionDimOverride, 310).List()) {}
