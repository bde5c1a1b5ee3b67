#include "ExcelData.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "ExcelConnection.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbObjectIterator.h"
#include "ed/aced.h"

AttributeMap ReadAttributes(const AcDbBlockReference& reference) {
    AttributeMap attributes;
    AcDbObjectIterator* it = reference.attributeIterator();
    if (!it) return attributes;
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        attributes[CString(attribute->tagConst())] = CString(attribute->textStringConst());
        attribute->close();
    }
    delete it;
    return attributes;
}

std::vector<CString> CRowData::SplitFields(const CString& differenceFields) {
    // The text before each comma that is not the first character is a
    // field; the rest is the last one.
    std::vector<CString> fields;
    CString rest = differenceFields;
    for (int comma = rest.Find(L','); comma > 0; comma = rest.Find(L',')) {
        fields.push_back(rest.Left(comma));
        rest = rest.Mid(comma + 1);
    }
    fields.push_back(rest);
    return fields;
}

CString CRowData::BuildKey(const CString& differenceFields, const AttributeMap& attributes) {
    CString key;
    for (const CString& field : SplitFields(differenceFields)) {
        auto it = attributes.find(field);
        if (it == attributes.end()) continue;
        if (!key.IsEmpty()) key += L",";
        key += it->second;
    }
    return key;
}

// Whether the attributes carry any of the fields; fields that name no tag
// at all (none configured) count as carried, so such rows take everything.
static bool CarriesAnyField(const CString& differenceFields, const AttributeMap& attributes) {
    const std::vector<CString> fields = CRowData::SplitFields(differenceFields);
    if (fields.size() == 1 && fields.front().IsEmpty()) return true;
    return std::any_of(fields.begin(), fields.end(),
                       [&](const CString& field) { return attributes.count(field) != 0; });
}

void CRowData::FillEmpty(const std::map<CString, CString>& cells) {
    for (const auto& [column, text] : cells)
        if (column != m_quantityColumn && !text.IsEmpty() && m_cells[column].IsEmpty())
            m_cells[column] = text;
}

bool CRowData::HasSameKey(const AttributeMap& attributes) const {
    return BuildKey(m_differenceFields, attributes) == m_key;
}

void CRowData::Open(const BlockConfigPartlist& config, const AttributeMap& attributes) {
    m_quantity = 0;
    if (!config.GetSumAttribute().IsEmpty()) m_sumAttribute = config.GetSumAttribute();
    m_quantityColumn = config.GetSumRow();
    m_rowOffset = config.GetRowOffset();
    m_differenceFields = config.GetDifferenceFields();
    m_key = BuildKey(m_differenceFields, attributes);
}

void CRowData::Accumulate(const BlockConfigPartlist& config, const AttributeMap& attributes) {
    for (const auto& [tag, text] : attributes) {
        const CString column = config.GetColumn(tag);
        if (!column.IsEmpty() && tag != m_sumAttribute) m_cells[column] = text;
    }
    // The quantity counts the references, or adds up their sum attribute
    // where they have one; held within the range of int.
    long long grown = m_quantity + 1LL;
    if (auto it = attributes.find(m_sumAttribute); !m_sumAttribute.IsEmpty() && it != attributes.end())
        grown = m_quantity + static_cast<long long>(LeadingNumber(it->second));
    if (grown > std::numeric_limits<int>::max()) grown = std::numeric_limits<int>::max();
    if (grown < std::numeric_limits<int>::min()) grown = std::numeric_limits<int>::min();
    m_quantity = static_cast<int>(grown);
}

void CRowData::Write(CExcelConnection& connection, const CString& worksheet, int index) const {
    const long long row = static_cast<long long>(index) + m_rowOffset;
    if (row < 1 || row > std::numeric_limits<int>::max()) return;
    for (const auto& [column, text] : m_cells)
        connection.WriteCell(worksheet, column, static_cast<int>(row), text);
    // The quantity as a number, which the sheet can add up.
    if (!m_quantityColumn.IsEmpty())
        connection.WriteNumber(worksheet, m_quantityColumn, static_cast<int>(row), m_quantity);
}

std::size_t CWorksheetData::KeyHash::operator()(const std::pair<CString, CString>& k) const {
    const std::size_t a = std::hash<std::wstring>()(k.first.str());
    return a ^ (std::hash<std::wstring>()(k.second.str()) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

CRowData& CWorksheetData::AddBlock(const BlockConfigPartlist& config, const AttributeMap& attributes) {
    // The first row whose own fields give its key over these attributes;
    // one look-up per distinct set of difference fields, not one per row.
    // A reference without any of a row's fields is no such part: a title
    // block or a balloon does not fold into a row of parts.
    std::size_t first = m_rows.size();
    for (const CString& fields : m_fieldSets) {
        if (!CarriesAnyField(fields, attributes)) continue;
        auto it = m_index.find({fields, CRowData::BuildKey(fields, attributes)});
        if (it != m_index.end() && it->second < first) first = it->second;
    }
    if (first < m_rows.size()) {
        m_rows[first].Accumulate(config, attributes);
        return m_rows[first];
    }
    CRowData row;
    row.Open(config, attributes);
    row.Accumulate(config, attributes);
    if (std::find(m_fieldSets.begin(), m_fieldSets.end(), row.GetDifferenceFields()) == m_fieldSets.end())
        m_fieldSets.push_back(row.GetDifferenceFields());
    // A reference without its own fields has its row to itself.
    if (CarriesAnyField(row.GetDifferenceFields(), attributes))
        m_index.emplace(std::pair{row.GetDifferenceFields(), row.GetKey()}, m_rows.size());
    m_rows.push_back(std::move(row));
    return m_rows.back();
}

void CExcelData::AddBlockReference(const CString& worksheet, const AcDbBlockReference& reference,
                                   const BlockConfigPartlist& config) {
    AddAttributes(worksheet, ReadAttributes(reference), config);
}

CRowData& CExcelData::AddAttributes(const CString& worksheet, const AttributeMap& attributes,
                                    const BlockConfigPartlist& config) {
    return m_worksheets[worksheet].AddBlock(config, attributes);
}

void CExcelData::Write(CExcelConnection& connection) const {
    for (const auto& [worksheet, data] : m_worksheets) {
        int index = 0;
        bool warned = false;
        for (const CRowData& row : data.GetRows()) {
            if (!warned && static_cast<long long>(index) + row.GetRowOffset() == 0) {
                WarnRowZero(worksheet);
                warned = true;
            }
            row.Write(connection, worksheet, index++);
        }
    }
}

void WarnRowZero(const CString& worksheet) {
    acutPrintf(L"\nZeile 0 der Tabelle %s wird nicht beschrieben (RowOffset fehlt oder ist 0).\n",
               worksheet.GetString());
}
