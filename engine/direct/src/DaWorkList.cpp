/*
 * Applies numbered services to the work list, the entity collection that AcadDb keeps between
 * commands. Execute picks a method per code; several of them start an interactive chart when the
 * list is empty or select mode is off, and otherwise ask for confirmation and go through the
 * listed ids. Entities are opened one at a time in most loops and closed before the next, and ids
 * that no longer open are skipped. Steps that change what is listed work on a copy or fetch the
 * list again. Redraw and highlight follow where the list remains in use.
 */
#include "DaWorkList.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "DaCorvaneVar.h"
#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "dwg2inv/InvDwgImport.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "engine/input/EntityScale.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/input/SelectionCharts.h"

namespace {

// Catalogue texts.
constexpr int kWlMsgEraseWorkList = 149;
constexpr int kWlMsgScalePrompt = 137;
constexpr int kWlMsgScalesMixed = 138;
constexpr int kWlMsgNothingToDimension = 154;
constexpr int kWlMsgTextHeight = 197;
constexpr int kWlMsgTextStyle = 198;
constexpr int kWlMsgDimTextStyle = 232;
constexpr int kWlMsgDimStyle = 238;
constexpr int kWlMsgJoinFailed = 239;
constexpr int kWlMsgNotJoinable = 243;
constexpr int kWlMsgBlocksToGroups = 281;
constexpr int kWlMsgGroupsToBlocks = 283;
constexpr int kWlMsgGetProps = 324;
constexpr int kWlMsgLtScale = 326;
constexpr int kWlMsgProject = 331;
constexpr int kWlOsmodeSuppress = 16384;

AcDbDatabase* WorkDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

// Returns the live list of AcadDb, not a copy, so callers neither delete it nor rely on it after
// changing the work list. A non-null result implies that `adb` is set too, which is why callers
// test just the list.
AcDbObjectIdArray* WorkListOf(AcadDb*& adb) {
    adb = TheAcadDb();
    return adb ? adb->GetWorkListEntities() : nullptr;
}

// The listed entities a step changes: those on a layer frozen or turned off
// since they were listed are not seen and stay as they are; the user is
// told how many.
AcDbObjectIdArray ShownIds(const AcDbObjectIdArray& list) {
    // Filters a copy, so the work list itself keeps its hidden members and may change while a
    // caller loops over the result.
    AcDbObjectIdArray ids = list;
    LeaveHiddenOut(ids);
    return ids;
}

void AlertText(int number) {
    acedAlert(DrafterText(number).c_str());
}

// The protocol object of an open entity, or null when cvacaddb24 lacks it.
CorvaneEntityProtocols* ProtocolsOf(AcDbEntity* ent) {
    return EngineProtocolsOf(ent);
}

// A renumbering's constants: the block name part, the tag, the settings
// codes that ask the start and the increment.
struct MarkerKind {
    // blockPart may occur anywhere in a block name, so CV_POSNR also finds CV_POSNR_2, whereas the
    // tag has to match in full. The two codes are passed to DaCorvaneVar::Execute, and
    // `coordinates` chooses which of the two counters supplies the numbers.
    const wchar_t* blockPart;
    const wchar_t* tag;
    int startCode;
    int incrementCode;
    bool coordinates;
};

} // namespace

// ---------------------------------------------------------------- SysVarRestorer

SysVarRestorer::SysVarRestorer(const wchar_t* name) : m_name(nullptr), m_value(acutNewRb(RTNONE)) {
    // The name is copied because the destructor needs it again, when the caller's text may be
    // gone. m_read records whether a value was obtained at all.
    const std::size_t n = std::wcslen(name);
    m_name = new wchar_t[n + 1];
    std::wmemcpy(m_name, name, n + 1);
    m_read = m_value && acedGetVar(m_name, m_value) == RTNORM;
}

// Writes back just a value that was really read; otherwise an empty buffer would go into the
// variable. The buffer is released after that use, and by acutRelRb because acutNewRb made it.
SysVarRestorer::~SysVarRestorer() {
    if (m_restore && m_read) acedSetVar(m_name, m_value);
    if (m_value) acutRelRb(m_value);
    delete[] m_name;
}

// ---------------------------------------------------------------- dispatch

int DaWorkList::Execute(int code, const wchar_t* /*args*/) {
    // Codes with a short job are done here, the others in their own method. `adb` is filled inside
    // the cases that need it, and a missing AcadDb makes a case skip its change without an error.
    AcadDb* adb = nullptr;
    switch (code) {
    case 0:
        if ((adb = TheAcadDb())) adb->ClearWorkList(false);
        svcsteps::Redraw();
        return 0;
    case 1:
        if (AskYesNo(kWlMsgEraseWorkList, 1) == 1) {
            if ((adb = TheAcadDb())) adb->EraseWorkList();
            if (m_dispatcher) m_dispatcher->ResetRepeatChart();
        }
        return 0;
    case 2:
        if ((adb = TheAcadDb())) adb->CreateGroupFromList();
        if (m_dispatcher) m_dispatcher->ResetRepeatChart();
        return 0;
    case 3:
        if (!svcsteps::SelectModeOn()) return 1;
        svcsteps::HighlightWorkList();
        return 0;
    case 4:
        if (GroupManager* groups = TheGroupMgr()) groups->ListGroups(nullptr, 0);
        return 0;
    case 5:
    case 19: {
        AcDbObjectIdArray* list = WorkListOf(adb);
        if (svcsteps::SelectModeOn() && list && !list->isEmpty()) {
            // Neither command below is given entities, so they have to come from the preselection
            // made here. If that fails, the command is not started, as it would have nothing to
            // act on.
            if (!svcsteps::PickFirstFromWorkList(*list)) return 0;
            acedCommandS(RTSTR, code == 5 ? L"_PROPERTIES" : L"_dimoverride", RTNONE);
            return 1;
        }
        if (code == 5) return svcsteps::RunChartPath(m_dispatcher, new PropEntChart);
        return svcsteps::RunChartPath(m_dispatcher, ServiceChart::kDimOverride);
    }
    case 6:
        return EntityScale();
    case 7:
        return SelectByFilter();
    case 8:
    case 9:
        return TextStyle(code);
    case 10:
        return FilterScript();
    case 11:
    case 16:
        return RenumberMarkers(code);
    case 12:
        return DimTextStyle();
    case 13:
        return DimStyle();
    case 14:
    case 15:
        return OffsetWorkList(code);
    case 17:
        return BlocksToGroups();
    case 18:
        return GroupsToBlocks();
    case 20:
        if (GroupManager* groups = TheGroupMgr()) {
            // Editor updates are held back during the purge and switched on again before the one
            // change notice. The null id stands for no particular group: the notice concerns the
            // tree as a whole.
            groups->SetEditorUpdateMode(false);
            groups->PurgeEmptyGroups(2);
            groups->SetEditorUpdateMode(true);
            groups->SetGroupChanged(AcDbObjectId::kNull, GroupManager::kTreeChanged);
        }
        return 0;
    case 21:
    case 22:
    case 23:
        return PerEntity(code);
    case 24:
        return InventorExport();
    case 25:
        return AutoDimension();
    case 26:
        return ZoomWorkList();
    default:
        return kNoSuchCode;
    }
}

// ---------------------------------------------------------------- scale, filter, texts

int DaWorkList::EntityScale() {
    // Asks one scale for the whole list. The first non-zero scale becomes the reference and later
    // ones are compared with it: 0, 2, 2 offers 2 in the prompt, while 0, 2, 5 shows the "mixed"
    // text instead of a number. With an empty list a chart lets the user pick.
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list) return 0;
    if (list->isEmpty()) return svcsteps::RunChartPath(m_dispatcher, new ScaleEntChart);
    const AcDbObjectIdArray shown = ShownIds(*list);
    if (shown.isEmpty()) return 0;

    std::vector<AcDbEntity*> opened;
    // The scales of the suite; an entity the host drew has none to differ.
    double reference = 0.0;
    bool mixed = false;
    for (const AcDbObjectId& id : shown) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        const double scale = SuiteScaleOf(ent);
        if (reference == 0.0)
            reference = scale;
        else if (ScalesDiffer(scale, reference))
            mixed = true;
        opened.push_back(ent);
    }
    // Reached with 0 when no entity carries a scale of its own; the prompt then offers 1.
    if (reference == 0.0) reference = 1.0;
    wchar_t prompt[512];
    if (mixed)
        std::swprintf(prompt, 512, L"%s <%s>: ", DrafterText(kWlMsgScalePrompt).c_str(),
                      DrafterText(kWlMsgScalesMixed).c_str());
    else
        std::swprintf(prompt, 512, L"%s <%s>: ", DrafterText(kWlMsgScalePrompt).c_str(),
                      ShortNumber(reference).c_str());
    ads_real answer = 0.0;
    const bool set = AskScale(prompt, 0, &answer) == RTNORM;
    // The entities have stayed open for write since before the prompt, so this loop has to run
    // after a cancelled answer too: it then changes nothing but still closes them.
    for (AcDbEntity* ent : opened) {
        if (set)
            if (CorvaneEntityProtocols* proto = ProtocolsOf(ent)) proto->SetEntityScale(ent, answer);
        ent->close();
    }
    return 0;
}

// Replaces the current choice by what the filter finds. In select mode the result becomes the new
// work list; otherwise it becomes the host's preselection. The old list is emptied first in both
// cases, so earlier members do not mix with the new ones.
int DaWorkList::SelectByFilter() {
    AcadDb* adb = TheAcadDb();
    if (!adb) return 0;
    adb->ClearWorkList(false);
    SelectionSet set;
    if (TheCorvaneVars(AcDb::kForRead)->GetFilterFlag(true) != 0) set.SetAcadFilter();
    // Every entity the drafter can see and reach: nothing on a frozen or
    // off layer, which no pick or window takes either.
    set.SelectShownByFilter();
    if (svcsteps::SelectModeOn()) {
        adb->AddToWorkList(set.GetEntities());
        svcsteps::Redraw();
        svcsteps::HighlightWorkList();
        return 0;
    }
    set.SetPickfirstSet();
    return 1;
}

// Code 8 gives listed texts the current text style, code 9 the current text height. Refusing the
// question changes nothing but still refreshes the highlight. Listed entities that are neither
// text nor multiline text are opened and closed unchanged.
int DaWorkList::TextStyle(int code) {
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list || list->isEmpty()) return 0;
    if (AskYesNo(code == 8 ? kWlMsgTextStyle : kWlMsgTextHeight, 0) != 1) {
        svcsteps::Redraw();
        svcsteps::HighlightWorkList();
        return 0;
    }
    AcDbDatabase* db = WorkDb();
    double height = db->textsize();
    bool applyHeight = code == 9;
    const AcDbObjectId style = db->textstyle();
    double oblique = 0.0;
    double widthFactor = 1.0;
    if (code == 8) {
        AcDbTextStyleTableRecord* rec = nullptr;
        // The style is read once, before the loop, and its values are kept in locals, so the
        // record need not stay open while the texts are changed.
        if (acdbOpenObject(rec, style, AcDb::kForRead) == Acad::eOk) {
            // A style without fixed height leaves the heights alone.
            if (rec->textSize() != 0.0) {
                height = rec->textSize();
                applyHeight = true;
            }
            oblique = rec->obliquingAngle();
            widthFactor = rec->xScale();
            rec->close();
        }
    }
    for (const AcDbObjectId& id : ShownIds(*list)) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (AcDbText* text = AcDbText::cast(ent)) {
            if (applyHeight) text->setHeight(height);
            if (code == 8) {
                text->setTextStyle(style);
                // A single-line text stores oblique angle and width factor itself; assigning the
                // style alone would leave the old values in place.
                text->setOblique(oblique);
                text->setWidthFactor(widthFactor);
            }
        } else if (AcDbMText* mtext = AcDbMText::cast(ent)) {
            // A multiline text has no width factor of its own: it takes the
            // style, which carries the factor.
            if (applyHeight) mtext->setTextHeight(height);
            if (code == 8) mtext->setTextStyle(style);
        }
        ent->close();
    }
    svcsteps::Redraw();
    svcsteps::HighlightWorkList();
    return 0;
}

int DaWorkList::FilterScript() {
    acedSSSetFirst(nullptr, nullptr);
    // Without this, _script could open a file dialog and not take the name that follows. The
    // setting is put back right after the command.
    SuppressFileDia();
    acedCommandS(RTSTR, L"_script", RTSTR, L"cvfilter.scr", RTNONE);
    RestoreFileDia();
    return 1;
}

// ---------------------------------------------------------------- markers

int DaWorkList::RenumberMarkers(int code) {
    // Numbers the markers in the order of `ids`, from the work list if it has members, else from
    // the block references the selection finds. Start and increment are asked first, then each
    // matching attribute takes the next number. Code 16 uses the coordinate counter, code 11 the
    // position counter.
    static const MarkerKind kPositions = {L"CV_POSNR", L"CV_POS1", 73, 74, false};
    static const MarkerKind kCoordinates = {L"CV_COORD", L"CV_COORD1", 82, 83, true};
    const MarkerKind& kind = code == 16 ? kCoordinates : kPositions;

    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    AcDbObjectIdArray ids;
    if (list && !list->isEmpty()) {
        // The ids are copied before the clear, which empties the list that `list` points to.
        ids = ShownIds(*list);
        adb->ClearWorkList(false);
    } else {
        SelectionSet set;
        set.SetEntityFilter(L"INSERT");
        set.SelectByFilterOnly();
        // Copied by value, because the array belongs to `set`, which ends with this block.
        ids = *set.GetEntities();
    }
    if (ids.isEmpty()) return 0;

    {
        // Both questions have to be answered before the loop, since the counters it draws from
        // depend on them. The inner block ends the helper before the settings are opened for
        // write.
        DaCorvaneVar numbers(nullptr);
        numbers.Execute(kind.startCode, nullptr);
        numbers.Execute(kind.incrementCode, nullptr);
    }
    for (int i = 0; i < ids.length(); ++i) {
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
            const ACHAR* name = nullptr;
            block->getName(name);
            if (name && std::wcsstr(name, kind.blockPart)) {
                // The attributes are visited after the block name has matched, so other blocks use
                // up no numbers. The name points into the block record, which therefore stays open
                // during the test.
                AcDbObjectIterator* it = ref->attributeIterator();
                for (; it && !it->done(); it->step()) {
                    AcDbAttribute* att = nullptr;
                    if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
                    ACHAR* tag = att->tag();
                    const bool match = tag && std::wcscmp(tag, kind.tag) == 0;
                    // tag() hands over an allocated copy, so it is freed as soon as the comparison
                    // is done.
                    delete[] tag;
                    if (match) {
                        CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
                        const int number =
                            kind.coordinates ? vars->GetNextCoordNr(false) : vars->GetNextPosNr(false);
                        wchar_t text[32];
                        std::swprintf(text, 32, L"%d", number);
                        // The attribute was opened for read to test its tag; it is raised to write
                        // for a match, so the others are left untouched.
                        if (att->upgradeOpen() == Acad::eOk) att->setTextString(text);
                    }
                    att->close();
                }
                delete it;
            }
            block->close();
        }
        ref->close();
    }
    // The counters were read with `false`, which leaves the settings open between numbers; this
    // closes them once the loop is through.
    CloseTheCorvaneVars();
    return 0;
}

// ---------------------------------------------------------------- dimensions

int DaWorkList::DimTextStyle() {
    // Sets the current dimension text style on the listed dimensions. Opening as AcDbDimension
    // fails for other kinds of entity, so those are skipped without a test of their own. Each
    // dimension's own style record is passed along and has to be open during the call.
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list || list->isEmpty()) return 0;
    if (AskYesNo(kWlMsgDimTextStyle, 0) == 1) {
        const AcDbObjectId textStyle = WorkDb()->dimtxsty();
        for (const AcDbObjectId& id : ShownIds(*list)) {
            AcDbDimension* dim = nullptr;
            if (acdbOpenObject(dim, id, AcDb::kForWrite) != Acad::eOk) continue;
            AcDbDimStyleTableRecord* style = nullptr;
            if (acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) == Acad::eOk) {
                if (CorvaneEntityProtocols* proto = ProtocolsOf(dim))
                    proto->SetDimTextStyle(dim, textStyle, style);
                style->close();
            }
            dim->close();
        }
    }
    svcsteps::Redraw();
    svcsteps::HighlightWorkList();
    return 0;
}

// Assigns the drawing's current dimension style by id. As in DimTextStyle, the typed open filters
// out what is not a dimension.
int DaWorkList::DimStyle() {
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list || list->isEmpty()) return 0;
    if (AskYesNo(kWlMsgDimStyle, 0) == 1) {
        const AcDbObjectId style = WorkDb()->dimstyle();
        for (const AcDbObjectId& id : ShownIds(*list)) {
            AcDbDimension* dim = nullptr;
            if (acdbOpenObject(dim, id, AcDb::kForWrite) != Acad::eOk) continue;
            dim->setDimensionStyle(style);
            dim->close();
        }
    }
    svcsteps::Redraw();
    svcsteps::HighlightWorkList();
    return 0;
}

// ---------------------------------------------------------------- offset

int DaWorkList::OffsetWorkList(int code) {
    // The offset chart needs a single contour, so a longer list is first joined into one polyline.
    // Lines, arcs and polylines qualify; one other entity ends the attempt before anything is
    // copied. The originals are replaced in the list by temporary copies, the join runs on those,
    // and the chart starts if exactly one entity is left. Otherwise the list is cleared and the
    // user is told.
    const ServiceChart chart = code == 14 ? ServiceChart::kEquidistant : ServiceChart::kEquidistantThruPoint;
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list) return 1;
    // What lies on a layer since frozen or turned off is not seen: it is
    // neither joined nor offset, and leaves the list the offset works on.
    const AcDbObjectIdArray shown = ShownIds(*list);
    if (shown.length() != list->length()) {
        AcDbObjectIdArray hidden;
        for (const AcDbObjectId& id : *list)
            if (!shown.contains(id)) hidden.append(id);
        adb->RemoveFromWorkList(&hidden);
        // The list is fetched again after the removal, since the earlier pointer need not describe
        // it any more.
        list = adb->GetWorkListEntities();
        if (!list) return 1;
    }
    if (list->length() <= 1) return svcsteps::RunChartPath(m_dispatcher, chart);

    AcDbObjectIdArray copyIds;
    for (int i = 0; i < list->length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, (*list)[i], AcDb::kForRead) != Acad::eOk) continue;
        const bool joinable = AcDbLine::cast(ent) || AcDbArc::cast(ent) || AcDb2dPolyline::cast(ent);
        ent->close();
        if (!joinable) {
            AlertText(kWlMsgNotJoinable);
            return 1;
        }
        // Members that are already temporary are not copied again. For a list of lines A and B and
        // a temporary arc T, copyIds holds A and B; afterwards the list holds T and the two
        // copies.
        if (!adb->IsInTmpList((*list)[i])) copyIds.append((*list)[i]);
    }

    if (!copyIds.isEmpty()) {
        // The originals stay; the join works on temporary copies.
        AcDbIdMapping mapping;
        // While this mode is on, new entities count as temporary, which is how the clones can be
        // added to the work list below without reading `mapping`. It has to go off again directly,
        // or later entities would be counted too.
        adb->SetToTmpEnts(true);
        WorkDb()->deepCloneObjects(copyIds, adb->GetModelBlockId(), mapping, false);
        adb->SetToTmpEnts(false);
        adb->RemoveFromWorkList(&copyIds);
        adb->AddTmpEntitiesToWorkList();
    }

    list = adb->GetWorkListEntities();
    // A result of 0 says that the command was run, not that the pieces met. The join erases merged
    // pieces and may create a new polyline, so erased ids leave the list and new temporary ones
    // enter it; a count of 1 then proves the join.
    if (list && JoinIntoPolyline(*list) == 0) {
        adb->RemoveErasedEntitiesFromWorkList();
        adb->AddTmpEntitiesToWorkList();
        list = adb->GetWorkListEntities();
        if (list && list->length() == 1) {
            svcsteps::Redraw();
            svcsteps::HighlightWorkList();
            return svcsteps::RunChartPath(m_dispatcher, chart);
        }
    }
    adb->ClearWorkList(false);
    AlertText(kWlMsgJoinFailed);
    svcsteps::Redraw();
    svcsteps::HighlightWorkList();
    return 1;
}

// Builds one _pedit call as a chain of result buffers and runs it. The first line, arc or polyline
// that opens is the one joined to; the other ids follow as the selection. For line L1, arc A2 and
// polyline P3 the chain is _pedit, L1, _y, _j, A2, P3 and two empty strings. Returns 1 when no
// such entity exists or the chain cannot be built.
int DaWorkList::JoinIntoPolyline(const AcDbObjectIdArray& ids) {
    int mainAt = -1;
    bool isPolyline = false;
    for (int i = 0; i < ids.length() && mainAt < 0; ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        isPolyline = AcDb2dPolyline::cast(ent) != nullptr;
        if (isPolyline || AcDbLine::cast(ent) || AcDbArc::cast(ent)) mainAt = i;
        ent->close();
    }
    if (mainAt < 0) return 1;
    ads_name mainName = {0, 0};
    if (acdbGetAdsName(mainName, ids[mainAt]) != Acad::eOk) return 1;

    // A line or arc makes _pedit ask whether to turn it into a polyline, which _y answers. A
    // polyline raises no such question, and the extra _y would be read as an option.
    resbuf* list = isPolyline
                       ? acutBuildList(RTSTR, L"_pedit", RTENAME, mainName, RTSTR, L"_j", 0)
                       : acutBuildList(RTSTR, L"_pedit", RTENAME, mainName, RTSTR, L"_y", RTSTR, L"_j", 0);
    if (!list) return 1;
    resbuf* tail = list;
    while (tail->rbnext)
        tail = tail->rbnext;
    for (int i = 0; i < ids.length(); ++i) {
        if (i == mainAt) continue;
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, ids[i]) != Acad::eOk) continue;
        resbuf* item = acutBuildList(RTENAME, name, 0);
        // The buffers gathered so far hang on `list`, so releasing its head frees the whole chain.
        if (!item) {
            acutRelRb(list);
            return 1;
        }
        tail->rbnext = item;
        tail = item;
    }
    // The first empty string ends the selection of pieces, the second leaves _pedit; with one
    // missing the command would still be waiting for input.
    resbuf* end = acutBuildList(RTSTR, L"", RTSTR, L"", 0);
    if (!end) {
        acutRelRb(list);
        return 1;
    }
    tail->rbnext = end;

    AcadDb* adb = TheAcadDb();
    if (adb) adb->SetToTmpEnts(true);
    svcsteps::RunCommandList(list);
    if (adb) adb->SetToTmpEnts(false);
    return 0;
}

// ---------------------------------------------------------------- groups and blocks

int DaWorkList::BlocksToGroups() {
    // Turns the listed block references into groups, with editor updates held back until the loop
    // is done. The ids are copied, so conversions that change the work list do not disturb the
    // loop. The list is cleared at the end because the converted references are no longer what it
    // should hold.
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list) return 0;
    if (list->isEmpty()) return svcsteps::RunChartPath(m_dispatcher, ServiceChart::kBlockRef2Group);
    if (AskYesNo(kWlMsgBlocksToGroups, 1) != 1) return 0;
    GroupManager* groups = TheGroupMgr();
    if (!groups) return 0;
    const AcDbObjectIdArray ids = *list;
    groups->SetEditorUpdateMode(false);
    for (int i = 0; i < ids.length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        // The open is just a test that the id is still usable. It is closed at once, since an
        // entity held open for read could not be opened for write during the conversion.
        ent->close();
        // A listed reference since hidden stays as it is: the user does not see it.
        if (groups->BlockRefOnHiddenLayer(ids[i])) continue;
        groups->BlockRef2Group(ids[i]);
    }
    groups->SetEditorUpdateMode(true);
    groups->SetGroupChanged(AcDbObjectId::kNull, GroupManager::kTreeChanged);
    adb->ClearWorkList(false);
    svcsteps::Redraw();
    return 0;
}

// The reverse direction, but the loop runs over what TopGroupsOf returns for the list and not over
// its entities, so several listed members of one group do not stand for several conversions.
int DaWorkList::GroupsToBlocks() {
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!list) return 0;
    if (list->isEmpty()) return svcsteps::RunChartPath(m_dispatcher, ServiceChart::kGroup2BlockRef);
    if (AskYesNo(kWlMsgGroupsToBlocks, 1) != 1) return 0;
    GroupManager* groups = TheGroupMgr();
    if (!groups) return 0;
    const AcDbObjectIdArray kept = svcsteps::TopGroupsOf(*list);
    groups->SetEditorUpdateMode(false);
    for (int i = 0; i < kept.length(); ++i)
        groups->Group2BlockRef(kept[i]);
    groups->SetEditorUpdateMode(true);
    groups->SetGroupChanged(AcDbObjectId::kNull, GroupManager::kTreeChanged);
    adb->ClearWorkList(false);
    svcsteps::Redraw();
    return 0;
}

// ---------------------------------------------------------------- per entity

int DaWorkList::PerEntity(int code) {
    // Three services share one course: 21 reads properties, 22 adjusts the linetype scale, 23
    // projects to the UCS plane. Without select mode or with an empty list the matching chart runs
    // instead. The plane is taken once before the loop, so the entities are projected to the same
    // one.
    const int question = code == 21 ? kWlMsgGetProps : code == 22 ? kWlMsgLtScale : kWlMsgProject;
    const ServiceChart chart = code == 21   ? ServiceChart::kGetActualProps
                               : code == 22 ? ServiceChart::kSetLTScale
                                            : ServiceChart::kProjectToUcsPlane;
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!svcsteps::SelectModeOn() || !list || list->isEmpty())
        return svcsteps::RunChartPath(m_dispatcher, chart);
    if (AskYesNo(question, 1) != 1) return 0;
    const AcGePlane plane = adb->GetUcsPlane();
    for (AcDbObjectId id : ShownIds(*list)) {
        if (code == 21) {
            // This call gets the id and not an open entity, so the code leaves the round before
            // the open for write below.
            adb->GetDatabaseProperties(id);
            continue;
        }
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = ProtocolsOf(ent)) {
            if (code == 22)
                proto->AdjustLinetypeScale(ent);
            else
                proto->ProjectToPlane(ent, plane);
        }
        ent->close();
    }
    svcsteps::Redraw();
    svcsteps::HighlightWorkList();
    return 0;
}

// ---------------------------------------------------------------- export, dimensioning, zoom

int DaWorkList::InventorExport() {
    // Passes the listed entities to the exporter and reports the outcome on the command line. The
    // work list is cleared whether or not the export succeeded; with no list, or with select mode
    // off, just a message appears.
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (svcsteps::SelectModeOn() && list && !list->isEmpty()) {
        InvDwgImport exporter;
        CvAcadDbConfig* config = TheConfigMgr();
        exporter.SetImportIniFile(CString(config ? config->GetInventorImportIniFile() : L""));
        exporter.SetTmpDwgFile(CString(config ? config->GetInventorImportTmpDwgFile() : L""));
        AcDbObjectIdArray ids = *list;
        // Counted before the export, because DoIt receives the array itself and the message should
        // name what was handed over.
        const int count = ids.length();
        // The exporter shows its own failures; the line says what was done.
        if (SUCCEEDED(exporter.DoIt(ids, AcGePoint3d(0, 0, 0), 1.0)))
            acutPrintf(L"\nElemente an das 3D-Programm übergeben: %d.\n", count);
        else
            acutPrintf(L"\nNichts an das 3D-Programm übergeben.\n");
        adb->ClearWorkList(false);
        svcsteps::Redraw();
    } else {
        acutPrintf(L"\nDie Arbeitsliste ist leer: nichts an das 3D-Programm übergeben.\n");
    }
    return 1;
}

// Puts the listed entities into the preselection, turns the stored options into one AMAUTODIM
// command line and queues it. The preselection comes first, so a failure there leaves CMDDIA
// untouched.
int DaWorkList::AutoDimension() {
    CvAcadDbConfig* config = TheConfigMgr();
    if (!config || !config->IsCVMAvailable(1)) return 1;
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!svcsteps::SelectModeOn() || !list || list->isEmpty()) {
        AlertText(kWlMsgNothingToDimension);
        return 0;
    }
    if (!svcsteps::PickFirstFromWorkList(*list)) return 1;

    SysVarRestorer cmddia(L"CMDDIA");
    SetShortVar(L"CMDDIA", 0);
    // The queued command runs after this method has returned and still needs CMDDIA at 0, so the
    // restorer is told not to write the old value back at the end of the scope.
    cmddia.SetRestore(false);

    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    const int m = vars->GetAutoDimMode(false);
    const int p = vars->GetAutoParallelDimMode(false);
    const int s = vars->GetAutoSymDimMode(false);
    auto yn = [](bool flag) { return flag ? L"_y" : L"_n"; };
    const wchar_t* b = yn(vars->GetAutoDimBothAxis(false));
    const wchar_t* r = yn(vars->GetAutoDimRotateText(false));
    const wchar_t* l = yn(vars->GetAutoDimShortLines(false));
    const wchar_t* h = yn(vars->GetAutoDimSymHalf(false));
    // The getters above leave the settings open for the next read; this last one passes true and
    // closes them.
    const wchar_t* i = yn(TheCorvaneVars(AcDb::kForRead)->GetAutoDimSymInside(true));

    wchar_t text[256];
    // m chooses the family, p and s the variant within it, and the flags become _y or _n. With m =
    // 1, r and b set and l clear, the text is "AMAUTODIM _o _o _y _n _y _n ". Values of m other
    // than 0 and 1 go on to the branches for s.
    if (m == 0 && p == 0)
        std::swprintf(text, 256, L"AMAUTODIM _p _b %s _n ", b);
    else if (m == 0)
        std::swprintf(text, 256, L"AMAUTODIM _p _c %s _n ", b);
    else if (m == 1)
        std::swprintf(text, 256, L"AMAUTODIM _o _o %s %s %s _n ", r, l, b);
    else if (s == 0)
        std::swprintf(text, 256, L"AMAUTODIM _s _f %s %s _n ", h, i);
    else if (s == 1)
        std::swprintf(text, 256, L"AMAUTODIM _s _v %s _n ", h);
    else
        std::swprintf(text, 256, L"AMAUTODIM _s _s _n ");
    // In a command string a space acts as Enter. Of the two at the end, the first finishes _p and
    // the second ends the selection, so both have to stay.
    const std::wstring command = std::wstring(text) + L"_select _p  ";
    acDocManager->sendStringToExecute(acDocManager->curDocument(), command.c_str(), true, false, true);
    return 1;
}

// Zooms to the combined extents of the listed entities. One that does not open or has no extents
// is left out of the box and does not stop the zoom.
int DaWorkList::ZoomWorkList() {
    AcadDb* adb = nullptr;
    AcDbObjectIdArray* list = WorkListOf(adb);
    if (!svcsteps::SelectModeOn() || !list || list->isEmpty())
        return svcsteps::RunChartPath(m_dispatcher, ServiceChart::kZoomObject);
    AcDbExtents all;
    for (int i = 0; i < list->length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, (*list)[i], AcDb::kForRead) != Acad::eOk) continue;
        AcDbExtents ext;
        if (ent->getGeomExtents(ext) == Acad::eOk) all.addExt(ext);
        ent->close();
    }
    // A fresh AcDbExtents holds an inverted box, with a minimum of 1e20 and a maximum of -1e20. If
    // no entity added to it, the distance is far above 1e10 and the zoom is skipped.
    if (all.minPoint().distanceTo(all.maxPoint()) < 1e10) {
        const ads_point lowW = {all.minPoint().x, all.minPoint().y, all.minPoint().z};
        const ads_point highW = {all.maxPoint().x, all.maxPoint().y, all.maxPoint().z};
        ads_point low, high;
        acdbWcs2Ucs(lowW, low, false);
        acdbWcs2Ucs(highW, high, false);
        // The margin is added after the conversion, so it runs along the UCS axes: corners (10,
        // 20) and (110, 70) become (5, 15) and (115, 75).
        low[0] -= 5.0;
        low[1] -= 5.0;
        high[0] += 5.0;
        high[1] += 5.0;
        // Running snaps are suppressed for the corners; the user's own
        // OSMODE comes back whole afterwards.
        resbuf saved{};
        const bool haveOsmode = acedGetVar(L"OSMODE", &saved) == RTNORM && saved.restype == RTSHORT;
        if (haveOsmode) SetShortVar(L"OSMODE", static_cast<short>(saved.resval.rint | kWlOsmodeSuppress));
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RT3DPOINT, low, RT3DPOINT, high, RTNONE);
        if (haveOsmode) acedSetVar(L"OSMODE", &saved);
    }
    svcsteps::HighlightWorkList();
    return 0;
}
