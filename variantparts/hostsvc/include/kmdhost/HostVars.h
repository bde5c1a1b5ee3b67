// Short system variables that the plug-in saves, sets for its own commands
// and restores.
#pragma once

// The variable's value; 0 when it cannot be read.
short HostVarGetShort(const wchar_t* name);
void HostVarSetShort(const wchar_t* name, short value);
