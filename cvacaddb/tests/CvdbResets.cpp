// What cvacaddb24 keeps for the whole process, made new around every test as
// in a process of its own: the configuration manager with its message
// catalogue and its pen-to-lineweight map, the error log, the settings class
// in the host's class dictionary, and the cursor aid's switches and texts.
#include "cvacaddb/CRVNInputPointFilter.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/DimensionReactors.h"
#include "testsupport/ResetHooks.h"

namespace {

const cvtest::Reset kConfig([] { CvAcadDbConfig::ResetForTests(); });
const cvtest::Reset kErrorLog([] { InitCvErrorLog(0); });
const cvtest::Reset kSettingsClass([] { CorvaneVars::ResetForTests(); });
const cvtest::Reset kDimReactorClasses([] { ResetCvDimensionReactorsForTests(); });
const cvtest::Reset kPointFilter([] { CRVNInputPointFilter::ResetForTests(); });

} // namespace
