// CTVX2DWGSettings: writes the missing default conversion settings of the
// TVX2DWG tree under HKEY_LOCAL_MACHINE, as the engine's settings object does
// once per process. Existing values are never changed.
#pragma once

#include <string>

#include "win/WinTypes.h"

class CTVX2DWGSettings {
public:
    CTVX2DWGSettings() = default;
    virtual ~CTVX2DWGSettings() = default;
    CTVX2DWGSettings(const CTVX2DWGSettings&) = delete;
    CTVX2DWGSettings& operator=(const CTVX2DWGSettings&) = delete;

    // Writes every missing default below the root path; an empty path does
    // nothing.
    void WriteDefaults(const wchar_t* rootPath);

    // Creates or opens the root path followed by subPath (which begins with a
    // backslash, or is empty for the root); 1 with the key, else 0. The key
    // gets the tree's explicit access list when it is new.
    int CreateKey(const wchar_t* subPath, HKEY& key);
    // Write the value when the key has none of that name: 0 when it existed,
    // else whether the write succeeded.
    static int SetDwordIfMissing(const wchar_t* name, int value, HKEY key);
    static int SetStringIfMissing(const wchar_t* name, const wchar_t* text, HKEY key);

    const std::wstring& RootPath() const { return m_rootPath; }

private:
    std::wstring m_rootPath;
};
