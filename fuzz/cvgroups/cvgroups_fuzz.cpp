// Damaged drawings holding group member records: the fuzzer's bytes are
// written over a valid drawing of two groups of lines (the first four bytes
// give the place, the rest the new bytes), the file gets a valid checksum as
// in the drawing reader's own target, and every record read is then read and
// repaired: the member list, its count and its ids come from the file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cvacaddb/CvGroup.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"

namespace {

std::uint32_t crc32(const std::vector<unsigned char>& v) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : v) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A drawing with two groups of lines, without its checksum: the seed.
std::vector<unsigned char> SeedDrawing() {
    AcDbDatabase db(true);
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDictionary* nod = nullptr;
    std::vector<unsigned char> bytes;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return bytes;
    if (db.getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) {
        ms->close();
        return bytes;
    }
    for (int g = 0; g < 2; ++g) {
        auto* rec = new CvGroup;
        AcDbObjectId recId;
        nod->setAt(g == 0 ? L"G0" : L"G1", rec, recId);
        AcDbObjectIdArray ids;
        for (int i = 0; i < 3; ++i) {
            auto* line = new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(1, i, 0));
            AcDbObjectId id;
            if (ms->appendAcDbEntity(id, line) == Acad::eOk) ids.append(id);
            line->close();
        }
        rec->SetMembers(ids);
        rec->close();
    }
    nod->close();
    ms->close();
    cvdb::writeDwgBytes(&db, bytes);
    if (bytes.size() >= 4) bytes.resize(bytes.size() - 4);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (InitCvGroups(), true);
    (void)registered;
    static const std::vector<unsigned char> seed = SeedDrawing();
    std::vector<unsigned char> bytes = seed;
    if (size >= 4 && !bytes.empty()) {
        const std::size_t at = (std::size_t{data[0]} | std::size_t{data[1]} << 8 |
                                std::size_t{data[2]} << 16 | std::size_t{data[3]} << 24) %
                               bytes.size();
        for (std::size_t i = 4; i < size; ++i) {
            if (at + i - 4 < bytes.size())
                bytes[at + i - 4] = data[i];
            else
                bytes.push_back(data[i]);
        }
    }
    const std::uint32_t crc = crc32(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    AcDbDatabase db(false);
    if (cvdb::readDwgBytes(&db, bytes) != Acad::eOk) return 0;
    // Every object by handle; the records among them are read and repaired.
    const Adesk::UInt64 handles = db.handseed().value();
    for (Adesk::UInt64 h = 1; h < handles && h < 100000; ++h) {
        AcDbObjectId id;
        if (db.getAcDbObjectId(id, false, AcDbHandle(h)) != Acad::eOk) continue;
        CvGroup* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) continue;
        AcDbObjectIdArray members;
        rec->GetMembers(members, false);
        unsigned problems = 0;
        rec->CleanMemberIds(2, problems);
        rec->GetMembers(members, true);
        rec->close();
    }
    return 0;
}
