#include "ListExport.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "ExcelConnection.h"
#include "ExcelData.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbObjectIterator.h"
#include "ed/aced.h"

namespace {

// The status bar's progress meter over the block references of one export.
class ProgressMeter {
public:
    explicit ProgressMeter(int count) {
        acedSetStatusBarProgressMeter(L"Untersuche BlockReferenzen", 0, count);
    }
    ~ProgressMeter() { acedRestoreStatusBar(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;
    void At(int index) { acedSetStatusBarProgressMeterPos(index); }
};

// An export that matched nothing says so, or the user sees only the
// workbook's headings and cannot tell why.
void ReportNoMatch(const CSheetlinkConfig& config, int examined) {
    const CString file = config.GetFileName();
    acutPrintf(L"\n%d %s untersucht, keine passt zur Konfiguration in %s: nichts exportiert.\n", examined,
               examined == 1 ? L"Blockreferenz" : L"Blockreferenzen",
               file.IsEmpty() ? L"WexmoorSheetlink.ini (nicht gelesen)" : file.GetString());
}

// Whether a block reference carries attributes. One without (the origin
// marker of a group that is no part) has nothing to list: it gives no row.
bool HasAttributes(AcDbObjectId id) {
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) return false;
    AcDbObjectIterator* attributes = reference->attributeIterator();
    attributes->start();
    const bool any = !attributes->done();
    delete attributes;
    reference->close();
    return any;
}

// Where a run's list ends on one worksheet, and the columns its
// configurations fill there.
struct ListEnd {
    int nextRow = 0; // the first row below the list
    std::set<CString> columns;
};

// The rows below each list, down to where an earlier, longer list ended
// (the first row that holds nothing in any of the list's columns), are
// emptied in those columns: an export again after parts were erased leaves
// no rows of them. Other cells keep their contents.
void ClearBelowLists(const std::map<CString, ListEnd>& ends, CExcelConnection& connection) {
    constexpr int kLastRow = 1048576;
    for (const auto& [worksheet, end] : ends) {
        for (int row = std::max(end.nextRow, 1); row <= kLastRow; ++row) {
            bool any = false;
            for (const CString& column : end.columns) {
                if (!connection.CellHasValue(worksheet, column, row)) continue;
                any = true;
                connection.ClearCell(worksheet, column, row);
            }
            if (!any) break;
        }
    }
}

// The list's columns of one written row that the row left empty: what an
// earlier list put there (a part that is gone) is emptied.
void ClearUnwritten(CExcelConnection& connection, const CString& worksheet, int row,
                    const std::set<CString>& columns, const std::set<CString>& written) {
    for (const CString& column : columns)
        if (!written.count(column) && connection.CellHasValue(worksheet, column, row))
            connection.ClearCell(worksheet, column, row);
}

// Every worksheet the configurations name, with their columns; the list
// starts at the smallest row offset until rows are written there.
template <class Configs> std::map<CString, ListEnd> ListAreas(const Configs& configs) {
    std::map<CString, ListEnd> ends;
    for (const auto& config : configs) {
        auto [it, first] = ends.try_emplace(config->GetWorksheet());
        if (first || config->GetRowOffset() < it->second.nextRow) it->second.nextRow = config->GetRowOffset();
        for (const auto& [tag, column] : config->GetColumns())
            if (!column.IsEmpty()) it->second.columns.insert(column);
    }
    return ends;
}

} // namespace

bool ListMatchesAny(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences, bool partList) {
    for (int i = 0; i < blockReferences.length(); ++i) {
        const bool match =
            partList ? FindMatchingConfig(blockReferences[i], config.GetPartListConfigs()) != nullptr
                     : FindMatchingConfig(blockReferences[i], config.GetPosListConfigs()) != nullptr;
        if (match) return true;
    }
    ReportNoMatch(config, blockReferences.length());
    return false;
}

bool ExportPositionList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                        CExcelConnection& connection) {
    std::unordered_map<std::wstring, int> lastRow; // worksheet -> the last row used on it
    std::map<CString, ListEnd> ends = ListAreas(config.GetPosListConfigs());
    int matched = 0;
    ProgressMeter meter(blockReferences.length());
    for (int i = 0; i < blockReferences.length(); ++i) {
        meter.At(i);
        const AcDbObjectId id = blockReferences[i];
        const BlockConfig* match = FindMatchingConfig(id, config.GetPosListConfigs());
        if (!match || !HasAttributes(id)) continue;
        ++matched;

        const CString& worksheet = match->GetWorksheet();
        auto [it, first] = lastRow.try_emplace(worksheet.str(), match->GetRowOffset());
        if (!first && it->second < std::numeric_limits<int>::max()) ++it->second;
        const int row = it->second;
        if (first && row == 0) WarnRowZero(worksheet);
        if (row < std::numeric_limits<int>::max()) ends[worksheet].nextRow = row + 1;

        AcDbBlockReference* reference = nullptr;
        if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) continue;
        std::set<CString> written;
        AcDbObjectIterator* attributes = reference->attributeIterator();
        for (attributes->start(); !attributes->done(); attributes->step()) {
            AcDbAttribute* attribute = nullptr;
            if (acdbOpenObject(attribute, attributes->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            // An attribute whose tag has no column is left out.
            const CString column = match->GetColumn(CString(attribute->tagConst()));
            connection.WriteCell(worksheet, column, row, CString(attribute->textStringConst()));
            written.insert(column);
            attribute->close();
        }
        delete attributes;
        reference->close();
        ClearUnwritten(connection, worksheet, row, ends[worksheet].columns, written);
    }
    if (matched == 0) ReportNoMatch(config, blockReferences.length());
    ClearBelowLists(ends, connection);
    return true;
}

bool ExportPartList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                    CExcelConnection& connection) {
    CExcelData data;
    int matched = 0;
    {
        ProgressMeter meter(blockReferences.length());
        for (int i = 0; i < blockReferences.length(); ++i) {
            meter.At(i);
            const AcDbObjectId id = blockReferences[i];
            const BlockConfigPartlist* match = FindMatchingConfig(id, config.GetPartListConfigs());
            if (!match || !HasAttributes(id)) continue;
            ++matched;
            AcDbBlockReference* reference = nullptr;
            if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) continue;
            data.AddBlockReference(match->GetWorksheet(), *reference, *match);
            reference->close();
        }
    }
    if (matched == 0) ReportNoMatch(config, blockReferences.length());
    data.Write(connection);
    std::map<CString, ListEnd> ends = ListAreas(config.GetPartListConfigs());
    for (const auto& partList : config.GetPartListConfigs())
        if (!partList->GetSumRow().IsEmpty())
            ends[partList->GetWorksheet()].columns.insert(partList->GetSumRow());
    for (const auto& [worksheet, sheet] : data.GetWorksheets()) {
        long long next = 0;
        for (std::size_t i = 0; i < sheet.GetRows().size(); ++i) {
            const CRowData& written = sheet.GetRows()[i];
            const long long row = static_cast<long long>(i) + written.GetRowOffset();
            next = std::max(next, row + 1);
            if (row < 1 || row > std::numeric_limits<int>::max()) continue;
            std::set<CString> columns{written.GetQuantityColumn()};
            for (const auto& [column, text] : written.GetCells())
                columns.insert(column);
            ClearUnwritten(connection, worksheet, static_cast<int>(row), ends[worksheet].columns, columns);
        }
        ends[worksheet].nextRow =
            static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max()));
    }
    ClearBelowLists(ends, connection);
    return true;
}
