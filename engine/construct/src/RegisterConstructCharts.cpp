/*
 * Fills the request table with the construction charts, pairing each request number with the
 * function that makes its chart.
 */
#include "engine/construct/ConstructCharts.h"
#include "engine/core/RequestTable.h"

// NewChart is handed over uncalled, so no chart is built during registration. That matters because
// a constructor can talk to the user: PolygonChart asks for the number of sides in its own. The
// numbers follow no order, so check the whole list before adding one; at present each occurs once.
void RegisterConstructCharts() {
    RegisterChart(1, NewChart<LineChart>);
    RegisterChart(2, NewChart<RectChart>);
    RegisterChart(4, NewChart<PolyLineChart>);
    RegisterChart(14, NewChart<CircleChart>);
    RegisterChart(21, NewChart<Circle3PointChart>);
    RegisterChart(55, NewChart<Circle3EntChart>);
    RegisterChart(56, NewChart<Circle2PointRadChart>);
    RegisterChart(57, NewChart<Circle2EntRadChart>);
    RegisterChart(15, NewChart<ArcChart>);
    RegisterChart(16, NewChart<Arc3PointChart>);
    RegisterChart(22, NewChart<EllipseChart>);
    RegisterChart(23, NewChart<PolygonChart>);
    RegisterChart(50, NewChart<TextChart>);
    RegisterChart(58, NewChart<MarkerChart>);
    // The two multiline text charts share ActionMText: 70 takes one point, while 80 takes a second
    // that sets the width.
    RegisterChart(70, NewChart<MTextChart>);
    RegisterChart(80, NewChart<MText2Chart>);
    RegisterChart(59, NewChart<XLineChart>);
    RegisterChart(60, NewChart<LineFromXLineChart>);
    RegisterChart(65, NewChart<TangentChart>);
    RegisterChart(66, NewChart<Tangent2EntChart>);
    RegisterChart(32, NewChart<BisectorChart>);
    RegisterChart(35, NewChart<CenterAxisChart>);
    RegisterChart(36, NewChart<PerpendicularChart>);
    RegisterChart(37, NewChart<ParallelChart>);
    RegisterChart(38, NewChart<ParallelThruPointChart>);
    RegisterChart(39, NewChart<ChamferChart>);
    RegisterChart(40, NewChart<Fillet2EntChart>);
    RegisterChart(41, NewChart<FilletChart>);
    RegisterChart(94, NewChart<MassPropPlusChart>);
    RegisterChart(95, NewChart<MassPropMinusChart>);
    RegisterChart(48, NewChart<CreateBoundaryChart>);
    RegisterChart(68, NewChart<ChangeSolidHatchColorChart>);
}
