// Joint macros: named sets of nine component entry names, kept in the text
// file beside a joint library (the library path ending in "MAC"), and the
// macro dialog joimacro in which the user names, inspects, deletes and saves
// them. Every operation works only while a file is attached.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kMacroTexts = 9;

// Forgets all macros, attaches the file of the library and reads it; 0 when
// the path is too short (nothing attached).
int MacrosAttach(const wchar_t* libraryPath);
// Forgets all macros and reads the attached file again.
void MacrosReload();
// Writes the whole list; 0 when the file cannot be created.
int MacrosSave();
void MacrosDetach();
// The attached file's path (empty when none).
const std::wstring& MacrosPath();

// A new macro at the front of the list, with copies of the texts (null: empty).
int MacroCreate(const wchar_t* name, const wchar_t* const texts[kMacroTexts]);
// The macro at a position (from 0); outputs may be null. 0 when there is none.
// The texts stay valid until the list changes.
int MacroGet(int position, const wchar_t** name, const wchar_t* texts[kMacroTexts]);
int MacroFirst(const wchar_t** name, const wchar_t* texts[kMacroTexts]);
int MacroNext(const wchar_t** name, const wchar_t* texts[kMacroTexts]);
int MacroCount();
int MacroRename(int position, const wchar_t* name);
// Position 0 or less removes the first macro; beyond the list nothing.
int MacroDelete(int position);

// The file's text for the list, and the list read from a file's bytes.
std::string MacrosText();
void MacrosParse(std::string_view bytes);

// The current macro's position on OK, -1 otherwise, 0 when the definition
// does not load. Only what OK saved survives the dialog.
int MacroDialog();
