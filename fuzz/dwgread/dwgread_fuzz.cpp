// Feeds arbitrary bytes to the drawing reader. The file's checksum would stop
// nearly every input at once, so the fuzzer's bytes get a valid checksum
// appended: the layout checks and the objects' own readers are what is tested.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/DbDatabase.h"

#ifdef CORVANE_FUZZ_DIM_REACTORS
// The variant with the dimension reactor classes of cvacaddb24 registered,
// so that their readers see the fuzzer's bytes.
#include "cvacaddb/DimensionReactors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitCvDimensionReactors();
    return 0;
}
#endif

static std::uint32_t crc32(const std::vector<unsigned char>& v) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : v) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    std::uint32_t crc = crc32(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    AcDbDatabase db(false);
    cvdb::readDwgBytes(&db, bytes);
    // Whatever was read must write again.
    std::vector<unsigned char> out;
    cvdb::writeDwgBytes(&db, out);
    return 0;
}
