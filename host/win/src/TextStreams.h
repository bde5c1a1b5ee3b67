// Text-mode streams of _wfopen: CR LF translation on top of ordinary stdio
// streams (internal to host_win).
#pragma once

#include <cstdio>
#include <filesystem>

namespace win::detail {

enum class TextOpen { Read, Write, Append, ReadPlus, WritePlus, AppendPlus };

// Opens `target` as a text stream; null with errno set on failure.
FILE* OpenTextStream(const std::filesystem::path& target, TextOpen how);

// Copies what text streams have written since the last call to their files,
// and forgets streams that were closed.
void SyncTextStreams();

} // namespace win::detail
