/*
 * Shows the base folder from the settings as a tree of folders, DWG drawings and Tarvix files,
 * with a preview of the selected file below it. The tree is read lazily: a node with an empty text
 * is a placeholder that marks its folder as unread, and LoadFolder replaces it with the entries
 * found on disk. Paths are not stored but rebuilt from the node texts up to the root, so a text
 * must change together with the name on disk. Init must attach the tree before FillRoot can fill
 * it; after that OnNotify and OnCommand turn tree messages and menu choices into loading, preview,
 * renaming, dragging and calls to the manager.
 */
#include "FilePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GedCommon.h"
#include "GedConfiguration.h"
#include "GedManager.h"
#include "db/AcDbDatabase.h"
#include "resource.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"
#include "win/CodePage.h"
#include "win/WinCrt.h"
#include "win/WinFile.h"

namespace {

// Indexes into m_images; they must follow the order in which Init adds the icons.
constexpr int kImageFolder = 0;
constexpr int kImageDwg = 1;
constexpr int kImageTvx = 2;
constexpr int kPreviewHeight = 130;
// In characters; OnEndLabelEdit cuts a longer name to this length before it renames.
constexpr int kMaxFileLabel = 132;
// The preview's reading of a Tarvix header: lines, and characters a line.
constexpr std::size_t kTvxHeaderLines = 7;
// With the terminator this makes a buffer of 512 characters, the unit in which TvxHeaderLines cuts
// lines and ShowPreview sizes its read.
constexpr std::size_t kTvxLineChars = 511;
// Folders below the base folder that FolderHasContent walks at most.
constexpr std::size_t kMaxFolderDepth = 64;

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towupper(c));
    }
    return text;
}

// Compares case-sensitively, so callers pass a text through Upper first and give the tail in
// capitals. The length test comes first because text.size() - n would wrap round for a text
// shorter than the tail.
bool EndsWith(const std::wstring& text, const wchar_t* tail) {
    const std::size_t n = std::wcslen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Converts from the ANSI code page in two calls, the first of which measures. The length is passed
// explicitly, so no terminator is counted or written, and a failed conversion gives an empty
// string.
std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    }
    return out;
}

bool IsDotEntry(const wchar_t* name) {
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// A name the file system takes as one entry of a folder.
bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L".." || name.size() > MAX_PATH - 1) {
        return false;
    }
    for (wchar_t c : name) {
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) {
            return false;
        }
    }
    // Windows drops a trailing blank or dot from a name, so the file would end up with a name
    // other than the one shown in the tree.
    return name.back() != L' ' && name.back() != L'.';
}

} // namespace

bool IsDwgFile(const std::wstring& path) {
    return EndsWith(Upper(path), L".DWG");
}

// Compares at most the first six characters, case-sensitively, and stops at a line break. The data
// needs no terminator: head is zero-filled and one longer than what is copied.
bool IsTvxHeader(const char* data, std::size_t size) {
    char head[7] = {};
    std::size_t n = 0;
    while (n < 6 && n < size && data[n] != '\n') {
        head[n] = data[n];
        ++n;
    }
    return std::strcmp(head, "Tarvix") == 0;
}

// By extension the name alone decides and the file is not touched. Otherwise the file is opened
// and its first six characters are read, which costs one file access per call; a file that cannot
// be opened or is empty counts as not Tarvix.
bool IsTvxFile(const std::wstring& path, bool byExtension) {
    if (byExtension) {
        const std::wstring up = Upper(path);
        return EndsWith(up, L".TVX") || EndsWith(up, L".TRV");
    }
    FILE* f = _wfopen(path.c_str(), L"rt");
    if (!f) {
        return false;
    }
    char head[7] = {};
    const bool read = std::fgets(head, sizeof(head), f) != nullptr;
    std::fclose(f);
    return read && IsTvxHeader(head, std::strlen(head));
}

// A path that does not exist gives false, just as a file does.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TvxVersionTooOld(const std::string& versionLine) {
    // Three digits with one character between them; a shorter line is not judged.
    if (versionLine.size() < 5) {
        return false;
    }
    const auto c = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(versionLine[i]));
    };
    // The character codes are summed without subtracting '0', which adds 48 * 111 = 5328, so the
    // limit of 5728 stands for 400. "3.9.9" gives 5100 + 570 + 57 = 5727 and is too old; "4.0.0"
    // gives 5200 + 480 + 48 = 5728 and is not.
    return 100 * c(0) + 10 * c(2) + c(4) < 5728;
}

// Splits the start of a file into at most seven lines the way repeated fgets calls with a
// 512-character buffer would. An overlong line is therefore continued as the next entry: 600
// characters become one entry of 511 and one of 89.
std::vector<std::string> TvxHeaderLines(const char* data, std::size_t size) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (lines.size() < kTvxHeaderLines && at < size) {
        // One read of a line: up to its line break, at most a buffer's length.
        std::size_t end = at;
        while (end < size && end - at < kTvxLineChars && data[end] != '\n') {
            ++end;
        }
        // False when the piece is full, even if a line break comes next. A line of exactly 511
        // characters leaves its break for the next round, which then yields an empty entry.
        const bool lineBreak = end < size && data[end] == '\n' && end - at < kTvxLineChars;
        std::string line(data + at, end - at);
        at = lineBreak ? end + 1 : end;
        // The file is read in binary mode, so the carriage return of a Windows line end is still
        // there.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::wstring TvxPreviewText(const std::vector<std::string>& lines) {
    if (lines.empty() || lines[0].compare(0, 14, "Tarvix Drawing") != 0) {
        return GedString(IDS_TVX_INVALID).GetString();
    }
    const auto line = [&](std::size_t i) { return i < lines.size() ? Widen(lines[i]) : std::wstring(); };
    std::wstring text = GedString(IDS_TVX_DRAWING).GetString();
    text += L"\n";
    text += GedString(IDS_TVX_VERSION).GetString() + line(1);
    if (lines.size() > 1 && TvxVersionTooOld(lines[1])) {
        text += GedString(IDS_TVX_OLD).GetString();
    }
    text += L"\n";
    text += GedString(IDS_TVX_FORMAT).GetString() + line(2) + L"\n";
    text += GedString(IDS_TVX_SCALE).GetString() + line(3) + L"\n";
    text += line(4) + L"\n";
    text += GedString(IDS_TVX_CHANGED).GetString() + line(5) + L"\n";
    text += GedString(IDS_TVX_CREATED).GetString() + line(6);
    return text;
}

void CSortStringArray::Sort() {
    // The order of the neighbour-swap passes (ascending, equal names kept in place), in n log n.
    std::stable_sort(m_items.begin(), m_items.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
}

// ------------------------------------------------------------------ page

CFilePage::CFilePage() : CPropertyPage(IDD_FILE_PAGE, IDS_TAB_FILES) {}

// Lets go of the tree's window before the member that wraps it is destroyed.
CFilePage::~CFilePage() {
    if (m_tree.m_hWnd) {
        m_tree.Detach();
    }
}

BOOL CFilePage::OnInitDialog() {
    return CPropertyPage::OnInitDialog();
}

// Needs the page's dialog window, because the tree is one of its controls. The settings are kept
// as a pointer and read again at each use, so they must outlive the page's use of them.
void CFilePage::Init(CCrvnGedConfiguration* settings) {
    m_settings = settings;
    if (!m_tree.m_hWnd) {
        m_tree.SubclassDlgItem(IDC_FILE_TREE, this);
    }
    m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 4);
    // The order gives the icons the indexes 0, 1 and 2 of the kImage constants.
    for (UINT id : {IDI_FOLDER, IDI_DRAWING, IDI_TARVIX}) {
        m_images.Add(LoadIconW(GedInstance(), MAKEINTRESOURCEW(id)));
    }
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_dragItem = nullptr;
    m_dropTarget.Register(&m_tree);
}

void CFilePage::OnBeginDrag(NMHDR* hdr) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    HTREEITEM item = nm->itemNew.hItem;
    if (!item || !m_tree.GetParentItem(item)) {
        return; // the root is not dragged
    }
    // The full path as text with its terminator, under format 1.
    const std::wstring path = GetItemPath(item);
    const SIZE_T bytes = (path.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes);
    if (!block) {
        return;
    }
    std::memcpy(GlobalLock(block), path.c_str(), bytes);
    GlobalUnlock(block);
    COleDataSource source;
    // The data source takes over the block, so it is not freed here, not even when the drag does
    // not start.
    source.CacheGlobalData(CF_TEXT, block);
    if (!BeginOverrideDrop(&m_dropTarget)) {
        return;
    }
    // Set before DoDragDrop because that call returns only when the drag has ended; MoveCopyItem
    // takes the dragged node from here while it runs.
    m_dragItem = item;
    m_tree.SelectDropTarget(nullptr);
    m_dragging = true;
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    acedEndOverrideDropTarget(&m_dropTarget);
    m_dragging = false;
    m_dragItem = nullptr;
    // Messages are handled during the drag, so the window is checked again before it is used.
    if (m_tree.m_hWnd) {
        m_tree.SelectDropTarget(nullptr);
    }
}

void CFilePage::OnSize(UINT type, int cx, int cy) {
    CPropertyPage::OnSize(type, cx, cy);
    if (m_tree.m_hWnd) {
        // The preview keeps a fixed strip at the bottom and the tree gets the rest. At cy = 400
        // the tree runs from 2 to 268 and the preview from 270 to 398.
        m_tree.MoveWindow(2, 2, cx - 4, cy - 4 - kPreviewHeight);
    }
    if (CWnd* frame = GetDlgItem(IDC_PREVIEW)) {
        frame->MoveWindow(2, cy - kPreviewHeight, cx - 4, kPreviewHeight - 2);
    }
}

// Without settings, files are judged by their extension, which avoids opening them.
bool CFilePage::CheckExtension() const {
    return !m_settings || m_settings->m_checkTvxExtension == 1;
}

bool CFilePage::OnlyWithFiles() const {
    return m_settings && m_settings->m_onlyFoldersWithFiles == 1;
}

// Throws the whole tree away and builds it again from the base folder. The root's text is the full
// base path, on which GetItemPath relies.
long CFilePage::FillRoot() {
    if (!m_settings || !m_tree.m_hWnd) {
        return kGedFail;
    }
    m_tree.ClearAll();
    // The nodes are gone, so a remembered handle would point to nothing.
    m_dragItem = nullptr;
    HTREEITEM root = m_tree.InsertNode(m_settings->m_baseFolder, kImageFolder, 0, TVI_ROOT, TVI_SORT);
    // The placeholder has to be there before LoadFolder, which returns at once for a node without
    // one. Loading before Expand means that the expanding notification finds the entries in place.
    m_tree.InsertNode(L"", 0, 0, root, TVI_LAST);
    LoadFolder(root);
    m_tree.Expand(root, TVE_EXPAND);
    return 0;
}

// Walks from the node to the root and puts each parent's text in front. For x.dwg in folder A
// below the root D:\Work the path grows from "x.dwg" to "A\x.dwg" to "D:\Work\A\x.dwg".
std::wstring CFilePage::GetItemPath(HTREEITEM item) const {
    std::wstring path;
    for (HTREEITEM h = item; h; h = m_tree.GetParentItem(h)) {
        const std::wstring text = m_tree.GetItemText(h).GetString();
        path = path.empty() ? text : text + L"\\" + path;
    }
    return path;
}

// Tells whether a folder has something the tree would show; LoadFolder uses the answer to decide
// on the placeholder and, if so set, whether to show the folder at all.
bool CFilePage::FolderHasContent(const std::wstring& folder) const {
    std::vector<std::wstring> path;
    return FolderHasContent(folder, path);
}

// The vector holds the folders from the start of the walk down to the current one, in capitals,
// not all folders visited. Each call removes its own entry before it returns, so the vector's size
// is the current depth.
bool CFilePage::FolderHasContent(const std::wstring& folder, std::vector<std::wstring>& path) const {
    // Links to folders are not followed, and a folder already on the walk is not entered again:
    // a link or mount that leads back up would make the walk endless.
    const std::wstring key = Upper(folder);
    if (path.size() >= kMaxFolderDepth || std::find(path.begin(), path.end(), key) != path.end()) {
        return false;
    }
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    path.push_back(key);
    bool found = false;
    do {
        const std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsDotEntry(data.cFileName) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                // In a do-while loop this goes on to the condition, so the next entry is still
                // fetched.
                continue;
            }
            // If empty folders are shown too, any subfolder counts as content and the walk stops
            // here. Otherwise the subfolder must itself lead to a drawing, and the search goes
            // deeper until the first hit.
            found = !OnlyWithFiles() || FolderHasContent(folder + L"\\" + name, path);
        } else {
            found = IsDwgFile(name) || IsTvxFile(folder + L"\\" + name, CheckExtension());
        }
    } while (!found && FindNextFileW(find, &data));
    FindClose(find);
    path.pop_back();
    return found;
}

// Fills a folder node on first opening. The empty text of the first child is the sign that the
// folder has not been read; a node with no child or with a named one is left alone.
void CFilePage::LoadFolder(HTREEITEM item) {
    HTREEITEM first = m_tree.GetChildItem(item);
    if (!first || !m_tree.GetItemText(first).IsEmpty()) {
        return; // loaded before: a folder opened again keeps its entries
    }
    // Removed before the search, so a folder that cannot be read is left without children and is
    // not tried again until it is refreshed.
    m_tree.DeleteNode(first);
    const std::wstring folder = GetItemPath(item);
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        CString text;
        text.Format(L"%s\n%s", GedString(IDS_NO_BASEFOLDER).GetString(), folder.c_str());
        MessageBox(text.GetString(), L"", MB_OK);
        return;
    }
    CSortStringArray files;
    do {
        const std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsDotEntry(data.cFileName)) {
                continue;
            }
            // Asked even when all folders are shown, because it also decides whether the node gets
            // a placeholder and can be opened.
            const bool content = FolderHasContent(folder + L"\\" + name);
            if (!OnlyWithFiles() || content) {
                HTREEITEM sub = m_tree.InsertNode(name, kImageFolder, 0, item, TVI_SORT);
                if (content) {
                    m_tree.InsertNode(L"", 0, 0, sub, TVI_LAST);
                }
            }
        } else if (IsDwgFile(name) || IsTvxFile(folder + L"\\" + name, CheckExtension())) {
            files.Add(name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Folders were inserted in sorted order during the search; the files are collected, sorted and
    // appended last, so they stand below the folders.
    files.Sort();
    for (std::size_t i = 0; i < files.GetSize(); ++i) {
        m_tree.InsertNode(files[i], IsDwgFile(files[i]) ? kImageDwg : kImageTvx, 0, item, TVI_LAST);
    }
}

// Reads the selected folder again, or the folder of the selected file, by replacing its node.
// Handles to the old node and to those below it are dead afterwards.
long CFilePage::RefreshSelected() {
    HTREEITEM item = m_tree.GetSelectedItem();
    if (item && !IsFolder(GetItemPath(item))) {
        item = m_tree.GetParentItem(item);
    }
    if (!item) {
        return kGedFail;
    }
    HTREEITEM parent = m_tree.GetParentItem(item);
    if (!parent) {
        return FillRoot();
    }
    const bool expanded = (m_tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    const std::wstring text = m_tree.GetItemText(item).GetString();
    // Fetched before the node is deleted, so that the new one can go back to the same place;
    // without a previous sibling it becomes the first.
    HTREEITEM previous = m_tree.GetPrevSiblingItem(item);
    // The remembered node would be deleted along with this one.
    if (m_dragItem && (m_dragItem == item || m_tree.IsAncestor(item, m_dragItem))) {
        m_dragItem = nullptr;
    }
    m_tree.DeleteNode(item);
    HTREEITEM again = m_tree.InsertNode(text, kImageFolder, 0, parent, previous ? previous : TVI_FIRST);
    m_tree.InsertNode(L"", 0, 0, again, TVI_LAST);
    // A closed folder keeps just the placeholder and is read when it is next opened.
    if (expanded) {
        LoadFolder(again);
        m_tree.Expand(again, TVE_EXPAND);
    }
    return 0;
}

// Carries out the drop of the node in m_dragItem onto the highlighted node, first on disk and then
// in the tree. Folders can be moved but not copied.
long CFilePage::MoveCopyItem(bool copy, bool folder) {
    if (folder && copy) {
        MessageBox(GedString(IDS_NO_FOLDER_COPY).GetString(), L"", MB_OK);
        return kGedFail;
    }
    HTREEITEM dragged = m_dragItem;
    // Cleared at once, so that a drop is handled one time whatever its outcome.
    m_dragItem = nullptr;
    if (!dragged) {
        return kGedFail;
    }
    const std::wstring oldPath = GetItemPath(dragged);
    HTREEITEM target = m_tree.GetDropHilightItem();
    const std::wstring targetPath = target ? GetItemPath(target) : std::wstring();
    if (!target || !IsFolder(targetPath)) {
        MessageBox(GedString(IDS_ONLY_INTO_FOLDER).GetString(), L"", MB_OK);
        return kGedFail;
    }
    const std::wstring name = m_tree.GetItemText(dragged).GetString();
    const std::wstring newPath = targetPath + L"\\" + name;
    // Dropped onto the folder it is already in: nothing to do, and no message.
    if (newPath == oldPath) {
        return kGedFail;
    }
    CString text;
    if (copy) {
        // TRUE makes the copy fail if the name exists in the target, so no file is overwritten.
        if (!CopyFileW(oldPath.c_str(), newPath.c_str(), TRUE)) {
            text.Format(L"%s\n%s", GedString(IDS_NO_FILE_COPY).GetString(), oldPath.c_str());
            MessageBox(text.GetString(), L"", MB_OK);
            return kGedFail;
        }
    } else {
        if (!MoveFileW(oldPath.c_str(), newPath.c_str())) {
            text.Format(L"%s\n%s", GedString(IDS_NO_FILE_MOVE).GetString(), oldPath.c_str());
            MessageBox(text.GetString(), L"", MB_OK);
            return kGedFail;
        }
        // Done only after the move on disk has succeeded. The name and both paths were taken
        // earlier, since the handle is dead from here on.
        m_tree.DeleteNode(dragged);
    }
    HTREEITEM first = m_tree.GetChildItem(target);
    const bool placeholder = first && m_tree.GetItemText(first).IsEmpty();
    // A target that still has its placeholder gets no node, as LoadFolder will find the new entry
    // on disk. A target without any child has no placeholder, so LoadFolder would never read it
    // and the entry must be added here.
    if (!first || (!placeholder && (m_tree.GetItemState(target, TVIS_EXPANDED) & TVIS_EXPANDED))) {
        if (folder) {
            m_tree.InsertNode(name, kImageFolder, 0, target, TVI_SORT);
        } else {
            m_tree.InsertNode(name, IsDwgFile(name) ? kImageDwg : kImageTvx, 0, target, TVI_LAST);
        }
    }
    return 0;
}

// Draws straight into the preview frame, so it runs on each change of selection and again after
// each paint. The text is cleared first and stays empty unless a Tarvix header is read.
void CFilePage::ShowPreview() {
    m_previewText.clear();
    CWnd* frame = GetDlgItem(IDC_PREVIEW);
    HTREEITEM item = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
    if (!frame || !item) {
        return;
    }
    CDC* dc = frame->GetDC();
    CRect rect;
    frame->GetClientRect(&rect);
    rect.DeflateRect(1, 1);
    if (dc) {
        dc->SetBkColor(RGB(192, 192, 192));
        // Wipes the previous preview, which would otherwise show through.
        dc->FillSolidRect(&rect, RGB(192, 192, 192));
    }
    const std::wstring path = GetItemPath(item);
    if (IsDwgFile(path)) {
        acdbDisplayPreviewFromDwg(path.c_str(), frame->m_hWnd);
    } else if (IsTvxFile(path, CheckExtension())) {
        FILE* f = _wfopen(path.c_str(), L"rb");
        if (f) {
            // The header is in the first lines: no more than they can hold is read.
            std::string head(kTvxHeaderLines * (kTvxLineChars + 1), '\0');
            const std::size_t got = std::fread(head.data(), 1, head.size(), f);
            const bool failed = std::ferror(f) != 0;
            std::fclose(f);
            if (!failed) {
                m_previewText = TvxPreviewText(TvxHeaderLines(head.data(), got));
                if (dc) {
                    dc->DrawText(CString(m_previewText.c_str()), &rect, DT_CENTER | DT_WORDBREAK);
                }
            }
        }
    }
    if (dc) {
        frame->ReleaseDC(dc);
    }
}

void CFilePage::OnPaint() {
    // The standard painting comes first, so that the preview is drawn on top of it.
    CPropertyPage::OnPaint();
    ShowPreview();
}

void CFilePage::FocusToHost() {
    if (CWnd* frame = acedGetAcadFrame()) {
        frame->SetFocus();
    }
}

// Runs a menu command on the selected node, which OnRightClick sets before it shows the menu. A
// command that does not fit the kind of file does nothing; inserting as a block is for DWG files
// only.
void CFilePage::RunCommand(UINT id) {
    GedManager* ged = TheGedManager();
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!ged || !item) {
        return;
    }
    const std::wstring path = GetItemPath(item);
    const bool dwg = IsDwgFile(path);
    const bool tvx = !dwg && IsTvxFile(path, CheckExtension());
    switch (id) {
    case ID_FILE_OPEN:
        if (dwg || tvx) {
            ged->OpenFile(path, dwg);
        }
        break;
    case ID_FILE_INSERT_SYMBOL:
        if (dwg || tvx) {
            ged->InsertFile(path, dwg ? kInsertDwgSymbol : kInsertTvxSymbol);
        }
        FocusToHost();
        break;
    case ID_FILE_INSERT_BLOCK:
        if (dwg) {
            ged->InsertFile(path, kInsertDwgBlock);
        }
        FocusToHost();
        break;
    case ID_FILE_RENAME:
        // The root's text is the base folder's path and not a file name, so it cannot be edited.
        if (m_tree.GetParentItem(item)) {
            m_tree.EditLabel(item);
        }
        break;
    default:
        break;
    }
}

BOOL CFilePage::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // A zero lp means that the command comes from a menu or an accelerator and not from a control.
    if (lp == 0 && (id == ID_FILE_OPEN || id == ID_FILE_INSERT_SYMBOL || id == ID_FILE_INSERT_BLOCK ||
                    id == ID_FILE_RENAME)) {
        RunCommand(id);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wp, lp);
}

void CFilePage::OnRightClick() {
    CPoint screen;
    GetCursorPos(&screen);
    CPoint client = screen;
    // The hit test needs client coordinates, while the popup menu further down needs the screen
    // position.
    m_tree.ScreenToClient(&client);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(client, &flags);
    if (!item || !(flags & TVHT_ONITEM)) {
        return;
    }
    // A right click does not itself move the selection, and the menu commands act on the selected
    // node.
    m_tree.SelectItem(item);
    const std::wstring path = GetItemPath(item);
    const UINT menuId = IsDwgFile(path)                     ? IDR_DWG_MENU
                        : IsTvxFile(path, CheckExtension()) ? IDR_TVX_MENU
                                                            : IDR_OTHER_MENU;
    // Lets the menu be loaded from this module's resources; it ends with the scope.
    CAcModuleResourceOverride use(GedInstance());
    CMenu menu;
    if (menu.LoadMenu(menuId)) {
        if (CMenu* popup = menu.GetSubMenu(0)) {
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
        }
    }
}

void CFilePage::OnItemExpanding(NMHDR* hdr, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    *result = 0;
    // A toggle (3) also contains the TVE_EXPAND bit (2), so the state is checked as well: for an
    // open node it means closing.
    if ((nm->action & TVE_EXPAND) &&
        !(m_tree.GetItemState(nm->itemNew.hItem, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        LoadFolder(nm->itemNew.hItem);
    }
}

// Renames on disk first and changes the label only if that worked. The result stays 0, so the
// control does not take over the typed text itself; a cancelled edit arrives with a null text.
void CFilePage::OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
    *result = 0;
    HTREEITEM item = di->item.hItem;
    HTREEITEM parent = item ? m_tree.GetParentItem(item) : nullptr;
    if (!di->item.pszText || !parent) {
        return;
    }
    std::wstring text(di->item.pszText);
    if (text.size() > static_cast<std::size_t>(kMaxFileLabel)) {
        text.resize(kMaxFileLabel);
    }
    const std::wstring old = m_tree.GetItemText(item).GetString();
    if (text.empty() || text == old) {
        return;
    }
    const std::wstring folder = GetItemPath(parent);
    const std::wstring oldPath = folder + L"\\" + old;
    // The new text is a name in the same folder: a separator, "." or ".." would move the file elsewhere.
    if (!IsPlainFileName(text) || !MoveFileW(oldPath.c_str(), (folder + L"\\" + text).c_str())) {
        CString message;
        message.Format(L"%s\n%s", GedString(IDS_NO_RENAME).GetString(), oldPath.c_str());
        MessageBox(message.GetString(), L"", MB_OK);
        return;
    }
    m_tree.SetItemText(item, text.c_str());
}

BOOL CFilePage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    LRESULT local = 0;
    // Gives the handlers a place to write to even if the caller passes no result.
    LRESULT* r = result ? result : &local;
    if (!hdr || hdr->idFrom != IDC_FILE_TREE) {
        return CPropertyPage::OnNotify(wp, lp, result);
    }
    switch (hdr->code) {
    case TVN_ITEMEXPANDING:
        OnItemExpanding(hdr, r);
        return TRUE;
    case TVN_SELCHANGED:
        ShowPreview();
        return TRUE;
    case NM_RCLICK:
        OnRightClick();
        *r = 1;
        return TRUE;
    case NM_DBLCLK:
        RunCommand(ID_FILE_OPEN);
        FocusToHost();
        *r = 0;
        return TRUE;
    case TVN_BEGINLABELEDIT: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
        *r = m_tree.GetParentItem(di->item.hItem) ? 0 : 1;
        return TRUE;
    }
    case TVN_ENDLABELEDIT:
        OnEndLabelEdit(hdr, r);
        return TRUE;
    case TVN_BEGINDRAG:
        OnBeginDrag(hdr);
        return TRUE;
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F5) {
            RefreshSelected();
        }
        return TRUE;
    default:
        return CPropertyPage::OnNotify(wp, lp, result);
    }
}
