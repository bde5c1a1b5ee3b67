// The set-up of a new stand-in machine, as a machine image runs its set-up
// programs on its first start. The programs are listed in "machine-setup.txt"
// beside cvhost (the build writes it), one a line: the program's file name
// in cvhost's folder, a space, then the registry key that its work leaves
// ("HKEY_LOCAL_MACHINE\..." or "HKEY_CURRENT_USER\..."). Empty lines and
// lines starting with "#" are skipped. cvhost knows nothing of what a program
// sets up: it starts each one whose key the root lacks, or that was last run
// from another folder or as another file (another build's host set the root
// up, or the build was made again).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace machine {

struct SetupStep {
    std::wstring program; // file name in cvhost's folder
    std::wstring key;     // the key its work leaves, with the hive's name
};

// The steps of a list text; false with the line's number and the reason for
// a line that names no key, a hive this machine has not, or a program with a
// folder.
bool ParseSetupList(const std::string& text, std::vector<SetupStep>& steps, std::string& error);

// Whether the current root has that key.
bool HasKey(const std::wstring& key);

// The folder a set-up program was last run from on this root, with the
// program's size and time then (empty: never), and the note of a run.
std::wstring LastRunFrom(const std::wstring& program);
void NoteRunFrom(const std::wstring& program, const std::wstring& folder);
// What a run of the program file is noted as: its folder, size and time.
std::wstring RunNoteOf(const std::filesystem::path& program);

// Runs the steps of the list file `list` (none when it does not exist) whose
// key the current root lacks or that were last run from another folder or as another file, one after the
// other, each waited for (at most `timeoutMs`; then it is ended) without input, writing to cvhost's output
// and error output. What failed (a list that cannot be read, a program that cannot start, ends with an exit
// code other than 0 or takes too long) is in `errors`, a line each; the other steps still run.
void RunMachineSetup(const std::filesystem::path& list, std::vector<std::string>& errors,
                     unsigned long timeoutMs = 600000);

} // namespace machine
