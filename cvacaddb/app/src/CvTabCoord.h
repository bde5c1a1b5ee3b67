// The settings of the coordinate table (template 2011), opened from the
// Options tab: number of lines and the height and width factors.
#pragma once

#include "ui/Dialog.h"

class CCvTabCoord : public CDialog {
public:
    enum { IDD = 2011 };
    explicit CCvTabCoord(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    UINT m_lines = 0;
    int m_heightFac = 0;
    int m_widthFac = 0;
    int m_floatWidthFac = 0;
};
