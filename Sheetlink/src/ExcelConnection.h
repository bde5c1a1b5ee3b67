// The export's line to the spreadsheet program: late-bound automation calls
// on its application, the drawing's workbook and single cells written by
// worksheet name, column letter and row.
#pragma once

#include "com/ObjBase.h"
#include "com/OleAuto.h"
#include "ui/CString.h"

class CExcelConnection {
public:
    CExcelConnection() = default;
    ~CExcelConnection();
    CExcelConnection(const CExcelConnection&) = delete;
    CExcelConnection& operator=(const CExcelConnection&) = delete;

    // OLE and COM for this connection; UninitCom undoes exactly what InitCom did.
    void InitCom();
    void UninitCom();
    // Attaches to the running program or starts it (made visible when asked);
    // 0 when it is not installed or gives no workbook collection.
    int Start(bool visible);
    // Finds the workbook among the open ones, opens it, or makes it from the
    // template and saves it under the path. True when its worksheets are known.
    bool OpenWorkbook(const CString& path);
    // The Cells of the named worksheet (empty: the active sheet); the caller releases it.
    bool GetCells(const CString& worksheet, IDispatch*& cells);
    // Puts the text into one cell; nothing for an empty column or a row below 1.
    void WriteCell(const CString& worksheet, const CString& column, int row, const CString& text);
    // The same with a number, which the program keeps as a number.
    void WriteNumber(const CString& worksheet, const CString& column, int row, LONG number);
    // Whether one cell holds anything; false too when it cannot be read.
    bool CellHasValue(const CString& worksheet, const CString& column, int row);
    // Empties one cell.
    void ClearCell(const CString& worksheet, const CString& column, int row);
    // Lets go of the worksheets and the application.
    void Release();

    void SetTemplate(const CString& name) { m_template = name; }
    const CString& GetTemplate() const { return m_template; }

private:
    // Puts the value (which it takes over) into one cell.
    void PutCell(const CString& worksheet, const CString& column, int row, VARIANT value);
    // Reports an automation error once; every later cell is skipped.
    void Fail(const CString& what, const CString& description);

    IDispatch* m_app = nullptr;
    CLSID m_clsid{};
    bool m_haveClsid = false;
    bool m_oleInitialized = false;
    bool m_comInitialized = false;
    CString m_template;
    IDispatch* m_worksheets = nullptr;
    bool m_failed = false;
};
