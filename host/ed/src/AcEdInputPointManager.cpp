/*
 * Connects point filters to the host's input data and keeps the registrations for point input.
 * AcEdInputPoint exposes the input values through getters only, while AcEdInputPointFilterResult
 * also has setters that store a filter's answer in the implementation result. The manager holds a
 * single filter slot plus lists of distinct reactors and monitors. It stores the pointers it is
 * given and does not delete them when they are removed.
 */
#include "ed/AcEdInputPointManager.h"

#include <algorithm>

#include "ed/InputPointImp.h"

// --- the views a filter sees -------------------------------------------------------------

AcEdInputPoint::AcEdInputPoint(const AcEdImpInputPoint& inputPoint) : m_inputPoint(inputPoint) {}

AcApDocument* AcEdInputPoint::document() const {
    return m_inputPoint.document;
}
bool AcEdInputPoint::pointComputed() const {
    return m_inputPoint.pointComputed;
}
int AcEdInputPoint::history() const {
    return m_inputPoint.history;
}
const AcGePoint3d& AcEdInputPoint::lastPoint() const {
    return m_inputPoint.lastPoint;
}
const AcGePoint3d& AcEdInputPoint::rawPoint() const {
    return m_inputPoint.rawPoint;
}
const AcGePoint3d& AcEdInputPoint::grippedPoint() const {
    return m_inputPoint.grippedPoint;
}
const AcGePoint3d& AcEdInputPoint::cartesianSnappedPoint() const {
    return m_inputPoint.cartesianPoint;
}
const AcGePoint3d& AcEdInputPoint::osnappedPoint() const {
    return m_inputPoint.osnappedPoint;
}
// Returns a reference to the stored array; a caller that needs the ids for longer should copy
// them.
const AcDbObjectIdArray& AcEdInputPoint::pickedEntities() const {
    return m_inputPoint.pickedEntities;
}
const AcGePoint3d& AcEdInputPoint::computedPoint() const {
    return m_inputPoint.computedPoint;
}
const ACHAR* AcEdInputPoint::tooltipString() const {
    // The pointer refers to the stored string's own buffer, so it holds only while that string
    // exists unchanged.
    return m_inputPoint.tooltip.c_str();
}
AcGiViewportDraw* AcEdInputPoint::drawContext() const {
    return m_inputPoint.drawContext;
}

AcEdInputPointFilterResult::AcEdInputPointFilterResult(AcEdImpInputPointFilterResult& result)
    : m_result(result) {}

// Also raises changedPoint, so a point that was set can be told from one left alone, even when the
// new value equals the old.
void AcEdInputPointFilterResult::setNewPoint(const AcGePoint3d& newValue) {
    m_result.newPoint = newValue;
    m_result.changedPoint = true;
}
const AcGePoint3d& AcEdInputPointFilterResult::newPoint() const {
    return m_result.newPoint;
}
void AcEdInputPointFilterResult::setDisplayOsnapGlyph(bool newValue) {
    m_result.displayOsnapGlyph = newValue;
}
bool AcEdInputPointFilterResult::displayOsnapGlyph() const {
    return m_result.displayOsnapGlyph;
}
// A null text is stored as an empty string, because a std::wstring cannot be assigned from a null
// pointer.
void AcEdInputPointFilterResult::setNewTooltipString(const ACHAR* newValue) {
    // The host takes a copy: the filter's text may go when it returns.
    m_result.newTooltip = newValue ? newValue : L"";
}
const ACHAR* AcEdInputPointFilterResult::newTooltipString() const {
    // The next setNewTooltipString call may invalidate this pointer.
    return m_result.newTooltip.c_str();
}
void AcEdInputPointFilterResult::setRetry(bool newValue) {
    // Only records the request; nothing is repeated here.
    m_result.retry = newValue;
}
bool AcEdInputPointFilterResult::retry() const {
    return m_result.retry;
}

// --- the manager --------------------------------------------------------------------------

Acad::ErrorStatus AcEdInputPointManager::registerPointFilter(AcEdInputPointFilter* filter) {
    if (!filter) return Acad::eInvalidInput;
    // A second filter is refused rather than swapped in, even if it is the same one:
    // revertPointFilter must free the slot first.
    if (m_filter) return Acad::eIllegalReplacement;
    m_filter = filter;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::revertPointFilter() {
    // Takes no filter argument, so it clears whichever filter is registered; with an empty slot it
    // reports eNotApplicable.
    if (!m_filter) return Acad::eNotApplicable;
    m_filter = nullptr;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::addInputContextReactor(AcEdInputContextReactor* r) {
    if (!r) return Acad::eInvalidInput;
    // Duplicates are refused, which lets removal stop at the first match.
    if (std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end()) return Acad::eDuplicateKey;
    m_reactors.push_back(r);
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removeInputContextReactor(AcEdInputContextReactor* r) {
    auto it = std::find(m_reactors.begin(), m_reactors.end(), r);
    // A null pointer also ends here, since adding one is refused and it can never be in the list.
    if (it == m_reactors.end()) return Acad::eKeyNotFound;
    m_reactors.erase(it);
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::addPointMonitor(AcEdInputPointMonitor* monitor) {
    if (!monitor) return Acad::eInvalidInput;
    // Same rule as for reactors: a monitor is listed once, in order of registration.
    if (std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return Acad::eDuplicateKey;
    m_monitors.push_back(monitor);
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removePointMonitor(AcEdInputPointMonitor* monitor) {
    auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (it == m_monitors.end()) return Acad::eKeyNotFound;
    // Erasing keeps the remaining monitors in their order.
    m_monitors.erase(it);
    return Acad::eOk;
}
