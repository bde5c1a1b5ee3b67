// XLSAVE: what the user does in the spreadsheet program after an export,
// saving its open workbooks, typed on the host's command line. A workbook
// whose file could not be written is an error of the input (a script or
// cvhost then ends with a failure status).
#include <algorithm>
#include <string>
#include <vector>

#include "Programs.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "office/OfficePrograms.h"

namespace office {

void RegisterSpreadsheetCommands() {
    ed::session();
    ed::registerHostCommand({.name = L"XLSAVE",
                             .make = ed::immediate([] {
                                 std::vector<std::wstring> failed;
                                 for (const std::wstring& line : SaveOpenWorkbooks(failed)) {
                                     if (std::find(failed.begin(), failed.end(), line) != failed.end())
                                         ed::session().noteError(L"\n" + line);
                                     else
                                         ed::session().output(L"\n" + line);
                                 }
                                 return ed::HostCommand::Step::Done;
                             }),
                             .needsDrawing = false,
                             .undoStep = false});
}

} // namespace office
