/*
 * Turns the entities of the current space into lists of primitives and keeps them, together with
 * the drag and filter graphics, in one static state. regenerate rebuilds the list from the
 * drawing, while displayList returns what the last rebuild left. The other accessors hand out
 * references, so callers change the shared state in place.
 */
#include "ed/Display.h"

#include "db/AcDbEntity.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"

namespace ed {

namespace {

struct DisplayState {
    std::vector<EntityDrawing> list;
    std::vector<cvgi::Primitive> drag;
    AcDbEntity* dragEntity = nullptr;
    std::vector<cvgi::Primitive> filter;
    std::wstring filterTooltip;
    bool filterOsnapGlyph = false;
};

DisplayState& state() {
    static DisplayState s;
    return s;
}

} // namespace

void viewCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) {
    const AcGePoint3d ctr = SysVars::instance().point(L"VIEWCTR");
    const double h = SysVars::instance().real(L"VIEWSIZE");
    // The view is 1.5 times as wide as it is high: a VIEWSIZE of 100 around (0,0) gives the
    // corners (-75,-50) and (75,50).
    lowerLeft.set(ctr.x - h * 0.75, ctr.y - h * 0.5);
    upperRight.set(ctr.x + h * 0.75, ctr.y + h * 0.5);
}

const std::vector<EntityDrawing>& regenerate() {
    std::vector<EntityDrawing>& list = state().list;
    list.clear();
    AcGePoint2d ll, ur;
    viewCorners(ll, ur);
    for (const AcDbObjectId& id : currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        cvgi::WorldDraw world;
        cvgi::ViewportDraw viewport(ll, ur);
        cvgi::drawEntity(e, world, viewport);
        e->close();
        std::vector<cvgi::Primitive> all = world.primitives();
        all.insert(all.end(), viewport.primitives().begin(), viewport.primitives().end());
        list.emplace_back(id, std::move(all));
    }
    return list;
}

const std::vector<EntityDrawing>& displayList() {
    return state().list;
}

std::vector<cvgi::Primitive>& dragDrawing() {
    return state().drag;
}

AcDbEntity*& dragEntity() {
    return state().dragEntity;
}

std::vector<cvgi::Primitive>& filterDrawing() {
    return state().filter;
}

std::wstring& filterTooltip() {
    return state().filterTooltip;
}

bool& filterOsnapGlyph() {
    return state().filterOsnapGlyph;
}

// The listener is kept outside DisplayState, so clearDisplay does not remove it.
std::function<void()>& filterShown() {
    static std::function<void()> listener;
    return listener;
}

void clearDisplay() {
    // Assigning over the state keeps references to its members valid. The drag entity's pointer is
    // only set to null; the entity itself is neither closed nor deleted.
    state() = DisplayState{};
}

} // namespace ed
