// Command lines and program names as the stand-in's process functions take
// them (see WinProcess.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/WinProcess.h"

namespace win {

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
// The Linux path of the program CreateProcessW would start, or empty.
std::string ResolveProgram(std::wstring_view name);
// GetCommandLineW's text for the given arguments (the program first).
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);
// GetCommandLineW's text: the line CreateProcessW gave the process (`given`)
// when it splits into these arguments, else the arguments joined.
std::wstring CommandLineOf(const std::vector<std::wstring>& args, const std::wstring& given);

} // namespace win
