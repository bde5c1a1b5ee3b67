// Whole-file helpers of the stand-in on Linux paths (already mapped), and the
// hooks of its text streams (see WinFile.h).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "win/WinFile.h"

namespace win {

// Writes `bytes` to a temporary file in the target's folder, flushes it to the
// disk and renames it over `target`, so that readers see either the old or the
// new file, never a part. On failure the old file is left as it was.
std::error_code WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);
// The same, and once the new file is complete, the file it replaces kept as
// `backup` (a drawing's ".bak"), replaced just as atomically. A file with the
// read-only attribute is never replaced (EACCES). Temporaries of the target
// left by processes that no longer run are removed.
std::error_code WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                                const std::filesystem::path& backup);

// Reads a whole file.
std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// Test hook: the next WriteFileAtomic writes `bytesBeforeFailure` bytes of its
// temporary file and then fails as a full disk would.
void FailNextAtomicWriteForTests(std::size_t bytesBeforeFailure);

// Brings every file written through a text-mode stream up to date (see above).
void SyncTextFiles();

// fgetws / fputws / fwprintf on a narrow stream, one code page 1252 byte per
// character. Same results as the C functions (null / EOF / negative on failure).
// For streams of _wfopen the C functions themselves do the same now; these
// remain for streams that are already narrow.
wchar_t* FgetwsAnsi(wchar_t* buffer, int count, FILE* stream);
int FputwsAnsi(const wchar_t* text, FILE* stream);
int FwprintfAnsi(FILE* stream, const wchar_t* format, ...);

// FILETIME of a file clock time point.
FILETIME ToFileTime(std::filesystem::file_time_type time);

} // namespace win
