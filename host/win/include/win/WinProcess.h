// Processes, waits, events and loaded modules.
//
// CreateProcessW really starts the program: the application name (or the
// first word of the command line) is a Windows-style or Linux path; a name
// ending in ".exe" that does not exist is tried without the extension (the
// suite's programs have none on Linux); a bare name is looked for in the
// folder of the running program, the current folder and PATH. The command
// line is split into arguments by the platform's rules (CommandLineToArgvW)
// and the child inherits the environment (so it shares CORVANE_ROOT). The
// process handle waits (WaitForSingleObject) and gives the exit code.
//
// Events are auto- or manual-reset objects that threads of the process wait on.
#pragma once

#include "win/WinTypes.h"

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// Processes, threads and events; a process handle is signalled when it ends.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
BOOL CloseHandle(HANDLE hObject);
void Sleep(DWORD dwMilliseconds);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
// Runs the routine on a thread of its own; the handle is signalled when it returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// Splits a command line as the platform does: blanks separate; "..." groups;
// 2n backslashes before a quote give n backslashes and the quote acts;
// 2n+1 give n and a literal quote; "" inside quotes is a literal quote. The
// first word (the program) only honours quotes. The result is freed with
// LocalFree (one block).
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

// The command line the process was started with: its arguments (the program
// first) joined by blanks, each as it was given, an argument with a blank and
// no double quote in double quotes. So options such as /CRVN"Name" or
// /p "C:\x y\a.arg" read as they were typed. A process that CreateProcessW
// started gets the command line it was given, as written. The text belongs to
// the process.
LPWSTR GetCommandLineW();

// Modules: LoadLibraryW takes a Windows-style or Linux path, or a bare name
// looked for beside the running program; "name.dll" and "name.arx" also find
// "name.so". GetProcAddress finds exported C functions.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
using FARPROC = void (*)();
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Null: the running program; otherwise a loaded module by file name.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName is an address
// inside the module wanted (a function or variable of it).
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// The reasons a module's exported DllMain (instance, reason, reserved) is
// called with: the host's module loader calls it with the module's instance
// when it maps a plug-in and before it frees it.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
// Thread notifications are not sent here (one thread): the call only succeeds.
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

// Critical sections: a lock its owning thread may take again.
struct CRITICAL_SECTION {
    PVOID DebugInfo; // the lock itself
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// The one type a module's DllMain has: the loader calls it through this type,
// so a definition of another type does not compile beside this declaration.
extern "C" BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
