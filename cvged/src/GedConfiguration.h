// The group editor's settings, kept per Windows user under the product key,
// and the folder of the last stored symbol drawing.
#pragma once

#include <string>
#include <vector>

#include "win/WinTypes.h"

class CCrvnGedConfiguration {
public:
    // Reads the three keys; a missing key, value, wrong type or refused text
    // keeps the member as it is. Returns 0.
    int Load();
    // Writes every member (a key that cannot be made is skipped), but for a
    // stored value that Load refused while its member still holds what it
    // held then: the user's value stays, not the default shown for it.
    // Returns 0.
    int Save() const;

    DWORD m_visibleAtStart = 1;
    DWORD m_dblclickActual = 1;
    DWORD m_dblclickHighlight = 0;
    DWORD m_dblclickZoom = 0;
    DWORD m_autoSelect = 1;
    DWORD m_zoomFrame = 10;
    DWORD m_zoomFramePosNr = 50;
    DWORD m_zoomFramePartRef = 50;
    std::wstring m_middleMouseAction;
    std::wstring m_baseFolder = L"C:\\";
    DWORD m_onlyFoldersWithFiles = 0;
    DWORD m_checkTvxExtension = 1;

    CCrvnGedConfiguration();

private:
    // A stored value that Load refused, with its member's value at that time.
    struct Refused {
        UINT name;
        DWORD number;
        std::wstring text;
    };
    bool KeepsRefused(UINT name, DWORD number, const std::wstring& text) const;
    std::vector<Refused> m_refused;
};

// The stored symbol folder (empty when missing or unreadable).
std::wstring GetSymbolPath();
// Stores the folder of the file path, with its final backslash; a path
// without a backslash writes nothing.
void SetSymbolPath(const std::wstring& filePath);
