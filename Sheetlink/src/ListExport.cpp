#include "ListExport.h"

#include <limits>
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

        AcDbBlockReference* reference = nullptr;
        if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIterator* attributes = reference->attributeIterator();
        for (attributes->start(); !attributes->done(); attributes->step()) {
            AcDbAttribute* attribute = nullptr;
            if (acdbOpenObject(attribute, attributes->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            // An attribute whose tag has no column is left out.
            connection.WriteCell(worksheet, match->GetColumn(CString(attribute->tagConst())), row,
                                 CString(attribute->textStringConst()));
            attribute->close();
        }
        delete attributes;
        reference->close();
    }
    if (matched == 0) ReportNoMatch(config, blockReferences.length());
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
    return true;
}
