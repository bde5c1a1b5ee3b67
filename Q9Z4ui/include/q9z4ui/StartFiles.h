// The Forth start files of the panels, loaded once the configuration's
// variables exist: the two of the library folder, then the user's own, so
// that the user's definitions replace the others.
#pragma once

#include "q9z4ui/CV_Application.h" // the loaders are its static members
