// The palette: a dock control bar holding the two-page sheet and the
// refresh and settings buttons.
#pragma once

#include <memory>

#include "GedConfiguration.h"
#include "ui/AdUi.h"
#include "ui/Controls.h"
#include "ui/PropertySheet.h"

class CGroupPage;
class CFilePage;

class CGedSheet : public CPropertySheet {
public:
    CGedSheet();
    ~CGedSheet() override;
    CGroupPage* GroupPage() const { return m_groupPage.get(); }
    CFilePage* FilePage() const { return m_filePage.get(); }
    void OnSize(UINT type, int cx, int cy) override;

private:
    std::unique_ptr<CGroupPage> m_groupPage;
    std::unique_ptr<CFilePage> m_filePage;
};

class CGedBar : public CAdUiDockControlBar {
public:
    CGedBar();
    ~CGedBar() override;

    BOOL Create(CWnd* parent, LPCTSTR title);
    CGedSheet* Sheet() const { return m_sheet.get(); }
    CCrvnGedConfiguration& Settings() { return m_settings; }

    int OnCreate(void* createStruct) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void GetFloatingMinSize(long* width, long* height) override;

    void OnRefresh();
    void OnSettings();

private:
    // The base's Create is not offered beside this class's own; named so
    // that hiding it is plainly meant.
    using CAdUiDockControlBar::Create;
    std::unique_ptr<CGedSheet> m_sheet;
    CButton m_refresh;
    CButton m_settingsButton;
    CBitmap m_refreshBitmap;
    CBitmap m_settingsBitmap;
    CCrvnGedConfiguration m_settings;
};
