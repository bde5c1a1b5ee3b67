// The instance handle of cvacaddb24, under which its dialog templates lie.
#pragma once

#include "win/WinTypes.h"

HINSTANCE CvModuleInstance();
