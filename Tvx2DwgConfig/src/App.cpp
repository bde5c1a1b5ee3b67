// Tvx2DwgConfig: the configurator of the Tarvix conversion settings.
//
//     Tvx2DwgConfig [--root DIR] [< script]
//
// Shows the property sheet "Tvx2Dwg Konfigurator"; its actions come from the
// terminal or, one a line, from standard input. The end of the input cancels.
#include "MainDlg.h"

CConfiguratorApp theApp;
