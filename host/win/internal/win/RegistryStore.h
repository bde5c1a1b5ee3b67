// The stand-in's side of the registry: the hive files behind the predefined
// keys, reloading them, and what was recorded of a key's security (see
// Registry.h for the functions).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "win/Registry.h"

namespace win {

// Drops every in-memory hive and every open handle; the next registry call
// loads the hives again from their files. This is a process restart as far as
// the registry is concerned (tests use it; SetRoot calls it).
void RegistryReload();

// Changes made while a batch is open (in any thread: the registry waits for
// the batch) are written once per hive when it closes, instead of once per
// change; the other programs of the suite wait for it before they change a
// hive, and see all of it or nothing. Batches nest: the outermost writes.
// A failed write drops the batch's changes (the hive is read again from its
// file) and is what Commit returns.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
    // Ends the batch now: ERROR_SUCCESS, or ERROR_CANTWRITE.
    LONG Commit();

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// A file was written atomically into `folder`: when that is the registry
// folder of the current root, the processes of the suite look at the hive
// files again at their next registry call.
void RegistryNoteHiveWritten(const std::filesystem::path& folder);

// The hive file of a predefined root key (HKCU.reg, HKLM.reg, HKCR.reg under
// <root>/registry/); empty for any other handle.
std::filesystem::path RegistryHiveFile(HKEY root);

// What RegCreateKeyEx recorded of a key's security attributes: "" when none
// were given, else a short description ("null DACL", "DACL", "default",
// with ", inherit" when the handle was to be inheritable). Recorded, not enforced.
std::wstring RegistryKeySecurity(HKEY hKey);

// Whether the hive change counters lie in shared memory (else every registry
// call looks at the hive files).
bool RegistryCountersShared();

// Test hook: the counters taken from the segment of `key` instead of this
// user's own (0: this user's own again), as a new process would take them.
void RegistryCountersKeyForTests(int key);

} // namespace win
