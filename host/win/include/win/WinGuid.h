// GUIDs (class ids, interface ids, tool ids) and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include "win/WinTypes.h"

// A plain 16-byte value with no padding; CLSID and IID are aliases of this one type, so the
// compiler does not stop a class id being passed as an interface id.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}
// Defined through operator==, so a field added to that comparison is covered here too.
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
