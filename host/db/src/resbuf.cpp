/*
 * Makes, copies, packs and releases chains of result buffers, and turns entity names and handles
 * into object ids and back. The type code of an item decides which member of resval is read,
 * copied or freed, so building, copying and releasing all rely on the same classification. Items
 * and short texts come from one process-wide store under a spin lock and go back to it on release.
 * A packed chain lies in a single block outside that store and has its own release function.
 * Handle lookup and application registration work on the host's working database.
 */
#include "db/resbuf.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>

#include "DbImpl.h"
#include "db/AcDbObjectId.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbResbuf.h"

namespace {

// Tells which member of resval a type code uses, as one representative RT code; RTNONE means the
// item carries no value. For example 1040 gives RTREAL and 8 gives RTSTR. A wrong answer for a
// text code would leak the text or free something that is not one.
constexpr int valueKindOf(int t) {
    switch (t) {
    case RTREAL:
    case RTANG:
        return RTREAL;
    case RTPOINT:
        return RTPOINT;
    case RT3DPOINT:
        return RT3DPOINT;
    case RTSHORT:
        return RTSHORT;
    case RTLONG:
        return RTLONG;
    case RTSTR:
    case RTDXF0:
        return RTSTR;
    case RTENAME:
    case RTPICKS:
        return RTENAME;
    case RTINT64:
        return RTINT64;
    case -1:
    case -2:
        return RTENAME;
    case -4:
        return RTSTR;
    default:
        break;
    }
    // Negative codes must leave here, because the next test takes everything up to 9 as text.
    if (t >= 5000 || t < 0) return RTNONE;
    if (t <= 9) return RTSTR;
    if (t >= 10 && t <= 39) return RT3DPOINT;
    if (t >= 40 && t <= 59) return RTREAL;
    if (t >= 60 && t <= 79) return RTSHORT;
    if (t >= 90 && t <= 99) return RTLONG;
    if (t == 100 || t == 101 || t == 102 || t == 105) return RTSTR;
    if (t >= 110 && t <= 139) return RT3DPOINT;
    if (t >= 140 && t <= 149) return RTREAL;
    if (t >= 160 && t <= 169) return RTINT64;
    if (t >= 170 && t <= 179) return RTSHORT;
    if (t >= 210 && t <= 239) return RT3DPOINT;
    if (t >= 270 && t <= 299) return RTSHORT;
    if (t >= 300 && t <= 309) return RTSTR;
    if (t >= 310 && t <= 319) return RTSTR; // binary chunks kept as hexadecimal text
    if (t >= 320 && t <= 329) return RTSTR;
    if (t >= 330 && t <= 369) return RTENAME;
    if (t >= 370 && t <= 389) return RTSHORT;
    if (t >= 390 && t <= 399) return RTENAME;
    if (t >= 400 && t <= 409) return RTSHORT;
    if (t >= 410 && t <= 419) return RTSTR;
    if (t >= 420 && t <= 429) return RTLONG;
    if (t >= 430 && t <= 439) return RTSTR;
    if (t >= 440 && t <= 459) return RTLONG;
    if (t >= 460 && t <= 469) return RTREAL;
    if (t >= 470 && t <= 479) return RTSTR;
    if (t >= 480 && t <= 481) return RTENAME;
    if (t == 999) return RTSTR;
    if (t >= 1000 && t <= 1003) return RTSTR;
    if (t == 1004) return RTSTR; // binary chunk: rbinary
    if (t == 1005) return RTSTR; // handle text
    if (t >= 1006 && t <= 1009) return RTSTR;
    if (t >= 1010 && t <= 1039) return RT3DPOINT;
    if (t >= 1040 && t <= 1059) return RTREAL;
    if (t >= 1060 && t <= 1070) return RTSHORT;
    if (t == 1071) return RTLONG;
    return RTNONE;
}

// Group codes 0..1071 by table: every copy and release of a chain asks for
// each item.
constexpr int kTableEnd = 1072;
// Filled at compile time from valueKindOf, so the table and the function cannot disagree.
constexpr auto kValueKinds = [] {
    std::array<short, kTableEnd> kinds{};
    for (int t = 0; t < kTableEnd; ++t)
        kinds[static_cast<std::size_t>(t)] = static_cast<short>(valueKindOf(t));
    return kinds;
}();

} // namespace

// Code 1004 is also classed as RTSTR, though it holds a length and a char buffer, so this must be
// asked before the text case.
static bool isBinary(int t) {
    return t == 1004;
}

namespace {

// Released items and short texts are kept for the next chains: extended
// data makes and drops several of each for every entity it touches. A text is
// kept by its length: new[] made it at least that long, so handing it out
// again for a text of that length, and a later delete[], stay right. Under
// the address sanitizer nothing is kept, so that it sees every release.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif
constexpr std::size_t kMaxItems = 4096;
constexpr std::size_t kTextLengths = 24; // texts of 1 to 23 characters
constexpr std::size_t kMaxTexts = 512;   // of each length

// One store for the process, taken by a short lock (the host runs on one
// thread; other threads may make chains too). Never destroyed, so that
// releases late in the process's end still find it.
struct RbStore {
    resbuf* items = nullptr;
    std::size_t itemCount = 0;
    ACHAR* texts[kTextLengths] = {}; // linked through their first bytes
    std::size_t textCount[kTextLengths] = {};
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};

RbStore& theStore() {
    static RbStore* store = new RbStore;
    return *store;
}

// Spins until the flag is free. It is not recursive: a thread that takes it twice waits for itself
// for ever, so a function holding it must not call another that locks. Acquire and release order
// make one holder's changes to the lists visible to the next.
class RbStoreLock {
public:
    explicit RbStoreLock(RbStore& store) : m_store(store) {
        while (m_store.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~RbStoreLock() { m_store.busy.clear(std::memory_order_release); }
    RbStoreLock(const RbStoreLock&) = delete;
    RbStoreLock& operator=(const RbStoreLock&) = delete;

private:
    RbStore& m_store;
};

ACHAR* nextText(ACHAR* text) {
    ACHAR* next;
    std::memcpy(&next, text, sizeof next);
    return next;
}

int valueKind(int t) {
    // Negative codes and the RT codes from 5000 up lie outside the table and are worked out on
    // each call.
    return t >= 0 && t < kTableEnd ? kValueKinds[static_cast<std::size_t>(t)] : valueKindOf(t);
}

// The functions below are called with the store locked.
resbuf* takeItem(RbStore& store) {
    if (resbuf* rb = store.items) {
        store.items = rb->rbnext;
        --store.itemCount;
        return rb;
    }
    return new resbuf;
}

// The item's text or buffer must be released before this, as only the item itself is kept or
// deleted here.
void dropItem(RbStore& store, resbuf* rb) {
    if (kKeep && store.itemCount < kMaxItems) {
        rb->rbnext = store.items;
        store.items = rb;
        ++store.itemCount;
        return;
    }
    delete rb;
}

// A text of n characters and its terminator.
ACHAR* takeText(RbStore& store, std::size_t n) {
    if (n > 0 && n < kTextLengths)
        if (ACHAR* text = store.texts[n]) {
            store.texts[n] = nextText(text);
            --store.textCount[n];
            return text;
        }
    return new ACHAR[n + 1];
}

void dropText(RbStore& store, ACHAR* text) {
    if (!text) return;
    if (kKeep) {
        // The length is taken before the link overwrites the first characters. A text made for 10
        // characters and since cut to 4 goes into list 4, where it is still long enough.
        const std::size_t n = std::wcslen(text);
        if (n > 0 && n < kTextLengths && store.textCount[n] < kMaxTexts) {
            std::memcpy(text, &store.texts[n], sizeof(ACHAR*));
            store.texts[n] = text;
            ++store.textCount[n];
            return;
        }
    }
    delete[] text;
}

resbuf* newRb(RbStore& store, int type) {
    resbuf* rb = takeItem(store);
    // Clears what a reused item still carries. A null rbnext ends the chain, and null pointers in
    // resval let an item without a value yet be released.
    std::memset(rb, 0, sizeof(resbuf));
    rb->restype = static_cast<short>(type);
    return rb;
}

// Null is copied as an empty text, so the copy has a buffer of its own either way.
ACHAR* dupText(RbStore& store, const ACHAR* s) {
    if (!s) s = L"";
    const std::size_t n = std::wcslen(s);
    ACHAR* p = takeText(store, n);
    std::wmemcpy(p, s, n + 1);
    return p;
}

} // namespace

int acdbRbValueKind(int t) {
    return valueKind(t);
}

resbuf* acutNewRb(int type) {
    RbStore& store = theStore();
    RbStoreLock lock(store);
    return newRb(store, type);
}

// Releases a whole chain; null is accepted. A chain from dbPackRbChain must not come here, since
// its items and texts are not separate allocations.
int acutRelRb(resbuf* rb) {
    RbStore& store = theStore();
    RbStoreLock lock(store);
    while (rb) {
        // Read first, because dropItem reuses rbnext for the free list or deletes the item.
        resbuf* next = rb->rbnext;
        if (isBinary(rb->restype))
            delete[] rb->resval.rbinary.buf;
        else if (valueKind(rb->restype) == RTSTR)
            dropText(store, rb->resval.rstring);
        dropItem(store, rb);
        rb = next;
    }
    return RTNORM;
}

resbuf* acutDupRb(const resbuf* rb) {
    RbStore& store = theStore();
    RbStoreLock lock(store);
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (; rb; rb = rb->rbnext) {
        resbuf* c = newRb(store, rb->restype);
        // Plain values are finished by this; buffers and texts are replaced below, or both chains
        // would free the same memory.
        c->resval = rb->resval;
        if (isBinary(rb->restype)) {
            c->resval.rbinary.buf = nullptr;
            if (rb->resval.rbinary.clen > 0 && rb->resval.rbinary.buf) {
                c->resval.rbinary.buf = new char[static_cast<size_t>(rb->resval.rbinary.clen)];
                std::memcpy(c->resval.rbinary.buf, rb->resval.rbinary.buf,
                            static_cast<size_t>(rb->resval.rbinary.clen));
            } else {
                c->resval.rbinary.clen = 0;
            }
        } else if (valueKind(rb->restype) == RTSTR) {
            c->resval.rstring = dupText(store, rb->resval.rstring);
        }
        *tail = c;
        tail = &c->rbnext;
    }
    return head;
}

// Copies a chain into one allocation in two passes, the first measuring and the second filling.
// Returns null for an empty chain and for one with a binary chunk. The result is released with
// dbFreePackedRbChain.
resbuf* dbPackRbChain(const resbuf* chain) {
    // The lengths of the first texts are measured once.
    constexpr std::size_t kKnown = 16;
    std::size_t lengths[kKnown];
    std::size_t items = 0;
    std::size_t texts = 0;
    std::size_t chars = 0;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        if (isBinary(rb->restype)) return nullptr;
        ++items;
        if (valueKind(rb->restype) == RTSTR) {
            // The terminator is counted: the texts AB and C need 3 + 2 = 5 characters.
            const std::size_t n = std::wcslen(rb->resval.rstring ? rb->resval.rstring : L"") + 1;
            if (texts < kKnown) lengths[texts] = n;
            ++texts;
            chars += n;
        }
    }
    if (items == 0) return nullptr;
    // The items first, then their texts.
    auto* block = static_cast<unsigned char*>(::operator new(items * sizeof(resbuf) + chars * sizeof(ACHAR)));
    auto* nodes = reinterpret_cast<resbuf*>(block);
    auto* text = reinterpret_cast<ACHAR*>(block + items * sizeof(resbuf));
    resbuf* c = nodes;
    // Counts texts in the same order as the first pass, so lengths[t] belongs to the current text;
    // from the 17th on the length is measured again.
    std::size_t t = 0;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext, ++c) {
        std::memset(c, 0, sizeof(resbuf));
        c->restype = rb->restype;
        c->resval = rb->resval;
        c->rbnext = rb->rbnext ? c + 1 : nullptr;
        if (valueKind(rb->restype) == RTSTR) {
            const ACHAR* s = rb->resval.rstring ? rb->resval.rstring : L"";
            const std::size_t n = t < kKnown ? lengths[t] : std::wcslen(s) + 1;
            ++t;
            std::wmemcpy(text, s, n);
            c->resval.rstring = text;
            text += n;
        }
    }
    return nodes;
}

void dbFreePackedRbChain(resbuf* chain) {
    ::operator delete(chain);
}

// Takes pairs of type and value up to a type of 0: RTSHORT, 5, RTSTR, L"A", 0 makes two items.
// Each value must have exactly the type read below, since a wrong width can garble the arguments
// after it.
resbuf* acutBuildList(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    RbStore& store = theStore();
    std::optional<RbStoreLock> lock(std::in_place, store);
    resbuf* head = nullptr;
    resbuf** tail = &head;
    bool ok = true;
    for (int t = rtype; t != 0 && ok; t = va_arg(ap, int)) {
        resbuf* rb = newRb(store, t);
        switch (valueKind(t)) {
        case RTSTR:
            if (isBinary(t)) {
                // A binary chunk is given as (const ads_binary*).
                const auto* b = va_arg(ap, const ads_binary*);
                rb->resval.rbinary.clen = b ? b->clen : 0;
                rb->resval.rbinary.buf = nullptr;
                if (b && b->clen > 0) {
                    rb->resval.rbinary.buf = new char[static_cast<size_t>(b->clen)];
                    std::memcpy(rb->resval.rbinary.buf, b->buf, static_cast<size_t>(b->clen));
                }
            } else {
                rb->resval.rstring = dupText(store, va_arg(ap, const ACHAR*));
            }
            break;
        case RTREAL:
            rb->resval.rreal = va_arg(ap, double);
            break;
        case RTSHORT:
            rb->resval.rint = static_cast<short>(va_arg(ap, int));
            break;
        case RTLONG:
            rb->resval.rlong = va_arg(ap, Adesk::Int32);
            break;
        case RTINT64:
            rb->resval.rint64 = va_arg(ap, std::int64_t);
            break;
        case RTPOINT:
        case RT3DPOINT: {
            const ads_real* p = va_arg(ap, const ads_real*);
            rb->resval.rpoint[0] = p ? p[0] : 0.0;
            rb->resval.rpoint[1] = p ? p[1] : 0.0;
            // The array of a plane point may hold two numbers only, so a third is not read from
            // it.
            rb->resval.rpoint[2] = (p && valueKind(t) == RT3DPOINT) ? p[2] : 0.0;
            break;
        }
        case RTENAME: {
            const std::int64_t* n = va_arg(ap, const std::int64_t*);
            rb->resval.rlname[0] = n ? n[0] : 0;
            rb->resval.rlname[1] = n ? n[1] : 0;
            break;
        }
        default:
            // These types stand alone, so no argument is read for them. Another type without a
            // known value ends the loop, as the size of its argument cannot be told.
            if (!(t == RTLB || t == RTLE || t == RTNIL || t == RTT || t == RTDOTE || t == RTVOID ||
                  t == RTNONE || t == -3))
                ok = false;
            break;
        }
        *tail = rb;
        tail = &rb->rbnext;
    }
    va_end(ap);
    // acutRelRb takes the lock itself and would wait for ever if it were still held here.
    lock.reset();
    if (!ok) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name objName) {
    // Only the first of the name's two numbers carries the id.
    objId = AcDbObjectId::fromOldId(objName[0]);
    return objId.isNull() ? Acad::eInvalidAdsName : Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& objName, AcDbObjectId objId) {
    if (objId.isNull()) {
        objName[0] = objName[1] = 0;
        return Acad::eNullObjectId;
    }
    objName[0] = objId.asOldId();
    objName[1] = 0;
    return Acad::eOk;
}

int acdbHandEnt(const ACHAR* handle, ads_name entres) {
    // Cleared first, so that a failure below leaves a null name.
    entres[0] = entres[1] = 0;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !handle || !*handle) return RTERROR;
    AcDbHandle h(handle);
    if (h.isNull()) return RTERROR;
    AcDbObjectId id;
    if (db->getAcDbObjectId(id, false, h) != Acad::eOk || id.isErased()) return RTERROR;
    entres[0] = id.asOldId();
    entres[1] = 0;
    return RTNORM;
}

int acdbRegApp(const ACHAR* appname) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !appname || !*appname) return RTERROR;
    AcDbRegAppTable* table = nullptr;
    if (db->getRegAppTable(table, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    int rc = RTERROR;
    // A name already in the table leaves rc at RTERROR, the same as a failure.
    if (!table->has(appname)) {
        auto* rec = new AcDbRegAppTableRecord;
        // Once added, the record belongs to the table and is only closed; otherwise it is still
        // owned here and deleted.
        if (rec->setName(appname) == Acad::eOk && table->add(rec) == Acad::eOk) {
            rec->close();
            rc = RTNORM;
        } else {
            delete rec;
        }
    }
    table->close();
    return rc;
}
