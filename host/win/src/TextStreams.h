// Text-mode streams of _wfopen: CR LF translation on top of ordinary stdio
// streams (internal to host_win).
#pragma once

#include <cstdio>
#include <filesystem>

namespace win::detail {

enum class TextOpen { Read, Write, Append, ReadPlus, WritePlus, AppendPlus };

// Opens `target` as a text stream; null with errno set on failure.
FILE* OpenTextStream(const std::filesystem::path& target, TextOpen how);

// Remembers a stream that _wfopen returned: the first wide function used on
// it switches it to code page 1252 (PrepareWideStream).
void RegisterWinStream(FILE* stream, const std::filesystem::path& target, TextOpen how, bool binary);
void PrepareWideStream(FILE* stream);

// Copies what text streams have written since the last call to their files,
// and forgets streams that were closed.
void SyncTextStreams();

} // namespace win::detail
