#include "engine/direct/DaTvxConv.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/AnsiText.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/tvxconv/GeomArxView.h"
#include "cvacaddb/GroupManager.h"
#include "ed/aced.h"
#include "tvx/ISGeomModel.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

// The entities in the model space of the document's drawing.
long ModelSpaceEntityCount(AcApDocument* doc) {
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    AcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return 0;
    long count = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step())
            ++count;
        delete it;
    }
    space->close();
    return count;
}

} // namespace

int DaTvxConv::CheckFile(const wchar_t* fileName) {
    ISGeomModel model;
    model.SetFileName(fileName ? fileName : L"");
    const int code = model.CheckHeader();
    if (code == 0) return 0;
    const std::wstring name = fileName ? fileName : L"";
    const std::wstring errnoText = L"\nerrno = " + std::to_wstring(code);
    std::wstring text;
    if (code == ISGeomModel::kTooOld)
        text = DrafterText(319) + L" (Version: " + AnsiToWide(model.GetVersionString()) + L")\n" + name +
               errnoText;
    else if (code == ISGeomModel::kNotTarvix)
        text = L"Huhu " + DrafterText(318) + L":\n" + name + errnoText;
    else
        text = DrafterText(317) + L":\n" + name + errnoText;
    acedAlert(text.c_str());
    return -1;
}

int DaTvxConv::ConvertIntoDocument(AcApDocument* doc, const wchar_t* fileName) {
    if (!doc || !fileName) return -1;
    ISGeomModel model;
    model.SetFileName(fileName);
    const int readStart = GeomArxView::ClockMs();
    const int code = model.Load();
    if (code != 0) {
        const std::wstring text = std::wstring(L"TVX-Model ") + fileName +
                                  L"\nkann nicht geoeffnet werden.\nerrno = " + std::to_wstring(code);
        acedAlert(text.c_str());
        return -2;
    }
    // JOIN: the set-up of a converted drawing (limits, sheet format and scale,
    // UCS, insertion base, automatic save, zoom) comes with the service.
    AcadDb* slot = nullptr;
    GeomArxView view(&model);
    view.SetDatabaseSlot(&slot);
    view.SetReadStart(readStart);
    GroupManager* groups = TheGroupMgr(doc);
    if (groups) groups->SetEditorUpdateMode(false);
    const long before = ModelSpaceEntityCount(doc);
    view.Convert(-1.0, false);
    if (groups) {
        groups->PurgeEmptyGroups(1);
        groups->SetEditorUpdateMode(true);
    }
    // What came of it on one line, then what the user should know of.
    const GeomArxView::Statistics& s = view.Stats();
    const int errors = s.lineErrors + s.arcErrors + s.circleErrors + s.ellipseErrors + s.splineErrors +
                       s.textErrors + s.fontErrors + s.dimensionErrors + s.constructionLineErrors +
                       s.markerErrors + s.groupErrors + s.hatchErrors + s.areaErrors;
    const long made = std::max(0L, ModelSpaceEntityCount(doc) - before);
    std::error_code ec;
    const std::filesystem::path report = std::filesystem::absolute(view.ReportFileName(), ec);
    std::wstring line = L"\nTarvix-Import: " + std::to_wstring(model.recordCount) + L" Elemente, " +
                        std::to_wstring(made) + L" Objekte erzeugt, " + std::to_wstring(s.otherElements) +
                        L" übersprungen, " + std::to_wstring(errors) + L" Fehler";
    if (!view.ReportFailed()) line += L"; Protokoll: " + report.wstring();
    acutPrintf(L"%ls\n", line.c_str());
    if (view.ReportFailed())
        acutPrintf(L"Warnung: Das Protokoll %ls konnte nicht geschrieben werden.\n",
                   report.wstring().c_str());
    if (model.endedEarly)
        acutPrintf(L"Warnung: Die Zeichnung %ls endet mitten in einem Element; gelesen wurde bis dorthin.\n",
                   fileName);
    return 0;
}
