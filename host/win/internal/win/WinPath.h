// The stand-in machine's root folder and the mapping of Windows-style paths
// onto the Linux file system.
//
// Layout under the root:
//   drives/<letter>/   one folder per drive letter (lower case), "C:\" = drives/c/
//   registry/          the hive files (see Registry.h)
//   unc/<server>/...   "\\server\share\..." paths
//   devices/<name>/... "\\.\<name>\..." device paths
//   refused/...        where paths that name the stand-in's own files land
//
// Code that sets up or resets the machine (programs, tests) also finds here,
// through the headers below, the state that belongs to it: files written
// through text streams, the registry hives, the window list.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "win/FileBytes.h"
#include "win/RegistryStore.h"
#include "win/WindowRecords.h"

namespace win {

// The current root. Until SetRoot or ResolveRoot is called, this is the
// default that ResolveRoot("") would give (without creating it).
const std::filesystem::path& Root();

// Makes `root` the stand-in machine: creates it and drives/c, drops the
// in-memory registry when the root changes (the hives of the new root load on
// next use; setting the same root again keeps open registry handles), applies
// the environment defaults of Environment.h (EnvVars.h) and exports CORVANE_ROOT so that
// programs started from here find the same root.
void SetRoot(const std::filesystem::path& root);

// The one rule every program of the suite uses to find its root: `given` (the
// --root argument) when not empty, else the environment variable CORVANE_ROOT,
// else ~/.local/share/corvane (without HOME, corvane-UID in the temporary
// folder). Relative paths are made absolute. Calls SetRoot with the result and
// returns it. A root of another user, or one that others may write, is neither
// made nor read: CheckRoot then says why.
std::filesystem::path ResolveRoot(std::string_view given);

// Whether `root` (as ResolveRoot left it) is a folder that a program can
// work in; else false with the reason in words ("the root /x is not a
// folder", "cannot create the root /x: …", "cannot write the root /x:
// permission denied", "the root /x belongs to another user: …", "the root /x
// may be written by other users: …"). Programs check it before anything runs.
bool CheckRoot(const std::filesystem::path& root, std::string& error);

// The user's documents folder of the root (C:\Users\corvane\Documents), where
// the host starts.
std::filesystem::path DocumentsFolder();

// Makes the documents folder (created when missing) the process's current
// folder, so that relative names, the platform's and the C library's alike,
// resolve on the root and never in the Linux folder the program was started
// from. Programs call it once the root is set and the Linux paths of their
// arguments are made absolute (AbsoluteArgument); false with the reason when
// the folder cannot be entered.
bool EnterDocumentsFolder(std::string& error);

// A relative path given on a program's command line, made absolute against
// the Linux folder the program was started from (called before
// EnterDocumentsFolder); full paths of either kind are returned unchanged.
std::string AbsoluteArgument(const std::string& path);

// Windows-style path -> Linux path:
//  * "X:\a\b" and "X:/a/b" -> <root>/drives/x/a/b ("X:" alone and "X:rel" are taken
//    from the drive's top folder);
//  * "\\server\share\x" and "\\?\UNC\server\share\x" -> <root>/unc/server/share/x;
//  * "\\.\X:\a" and "\\?\X:\a" -> the drive's folder as above; any other
//    device name ("\\.\PIPE\x") -> <root>/devices/PIPE/x;
//  * "\a\b" (rooted, no drive) -> on the drive of the current directory, else C:;
//  * a Linux absolute path ("/home/u/x") is taken as it is;
//  * anything else is relative to the current directory.
// Backslashes and slashes both separate; the text ends at a NUL; empty
// components (a doubled backslash) and "." are dropped, ".." goes up but
// never above a drive's top folder or a share (nor above the drive or share
// of the current directory for a relative path). Below the drive folder, the
// current directory or a UNC share, each component that exists with another
// case is replaced by the existing name; the first component that does not
// exist and everything after it are kept as written.
// No path reaches the stand-in's own files (the folders registry/, office/,
// pdm/ and ipc/ of the root, the socket folder of its processes), under
// whatever name: what a path resolves to (links, /proc/self/root/..., a root
// given through a link) and the device and inode of the folders it passes
// are compared with them. A path that would reach them lands in <root>/refused/ instead, where nothing of the
// stand-in lives; so does a relative path while the current folder is one of the root's own, on no drive. A
// name with a character the platform refuses in names (a control character, ':' other than a drive's, * ? < >
// | ") lands there too, in any form but a Linux path outside the root; a trailing dot or blank is dropped
// from each name ("\\?\" paths keep them), and a Linux path into the root with one lands there. The
// platform's device names (CON, CONIN$, CONOUT$, PRN, AUX, COM1-9, LPT1-9, COM¹-³, LPT¹-³, with any
// extension, in any folder, however a path reaches it) land there too, except NUL, which is /dev/null.
std::filesystem::path MapPath(std::wstring_view windowsPath);

// Why a path that MapPath gave names no file, in words ("CON is a device,
// not a file", "the name reaches the machine's own files", the platform's
// "The filename, directory name, or volume label syntax is incorrect.", a relative name
// from a current folder that lies on no drive); empty for any other path.
// Such paths lie under <root>/refused/, where nothing exists.
std::wstring RefusalOf(const std::filesystem::path& mappedPath);

// Whether MapPath refused the path for a name the platform's file systems
// cannot hold (ERROR_INVALID_NAME).
bool IsRefusedName(const std::filesystem::path& mappedPath);

// Whether a Linux folder lies in the root but on none of its drives, shares
// or devices (the root folder itself, its registry): no current folder.
bool InRootsOwnFolder(const std::filesystem::path& folder);

// Linux path -> the Windows-style text module code expects: inside
// <root>/drives/<x>/ it is "X:\..." with backslashes; any other path is its
// Linux text (slashes), which MapPath accepts back unchanged.
std::wstring ToWindowsPath(const std::filesystem::path& path);

// Folder of the running executable (the host program or a stand-alone tool),
// from /proc/self/exe.
std::filesystem::path ExecutableFolder();

// Folder of the shared library (or executable) that contains `address`: a
// module passes the address of one of its own functions to find its folder.
std::filesystem::path ModuleFolderOf(const void* address);

// Test hook: SetRoot(root) plus a fresh environment default set, the registry
// dropped and the current directory set to drive C, whatever state the
// previous test left.
void ResetForTests(const std::filesystem::path& root);

} // namespace win
