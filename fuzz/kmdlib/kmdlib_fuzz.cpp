// Feeds arbitrary bytes to the library reader: signature, variant scan,
// section location and every kind of section read, plus the index file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "IndexFile.h"
#include "kmd/LibraryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kmd;
    const std::span<const std::uint8_t> bytes(data, size);

    IndexFileContent index;
    ParseIndexFile(bytes, index);

    CheckSignature(bytes);
    ErrorRegister errors;
    std::vector<VariantIndexEntry> variants;
    ScanVariants(bytes, errors, variants);
    if (variants.size() > 8) variants.resize(8);
    // Locating also from offsets no scan would give.
    variants.push_back({L"", 26});
    variants.push_back({L"", size > 2 ? static_cast<std::int64_t>(size / 2) : 0});

    for (const auto& v : variants) {
        SectionSpans spans;
        ErrorRegister locateErrors;
        LocateSections(bytes, 0, v.offset, locateErrors, spans);
        for (int i = 0; i < kSectionCount; ++i) {
            const SectionSpan span = spans[static_cast<std::size_t>(i)];
            if (span.offset < 0 || span.end < span.offset || span.end > static_cast<std::int64_t>(size))
                continue;
            const auto section = bytes.subspan(static_cast<std::size_t>(span.offset),
                                               static_cast<std::size_t>(span.end - span.offset));
            for (const TableSelection sel :
                 {TableSelection{1, 0}, TableSelection{0, 1}, TableSelection{0, 3}, TableSelection{2, 0}}) {
                ErrorRegister readErrors;
                LibEntityList out;
                ReadSectionTable(section, span.offset, static_cast<Section>(i), sel, readErrors, out);
            }
        }
    }
    // Any position may be taken for a section start.
    for (int i = 0; i < kSectionCount; ++i) {
        ErrorRegister readErrors;
        LibEntityList out;
        ReadSectionTable(bytes, 0, static_cast<Section>(i), {1, 2}, readErrors, out);
    }
    return 0;
}
