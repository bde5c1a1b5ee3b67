// The version dialog of CVVERSION (dialog resource 200): the product line,
// the version and the release id of the installation.
#pragma once

#include <string>

#include "ui/Dialog.h"

class CVersionDialog : public CDialog {
public:
    enum { IDD = 200, IDC_VERSION = 200, IDC_RELEASE_ID = 202, IDC_PRODUCT = 205 };

    CVersionDialog() : CDialog(IDD, nullptr) {}
    BOOL OnInitDialog() override;

    // What the three edits show.
    static std::wstring ProductText();
    static std::wstring VersionText();
    static std::wstring ReleaseIdText();
};

// Shows the dialog modally with the engine's resources current.
void ShowVersionDialog();
