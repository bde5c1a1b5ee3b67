// The file question behind the file dialogs of the framework and the host:
// the dialog's title, filter and proposal are shown on the command line and
// the user answers with a path (see ui/FileDialog.h).
#pragma once

#include <optional>
#include <string>

namespace ui {

struct FileRequest {
    std::wstring title;
    std::wstring proposal; // file name or path
    std::wstring initialDir;
    std::wstring defExt; // without the dot
    std::wstring filter; // shown only
    bool save = false;
    bool mustExist = false;
    bool overwritePrompt = false;
    bool folder = false; // a folder is asked for
};

// Asks the user for a file (or folder); the chosen Windows-style path, or
// nothing when cancelled.
std::optional<std::wstring> AskForFile(const FileRequest& req);

} // namespace ui
