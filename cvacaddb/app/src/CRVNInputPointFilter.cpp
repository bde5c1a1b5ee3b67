// The coordinate input point filter: the coordinates next to the cursor and
// the group name in its tooltip.
#include "cvacaddb/CRVNInputPointFilter.h"

#include <memory>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvFormat.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// Made when the module is loaded, kept until the process ends.
CRVNInputPointFilter g_inputPointFilter;

AcApDocument* DocumentOf(const AcEdInputPoint& input) {
    return input.document() ? input.document() : acDocManager->curDocument();
}

} // namespace

CRVNInputPointFilter* TheCRVNInputPointFilter() {
    return &g_inputPointFilter;
}

void CRVNInputPointFilter::ResetForTests() {
    Modes() = FilterModes();
    g_inputPointFilter.m_tooltip.clear();
    g_inputPointFilter.m_coordinateText.clear();
}

CRVNInputPointFilter::CRVNInputPointFilter() {
    m_textStyle.setFileName(L"txt.shx");
}

Acad::ErrorStatus CRVNInputPointFilter::processInputPoint(const AcEdInputPoint& input,
                                                          AcEdInputPointFilterResult& output) {
    if (!input.pointComputed()) return Acad::eOk;
    if (Modes().showCoordinates) DrawCoordinates(input, output);
    const ACHAR* hostTooltip = input.tooltipString();
    if (Modes().showGroupNames && (!hostTooltip || !*hostTooltip)) NameGroup(input, output);
    return Acad::eOk;
}

const ACHAR* CRVNInputPointFilter::UnitSuffix(double dimlfac) {
    // Exact values: only the factors the unit settings write give a suffix.
    if (dimlfac == 0.001) return L"m";
    if (dimlfac == 0.000001) return L"km";
    if (dimlfac == 1.0 / 25.4) return L"\"";
    return L"";
}

std::wstring CRVNInputPointFilter::CoordinateText(const AcGePoint3d& ucsPoint, double scale, double dimlfac,
                                                  int dimdec) {
    const double f = scale * dimlfac;
    const int decimals = dimdec < 0 ? 0 : dimdec;
    const ACHAR* suffix = UnitSuffix(dimlfac);
    // Grown to whatever the numbers need: a far-away point or a large factor
    // gives long texts.
    std::wstring text = CvFormatFixed(ucsPoint.x * f, decimals);
    text += suffix;
    text += L", ";
    text += CvFormatFixed(ucsPoint.y * f, decimals);
    text += suffix;
    return text;
}

void CRVNInputPointFilter::DrawCoordinates(const AcEdInputPoint& input, AcEdInputPointFilterResult& output) {
    AcApDocument* doc = DocumentOf(input);
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    AcGiViewportDraw* dc = input.drawContext();
    if (!db || !dc) return;

    // 2 % of the view's height.
    AcGePoint2d lower, upper;
    dc->viewport().getViewportDcsCorners(lower, upper);
    const double h = (upper.y - lower.y) / 100.0 * 2.0;

    const double scale = TheCorvaneVars(AcDb::kForRead, doc)->GetScale(true);
    const AcGePoint3d& wcs = input.computedPoint();
    ads_point in = {wcs.x, wcs.y, wcs.z}, ucs = {wcs.x, wcs.y, wcs.z};
    acdbWcs2Ucs(in, ucs, false);
    m_coordinateText =
        CoordinateText(AcGePoint3d(ucs[0], ucs[1], ucs[2]), scale, db->dimlfac(), db->dimdec());

    m_textStyle.setTextSize(h);
    dc->geometry().text(AcGePoint3d(wcs.x + h, wcs.y + h, wcs.z), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis,
                        m_coordinateText.c_str(), -1, false, m_textStyle);
    output.setDisplayOsnapGlyph(true);
}

void CRVNInputPointFilter::NameGroup(const AcEdInputPoint& input, AcEdInputPointFilterResult& output) {
    AcDbObjectId entity;
    if (!input.pickedEntities().isEmpty()) {
        entity = input.pickedEntities()[0];
    } else {
        // Nothing picked: the entity nearest to the raw point of those selected there.
        SelectionSet selection;
        if (selection.SelectByPoint(input.rawPoint(), 0) == RTNORM)
            entity = selection.GetClosestEntity(input.rawPoint(), nullptr);
    }
    if (entity.isNull()) return;

    GroupManager* groups = TheGroupMgr(DocumentOf(input));
    const AcDbObjectId group = groups->GetTopGroup(entity);
    if (group.isNull()) return;
    std::unique_ptr<ACHAR[]> name(groups->GetGroupName(group));
    if (!name) return;
    m_tooltip = *name.get() ? CvMessageText(200) + L" " + name.get() : CvMessageText(201);
    // The host shows no more than this; the text is cut, never overrun.
    if (m_tooltip.size() > kTooltipLength) m_tooltip.resize(kTooltipLength);
    output.setNewTooltipString(m_tooltip.c_str());
}
