// OLE drag and drop of the framework, driven by the input source, and the
// drawing views with the host's override of their drop target.
#include "ui/OleDragDrop.h"

#include <cstring>
#include <memory>

#include "UiInternal.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ui/ControlState.h"
#include "ui/DialogDriver.h"
#include "ui/TreeCtrl.h"
#include "win/WinWindow.h"
#include "win/WindowRecords.h"

namespace {

// The drop targets by window.
std::map<HWND, COleDropTarget*>& DropTargets() {
    // The pointers are not owned; a target takes its own entry out in Revoke, which its destructor
    // calls.
    static std::map<HWND, COleDropTarget*> targets;
    return targets;
}

// The one target that stands in for those of the drawing views, or null. It is returned by
// reference so that callers can set it as well as read it.
COleDropTarget*& OverrideTarget() {
    static COleDropTarget* target = nullptr;
    return target;
}

class DrawingView : public CView {
public:
    explicit DrawingView(AcApDocument* doc) { m_document = doc->cDoc(); }
};

// One view window per drawing, made when first asked for; kept for the process (the host's
// windows live as long as the host), a closed drawing's view goes at the next look-up.
std::map<AcApDocument*, std::unique_ptr<DrawingView>>& Views() {
    static auto* views = new std::map<AcApDocument*, std::unique_ptr<DrawingView>>;
    return *views;
}

// Each look-up sweeps the whole map first, so views whose drawing is closed or whose window is
// gone are deleted here, whichever drawing was asked for. A pointer from an earlier call may
// therefore be dead after this one. Null or a closed drawing gives null.
CView* ViewOf(AcApDocument* doc) {
    auto& views = Views();
    for (auto it = views.begin(); it != views.end();) {
        const bool open =
            acDocManager->isOpen(it->first) && it->second->m_hWnd && IsWindow(it->second->m_hWnd);
        // erase returns the next valid position; stepping on from an erased iterator would be
        // undefined.
        it = open ? std::next(it) : views.erase(it);
    }
    if (!doc || !acDocManager->isOpen(doc)) {
        return nullptr;
    }
    // For a new drawing this inserts an empty slot, which the test below then fills.
    auto& view = views[doc];
    if (!view) {
        view = std::make_unique<DrawingView>(doc);
        const RECT rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        view->Create(nullptr, doc->docTitle(), WS_CHILD | WS_VISIBLE, rect, nullptr, 0xE900);
    }
    return view.get();
}

// Expects a single effect: copy and move combined equal none of the constants and give "none".
const wchar_t* EffectName(DROPEFFECT e) {
    return e == DROPEFFECT_COPY   ? L"copy"
           : e == DROPEFFECT_MOVE ? L"move"
           : e == DROPEFFECT_LINK ? L"link"
                                  : L"none";
}

// Only one effect takes place: move over copy over link, as the platform prefers.
DROPEFFECT OneEffect(DROPEFFECT e, DROPEFFECT allowed) {
    // A target that answers copy and move where the source allows only copy gets copy. The scroll
    // flag is masked out because it can accompany an effect but is not one.
    e &= allowed & ~DROPEFFECT_SCROLL;
    return (e & DROPEFFECT_MOVE)   ? DROPEFFECT_MOVE
           : (e & DROPEFFECT_COPY) ? DROPEFFECT_COPY
           : (e & DROPEFFECT_LINK) ? DROPEFFECT_LINK
                                   : DROPEFFECT_NONE;
}

// target may be null even when the window is set: such a place takes part in the drag but accepts
// nothing.
struct Place {
    HWND window = nullptr;
    COleDropTarget* target = nullptr;
    CPoint point;
};

// The window that a step names, with its drop target and the point in it.
bool Resolve(const std::vector<std::wstring>& words, bool drop, Place& out, std::wstring& error) {
    // "drop view 0 120 80" means the first drawing in the document list and the point (120, 80); a
    // missing y counts as 0.
    if (words.size() >= 4 && words[1] == L"view") {
        // Text that is not a number reads as 0 here, and so names the first drawing.
        const int n = static_cast<int>(std::wcstol(words[2].c_str(), nullptr, 10));
        const std::vector<AcApDocument*> docs = acDocManager->documents();
        if (n < 0 || n >= static_cast<int>(docs.size())) {
            error = L"No drawing " + words[2];
            return false;
        }
        CView* view = ViewOf(docs[static_cast<std::size_t>(n)]);
        out.window = view ? view->m_hWnd : nullptr;
        auto it = DropTargets().find(out.window);
        // The override goes before the target registered for the view's window, whichever drawing
        // was named.
        out.target = OverrideTarget() ? OverrideTarget() : (it == DropTargets().end() ? nullptr : it->second);
        out.point =
            CPoint(static_cast<int>(std::wcstol(words[3].c_str(), nullptr, 10)),
                   words.size() > 4 ? static_cast<int>(std::wcstol(words[4].c_str(), nullptr, 10)) : 0);
        return true;
    }
    if (words.size() < 3) {
        error = L"Say where: " + std::wstring(drop ? L"drop <ctl> <path> | drop view <n> <x> <y>"
                                                   : L"over <ctl> <x> <y> | over view <n> <x> <y>");
        return false;
    }
    const int id = static_cast<int>(std::wcstol(words[1].c_str(), nullptr, 10));
    for (const auto& [hwnd, target] : DropTargets()) {
        // Control ids can repeat between dialogs, so hidden windows are passed over. If several
        // visible ones match, the last in handle order is taken.
        if (IsWindow(hwnd) && IsWindowVisible(hwnd) && GetDlgCtrlID(hwnd) == id) {
            out.window = hwnd;
            out.target = target;
        }
    }
    if (!out.window) {
        error = L"No drop target " + words[1];
        return false;
    }
    if (drop) {
        // A drop on a control names a tree item by its path and not by a point, so the window must
        // belong to a permanent CTreeCtrl.
        auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandlePermanent(out.window));
        ui::ControlState* s = ui::StateOf(out.window);
        HTREEITEM item = tree && s ? ui::TreePath(*s, words[2]) : nullptr;
        RECT r{};
        if (!item || !tree->GetItemRect(item, &r, TRUE)) {
            error = L"No tree item " + words[2];
            return false;
        }
        // The rectangle is that of the item's text. With left 40, top 100 and bottom 116 the point
        // becomes (70, 108), on the item's middle line.
        out.point = CPoint(r.left + 30, (r.top + r.bottom) / 2);
    } else {
        out.point =
            CPoint(static_cast<int>(std::wcstol(words[2].c_str(), nullptr, 10)),
                   words.size() > 3 ? static_cast<int>(std::wcstol(words[3].c_str(), nullptr, 10)) : 0);
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ data

COleDataSource::~COleDataSource() {
    Empty();
}

// Takes ownership of the block, which is freed when the same format is cached again, in Empty or
// in the destructor. The caller must not free it, nor pass the block that is already cached for
// this format.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block, LPFORMATETC formatEtc) {
    FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (formatEtc) {
        fe = *formatEtc;
        // The entry's format has to agree with its key in the map, so the argument wins over the
        // field in formatEtc.
        fe.cfFormat = format;
    }
    auto it = m_cache.find(format);
    if (it != m_cache.end()) {
        GlobalFree(it->second.block);
    }
    m_cache[format] = Entry{block, fe};
}

void COleDataSource::Empty() {
    for (auto& [format, entry] : m_cache) {
        GlobalFree(entry.block);
    }
    // The handles are dead after the loop; clearing the map keeps a later Empty, such as the
    // destructor's, from freeing them twice.
    m_cache.clear();
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc) const {
    if (!m_source) {
        return FALSE;
    }
    auto it = m_source->m_cache.find(format);
    if (it == m_source->m_cache.end()) {
        return FALSE;
    }
    // An index asked for must be the one offered (-1 offers every index).
    const LONG offered = it->second.formatEtc.lindex;
    // With index 2 offered, a request for 2 succeeds and one for 3 or -1 fails. Without a
    // formatEtc the format alone decides.
    return !formatEtc || offered == -1 || formatEtc->lindex == offered ? TRUE : FALSE;
}

// Returns a copy that the caller must free, while the source keeps its own block. Null means the
// format or index is not offered, or there is no memory.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc) const {
    if (!IsDataAvailable(format, formatEtc)) {
        return nullptr;
    }
    HGLOBAL from = m_source->m_cache.at(format).block;
    // GlobalSize can be larger than the size once asked for, so readers should not take the copy's
    // size as the exact length of the data.
    const SIZE_T size = GlobalSize(from);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) {
        return nullptr;
    }
    void* to = GlobalLock(copy);
    const void* src = GlobalLock(from);
    if (to && src && size) {
        std::memcpy(to, src, size);
    }
    GlobalUnlock(from);
    GlobalUnlock(copy);
    return copy;
}

// ------------------------------------------------------------------ targets

COleDropTarget::~COleDropTarget() {
    // Both the window map and the override hold plain pointers, so the target must leave both
    // before it is gone.
    Revoke();
    if (OverrideTarget() == this) {
        OverrideTarget() = nullptr;
    }
}

// A target serves one window at a time: registering it again drops the earlier window. A second
// target registered for the same window replaces the first.
BOOL COleDropTarget::Register(CWnd* window) {
    if (!window || !window->m_hWnd) {
        return FALSE;
    }
    Revoke();
    m_registered = window->m_hWnd;
    DropTargets()[m_registered] = this;
    return TRUE;
}

void COleDropTarget::Revoke() {
    if (m_registered) {
        auto it = DropTargets().find(m_registered);
        // Another target may have taken this window over in the meantime, and its entry must stay.
        if (it != DropTargets().end() && it->second == this) {
            DropTargets().erase(it);
        }
        m_registered = nullptr;
    }
}

// Entering is answered like a move, so a target that overrides only OnDragOver covers both.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*) {}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
    return FALSE;
}

// -1 means "not handled" and makes DoDragDrop go on to OnDrop. DROPEFFECT_NONE would be taken as
// the final answer instead.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    return static_cast<DROPEFFECT>(-1);
}

// ------------------------------------------------------------------ the drag

namespace {

// The drag is mouse input: command-line text that the host has queued meanwhile (a posted
// CANCELCMD) is held back and runs after the drag, before what the drop queues.
class HeldInput {
public:
    HeldInput() : m_doc(acDocManager->curDocument()) {
        if (m_doc) {
            ed::DocState& ds = ed::docState(m_doc);
            // Brings the echo flags to one per character, new ones set to true, so that the same
            // offset cuts both text and flags.
            ds.pendingEcho.resize(ds.pendingInput.size(), true);
            // Text and flags must be copied before pendingRead moves to the end, since that marks
            // all the queued input as read.
            m_text = ds.unreadInput();
            m_echo.assign(ds.pendingEcho.begin() + static_cast<std::ptrdiff_t>(ds.pendingRead),
                          ds.pendingEcho.end());
            ds.pendingRead = ds.pendingInput.size();
            ds.dropReadInput();
        }
    }
    ~HeldInput() {
        // The drawing may have been closed during the drag, and then there is no state to give the
        // text back to.
        if (m_doc && acDocManager->isOpen(m_doc)) {
            ed::DocState& ds = ed::docState(m_doc);
            ds.pendingEcho.resize(ds.pendingInput.size(), true);
            m_echo.insert(m_echo.end(), ds.pendingEcho.begin() + static_cast<std::ptrdiff_t>(ds.pendingRead),
                          ds.pendingEcho.end());
            // Held text "A" and text "B" queued during the drag give "AB"; the flags were joined
            // in the same order above.
            ds.pendingInput = m_text + std::wstring(ds.unreadInput());
            ds.pendingRead = 0;
            ds.pendingEcho.swap(m_echo);
        }
    }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

private:
    AcApDocument* m_doc;
    std::wstring m_text;
    std::vector<bool> m_echo;
};

} // namespace

// Runs the whole drag before it returns. Each line of input is resolved to a window and a point
// and turned into enter, over, leave and drop calls on the target there; lines that make no sense
// are reported and asked for again. `effects` is what the source allows, and the return value is
// the effect that took place.
DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT, void*) {
    // Lives as long as the call, so the held text is put back on every way out.
    const HeldInput held;
    COleDataObject data;
    data.AttachSource(this);
    HWND inside = nullptr;
    COleDropTarget* insideTarget = nullptr;
    auto leave = [&] {
        // The window may have been destroyed since the last step. Both variables are reset so that
        // one enter is never followed by two leaves.
        if (insideTarget && IsWindow(inside)) {
            insideTarget->OnDragLeave(CWnd::FromHandle(inside));
        }
        inside = nullptr;
        insideTarget = nullptr;
    };
    // Bounded by the input: every line is one step, the end of the input cancels.
    for (;;) {
        ui::UserLine l = ui::AskUser(L"Drag: ");
        if (l.kind == ui::UserLine::Kind::End || l.kind == ui::UserLine::Kind::Cancel) {
            leave();
            ui::ShowText(L"*Cancel*\n");
            return DROPEFFECT_NONE;
        }
        if (l.kind != ui::UserLine::Kind::Text) {
            continue;
        }
        std::vector<std::wstring> words;
        // Splits at spaces and drops empty words, so "over  12 5" gives three words. When no space
        // is left, end is npos, and the count given to substr still reaches to the end of the
        // text.
        for (std::size_t start = 0; start < l.text.size();) {
            const std::size_t end = l.text.find(L' ', start);
            const std::wstring word = l.text.substr(start, end - start);
            if (!word.empty()) {
                words.push_back(word);
            }
            start = end == std::wstring::npos ? l.text.size() : end + 1;
        }
        const std::wstring verb = words.empty() ? std::wstring() : words[0];
        if (verb != L"over" && verb != L"drop") {
            ui::ReportError(L"Drag: over ... | drop ... | ^C");
            continue;
        }
        const bool drop = verb == L"drop";
        Place place;
        std::wstring error;
        if (!Resolve(words, drop, place, error)) {
            ui::ReportError(error);
            continue;
        }
        // A last word "ctrl" stands for the Ctrl key being held.
        const bool ctrl = !words.empty() && words.back() == L"ctrl";
        // On a drop the left button has just been released, so its flag is set only while moving.
        const DWORD keys = (ctrl ? MK_CONTROL : 0) | (drop ? 0 : MK_LBUTTON);
        CWnd* window = CWnd::FromHandle(place.window);
        // The old window is left before the new one is entered. Steps within the same window skip
        // both calls.
        if (place.window != inside) {
            leave();
            inside = place.window;
            insideTarget = place.target;
            if (insideTarget) {
                // The answer is not used, as OnDragOver is asked next for the same point.
                insideTarget->OnDragEnter(window, &data, keys, place.point);
            }
        }
        // Asked on a drop as well, so the effect passed on below fits this very point and key
        // state.
        DROPEFFECT effect =
            insideTarget ? OneEffect(insideTarget->OnDragOver(window, &data, keys, place.point), effects)
                         : DROPEFFECT_NONE;
        if (!drop) {
            ui::ShowText(std::wstring(L"Drop effect: ") + EffectName(effect) + L"\n");
            continue;
        }
        // A drop that the target would not accept ends the drag as a leave, without calling its
        // drop handlers.
        if (effect == DROPEFFECT_NONE || !insideTarget) {
            leave();
            ui::ShowText(L"Drop effect: none\n");
            return DROPEFFECT_NONE;
        }
        DROPEFFECT done = insideTarget->OnDropEx(window, &data, effect, effects, place.point);
        if (done == static_cast<DROPEFFECT>(-1)) {
            // A plain TRUE from OnDrop stands for the effect agreed on just before.
            done = insideTarget->OnDrop(window, &data, effect, place.point) ? effect : DROPEFFECT_NONE;
        }
        ui::ShowText(std::wstring(L"Dropped: ") + EffectName(done) + L"\n");
        return done;
    }
}

// ------------------------------------------------------------------ views

CView* acedGetAcadDwgView() {
    return ViewOf(acDocManager->curDocument());
}

BOOL acedStartOverrideDropTarget(COleDropTarget* target) {
    // Overrides do not stack: a second one is refused until the first has ended.
    if (!target || OverrideTarget()) {
        return FALSE;
    }
    OverrideTarget() = target;
    return TRUE;
}

BOOL acedEndOverrideDropTarget(COleDropTarget* target) {
    // Only the target that is in force can end the override.
    if (!target || OverrideTarget() != target) {
        return FALSE;
    }
    OverrideTarget() = nullptr;
    return TRUE;
}
