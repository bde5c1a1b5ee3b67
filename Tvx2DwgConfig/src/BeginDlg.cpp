/*
 * Builds the page from its dialog template and nothing more.
 */
#include "BeginDlg.h"

#include "resource.h"

CBeginDlg::CBeginDlg() : CSheetPage(IDD_BEGIN) {}
