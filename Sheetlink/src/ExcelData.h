// The part list as it is gathered before it is written: per worksheet the
// rows of alike block references, each with its cells and its quantity.
#pragma once

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "BlockConfig.h"
#include "ui/CString.h"

class AcDbBlockReference;
class CExcelConnection;

// Attribute tag -> text of one block reference (a later attribute with the
// same tag replaces the earlier one).
using AttributeMap = std::map<CString, CString>;

// Reads the attributes of an open block reference in its own order; those
// that cannot be opened are left out.
AttributeMap ReadAttributes(const AcDbBlockReference& reference);

// Row 0 is never written (rows count from 1): a worksheet whose first row
// would be 0 loses it, which the user is told once per worksheet and run.
void WarnRowZero(const CString& worksheet);

class CRowData {
public:
    CRowData() = default;
    virtual ~CRowData() = default;
    CRowData(const CRowData&) = default;
    CRowData& operator=(const CRowData&) = default;

    // The grouping key: the texts of the difference fields (comma-separated
    // tags) that the attributes have, joined by commas.
    static CString BuildKey(const CString& differenceFields, const AttributeMap& attributes);
    // The difference fields split at their commas, as BuildKey reads them.
    static std::vector<CString> SplitFields(const CString& differenceFields);
    bool HasSameKey(const AttributeMap& attributes) const;
    // Takes one more block reference into the row: its texts into the
    // configured columns and its part of the quantity.
    void Accumulate(const BlockConfigPartlist& config, const AttributeMap& attributes);
    // Cells of a mark of the row's part (its balloon) in the columns the
    // row leaves empty; the quantity stays the row's own.
    void FillEmpty(const std::map<CString, CString>& cells);
    // Writes the row as the index-th of its worksheet.
    void Write(CExcelConnection& connection, const CString& worksheet, int index) const;

    // A new row for the configuration, its key built over the attributes.
    void Open(const BlockConfigPartlist& config, const AttributeMap& attributes);

    const CString& GetKey() const { return m_key; }
    const CString& GetDifferenceFields() const { return m_differenceFields; }
    int GetQuantity() const { return m_quantity; }
    int GetRowOffset() const { return m_rowOffset; }
    const CString& GetQuantityColumn() const { return m_quantityColumn; }
    const std::map<CString, CString>& GetCells() const { return m_cells; }

private:
    CString m_differenceFields;
    CString m_key;
    CString m_sumAttribute;
    CString m_quantityColumn;
    int m_quantity = 0;
    int m_rowOffset = 0;
    std::map<CString, CString> m_cells; // column letter -> text
};

class CWorksheetData {
public:
    CWorksheetData() = default;
    virtual ~CWorksheetData() = default;

    // The block reference joins the first row with its key, or opens a new
    // one; the row it went to. A reference that carries none of the
    // difference fields a row names joins no row of them.
    CRowData& AddBlock(const BlockConfigPartlist& config, const AttributeMap& attributes);
    const std::vector<CRowData>& GetRows() const { return m_rows; }

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<CString, CString>& k) const;
    };
    std::vector<CRowData> m_rows; // in the order their groups first appeared
    // (difference fields, key) -> the first row with them; rows of several
    // configurations may share a worksheet with fields of their own.
    std::unordered_map<std::pair<CString, CString>, std::size_t, KeyHash> m_index;
    std::vector<CString> m_fieldSets; // the distinct difference fields, in order of appearance
};

class CExcelData {
public:
    CExcelData() = default;
    virtual ~CExcelData() = default;
    virtual void AddBlockReference(const CString& worksheet, const AcDbBlockReference& reference,
                                   const BlockConfigPartlist& config);
    // The same with the attributes read already.
    CRowData& AddAttributes(const CString& worksheet, const AttributeMap& attributes,
                            const BlockConfigPartlist& config);
    // Every worksheet in name order, its rows in order.
    void Write(CExcelConnection& connection) const;
    const std::map<CString, CWorksheetData>& GetWorksheets() const { return m_worksheets; }

private:
    std::map<CString, CWorksheetData> m_worksheets;
};
