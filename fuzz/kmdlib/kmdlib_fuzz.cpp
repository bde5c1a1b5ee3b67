// Feeds arbitrary bytes to the library reader: signature, variant scan,
// section location and every kind of section read, plus the index file; then
// opens the bytes as a library file and runs every view's code program and
// preview program with fixed answers to its requests.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include "IndexFile.h"
#include "kmd/KmdEngine.h"
#include "kmd/LibraryReader.h"

namespace {

// Steps a program to its end, answering inputs with "1" and choices with option 0.
void RunProgram(int first, int (*next)()) {
    int kind = first;
    for (int steps = 0; kind != 0 && steps < 100000; ++steps) {
        if (kind == kElemRequestInput) InputSetValue(L"1");
        if (kind == kElemRequestChoice) ChoiceSetIndex(0);
        if (kind == kElemAssembly) {
            int k = 0, n = 0;
            double v[6];
            for (int i = 0; i < 64 && ElemGetComponent(i, &k, &n, v) > 0; ++i) {
            }
        }
        ElemGetText();
        kind = next();
    }
}

void RunViews(std::span<const std::uint8_t> bytes) {
    static const std::string path = "/tmp/kmdlib_fuzz_" + std::to_string(getpid()) + ".kmd";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::wstring wide(path.begin(), path.end());
    if (LibOpenFile(wide.c_str()) > 0) {
        for (int variant = 0; variant < 4 && LibSelectVariant(variant) > 0; ++variant) {
            for (int view = 0; view < 5; ++view) {
                LibSelectValue(0);
                RunProgram(ElemFirst(view), &ElemNext);
                RunProgram(PreviewFirst(view), &PreviewNext);
            }
        }
    }
    LibReleaseAll();
}

} // namespace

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
    RunViews(bytes);
    return 0;
}
