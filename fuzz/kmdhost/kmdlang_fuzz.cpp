// The language source file compiled and its compiled file read back, and any
// bytes read as a compiled file: every language walked, every text looked up.
// The reader must never leave the bytes, and what the compiler writes must read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "kmdhost/LangText.h"

namespace {

void Walk(std::span<const std::uint8_t> bytes) {
    LncImage image;
    if (!LncRead(bytes, image)) return;
    std::string text;
    for (const LncLanguage& language : image.languages)
        for (int id = -1; id <= language.count && id < 4096; ++id)
            LncText(bytes, language.tablePos, language.count, id, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Walk(bytes);
    const std::vector<LangSourceLanguage> languages = LangParseSource(bytes);
    std::wstring error;
    const std::vector<std::uint8_t> compiled =
        LncBuild(languages, languages.empty() ? std::string("DEUTSCH") : languages.back().name,
                 static_cast<std::int32_t>(size) + 1, error);
    if (compiled.empty()) return 0;
    LncImage image;
    if (!LncRead(compiled, image) || image.languages.size() != languages.size()) std::abort();
    std::string text;
    for (std::size_t l = 0; l < languages.size(); ++l)
        for (std::size_t id = 0; id < languages[l].texts.size(); ++id) {
            // A text reads back up to its line feed; a cut long line reads on into the next.
            if (!LncText(compiled, image.languages[l].tablePos, image.languages[l].count,
                         static_cast<int>(id), text))
                std::abort();
            const std::string& source = languages[l].texts[id];
            std::string line = source;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (text.compare(0, line.size(), line) != 0) std::abort();
            if (line.size() < source.size() && text != line) std::abort();
        }
    return 0;
}
