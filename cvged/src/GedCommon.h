// What every part of the group editor shares: the module's resources and
// texts, the alert of the actions, the requests typed into the command line
// and the checks on what a request may carry.
#pragma once

#include <string>

#include "db/AcDbObjectId.h"
#include "ui/CString.h"
#include "win/WinTypes.h"

class AcApDocument;

// E_FAIL as the actions return it (0 is done).
inline constexpr long kGedFail = static_cast<long>(0x80004005L);

// The module's instance (its resources).
HINSTANCE GedInstance();
void SetGedInstance(HINSTANCE instance);
// A text of the module's string table.
CString GedString(UINT id);

// The alert of the actions: the first text, a line break and the second
// (or the first alone); a beep first when asked. Nothing for text 0.
void GedAlert(UINT first, UINT second, bool beep);

// A group id as the engine's requests take it: 16 upper-case hexadecimal digits.
std::wstring GroupIdText(AcDbObjectId id);
// "<prefix><id> " for the requests that carry a group or reference id.
std::wstring IdRequest(const wchar_t* prefix, AcDbObjectId id);

// The longest text the request command takes as its argument.
inline constexpr std::size_t kMaxRequestArg = 131;
// Whether a file path may travel in a request between double quotes: not
// empty, no double quote and no control character (which would type
// commands of its own), and, as the argument of the request command
// (cvArgument), short enough that the quoted path is not cut.
bool IsSendablePath(const std::wstring& path, bool cvArgument);
// The file request: two ESC, the prefix, the quoted path and a line break;
// empty (and the user alerted) when the path may not be sent.
std::wstring FileRequest(const wchar_t* prefix, const std::wstring& path, bool cvArgument);

// Two ESC characters to the document (none: the current one, when a
// document is open), then, for SendRequest, the text.
void SendEscape(AcApDocument* doc, bool activate);
void SendRequest(const std::wstring& text, AcApDocument* doc, bool activate);
