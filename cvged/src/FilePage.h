// The second page of the palette: a folder tree below the base folder that
// lists drawing and Tarvix files, with a preview of the selected file.
#pragma once

#include <string>
#include <vector>

#include "GedDropTarget.h"
#include "TTreeCtrl.h"
#include "ui/PropertySheet.h"
#include "ui/UiGdi.h"

class CCrvnGedConfiguration;

// File tests.
bool IsDwgFile(const std::wstring& path);
bool IsTvxFile(const std::wstring& path, bool byExtension);
// The header test on the first bytes of a file: the first line begins with "Tarvix".
bool IsTvxHeader(const char* data, std::size_t size);
bool IsFolder(const std::wstring& path);

// The header lines of a Tarvix file's first bytes as the preview reads them:
// at most 7 lines of at most 511 characters each, line breaks removed.
std::vector<std::string> TvxHeaderLines(const char* data, std::size_t size);
// The preview text of a Tarvix file's header lines (line breaks removed).
std::wstring TvxPreviewText(const std::vector<std::string>& lines);
// Whether the version line is older than the oldest one the import takes.
bool TvxVersionTooOld(const std::string& versionLine);

// Sorts ascending without regard to case, keeping the order of equal names.
class CSortStringArray {
public:
    void Add(const std::wstring& text) { m_items.push_back(text); }
    void Sort();
    std::size_t GetSize() const { return m_items.size(); }
    const std::wstring& operator[](std::size_t i) const { return m_items[i]; }

private:
    std::vector<std::wstring> m_items;
};

class CFilePage : public CPropertyPage {
public:
    CFilePage();
    ~CFilePage() override;

    void Init(CCrvnGedConfiguration* settings);
    TTreeCtrl& Tree() { return m_tree; }

    long FillRoot();
    long RefreshSelected();
    long MoveCopyItem(bool copy, bool folder);
    std::wstring GetItemPath(HTREEITEM item) const;
    bool FolderHasContent(const std::wstring& folder) const;
    void ShowPreview();
    // The text the preview shows for the selected file (empty: none).
    const std::wstring& PreviewText() const { return m_previewText; }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

private:
    bool FolderHasContent(const std::wstring& folder, std::vector<std::wstring>& path) const;
    bool CheckExtension() const;
    bool OnlyWithFiles() const;
    void LoadFolder(HTREEITEM item);
    void OnItemExpanding(NMHDR* hdr, LRESULT* result);
    void OnRightClick();
    void RunCommand(UINT id);
    void OnEndLabelEdit(NMHDR* hdr, LRESULT* result);
    void OnBeginDrag(NMHDR* hdr);
    void FocusToHost();

    CImageList m_images;
    TTreeCtrl m_tree;
    std::wstring m_editText;
    CCrvnGedConfiguration* m_settings = nullptr;
    HTREEITEM m_dragItem = nullptr;
    bool m_dragging = false;
    std::wstring m_previewText;
    CCrvnDropTarget m_dropTarget;
};
