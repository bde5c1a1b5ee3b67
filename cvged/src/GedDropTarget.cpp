/*
 * Decides what may be dropped where and hands a finished drop to the manager. OnDragOver and
 * OnDropEx both classify the data with KindOf, so the cursor shown and the action taken rest on
 * the same test. GedDropEffect turns kind, place and Ctrl key into an effect, and OnDropEx reads
 * that effect back as the choice between moving and copying, or between inserting and opening a
 * file. The target keeps no state of its own between the calls.
 */
#include "GedDropTarget.h"

#include <cstring>

#include "FilePage.h"
#include "GedManager.h"
#include "GedNodes.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "resource.h"
#include "ui/TreeCtrl.h"

namespace {

// How close to the border of the file tree a drag scrolls it.
constexpr int kScrollMargin = 14;

// KindOf uses the same description to ask for the group data and to fetch it, so the two cannot
// differ.
FORMATETC GroupFormatEtc(UINT format) {
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, 1, TYMED_HGLOBAL};
}

bool IsView(CWnd* window) {
    // A null window or one of another class gives null from the cast, and so false.
    return dynamic_cast<CView*>(window) != nullptr;
}

// The drawing shown in a view.
AcApDocument* DocumentOfView(CWnd* window) {
    auto* view = dynamic_cast<CView*>(window);
    if (!view) {
        return nullptr;
    }
    for (AcApDocument* doc : acDocManager->documents()) {
        // The host's documents are matched through the framework document the view belongs to; a
        // view of none of them gives null.
        if (doc->cDoc() == view->GetDocument()) {
            return doc;
        }
    }
    return nullptr;
}

bool IsFileTree(CWnd* window) {
    GedManager* ged = TheGedManager();
    CFilePage* page = ged ? ged->FilePage() : nullptr;
    // Compared by window handle. Before the palette exists there is no page, and the answer is
    // false.
    return page && window && window->m_hWnd == page->Tree().m_hWnd;
}

} // namespace

// The size is in bytes and an odd last byte is dropped: 7 bytes are 3 units. Text behind the first
// terminator is ignored, and a block that starts with one gives an empty string, not none.
std::optional<std::wstring> ReadDropPath(const void* bytes, std::size_t size) {
    if (!bytes) {
        return std::nullopt;
    }
    const std::size_t units = size / sizeof(wchar_t);
    const auto* text = static_cast<const wchar_t*>(bytes);
    for (std::size_t i = 0; i < units; ++i) {
        if (text[i] == L'\0') {
            return std::wstring(text, i);
        }
    }
    return std::nullopt; // no terminator inside the block
}

// A folder cannot go onto a drawing. A group is copied only with Ctrl over a drawing; with Ctrl
// over a tree it is still a move.
DROPEFFECT GedDropEffect(GedDataKind kind, bool overView, bool ctrl) {
    switch (kind) {
    case kDataFile:
        return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    case kDataFolder:
        return overView ? DROPEFFECT_NONE : (ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
    case kDataGroup:
        return overView && ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    default:
        return DROPEFFECT_NONE;
    }
}

bool BeginOverrideDrop(COleDropTarget* target) {
    acedPostCommand(L"CANCELCMD");
    return acedStartOverrideDropTarget(target) != FALSE;
}

// Path and group may be null when only the kind matters, as during a drag. Text is looked at
// first, so data that offers both forms counts as a path.
GedDataKind CCrvnDropTarget::KindOf(COleDataObject* data, std::wstring* path, AcDbObjectId* group) {
    if (!data) {
        return kDataNone;
    }
    if (data->IsDataAvailable(CF_TEXT)) {
        HGLOBAL block = data->GetGlobalData(CF_TEXT);
        std::optional<std::wstring> text;
        if (block) {
            // The block is read as UTF-16 although its format is CF_TEXT. The path is copied into
            // a string before the block is unlocked and freed.
            text = ReadDropPath(GlobalLock(block), GlobalSize(block));
            GlobalUnlock(block);
            GlobalFree(block);
        }
        if (!text || text->empty()) {
            return kDataNone; // path data that does not end inside its block is ignored
        }
        if (path) {
            *path = *text;
        }
        return IsFolder(*text) ? kDataFolder : kDataFile;
    }
    GedManager* ged = TheGedManager();
    // Zero stands for no group format, and then no data is taken for a group.
    const UINT format = ged ? ged->GroupFormat() : 0;
    FORMATETC fe = GroupFormatEtc(format);
    if (format && data->IsDataAvailable(static_cast<CLIPFORMAT>(format), &fe)) {
        HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(format), &fe);
        if (!block) {
            return kDataNone;
        }
        // GlobalSize may report more than was asked for, so a larger block is accepted and its
        // first 8 bytes are used.
        const bool whole = GlobalSize(block) >= 8;
        unsigned long long raw = 0;
        if (whole) {
            std::memcpy(&raw, GlobalLock(block), 8);
            GlobalUnlock(block);
        }
        // Freed before the size test is acted on, so both ways out release the block.
        GlobalFree(block);
        if (!whole) {
            return kDataNone;
        }
        if (group) {
            // The raw number is an object id of the running session and means nothing outside it.
            group->setFromOldId(static_cast<Adesk::IntDbId>(raw));
        }
        return kDataGroup;
    }
    return kDataNone;
}

DROPEFFECT CCrvnDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT CCrvnDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    if (IsFileTree(window)) {
        auto* tree = static_cast<CTreeCtrl*>(window);
        CRect client;
        tree->GetClientRect(&client);
        if (client.PtInRect(point)) {
            // With a client area 300 high, y from 0 to 13 scrolls up and y from 287 on scrolls
            // down. The vertical tests come first, so a corner scrolls vertically.
            if (point.y < client.top + kScrollMargin) {
                tree->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
            } else if (point.y > client.bottom - kScrollMargin) {
                tree->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            } else if (point.x < client.left + kScrollMargin) {
                tree->SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
            } else if (point.x > client.right - kScrollMargin) {
                tree->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
            }
        }
        UINT flags = 0;
        HTREEITEM item = tree->HitTest(point, &flags);
        // Buttons, indents and empty space do not mark an item as the target; the icon, label and
        // state icon do.
        if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
            tree->SelectDropTarget(item);
        }
    }
    return GedDropEffect(KindOf(data, nullptr, nullptr), IsView(window), (keyState & MK_CONTROL) != 0);
}

void CCrvnDropTarget::OnDragLeave(CWnd*) {}

DROPEFFECT CCrvnDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) {
    // No scrolling is left to the framework; OnDragOver scrolls the file tree itself.
    return DROPEFFECT_NONE;
}

BOOL CCrvnDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
    // The framework turns to this method only when OnDropEx returns -1, so the work belongs there.
    return TRUE;
}

// Sorts the drop by kind and place. The file page gets no path for its own drops, just whether to
// copy and whether it is a folder, while a file dropped on a drawing is passed on by path.
DROPEFFECT CCrvnDropTarget::OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT,
                                     CPoint point) {
    GedManager* ged = TheGedManager();
    std::wstring path;
    AcDbObjectId id;
    const GedDataKind kind = KindOf(data, &path, &id);
    if (!ged || kind == kDataNone) {
        return DROPEFFECT_NONE;
    }
    const bool copy = dropDefault == DROPEFFECT_COPY;
    if (kind == kDataFolder) {
        ged->MoveCopyFile(copy, true);
    } else if (kind == kDataFile && !IsView(window)) {
        ged->MoveCopyFile(copy, false);
    } else if (kind == kDataFile) {
        // The file actions work on the current document, so the drawing under the pointer is
        // activated first. If that fails, nothing is inserted or opened.
        AcApDocument* doc = DocumentOfView(window);
        const bool active = doc && (doc == acDocManager->mdiActiveDocument() ||
                                    acDocManager->activateDocument(doc, false) == Acad::eOk);
        if (active) {
            const bool dwg = IsDwgFile(path);
            // Over a drawing, a move inserts the file as a symbol, and a copy (Ctrl held) opens
            // it.
            if (dropDefault == DROPEFFECT_MOVE) {
                ged->InsertFile(path, dwg ? kInsertDwgSymbol : kInsertTvxSymbol);
            } else if (copy) {
                ged->OpenFile(path, dwg);
            }
        }
    } else {
        CRVNGroup group(id);
        if (IsView(window)) {
            ged->MoveCopyGroup(group, dropDefault == DROPEFFECT_MOVE);
        } else {
            ged->DropGroupOnTree(group, dropDefault, point);
        }
    }
    return dropDefault;
}
