#include "DaHatch.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcCmColor.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbHatch.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/aced.h"
#include "ge/AcGeMatrix3d.h"

#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr double kAngle45 = 0.7853981633974483;
constexpr double kAngle135 = 2.356194490192345;

// Pen 1's colour index and, when configured, its lineweight.
int PenOneColor(int& lineWeight, bool& haveWeight) {
    CvAcadDbConfig* config = TheConfigMgr();
    const int color = config ? config->GetPenColor(1) : 7;
    haveWeight = config && config->LookupLW(color, lineWeight) == 1;
    return color;
}

void AlertHatchFailed() {
    std::wstring text = DrafterText(275);
    text += L"\n";
    text += DrafterText(276);
    acedAlert(text.c_str());
}

bool IsHatchCommand(const ACHAR* name) {
    std::wstring n = name ? name : L"";
    for (wchar_t& c : n)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return n == L"-BHATCH" || n == L"BHATCH" || n == L"-HATCH" || n == L"HATCH";
}

} // namespace

// What the hatches that the host's hatch command makes after an interactive
// preset get, as those the suite makes itself: the drawing scale (with the
// type layer and linetype scale of a new entity) and, for the preset lines
// without the mechanical hatch layer, pen 1's colour, lineweight and
// linetype. The user's current colour, lineweight and linetype stay as they
// are: the hatches take them when the command ends, is cancelled or fails,
// outside the undo steps, so that U takes the hatch back as a whole and no
// later entity turns pen 1's. Should the queued command never come, the
// next command ends the wait.
class HatchPenRestore : public AcEditorReactor, public AcDbDatabaseReactor {
public:
    ~HatchPenRestore() override { Disarm(); }

    // The drawing scale only.
    void Arm(AcDbDatabase* db) {
        Disarm();
        m_db = db;
        m_pen = false;
        m_depth = 0;
        m_requestEnded = false;
        m_made.clear();
        acedEditor->addReactor(this);
        db->addReactor(this);
    }

    void Arm(AcDbDatabase* db, const AcCmColor& color, bool haveWeight, AcDb::LineWeight weight,
             AcDbObjectId linetype) {
        Arm(db);
        m_pen = true;
        m_color = color;
        m_haveWeight = haveWeight;
        m_weight = weight;
        m_linetype = linetype;
    }

    void commandWillStart(const ACHAR* name) override {
        if (!m_db) return;
        if (m_depth > 0) {
            ++m_depth;
        } else if (IsHatchCommand(name)) {
            m_depth = 1;
        } else if (m_requestEnded) {
            Disarm();
        }
    }
    void commandEnded(const ACHAR*) override { Ended(); }
    void commandCancelled(const ACHAR*) override { Ended(); }
    void commandFailed(const ACHAR*) override { Ended(); }

    void objectAppended(const AcDbDatabase* db, const AcDbObject* obj) override {
        if (db == m_db && m_depth > 0 && obj && AcDbHatch::cast(obj)) m_made.push_back(obj->objectId());
    }
    void goodbye(const AcDbDatabase* db) override {
        if (db == m_db) Disarm();
    }

private:
    void Ended() {
        if (!m_db) return;
        // The end of the request that queued the hatch command.
        if (m_depth == 0) {
            m_requestEnded = true;
            return;
        }
        if (--m_depth == 0) Apply();
    }

    void Apply() {
        AcDbDatabase* db = m_db;
        const std::vector<AcDbObjectId> made = m_made;
        const bool pen = m_pen;
        Disarm();
        if (!db) return;
        db->disableUndoRecording(true);
        for (const AcDbObjectId& id : made) {
            AcDbHatch* hatch = nullptr;
            if (acdbOpenObject(hatch, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (CorvaneEntityProtocols* protocols = EngineProtocolsOf(hatch)) protocols->InitNewEntity(hatch);
            if (pen) {
                hatch->setColor(m_color);
                if (m_haveWeight) hatch->setLineWeight(m_weight);
                if (!m_linetype.isNull()) hatch->setLinetype(m_linetype);
            }
            hatch->close();
        }
        db->disableUndoRecording(false);
    }

    void Disarm() {
        if (m_db) {
            acedEditor->removeReactor(this);
            m_db->removeReactor(this);
        }
        m_db = nullptr;
        m_made.clear();
    }

    AcDbDatabase* m_db = nullptr;
    bool m_pen = false;
    AcCmColor m_color;
    bool m_haveWeight = false;
    AcDb::LineWeight m_weight = AcDb::kLnWtByLayer;
    AcDbObjectId m_linetype;
    int m_depth = 0;
    bool m_requestEnded = false;
    std::vector<AcDbObjectId> m_made;
};

namespace {

// The interactive road: the host's settings for the preset, then its own
// boundary hatch command after this request.
int StartHostHatch(int preset, AcadDb* db, HatchPenRestore& restore) {
    if (AcDbDatabase* database = db->GetAcDbDatabase()) restore.Arm(database);
    if (preset == DaHatch::kCurrentPattern) {
        db->UseMechanicalHatchLayer();
    } else {
        SetTextVar(L"hpname", preset == DaHatch::kSolid ? L"_SOLID" : L"_U");
    }
    if (preset == DaHatch::kLines45 || preset == DaHatch::kLines135) {
        SetShortVar(L"hpdouble", 0);
        SetRealVar(L"hpang", preset == DaHatch::kLines45 ? kAngle45 : kAngle135);
        if (!db->UseMechanicalHatchLayer()) {
            AcDbDatabase* database = db->GetAcDbDatabase();
            int weight = 0;
            bool haveWeight = false;
            AcCmColor color;
            color.setColorIndex(static_cast<Adesk::UInt16>(PenOneColor(weight, haveWeight)));
            if (database) {
                AcDbObjectId continuous;
                db->CreateLinetype(L"CONTINUOUS", nullptr, continuous);
                restore.Arm(database, color, haveWeight, static_cast<AcDb::LineWeight>(weight), continuous);
            }
        }
    }
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"_-bhatch ", true, false, true);
    return 1;
}

// Layer, colour, linetype and lineweight of the preset's hatch.
void ApplyPenOne(AcDbHatch* hatch, AcadDb* db) {
    AcDbObjectId layer;
    db->GetMechanicalHatchLayer(layer);
    if (!layer.isNull()) {
        hatch->setLayer(layer);
        hatch->setLinetype(L"BYLAYER");
        hatch->setColorIndex(256);
        hatch->setLineWeight(AcDb::kLnWtByLayer);
        return;
    }
    int weight = 0;
    bool haveWeight = false;
    hatch->setColorIndex(static_cast<Adesk::UInt16>(PenOneColor(weight, haveWeight)));
    if (haveWeight) hatch->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    hatch->setLinetype(L"CONTINUOUS");
}

} // namespace

DaHatch::DaHatch() : DirectAction(nullptr), m_restore(std::make_unique<HatchPenRestore>()) {}

DaHatch::~DaHatch() = default;

int DaHatch::Execute(int code, const wchar_t*) {
    switch (code) {
    case kCurrentPattern:
    case kLines45:
    case kLines135:
    case kCurrentLines:
    case kSolid:
        return HatchWorkList(code);
    default:
        return kNoSuchCode;
    }
}

int DaHatch::HatchWorkList(int preset) {
    AcadDb* db = TheAcadDb();
    AcDbObjectIdArray* work = db ? db->GetWorkListEntities() : nullptr;
    if (!work) return 0;
    if (work->isEmpty()) return StartHostHatch(preset, db, *m_restore);

    auto* hatch = new AcDbHatch;
    hatch->setDatabaseDefaults(db->GetAcDbDatabase());
    const AcGeVector3d normal = db->GetUcsNormal();
    hatch->setNormal(normal);
    // In the plane of the boundaries: at the height of the first one in the
    // UCS's plane (0 where the UCS's origin lies in the world's plane).
    double elevation = 0.0;
    AcDbCurve* first = nullptr;
    if (acdbOpenObject(first, (*work)[0], AcDb::kForRead) == Acad::eOk) {
        AcGePoint3d start;
        if (first->getStartPoint(start) == Acad::eOk)
            elevation = (AcGeMatrix3d::worldToPlane(normal) * start).z;
        first->close();
    }
    hatch->setElevation(elevation);
    hatch->setAssociative(true);
    hatch->setHatchStyle(AcDbHatch::kNormal);
    switch (preset) {
    case kSolid:
        hatch->setPattern(AcDbHatch::kPreDefined, L"_SOLID");
        break;
    case kLines45:
    case kLines135:
        ApplyPenOne(hatch, db);
        hatch->setPatternAngle(preset == kLines45 ? kAngle45 : kAngle135);
        break;
    case kCurrentLines:
        hatch->setPatternAngle(RealVar(L"hpang", 0.0));
        hatch->setPatternDouble(ShortVar(L"hpdouble", 0) != 0);
        break;
    default: {
        AcDbObjectId layer;
        db->GetMechanicalHatchLayer(layer);
        if (!layer.isNull()) {
            hatch->setLayer(layer);
            hatch->setLinetype(L"BYLAYER");
            hatch->setColorIndex(256);
            hatch->setLineWeight(AcDb::kLnWtByLayer);
        }
        hatch->setPatternScale(RealVar(L"hpscale", 1.0));
        hatch->setPatternAngle(RealVar(L"hpang", 0.0));
        hatch->setPattern(AcDbHatch::kPreDefined, TextVar(L"hpname").c_str());
        break;
    }
    }
    if (preset == kLines45 || preset == kLines135 || preset == kCurrentLines) {
        hatch->setPatternSpace(RealVar(L"hpspace", 1.0));
        hatch->setPattern(AcDbHatch::kUserDefined, L"_U");
    }
    // The pattern lies in the UCS as the host's hatch command lays it: its
    // angle from the UCS's X axis, its origin at the UCS's origin.
    if (AcDbDatabase* database = db->GetAcDbDatabase()) {
        const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(normal);
        const AcGeVector3d x = toPlane * database->ucsxdir();
        if (preset != kSolid && std::hypot(x.x, x.y) > 1e-12)
            hatch->setPatternAngle(hatch->patternAngle() + std::atan2(x.y, x.x));
        const AcGePoint3d origin = toPlane * database->ucsorg();
        hatch->setOriginPoint(AcGePoint2d(origin.x, origin.y));
    }
    for (const AcDbObjectId& id : *work) {
        AcDbObjectIdArray loop;
        loop.append(id);
        hatch->appendLoop(AcDbHatch::kDefault, loop);
    }
    // A hatch that failed resumes nothing: the chart stays as the user left it.
    if (hatch->evaluateHatch() != Acad::eOk) {
        delete hatch;
        AlertHatchFailed();
        return 1;
    }
    if (CorvaneEntityProtocols* protocols = EngineProtocolsOf(hatch)) protocols->InitNewEntity(hatch);
    AcDbObjectIdArray boundaries;
    hatch->getAssocObjIds(boundaries);
    AcDbObjectId hatchId;
    if (db->AppendEntity(hatchId, hatch, true) != Acad::eOk) {
        // Nothing is lost: the work list and its temporary boundaries stay
        // for another try, and the user hears why nothing was made.
        delete hatch;
        AlertHatchFailed();
        return 1;
    }
    for (const AcDbObjectId& id : boundaries) {
        AcDbEntity* boundary = nullptr;
        if (acdbOpenObject(boundary, id, AcDb::kForWrite) != Acad::eOk) continue;
        boundary->addPersistentReactor(hatchId);
        if (db->IsInTmpList(id)) boundary->setVisibility(AcDb::kInvisible);
        boundary->close();
    }
    db->AddTmpEntitiesToBoundaryList();
    db->ClearWorkList(false);
    return 0;
}
