#include "engine/direct/DaTvxConv.h"

#include <string>

#include "common/AnsiText.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/tvxconv/GeomArxView.h"
#include "cvacaddb/GroupManager.h"
#include "ed/aced.h"
#include "tvx/ISGeomModel.h"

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
    view.Convert(-1.0, false);
    if (groups) {
        groups->PurgeEmptyGroups(1);
        groups->SetEditorUpdateMode(true);
    }
    return 0;
}
