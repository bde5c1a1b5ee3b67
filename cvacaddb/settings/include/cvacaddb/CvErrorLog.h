// The suite's diagnostic log: texts appended to cvlog.txt in the user's home
// folder (HOMEDRIVE, else "c:", then HOMEPATH, else "\temp") while logging is
// on and their level is at most the current level. Off at load; one logger
// per process. Nothing is added to a text (no time, no line end), and a file
// that cannot be opened loses the text silently.
#pragma once

// Level 0 switches logging off (a held file is closed); any other level
// switches it on (keeping a held file) and becomes the current level.
void InitCvErrorLog(int level);
// The current level, 0 while logging is off.
int GetCvErrorLogLevel();
// Formats as std::vswprintf does (wide texts as %s) and appends the text,
// code page 1252, when logging is on and `level` is at most the current level.
void LogCvError(int level, const wchar_t* format, ...);
// Holds the file open for appending until it is closed or cleared.
void OpenCvErrorLogFile();
void CloseCvErrorLogFile();
// Closes a held file and empties the file.
void ClearCvErrorLogFile();
