// The symbol insertion of the drawing-access service (codes 6, 7 and 22):
// a drawing read, scaled from its drawing scale to the current one, aligned
// to the current UCS, its entities moved onto the current layer, its groups
// put under one group, and the whole dragged into place.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "DaAcadDb.h"
#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHatch.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"

namespace {

// Brings another drawing in as a symbol in two halves. InsertSymbol reads the file into a database
// of its own, works out scale ratio, placement matrix and base point, and inserts it
// untransformed; FinishSymbolInsert collects the new entities, renumbers clashing balloons, adapts
// scales and layers, forms one group, applies the matrix and starts the placement. The halves
// share member values that must stay unchanged between them, because the second may run later
// through a command of its own. The group manager's editor updating is switched off in the first
// half and on again in the second.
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
    // False also stands for a block table or model space that cannot be opened; InsertSymbol then
    // gives the same message as for an empty drawing.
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
    // Stays the answer on each early way out: no dictionary, no entry, or an object that cannot be
    // opened; an object of another class leaves it at 1 too.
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
    // C:\sym\bolt.m8.dwg gives bolt.m8, since only the last dot cuts; a forward slash is looked
    // for only when there is no backslash.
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

// A balloon of the drawing: its number's attribute, the number and the part
// it names.
struct Balloon {
    AcDbObjectId blockId;
    AcDbObjectId numberId;
    std::wstring number;
    std::wstring part;
};

// The balloon a block reference is (a block "CV_POSNR..." with the number
// attribute "CV_POS1"); false for any other entity.
bool ReadBalloon(AcDbObjectId id, Balloon& balloon) {
    // The typed open fails for an entity that is no block reference, which filters out the rest of
    // the drawing's entities.
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
    bool isBalloon = false;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        const ACHAR* name = nullptr;
        block->getName(name);
        isBalloon = name && std::wcsstr(name, L"CV_POSNR");
        balloon.blockId = ref->blockTableRecord();
        block->close();
    }
    if (isBalloon) {
        // The block name alone is not enough; the answer turns true again only when the number
        // attribute is found.
        isBalloon = false;
        AcDbObjectIterator* it = ref->attributeIterator();
        // Runs to the end instead of stopping at the number, because the part's attribute may come
        // later.
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* att = nullptr;
            if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            const std::wstring tag = att->tagConst();
            if (tag == L"CV_POS1") {
                balloon.numberId = it->objectId();
                balloon.number = att->textStringConst();
                isBalloon = true;
            } else if (tag == L"CV_POS_ARTNR") {
                balloon.part = att->textStringConst();
            }
            att->close();
        }
        delete it;
    }
    ref->close();
    return isBalloon;
}

constexpr wchar_t kBalloonBlock[] = L"CV_POSNR";

// The first balloon block name "CV_POSNR<number>_<k>" that none of the
// block tables holds.
std::wstring FreeBalloonBlockName(const std::wstring& number, AcDbBlockTable* first, AcDbBlockTable* second) {
    // Ends because the tables hold a finite number of names. With CV_POSNR7_0 and CV_POSNR7_1 in
    // use, number 7 gives CV_POSNR7_2.
    for (int k = 0;; ++k) {
        const std::wstring name = kBalloonBlock + number + L"_" + std::to_wstring(k);
        if (!first->has(name.c_str()) && (!second || !second->has(name.c_str()))) return name;
    }
}

// The number a balloon block's name carries ("CV_POSNR7_0" gives 7).
std::wstring BalloonBlockNumber(const std::wstring& name) {
    // In CV_POSNR7_0 the last underscore is at 9 and the prefix is 8 long, so one character, 7,
    // comes out. In CV_POSNR7 the last underscore is the prefix's own at 2, which is below 8, and
    // the result is empty.
    const std::size_t underscore = name.rfind(L'_');
    const std::size_t start = std::wcslen(kBalloonBlock);
    if (name.rfind(kBalloonBlock, 0) != 0 || underscore == std::wstring::npos || underscore < start)
        return L"";
    return name.substr(start, underscore - start);
}

// Balloon blocks of a symbol whose names the drawing holds already get free
// names in the symbol before it is brought in: the balloons keep their own
// circle and leader instead of taking the drawing's balloon of that name.
void KeepBalloonBlocksApart(AcDbDatabase* symbol, AcDbDatabase* db) {
    AcDbBlockTable* own = nullptr;
    if (db->getBlockTable(own, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTable* theirs = nullptr;
    if (symbol->getBlockTable(theirs, AcDb::kForRead) != Acad::eOk) {
        own->close();
        return;
    }
    // Clashes are gathered first and renamed afterwards, so that no record changes its name while
    // the iterator walks the table.
    std::vector<AcDbObjectId> clashing;
    AcDbBlockTableIterator* it = nullptr;
    if (theirs->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbBlockTableRecord* block = nullptr;
            if (it->getRecord(block, AcDb::kForRead) != Acad::eOk) continue;
            const std::wstring name = block->getName();
            if (!BalloonBlockNumber(name).empty() && own->has(name.c_str()))
                clashing.push_back(block->objectId());
            block->close();
        }
        delete it;
    }
    for (const AcDbObjectId& id : clashing) {
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, id, AcDb::kForWrite) != Acad::eOk) continue;
        // Both tables are asked: a name free in the drawing alone could still belong to another
        // block of the symbol.
        block->setName(FreeBalloonBlockName(BalloonBlockNumber(block->getName()), own, theirs).c_str());
        block->close();
    }
    theirs->close();
    own->close();
}

// The balloon's block takes the name of its new number.
void RenameBalloonBlock(AcDbDatabase* db, AcDbObjectId blockId, const std::wstring& number) {
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForWrite) == Acad::eOk) {
        // A block whose name already carries the number stays as it is, so balloons sharing a
        // block and a number rename it once.
        if (BalloonBlockNumber(block->getName()) != number)
            block->setName(FreeBalloonBlockName(number, table, nullptr).c_str());
        block->close();
    }
    table->close();
}

// Balloons brought in with a symbol whose number the drawing has given to
// another part already take the number of a balloon of their own part, or
// the next free one, and the user is told: one number never stands for two
// parts in the lists. A number that the drawing gives to the same part stays.
void RenumberInsertedBalloons(AcDbDatabase* db, const AcDbObjectIdArray& created) {
    std::vector<Balloon> inserted;
    for (int i = 0; i < created.length(); ++i) {
        Balloon balloon;
        if (ReadBalloon(created[i], balloon)) inserted.push_back(balloon);
    }
    if (inserted.empty()) return;
    // The inserted balloons already stand in model space; leaving them out makes the maps below
    // describe the drawing as it was before.
    std::unordered_set<AcDbObjectId> mine(created.begin(), created.end());
    std::map<std::wstring, std::set<std::wstring>> partsOf; // number -> the parts it names
    std::map<std::wstring, std::wstring> numberOf;          // part -> its number
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            Balloon balloon;
            if (it->getEntityId(id) != Acad::eOk || mine.count(id) || !ReadBalloon(id, balloon)) continue;
            partsOf[balloon.number].insert(balloon.part);
            if (!balloon.part.empty()) numberOf.try_emplace(balloon.part, balloon.number);
        }
        delete it;
    }
    space->close();

    std::map<std::pair<std::wstring, std::wstring>, std::wstring> given; // (number, part) -> new number
    for (const Balloon& balloon : inserted) {
        auto used = partsOf.find(balloon.number);
        // Taken means that the drawing uses the number and does not give it to this part alone.
        // With 5 naming part A, an inserted 5 for A stays, while 5 for B and 5 without a part are
        // renumbered.
        const bool taken = used != partsOf.end() && (balloon.part.empty() || used->second.size() > 1 ||
                                                     !used->second.count(balloon.part));
        std::wstring number = balloon.number;
        if (taken) {
            auto again = given.find({balloon.number, balloon.part});
            auto own = balloon.part.empty() ? numberOf.end() : numberOf.find(balloon.part);
            // Order of choice: the number given earlier to the same pair, then the number the part
            // has already, then a new one. With 5 for A and 8 for B in the drawing, an inserted 5
            // for B becomes 8.
            if (again != given.end()) {
                number = again->second;
            } else if (own != numberOf.end()) {
                number = own->second;
            } else {
                // The counter's next numbers; where they stay taken (an
                // increment of 0), the one above the highest in use.
                CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
                // If the counter moves on, partsOf.size() + 1 different numbers cannot all be in
                // use, so this many tries are enough.
                for (std::size_t tries = 0; tries <= partsOf.size(); ++tries) {
                    number = std::to_wstring(vars->GetNextPosNr(false));
                    if (!partsOf.count(number)) break;
                }
                CloseTheCorvaneVars();
                if (partsOf.count(number)) {
                    long long highest = 0;
                    for (const auto& [used, parts] : partsOf)
                        highest = std::max(highest, std::wcstoll(used.c_str(), nullptr, 10));
                    // Texts without leading digits count as 0: in use 4, 12 and X3 give 13. The
                    // cap keeps the result at 2147483647 or below, the largest 32-bit int.
                    number = std::to_wstring(std::min(highest, 2147483646LL) + 1);
                }
            }
            given[{balloon.number, balloon.part}] = number;
            AcDbAttribute* att = nullptr;
            // The number can come out unchanged: if the drawing uses 5 for both A and B and A's
            // own number is 5, an inserted 5 for A counts as taken and gets 5 back. Then nothing
            // is written or reported.
            if (number == balloon.number ||
                acdbOpenObject(att, balloon.numberId, AcDb::kForWrite) != Acad::eOk)
                continue;
            att->setTextString(number.c_str());
            att->close();
            RenameBalloonBlock(db, balloon.blockId, number);
            acutPrintf(L"\nPositionsnummer %s ist schon vergeben, die eingefügte erhält %s.\n",
                       balloon.number.c_str(), number.c_str());
        }
        // Records the outcome, so the balloons still to come are checked against this one as well
        // as against the drawing.
        partsOf[number].insert(balloon.part);
        if (!balloon.part.empty()) numberOf.try_emplace(balloon.part, number);
    }
}

} // namespace

// Returns 0 only when the dialog gives no file; a drawing that cannot be read is reported and
// returns 1, as an insertion does.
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
    // readDwgFile needs a database made without the default drawing contents, hence the false in
    // the constructor. The database is owned here and deleted both after a failure and after the
    // insertion.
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
    // A symbol drawn at scale 2 in a drawing at 10 gives 0.2: the geometry is multiplied by it,
    // and FinishSymbolInsert divides the entity scales by it, 2 / 0.2 = 10.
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
    // Applied from right to left: scaling about the insertion base leaves that point in place, the
    // alignment takes it to the current UCS origin, and the shift moves it by -1000 in x and y.
    // With the origin at (0, 0, 0) m_placedBase is (-1000, -1000, 0).
    m_placement = shift * align * scaling;
    m_placedBase = m_insertBase;
    m_placedBase.transformBy(m_placement);

    if (GroupManager* groups = TheGroupMgr()) groups->SetEditorUpdateMode(false);
    EditorReactor::TheEditorReactor()->SetDeepCloneGroups(true);
    KeepBalloonBlocksApart(symbol, db);
    // Comes in untransformed; m_placement is applied in FinishSymbolInsert, after the group has
    // been formed. The balloon blocks must have their free names by now.
    db->insert(AcGeMatrix3d::kIdentity, symbol);
    EditorReactor::TheEditorReactor()->SetDeepCloneGroups(false);
    delete symbol;

    // With the add-on loaded the request is queued and runs after this function has returned, so
    // the member values have to hold until code 22 arrives.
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
    RenumberInsertedBalloons(db, created);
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
            // Only layer mode 0 moves entities to the current layer, and those on the construction
            // layer keep theirs. Each layer left behind is noted once for purging.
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
        // Boundaries of the hatches passed so far leave the list of new entities, so they are not
        // added to the new group as single members.
        if (Contains(boundaries, id)) {
            groups->RemoveFromNewEntities(id);
            continue;
        }
        // An entity without a group of its own stays in the list of new entities and is added to
        // the new group directly; any other leaves it, and its top group is noted once to be moved
        // as a whole.
        const AcDbObjectId top = groups->GetTopGroup(id);
        if (top.isNull() || top == root) {
            ungrouped = true;
        } else {
            groups->RemoveFromNewEntities(id);
            if (topSeen.insert(top).second) topGroups.append(top);
        }
    }

    // purge takes the ids still in use out of the array, so the loop erases only layers that
    // nothing refers to any more.
    db->purge(purge);
    for (int i = 0; i < purge.length(); ++i) {
        AcDbObject* layer = nullptr;
        if (acdbOpenObject(layer, purge[i], AcDb::kForWrite) != Acad::eOk) continue;
        layer->erase();
        layer->close();
    }

    AcDbObjectId group;
    // One top group and no loose entity: that group is used as it is. Two groups, or one group and
    // a loose line, get a new group above them. With no entities at all group stays null.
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
        // The name is chosen in order: the cv_setgroupname value, the group's own name, which is
        // then left alone, and last the file name, bolt for bolt.dwg.
        if (name.empty()) {
            ACHAR* own = groups->GetGroupName(group);
            const bool named = own && own[0];
            delete[] own;
            if (!named) name = FileStem(m_symbolPath);
        }
        if (!name.empty()) groups->SetNewGroupName(group, name.c_str());
    }
    // Ends the pause that InsertSymbol began; it stands before the return below so that an empty
    // group does not leave updating off.
    groups->SetEditorUpdateMode(true);
    groups->SetGroupChanged(group, GroupManager::kGroupCreated);

    AcDbObjectIdArray entities;
    if (!group.isNull()) groups->GetGroupEntities(group, entities);
    // Also reached when no group could be formed: group is then null and the array was never
    // filled.
    if (entities.isEmpty()) return 0;

    // The attributes offered are those of the group that was formed.
    AcDbObjectId ref;
    if (groups->GetGroupBlockRef(group, ref) == Acad::eOk && !ref.isNull() &&
        adb->BlockRefHasAttributes(ref)) {
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, ref) == Acad::eOk) acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
    }
    adb->RegisterCreatedEntity(group);
    // The entities still have the symbol drawing's coordinates up to here; the matrix must be
    // applied exactly once.
    adb->TransformEntities(&entities, m_placement, 0, 0);

    auto* input = new InputDataSymbol(0);
    input->m_ids->append(entities);
    // The insertion base after the same matrix, so the drag holds the symbol at its own insertion
    // point.
    input->m_points->append(m_placedBase);
    svcsteps::RunSymbolChart(m_dispatcher, input);
    return 1;
}
