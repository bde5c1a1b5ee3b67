// The state that the framework keeps for each of its windows beyond what the
// window list holds: check marks, rows, tree items, ranges, images. Every
// CWnd attached to the same window, and SendMessage of the control messages,
// work on this one state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ResourceTable.h"
#include "ui/Wnd.h"

// The procedure of every framework window (also usable as a WNDPROC).
LRESULT FrameworkWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

namespace ui {

struct ListRow {
    std::vector<std::wstring> cells;
    DWORD_PTR data = 0;
    UINT state = 0;
    int image = -1;
};

struct TreeNode {
    std::wstring text;
    HTREEITEM parent = nullptr;
    std::vector<HTREEITEM> children;
    DWORD_PTR data = 0;
    UINT state = 0;
    int image = 0;
    int selImage = 0;
    int childrenHint = -1; // cChildren (I_CHILDRENCALLBACK and friends)
};

// The state of a framework window beyond what the window list keeps.
// An ActiveX control of a dialog: the control object and the dialog's
// connection to its events (released with the window).
struct OleSite;

struct ControlState {
    ControlKind kind = ControlKind::Custom;
    std::shared_ptr<OleSite> ole; // ActiveX
    int check = 0;                // check box / radio / bitmap button pushed
    std::vector<ListRow> rows;    // list box, combo box, list view
    std::vector<std::wstring> columns;
    std::vector<int> columnWidths;
    int current = -1; // list box / combo selection
    int rangeMin = 0;
    int rangeMax = 100;
    int pos = 0;
    int limitText = 0;       // edit: 0 = no limit
    int selStart = 0;        // edit / combo text field: the selection,
    int selEnd = 0;          // the caret at its end
    DWORD extendedStyle = 0; // list view
    // By handle; handles grow with each insertion, so this is also insertion order.
    std::map<HTREEITEM, TreeNode> treeNodes;
    std::vector<HTREEITEM> roots;
    HTREEITEM treeSelection = nullptr;
    HTREEITEM treeFirstVisible = nullptr; // the line at the top; none: the first
    std::uintptr_t nextTreeItem = 1;
    HBITMAP image = nullptr; // static / button image
    HWND buddy = nullptr;    // spin
    std::wstring tooltip;
    std::vector<std::wstring> tabs; // tab strip
    bool isDefault = false;         // default push button
    CImageList* normalImages = nullptr;
    CImageList* stateImages = nullptr;

    TreeNode* node(HTREEITEM h);
    const TreeNode* node(HTREEITEM h) const;
    // The tree's items as shown, top to bottom: the children of expanded items only.
    std::vector<HTREEITEM> visibleLines() const;
    // Of those, the lines from the top of the view on (the first visible item, or
    // its nearest shown ancestor when a collapse hid it).
    std::vector<HTREEITEM> linesInView() const;
};

ControlState* StateOf(HWND h);
// Window data for a window made outside the framework classes (dialogs
// create their controls through this).
// Null when an ActiveX control cannot be made.
HWND CreateControl(HWND parent, const ControlTemplate& t, const RECT& pixels);
// An ActiveX control of a class id ("{...}"), or null when the container is
// not enabled or the class cannot be created.
std::shared_ptr<OleSite> MakeOleControl(const std::wstring& classId);
// Tests start with the control container off again.
void ResetControlContainerForTests();
// Connects the control window's parent to the control's events.
void ConnectOleControl(HWND control);
// Calls a member of the control (VT_EMPTY result when `result` is null).
HRESULT InvokeOleControl(HWND control, DISPID dispid, WORD flags, std::vector<VARIANT>& argsLastFirst,
                         VARIANT* result, EXCEPINFO* info);
// Dialog units to pixels for the dialog font ("MS Sans Serif" 8: 6 x 13 pixels per 4 x 8 units).
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);

} // namespace ui
