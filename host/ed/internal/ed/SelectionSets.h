// Selection sets of the ads interface, the pick-first set and picking an
// entity at a point.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/resbuf.h"
#include "ge/AcGePoint3d.h"

namespace ed {

// Entities of the current space of the working drawing, in drawing order
// (not erased).
std::vector<AcDbObjectId> currentSpaceEntities();
// Those of them whose extents may meet the box (WCS x and y), in the same
// order: the candidates of a query by place (the space's spatial index).
// Entities on frozen or off layers are not among them: what is not shown is
// not picked, snapped to or taken by a window.
std::vector<AcDbObjectId> currentSpaceEntitiesNear(double x0, double y0, double x1, double y1);
// What "ALL" selects: every entity of the current space but those on frozen
// layers (what is off is taken).
std::vector<AcDbObjectId> selectAll();
// What "L" (last) selects: the last entity of the current space that is
// shown, none when there is none. One on a frozen or off layer is passed
// over: a command must not take (a cut: erase) what the user cannot see.
std::vector<AcDbObjectId> selectLast();

// The states of entities' layers, each layer read once.
class LayerStates {
public:
    bool shown(const AcDbObjectId& entity);
    bool frozen(const AcDbObjectId& entity);
    bool locked(const AcDbObjectId& entity);

private:
    struct State {
        bool frozen = false, off = false, locked = false;
    };
    State of(const AcDbObjectId& entity);
    std::unordered_map<AcDbObjectId, State> m_known;
};
// The entity nearest to a point (WCS) within the pick box; null id when none.
AcDbObjectId pickEntity(const AcGePoint3d& wcsPoint);
// The same among the entities that `accept` takes (a snap that needs a
// certain kind of curve passes over the others).
AcDbObjectId pickEntity(const AcGePoint3d& wcsPoint, const std::function<bool(const AcDbObjectId&)>& accept);
// Half the side of the pick box in drawing units.
double pickBoxSize();

// Sets (ids kept in order, no duplicates; knownUnique skips the check).
bool newSelectionSet(std::vector<AcDbObjectId> ids, ads_name out, bool knownUnique = false);
const std::vector<AcDbObjectId>* selectionSet(const ads_name ss);
bool freeSelectionSet(const ads_name ss);
// Sets still allocated (tests check that commands free theirs).
int selectionSetCount();

// The pick-first set of the current document.
std::vector<AcDbObjectId> pickfirst();
void setPickfirst(const std::vector<AcDbObjectId>& ids);
void clearPickfirst();

// The previous selection (for "P").
std::vector<AcDbObjectId>& previousSelection();

// Interactive selection ("Select objects:"): picks, W, C, ALL, L, P, R, A;
// rc is RTNORM or RTCAN.
std::vector<AcDbObjectId> selectInteractively(const std::wstring& addPrompt, const std::wstring& removePrompt,
                                              bool single, int& rc);
// Window selection, WCS corners: what lies wholly inside the window or on
// its edge, or for a crossing also what crosses or touches its edge,
// measured on what each entity draws. A fence takes what its line crosses
// or touches.
std::vector<AcDbObjectId> selectByWindow(const ads_point p1, const ads_point p2, bool crossing);
std::vector<AcDbObjectId> selectByPolygon(const std::vector<AcGePoint3d>& wcsPolygon, bool crossing);
std::vector<AcDbObjectId> selectByFence(const std::vector<AcGePoint3d>& wcsFence);

// Whether an entity passes a filter list (group 0 type names with "," and
// wildcards, 8 layer, 2 block name, 62 colour; -4 operators not handled).
bool passesFilter(const AcDbObjectId& id, const resbuf* filter);
// The DXF type name of an entity ("LINE", "LWPOLYLINE", "DIMENSION" ...).
std::wstring entityTypeName(const AcDbObjectId& id);

} // namespace ed
