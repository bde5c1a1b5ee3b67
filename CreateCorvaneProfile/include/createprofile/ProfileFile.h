// The files CreateCorvaneProfile writes: the host profile from its template
// and the shortcuts that start the host with it.
#pragma once

#include <string>

#include "ui/CString.h"

struct ProfileValues {
    CString release;     // <ACAD_VER>
    CString curVer;      // <ACAD_CURVER>
    CString profileName; // <CV_PROFILE>
    CString location;    // <CV_INSTPATH>, with every backslash doubled
};

// One template line with its four placeholders replaced.
std::wstring ReplacePlaceholders(const std::wstring& line, const ProfileValues& values);
// Copies the template line by line (text files) into `output`, replacing
// the placeholders; 0 when written, 2 on a file error of either file.
int CopyProfileTemplate(LPCTSTR templateFile, LPCTSTR output, const ProfileValues& values);
// A shell link saved to `linkFile`; false when it could not be saved.
bool CreateShortcut(LPCTSTR target, LPCTSTR arguments, LPCTSTR workingFolder, LPCTSTR iconFile, int iconIndex,
                    LPCTSTR linkFile);
// A name that can become a file name as it is: not empty, no path separator,
// no character a file name cannot hold, not "." or "..", not ending in a
// blank or a dot.
bool IsPlainFileName(const CString& name);
