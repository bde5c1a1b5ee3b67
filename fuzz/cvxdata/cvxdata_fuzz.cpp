// Arbitrary extended data, as a damaged drawing could hold it, through the
// pair routines (read, replace, remove under the suite's application and the
// "ACAD" "DSTYLE" sub-group) and the scan of an old hatch block's record.
// Invariants: nothing crashes or leaks, a record that is not read leaves the
// caller's outputs alone, and a written pair can be read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvacaddb/CvXData.h"
#include "db/AcDbLine.h"

namespace {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

const wchar_t* const kTexts[] = {L"HATCH", L"_U",     L"{",      L"}",  L"CORVANEQ9Z4",
                                 L"ACAD",  L"DSTYLE", L"ANSI31", L"1A", L""};
const int kTypes[] = {1000, 1001, 1002, 1003, 1005, 1040, 1070, 1071, 1000, 1070};

// One item from the bytes; a string item may be left without text.
resbuf* Item(Bytes& in) {
    const int type = kTypes[in.next() % 10];
    resbuf* rb = nullptr;
    switch (type) {
    case 1040: {
        double v = 0;
        std::uint8_t raw[8];
        for (auto& b : raw)
            b = in.next();
        std::memcpy(&v, raw, 8);
        rb = acutBuildList(type, v, 0);
        break;
    }
    case 1070:
        rb = acutBuildList(type, static_cast<int>(static_cast<std::int8_t>(in.next())) + 40, 0);
        break;
    case 1071:
        rb = acutBuildList(type, static_cast<Adesk::Int32>(in.next()), 0);
        break;
    default: {
        const std::uint8_t pick = in.next();
        if (pick == 0xff) {
            rb = acutNewRb(type);
            rb->resval.rstring = nullptr;
        } else {
            rb = acutBuildList(type, kTexts[pick % 10], 0);
        }
    }
    }
    return rb;
}

resbuf* Chain(Bytes& in, const wchar_t* app) {
    resbuf* head = app ? acutBuildList(1001, app, 0) : nullptr;
    resbuf* tail = head;
    for (int count = in.next() % 24; count > 0 && in.n; --count) {
        resbuf* rb = Item(in);
        if (!head)
            head = tail = rb;
        else
            tail = tail->rbnext = rb;
    }
    return head;
}

bool Resolve(const wchar_t* handle, AcDbObjectId& id) {
    // Only "1A" resolves; any other handle is missing from the drawing.
    if (std::wcscmp(handle, L"1A") != 0) return false;
    id = AcDbObjectId::fromOldId(0x1A);
    return !id.isNull();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const std::uint8_t mode = in.next();

    // The hatch block record straight from a chain.
    resbuf* raw = Chain(in, (mode & 1) ? L"ACAD" : nullptr);
    AcDbObjectIdArray ids;
    int flag = 7;
    if (!CvReadHatchBlockRecord(raw, ids, flag, Resolve) && (!ids.isEmpty() || flag != 7)) std::abort();
    acutRelRb(raw);

    // The pair routines on an entity carrying the data.
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    const wchar_t* app = (mode & 2) ? L"ACAD" : kCvAppName;
    const wchar_t* sub = (mode & 4) ? L"DSTYLE" : nullptr;
    resbuf* data1 = Chain(in, app);
    if (resbuf* more = Chain(in, (mode & 8) ? L"OTHER" : app)) {
        resbuf* t = data1;
        while (t->rbnext)
            t = t->rbnext;
        t->rbnext = more;
    }
    line.setXData(data1);
    acutRelRb(data1);

    const int tag = 40 + (mode >> 4) % 4;
    resbuf* value = nullptr;
    if (GetXDataPairValue(&line, app, tag, value, sub)) acutRelRb(value);
    acutRelRb(GetAppXData(&line, app));
    RemoveXDataPair(&line, tag, app, sub);
    SetXDataPair(&line, acutBuildList(1070, tag, 1040, 2.5, 0), app, sub);
    // What was written reads back, unless the group is not of the suite's form.
    if (GetXDataPairValue(&line, app, tag, value, sub)) {
        if (value->restype != 1040) std::abort();
        acutRelRb(value);
    }
    SetEntityPen(&line, 3);
    RemoveXDataPair(&line, 62, kCvAppName);
    return 0;
}
