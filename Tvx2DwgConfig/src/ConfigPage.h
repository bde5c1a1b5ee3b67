// CConfigPage: the base of the configurator's settings pages.
//
// Every settings page is bound to its section of the working configuration:
// it keeps pointers into the record and shows and edits what they point to.
// Bind remembers the section, Unbind forgets it and empties the page,
// Collect writes the page's contents back.
#pragma once

#include <utility>
#include <vector>

#include "tvx2dwgconfig/ConversionSettings.h"
#include "SheetPage.h"
#include "ui/ListCtrl.h"

// A section of the record, the changed notification and the deletable lists.
class CConfigPage : public CSheetPage {
public:
    explicit CConfigPage(UINT templateId) : CSheetPage(templateId) {}
    virtual void Bind(CConversionSettings* record) = 0;
    virtual void Unbind() = 0;
    virtual void Collect() = 0;

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    // The changed notification, handled by the application.
    void NotifyChanged();
    // The lists whose rows the Delete key and "&Löschen" delete.
    void MakeDeletable(int listId, CListCtrl* list) { m_deletable.emplace_back(listId, list); }
    // A row of a deletable list was deleted (the row is gone already).
    virtual void OnRowDeleted(int /*listId*/) {}
    // A row of a list of the page was selected.
    virtual void OnRowSelected(int /*listId*/, int /*row*/) {}
    // The row whose column 0 is `number` in decimal, appended when there is none.
    static int FindOrAppendRow(CListCtrl& list, int number);

private:
    void DeleteSelectedRow(int listId);
    std::vector<std::pair<int, CListCtrl*>> m_deletable;
};
