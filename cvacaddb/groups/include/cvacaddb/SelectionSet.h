// SelectionSet: how every plug-in of the suite selects entities of the
// current drawing: by prompt, at a point, in a box or polygon, by filter
// alone or from the pick-first set. One object wraps one host selection set
// and keeps the selected entities as ids; after each successful selection the
// ids are cut to the members of the actual group unless group-select-all is
// set. It also changes the pick-first set and finds the selected entity
// nearest to a point.
//
// Made on the caller's stack and destroyed by it. While it lives the host
// variable PICKSTYLE is 0, so the host selects neither whole host groups nor
// associative hatches with their boundaries; objects living at the same time
// restore it in reverse order of construction.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "db/resbuf.h"
#include "ge/AcGePoint3d.h"

class SelectionSet {
public:
    // Half the side of the pick box of SelectByPoint, as a fraction of VIEWSIZE.
    static constexpr double kDefaultPickFactor = 0.0025;
    // Catalogue messages: the alert of the two-point GetClosestEntity and the
    // add / remove words of the prompted selection.
    static constexpr int kMsgNoDefPoint = 245;
    static constexpr int kMsgAdd = 247;
    static constexpr int kMsgRemove = 248;

    SelectionSet();
    // "W" selects inside a box or polygon only; any other type what touches it.
    explicit SelectionSet(wchar_t selectionType);
    ~SelectionSet();
    SelectionSet(const SelectionSet&) = delete;
    SelectionSet& operator=(const SelectionSet&) = delete;

    // --- set-up ---
    void SetSelectionType(wchar_t type) { m_selectionType = type; }
    void SetPickFactor(double factor) { m_pickFactor = factor; }
    // Non-zero: later selections keep entities outside the actual group.
    void SetGroupSelectAll(int flag) { m_groupSelectAll = flag; }
    // Appends a group-0 item holding a copy of the text, e.g. "LINE,ARC".
    void SetEntityFilter(const wchar_t* typeList);
    // Appends the single item (its successor link is cleared); the object
    // owns it from then on. Null: nothing.
    void SetFilter(resbuf* item);
    // Appends the filter list of the LISP symbol "newtmp", without its list
    // brackets; nothing when the symbol has no value.
    void SetAcadFilter();

    // --- selecting (host status; RTNORM and RTERROR "nothing found" are normal) ---
    // Non-zero: the host's prompted selection, the prompt completed with the
    // add / remove words. 0: one picked entity, the pick repeated until an
    // entity passes the type filter; the pick point is kept.
    int SelectByUser(int multiple, const wchar_t* prompt);
    // Crossing pick box around the point (WCS), widened up to four times while
    // fewer than minCount are found (0: never widened).
    int SelectByPoint(const AcGePoint3d& point, int minCount);
    // Window ("W") or crossing between two corners (WCS), filtered.
    int SelectByBox(const AcGePoint3d& corner1, const AcGePoint3d& corner2);
    // Window or crossing polygon (WCS), filtered.
    int SelectByPoly(AcGePoint3dArray& polygon);
    // Every entity of the drawing that passes the filter.
    int SelectByFilterOnly();
    // The same without what the drafter cannot see (its layer frozen or
    // off), as no window takes it.
    int SelectShownByFilter();
    // The pick-first set with the filter; then empties the pick-first set,
    // prints the count and highlights the ids.
    int SelectPickfirstSet();

    // --- the pick-first set ---
    int SetPickfirstSet();
    // Adds the ids to the pick-first set (to the current one when keepCurrent);
    // notify 0 keeps the editor reactor from widening the set to groups.
    int AddToPickfirstSet(AcDbObjectIdArray& ids, int keepCurrent, int notify);
    int RemoveFromPickfirstSet(AcDbObjectIdArray& ids);
    // Replaces the pick-first set by all entities of the groups of its members.
    int UpdatePickfirstSet();

    // --- results ---
    void HighlightEntities();
    AcDbObjectIdArray* GetEntities() { return &m_ids; }
    int GetNumEntities() const { return m_ids.length(); }
    AcGePoint3d GetLastPickPoint() const { return m_lastPickPoint; }
    // The selected entity nearest to the point; with a list, also every
    // measurable entity sorted by distance (equal distances in selection order).
    AcDbObjectId GetClosestEntity(const AcGePoint3d& point, AcDbObjectIdArray* sorted);
    // Among the selected entities that pass through the second point (or have
    // their centre there), the one nearest to the first.
    AcDbObjectId GetClosestEntity(const AcGePoint3d& pickPoint, const AcGePoint3d& throughPoint);

private:
    // Rebuilds the ids from the host set, cut to the actual group.
    void CollectIds();
    // Adopts a freshly selected host set in place of the current one.
    void TakeHostSet(const ads_name fresh);
    void FreeHostSet();
    // Selects in a host mode with the filter into the host set; the host status.
    int SelectInMode(const wchar_t* mode, const void* pt1, const void* pt2);
    // The same without the filter (the pick-first operations).
    int SelectInModeNoFilter(const wchar_t* mode);
    // Appends one item (or chain) to the end of the filter.
    void AppendFilter(resbuf* items);
    // Whether a picked entity passes the first filter item's type list.
    bool PassesTypeTest(const ads_name ent) const;

    AcDbObjectIdArray m_ids = AcDbObjectIdArray(0, 8);
    AcGePoint3d m_lastPickPoint;
    ads_name m_hostSet = {0, 0};
    resbuf* m_filter = nullptr;
    wchar_t m_selectionType = L'C';
    double m_pickFactor = kDefaultPickFactor;
    int m_groupSelectAll = 0;
    resbuf m_savedPickStyle{};
};
