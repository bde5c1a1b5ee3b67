// OLE drag and drop as the framework offers it: a data source that caches
// global memory blocks by clipboard format and runs the drag, the data
// object a drop target reads them through, drop targets registered on
// windows, the drawing windows' views and the host's override of their drop
// target.
//
// DoDragDrop is driven by the input source, one line a step:
//   over <ctl> <x> <y> [ctrl]          the pointer over a control that has a drop target
//   over view <n> <x> <y> [ctrl]       over the view of the n-th open drawing (0-based)
//   drop <ctl> <tree path> [ctrl]      released over a tree control's item
//   drop view <n> <x> <y> [ctrl]       released over a drawing's view
//   ^C (or the end of the input)       the drag is cancelled
// Entering a window calls the target's OnDragEnter (the previous one gets
// OnDragLeave), moving in it OnDragOver; a drop calls OnDropEx, and OnDrop
// when that returns -1. The effect of each step is printed.
#pragma once

#include <map>
#include <vector>

#include "ui/Wnd.h"
#include "win/WinShell.h"

using CLIPFORMAT = WORD;

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_HGLOBAL = 1;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

class COleDataObject;

class COleDataSource : public CCmdTarget {
public:
    COleDataSource() = default;
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes the block (freed with the source); the format entry's index is kept.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL block, LPFORMATETC formatEtc = nullptr);
    void Empty();
    // Runs the drag (see above); the effect of the drop, or DROPEFFECT_NONE.
    DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT startDragRect = nullptr, void* dropSource = nullptr);

private:
    friend class COleDataObject;
    struct Entry {
        HGLOBAL block;
        FORMATETC formatEtc;
    };
    std::map<CLIPFORMAT, Entry> m_cache;
};

class COleDataObject {
public:
    COleDataObject() = default;
    // A data object over a data source's cache (what a target of this process is given).
    void AttachSource(const COleDataSource* source) { m_source = source; }
    // The format is offered (with the entry's index, when one is asked for).
    BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr) const;
    // A copy of the block, which the caller frees; null when not offered.
    HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr) const;

private:
    const COleDataSource* m_source = nullptr;
};

class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget() = default;
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* window);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* window);
    virtual DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, CPoint point);
    virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);
    // -1: not handled here, OnDrop follows.
    virtual DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);

private:
    HWND m_registered = nullptr;
};

// The view of a drawing window; its document stands for the drawing
// (compare AcApDocument::cDoc()).
class CDocument;
class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_document; }

protected:
    CDocument* m_document = nullptr;
};

// The view of the current drawing (made with the drawing's window).
CView* acedGetAcadDwgView();
// While a module's drag runs, drops on drawing views go to its target.
BOOL acedStartOverrideDropTarget(COleDropTarget* target);
BOOL acedEndOverrideDropTarget(COleDropTarget* target);
