// Arbitrary bytes as a coordinate list file, read in both forms: the
// records come back sorted by number, equal numbers in reverse order of
// reading, and write out again. The same bytes as an object-id argument:
// the number it gives names no object of a live drawing unless one has it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CoordList.h"
#include "IdArgument.h"
#include "db/AcDbObjectId.h"

namespace {

void CheckSorted(const std::vector<CoordRecord>& records) {
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i - 1].number > records[i].number) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const wchar_t format : {L'C', L'S'}) {
        // A file of the bytes, as the service reads one.
        std::FILE* in = std::tmpfile();
        if (!in) return 0;
        if (size != 0 && std::fwrite(data, 1, size, in) != size) std::abort();
        std::rewind(in);
        const std::vector<CoordRecord> records = coordlist::Read(in, format);
        std::fclose(in);
        CheckSorted(records);
        std::FILE* out = std::tmpfile();
        if (!out) return 0;
        coordlist::Write(out, records, format);
        std::fclose(out);
    }
    // The argument is one token of at most 131 characters.
    std::wstring token;
    for (std::size_t i = 0; i < size && token.size() < 131; ++i)
        token.push_back(static_cast<wchar_t>(data[i]));
    const unsigned long long value = svcsteps::ParseHexToken(token.c_str());
    const AcDbObjectId id = AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(value));
    if (value == 0 && !id.isNull()) std::abort();
    return 0;
}
