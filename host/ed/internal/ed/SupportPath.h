// The host's support path: where acedFindFile looks for support files.
#pragma once

#include <string>
#include <vector>

namespace ed {

// Folders (Windows-style or Linux) searched after the drawing's folder and
// the current folder; starts from the environment variable
// CORVANE_SUPPORT_PATH (";"-separated) when set.
std::vector<std::wstring>& supportPath();
bool findSupportFile(const std::wstring& name, std::wstring& found);
// Makes the database's file search (AcDbHostApplicationServices::findFile)
// look along the support path too; the session does it when it starts.
void installSupportPathServices();

// The key (below HKEY_CURRENT_USER) of the current profile's "General"
// values; the host program names it at its start, empty without a profile.
std::wstring& profileGeneralKey();
// A text of the current profile's "General" values ("ACAD", "QnewTemplate"),
// read when asked; empty when there is none.
std::wstring profileText(const std::wstring& name);

} // namespace ed
