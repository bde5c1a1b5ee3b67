// Message maps: a class lists the commands and notifications it handles,
// as the framework's code is written:
//
//   class CMyDlg : public CDialog {
//       ...
//       void OnSearch();
//       void OnItemExpanding(NMHDR* hdr, LRESULT* result);
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_BN_CLICKED(1040, &CMyDlg::OnSearch)
//       ON_NOTIFY(TVN_ITEMEXPANDING, 201, &CMyDlg::OnItemExpanding)
//       ON_WM_TIMER()
//   END_MESSAGE_MAP()
//
// Handlers are given as pointers to members (&Class::Function). Window
// messages with a virtual handler of CWnd (ON_WM_TIMER, ON_WM_PAINT ...) need
// no entry: the macros exist so that maps read as usual and expand to nothing.
// A class's entries are looked at before its base class's.
#pragma once

#include <functional>

#include "ui/CommCtrl.h"

// Builds, for each class with a map, a static table that ties messages, codes and id ranges to
// member functions. The ON_ macros each add one entry, and the Handler overloads wrap the
// different member signatures in one callable type, so a dispatcher can call them all alike.
// GetMessageMap is virtual and so yields the map of the object's own class; from there the base
// link leads to the next map. BEGIN_MESSAGE_MAP, the entries and END_MESSAGE_MAP must stand in
// that order, because together they form one function body.
class CCmdTarget;

namespace ui {

// The id range includes both ends: an entry for one control has idFirst equal to idLast. A
// default-made entry, with message 0 and an empty fn, closes each table and must not be called.
struct MsgEntry {
    UINT message = 0; // WM_COMMAND, WM_NOTIFY or another message
    UINT code = 0;    // notification code
    UINT idFirst = 0;
    UINT idLast = 0;
    bool reflect = false; // handled by the control itself
    std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM, LRESULT*)> fn;
};

// base is a function, not a pointer to a map, so the base class's table is built only when it is
// asked for and no order of static initialization matters. count leaves out the closing entry.
struct MessageMap {
    const MessageMap* (*base)();
    const MsgEntry* entries;
    std::size_t count;
};

// The macros name T explicitly, so the overload is chosen by the handler's signature, and a member
// inherited from a base class converts to a member of T.
template <class T> std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM, LRESULT*)> Handler(void (T::*f)()) {
    // The cast to T is unchecked: the target must really be a T, which holds when the map was
    // taken from that same object.
    return [f](CCmdTarget* t, WPARAM, LPARAM, LRESULT*) {
        (static_cast<T*>(t)->*f)();
        return LRESULT{0};
    };
}
template <class T> std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM, LRESULT*)> Handler(void (T::*f)(UINT)) {
    // Only the low word is passed on, as WM_COMMAND keeps the id there and the code above it:
    // 0x00050410 gives 0x0410, id 1040.
    return [f](CCmdTarget* t, WPARAM wp, LPARAM, LRESULT*) {
        (static_cast<T*>(t)->*f)(LOWORD(wp));
        return LRESULT{0};
    };
}
template <class T>
std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM, LRESULT*)> Handler(void (T::*f)(NMHDR*, LRESULT*)) {
    // The handler writes its answer through r, which may be null here. If it leaves *r alone, the
    // value the caller put there is returned.
    return [f](CCmdTarget* t, WPARAM, LPARAM lp, LRESULT* r) {
        (static_cast<T*>(t)->*f)(reinterpret_cast<NMHDR*>(lp), r);
        return r ? *r : LRESULT{0};
    };
}
template <class T>
std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM, LRESULT*)> Handler(LRESULT (T::*f)(WPARAM, LPARAM)) {
    // The value goes out both ways, as the return value and through r when there is one.
    return [f](CCmdTarget* t, WPARAM wp, LPARAM lp, LRESULT* r) {
        const LRESULT v = (static_cast<T*>(t)->*f)(wp, lp);
        if (r) {
            *r = v;
        }
        return v;
    };
}

} // namespace ui

// Leaves the class in its public section, so members declared after it are public unless another
// access specifier follows.
#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    const ui::MessageMap* GetMessageMap() const override;                                                    \
    static const ui::MessageMap* GetThisMessageMap();

// Leaves the function and the array initializer open for the entries. The static array is filled
// once, on the first call, and serves all objects of the class. ThisClass is the name the ON_
// macros rely on.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const ui::MessageMap* theClass::GetMessageMap() const {                                                  \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const ui::MessageMap* theClass::GetThisMessageMap() {                                                    \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const ui::MsgEntry entries[] = {

// The closing entry keeps the array from being empty when a map lists nothing; the 1 taken off
// removes it from the count. A map with ON_BN_CLICKED, ON_NOTIFY and ON_WM_TIMER has 3 array
// elements and a count of 2.
#define END_MESSAGE_MAP()                                                                                    \
    ui::MsgEntry {}                                                                                          \
    }                                                                                                        \
    ;                                                                                                        \
    static const ui::MessageMap map{&TheBaseClass::GetThisMessageMap, entries,                               \
                                    sizeof(entries) / sizeof(entries[0]) - 1};                               \
    return &map;                                                                                             \
    }

// The casts are needed because brace initialization refuses a narrowing conversion, such as a
// negative constant to UINT. The comma at the end belongs to the macro, so map lines are written
// without one.
#define ON_CONTROL(code, id, fn)                                                                             \
    ui::MsgEntry{WM_COMMAND, static_cast<UINT>(code),   static_cast<UINT>(id), static_cast<UINT>(id),        \
                 false,      ui::Handler<ThisClass>(fn)},
// A handler taking a UINT learns which id of the range was meant; one without parameters cannot
// tell.
#define ON_CONTROL_RANGE(code, first, last, fn)                                                              \
    ui::MsgEntry{WM_COMMAND, static_cast<UINT>(code),   static_cast<UINT>(first), static_cast<UINT>(last),   \
                 false,      ui::Handler<ThisClass>(fn)},
// Code 0 is also the platform's BN_CLICKED, so this entry equals that of ON_BN_CLICKED for the
// same id.
#define ON_COMMAND(id, fn) ON_CONTROL(0, id, fn)
#define ON_COMMAND_RANGE(first, last, fn) ON_CONTROL_RANGE(0, first, last, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// A negative code is held as its unsigned equivalent, -2 as 0xFFFFFFFE, so it has to be compared
// as a UINT.
#define ON_NOTIFY(code, id, fn)                                                                              \
    ui::MsgEntry{WM_NOTIFY, static_cast<UINT>(code),   static_cast<UINT>(id), static_cast<UINT>(id),         \
                 false,     ui::Handler<ThisClass>(fn)},
// The id range is left fully open, since the control handles its own notification whatever id it
// has.
#define ON_NOTIFY_REFLECT(code, fn)                                                                          \
    ui::MsgEntry{WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFFFFFFu, true, ui::Handler<ThisClass>(fn)},
// Code 0 and the full id range are fillers, as such a message carries neither.
#define ON_MESSAGE(msg, fn)                                                                                  \
    ui::MsgEntry{static_cast<UINT>(msg), 0, 0, 0xFFFFFFFFu, false, ui::Handler<ThisClass>(fn)},

// Window messages reach CWnd's virtual handlers without an entry.
#define ON_WM_TIMER()
// These leave nothing in the array, so they do not change the map's count.
#define ON_WM_PAINT()
#define ON_WM_ERASEBKGND()
#define ON_WM_CTLCOLOR()
#define ON_WM_DRAWITEM()
#define ON_WM_LBUTTONDOWN()
#define ON_WM_LBUTTONUP()
#define ON_WM_LBUTTONDBLCLK()
#define ON_WM_RBUTTONDOWN()
#define ON_WM_RBUTTONUP()
#define ON_WM_MOUSEMOVE()
#define ON_WM_NCMOUSEMOVE()
#define ON_WM_KILLFOCUS()
#define ON_WM_SETFOCUS()
#define ON_WM_ACTIVATE()
#define ON_WM_ACTIVATEAPP()
#define ON_WM_CLOSE()
#define ON_WM_DESTROY()
#define ON_WM_CREATE()
#define ON_WM_SIZE()
#define ON_WM_MOVE()
#define ON_WM_SHOWWINDOW()
#define ON_WM_SYSCOMMAND()
#define ON_WM_HSCROLL()
#define ON_WM_VSCROLL()
#define ON_WM_COPYDATA()
#define ON_WM_KEYDOWN()
