// Resource numbers of the panel windows (Q9Z4ui.rc).
#pragma once

#define IDD_MENU_GENERATOR 101
#define IDD_MENU_PANEL 129
#define IDB_SPLASH 143
#define IDD_TOOLTIP 144
#define IDC_TOOLTIP_TEXT 1049
