// The environment as the stand-in reads and sets it from its own code, and the
// defaults of a stand-in machine (see Environment.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win/Environment.h"

namespace win {

std::optional<std::wstring> GetEnv(std::wstring_view name);
void SetEnv(std::wstring_view name, std::wstring_view value);
void UnsetEnv(std::wstring_view name);
std::wstring ExpandEnvironment(std::wstring_view text);

// Sets the defaults listed above for `root` (SetRoot calls it). `force` sets
// them even when the environment is already marked for this root (tests).
void ApplyEnvironmentDefaults(const std::filesystem::path& root, bool force);

} // namespace win
