// Resource ids of the PDM link's host plug-in.
#pragma once

#define IDD_INSERT_DWG 200
#define IDC_INSERT_SYMBOL 200
#define IDC_INSERT_BLOCK 201
#define IDC_INSERT_XREF 202
