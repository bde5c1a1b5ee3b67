// The runtime's process-wide state starts empty for every test.
#include "com/ComRuntime.h"
#include "testsupport/ResetHooks.h"

const cvtest::Reset kComReset([] { com::ResetForTests(); });
