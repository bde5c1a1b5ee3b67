// The Forth start files of the panels, loaded once the configuration's
// variables exist: the two of the library folder, then the user's own, so
// that the user's definitions replace the others.
#pragma once

#include <string>
#include <vector>

namespace CV_Application {
// The installed start files in loading order (those that exist).
std::vector<std::wstring> InstalledStartFiles();
// Loads each file into the interpreter; a file that does not exist is skipped.
void LoadStartFiles(const std::vector<std::wstring>& files);
} // namespace CV_Application
