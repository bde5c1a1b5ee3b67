// In-memory dialog templates in the platform's binary layout: a DLGTEMPLATE,
// then the menu, class and title arrays (WORD-aligned wide texts, 0x0000 for
// none), with DS_SETFONT the point size and face name; then each control,
// DWORD-aligned: a DLGITEMTEMPLATE, the class (0xFFFF and an atom: 0x0080
// button, 0x0081 edit, 0x0082 static, 0x0083 list box, 0x0085 combo box, or a
// name), the title and the size in bytes of the creation data that follows
// (0 for none, else counting the size word itself).
// CDialog::InitModalIndirect takes one.
#pragma once

#include "win/WinTypes.h"

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};

struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)

typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

inline constexpr DWORD DS_SETFONT = 0x40L;
inline constexpr DWORD DS_MODALFRAME = 0x80L;
