// Short system variables that the plug-in saves, sets for its own commands
// and restores.
#pragma once

// The variable's value; 0 when it cannot be read.
short HostVarGetShort(const wchar_t* name);
void HostVarSetShort(const wchar_t* name, short value);

#include <string>

// A text variable's value; false (and `out` unchanged) when it cannot be read.
bool HostVarGetText(const wchar_t* name, std::wstring& out);
void HostVarSetText(const wchar_t* name, const std::wstring& value);

// Runs the host's UCS command with an option (and a name for save and
// restore), EXPERT raised so that an existing name is replaced without a
// question.
void HostUcs(const wchar_t* option, const wchar_t* name = nullptr);
