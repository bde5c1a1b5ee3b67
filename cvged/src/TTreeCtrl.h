// The colour tree of both pages: a tree control whose items may carry a text
// colour and a font of their own, with the searches and the subtree copy
// that the pages use.
#pragma once

#include <string>
#include <unordered_map>

#include "ui/TreeCtrl.h"
#include "ui/UiGdi.h"

struct Color_Font {
    COLORREF color = static_cast<COLORREF>(-1); // -1: the control's colour
    LOGFONTW logfont{};                         // empty face name: the control's font
};

class TTreeCtrl : public CTreeCtrl {
public:
    // Inserts an item with its images and data and keeps it findable by its data.
    HTREEITEM InsertNode(const std::wstring& text, int image, DWORD_PTR data, HTREEITEM parent,
                         HTREEITEM after);
    void SetItemTextColor(HTREEITEM item, COLORREF color);
    void ClearItemStyle(HTREEITEM item);
    // The stored colour of the item; -1 without a record.
    COLORREF GetItemTextColor(HTREEITEM item) const;
    // The first item in document order whose data is `data`.
    HTREEITEM FindItemByData(DWORD_PTR data) const;
    // Whether `ancestor` is a parent (or further ancestor) of `item`.
    bool IsAncestor(HTREEITEM ancestor, HTREEITEM item) const;
    // Copies the item with its subtree under newParent; the new item.
    HTREEITEM CopySubtree(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);
    // Deletes the item and its subtree with their records.
    BOOL DeleteNode(HTREEITEM item);
    void ClearAll();

    // The middle button selects the node under the pointer and tells the parent.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    HTREEITEM FindInSubtree(HTREEITEM first, DWORD_PTR data) const;
    std::unordered_map<HTREEITEM, Color_Font> m_styles;
    // Where each data value was last inserted; checked before use, as items come and go.
    mutable std::unordered_map<DWORD_PTR, HTREEITEM> m_byData;
};
