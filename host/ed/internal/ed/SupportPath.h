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

} // namespace ed
