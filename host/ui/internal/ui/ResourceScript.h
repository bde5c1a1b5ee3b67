// Resource scripts: a module's dialogs, string table and menus written in the
// platform's resource-script language (".rc"), as a module keeps them beside
// its sources. The build compiles a module's script with the stand-in's
// resource compiler (tools/rc), which checks it and embeds it in the module;
// the module registers it when it is loaded and drops it when it is unloaded.
//
// The language as read here: "#define NAME value" (also from the included
// header, which the compiler inlines), other preprocessor lines skipped;
// resources "<id> DIALOG|DIALOGEX x, y, cx, cy" with STYLE, EXSTYLE, CAPTION,
// FONT and a BEGIN ... END block of controls (LTEXT, RTEXT, CTEXT, EDITTEXT,
// PUSHBUTTON, DEFPUSHBUTTON, GROUPBOX, CHECKBOX, AUTOCHECKBOX, STATE3,
// AUTO3STATE, RADIOBUTTON, AUTORADIOBUTTON, LISTBOX, COMBOBOX, ICON and
// CONTROL with a window class or an ActiveX control's class id), STRINGTABLE,
// and MENU with POPUP and MENUITEM (SEPARATOR, GRAYED, CHECKED), and the
// one-line file resources BITMAP and ICON ("<id or name> BITMAP "file.bmp"",
// the file beside the script, embedded by the compiler). Other resources
// with a BEGIN ... END block (VERSIONINFO, DESIGNINFO ...) are skipped. Texts are UTF-8 with
// "" for a quote and the escapes \n \t \\ \" ; style expressions combine
// names and numbers with "|", "+" and "NOT".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win/WinTypes.h"

namespace ui {

// Reads a script and registers its resources under `module`; null `module`
// only checks it. False with "line N: what" when the script is not sound
// (nothing is registered then).
bool LoadResourceScript(HINSTANCE module, std::string_view script, std::string& error);

// The files that the script's BITMAP and ICON statements name, each once.
bool ResourceScriptFiles(std::string_view script, std::vector<std::string>& files, std::string& error);

// A file that a BITMAP or ICON statement names, as the compiler embeds it.
struct ResourceFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
// The same with the files of its BITMAP and ICON statements: each must be
// among them and be a sound bitmap (icon) file, else false and nothing is
// registered. Without files (null) those statements are only checked.
bool LoadResourceScript(HINSTANCE module, std::string_view script, std::string& error,
                        const ResourceFile* files, std::size_t fileCount);

} // namespace ui
