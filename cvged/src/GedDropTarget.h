// The drop target of both trees and, while a page's drag runs, of the
// drawing views: it tells the effect a drag may have and carries out drops
// of files, folders and groups.
#pragma once

#include <optional>
#include <string>

#include "db/AcDbObjectId.h"
#include "ui/OleDragDrop.h"

// What a drag offers.
enum GedDataKind { kDataNone = 0, kDataFile = 1, kDataFolder = 2, kDataGroup = 3 };

// The path of a format-1 block: UTF-16 text that must end with its
// terminator inside the block; none otherwise.
std::optional<std::wstring> ReadDropPath(const void* bytes, std::size_t size);
// The effect of a kind over a drawing view or elsewhere, Ctrl held or not.
DROPEFFECT GedDropEffect(GedDataKind kind, bool overView, bool ctrl);

// Starts the host's override of the drawing views' drop target (a running
// command is ended first); false when it cannot start.
bool BeginOverrideDrop(COleDropTarget* target);

class CCrvnDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* window) override;
    DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;

    // The kind of the offered data, with its path or group id.
    static GedDataKind KindOf(COleDataObject* data, std::wstring* path, AcDbObjectId* group);
};
