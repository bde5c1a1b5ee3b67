// What has a drawing scale of the suite, and when two scales differ: one rule
// for every chart that compares the scales of entities. An entity the host
// drew (or another program) carries no scale of the suite; it leaves the
// drawing scale as it is and so differs from no scale.
#pragma once

class AcDbEntity;

// The scale the suite stored with the entity, 0 when it has none.
double SuiteScaleOf(AcDbEntity* ent);
// Whether two scales of SuiteScaleOf differ: only two scales that both are
// there can (a stored NaN differs from every one).
inline bool ScalesDiffer(double first, double second) {
    return first != 0.0 && second != 0.0 && !(first == second);
}
