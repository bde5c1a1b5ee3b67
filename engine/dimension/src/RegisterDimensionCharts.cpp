/*
 * Ties each request code of the dimension commands to a factory for its chart class, so the
 * request table can make a new chart when the code arrives. The codes are not in ascending order
 * (89 stands before 87), so check the whole list before adding one.
 */
#include "engine/core/RequestTable.h"
#include "engine/dimension/DimensionCharts.h"

void RegisterDimensionCharts() {
    RegisterChart(24, NewChart<Create2PointDimChart>);
    RegisterChart(25, NewChart<CreateEntityDimChart>);
    RegisterChart(27, NewChart<Create2LineAngDimChart>);
    RegisterChart(28, NewChart<Create3PointAngDimChart>);
    RegisterChart(29, NewChart<CreateContinueDimChart>);
    RegisterChart(63, NewChart<CreateNCDimChart>);
    RegisterChart(64, NewChart<AddNCDimChart>);
    RegisterChart(89, NewChart<RemoveNCDimChart>);
    RegisterChart(87, NewChart<CreateOrdDimChart>);
    RegisterChart(88, NewChart<AddOrdDimChart>);
    RegisterChart(26, NewChart<MoveDimLineChart>);
    RegisterChart(30, NewChart<MoveDimTextChart>);
    RegisterChart(31, NewChart<SetDimTextHomeChart>);
    RegisterChart(61, NewChart<SetDimTextChart>);
    RegisterChart(62, NewChart<MeasureChart>);
    RegisterChart(97, NewChart<UpdateDimArrowChart>);
}
