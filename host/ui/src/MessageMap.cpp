/*
 * Routes one window message to the first matching entry in a chain of message maps, starting at
 * the given map and moving on through its bases, and reports whether a handler ran; what the
 * handler answers goes through the result pointer.
 */
#include "ui/MessageMap.h"

#include "UiInternal.h"

namespace ui {

bool DispatchMessageMap(CCmdTarget* target, const MessageMap* map, UINT message, WPARAM wp, LPARAM lp,
                        LRESULT* result, bool reflected) {
    const auto* hdr = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lp) : nullptr;
    if (message == WM_NOTIFY && !hdr) {
        return false;
    }
    // Bounded walk: a map chain is as deep as the class hierarchy.
    for (int depth = 0; map && depth < 64; ++depth, map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MsgEntry& e = map->entries[i];
            if (e.message != message || e.reflect != reflected || !e.fn) {
                continue;
            }
            bool match = false;
            if (message == WM_COMMAND) {
                const UINT id = LOWORD(wp);
                // An entry with idFirst 100 and idLast 110 takes a command from id 105, but only
                // if the notification code in the high word matches too.
                match = e.code == HIWORD(wp) && id >= e.idFirst && id <= e.idLast;
            } else if (message == WM_NOTIFY) {
                const UINT id = static_cast<UINT>(hdr->idFrom);
                // For reflected entries the code alone decides and the id range is ignored.
                match = e.code == hdr->code && (reflected || (id >= e.idFirst && id <= e.idLast));
            } else {
                match = true;
            }
            if (match) {
                LRESULT local = 0;
                // Handlers always get a place to write to, even when the caller wants no result.
                e.fn(target, wp, lp, result ? result : &local);
                return true;
            }
        }
    }
    return false;
}

} // namespace ui
