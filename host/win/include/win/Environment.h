// Environment variables as the platform has them: names compare without regard
// to case, values are wide texts (UTF-8 in the process environment, so that
// programs started from here inherit them).
//
// Defaults: when a program sets up its stand-in machine and the environment was
// not already set up for that root by the program that started it, these
// variables are set to folders inside the root (created on the way):
//   HOMEDRIVE   C:
//   HOMEPATH    \Users\corvane
//   USERPROFILE C:\Users\corvane
//   HOME        <root>/drives/c/Users/corvane (the same folder, as a Linux path,
//               because Linux libraries of the process read HOME too)
//   TMP, TEMP   C:\Users\corvane\AppData\Local\Temp
//   TMPDIR      /tmp when not set: Linux libraries read TMPDIR before TMP
//               and TEMP and keep using the Linux temporary folder
//   windir, SystemRoot  C:\Windows
//   SystemDrive C:
// The Linux values of HOME, TMP and TEMP are not used: they belong to the
// Linux account, not to the stand-in machine. CORVANE_ENV_ROOT marks an environment
// set up for a root; a program started from here inherits it with every
// change made through SetEnvironmentVariableW.
#pragma once

#include "win/WinTypes.h"

// Length without terminator; when nSize is too small, the size needed with the
// terminator; 0 and ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
// The value or null. The text stays valid until the variable is changed.
wchar_t* _wgetenv(const wchar_t* varname);
// "NAME=value"; "NAME=" removes the variable. 0 on success.
int _wputenv(const wchar_t* envstring);
errno_t _wputenv_s(const wchar_t* varname, const wchar_t* value_string);
// Replaces each %NAME% of a set variable by its value; unknown names and a lone
// % stay as written. Returns the size needed with the terminator (characters);
// the result is written only when it fits.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
DWORD GetCurrentProcessId();
