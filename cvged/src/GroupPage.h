// The first page of the palette: one tree of the groups of every open
// drawing, loaded level by level, with the marks of the active drawing and
// the actual groups, its menus, clicks, label editing and drags.
#pragma once

#include <string>

#include "GedDropTarget.h"
#include "TTreeCtrl.h"
#include "db/AcDbObjectId.h"
#include "ui/PropertySheet.h"
#include "ui/UiGdi.h"

class AcApDocument;
class CRVNDocument;
class CRVNGroup;
class CCrvnGedConfiguration;

class CGroupPage : public CPropertyPage {
public:
    CGroupPage();
    ~CGroupPage() override;

    // Takes the settings (may be null) and sets the tree up.
    void Init(CCrvnGedConfiguration* settings);
    TTreeCtrl& Tree() { return m_tree; }

    // --- tree operations: 0 or E_FAIL ---
    long InsertDocument(CRVNDocument* doc, bool expand);
    long RemoveDocument(AcApDocument* doc);
    long UpdateDocumentTitle(AcApDocument* doc, const wchar_t* title = nullptr);
    HTREEITEM FindDocumentItem(AcApDocument* doc);
    long InsertGroup(CRVNGroup* group, HTREEITEM parent, bool expand);
    long AddNewGroup(CRVNGroup* group, CRVNGroup* actual);
    long RemoveGroup(CRVNGroup* group);
    long UpdateGroupText(CRVNGroup* group);
    long ExpandGroup(CRVNGroup* group);
    long DissolveGroupNode(CRVNGroup* group);
    HTREEITEM FindGroupItem(CRVNGroup* group, bool expand);
    long ShowGroup(CRVNGroup* group, bool force);
    long MarkActiveDocument(AcApDocument* doc);
    long MarkActualGroup(CRVNGroup* group);
    long MoveGroupNode(CRVNGroup* group, CPoint point);
    long RefreshSelected();

    HTREEITEM MarkedActualItem() const { return m_actualItem; }
    HTREEITEM MarkedDocumentItem() const { return m_documentItem; }
    bool IsDragging() const { return m_dragging; }

    // Runs a menu command on the selected node.
    void RunCommand(UINT id);

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool IsDocumentItem(HTREEITEM item) const { return item && !m_tree.GetParentItem(item); }
    AcApDocument* DocumentOf(HTREEITEM item) const;
    void AddPlaceholder(HTREEITEM item);
    // Closes a node that has no child node, its placeholder back where its branch may show
    // something later; whether it has children.
    bool KeepOpenable(HTREEITEM item);
    // Loads the children of a node that is about to open, or brings a loaded branch up to date;
    // whether the node has children to show (else it is closed with its placeholder).
    bool LoadChildren(HTREEITEM item);
    // Deletes a node with its subtree and forgets the marks inside it.
    void DeleteNode(HTREEITEM item);
    void MarkItem(HTREEITEM item, bool actual);
    void OnItemExpanding(NMHDR* hdr, LRESULT* result);
    void OnRightClick();
    void OnDoubleClick(LRESULT* result);
    void OnMiddleClick(CPoint point);
    void OnBeginLabelEdit(NMHDR* hdr, LRESULT* result);
    void OnEndLabelEdit(NMHDR* hdr, LRESULT* result);
    void OnBeginDrag(NMHDR* hdr);
    void FocusToHost();
    void StartBlinkTimer();
    int ZoomFrame() const;

    HTREEITEM m_actualItem = nullptr;
    HTREEITEM m_documentItem = nullptr;
    CImageList m_images;
    TTreeCtrl m_tree;
    CCrvnGedConfiguration* m_settings = nullptr;
    bool m_dragging = false;
    std::wstring m_editText;
    CCrvnDropTarget m_dropTarget;
};
