// Coordinate markers: a small named block with a leader, a shoulder under a
// running number and the point's real-world coordinates in invisible
// attributes, which the renumbering services find by the block name prefix
// and the tags. Also the attribute helpers the labelled-point commands share.
#include <cmath>
#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/JigMarkers.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

AcDbDatabase* MarkerDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

// The format must take exactly one double, and the result with its terminator has to fit 64
// characters. "%15.6g" pads on the left, so 2500 comes out as eleven blanks and four digits.
std::wstring Formatted(const wchar_t* format, double value) {
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

// An entity without protocols reads as scale 0.0, which ActionCoordListFirstPoint then compares
// like a real scale.
double ScaleOf(AcDbEntity* ent) {
    CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
    return proto ? proto->GetEntityScale(ent) : 0.0;
}

void SetScaleOf(AcDbEntity* ent, double scale) {
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->SetEntityScale(ent, scale);
}

// Opens the entity itself and closes it again, so callers pass an id and need no open pointer; an
// entity that cannot be opened is left as it is.
void SetHighlight(const AcDbObjectId& id, bool on) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    if (on)
        ent->highlight();
    else
        ent->unhighlight();
    ent->close();
}

// A line of the marker's block: UCS normal, DIMCLRD, continuous, drawn at
// the coordinate scale; appended unregistered, deleted when that fails.
void AddBlockLine(AcDbBlockTableRecord* block, const AcGePoint3d& from, const AcGePoint3d& to, double scale) {
    auto* line = new AcDbLine(from, to);
    line->setNormal(construct::UcsNormal());
    // The defaults come before colour and linetype: they bring in the database's current settings
    // and would overwrite both if called later.
    line->setDatabaseDefaults(MarkerDb());
    line->setColor(MarkerDb()->dimclrd());
    line->setLinetype(L"CONTINUOUS");
    SetScaleOf(line, scale);
    AcDbObjectId id;
    // Appended, it is closed too.
    if (TheAcadDb()->FastAppendEntity(id, line, block, false) != Acad::eOk) delete line;
}

} // namespace

// ---------------------------------------------------------------- shared attribute steps

namespace {

// The UCS's X axis as a text's rotation in the UCS plane: the balloon's
// texts run along it, as texts placed in the UCS do.
double UcsXRotation() {
    AcDbDatabase* db = MarkerDb();
    if (!db) return 0.0;
    // Takes the world direction into the plane's own axes before measuring the angle, in radians.
    // With normal +Z and the UCS X axis along world Y, x is (0, 1, 0) and the result is pi/2.
    const AcGeVector3d x = AcGeMatrix3d::worldToPlane(construct::UcsNormal()) * db->ucsxdir();
    return std::atan2(x.y, x.x);
}

} // namespace

// The definition gets an empty default text. A marker's value goes onto its reference through
// AddAttribute under the same tag, because appending a reference creates no attributes from the
// definitions by itself.
void ActionPosNr::AddAttributeDefinition(const AcGePoint3d& position, const wchar_t* tag,
                                         const wchar_t* prompt, AcDbBlockTableRecord* block, bool visible) {
    auto* def = new AcDbAttributeDefinition(position, L"", tag, prompt, AcDbObjectId::kNull);
    def->setNormal(construct::UcsNormal());
    def->setRotation(UcsXRotation());
    def->setInvisible(!visible);
    def->setDatabaseDefaults(MarkerDb());
    def->setColor(MarkerDb()->dimclrt());
    AcDbObjectId id;
    // Appended, it is closed too.
    if (TheAcadDb()->FastAppendEntity(id, def, block, false) != Acad::eOk) delete def;
}

// The reference must be open for write. Once appended, the attribute belongs to it and is only
// closed here; after a failed append it is still ours and is deleted.
void ActionPosNr::AddAttribute(const AcGePoint3d& position, const wchar_t* value, const wchar_t* tag,
                               AcDbBlockReference* reference, bool visible) {
    auto* att = new AcDbAttribute(position, value, tag, AcDbObjectId::kNull);
    AcDbDatabase* db = MarkerDb();
    att->setNormal(construct::UcsNormal());
    att->setRotation(UcsXRotation());
    att->setInvisible(!visible);
    att->setHeight(db->dimtxt());
    att->setTextStyle(db->dimtxsty());
    att->setHorizontalMode(AcDb::kTextCenter);
    att->setVerticalMode(AcDb::kTextVertMid);
    // With centred and middle justification the alignment point places the text, not the position
    // given to the constructor.
    att->setAlignmentPoint(position);
    att->setDatabaseDefaults(db);
    att->setColor(db->dimclrt());
    if (reference->appendAttribute(att) != Acad::eOk) {
        delete att;
        return;
    }
    att->close();
}

ActionChangePosNr::ActionChangePosNr() : ActionSelEntity(L"INSERT", 0, 0, 0, 0) {}

int ActionChangePosNr::Perform(InputData* input) {
    const int r = ActionSelEntity::Perform(input);
    ads_name name = {0, 0};
    // The attribute dialog runs only for exactly one selected block. Its outcome is not looked at:
    // the chart follows the selection's result, and the ids are reset only after the command has
    // used them.
    if (r == kNextState && input->m_ids->length() == 1 &&
        acdbGetAdsName(name, input->m_ids->first()) == Acad::eOk)
        acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
    input->ResetAll();
    return r;
}

// ---------------------------------------------------------------- coordinate markers

int ActionCoordListFirstPoint::Perform(InputData* input) {
    AcDbDatabase* db = MarkerDb();
    // Only the axis directions are tested, so a shifted UCS origin passes. ActionCoordList relies
    // on this: it lays out the shoulder and measures the coordinates along world X and Y.
    if (!db || !db->ucsxdir().isEqualTo(AcGeVector3d::kXAxis, AcGeContext::gTol) ||
        !db->ucsydir().isEqualTo(AcGeVector3d::kYAxis, AcGeContext::gTol)) {
        construct::Alert(253);
        input->ResetAll();
        return kPreviousState;
    }
    // Without exactly one entity at the point there is no scale to compare, and the chart goes on.
    if (input->m_points->length() != 1 || input->m_ids->length() != 1) return kNextState;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) return kNextState;
    // Compared exactly, without a tolerance. On a match the id stays in the input, so that
    // ActionCoordList can read a circle's diameter from it.
    if (ScaleOf(ent) == TheCorvaneVars(AcDb::kForRead)->GetCoordScale(true)) {
        ent->highlight();
        ent->close();
        return kNextState;
    }
    construct::Alert(254);
    input->ResetAll();
    ent->close();
    return kPreviousState;
}

int ActionCoordList::Perform(InputData* input) {
    if (input->m_points->length() != 2) {
        input->ResetAll();
        return kNextState;
    }
    AcDbDatabase* db = MarkerDb();
    const AcGeVector3d normal = construct::UcsNormal();
    const AcGePoint3d p = input->m_points->first();
    // The label point is brought into the plane through p, so the leader stays flat when the
    // second pick lies at another height.
    const AcGePoint3d q = construct::Project(input->m_points->last(), p, normal);
    const int n = TheCorvaneVars(AcDb::kForWrite)->GetNextCoordNr(true);
    const double s = TheCorvaneVars(AcDb::kForRead)->GetCoordScale(true);
    AcadDb* adb = TheAcadDb();

    AcDbBlockTableRecord* block = nullptr;
    Acad::ErrorStatus es = Acad::eOk;
    // Only status 95 leads to another try with the next suffix, for number 7 CV_COORD7_0 and then
    // CV_COORD7_1; success or a different error ends the loop.
    for (int k = 0;; ++k) {
        wchar_t name[64];
        std::swprintf(name, 64, L"%ls%d_%d", L"CV_COORD", n, k);
        es = adb->CreateBlock(block, p, name);
        if (static_cast<int>(es) != 95) break;
    }
    if (es != Acad::eOk || !block) {
        input->ResetAll();
        return kNextState;
    }
    // The reactor is off while the block is filled and gets its former state back after the block
    // is closed; a return added in between would have to restore it too.
    const bool reactorWasOn = adb->SetDatabaseReactorOn(false);
    const double h = db->dimtxt();
    if ((q - p).length() >= AcGeContext::gTol.equalPoint()) AddBlockLine(block, p, q, s);
    // The shoulder points away from p. With h = 2, p.x = 10 and q.x = 4, w is -5: the line runs
    // from x = 4 to -1 and the text sits at x = 1.5, one text height above it. Equal x values go
    // right.
    const double w = p.x > q.x ? -2.5 * h : 2.5 * h;
    AddBlockLine(block, q, AcGePoint3d(q.x + w, q.y, q.z), s);
    const AcGePoint3d t = construct::Project(AcGePoint3d(q.x + w / 2, q.y + h, 0), p, normal);
    AddAttributeDefinition(t, L"CV_COORD1", DrafterText(249).c_str(), block, true);
    AddAttributeDefinition(t, L"CV_COORD2", DrafterText(250).c_str(), block, false);
    AddAttributeDefinition(t, L"CV_COORDXPOS", DrafterText(255).c_str(), block, false);
    AddAttributeDefinition(t, L"CV_COORDYPOS", DrafterText(256).c_str(), block, false);
    // The id is taken while the block is still open; the pointer must not be used after close.
    const AcDbObjectId blockId = block->objectId();
    block->close();
    adb->SetDatabaseReactorOn(reactorWasOn);

    auto* ref = new AcDbBlockReference;
    ref->setPosition(p);
    SetScaleOf(ref, s);
    AcDbObjectId refId;
    if (ref->setBlockTableRecord(blockId) != Acad::eOk || adb->AppendEntity(refId, ref, true) != Acad::eOk) {
        delete ref;
        input->ResetAll();
        return kNextState;
    }
    // The append closed it; the attributes go on through a fresh open.
    AcDbBlockReference* open = nullptr;
    if (acdbOpenObject(open, refId, AcDb::kForWrite) == Acad::eOk) {
        const AcGePoint3d origin = db->ucsorg();
        AddAttribute(t, std::to_wstring(n).c_str(), L"CV_COORD1", open, true);
        // Distance from the UCS origin times the coordinate scale: p.x = 150, origin.x = 100 and s
        // = 50 give 2500.
        AddAttribute(t, Formatted(L"%15.6g", (p.x - origin.x) * s).c_str(), L"CV_COORDXPOS", open, false);
        AddAttribute(t, Formatted(L"%15.6g", (p.y - origin.y) * s).c_str(), L"CV_COORDYPOS", open, false);
        // The text "0.000000" stands when no circle is centred on the point.
        std::wstring diameter = Formatted(L"%1f", 0.0);
        if (input->m_ids->length() == 1) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
                const double b = ScaleOf(ent);
                // A circle counts only when p is its centre, so a pick on its circumference keeps
                // the zero. Radius 5 at entity scale 10 gives 100.
                if (AcDbCircle* circle = AcDbCircle::cast(ent);
                    circle && circle->center().isEqualTo(p, AcGeContext::gTol))
                    diameter = Formatted(L"%15.6g", 2 * circle->radius() * b);
                ent->close();
                SetHighlight(input->m_ids->first(), false);
            }
        }
        AddAttribute(t, diameter.c_str(), L"CV_COORD2", open, false);
        open->close();
    }
    input->ResetAll();
    return kNextState;
}

// Both steps work on the same InputData: the point and entity kept by the first are what the
// second finds beside its own point.
CoordListChart::CoordListChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .DimJig(new ActionCoordListFirstPoint, nullptr, 247)
                      .Jig(new ActionCoordList, new JigCoord, 248)
                      .List()) {}

ChangeCoordNrChart::ChangeCoordNrChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionChangePosNr, 263).List()) {}
