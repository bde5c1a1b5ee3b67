// XLSAVE: what the user does in the spreadsheet program after an export,
// saving its open workbooks, typed on the host's command line.
#include "Programs.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "office/OfficePrograms.h"

namespace office {

void RegisterSpreadsheetCommands() {
    ed::session();
    ed::registerHostCommand({.name = L"XLSAVE",
                             .make = ed::immediate([] {
                                 for (const std::wstring& line : SaveOpenWorkbooks())
                                     ed::session().output(L"\n" + line);
                                 return ed::HostCommand::Step::Done;
                             }),
                             .needsDrawing = false});
}

} // namespace office
