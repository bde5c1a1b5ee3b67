/*
 * Carries the common steps of the dimension actions: projecting picked points, opening entities to
 * link, settling a new dimension and building the state lists of the charts. A new dimension goes
 * through SettleNewDimension while it is still outside the database, and through FinishDimension
 * and AttachLinks once it has an object id. Settings and projections come from the current
 * document, with a plain fallback where there is none. A chart chains calls on a States object,
 * and their order becomes the order in which its states are listed.
 */
#include "DimShared.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/ChartAction.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/GetPoint.h"
#include "engine/input/JigGeometry.h"
#include "engine/input/JigEntity.h"
#include "engine/input/Sampler.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace dimension {

AcGePoint3d ProjectToUcs(const AcGePoint3d& point) {
    return DoesAcadDbExist() ? TheAcadDb()->GetOrthoProjectPoint(point) : point;
}

// Without a document the result is the foot of the perpendicular: (1, 2, 5) on the XY plane
// through the origin gives (1, 2, 0).
AcGePoint3d ProjectOnPlane(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal) {
    const AcGePlane plane(origin, normal);
    return DoesAcadDbExist() ? TheAcadDb()->GetOrthoProjectPoint(point, plane) : plane.closestPointTo(point);
}

CorvaneEntityProtocols* Protocols(AcDbEntity* ent) {
    return EngineProtocolsOf(ent);
}

void Alert(int number) {
    acedAlert(DrafterText(number).c_str());
}

// The dimension must already be in the database, because it is registered by its object id.
void FinishDimension(AcDbDimension* dim) {
    if (CorvaneEntityProtocols* proto = Protocols(dim)) proto->ApplyDimTextMode(dim);
    if (DoesAcadDbExist()) TheAcadDb()->RegisterCreatedEntity(dim->objectId());
}

Acad::ErrorStatus OpenToLink(AcDbEntity*& entity, AcDbObjectId id) {
    entity = nullptr;
    if (id.isNull()) return Acad::eNullObjectId;
    return OpenEntityPastLock(entity, id);
}

void AttachLinks(AcDbDimension* dim, AcDbObjectId first, AcDbObjectId second) {
    if (first.isNull() && second.isNull()) return;
    if (CorvaneEntityProtocols* proto = Protocols(dim)) proto->AttachDimEntReactor(dim, first, second);
}

// The factor 1 also applies when the document's variables cannot be opened, so callers can
// multiply by it unchecked.
double DrawingScale() {
    if (!DoesAcadDbExist()) return 1.0;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars ? vars->GetScale(true) : 1.0;
}

// The caller sets the normal first, since the horizontal rotation is computed from it.
void SettleNewDimension(AcDbDimension* dim) {
    AcDbObjectId style;
    AcDbDimStyleTableRecord* rec = nullptr;
    // The record comes back open; only its id is needed, so it is closed at once. The working
    // database's style serves when the document yields none.
    if (DoesAcadDbExist() && TheAcadDb()->GetDimStyle(rec, -1) == Acad::eOk && rec) {
        style = rec->objectId();
        rec->close();
    } else if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) {
        style = db->dimstyle();
    }
    dim->setDimensionStyle(style);
    dim->setDatabaseDefaults();
    dim->setLinetype(L"CONTINUOUS", true);
    // Readable in the UCS it is made in; an ordinate keeps the X axis of its
    // set, which it measures along.
    if (!AcDbOrdinateDimension::cast(dim))
        dim->setHorizontalRotation(jiggeo::UcsHorizontalRotation(dim->normal()));
    if (CorvaneEntityProtocols* proto = Protocols(dim)) {
        proto->SetEntityScale(dim, DrawingScale());
        proto->ApplyDimTextMode(dim);
        proto->ApplyCurrentDimSettings(dim);
    }
}

// The comparison is strict: a gap of exactly the tolerance counts as two points.
bool Coincide(const AcGePoint3d& a, const AcGePoint3d& b) {
    return (a - b).length() < AcGeContext::gTol.equalPoint();
}

bool ConstExtLines() {
    if (!DoesAcadDbExist()) return false;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars && vars->GetDimConstExtLines(true) != 0;
}

namespace {
// The getters are given a jig in every state, so a state without a preview gets a plain one.
JigEntity* OrPlain(JigEntity* jig) {
    return jig ? jig : new JigEntity(0, 0);
}
const wchar_t* Prompt(int n) {
    return DrafterText(n).c_str();
}
} // namespace

States& States::Add(GetPointBase* getter, Action* action) {
    m_list.Append(new ChartState{getter, action});
    return *this;
}
States& States::DimPoint(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigDimPoint(OrPlain(jig), Prompt(prompt)), action);
}
States& States::Jig(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigPoint(OrPlain(jig), Prompt(prompt), 0), action);
}
States& States::Pick(Action* action, int prompt) {
    return Add(new GetEntities(new Sampler(0), Prompt(prompt)), action);
}

} // namespace dimension
