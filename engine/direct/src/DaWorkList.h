// DaWorkList: the work-list service (ExeId 1002). It clears, erases,
// groups, highlights and filters the work list, renumbers the position and
// coordinate markers in it, changes the scale, text and dimension styles,
// linetype scale and plane of its entities, converts between groups and
// group blocks, offsets joined lines and arcs, hands the entities to the
// host's property palette, dimension override, automatic dimensioning and
// the modeller export, and zooms to it. Where the work list cannot be used
// the matching chart lets the user pick the entities.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "db/resbuf.h"
#include "engine/core/DirectAction.h"

// Reads one system variable and writes it back when destroyed, unless the
// restore flag was cleared.
class SysVarRestorer {
public:
    explicit SysVarRestorer(const wchar_t* name);
    ~SysVarRestorer();
    SysVarRestorer(const SysVarRestorer&) = delete;
    SysVarRestorer& operator=(const SysVarRestorer&) = delete;

    void SetRestore(bool restore) { m_restore = restore; }

private:
    wchar_t* m_name;
    resbuf* m_value;
    bool m_read = false;
    bool m_restore = true;
};

class DaWorkList : public DirectAction {
public:
    explicit DaWorkList(CommandDispatcher* dispatcher) : DirectAction(dispatcher) {}

    // 0 done (resume), 1 done without resume, 2 no such code (outside 0 to 26).
    int Execute(int code, const wchar_t* args) override;

    // Codes 11 (position markers) and 16 (coordinate markers).
    int RenumberMarkers(int code);
    // Codes 14 and 15: offset of the work list, joined into one polyline
    // when it holds several lines, arcs or 2D polylines.
    int OffsetWorkList(int code);
    // Joins the entities into one polyline with the host's PEDIT; the joined
    // polyline is a temporary entity. 0 when the command ran, 1 when no main
    // entity was found or the list could not be built.
    static int JoinIntoPolyline(const AcDbObjectIdArray& ids);
    // Code 25: the mechanical add-on's automatic dimensioning of the work list.
    int AutoDimension();

private:
    int EntityScale();
    int SelectByFilter();
    int TextStyle(int code);
    int DimTextStyle();
    int DimStyle();
    int FilterScript();
    int BlocksToGroups();
    int GroupsToBlocks();
    int PerEntity(int code);
    int InventorExport();
    int ZoomWorkList();
};
