// Position numbers: a numbered balloon, each a block of its own, with the
// invisible attributes of the layout file for the host's attribute dialog.
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/PosNrLayout.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigMarkers.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "win/WinFile.h"

namespace {

// The whole text of the layout file: the home folder's, else the
// library's. False when neither opens; the file is closed at once.
bool ReadPosNrLayout(std::wstring& text) {
    // The library's path goes in last, so a file in the home folder wins even when both exist. A
    // null or empty home path is skipped.
    CvAcadDbConfig* config = TheConfigMgr();
    std::vector<std::wstring> paths;
    if (const wchar_t* home = config->GetHomePath(); home && *home)
        paths.push_back(std::wstring(home) + L"/cvposnr.txt");
    paths.push_back(config->GetLibPath(L"cvposnr.txt"));
    for (const std::wstring& path : paths) {
        if (path.empty()) continue;
        FILE* f = _wfopen(path.c_str(), L"r");
        if (!f) continue;
        // A line longer than the buffer arrives in several pieces, which the appending joins
        // again. The newlines stay in the text, as ParsePosNrLayout splits on them.
        wchar_t buffer[256];
        while (std::fgetws(buffer, 256, f))
            text += buffer;
        std::fclose(f);
        // An empty file also counts as read: the layout then has no lines and the balloon carries
        // its number alone.
        return true;
    }
    return false;
}

// A line of the balloon's block in the dimension line colour.
void AddBalloonPart(AcDbBlockTableRecord* block, AcDbEntity* ent) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // The defaults come first, since they would overwrite the colour and linetype set below.
    ent->setDatabaseDefaults(db);
    ent->setColor(db->dimclrd());
    ent->setLinetype(L"CONTINUOUS");
    AcDbObjectId id;
    // Appended, it is closed too.
    if (TheAcadDb()->FastAppendEntity(id, ent, block, false) != Acad::eOk) delete ent;
}

// The display name of the group in the record (unhighlighted on the way).
std::wstring PartName(InputData* input) {
    // The record holds no id when the first point hit nothing that belongs to a group; the name is
    // then empty.
    if (input->m_ids->length() != 1) return {};
    const AcDbObjectId group = input->m_ids->first();
    // This comes before the opens that can fail, so no early return below leaves the group
    // highlighted.
    TheGroupMgr()->HighlightGroup(group, false);
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group, AcDb::kForRead) != Acad::eOk) return {};
    // A group does not know its own name: it is the key under which the owning dictionary lists
    // it. Hence the step up to the owner and the search there by id.
    const AcDbObjectId parentId = dict->ownerId();
    dict->close();
    AcDbDictionary* parent = nullptr;
    if (acdbOpenObject(parent, parentId, AcDb::kForRead) != Acad::eOk) return {};
    std::wstring key;
    const bool named = parent->nameAt(group, key) == Acad::eOk;
    parent->close();
    return named ? GroupDisplayName(key) : std::wstring();
}

} // namespace

// Looks for the entity closest to the first point and puts its top group in the record, from which
// ActionPosNr later takes the part name. Finding nothing is no error: the chart goes on and the
// balloon gets no part name.
int ActionPosNrFirstPoint::Perform(InputData* input) {
    if (input->m_points->length() != 1) return kNextState;
    SelectionSet selection;
    selection.SelectByPoint(input->m_points->first(), 1);
    const AcDbObjectId closest = selection.GetClosestEntity(input->m_points->first(), nullptr);
    if (!closest.isNull()) {
        const AcDbObjectId group = TheGroupMgr()->GetTopGroup(closest);
        if (!group.isNull()) {
            input->m_ids->append(group);
            TheGroupMgr()->HighlightGroup(group, true);
        }
    }
    return kNextState;
}

// Builds the block with leader, circle and attribute definitions, then inserts it once and fills
// in the attributes. Each way out resets the record, so the next balloon starts without old points
// or groups.
int ActionPosNr::Perform(InputData* input) {
    if (input->m_points->length() != 2) {
        input->ResetAll();
        return kNextState;
    }
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const AcGeVector3d normal = construct::UcsNormal();
    const AcGePoint3d a = input->m_points->first();
    // The balloon's centre is brought into the plane through the first point parallel to the UCS,
    // so leader and circle lie in one plane.
    const AcGePoint3d b = construct::Project(input->m_points->last(), a, normal);
    const int n = TheCorvaneVars(AcDb::kForWrite)->GetNextPosNr(true);
    std::wstring text;
    if (!ReadPosNrLayout(text)) {
        // Without a layout file nothing is drawn; the number is used up.
        if (input->m_ids->length() == 1) TheGroupMgr()->HighlightGroup(input->m_ids->first(), false);
        input->ResetAll();
        return kNextState;
    }
    const std::vector<PosNrLayoutLine> layout = ParsePosNrLayout(text);
    AcadDb* adb = TheAcadDb();
    AcDbBlockTableRecord* block = nullptr;
    Acad::ErrorStatus es = Acad::eOk;
    // Only status 95 moves on to the next suffix; success or another error ends the loop. Number 7
    // tries CV_POSNR7_0, then CV_POSNR7_1 and so on.
    for (int k = 0;; ++k) {
        wchar_t name[64];
        std::swprintf(name, 64, L"%ls%d_%d", L"CV_POSNR", n, k);
        es = adb->CreateBlock(block, a, name);
        if (static_cast<int>(es) != 95) break;
    }
    // Fetched before the block is checked, because PartName also takes the highlight off the
    // group, which the failure path needs too.
    const std::wstring part = PartName(input);
    if (es != Acad::eOk || !block) {
        input->ResetAll();
        return kNextState;
    }
    // The former state is kept and put back after the block is closed. No return may be added in
    // between without restoring it.
    const bool reactorWasOn = adb->SetDatabaseReactorOn(false);
    const double c = 1.5 * db->dimtxt();
    const AcGeVector3d ab = a - b;
    // The leader stops at the circle's edge and is left out when the first point is within one
    // diameter of the centre. With dimtxt 2 the radius is 3: points 10 apart give a leader of
    // length 7, points 6 apart give none. The test also keeps the division away from a zero
    // length.
    if (ab.length() > 2 * c) {
        auto* leader = new AcDbLine(a, b + ab * (c / ab.length()));
        leader->setNormal(normal);
        AddBalloonPart(block, leader);
    }
    AddBalloonPart(block, new AcDbCircle(b, normal, c));
    AddAttributeDefinition(b, L"CV_POS1", DrafterText(219).c_str(), block, true);
    // A layout line with nothing after its bar gets no definition in the block.
    for (const PosNrLayoutLine& line : layout)
        if (!line.prompt.empty())
            AddAttributeDefinition(b, line.tag.c_str(), line.prompt.c_str(), block, false);
    const AcDbObjectId blockId = block->objectId();
    block->close();
    adb->SetDatabaseReactorOn(reactorWasOn);

    auto* ref = new AcDbBlockReference;
    // The parts were drawn at their final coordinates, so the reference goes to the same point the
    // block was created with.
    ref->setPosition(a);
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ref))
        proto->SetEntityScale(ref, TheCorvaneVars(AcDb::kForRead)->GetScale(true));
    AcDbObjectId refId;
    // The append is not tried when the block cannot be set. In both failures the reference is not
    // in the database and is deleted here.
    if (ref->setBlockTableRecord(blockId) != Acad::eOk || adb->AppendEntity(refId, ref, true) != Acad::eOk) {
        delete ref;
        input->ResetAll();
        return kNextState;
    }
    // The append closed it; the attributes go on through a fresh open.
    AcDbBlockReference* open = nullptr;
    if (acdbOpenObject(open, refId, AcDb::kForWrite) == Acad::eOk) {
        AddAttribute(b, std::to_wstring(n).c_str(), L"CV_POS1", open, true);
        for (const PosNrLayoutLine& line : layout) {
            // Only the tag CV_POS_ARTNR is filled in beforehand, with the group's name; the other
            // layout fields start empty for the user to complete in the dialog.
            const bool named = line.tag == L"CV_POS_ARTNR" && !part.empty();
            AddAttribute(b, named ? part.c_str() : L"", line.tag.c_str(), open, false);
        }
        // The reference must be closed before the command below runs, or the dialog could not open
        // it to write the values.
        open->close();
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, refId) == Acad::eOk) acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
    }
    input->ResetAll();
    return kNextState;
}

// Both steps share one InputData: the first leaves the group's id in it, and the second needs both
// points. Their order is therefore fixed.
PosNrChart::PosNrChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new ActionPosNrFirstPoint, nullptr, 217)
                      .Jig(new ActionPosNr, new JigPosNr, 218)
                      .List()) {}

ChangePosNrChart::ChangePosNrChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionChangePosNr, 224).List()) {}
