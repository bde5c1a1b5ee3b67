#include "cvacaddb/CvXData.h"

#include <cwchar>

#include "db/AcDbEntity.h"
#include "db/AcDbObject.h"

namespace {

bool IsText(const resbuf* rb, int type, const ACHAR* text) {
    return rb && rb->restype == type && rb->resval.rstring && text &&
           std::wcscmp(rb->resval.rstring, text) == 0;
}

bool IsBrace(const resbuf* rb) {
    return rb && rb->restype == 1002;
}

// Where a scan of the tag positions ended. `pair` is the 1070 item of the
// pair found (null when none); `before` is the item in front of `pair` or,
// when nothing was found, in front of the place where a new pair goes (the
// closing brace or the end of the group).
struct PairPos {
    resbuf* before = nullptr;
    resbuf* pair = nullptr;
};

// Scans the tag positions after `start` (the 1001 or 1000 item): the item
// after start is the opening brace, then every second item is a tag. A brace
// at a tag position, the next application, the end of the chain or a tag
// without a value ends the group.
PairPos ScanPairs(resbuf* start, int tag) {
    PairPos pos;
    resbuf* prev = start->rbnext; // the opening brace
    if (!IsBrace(prev)) {
        // Not the suite's form: nothing to find; a new pair goes to the end.
        prev = start;
        while (prev->rbnext && prev->rbnext->restype != 1001)
            prev = prev->rbnext;
        pos.before = prev;
        return pos;
    }
    for (resbuf* item = prev->rbnext; item; item = prev->rbnext) {
        if (IsBrace(item) || item->restype == 1001) break;
        resbuf* value = item->rbnext;
        if (!value || IsBrace(value) || value->restype == 1001) break; // a tag without a value
        if (item->restype == 1070 && item->resval.rint == tag) {
            pos.before = prev;
            pos.pair = item;
            return pos;
        }
        prev = value;
    }
    pos.before = prev;
    return pos;
}

// The start item of the scan: the 1001 item, or the sub-group's 1000 item
// inside the group; null when the sub-group is missing.
resbuf* ScanStart(resbuf* group, const ACHAR* subGroup) {
    if (!subGroup) return group;
    for (resbuf* rb = group->rbnext; rb && rb->restype != 1001; rb = rb->rbnext)
        if (IsText(rb, 1000, subGroup)) return rb;
    return nullptr;
}

resbuf* LastItem(resbuf* rb) {
    while (rb->rbnext)
        rb = rb->rbnext;
    return rb;
}

resbuf* Brace(const ACHAR* text) {
    return acutBuildList(1002, text, 0);
}

} // namespace

resbuf* GetAppXData(const AcDbObject* obj, const ACHAR* appName) {
    if (!obj || !appName) return nullptr;
    // The host finds the group by name without regard to case and copies
    // only it; the suite wants the name as written.
    resbuf* own = obj->xData(appName);
    if (!own || IsText(own, 1001, appName)) return own;
    acutRelRb(own);
    resbuf* all = obj->xData(nullptr);
    resbuf* prev = nullptr;
    resbuf* rb = all;
    while (rb && !IsText(rb, 1001, appName)) {
        prev = rb;
        rb = rb->rbnext;
    }
    if (!rb) {
        acutRelRb(all);
        return nullptr;
    }
    // Cut the group out: what comes before and after it is released.
    if (prev)
        prev->rbnext = nullptr;
    else
        all = nullptr;
    resbuf* last = rb;
    while (last->rbnext && last->rbnext->restype != 1001)
        last = last->rbnext;
    resbuf* rest = last->rbnext;
    last->rbnext = nullptr;
    acutRelRb(all);
    acutRelRb(rest);
    return rb;
}

int GetXDataPairValue(const AcDbObject* obj, const ACHAR* appName, int tag, resbuf*& value,
                      const ACHAR* subGroup) {
    value = nullptr;
    resbuf* group = GetAppXData(obj, appName);
    if (!group) return 0;
    int found = 0;
    if (resbuf* start = ScanStart(group, subGroup)) {
        PairPos pos = ScanPairs(start, tag);
        if (pos.pair) {
            resbuf* item = pos.pair->rbnext;
            resbuf* saved = item->rbnext;
            item->rbnext = nullptr;
            value = acutDupRb(item);
            item->rbnext = saved;
            found = value ? 1 : 0;
        }
    }
    acutRelRb(group);
    return found;
}

void SetXDataPair(AcDbObject* obj, resbuf* pair, const ACHAR* appName, const ACHAR* subGroup) {
    if (!pair || !pair->rbnext || !obj || !appName || !*appName) {
        acutRelRb(pair);
        return;
    }
    // Only the two items of the pair are written.
    acutRelRb(pair->rbnext->rbnext);
    pair->rbnext->rbnext = nullptr;
    const int tag = pair->resval.rint;

    resbuf* group = GetAppXData(obj, appName);
    if (group && !group->rbnext) {
        // The application's name alone: built anew below.
        acutRelRb(group);
        group = nullptr;
    }
    if (group) {
        resbuf* start = ScanStart(group, subGroup);
        if (!start) {
            resbuf* tail = LastItem(group);
            tail->rbnext = acutBuildList(1000, subGroup, 0);
            tail->rbnext->rbnext = Brace(L"{");
            tail->rbnext->rbnext->rbnext = pair;
            pair->rbnext->rbnext = Brace(L"}");
        } else {
            PairPos pos = ScanPairs(start, tag);
            if (pos.pair) {
                // The new pair takes the old one's place.
                resbuf* oldValue = pos.pair->rbnext;
                pair->rbnext->rbnext = oldValue->rbnext;
                oldValue->rbnext = nullptr;
                pos.before->rbnext = pair;
                acutRelRb(pos.pair);
            } else {
                pair->rbnext->rbnext = pos.before->rbnext;
                pos.before->rbnext = pair;
            }
        }
    } else {
        // The first data of the application (every entity an import makes):
        // the group is put together in place around the pair, as setXData
        // copies it, instead of being built item by item and freed again.
        auto item = [](short type, const ACHAR* text) {
            resbuf rb{};
            rb.restype = type;
            rb.resval.rstring = const_cast<ACHAR*>(text);
            return rb;
        };
        resbuf head = item(1001, appName);
        resbuf sub = item(1000, subGroup);
        resbuf open = item(1002, L"{");
        resbuf close = item(1002, L"}");
        head.rbnext = subGroup ? &sub : &open;
        sub.rbnext = &open;
        open.rbnext = pair;
        pair->rbnext->rbnext = &close;
        obj->setXData(&head);
        pair->rbnext->rbnext = nullptr;
        acutRelRb(pair);
        return;
    }
    obj->setXData(group);
    acutRelRb(group);
}

void RemoveXDataPair(AcDbObject* obj, int tag, const ACHAR* appName, const ACHAR* subGroup) {
    if (!obj || !appName) return;
    resbuf* group = obj->xData(appName);
    // The host matches the name without regard to case; the suite does not.
    if (!group || !IsText(group, 1001, appName)) {
        acutRelRb(group);
        return;
    }
    if (resbuf* start = ScanStart(group, subGroup)) {
        PairPos pos = ScanPairs(start, tag);
        if (pos.pair) {
            resbuf* value = pos.pair->rbnext;
            pos.before->rbnext = value->rbnext;
            value->rbnext = nullptr;
            acutRelRb(pos.pair);
        }
    }
    obj->setXData(group);
    acutRelRb(group);
}

void SetEntityPen(AcDbEntity* ent, int pen) {
    SetXDataPair(ent, acutBuildList(1070, kCvTagPen, 1070, pen, 0), kCvAppName);
}

bool CvReadHatchBlockRecord(const resbuf* chain, AcDbObjectIdArray& boundary, int& patternFlag,
                            bool (*resolve)(const wchar_t* handle, AcDbObjectId& id)) {
    const resbuf* rb = chain;
    while (rb &&
           !(rb->restype == 1000 && rb->resval.rstring && std::wcscmp(rb->resval.rstring, L"HATCH") == 0))
        rb = rb->rbnext;
    if (!rb) return false;
    AcDbObjectIdArray ids;
    int flag = -1;
    for (rb = rb->rbnext; rb && rb->restype != 1002; rb = rb->rbnext) {
        if (rb->restype == 1001) break; // the next application's data
        if (rb->restype == 1000) {
            if (!rb->resval.rstring) return false;
            if (flag < 0) flag = std::wcscmp(rb->resval.rstring, L"_U") == 0 ? 0 : 1;
        } else if (rb->restype == 1005) {
            AcDbObjectId id;
            if (!rb->resval.rstring || !resolve || !resolve(rb->resval.rstring, id) || id.isNull())
                return false;
            ids.append(id);
        }
    }
    if (ids.isEmpty()) return false;
    boundary.append(ids);
    if (flag >= 0) patternFlag = flag;
    return true;
}
