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

// The same in blocks, for files too large to hold twice: Open makes the
// temporary file, Write appends, Commit flushes it and renames it over the
// target. Without Commit (or after a failure) the temporary file is removed
// and the target left as it was.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // `backup`, when given, receives the file that the target replaces (see above).
    std::error_code Open(const std::filesystem::path& target, const std::filesystem::path& backup = {});
    std::error_code Write(std::string_view bytes);
    std::error_code Commit();

private:
    std::error_code Fail(int err);

    std::filesystem::path m_target;
    std::filesystem::path m_folder;
    std::filesystem::path m_temp;
    std::filesystem::path m_backup;
    int m_fd = -1;
    bool m_direct = false;                               // writing to a device as it is, no temporary
    std::size_t m_budget = static_cast<std::size_t>(-1); // bytes until a planned failure
    std::error_code m_error;
};

// Why a write of `target` failed with `ec`, in the words every writer gives:
// "the disk is full", "access denied, the file is read-only", "permission
// denied", "a folder of that name is in the way", "the folder does not
// exist", "too many open files", else the system's own text.
std::wstring WriteFailureText(const std::error_code& ec, const std::filesystem::path& target);

// Opens a file (a Linux path, already mapped) with open(2)'s `flags` without
// ever waiting on it: a folder is refused with EISDIR, and what is not a
// regular file (a FIFO, a socket, a device; the null device excepted) with
// EACCES, before it is opened and again on what was opened, so that no reader
// or writer hangs on a pipe that nobody feeds or reads a device without end.
// The descriptor returned blocks as usual; -1 and errno on failure.
int OpenFileWithoutWaiting(const std::filesystem::path& path, int flags, unsigned mode = 0666);
// The same as a stream of fopen's `mode` ("rb", "r+b", "wb", "ab" ...).
FILE* OpenStreamWithoutWaiting(const std::filesystem::path& path, const char* mode);

// Reads a whole file.
std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& bytes);
// Reads a whole file of at most `limit` bytes, opened without waiting and
// looked at on what was opened (see OpenFileWithoutWaiting); a longer one is
// refused with EFBIG: at once when what was opened says so, else after
// reading no more than one byte past the limit (a file that grows meanwhile).
std::error_code ReadFileBounded(const std::filesystem::path& path, std::size_t limit, std::string& bytes);
// Reads a whole file that starts with `signature`; of a file that starts
// otherwise only the signature's length is read (`bytes` then holds that much
// or less, and differs from the signature).
std::error_code ReadFileWithSignature(const std::filesystem::path& path, std::string_view signature,
                                      std::string& bytes);

// Test hook: the next WriteFileAtomic (or AtomicFileWriter) writes `bytesBeforeFailure` bytes of its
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
