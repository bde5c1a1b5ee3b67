// The symbol insertion of the drawing-access service (codes 6, 7 and 22):
// a drawing read, scaled from its drawing scale to the current one, aligned
// to the current UCS, its entities moved onto the current layer, its groups
// put under one group, and the whole dragged into place.
#include <cmath>
#include <string>
#include <unordered_set>

#include "DaAcadDb.h"
#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHatch.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"

namespace {

constexpr int kSymMsgSymbolTitle = 151;
constexpr int kSymMsgCannotRead = 233;

// A drawing scale that cannot divide or multiply (0, negative, not finite)
// counts as 1.
double UsableScale(double scale) {
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// Why a symbol drawing could not be read, in the user's words; the host's
// code where no words fit.
std::wstring ReadFailureWords(Acad::ErrorStatus es) {
    switch (es) {
    case Acad::eFileNotFound:
        return L"Die Datei wurde nicht gefunden.";
    case Acad::eNotADrawingFile:
        return L"Die Datei ist keine Zeichnung.";
    case Acad::eDwgCRCDoesNotMatch:
    case Acad::eDwgObjectImproperlyRead:
    case Acad::eEndOfFile:
        return L"Die Datei ist beschädigt.";
    case Acad::eInvalidDwgVersion:
        return L"Die Zeichnung wurde von einer unbekannten Version geschrieben.";
    case Acad::eFileAccessErr:
        return L"Auf die Datei kann nicht zugegriffen werden.";
    default:
        return std::wstring(L"Fehler ") + acadErrorStatusText(es) + L".";
    }
}

// Whether the drawing's model space holds any entity.
bool HasModelSpaceEntities(AcDbDatabase* db) {
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return false;
    bool any = false;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        any = !it->done();
        delete it;
    }
    space->close();
    return any;
}

// The symbol drawing's own drawing scale: its settings object's, else 1.
double SymbolDrawingScale(AcDbDatabase* symbol) {
    double scale = 1.0;
    AcDbDictionary* named = nullptr;
    if (symbol->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return scale;
    AcDbObjectId id;
    const bool found = named->getAt(CorvaneVars::kDictKey, id) == Acad::eOk;
    named->close();
    if (!found) return scale;
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return scale;
    if (CorvaneVars* vars = CorvaneVars::cast(obj)) scale = vars->GetScale(false);
    obj->close();
    return UsableScale(scale);
}

// The file name without folder and extension.
std::wstring FileStem(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) slash = path.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

bool Contains(const AcDbObjectIdArray& ids, const AcDbObjectId& id) {
    return ids.contains(id);
}

} // namespace

int DaAcadDb::InsertSymbol(const wchar_t* file) {
    CvAcadDbConfig* config = TheConfigMgr();
    const std::wstring argument = file ? file : L"";
    if (argument == L"arg") {
        resbuf* result = nullptr;
        const int rc = NotePrompt(acedGetFileNavDialog(DrafterText(kSymMsgSymbolTitle).c_str(),
                                                       config ? config->GetCurSymbolPath() : L"", L"dwg",
                                                       L"CRVN:InsertSymbol", 16, &result));
        std::wstring chosen;
        if (rc == RTNORM && result && result->restype == RTSTR && result->resval.rstring)
            chosen = result->resval.rstring;
        if (result) acutRelRb(result);
        if (chosen.empty()) return 0;
        m_symbolPath = chosen;
        if (config) config->SetCurSymbolPath(m_symbolPath.c_str());
    } else {
        m_symbolPath = argument;
    }
    // A drawing that cannot be read, or holds nothing to insert, is said with
    // its name and the reason, and changes nothing.
    auto* symbol = new AcDbDatabase(false, true);
    const Acad::ErrorStatus es = symbol->readDwgFile(m_symbolPath.c_str(), AcDbDatabase::kForReadAndAllShare);
    if (es != Acad::eOk || !HasModelSpaceEntities(symbol)) {
        const std::wstring reason =
            es != Acad::eOk ? ReadFailureWords(es) : std::wstring(L"Die Zeichnung enthält keine Elemente.");
        const std::wstring text = DrafterText(kSymMsgCannotRead) + L"\n" + m_symbolPath + L"\n" + reason;
        acedAlert(text.c_str());
        delete symbol;
        // Failed: the remembered chart stays where the user left it.
        return 1;
    }
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    m_insertBase = symbol->insbase();
    const double current = UsableScale(TheCorvaneVars(AcDb::kForRead)->GetScale(true));
    m_scaleRatio = SymbolDrawingScale(symbol) / current;
    const double sfk = UsableScale(TheCorvaneVars(AcDb::kForRead)->GetSFK(true));

    const AcGeVector3d symX = symbol->ucsxdir();
    const AcGeVector3d symY = symbol->ucsydir();
    const AcGeVector3d curX = db->ucsxdir();
    const AcGeVector3d curY = db->ucsydir();
    const AcGeMatrix3d scaling = AcGeMatrix3d::scaling(sfk * m_scaleRatio, m_insertBase);
    AcGeMatrix3d align;
    align.setToAlignCoordSys(m_insertBase, symX, symY, symX.crossProduct(symY), db->ucsorg(), curX, curY,
                             curX.crossProduct(curY));
    const AcGeMatrix3d shift = AcGeMatrix3d::translation(AcGeVector3d(-1000, -1000, 0));
    m_placement = shift * align * scaling;
    m_placedBase = m_insertBase;
    m_placedBase.transformBy(m_placement);

    if (GroupManager* groups = TheGroupMgr()) groups->SetEditorUpdateMode(false);
    EditorReactor::TheEditorReactor()->SetDeepCloneGroups(true);
    db->insert(AcGeMatrix3d::kIdentity, symbol);
    EditorReactor::TheEditorReactor()->SetDeepCloneGroups(false);
    delete symbol;

    if (IsArxAppLoaded(L"acadm.arx")) {
        // The add-on completes the insertion first; the group is formed by
        // a request of its own afterwards.
        acDocManager->sendStringToExecute(acDocManager->curDocument(), L"cv 1003 22 arg ", true, false,
                                          false);
    } else {
        FinishSymbolInsert();
    }
    return 1;
}

int DaAcadDb::FinishSymbolInsert() {
    GroupManager* groups = TheGroupMgr();
    AcadDb* adb = TheAcadDb();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!groups || !adb || !db) return 0;
    const int layerMode = TheCorvaneVars(AcDb::kForRead)->GetSymbolLayerMode(true);
    const AcDbObjectId currentLayer = db->clayer();
    const AcDbObjectId constructionLayer = adb->GetConstructionLayer();
    AcDbObjectIdArray created;
    groups->GetNewEntities(created);
    const double ratio = std::isfinite(m_scaleRatio) && m_scaleRatio > 0.0 ? m_scaleRatio : 1.0;

    AcDbObjectIdArray purge;
    AcDbObjectIdArray boundaries;
    AcDbObjectIdArray topGroups;
    std::unordered_set<AcDbObjectId> topSeen;
    bool ungrouped = false;
    const AcDbObjectId root = groups->GetRootGroupDictId();
    for (int i = 0; i < created.length(); ++i) {
        const AcDbObjectId id = created[i];
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) == Acad::eOk) {
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent))
                proto->SetEntityScale(ent, proto->GetEntityScale(ent) / ratio);
            if (layerMode == 0 && ent->layerId() != constructionLayer) {
                const AcDbObjectId layer = ent->layerId();
                if (layer != currentLayer && !purge.contains(layer)) purge.append(layer);
                ent->setLayer(currentLayer, true);
            }
            if (AcDbHatch* hatch = AcDbHatch::cast(ent)) {
                AcDbObjectIdArray assoc;
                hatch->getAssocObjIds(assoc);
                boundaries.append(assoc);
            }
            ent->close();
        }
        if (Contains(boundaries, id)) {
            groups->RemoveFromNewEntities(id);
            continue;
        }
        const AcDbObjectId top = groups->GetTopGroup(id);
        if (top.isNull() || top == root) {
            ungrouped = true;
        } else {
            groups->RemoveFromNewEntities(id);
            if (topSeen.insert(top).second) topGroups.append(top);
        }
    }

    db->purge(purge);
    for (int i = 0; i < purge.length(); ++i) {
        AcDbObject* layer = nullptr;
        if (acdbOpenObject(layer, purge[i], AcDb::kForWrite) != Acad::eOk) continue;
        layer->erase();
        layer->close();
    }

    AcDbObjectId group;
    if (topGroups.length() > 1 || ungrouped) {
        AcGePoint3d origin = m_insertBase;
        if (groups->CreateNewGroup(nullptr, &origin, true) == Acad::eOk) {
            group = groups->GetActualGroupDictId();
            groups->AddNewEntitiesToActualGroup(false);
            groups->SetGroupUp(false);
            if (!topGroups.isEmpty()) groups->MoveGroupDicts(topGroups, group);
        }
    } else if (topGroups.length() == 1) {
        group = topGroups[0];
    }

    if (!group.isNull()) {
        std::wstring name;
        resbuf* sym = nullptr;
        if (acedGetSym(L"cv_setgroupname", &sym) == RTNORM && sym && sym->restype == RTSTR &&
            sym->resval.rstring)
            name = sym->resval.rstring;
        if (sym) acutRelRb(sym);
        if (name.empty()) {
            ACHAR* own = groups->GetGroupName(group);
            const bool named = own && own[0];
            delete[] own;
            if (!named) name = FileStem(m_symbolPath);
        }
        if (!name.empty()) groups->SetNewGroupName(group, name.c_str());
    }
    groups->SetEditorUpdateMode(true);
    groups->SetGroupChanged(group, GroupManager::kGroupCreated);

    AcDbObjectIdArray entities;
    if (!group.isNull()) groups->GetGroupEntities(group, entities);
    if (entities.isEmpty()) return 0;

    // The attributes offered are those of the group that was formed.
    AcDbObjectId ref;
    if (groups->GetGroupBlockRef(group, ref) == Acad::eOk && !ref.isNull() &&
        adb->BlockRefHasAttributes(ref)) {
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, ref) == Acad::eOk) acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
    }
    adb->RegisterCreatedEntity(group);
    adb->TransformEntities(&entities, m_placement, 0, 0);

    auto* input = new InputDataSymbol(0);
    input->m_ids->append(entities);
    input->m_points->append(m_placedBase);
    svcsteps::RunSymbolChart(m_dispatcher, input);
    return 1;
}
