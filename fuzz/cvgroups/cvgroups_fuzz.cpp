// Feeds arbitrary bytes to the drawing reader with the group member record's
// class registered, then reads and repairs every record that was read: the
// member list, its count and its ids come from the file. The fuzzer's bytes
// get a valid checksum appended, as in the drawing reader's own target. The
// empty input stands for a drawing of two groups of lines, so that a run
// without a corpus has a valid drawing to start from.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CvGroup.h"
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
    std::vector<unsigned char> bytes =
        size == 0 ? SeedDrawing() : std::vector<unsigned char>(data, data + size);
    const std::uint32_t crc = crc32(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    AcDbDatabase db(false);
    if (cvdb::readDwgBytes(&db, bytes) != Acad::eOk) return 0;
    // Every object by handle; the records among them are read and repaired.
    const Adesk::UInt64 seed = db.handseed().value();
    for (Adesk::UInt64 h = 1; h < seed && h < 100000; ++h) {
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
