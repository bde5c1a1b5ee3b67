#include "db/resbuf.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "DbImpl.h"
#include "db/AcDbObjectId.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbResbuf.h"

int acdbRbValueKind(int t) {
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

static bool isBinary(int t) {
    return t == 1004;
}

resbuf* acutNewRb(int type) {
    auto* rb = new resbuf;
    std::memset(rb, 0, sizeof(resbuf));
    rb->restype = static_cast<short>(type);
    return rb;
}

int acutRelRb(resbuf* rb) {
    while (rb) {
        resbuf* next = rb->rbnext;
        if (isBinary(rb->restype))
            delete[] rb->resval.rbinary.buf;
        else if (acdbRbValueKind(rb->restype) == RTSTR)
            delete[] rb->resval.rstring;
        delete rb;
        rb = next;
    }
    return RTNORM;
}

static ACHAR* dupW(const ACHAR* s) {
    if (!s) s = L"";
    size_t n = std::wcslen(s);
    auto* p = new ACHAR[n + 1];
    std::wmemcpy(p, s, n + 1);
    return p;
}

resbuf* acutDupRb(const resbuf* rb) {
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (; rb; rb = rb->rbnext) {
        resbuf* c = acutNewRb(rb->restype);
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
        } else if (acdbRbValueKind(rb->restype) == RTSTR) {
            c->resval.rstring = dupW(rb->resval.rstring);
        }
        *tail = c;
        tail = &c->rbnext;
    }
    return head;
}

resbuf* acutBuildList(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    resbuf* head = nullptr;
    resbuf** tail = &head;
    bool ok = true;
    for (int t = rtype; t != 0 && ok; t = va_arg(ap, int)) {
        resbuf* rb = acutNewRb(t);
        switch (acdbRbValueKind(t)) {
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
                rb->resval.rstring = dupW(va_arg(ap, const ACHAR*));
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
            rb->resval.rpoint[2] = (p && acdbRbValueKind(t) == RT3DPOINT) ? p[2] : 0.0;
            break;
        }
        case RTENAME: {
            const std::int64_t* n = va_arg(ap, const std::int64_t*);
            rb->resval.rlname[0] = n ? n[0] : 0;
            rb->resval.rlname[1] = n ? n[1] : 0;
            break;
        }
        default:
            if (!(t == RTLB || t == RTLE || t == RTNIL || t == RTT || t == RTDOTE || t == RTVOID ||
                  t == RTNONE || t == -3))
                ok = false;
            break;
        }
        *tail = rb;
        tail = &rb->rbnext;
    }
    va_end(ap);
    if (!ok) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name objName) {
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
    if (!table->has(appname)) {
        auto* rec = new AcDbRegAppTableRecord;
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
